// The trigger volume manager's step: nine testers against 256 Challenge triggers laid on a
// 16 x 16 grid, the testers walking across it. Reports microseconds per Update, and how many box
// queries per second the managed octree answers compared with a linear scan of the same boxes
// (the ratio is octree rate / scan rate).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "didarez/WorldRegions.h"
#include "dizov/XAllocator.h"
#include "event/EventManager.h"
#include "eventsys/EventSys.h"
#include "trigger/TriggerTester.h"
#include "trigger/TriggerVolumeManager.h"
#include "trigger/TriggerVolumeUtils.h"
#include "ztcore/ResourceAllocator.h"

namespace {

using Vector3 = zt::collision::Vector3;

void StartOnce() {
    static const bool started = [] {
        dizov::XAllocator::Instance();
        static Events::cEventManager events(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
        return events.InitEventSystem();
    }();
    (void)started;
}

class Walkers : public Vyk::cTriggerTesterManager {
public:
    class Walker : public Vyk::cTriggerTester {
    public:
        bool IsValid() const override { return true; }
        int GetID() const override { return id; }
        Vector3 GetBasePosition() const override { return at; }
        Vector3 GetTopPosition() const override { return at + Vector3(0, 1.8f, 0); }
        Vector3 GetCentreOfMass() const override { return at + Vector3(0, 1, 0); }
        int id = 0;
        Vector3 at{0, 0, 0};
    };
    uint32_t GetTesterCount() const override { return 9; }
    const Vyk::cTriggerTester* GetTester(uint32_t i) const override { return i < 9 ? &walkers[i] : nullptr; }
    void Move(uint32_t tick) {
        for (uint32_t i = 0; i < 9; ++i) {
            walkers[i].id = int(i);
            const float t = float(tick % 600) * 0.1f;
            walkers[i].at = Vector3(float(i) * 6.0f + t, 0.0f, float(i) * 5.0f + t * 0.5f);
        }
    }
    Walker walkers[9];
};

// 256 triggers without models, 2.5 x 2 x 2.5 boxes on a 4-unit grid.
std::vector<didarez::tTriggerInstance> Grid() {
    std::vector<didarez::tTriggerInstance> out(256);
    for (uint32_t i = 0; i < 256; ++i) {
        didarez::tTriggerInstance& t = out[i];
        std::memset(&t, 0, sizeof t);
        const float x = float(i % 16) * 4.0f, z = float(i / 16) * 4.0f;
        t.m_BBox.m_Min.x = x, t.m_BBox.m_Min.y = 0.0f, t.m_BBox.m_Min.z = z;
        t.m_BBox.m_Max.x = x + 2.5f, t.m_BBox.m_Max.y = 2.0f, t.m_BBox.m_Max.z = z + 2.5f;
        t.m_uiGuid = 0x1000 + i;
        t.m_uiGuidLocal = 0x2000 + i;
    }
    return out;
}

void BM_TriggerUpdate(benchmark::State& state) {
    StartOnce();
    std::vector<didarez::tTriggerInstance> grid = Grid();
    Walkers walkers;
    Vyk::Challenge::cChallengeEventBroadcaster broadcaster;
    Vyk::cTriggerVolumeManager triggers;
    zt::IResourceAllocator* allocator = zt::GetDefaultAllocator();
    triggers.Init({0, 0, 0, 0, 0, 0}, allocator, &walkers, nullptr, &broadcaster);
    for (const didarez::tTriggerInstance& t : grid) triggers.AddTriggerVolume(&t);
    using Clock = std::chrono::steady_clock;
    Clock::duration updating{};
    uint32_t tick = 0;
    for (auto _ : state) {
        walkers.Move(tick++);
        const Clock::time_point a = Clock::now();
        triggers.Update(1.0f / 60.0f);
        updating += Clock::now() - a;
        broadcaster.Dispatch();  // the messages of the step, so the queue never fills
    }
    state.counters["us_per_update"] =
        std::chrono::duration<double, std::micro>(updating).count() / double(state.iterations());
    triggers.DeInit(allocator);
    EventSys::ClearQueues(-1);
}
BENCHMARK(BM_TriggerUpdate);

void BM_OctreeAgainstLinearScan(benchmark::State& state) {
    StartOnce();
    std::vector<didarez::tTriggerInstance> grid = Grid();
    Vyk::cTriggerVolumeManager triggers;
    zt::IResourceAllocator* allocator = zt::GetDefaultAllocator();
    triggers.Init({0, 0, 0, 0, 0, 0}, allocator, nullptr, nullptr, nullptr);
    for (const didarez::tTriggerInstance& t : grid) triggers.AddTriggerVolume(&t);
    const Vyk::cTriggerVolumeGroup& group = triggers.GetStandardTriggerGroup(Vyk::eTriggerVolumeStandardGroup_Challenge);
    std::vector<zt::collision::AABBox> boxes;
    for (const didarez::tTriggerInstance& t : grid) boxes.push_back(Vyk::TriggerVolumeUtils::GetTriggerAABB(t));
    using Clock = std::chrono::steady_clock;
    Clock::duration octree{}, scan{};
    uint64_t queries = 0, found = 0;
    for (auto _ : state) {
        for (uint32_t q = 0; q < 64; ++q, ++queries) {
            zt::collision::AABBox box;
            Vyk::TriggerVolumeUtils::GenerateTesterBBox(Vector3(float(q) * 0.97f, 0.0f, float(q % 13) * 4.3f), box);
            const Clock::time_point a = Clock::now();
            Vyk::cTriggerVolumeGroup::tCollisionInfo info;
            group.GetCollisions(box, info);
            const Clock::time_point b = Clock::now();
            uint32_t hits = 0;
            for (const zt::collision::AABBox& other : boxes) hits += other.Overlaps(box) ? 1u : 0u;
            const Clock::time_point c = Clock::now();
            octree += b - a;
            scan += c - b;
            found += info.Indices.size() + hits;
        }
    }
    benchmark::DoNotOptimize(found);
    const double octreeRate = double(queries) / std::chrono::duration<double>(octree).count();
    const double scanRate = double(queries) / std::chrono::duration<double>(scan).count();
    state.counters["octree_queries_per_s"] = octreeRate;
    state.counters["scan_queries_per_s"] = scanRate;
    state.counters["octree_over_scan"] = octreeRate / scanRate;
    triggers.DeInit(allocator);
}
BENCHMARK(BM_OctreeAgainstLinearScan);

}  // namespace
