// The rail database's box query, as the grind collision asks it each step (a 2.4 m box around
// the deck), over 2,000 rail segments in 100 rails of one level, against a scan of every
// segment's box; both stop at 20 primitives.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <random>
#include <vector>

#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "assman/AssetRegistry.h"
#include "didarez/Didarez.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "event/EventManager.h"
#include "physgrindcollision/GrindData.h"
#include "tools/arena/ArenaLoader.h"
#include "tools/worlddata/LevelArena.h"
#include "ztarena_base/Arena.h"
#include "ztphysics_base/collision/AABBox.h"

namespace {

using Vyk::Physics::GrindData;
using Vyk::Physics::GrindDataQueryResult;
using Vec = GrindData::Vec3;
using zt::collision::AABBox;
constexpr int kRails = 100, kSegmentsPerRail = 20, kQueries = 1024;

struct RailScene {
    RailScene() {
        corvalo::tools::arena::ConsoleStorage();
        dizov::XAllocator::Instance();
        didarez::RegisterArenaTypes();
        static Events::cEventManager events(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
        events.InitEventSystem();
        manager = new cVykAssetManager(&registry, sim, pres);
        GrindData::Init();
        GrindData::sGameAssetManager = manager;

        std::mt19937 rng(2000);
        std::uniform_real_distribution<float> pos(-100, 100), turn(-0.3f, 0.3f), height(0.2f, 1.2f);
        corvalo::tools::worlddata::LevelArenaDesc desc;
        desc.idBase = 0x9A00;
        for (int r = 0; r < kRails; ++r) {
            std::vector<std::array<float, 3>> points;
            float x = pos(rng), z = pos(rng), heading = pos(rng);
            const float y = height(rng);
            for (int s = 0; s <= kSegmentsPerRail; ++s) {
                points.push_back({x, y, z});
                heading += turn(rng);
                x += std::cos(heading), z += std::sin(heading);
            }
            for (int s = 0; s < kSegmentsPerRail; ++s) {
                const Vec a(points[s][0], points[s][1], points[s][2]), b(points[s + 1][0], points[s + 1][1], points[s + 1][2]);
                segments.push_back({a, b, nullptr, 0, 0});
                boxes.push_back(AABBox(zt::math::fpu::Min(a, b), zt::math::fpu::Max(a, b)));
            }
            desc.rails.push_back(points);
        }
        file = corvalo::tools::worlddata::BuildLevelArena(0x9A00, desc).file;
        zt::ResourceDescriptor d;
        zt::core::arena::Arena::CheckFile(file.data(), uint32_t(file.size()), &d);
        manager->AddAsset(0x9A00, assman::cAssetInfo(assman::kAssetType_Arena, d), file.data(), nullptr);
        cArena* arena = manager->GetRegistryObject<cArena>(0x9A00);
        GrindData::AddSplineData(desc.idBase + corvalo::tools::worlddata::LevelArena::kSplineList, arena ? arena->mRwArena : nullptr);
        // Decks near the rails, as a skater looking for a grind would be.
        std::uniform_int_distribution<size_t> pick(0, segments.size() - 1);
        std::uniform_real_distribution<float> near(-1.0f, 1.0f);
        for (int q = 0; q < kQueries; ++q) {
            const Vec c = segments[pick(rng)].mStartPoint + Vec(near(rng), near(rng), near(rng));
            queries.push_back(AABBox(c - Vec(1.2f, 1.2f, 1.2f), c + Vec(1.2f, 1.2f, 1.2f)));
        }
    }
    int Brute(const AABBox& q, GrindDataQueryResult& r) const {
        int n = 0;
        for (size_t i = 0; i < boxes.size() && n < GrindDataQueryResult::kMaxResults; ++i)
            if (boxes[i].Overlaps(q)) r.mPrimitives[n++] = segments[i];
        return r.mNumResults = n;
    }

    assman::cAssetRegistry registry;
    Vyk::SimThreadBroadcaster sim;
    Vyk::PresThreadBroadcaster pres;
    cVykAssetManager* manager = nullptr;
    std::vector<uint8_t> file;
    std::vector<Vyk::Physics::GrindPrimitive> segments;
    std::vector<AABBox> boxes, queries;
};

const RailScene& Scene() {
    static const RailScene* s = new RailScene;
    return *s;
}

void BM_GrindBoxTest2000(benchmark::State& state) {
    const RailScene& s = Scene();
    GrindDataQueryResult r;
    int found = 0;
    for (auto _ : state) {
        for (const AABBox& q : s.queries) {
            GrindData::mpImpl->BoxTest(q.m_min, q.m_max, &r);
            found += r.mNumResults;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["queries_per_s"] = benchmark::Counter(double(state.iterations()) * kQueries, benchmark::Counter::kIsRate);
    state.counters["mean_found"] = double(found) / double(state.iterations() * kQueries);
}
BENCHMARK(BM_GrindBoxTest2000)->Unit(benchmark::kMicrosecond);

void BM_GrindBruteForce2000(benchmark::State& state) {
    const RailScene& s = Scene();
    GrindDataQueryResult r;
    int found = 0;
    for (auto _ : state) {
        for (const AABBox& q : s.queries) found += s.Brute(q, r);
        benchmark::DoNotOptimize(found);
    }
    state.counters["queries_per_s"] = benchmark::Counter(double(state.iterations()) * kQueries, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GrindBruteForce2000)->Unit(benchmark::kMicrosecond);

// Both in one timing loop, so that the ratio needs no second run.
void BM_GrindBoxTestOverBruteForce(benchmark::State& state) {
    const RailScene& s = Scene();
    GrindDataQueryResult r;
    double tree = 0, brute = 0;
    int found = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (const AABBox& q : s.queries) {
            GrindData::mpImpl->BoxTest(q.m_min, q.m_max, &r);
            found += r.mNumResults;
        }
        const auto t1 = std::chrono::steady_clock::now();
        for (const AABBox& q : s.queries) found += s.Brute(q, r);
        const auto t2 = std::chrono::steady_clock::now();
        tree += std::chrono::duration<double>(t1 - t0).count();
        brute += std::chrono::duration<double>(t2 - t1).count();
        benchmark::DoNotOptimize(found);
    }
    state.counters["speedup_over_scan"] = tree > 0 ? brute / tree : 0;
}
BENCHMARK(BM_GrindBoxTestOverBruteForce)->Unit(benchmark::kMicrosecond);

}  // namespace
