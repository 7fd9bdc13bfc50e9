// One update of the dynamic mixer over the demo disc's mix map with eight player instances, as
// the audio update runs it; the counter gives its share of a 30 Hz frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Kestrin/IDynamicMixer.h"
#include "tools/audio/MxbWriter.h"

namespace {

class Owner : public Kestrin::IDynamicMixer {
public:
    bool ConnectDMixIO(Kestrin::DMixIO* block) override {
        blocks.push_back(block);
        return true;
    }
    int32_t GetStateCount(int32_t state) override { return state == 1 ? 8 : state == 0 ? 1 : 0; }
    void DMixPrintf(const char*, ...) override {}
    std::vector<Kestrin::DMixIO*> blocks;
};

void BM_MixMapUpdate(benchmark::State& state) {
    std::ifstream in(std::string(CORVALO_DEMO_DISC) + "/audio/MixMapVYK.mxb.txt", std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> bytes;
    std::string error;
    if (!corvalo::tools::audio::BuildMxb(source, bytes, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<int32_t> map((bytes.size() + 3) / 4);
    std::memcpy(map.data(), bytes.data(), bytes.size());
    Owner owner;
    Kestrin::MAP_CREATE_PARAMS params;
    params.NumMixStates = 8;
    owner.CreateMixer(params);
    if (!owner.InitMap(map.data(), uint32_t(bytes.size()))) {
        state.SkipWithError("the demo map was refused");
        return;
    }
    int32_t frame = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Every block's inputs move each update, as the game's sound objects write them.
        for (size_t b = 0; b < owner.blocks.size(); ++b) {
            int32_t* in = owner.blocks[b]->GetInputBlock();
            if (!in) continue;
            for (int slot = 0; slot < 15; ++slot) in[slot] = (frame * 131 + int32_t(b) * 977 + slot * 61) & 0x7FFF;
            in[15] = 1;
        }
        owner.ProcessMixMap(1.0f / 30.0f);
        ++frame;
        benchmark::ClobberMemory();
    }
    state.counters["blocks"] = double(owner.blocks.size());
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                      double(state.iterations() ? state.iterations() : 1);
    state.counters["us_per_update"] = us;
    state.counters["share_of_30Hz_frame"] = us / (1e6 / 30.0);
    owner.DestroyMap();
}
BENCHMARK(BM_MixMapUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
