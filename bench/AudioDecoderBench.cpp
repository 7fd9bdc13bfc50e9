// The PCM, XAS and layer-3 decoders: one stereo second decoded 256 samples at a time, as the player asks for it.
// "x_realtime" is how many seconds of 32 kHz audio one wall second decodes.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#ifdef CORVALO_BENCH_REFERENCE_MP3
#include <mpg123.h>
#endif

#include "TwMalloc/ICoreAllocator.h"
#include "tools/audio/XasEncoder.h"
#include "tools/layer3/Layer3Encoder.h"
#include "tools/movieaudio/MovieAudioWriter.h"
#include "zt/movie/QeLayer3DecF.h"
#include "zt/movie/QexaDecoder.h"
#include "zt/audio/core/Decoder.h"
#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/System.h"

namespace {

using namespace zt::audio::core;

constexpr int32_t kSeconds = 1;
constexpr int32_t kFrames = 32000 * kSeconds;

struct Format {
    const char* id;
    uint32_t width;
};
constexpr Format kFormats[] = {{"P6B0", 2}, {"P6L0", 2}, {"P2B0", 3}, {"P2L0", 3}, {"P8S0", 1}, {"P8U0", 1}, {"PFN0", 4}};

// Feeds the data as one request and decodes it 256 samples at a time, every iteration.
void DecodeSeconds(benchmark::State& state, Decoder* decoder, SampleBuffer& buffer, const std::vector<uint8_t>& data) {
    int64_t seconds = 0;
    for (auto _ : state) {
        decoder->Feed(data.data(), kFrames, 0, 0, nullptr, 0, int32_t(data.size()));
        while (decoder->Decode(&buffer, 256) > 0) benchmark::ClobberMemory();
        seconds += kSeconds;
    }
    state.counters["x_realtime"] = benchmark::Counter(double(seconds), benchmark::Counter::kIsRate);
}

void BM_PcmDecode(benchmark::State& state) {
    const Format& format = kFormats[state.range(0)];
    System* system = System::CreateInstance(Qe::Allocator::ICoreAllocator::GetDefaultAllocator(), 4096);
    system->Lock();
    DecoderRegistry* registry = system->GetDecoderRegistry();
    registry->RegisterAllDecoders();
    system->Unlock();
    const uint32_t guid = uint32_t(uint8_t(format.id[0])) << 24 | uint32_t(uint8_t(format.id[1])) << 16 |
                          uint32_t(uint8_t(format.id[2])) << 8 | uint8_t(format.id[3]);
    std::vector<uint8_t> data(size_t(kFrames) * 2 * format.width);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 37);
    alignas(16) static float out[2 * 256];
    SampleBuffer buffer{system, out, nullptr, 0, 256, 2};
    Decoder* decoder = DecoderRegistry::DecoderFactory(registry->GetDecoderHandle(guid), 2, 4, system);
    DecodeSeconds(state, decoder, buffer, data);
    state.SetLabel(format.id);
    decoder->Release();
    system->Release();
}
BENCHMARK(BM_PcmDecode)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// Both XAS layouts, from our encoder's stereo tone.
void BM_XasDecode(benchmark::State& state) {
    const bool xas1 = state.range(0) != 0;
    System* system = System::CreateInstance(Qe::Allocator::ICoreAllocator::GetDefaultAllocator(), 4096);
    system->Lock();
    DecoderRegistry* registry = system->GetDecoderRegistry();
    registry->RegisterAllDecoders();
    system->Unlock();
    std::vector<float> tone(size_t(kFrames) * 2);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(float(i / 2) * 0.1f + float(i % 2));
    const std::vector<uint8_t> data = xas1 ? corvalo::tools::audio::EncodeXas1(tone, 2) : corvalo::tools::audio::EncodeXas0(tone, 2);
    alignas(16) static float out[2 * 256];
    SampleBuffer buffer{system, out, nullptr, 0, 256, 2};
    const uint32_t guid = xas1 ? 0x58617331u : 0x58617330u;  // "Xas1", "Xas0"
    Decoder* decoder = DecoderRegistry::DecoderFactory(registry->GetDecoderHandle(guid), 2, 4, system);
    DecodeSeconds(state, decoder, buffer, data);
    state.SetLabel(xas1 ? "Xas1" : "Xas0");
    decoder->Release();
    system->Release();
}
BENCHMARK(BM_XasDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

// The five layer-3 decoders on one stereo second at 32 kHz from our encoder (128 kbit/s), each in
// its own framing; "MP30" also against the reference decoder on the same frames when it is built in.
namespace {

struct Layer3Data {
    std::vector<uint8_t> bytes[5];
    int32_t samples[5];
    std::vector<float> tone;    // the source, interleaved
    std::vector<uint8_t> qel3;  // the granules as movie records
};

const Layer3Data& Layer3Streams() {
    static const Layer3Data data = [] {
        namespace l3 = corvalo::tools::layer3;
        l3::EncoderConfig config;
        config.sampleRate = 32000;
        config.channels = 2;
        config.kbps = 128;
        l3::Layer3Encoder encoder(config);
        std::vector<float> tone(size_t(kFrames) * 2);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.3f * std::sin(float(i / 2) * 0.07f + float(i % 2)) + 0.2f * std::sin(float(i / 2) * 0.31f);
        const std::vector<l3::Granule> granules = encoder.EncodeGranules(tone);
        Layer3Data d;
        const int32_t total = int32_t(granules.size()) * 576;
        d.bytes[0] = l3::RepackQl30(granules, 2);
        d.bytes[1] = l3::RepackQl31(granules);
        d.bytes[2] = l3::RepackL32(granules);
        d.bytes[3] = d.bytes[2];
        d.bytes[4] = encoder.EncodeFrames(tone);
        d.samples[0] = d.samples[1] = total - 1105;
        d.samples[2] = d.samples[3] = d.samples[4] = total;
        d.tone = tone;
        for (const l3::Granule& g : granules) {
            const std::vector<uint8_t> r = corvalo::tools::movieaudio::WriteQel3Record(l3::WriteQeGranule(g));
            d.qel3.insert(d.qel3.end(), r.begin(), r.end());
        }
        return d;
    }();
    return data;
}

void BM_Layer3Decode(benchmark::State& state) {
    static const char* const kIds[5] = {"QL30", "QL31", "L32P", "L32S", "MP30"};
    const int32_t which = int32_t(state.range(0));
    System* system = System::CreateInstance(Qe::Allocator::ICoreAllocator::GetDefaultAllocator(), 4096);
    system->Lock();
    DecoderRegistry* registry = system->GetDecoderRegistry();
    registry->RegisterAllDecoders();
    system->Unlock();
    const char* id = kIds[which];
    const uint32_t guid = uint32_t(uint8_t(id[0])) << 24 | uint32_t(uint8_t(id[1])) << 16 |
                          uint32_t(uint8_t(id[2])) << 8 | uint8_t(id[3]);
    const Layer3Data& data = Layer3Streams();
    alignas(16) static float out[2 * 256];
    SampleBuffer buffer{system, out, nullptr, 0, 256, 2};
    Decoder* decoder = DecoderRegistry::DecoderFactory(registry->GetDecoderHandle(guid), 2, 4, system);
    int64_t samples = 0;
    for (auto _ : state) {
        decoder->Feed(data.bytes[which].data(), data.samples[which], 0, 0, nullptr, 0, int32_t(data.bytes[which].size()));
        while (decoder->Decode(&buffer, 256) > 0) benchmark::ClobberMemory();
        samples += data.samples[which];
    }
    state.counters["x_realtime"] = benchmark::Counter(double(samples) / 32000.0, benchmark::Counter::kIsRate);
    state.SetLabel(id);
    decoder->Release();
    system->Release();
}
BENCHMARK(BM_Layer3Decode)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The movie codecs on the same stereo second, in passes of rate / 16 = 2000 samples as the movie
// plug-ins ask: "QEXA" (one decoder a channel, our encoder's packets) and "QEL3" (one front end
// for the pair, records of the granules above; the reference decoder's speed on these granules'
// frames is BM_Mp30ReferenceDecoder).
void BM_MovieAudioDecode(benchmark::State& state) {
    namespace mw = corvalo::tools::movieaudio;
    const bool qel3 = state.range(0) != 0;
    const Layer3Data& data = Layer3Streams();
    static const std::array<std::vector<uint8_t>, 2> qexa = [&data] {
        mw::QexaChannelState a, b;
        return std::array<std::vector<uint8_t>, 2>{mw::EncodeQexaChannel(data.tone.data(), kFrames, 2, a),
                                                   mw::EncodeQexaChannel(data.tone.data() + 1, kFrames, 2, b)};
    }();
    const std::vector<uint8_t>& records = data.qel3;
    std::vector<float> left(2000 + 8), right(2000 + 8);
    zt::movie::Snd::CQeLayer3DecF front;
    front.Init(Qe::Allocator::ICoreAllocator::GetDefaultAllocator(), 2);
    int64_t samples = 0;
    for (auto _ : state) {
        if (qel3) {
            front.Reset();
            front.Feed(records.data(), int32_t(records.size()), -1);
            float* planes[2] = {left.data(), right.data()};
            for (int32_t n; (n = front.Decode(planes, 2000)) > 0;) samples += n;
        } else {
            zt::movie::Snd::CQEXABLKDecf dec[2];
            for (int c = 0; c < 2; ++c) dec[c].Feed(qexa[c].data(), int32_t(qexa[c].size()), kFrames);
            for (;;) {
                float* l = left.data();
                float* r = right.data();
                const int32_t n = dec[0].Decode(&l, 2000);
                dec[1].Decode(&r, 2000);
                if (n <= 0) break;
                samples += n;
            }
        }
        benchmark::ClobberMemory();
    }
    state.counters["x_realtime"] = benchmark::Counter(double(samples) / 32000.0, benchmark::Counter::kIsRate);
    state.SetLabel(qel3 ? "QEL3" : "QEXA");
}
BENCHMARK(BM_MovieAudioDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

#ifdef CORVALO_BENCH_REFERENCE_MP3
void BM_Mp30ReferenceDecoder(benchmark::State& state) {
    const Layer3Data& data = Layer3Streams();
    mpg123_init();
    int err = 0;
    std::vector<float> out(size_t(kFrames) * 2 + 8192);
    int64_t samples = 0;
    for (auto _ : state) {
        mpg123_handle* m = mpg123_new(nullptr, &err);
        mpg123_param(m, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT, 0);
        mpg123_format_none(m);
        mpg123_format(m, 32000, MPG123_STEREO, MPG123_ENC_FLOAT_32);
        mpg123_open_feed(m);
        size_t done = 0;
        mpg123_decode(m, data.bytes[4].data(), data.bytes[4].size(), reinterpret_cast<unsigned char*>(out.data()),
                      out.size() * 4, &done);
        size_t got = done;
        while (mpg123_decode(m, nullptr, 0, reinterpret_cast<unsigned char*>(out.data()) + got, out.size() * 4 - got,
                             &done) == MPG123_OK && done)
            got += done;
        benchmark::ClobberMemory();
        mpg123_delete(m);
        samples += data.samples[4];
    }
    state.counters["x_realtime"] = benchmark::Counter(double(samples) / 32000.0, benchmark::Counter::kIsRate);
    state.SetLabel("reference, same frames as MP30");
}
BENCHMARK(BM_Mp30ReferenceDecoder)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
