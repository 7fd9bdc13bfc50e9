// corvalo-tool movie: write a movie (chunked or AVI) or a subtitle file, print what a chunked
// file holds, or decode a movie on a disc image into PNG frames.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "platform/os/Host.h"
#include "tools/audio/SampleWriter.h"
#include "tools/cli/HostFiles.h"
#include "tools/cli/ToolDisc.h"
#include "tools/movie/MovieReader.h"
#include "tools/movie/MovieWriter.h"
#include "tools/movie/Vp6Encoder.h"
#include "tools/movieaudio/MovieAudioWriter.h"

namespace corvalo::tools::movie {

namespace {

constexpr const char* kUsage =
    "usage: corvalo-tool movie write [--avi] [--size WxH] [--fps N/D] [--seconds S]\n"
    "                                [--pattern bars|gradient|square] [--tone HZ] [--quantiser Q]\n"
    "                                [--keyint N] [--first-frame N] [--track2 CODE:HZ]\n"
    "                                [--data-tag TAG] [--data \"FRAME TEXT\"]... OUT\n"
    "       corvalo-tool movie write [--y-position Y] --entry \"FIRST END TEXT\"... OUT.sub\n"
    "       corvalo-tool movie info FILE\n"
    "       corvalo-tool movie frames --disc DIR [--frame N]... MOVIE OUTDIR\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

bool ParseUnsigned(const char* text, uint32_t* out, uint32_t max = 0x7FFFFFFF) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (!*text || *end || v > max) return false;
    *out = uint32_t(v);
    return true;
}

// A frame number; negative ones stand for "no end".
bool ParseFrame(const std::string& text, int32_t* out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || v < -0x7FFFFFFF || v > 0x7FFFFFFF) return false;
    *out = int32_t(v);
    return true;
}

bool ParsePair(const std::string& text, char separator, uint32_t* a, uint32_t* b) {
    const size_t at = text.find(separator);
    return at != std::string::npos && ParseUnsigned(text.substr(0, at).c_str(), a) &&
           ParseUnsigned(text.substr(at + 1).c_str(), b);
}

