// Collision throughput: octree box queries over 512 items against a brute-force scan of the same
// boxes, swept-sphere line tests per volume type, nearest-hit line queries on a 5,000-triangle
// clustered mesh against a loop over every triangle, and contact-point calls.

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include "tools/collision/AggregateWriter.h"
#include "ztmath/Quaternion.h"
#include "ztphysics_base/collision/LineSegIntersect.h"
#include "ztphysics_base/collision/PrimitivePair.h"
#include "ztphysics_base/tests/AggregateTestSupport.h"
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

// ---- Clustered mesh ----

struct MeshScene {
    MeshScene() {
        std::mt19937 rng(5000);
        std::uniform_real_distribution<float> pos(-25, 25), step(-2, 2), len(-12, 12);
        for (uint32_t i = 0; i < 5000; ++i) {
            const Vector3 c(pos(rng), pos(rng), pos(rng));
            const uint32_t b = uint32_t(soup.vertices.size());
            soup.vertices.push_back(c);
            for (int k = 0; k < 2; ++k) soup.vertices.push_back(c + Vector3(step(rng), step(rng), step(rng)));
            soup.triangles.push_back({{b, b + 1, b + 2}, 0, uint16_t(i % 300)});
        }
        for (int i = 0; i < kQueries; ++i) {
            const Vector3 s(pos(rng), pos(rng), pos(rng));
            segments.push_back({s, s + Vector3(len(rng), len(rng), len(rng))});
        }
        collisiontest::OpenArenas();
        corvalo::tools::collision::MeshOptions o;
        o.compressionMode = 1;
        o.granularity = 1.0f / 64;
        std::vector<uint8_t> bytes;
        std::string error;
        if (corvalo::tools::collision::ClusteredMeshBytes(soup, o, bytes, error))
            volume = collisiontest::LoadAggregate(ZTCOBJECTTYPE_CLUSTEREDMESH, bytes).volume;
        query = collisiontest::LineQuery(16, 8);
    }
    corvalo::tools::collision::TriangleSoup soup;
    std::vector<std::pair<Vector3, Vector3>> segments;
    const Volume* volume = nullptr;
    VolumeLineQuery* query = nullptr;
};

MeshScene& TheMesh() {
    static MeshScene s;
    return s;
}

uint32_t MeshNearest(MeshScene& m) {
    uint32_t hits = 0;
    for (const auto& [a, b] : m.segments) {
        m.query->InitQuery(&m.volume, nullptr, 1, a, b, 0.05f);
        hits += m.query->GetNearestIntersection() != nullptr;
    }
    return hits;
}

uint32_t BruteNearest(const MeshScene& m) {
    uint32_t hits = 0;
    for (const auto& [a, b] : m.segments) {
        float best = 2.0f;
        for (const auto& t : m.soup.triangles) {
            VolumeLineSegIntersectResult r;
            if (TriangleLineSegIntersect(r, a, b - a, m.soup.vertices[t.v[0]], m.soup.vertices[t.v[1]],
                                         m.soup.vertices[t.v[2]], 0.05f, 0.0f) &&
                r.lineParam < best)
                best = r.lineParam;
        }
        hits += best <= 1.0f;
    }
    return hits;
}

void BM_MeshNearestHit5000(benchmark::State& state) {
    MeshScene& m = TheMesh();
    if (!m.volume) return state.SkipWithError("the mesh did not load");
    uint32_t hits = 0;
    for (auto _ : state) benchmark::DoNotOptimize(hits += MeshNearest(m));
    state.counters["queries_per_s"] = benchmark::Counter(double(state.iterations()) * kQueries, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeshNearestHit5000)->Unit(benchmark::kMillisecond);

// Both in one timing loop: the mesh query's speed-up over testing every triangle.
void BM_MeshOverBruteForceRatio(benchmark::State& state) {
    MeshScene& m = TheMesh();
    if (!m.volume) return state.SkipWithError("the mesh did not load");
    double mesh = 0, brute = 0;
    uint32_t hits = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        hits += MeshNearest(m);
        auto t1 = std::chrono::steady_clock::now();
        hits += BruteNearest(m);
        auto t2 = std::chrono::steady_clock::now();
        mesh += std::chrono::duration<double>(t1 - t0).count();
        brute += std::chrono::duration<double>(t2 - t1).count();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["speedup_over_loop"] = mesh > 0 ? brute / mesh : 0;
}
BENCHMARK(BM_MeshOverBruteForceRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ComputeContactPoints(benchmark::State& state) {
    std::mt19937 rng(107);
    std::uniform_real_distribution<float> pos(-1.5f, 1.5f);
    std::vector<GPInstance> a(256), b(256);
    for (size_t i = 0; i < a.size(); ++i) {
        static_cast<GPBox&>(a[i]).Initialize({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0.5f, 0.8f}, 1, nullptr,
                                             0.0f, 0);
        const Vector3 c(pos(rng), pos(rng), pos(rng));
        if (i % 2) static_cast<GPSphere&>(b[i]).Initialize(c, 0.6f, 1, nullptr, 0);
        else static_cast<GPCapsule&>(b[i]).Initialize(c, 0.3f, Vector3(0.6f, 0.8f, 0), 0.7f, 1, nullptr, 0);
    }
    GPInstance::ContactPoints out;
    uint64_t calls = 0, contacts = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < a.size(); ++i, ++calls) contacts += ComputeContactPoints(a[i], b[i], 0.05f, out, false, 1, 0);
        benchmark::DoNotOptimize(contacts);
    }
    state.counters["calls_per_s"] = benchmark::Counter(double(calls), benchmark::Counter::kIsRate);
    state.counters["contact_fraction"] = calls ? double(contacts) / double(calls) : 0;
}
BENCHMARK(BM_ComputeContactPoints)->Unit(benchmark::kMicrosecond);

}  // namespace
