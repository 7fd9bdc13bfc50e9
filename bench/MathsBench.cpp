// Throughput of the two hottest maths loops: rigid transforms of point arrays (skinning, collision
// data) and quaternion blends (every animation channel).

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "ztmath/Quaternion.h"

namespace {

using namespace zt::math::fpu;
constexpr int kCount = 1 << 20;  // about a million

void BM_TransformPoints1M(benchmark::State& state) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(-100.0f, 100.0f);
    std::vector<Vector3Template<float>> source(kCount), destination(kCount);
    for (auto& p : source) p = {u(rng), u(rng), u(rng)};
    Matrix44AffineTemplate<float> m = Matrix44AffineFromEulerXYZ(Vector3Template<float>(0.3f, -0.2f, 1.1f));
    m.wAxis = {1.0f, 2.0f, 3.0f};
    for (auto _ : state) {
        TransformPoints(source.data(), kCount, m, destination.data());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_TransformPoints1M)->Unit(benchmark::kMillisecond);

void BM_QuaternionNLerp1M(benchmark::State& state) {
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<QuaternionTemplate<float>> a(kCount), b(kCount), out(kCount);
    for (int i = 0; i < kCount; ++i) {
        a[i] = Normalize(QuaternionTemplate<float>(u(rng), u(rng), u(rng), u(rng)));
        b[i] = Normalize(QuaternionTemplate<float>(u(rng), u(rng), u(rng), u(rng)));
    }
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) out[i] = NLerp(a[i], b[i], 0.37f);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_QuaternionNLerp1M)->Unit(benchmark::kMillisecond);

}  // namespace