bool EndsWith(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

std::u16string Utf16(const std::string& utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const uint8_t c = uint8_t(utf8[i]);
        uint32_t cp = c, extra = 0;
        if (c >= 0xF0) cp = c & 7, extra = 3;
        else if (c >= 0xE0) cp = c & 15, extra = 2;
        else if (c >= 0xC0) cp = c & 31, extra = 1;
        ++i;
        for (; extra && i < utf8.size(); --extra, ++i) cp = cp << 6 | (uint8_t(utf8[i]) & 63);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

int Write(int argc, const char* const* argv) {
    bool avi = false;
    uint32_t width = 320, height = 240, fpsN = 30, fpsD = 1, seconds = 2, tone = 0, q = kDefaultQuantiser;
    uint32_t keyInterval = 30;  // frames from one key frame to the next; 0: only the first
    // The pattern's frame number of the movie's frame 0: a movie that goes on where another one
    // stopped, for stitching. Subtitle entries at y position 1 sit higher on the screen.
    uint32_t firstFrame = 0, yPosition = 400;
    std::string pattern = "bars";
    std::vector<SubtitleEntry> entries;
    // A second audio track under a two-character code, a tone of its own; data chunks of one tag,
    // each placed before its frame.
    char track2Code[2] = {};
    uint32_t track2Tone = 0;
    char dataTag[4] = {'D', 'A', 'T', 'A'};
    std::vector<ExtraChunk> data;
    const char* out = nullptr;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--avi") {
            avi = true;
        } else if (a == "--size" && hasValue) {
            if (!ParsePair(argv[++i], 'x', &width, &height) || !width || !height || width > 4080 || height > 4080)
                return Usage();
        } else if (a == "--fps" && hasValue) {
            if (!ParsePair(argv[++i], '/', &fpsN, &fpsD) || !fpsN || !fpsD || fpsD > 0xFFFF) return Usage();
        } else if (a == "--seconds" && hasValue) {
            if (!ParseUnsigned(argv[++i], &seconds, 600) || !seconds) return Usage();
        } else if (a == "--pattern" && hasValue) {
            pattern = argv[++i];
            if (pattern != "bars" && pattern != "gradient" && pattern != "square") return Usage();
        } else if (a == "--tone" && hasValue) {
            if (!ParseUnsigned(argv[++i], &tone, 16000)) return Usage();
        } else if (a == "--quantiser" && hasValue) {
            if (!ParseUnsigned(argv[++i], &q, 63)) return Usage();
        } else if (a == "--keyint" && hasValue) {
            if (!ParseUnsigned(argv[++i], &keyInterval, 100000)) return Usage();
        } else if (a == "--first-frame" && hasValue) {
            if (!ParseUnsigned(argv[++i], &firstFrame, 1000000)) return Usage();
        } else if (a == "--track2" && hasValue) {
            const std::string t = argv[++i];
            if (t.size() < 4 || t[2] != ':' || !ParseUnsigned(t.c_str() + 3, &track2Tone, 16000) || !track2Tone)
                return Usage();
            track2Code[0] = t[0];
            track2Code[1] = t[1];
        } else if (a == "--data-tag" && hasValue) {
            const std::string t = argv[++i];
            // A tag read as a frame or audio chunk would never reach the data tap.
            if (t.size() != 4 || t.compare(0, 2, "MV") == 0 || t.compare(0, 2, "MP") == 0 || t[0] == 'S')
                return Usage();
            std::memcpy(dataTag, t.data(), 4);
        } else if (a == "--data" && hasValue) {
            const std::string e = argv[++i];
            const size_t space = e.find(' ');
            uint32_t frame = 0;
            if (space == std::string::npos || !ParseUnsigned(e.substr(0, space).c_str(), &frame)) return Usage();
            ExtraChunk c{};
            c.payload.assign(e.begin() + long(space) + 1, e.end());
            c.beforeFrame = frame;
            data.push_back(std::move(c));
        } else if (a == "--y-position" && hasValue) {
            if (!ParseUnsigned(argv[++i], &yPosition, 4080)) return Usage();
        } else if (a == "--entry" && hasValue) {
            const std::string e = argv[++i];
            const size_t s1 = e.find(' '), s2 = s1 == std::string::npos ? s1 : e.find(' ', s1 + 1);
            SubtitleEntry entry;
            if (s2 == std::string::npos || !ParseFrame(e.substr(0, s1), &entry.first) ||
                !ParseFrame(e.substr(s1 + 1, s2 - s1 - 1), &entry.end))
                return Usage();
            entry.x = 320;
            entry.y = 0;  // set below, once every option is read
            entry.boxWidth = 560;
            entry.boxHeight = 60;
            entry.text = Utf16(e.substr(s2 + 1));
            entries.push_back(entry);
        } else if (!out) {
            out = argv[i];
        } else {
            return Usage();
        }
    }
    if (!out) return Usage();
    std::vector<uint8_t> file;
    if (EndsWith(out, ".sub")) {
        if (entries.empty()) return Usage();
        for (SubtitleEntry& e : entries) e.y = int32_t(yPosition);
        file = WriteSubtitleFile(entries);
    } else {
        const uint32_t frames = uint32_t(std::lround(double(seconds) * fpsN / fpsD));
        std::vector<YuvPicture> pictures;
        for (uint32_t n = 0; n < frames; ++n)
            pictures.push_back(RgbToYuv(MoviePicture(pattern, width, height, firstFrame + n)));
        EncodedMovie encoded = EncodeVp6Movie(pictures, q, keyInterval);
        std::vector<std::vector<uint8_t>>& coded = encoded.frames;
        const uint32_t rate = 32000;
        audio::SampleSource source;
        source.channels = 1;
        source.sampleRate = rate;
        if (tone)
            for (uint32_t i = 0; i < seconds * rate; ++i)
                source.interleaved.push_back(float(0.5 * std::sin(2 * M_PI * tone * i / rate)));
        // The AVI writer has no data chunks nor coded tracks.
        if (avi && (track2Tone || !data.empty())) return Usage();
        if (avi) {
            AviLayout l;
            l.width = width;
            l.height = height;
            l.scale = fpsD;
            l.rate = fpsN;
            l.frames = std::move(coded);
            if (tone) {
                l.audioChannels = 1;
                l.audioRate = rate;
                for (float s : source.interleaved) l.pcm.push_back(int16_t(std::lround(s * 32767)));
            }
            file = WriteAvi(l);
        } else {
            MovieLayout l;
            l.header.width = uint16_t(width);
            l.header.height = uint16_t(height);
            l.header.frames = frames;
            l.header.fpsNumerator = fpsN;
            l.header.fpsDenominator = uint16_t(fpsD);
            l.keyFrames = encoded.keyFrames;
            l.frames = std::move(coded);
            if (tone) {
                l.audioTrack = movieaudio::WriteMovieAudio(source, {});
                l.audioSampleRate = rate;
            }
            if (track2Tone) {
                audio::SampleSource second = source;
                second.interleaved.clear();
                for (uint32_t i = 0; i < seconds * rate; ++i)
                    second.interleaved.push_back(float(0.5 * std::sin(2 * M_PI * track2Tone * i / rate)));
                l.secondAudioTrack = movieaudio::WriteMovieAudio(second, {});
                l.secondAudioSampleRate = rate;
                std::memcpy(l.secondAudioTrackCode, track2Code, 2);
            }
            for (ExtraChunk& c : data) {
                std::memcpy(c.tag, dataTag, 4);
                l.extra.push_back(std::move(c));
            }
            file = WriteMovie(l);
        }
    }
    if (file.empty() || !WriteHostFile(out, file)) {
        std::fprintf(stderr, "movie: cannot write %s\n", out);
        return 1;
    }
    std::printf("%s: %zu bytes\n", out, file.size());
    return 0;
}

