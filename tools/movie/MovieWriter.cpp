#include "tools/movie/MovieWriter.h"

#include <algorithm>
#include <cstring>

#include "tools/movieaudio/MovieAudioWriter.h"

namespace corvalo::tools::movie {

namespace {
void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

struct Chunk {
    char tag[4];
    std::vector<uint8_t> payload;
};
// The chunks of a well-formed chunked file; false at the first that does not fit.
bool SplitChunks(const std::vector<uint8_t>& file, std::vector<Chunk>* out) {
    for (size_t pos = 0; pos < file.size();) {
        if (file.size() - pos < 8) return false;
        const uint32_t size = Le32(&file[pos + 4]);
        if (size < 8 || size > file.size() - pos) return false;
        Chunk c;
        std::memcpy(c.tag, &file[pos], 4);
        c.payload.assign(file.begin() + long(pos) + 8, file.begin() + long(pos) + size);
        out->push_back(std::move(c));
        pos += size;
    }
    return true;
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// A RIFF chunk of the given payload, padded to an even size.
void PutRiffChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& payload) {
    PutTag(out, id);
    PutLe(out, uint32_t(payload.size()), 4);
    Append(out, payload);
    if (payload.size() & 1) out.push_back(0);
}
std::vector<uint8_t> List(const char* type, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> payload;
    PutTag(payload, type);
    Append(payload, body);
    std::vector<uint8_t> out;
    PutRiffChunk(out, "LIST", payload);
    return out;
}
}  // namespace

std::vector<uint8_t> WriteChunk(const char tag[4], const std::vector<uint8_t>& payload) {
    return movieaudio::WriteChunk(tag, payload);
}

std::vector<uint8_t> WriteVideoHeader(const VideoHeader& h) {
    std::vector<uint8_t> p;
    PutTag(p, h.codec);
    PutLe(p, h.width, 2);
    PutLe(p, h.height, 2);
    PutLe(p, h.frames, 4);
    PutLe(p, 0, 4);
    PutLe(p, h.fpsNumerator, 4);
    PutLe(p, h.fpsDenominator, 2);
    PutLe(p, 0, 2);
    return WriteChunk("MVhd", p);
}

std::vector<uint8_t> WriteMovie(const MovieLayout& layout) {
    std::vector<uint8_t> out = WriteVideoHeader(layout.header);
    struct Track {
        std::vector<Chunk> chunks;
        uint32_t sampleRate;
        const char* code;  // null: SCHl/SCDl as written
    };
    std::vector<Track> tracks;
    if (!layout.audioTrack.empty()) {
        tracks.push_back({{}, layout.audioSampleRate, layout.audioTrackCode[0] ? layout.audioTrackCode : nullptr});
        if (!SplitChunks(layout.audioTrack, &tracks.back().chunks)) return {};
    }
    if (!layout.secondAudioTrack.empty()) {
        if (!layout.secondAudioTrackCode[0]) return {};  // two tracks cannot both be uncoded
        tracks.push_back({{}, layout.secondAudioSampleRate, layout.secondAudioTrackCode});
        if (!SplitChunks(layout.secondAudioTrack, &tracks.back().chunks)) return {};
    }
    auto renamed = [](const Chunk& c, const char* code) {
        char tag[4];
        std::memcpy(tag, c.tag, 4);
        if (code && (std::memcmp(tag, "SCHl", 4) == 0 || std::memcmp(tag, "SCDl", 4) == 0)) {
            tag[1] = tag[1] == 'C' && tag[2] == 'H' ? 'H' : 'D';
            tag[2] = code[0];
            tag[3] = code[1];
        }
        return WriteChunk(tag, c.payload);
    };
    // Audio chunks by the frame they are placed before, track by track; a stable sort keeps each
    // track's order and puts the first track's first at a frame.
    struct Placed {
        uint32_t frame;
        const Chunk* chunk;
        const char* code;
    };
    std::vector<Placed> placed;
    const double fps = layout.header.fpsDenominator ? double(layout.header.fpsNumerator) / layout.header.fpsDenominator : 0;
    for (const Track& t : tracks) {
        uint64_t sample = 0;
        for (const Chunk& c : t.chunks) {
            if (std::memcmp(c.tag, "SCHl", 4) == 0) {
                Append(out, renamed(c, t.code));
                continue;
            }
            const double frame = t.sampleRate ? double(sample) * fps / t.sampleRate : 0;
            placed.push_back({uint32_t(std::max(0.0, frame - layout.audioLeadFrames)), &c, t.code});
            if (std::memcmp(c.tag, "SCDl", 4) == 0 && c.payload.size() >= 4) sample += Be32(c.payload.data());
        }
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.frame < b.frame; });
    size_t nextAudio = 0;
    for (uint32_t i = 0; i <= layout.frames.size(); ++i) {
        for (; nextAudio < placed.size() && (placed[nextAudio].frame <= i || i == layout.frames.size()); ++nextAudio)
            Append(out, renamed(*placed[nextAudio].chunk, placed[nextAudio].code));
        for (const ExtraChunk& e : layout.extra)
            if (e.beforeFrame == i || (i == layout.frames.size() && e.beforeFrame > i)) Append(out, WriteChunk(e.tag, e.payload));
        if (i == layout.frames.size()) break;
        const bool key = i == 0 || (i < layout.keyFrames.size() && layout.keyFrames[i]);
        Append(out, WriteChunk(key ? "MV0K" : "MV0F", layout.frames[i]));
    }
    return out;
}

