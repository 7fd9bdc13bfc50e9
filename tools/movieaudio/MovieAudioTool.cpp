// corvalo-tool movieaudio: write a movie audio track from a WAV file, or check one and print it.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/cli/HostFiles.h"
#include "tools/movieaudio/MovieAudioWriter.h"

namespace corvalo::tools::movieaudio {

namespace {

constexpr const char* kUsage =
    "usage: corvalo-tool movieaudio write --codec qexa|qel3 [--chunk N] [--raw N]... [--pcm N]... IN.wav OUT\n"
    "       corvalo-tool movieaudio info FILE\n";

bool ParseCount(const char* text, uint32_t* out) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (!*text || *end || v > 0x7FFFFFFFul) return false;
    *out = uint32_t(v);
    return true;
}

int Write(int argc, const char* const* argv) {
    MovieAudioOptions o;
    const char* in = nullptr;
    const char* out = nullptr;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--codec" && hasValue) {
            const std::string c = argv[++i];
            if (c == "qexa" || c == "QEXA") {
                o.codec = MovieCodec::Qexa;
            } else if (c == "qel3" || c == "QEL3") {
                o.codec = MovieCodec::QeLayer3;
            } else {
                return std::fputs(kUsage, stderr), 2;
            }
        } else if (a == "--chunk" && hasValue) {
            if (!ParseCount(argv[++i], &o.chunkSamples) || o.chunkSamples == 0) return std::fputs(kUsage, stderr), 2;
        } else if (a == "--raw" && hasValue) {
            uint32_t n = 0;
            if (!ParseCount(argv[++i], &n)) return std::fputs(kUsage, stderr), 2;
            o.rawPackets.push_back(n);
        } else if (a == "--pcm" && hasValue) {
            uint32_t n = 0;
            if (!ParseCount(argv[++i], &n)) return std::fputs(kUsage, stderr), 2;
            o.pcmGranules.push_back(n);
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
    audio::SampleSource source;
    std::string reason;
    if (!ReadHostFile(in, wav)) {
        std::fprintf(stderr, "movieaudio: cannot read %s\n", in);
        return 1;
    }
    if (!audio::ReadWav(wav, &source, &reason)) {
        std::fprintf(stderr, "movieaudio: %s: %s\n", in, reason.c_str());
        return 1;
    }
    if (source.sampleRate > 0xFFFF) {
        std::fprintf(stderr, "movieaudio: %s: the header holds rates up to 65535 Hz\n", in);
        return 1;
    }
    const std::vector<uint8_t> file = WriteMovieAudio(source, o);
    if (file.empty()) {
        std::fprintf(stderr, "movieaudio: %s: 1 to 6 channels (QEL3: 1 or 2 at a layer-3 rate) and a sample are needed\n", in);
        return 1;
    }
    std::ofstream f(out, std::ios::binary);
    f.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    if (!f) {
        std::fprintf(stderr, "movieaudio: cannot write %s\n", out);
        return 1;
    }
    std::printf("%s: %zu bytes\n", out, file.size());
    return 0;
}

int Info(const char* path) {
    std::vector<uint8_t> bytes;
    if (!ReadHostFile(path, bytes) || bytes.size() > 0x7FFFFFFFu) {
        std::fprintf(stderr, "movieaudio: cannot read %s\n", path);
        return 1;
    }
    MovieAudioInfo info;
    std::string reason;
    if (!ReadMovieAudioInfo(bytes, &info, &reason)) {
        std::fprintf(stderr, "movieaudio: %s: %s\n", path, reason.c_str());
        return 1;
    }
    const char* codec = info.codec == 10 ? "QEXA" : info.codec == 23 ? "QEL3" : "unknown";
    std::printf("codec %u (%s), %u channels, %u Hz, %u frames; %u audio chunks of %u samples, %u other chunks\n",
                info.codec, codec, info.channels, info.sampleRate, info.totalFrames, info.audioChunks,
                info.chunkSamples, info.otherChunks);
    return 0;
}

}  // namespace

int RunMovieAudio(int argc, const char* const* argv) {
    // argv[0] is the subcommand's name, as the dispatcher passes it.
    if (argc >= 2 && std::string(argv[1]) == "write") return Write(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "info") return Info(argv[2]);
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace corvalo::tools::movieaudio