int Info(const char* path) {
    std::vector<uint8_t> bytes;
    if (!ReadHostFile(path, bytes) || bytes.size() > 0x7FFFFFFFu) {
        std::fprintf(stderr, "movie: cannot read %s\n", path);
        return 1;
    }
    std::string reason;
    // A ".vp6" may hold an AVI, as the player allows: its own headers are listed.
    if (LooksLikeAvi(bytes)) {
        AviInfo avi;
        if (!ReadAviInfo(bytes, &avi, &reason)) {
            std::fprintf(stderr, "movie: %s: %s\n", path, reason.c_str());
            return 1;
        }
        std::printf("AVI: video %.4s %ux%u, %u frames at %u/%u fps, %u video chunks%s\n", avi.compression, avi.width,
                    avi.height, avi.frames, avi.rate, avi.scale, avi.videoChunks, avi.index ? ", indexed" : "");
        if (avi.hasAudio)
            std::printf("audio format %u, %u channel(s) at %u Hz, %u bits, %u audio chunks\n", avi.audioFormat,
                        avi.audioChannels, avi.audioRate, avi.audioBits, avi.audioChunks);
        return 0;
    }
    MovieInfo info;
    if (!ReadMovieInfo(bytes, &info, &reason)) {
        std::fprintf(stderr, "movie: %s: %s\n", path, reason.c_str());
        return 1;
    }
    if (info.hasVideoHeader)
        std::printf("video %.4s %ux%u, %u frames at %u/%u fps\n", info.header.codec, info.header.width,
                    info.header.height, info.header.frames, info.header.fpsNumerator, info.header.fpsDenominator);
    std::printf("%u key frames, %u other frames, %u audio headers, %u audio chunks, %u subtitles, %u other chunks; "
                "largest chunk %u bytes\n",
                info.keyFrames, info.otherFrames, info.audioHeaders, info.audioChunks, info.subtitles,
                info.otherChunks, info.largestChunk);
    if (!info.audioTracks.empty()) {
        std::printf("audio tracks:");
        for (const std::string& t : info.audioTracks) std::printf(" %s", t.empty() ? "(uncoded)" : t.c_str());
        std::printf("\n");
    }
    for (const auto& [tag, count] : info.otherTags) std::printf("%u %s chunks\n", count, tag.c_str());
    return 0;
}

int Frames(int argc, const char* const* argv) {
    const char* disc = nullptr;
    const char* movie = nullptr;
    const char* outDir = nullptr;
    std::set<uint32_t> wanted;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--disc" && i + 1 < argc) {
            disc = argv[++i];
        } else if (a == "--frame" && i + 1 < argc) {
            uint32_t n = 0;
            if (!ParseUnsigned(argv[++i], &n)) return Usage();
            wanted.insert(n);
        } else if (!movie) {
            movie = argv[i];
        } else if (!outDir) {
            outDir = argv[i];
        } else {
            return Usage();
        }
    }
    if (!disc || !movie || !outDir) return Usage();
    if (!platform::os::Init() || !OpenToolDisc(disc)) {
        std::fputs("movie: the platform or the disc did not start\n", stderr);
        return 1;
    }
    std::string reason;
    bool written = true;
    StreamedMovie info;
    const bool ok = StreamMovie(
        movie,
        [&](int32_t frame, const YuvPicture& picture) {
            if (!wanted.empty() && !wanted.count(uint32_t(frame))) return true;
            char name[32];
            std::snprintf(name, sizeof name, "/frame_%04d.png", int(frame));
            std::string error;
            if (!tpl::WritePng(std::string(outDir) + name, YuvToRgb(picture), error)) {
                reason = error;
                written = false;
                return false;
            }
            std::printf("frame %d: %ux%u -> %s%s\n", int(frame), picture.width, picture.height, outDir, name);
            return true;
        },
        &info, &reason);
    if (!ok || !written) {
        std::fprintf(stderr, "movie: %s: %s\n", movie, reason.c_str());
        return 1;
    }
    std::printf("%s: %ux%u at %.3f fps, %d frames in the header, %u decoded, %s\n", movie, info.width, info.height,
                double(info.fps), int(info.numFrames), info.framesDecoded, info.hasAudio ? "with audio" : "no audio");
    return 0;
}

}  // namespace

int RunMovie(int argc, const char* const* argv) {
    if (argc >= 2 && std::string(argv[1]) == "write") return Write(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "info") return Info(argv[2]);
    if (argc >= 2 && std::string(argv[1]) == "frames") return Frames(argc, argv);
    return Usage();
}

}  // namespace corvalo::tools::movie
