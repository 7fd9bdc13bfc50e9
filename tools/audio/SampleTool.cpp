// corvalo-tool sample: write a sample file from a WAV file (or repack layer-3 frames), check one and
// print its header, or decode one to a WAV file.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "tools/audio/GrainWriter.h"
#include "tools/audio/SampleWriter.h"
#include "tools/cli/HostFiles.h"
#include "zt/audio/core/plugins/SndPlayer1.h"

namespace corvalo::tools::audio {

namespace {

constexpr const char* kUsage =
    "usage: corvalo-tool sample write --codec p6b0|xas1|ql31|l32p|l32s|gcadpcm [--format 0|1] [--play-type memory|stream|headtail]\n"
    "                                [--loop N] [--head N] [--chunk N] [--seek TABLE] IN.wav OUT\n"
    "       corvalo-tool sample write --codec ql31|l32p|l32s [--format 0|1] [--play-type memory|stream] [--chunk N] IN.mp3 OUT\n"
    "       corvalo-tool sample decode IN OUT.wav   (IN: a sample file, or layer-3 frames)\n"
    "       corvalo-tool sample info FILE\n"
    "       corvalo-tool sample synth --sine HZ|--noise|--click [--seconds S] [--amplitude A] [--rate R] [--codec p6b0|xas1|gcadpcm]\n"
    "             [--channels N] OUT\n"
    "       corvalo-tool sample grain (IN.wav | --sweep FROM_HZ TO_HZ --seconds S [--amplitude A]) [--chunk N] OUT\n";

bool ParseCount(const char* text, uint32_t* out) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (!*text || *end || v > 0x1FFFFFFFul) return false;
    *out = uint32_t(v);
    return true;
}

int Write(int argc, const char* const* argv) {
    SampleHeaderDesc header;
    uint32_t chunk = 4096, head = 0;
    bool haveHead = false;
    const char* in = nullptr;
    const char* out = nullptr;
    const char* seek = nullptr;  // layer-3 samples: where their seek table goes
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--codec" && hasValue) {
            PcmLayout layout;
            const std::string codec = argv[++i];
            if (codec == "xas1" || codec == "XAS1" || codec == "Xas1") {
                header.codec = kCodecXas1;
            } else if (codec == "ql31" || codec == "QL31") {
                header.codec = kCodecQl31;
            } else if (codec == "l32p" || codec == "L32P") {
                header.codec = kCodecL32P;
            } else if (codec == "l32s" || codec == "L32S") {
                header.codec = kCodecL32S;
            } else if (codec == "gcadpcm") {
                header.codec = kCodecGcAdpcm;
            } else if (ParsePcmLayout(codec, &layout) && layout == PcmLayout::P6B0) {
                header.codec = kCodecP6B0;
            } else {
                std::fprintf(stderr, "sample: codec %s has no sample-file codec id (p6b0, xas1, ql31, l32p, l32s, gcadpcm)\n", argv[i]);
                return 2;
            }
        } else if (a == "--format" && hasValue) {
            const std::string f = argv[++i];
            if (f != "0" && f != "1") return std::fputs(kUsage, stderr), 2;
            header.formatVersion = uint8_t(f[0] - '0');
        } else if (a == "--play-type" && hasValue) {
            const std::string t = argv[++i];
            if (t == "memory") header.playType = 0;
            else if (t == "stream") header.playType = 1;
            else if (t == "headtail") header.playType = 2;
            else return std::fputs(kUsage, stderr), 2;
        } else if (a == "--loop" && hasValue) {
            if (!ParseCount(argv[++i], &header.loopStart)) return std::fputs(kUsage, stderr), 2;
            header.loop = true;
        } else if (a == "--head" && hasValue) {
            if (!ParseCount(argv[++i], &head)) return std::fputs(kUsage, stderr), 2;
            haveHead = true;
        } else if (a == "--chunk" && hasValue) {
            if (!ParseCount(argv[++i], &chunk) || chunk == 0) return std::fputs(kUsage, stderr), 2;
        } else if (a == "--seek" && hasValue) {
            seek = argv[++i];
        } else if (!in) {
            in = argv[i];
        } else if (!out) {
            out = argv[i];
        } else {
            return std::fputs(kUsage, stderr), 2;
        }
    }
    if (!in || !out) return std::fputs(kUsage, stderr), 2;
    std::vector<uint8_t> wav;
    SampleSource source;
    std::string reason;
    if (!ReadHostFile(in, wav)) {
        std::fprintf(stderr, "sample: cannot read %s\n", in);
        return 1;
    }
    const bool layer3Frames = wav.size() >= 4 && std::memcmp(wav.data(), "RIFF", 4) != 0;
    if (layer3Frames) {  // layer-3 frames: their granules repacked as they are
        if (header.codec != kCodecQl31 && header.codec != kCodecL32P && header.codec != kCodecL32S) {
            std::fprintf(stderr, "sample: %s is no WAV file; layer-3 frames repack into ql31, l32p or l32s\n", in);
            return 2;
        }
        if (seek || haveHead || header.loop || header.playType == 2) {
            std::fprintf(stderr, "sample: repacked frames take no seek table, loop or memory head\n");
            return 2;
        }
        const SampleFile file = RepackLayer3Sample(header, wav, chunk, &reason);
        if (file.memory.empty()) {
            std::fprintf(stderr, "sample: %s: %s\n", in, reason.c_str());
            return 1;
        }
        std::vector<uint8_t> bytes = file.memory;
        bytes.insert(bytes.end(), file.stream.begin(), file.stream.end());
        if (!WriteHostFile(out, bytes)) {
            std::fprintf(stderr, "sample: cannot write %s\n", out);
            return 1;
        }
        std::printf("%s: codec %u, %u samples, %d Hz, %u channels, granules repacked unchanged\n", out,
                    unsigned(file.header.codec), file.header.numSamples, int(file.header.sampleRate),
                    unsigned(file.header.channels));
        return 0;
    }
    if (!ReadWav(wav, &source, &reason)) {
        std::fprintf(stderr, "sample: %s: %s\n", in, reason.c_str());
        return 1;
    }
    const uint32_t frames = uint32_t(source.interleaved.size() / source.channels);
    if (frames == 0 || frames >= (1u << 29) || (header.loop && header.loopStart >= frames)) {
        std::fprintf(stderr, "sample: %s: %u samples do not fit the header (or the loop start lies past them)\n", in, frames);
        return 1;
    }
    if (header.codec == kCodecGcAdpcm && header.playType != 0) {
        std::fprintf(stderr, "sample: gcadpcm samples play from memory only\n");
        return 2;
    }
    if (seek && header.codec != kCodecQl31 && header.codec != kCodecL32P && header.codec != kCodecL32S) {
        std::fprintf(stderr, "sample: seek tables are written for layer-3 samples (ql31, l32p, l32s)\n");
        return 2;
    }
    if (header.playType == 2) header.samplesInMemory = haveHead ? std::min(head, frames) : frames / 2;
    const SampleFile file = WriteSample(header, source, chunk);
    if (file.memory.empty()) {
        std::fprintf(stderr, "sample: %s: layer-3 samples take one or two channels and no loop or memory head\n", in);
        return 1;
    }
    std::ofstream o(out, std::ios::binary);
    o.write(reinterpret_cast<const char*>(file.memory.data()), std::streamsize(file.memory.size()));
    o.write(reinterpret_cast<const char*>(file.stream.data()), std::streamsize(file.stream.size()));
    if (!o) {
        std::fprintf(stderr, "sample: cannot write %s\n", out);
        return 1;
    }
    std::printf("%s: %zu header and memory bytes, stream at offset %zu (%zu bytes)\n", out, file.memory.size(),
                file.memory.size(), file.stream.size());
    if (seek) {
        // Its chunk offsets count from the first data chunk.
        std::ofstream t(seek, std::ios::binary);
        t.write(reinterpret_cast<const char*>(file.seekTable.data()), std::streamsize(file.seekTable.size()));
        if (!t) {
            std::fprintf(stderr, "sample: cannot write %s\n", seek);
            return 1;
        }
        std::printf("%s: seek table of %zu bytes\n", seek, file.seekTable.size());
    }
    return 0;
}

