#include "tools/audio/GrainWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace corvalo::tools::audio {

namespace {

constexpr double kPi = 3.14159265358979323846;

void PutBe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int b = 0; b < 4; ++b) out[at + b] = uint8_t(v >> (24 - 8 * b));
}

}  // namespace

SeekableSample WriteSeekableSample(const SampleSource& mono, uint32_t chunkSamples) {
    SeekableSample out;
    if (mono.channels != 1 || mono.interleaved.empty() || chunkSamples == 0) return out;
    SampleHeaderDesc h;
    h.formatVersion = 0;
    h.codec = kCodecP6B0;
    h.channels = 1;
    h.sampleRate = mono.sampleRate;
    const SampleFile file = WriteSample(h, mono, chunkSamples);
    out.sample = file.memory;
    // Every chunk of 16-bit PCM is a restart point: a format-0 chunk is an 8-byte header and
    // its samples.
    std::vector<SeekChunk> rows;
    const uint32_t total = uint32_t(mono.interleaved.size());
    for (uint32_t at = 0; at < total; at += chunkSamples) {
        const uint32_t n = std::min(chunkSamples, total - at);
        rows.push_back({int32_t(8 + 2 * n), 0, int32_t(n), 1});
    }
    out.seekTable = WriteSeekTable(0, false, 0, rows, {});
    return out;
}

std::vector<uint8_t> WriteGrainData(const SampleSource& mono, uint32_t chunkSamples) {
    const SeekableSample s = WriteSeekableSample(mono, chunkSamples);
    if (s.sample.empty()) return {};
    std::vector<uint8_t> block(8);
    block.insert(block.end(), s.seekTable.begin(), s.seekTable.end());
    while (block.size() % 16) block.push_back(0);  // the sample on a 16-byte boundary
    const uint32_t offset = uint32_t(block.size());
    block.insert(block.end(), s.sample.begin(), s.sample.end());
    PutBe32(block, 0, offset);
    const float seconds = float(double(mono.interleaved.size()) / double(mono.sampleRate));
    uint32_t bits;
    std::memcpy(&bits, &seconds, 4);
    PutBe32(block, 4, bits);
    return block;
}

std::vector<uint8_t> WriteBankSample(const SampleSource& source, bool loop) {
    SampleHeaderDesc h;
    h.channels = source.channels;
    h.sampleRate = source.sampleRate;
    h.loop = loop;
    h.loopStart = 0;
    return WriteSample(h, source, 4096).memory;
}

SampleSource SweptNoise(double fromHz, double toHz, double seconds, double amplitude, uint32_t rate, uint32_t seed,
                        double bandwidthHz) {
    SampleSource s;
    s.channels = 1;
    s.sampleRate = rate;
    const uint32_t n = uint32_t(seconds * rate);
    s.interleaved.resize(n);
    uint32_t x = seed ? seed : 1;
    double y1 = 0.0, y2 = 0.0, peak = 0.0;
    std::vector<double> raw(n);
    for (uint32_t i = 0; i < n; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        const double white = double(x) / 2147483648.0 - 1.0;
        // A two-pole resonator at the moving centre, about an octave wide.
        const double f = fromHz + (toHz - fromHz) * double(i) / double(n > 1 ? n - 1 : 1);
        const double r = std::exp(-kPi * (bandwidthHz > 0.0 ? bandwidthHz : f * 0.7) / rate);
        const double a1 = 2.0 * r * std::cos(2.0 * kPi * f / rate), a2 = -r * r;
        const double y = (1.0 - r) * white + a1 * y1 + a2 * y2;
        y2 = y1, y1 = y;
        raw[i] = y;
        peak = std::max(peak, std::fabs(y));
    }
    // Level each second on its own, so loudness does not follow the centre.
    const uint32_t block = rate / 4;
    for (uint32_t at = 0; at < n; at += block) {
        double sum = 0.0;
        const uint32_t end = std::min(n, at + block);
        for (uint32_t i = at; i < end; ++i) sum += raw[i] * raw[i];
        const double rms = std::sqrt(sum / double(end - at));
        const double gain = rms > 0.0 ? amplitude * 0.3 / rms : 0.0;
        for (uint32_t i = at; i < end; ++i) {
            const double v = raw[i] * gain;
            s.interleaved[i] = float(v > 0.99 ? 0.99 : v < -0.99 ? -0.99 : v);
        }
    }
    (void)peak;
    return s;
}

SampleSource SpinDownTone(double fromHz, double toHz, double seconds, double amplitude, uint32_t rate) {
    SampleSource s;
    s.channels = 1;
    s.sampleRate = rate;
    const uint32_t n = uint32_t(seconds * rate);
    s.interleaved.resize(n);
    double phase = 0.0;
    for (uint32_t i = 0; i < n; ++i) {
        const double t = double(i) / double(n > 1 ? n - 1 : 1);
        const double f = fromHz + (toHz - fromHz) * t;
        phase += 2.0 * kPi * f / rate;
        s.interleaved[i] = float(amplitude * (1.0 - 0.75 * t) * std::sin(phase));
    }
    return s;
}