std::vector<uint8_t> WriteSubtitleEntry(const SubtitleEntry& e, const char tag[4]) {
    std::vector<uint8_t> p;
    PutLe(p, uint32_t(e.first), 4);
    PutLe(p, uint32_t(e.end), 4);
    PutLe(p, uint32_t(e.x), 4);
    PutLe(p, uint32_t(e.y), 4);
    PutLe(p, e.boxWidth, 4);
    PutLe(p, e.boxHeight, 4);
    p.insert(p.end(), e.rgba, e.rgba + 4);
    p.push_back(uint8_t(e.justifyX));
    p.push_back(uint8_t(e.justifyY));
    PutLe(p, 0, 2);
    for (char16_t u : e.text) PutLe(p, u, 2);
    return WriteChunk(tag, p);
}

std::vector<uint8_t> WriteSubtitleFile(const std::vector<SubtitleEntry>& entries, const char tag[4]) {
    std::vector<uint8_t> out;
    for (const SubtitleEntry& e : entries) Append(out, WriteSubtitleEntry(e, tag));
    return out;
}

std::vector<uint8_t> WriteAvi(const AviLayout& l) {
    const bool audio = l.audioChannels > 0 && l.audioRate > 0;
    const uint32_t frames = uint32_t(l.frames.size());
    size_t largest = 0;
    for (const auto& f : l.frames) largest = std::max(largest, f.size());
    const uint32_t blockAlign = 2u * l.audioChannels;

    std::vector<uint8_t> avih;
    const uint32_t usPerFrame = l.rate ? uint32_t(1000000ull * l.scale / l.rate) : 0;
    for (uint32_t v : {usPerFrame, 0u, 0u, l.index ? 0x10u : 0u, frames, 0u, audio ? 2u : 1u, uint32_t(largest),
                       l.width, l.height, 0u, 0u, 0u, 0u})
        PutLe(avih, v, 4);

    std::vector<uint8_t> vstrh;
    PutTag(vstrh, "vids");
    PutTag(vstrh, l.compression);
    PutLe(vstrh, 0, 4);
    PutLe(vstrh, 0, 2);
    PutLe(vstrh, 0, 2);
    for (uint32_t v : {0u, l.scale, l.rate, 0u, frames, uint32_t(largest), 0xFFFFFFFFu, 0u}) PutLe(vstrh, v, 4);
    for (uint32_t v : {0u, 0u, l.width, l.height}) PutLe(vstrh, v, 2);
    std::vector<uint8_t> vstrf;
    for (uint32_t v : {40u, l.width, l.height}) PutLe(vstrf, v, 4);
    PutLe(vstrf, 1, 2);
    PutLe(vstrf, 24, 2);
    PutTag(vstrf, l.compression);
    for (uint32_t v : {l.width * l.height * 3, 0u, 0u, 0u, 0u}) PutLe(vstrf, v, 4);
    std::vector<uint8_t> strl;
    PutRiffChunk(strl, "strh", vstrh);
    PutRiffChunk(strl, "strf", vstrf);
    std::vector<uint8_t> hdrl;
    PutRiffChunk(hdrl, "avih", avih);
    Append(hdrl, List("strl", strl));

    // Audio in pieces of one frame's time.
    std::vector<std::vector<uint8_t>> audioChunks;
    if (audio) {
        const uint32_t samples = uint32_t(l.pcm.size() / l.audioChannels);
        std::vector<uint8_t> astrh;
        PutTag(astrh, "auds");
        PutLe(astrh, 0, 4);
        PutLe(astrh, 0, 4);
        PutLe(astrh, 0, 2);
        PutLe(astrh, 0, 2);
        for (uint32_t v : {0u, 1u, l.audioRate, 0u, samples, 0u, 0xFFFFFFFFu, blockAlign}) PutLe(astrh, v, 4);
        for (int i = 0; i < 4; ++i) PutLe(astrh, 0, 2);
        std::vector<uint8_t> astrf;
        PutLe(astrf, 1, 2);
        PutLe(astrf, l.audioChannels, 2);
        PutLe(astrf, l.audioRate, 4);
        PutLe(astrf, l.audioRate * blockAlign, 4);
        PutLe(astrf, blockAlign, 2);
        PutLe(astrf, 16, 2);
        PutLe(astrf, 0, 2);
        std::vector<uint8_t> astrl;
        PutRiffChunk(astrl, "strh", astrh);
        PutRiffChunk(astrl, "strf", astrf);
        Append(hdrl, List("strl", astrl));
        const uint32_t perFrame = l.rate ? std::max(1u, uint32_t(uint64_t(l.audioRate) * l.scale / l.rate)) : samples;
        for (uint32_t s = 0; s < samples; s += perFrame) {
            std::vector<uint8_t> piece;
            for (uint32_t i = s * l.audioChannels; i < std::min(samples, s + perFrame) * l.audioChannels; ++i)
                PutLe(piece, uint16_t(l.pcm[i]), 2);
            audioChunks.push_back(std::move(piece));
        }
    }

    std::vector<uint8_t> movi;
    std::vector<uint8_t> idx1;
    auto put = [&](const char* id, const std::vector<uint8_t>& data, bool key) {
        PutTag(idx1, id);
        PutLe(idx1, key ? 0x10 : 0, 4);
        PutLe(idx1, uint32_t(movi.size() + 4), 4);  // from the movi list's type
        PutLe(idx1, uint32_t(data.size()), 4);
        PutRiffChunk(movi, id, data);
    };
    for (size_t i = 0; i < std::max(l.frames.size(), audioChunks.size()); ++i) {
        if (i < l.frames.size()) put("00dc", l.frames[i], true);
        if (i < audioChunks.size()) put("01wb", audioChunks[i], true);
    }

    std::vector<uint8_t> body;
    PutTag(body, "AVI ");
    Append(body, List("hdrl", hdrl));
    Append(body, List("movi", movi));
    if (l.index) PutRiffChunk(body, "idx1", idx1);
    std::vector<uint8_t> out;
    PutRiffChunk(out, "RIFF", body);
    return out;
}