int Info(const char* path) {
    std::vector<uint8_t> bytes;
    if (!ReadHostFile(path, bytes) || bytes.size() > 0x7FFFFFFFu) {
        std::fprintf(stderr, "sample: cannot read %s\n", path);
        return 1;
    }
    using namespace zt::audio::core;
    SampleHeader h{};
    if (!SndPlayer1::UnpackHeader(bytes.data(), uint32_t(bytes.size()), &h)) {
        std::fprintf(stderr, "sample: %s: %s\n", path, SampleFileCheckName(SampleFileCheck::kTruncatedHeader));
        return 1;
    }
    // A file written by `sample write` holds the memory part, then the stream: check the memory part.
    const SampleFileCheck check = ValidateSampleFile(bytes.data(), h.playType == 0 ? uint32_t(bytes.size()) : h.size);
    std::printf("format %u, codec %u, %u channels, %d Hz, play type %u, %d samples", h.formatVersion, h.codec,
                h.numChannels, h.sampleRate, h.playType, h.numSamples);
    if (h.loop) std::printf(", loop from %d", h.loopStart);
    if (h.playType == 2) std::printf(", %d in memory", h.samplesInMemory);
    std::printf(", header %u bytes\n", h.size);
    if (check != SampleFileCheck::kOk && !(h.playType == 2 && check == SampleFileCheck::kCountMismatch)) {
        std::fprintf(stderr, "sample: %s: %s\n", path, SampleFileCheckName(check));
        return 1;
    }
    return 0;
}

