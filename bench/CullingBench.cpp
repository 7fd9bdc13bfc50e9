// The box test of the game view: boxes culled per millisecond by CalculateCullingFlags'
// per-axis extremes against transforming the eight corners into clip space, on the same boxes
// and view-projection.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "vykrender/Culling.h"

namespace {

constexpr uint32_t kBoxes = 1024;

// A view-projection of a camera at the origin looking down −z (90°, 4:3, near 1, far 500), row
// vectors.
const float kViewProjection[16] = {0.75f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.002004f, -1, 0, 0, -1.002004f, 0};

std::vector<float> Boxes() {
    std::mt19937 random(123);
    std::uniform_real_distribution<float> pos(-300, 300), size(0.5f, 20);
    std::vector<float> boxes(size_t(kBoxes) * 8);
    for (uint32_t i = 0; i < kBoxes; ++i) {
        float* b = &boxes[size_t(i) * 8];
        b[0] = pos(random), b[1] = pos(random) * 0.1f, b[2] = -std::abs(pos(random)), b[3] = 0;
        b[4] = b[0] + size(random), b[5] = b[1] + size(random), b[6] = b[2] + size(random), b[7] = 0;
    }
    return boxes;
}

double PerMs(double boxes, std::chrono::steady_clock::time_point start) {
    const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
    return ms.count() > 0 ? boxes / ms.count() : 0.0;
}

void BM_FastFrustumCulling(benchmark::State& state) {
    const std::vector<float> boxes = Boxes();
    uint64_t n = 0, visible = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (uint32_t i = 0; i < kBoxes; ++i) {
            uint32_t inside = 0;
            visible += Vyk::RenderUtil::FastFrustumCulling(&boxes[size_t(i) * 8], kViewProjection, &inside);
        }
        n += kBoxes;
    }
    benchmark::DoNotOptimize(visible);
    state.counters["boxes_per_ms"] = PerMs(double(n), start);
    state.counters["visible_share"] = n ? double(visible) / double(n) : 0.0;
}
BENCHMARK(BM_FastFrustumCulling);

// The same decision from the eight corners: a box is culled when all corners lie outside one
// half-space.
void BM_EightCornerTransform(benchmark::State& state) {
    const std::vector<float> boxes = Boxes();
    const float* m = kViewProjection;
    uint64_t n = 0, visible = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (uint32_t i = 0; i < kBoxes; ++i) {
            const float* b = &boxes[size_t(i) * 8];
            uint32_t outsideAll = 0x3F;
            for (int c = 0; c < 8; ++c) {
                const float p[3] = {b[(c & 1) ? 4 : 0], b[(c & 2) ? 5 : 1], b[(c & 4) ? 6 : 2]};
                float clip[4];
                for (int j = 0; j < 4; ++j) clip[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
                uint32_t out = 0;
                for (int k = 0; k < 6; ++k)
                    out |= uint32_t(clip[3] + ((k & 1) ? clip[k / 2] : -clip[k / 2]) < 0.0f) << k;
                outsideAll &= out;
            }
            visible += outsideAll == 0;
        }
        n += kBoxes;
    }
    benchmark::DoNotOptimize(visible);
    state.counters["boxes_per_ms"] = PerMs(double(n), start);
    state.counters["visible_share"] = n ? double(visible) / double(n) : 0.0;
}
BENCHMARK(BM_EightCornerTransform);

}  // namespace