bool ReadMovieInfo(const std::vector<uint8_t>& file, MovieInfo* out, std::string* reason) {
    std::vector<Chunk> chunks;
    if (!SplitChunks(file, &chunks)) {
        *reason = "a chunk runs past the end of the file or is shorter than its header";
        return false;
    }
    MovieInfo info;
    for (const Chunk& c : chunks) {
        const std::string tag(c.tag, 4);
        info.largestChunk = std::max(info.largestChunk, uint32_t(c.payload.size() + 8));
        if (tag == "MVhd" && c.payload.size() >= 22) {
            info.hasVideoHeader = true;
            std::memcpy(info.header.codec, c.payload.data(), 4);
            info.header.width = uint16_t(c.payload[4] | c.payload[5] << 8);
            info.header.height = uint16_t(c.payload[6] | c.payload[7] << 8);
            info.header.frames = Le32(&c.payload[8]);
            info.header.fpsNumerator = Le32(&c.payload[16]);
            info.header.fpsDenominator = uint16_t(c.payload[20] | c.payload[21] << 8);
        } else if (tag == "MV0K") {
            ++info.keyFrames;
        } else if (tag.compare(0, 2, "MV") == 0 || tag.compare(0, 2, "MP") == 0) {
            ++info.otherFrames;
        } else if (tag == "SCHl" || tag.compare(0, 2, "SH") == 0) {
            ++info.audioHeaders;
            info.audioTracks.push_back(tag == "SCHl" ? std::string() : tag.substr(2));
        } else if (tag == "SCDl" || tag.compare(0, 2, "SD") == 0) {
            ++info.audioChunks;
        } else if (tag.compare(0, 2, "ST") == 0) {
            ++info.subtitles;
        } else {
            ++info.otherChunks;
            auto known = std::find_if(info.otherTags.begin(), info.otherTags.end(),
                                      [&](const auto& t) { return t.first == tag; });
            if (known == info.otherTags.end()) info.otherTags.push_back({tag, 1});
            else ++known->second;
        }
    }
    *out = info;
    return true;
}