int Decode(const char* in, const char* out) {
    std::vector<uint8_t> bytes;
    if (!ReadHostFile(in, bytes)) {
        std::fprintf(stderr, "sample: cannot read %s\n", in);
        return 1;
    }
    SampleSource source;
    std::string reason;
    if (!DecodeSample(bytes, &source, &reason)) {
        std::fprintf(stderr, "sample: %s: %s\n", in, reason.c_str());
        return 1;
    }
    float peak = 0;
    for (float v : source.interleaved) peak = std::max(peak, std::fabs(v));
    if (!WriteHostFile(out, WriteWav16(source))) {
        std::fprintf(stderr, "sample: cannot write %s\n", out);
        return 1;
    }
    std::printf("%s: %zu samples, %u channels, %u Hz, peak %.1f dBFS%s\n", out,
                source.interleaved.size() / std::max<uint8_t>(source.channels, 1), unsigned(source.channels),
                source.sampleRate, peak > 0 ? 20 * std::log10(peak) : -999.0, peak >= 1.0f ? " (clipped)" : "");
    return 0;
}

}  // namespace

int Synth(int argc, const char* const* argv) {
    char kind = 0;
    double hz = 0, seconds = 1.0, amplitude = 0.5;
    uint32_t rate = 32000;
    uint8_t codec = kCodecP6B0;
    uint8_t channels = 1;
    const char* out = nullptr;
    auto number = [](const char* text, double* v) {
        char* end = nullptr;
        *v = std::strtod(text, &end);
        return *text && !*end;
    };
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        double v = 0;
        if (a == "--sine" && hasValue && number(argv[i + 1], &hz) && hz > 0) kind = 's', ++i;
        else if (a == "--noise") kind = 'n';
        else if (a == "--click") kind = 'c';
        else if (a == "--seconds" && hasValue && number(argv[i + 1], &seconds) && seconds > 0 && seconds <= 600) ++i;
        else if (a == "--amplitude" && hasValue && number(argv[i + 1], &amplitude) && amplitude >= 0 && amplitude <= 1) ++i;
        else if (a == "--rate" && hasValue && number(argv[i + 1], &v) && v >= 1000 && v <= 96000) rate = uint32_t(v), ++i;
        else if (a == "--codec" && hasValue && (std::strcmp(argv[i + 1], "p6b0") == 0 || std::strcmp(argv[i + 1], "xas1") == 0 ||
                                                std::strcmp(argv[i + 1], "gcadpcm") == 0)) {
            ++i;
            codec = std::strcmp(argv[i], "xas1") == 0 ? kCodecXas1 : std::strcmp(argv[i], "gcadpcm") == 0 ? kCodecGcAdpcm : kCodecP6B0;
        } else if (a == "--channels" && hasValue && number(argv[i + 1], &v) && v >= 1 && v <= 8 && v == std::floor(v))
            channels = uint8_t(v), ++i;
        else if (a[0] != '-' && !out) out = argv[i];
        else return std::fputs(kUsage, stderr), 2;
    }
    if (!kind || !out) return std::fputs(kUsage, stderr), 2;
    if (!WriteHostFile(out, SynthSample(kind, hz, seconds, amplitude, rate, codec, channels)))
        return std::fprintf(stderr, "sample synth: cannot write %s\n", out), 1;
    return 0;
}

std::vector<uint8_t> SynthSample(char kind, double hz, double seconds, double amplitude, uint32_t rate, uint8_t codec,
                                 uint8_t channels) {
    SampleSource source;
    source.sampleRate = rate;
    source.channels = std::max<uint8_t>(channels, 1);
    SampleHeaderDesc header;
    header.sampleRate = rate;
    header.codec = codec;
    const uint32_t n = uint32_t(seconds * rate);
    uint32_t seed = 0x12345678;
    for (uint32_t k = 0; k < n; ++k) {
        float x = 0;
        if (kind == 's') {
            x = float(amplitude * std::sin(2 * 3.14159265358979323846 * hz * double(k) / rate));
        } else if (kind == 'n') {
            seed = seed * 1664525u + 1013904223u;
            x = float(amplitude * (double(seed >> 8) / 8388608.0 - 1.0));
        } else {
            x = k % (rate / 10) == 0 ? float(amplitude) : 0.0f;
        }
        for (uint8_t c = 0; c < source.channels; ++c) source.interleaved.push_back(x);  // the same signal on every channel
    }
    return WriteSample(header, source, 4096).memory;
}

int RunSample(int argc, const char* const* argv) {
    // argv[0] is the subcommand's name, as the dispatcher passes it.
    if (argc >= 2 && std::strcmp(argv[1], "write") == 0) return Write(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "info") == 0) return Info(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "decode") == 0) return Decode(argv[2], argv[3]);
    if (argc >= 2 && std::strcmp(argv[1], "synth") == 0) return Synth(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "grain") == 0) return RunGrain(argc, argv);
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace corvalo::tools::audio
