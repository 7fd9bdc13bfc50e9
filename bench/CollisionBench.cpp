// Collision throughput: octree box queries over 512 items against a brute-force scan of the same
// boxes, and swept-sphere line tests per volume type.

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include "ztmath/Quaternion.h"
#include "ztphysics_base/collision/LineResult.h"
#include "ztphysics_base/collision/Octree.h"
#include "ztphysics_base/collision/Volume.h"

namespace {

using namespace zt::collision;
constexpr uint32_t kItems = 512;
constexpr int kQueries = 1024;

struct Scene {
    Scene() {
        std::mt19937 rng(512);
        std::uniform_real_distribution<float> pos(-200, 200), size(0.5f, 4);
        for (uint32_t i = 0; i < kItems; ++i) {
            const Vector3 c(pos(rng), pos(rng), pos(rng));
            const float h = size(rng);
            boxes.push_back(AABBox(c - h, c + h));
        }
        for (int i = 0; i < kQueries; ++i) {
            const Vector3 c(pos(rng), pos(rng), pos(rng));
            queries.push_back(AABBox(c - 15.0f, c + 15.0f));
        }
        const AABBox extent(-200, -200, -200, 200, 200, 200);
        memory.resize(Octree::GetResourceDescriptor(kItems, extent).GetBaseResourceDescriptor(0).m_size);
        zt::Resource r;
        r.m_baseResources[0] = memory.data();
        tree = Octree::Initialize(r, kItems, extent);
        for (uint32_t i = 0; i < kItems; ++i) tree->Insert(i, boxes[i]);
    }
    std::vector<AABBox> boxes, queries;
    std::vector<uint8_t> memory;
    Octree* tree;
};

const Scene& TheScene() {
    static const Scene s;
    return s;
}

void BM_BruteForceBoxScan512(benchmark::State& state) {
    const Scene& s = TheScene();
    uint32_t found = 0;
    for (auto _ : state) {
        for (const AABBox& q : s.queries)
            for (const AABBox& b : s.boxes) found += b.Overlaps(q);
        benchmark::DoNotOptimize(found);
    }
    state.counters["queries_per_s"] = benchmark::Counter(double(state.iterations()) * kQueries, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_BruteForceBoxScan512)->Unit(benchmark::kMicrosecond);

void BM_OctreeBoxQuery512(benchmark::State& state) {
    const Scene& s = TheScene();
    uint32_t found = 0;
    for (auto _ : state) {
        for (const AABBox& q : s.queries) {
            Octree::BBoxQuery query(s.tree, q);
            uint32_t i;
            while (query.GetNext(i)) ++found;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["queries_per_s"] = benchmark::Counter(double(state.iterations()) * kQueries, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_OctreeBoxQuery512)->Unit(benchmark::kMicrosecond);

// Both in one timing loop, so that the ratio needs no second run.
void BM_OctreeOverBruteForceRatio(benchmark::State& state) {
    const Scene& s = TheScene();
    double octree = 0, brute = 0;
    uint32_t found = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (const AABBox& q : s.queries) {
            Octree::BBoxQuery query(s.tree, q);
            uint32_t i;
            while (query.GetNext(i)) ++found;
        }
        auto t1 = std::chrono::steady_clock::now();
        for (const AABBox& q : s.queries)
            for (const AABBox& b : s.boxes) found += b.Overlaps(q);
        auto t2 = std::chrono::steady_clock::now();
        octree += std::chrono::duration<double>(t1 - t0).count();
        brute += std::chrono::duration<double>(t2 - t1).count();
        benchmark::DoNotOptimize(found);
    }
    state.counters["speedup_over_scan"] = octree > 0 ? brute / octree : 0;
}
BENCHMARK(BM_OctreeOverBruteForceRatio)->Unit(benchmark::kMillisecond);

void BM_SweptSphere(benchmark::State& state) {
    const auto type = VolumeType(state.range(0));
    std::mt19937 rng(106);
    std::uniform_real_distribution<float> pos(-6, 6), unit(0, 1);
    Volume v{type};
    v.radius = type == VOLUMETYPESPHERE ? 1.0f : 0.2f;
    if (type == VOLUMETYPETRIANGLE) {
        static_cast<TriangleVolume&>(v).SetPoints({-2, -1, 0}, {2, -1, 0.5f}, {0, 2, -0.5f});
    } else {
        for (auto& w : v.reserved) w = std::bit_cast<uint32_t>(1.5f);
        v.SetTransform(Matrix44Affine(zt::math::fpu::QuaternionTemplate<float>(0.2f, 0.4f, 0.1f, 0.883176f),
                                      Vector3(0.5f, -0.3f, 0.2f)));
    }
    std::vector<Vector3> points(2048);
    for (auto& p : points) p = {pos(rng), pos(rng), pos(rng)};
    VolumeLineSegIntersectResult result;
    uint64_t hits = 0, tests = 0;
    for (auto _ : state) {
        for (size_t i = 0; i + 1 < points.size(); i += 2) {
            hits += v.LineSegIntersect(points[i], points[i + 1], nullptr, result, 0.3f);
            ++tests;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["tests_per_s"] = benchmark::Counter(double(tests), benchmark::Counter::kIsRate);
    state.counters["hit_fraction"] = tests ? double(hits) / double(tests) : 0;
    state.SetLabel(v.GetVTable()->name);
}
BENCHMARK(BM_SweptSphere)->DenseRange(VOLUMETYPESPHERE, VOLUMETYPECYLINDER)->Unit(benchmark::kMicrosecond);

}  // namespace