bool BuildRecordings(const std::string& text, const RecordingWriter& write, std::string* error) {
    std::istringstream in(text);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        if (w.empty()) continue;
        auto fail = [&](const std::string& what) {
            if (error) *error = "line " + std::to_string(n) + ": " + what;
            return false;
        };
        auto number = [](const std::string& t, double* v) {
            char* end = nullptr;
            *v = std::strtod(t.c_str(), &end);
            return !t.empty() && !*end && std::isfinite(*v);
        };
        uint32_t rate = 32000, seed = 1;
        const bool grain = w[0] == "grain", spin = w[0] == "spindown";
        const size_t at = grain ? 2 : 3;  // the sound's kind
        if ((!grain && !spin) || w.size() < at + 4) return fail("grain NAME sweep FROM TO SECONDS | spindown NAME SEEK tone FROM TO SECONDS");
        double from = 0, to = 0, seconds = 0, v = 0;
        if (w[at] != (grain ? "sweep" : "tone") || !number(w[at + 1], &from) || !number(w[at + 2], &to) || !number(w[at + 3], &seconds) ||
            from <= 0 || to <= 0 || seconds <= 0 || seconds > 60)
            return fail("bad sound");
        for (size_t i = at + 4; i < w.size(); ++i) {
            if (w[i].rfind("rate=", 0) == 0 && number(w[i].substr(5), &v) && v >= 8000 && v <= 48000) rate = uint32_t(v);
            else if (w[i].rfind("seed=", 0) == 0 && number(w[i].substr(5), &v) && v >= 1) seed = uint32_t(v);
            else return fail("unknown option " + w[i]);
        }
        if (grain) {
            if (!write("grains/" + w[1], WriteGrainData(SweptNoise(from, to, seconds, 0.5, rate, seed)))) return fail("cannot write " + w[1]);
            continue;
        }
        const SeekableSample s = WriteSeekableSample(SpinDownTone(from, to, seconds, 0.5, rate));
        if (!write("WheelSpins/" + w[1], s.sample) || !write("WheelSpins/" + w[2], s.seekTable)) return fail("cannot write " + w[1]);
    }
    return true;
}

int RunGrain(int argc, const char* const* argv) {
    static const char* kUsage =
        "usage: corvalo-tool sample grain (IN.wav | --sweep FROM_HZ TO_HZ --seconds S [--amplitude A]) [--chunk N] OUT\n";
    const char* in = nullptr;
    const char* out = nullptr;
    double from = 0, to = 0, seconds = 0, amplitude = 0.5;
    bool sweep = false;
    uint32_t chunk = 2048;
    auto number = [](const char* t, double* v) {
        char* end = nullptr;
        *v = std::strtod(t, &end);
        return *t && !*end && std::isfinite(*v);
    };
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        double v = 0;
        if (a == "--sweep" && i + 2 < argc && number(argv[i + 1], &from) && number(argv[i + 2], &to) && from > 0 && to > 0)
            sweep = true, i += 2;
        else if (a == "--seconds" && i + 1 < argc && number(argv[i + 1], &seconds) && seconds > 0 && seconds <= 600) ++i;
        else if (a == "--amplitude" && i + 1 < argc && number(argv[i + 1], &amplitude) && amplitude >= 0 && amplitude <= 1) ++i;
        else if (a == "--chunk" && i + 1 < argc && number(argv[i + 1], &v) && v >= 16 && v <= 65536) chunk = uint32_t(v), ++i;
        else if (a[0] != '-' && !sweep && !in && !out && i + 1 < argc) in = argv[i];
        else if (a[0] != '-' && !out) out = argv[i];
        else return std::fputs(kUsage, stderr), 2;
    }
    if (!out || (sweep == (in != nullptr)) || (sweep && seconds <= 0)) return std::fputs(kUsage, stderr), 2;
    SampleSource source;
    if (sweep) {
        source = SweptNoise(from, to, seconds, amplitude);
    } else {
        std::ifstream f(in, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::string reason;
        if (!f.good() && bytes.empty()) return std::fprintf(stderr, "sample grain: %s could not be read\n", in), 1;
        if (!ReadWav(bytes, &source, &reason)) return std::fprintf(stderr, "sample grain: %s: %s\n", in, reason.c_str()), 1;
        if (source.channels != 1) return std::fprintf(stderr, "sample grain: %s is not mono\n", in), 1;
    }
    const std::vector<uint8_t> block = WriteGrainData(source, chunk);
    if (block.empty()) return std::fputs("sample grain: nothing to write\n", stderr), 1;
    std::ofstream o(out, std::ios::binary);
    o.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
    if (!o) return std::fprintf(stderr, "sample grain: %s could not be written\n", out), 1;
    return 0;
}

}  // namespace corvalo::tools::audio
