// Pose command batches: two poses of a 64-bone skeleton blended and turned into global matrices,
// the per-character work of every animation step.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "AnimCommandSystem/CmdLib/AnimCommandSystem.h"
#include "TwMalloc/ICoreAllocator.h"

namespace {

using namespace AnimCmdSys;
constexpr uint32_t kBones = 64;

void BM_BlendTwoPosesToGlobal64(benchmark::State& state) {
    std::vector<int32_t> table(2 * kBones);
    for (uint32_t i = 0; i < kBones; ++i) table[i] = int32_t(i) - 1 - int32_t(i % 3 == 2), table[kBones + i] = int32_t(i);
    table[0] = -1;
    xvectoralloc::XVectorAllocator alloc;
    alloc.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
    Skeleton skel(table.data(), kBones, 0, &alloc);
    ACSParams params;
    params.SetSQTMatrixMaximums(16, 0, 17, 0, 2);
    AnimCommandSystem acs(&skel, 1, nullptr, nullptr, &alloc, params);
    std::vector<SQTExt> a(kBones), b(kBones);
    for (uint32_t i = 0; i < kBones; ++i) {
        const float h = 0.01f * float(i);
        a[i] = SQTExt{{1, 1, 1}, {0, std::sin(h), 0, std::cos(h)}, {0.1f, 0.2f, 0.0f, 1.0f}};
        b[i] = SQTExt{{1, 1, 1}, {std::sin(-h), 0, 0, std::cos(h)}, {0.0f, 0.3f, 0.1f, 1.0f}};
    }
    std::vector<Matrix> out(kBones);
    uint32_t errors = 0;
    for (auto _ : state) {
        acs.BeginCommandSet();
        acs.BeginCommands();
        acs.SetSQT(a.data());
        acs.SetSQT(b.data());
        acs.Blend(0.4f);
        acs.Pose();
        acs.ExtractMatrix(out.data());
        errors |= acs.EndCommands();
        acs.EndCommandSet();
        acs.Sync();
        benchmark::DoNotOptimize(out.data());
    }
    if (errors) state.SkipWithError("command errors");
    state.counters["batches_per_ms"] = benchmark::Counter(double(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlendTwoPosesToGlobal64);

}  // namespace