bool LooksLikeAvi(const std::vector<uint8_t>& file) {
    return file.size() >= 12 && std::memcmp(file.data(), "RIFF", 4) == 0 && std::memcmp(file.data() + 8, "AVI ", 4) == 0;
}

namespace {

// The RIFF chunks in [from, to): each id and its payload's place, walked by padded sizes; false
// when one runs past the end. A "LIST" is entered with its list type as the id.
struct RiffChunk {
    std::string id;
    size_t at = 0, size = 0;
};
bool WalkRiff(const std::vector<uint8_t>& f, size_t from, size_t to, std::vector<RiffChunk>& out, int depth = 0) {
    while (from + 8 <= to) {
        const std::string id(reinterpret_cast<const char*>(&f[from]), 4);
        const size_t size = Le32(&f[from + 4]);
        if (size > to - from - 8) return false;
        if (id == "LIST" && size >= 4 && depth < 4) {
            out.push_back({std::string(reinterpret_cast<const char*>(&f[from + 8]), 4), from + 12, size - 4});
            if (!WalkRiff(f, from + 12, from + 8 + size, out, depth + 1)) return false;
        } else {
            out.push_back({id, from + 8, size});
        }
        from += 8 + size + (size & 1);
    }
    return true;
}

}  // namespace

bool ReadAviInfo(const std::vector<uint8_t>& file, AviInfo* out, std::string* reason) {
    if (!LooksLikeAvi(file)) {
        *reason = "not an AVI (no RIFF AVI header)";
        return false;
    }
    const size_t end = std::min(file.size(), size_t(8) + Le32(&file[4]));
    std::vector<RiffChunk> chunks;
    if (!WalkRiff(file, 12, end, chunks)) {
        *reason = "a chunk runs past the end of the file";
        return false;
    }
    AviInfo info;
    bool sawVideoHeader = false;
    std::string streamType;  // of the strl being read: its strh comes before its strf
    for (const RiffChunk& c : chunks) {
        const uint8_t* p = file.data() + c.at;
        if (c.id == "avih" && c.size >= 40) {
            info.frames = Le32(p + 16), info.width = Le32(p + 32), info.height = Le32(p + 36);
            sawVideoHeader = true;
        } else if (c.id == "strh" && c.size >= 32) {
            streamType.assign(reinterpret_cast<const char*>(p), 4);
            if (streamType == "vids") {
                std::memcpy(info.compression, p + 4, 4);
                info.scale = Le32(p + 20), info.rate = Le32(p + 24);
            }
        } else if (c.id == "strf" && streamType == "auds" && c.size >= 16) {
            info.hasAudio = true;
            info.audioFormat = uint16_t(p[0] | p[1] << 8), info.audioChannels = uint16_t(p[2] | p[3] << 8);
            info.audioRate = Le32(p + 4), info.audioBits = uint16_t(p[14] | p[15] << 8);
        } else if (c.id == "idx1") {
            info.index = true;
        } else if (c.id.size() == 4 && (c.id.compare(2, 2, "dc") == 0 || c.id.compare(2, 2, "db") == 0)) {
            ++info.videoChunks;
        } else if (c.id.size() == 4 && c.id.compare(2, 2, "wb") == 0) {
            ++info.audioChunks;
        }
    }
    if (!sawVideoHeader) {
        *reason = "no main AVI header (avih)";
        return false;
    }
    *out = info;
    return true;
}

}  // namespace corvalo::tools::movie
