// The PCM and XAS decoders: one stereo second decoded 256 samples at a time, as the player asks for it.
// "x_realtime" is how many seconds of 32 kHz audio one wall second decodes.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "tools/audio/XasEncoder.h"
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
