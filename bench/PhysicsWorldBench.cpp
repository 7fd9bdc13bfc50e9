// One physics-world step as the sim world runs it: actor-ground collision on a 20,000-triangle
// clustered mesh, the simulation update and the contact lists, with a 24-part ragdoll and a
// 7-part board whose joints (30) and drives (50) fill the engine's limits. Reports the time of
// Jungle::Step and its share of the 1/60 s budget, and GetGroundNormal calls per second.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "packages/vyk/physlowlevel/tests/JungleTestSupport.h"

namespace {

using namespace jungletest;

struct BenchWorld {
    worldtest::Level level;
    worldtest::AssemblyMaker maker;
    std::unique_ptr<Jungle> jungle;
    std::unique_ptr<PartsBody> ragdoll, board;

    BenchWorld() {
        // Loaded before the physics category takes the console arena.
        level = worldtest::LoadLevelImage(
            corvalo::tools::collision::MeshArena(corvalo::tools::collision::FlatGrid(100, 40.0f, 0.0f, 0x11), 0x11), 1);
        jungle = MakeJungle();
        if (!level.ok()) return;
        jungle->mGroundPool.InsertAssembly(maker.Ground(level.volumes[0]), zt::physics::STATIC_BODY);
        std::vector<PartSpec> bones, deck;
        for (int i = 0; i < 24; ++i)
            bones.push_back({worldtest::Capsule(0.06f, 0.12f), Vector3(0.3f * float(i % 6), 0.05f, 0.3f * float(i / 6))});
        for (int i = 0; i < 7; ++i) deck.push_back({worldtest::Box(0.1f, 0.03f, 0.1f), Vector3(3.0f + 0.25f * float(i), 0.02f, 0)});
        ragdoll = std::make_unique<PartsBody>("ragdoll", bones);
        board = std::make_unique<PartsBody>("board", deck);
        jungle->AddSkaterBody(ragdoll.get(), 24);
        jungle->AddSkaterBody(board.get(), 0);
        ragdoll->RegisterParts(*jungle);
        board->RegisterParts(*jungle);
        Constrain();
    }

    // Joints and drives between neighbouring parts up to the engine's limits: 23 + 7 joints,
    // 40 + 10 drives.
    void Constrain() {
        zt::physics::Simulation& sim = *jungle->GetZTSimulation();
        static zt::physics::JointFrames jf[30];
        static zt::physics::JointLimits jl[30];
        static zt::physics::DriveFrames df[50];
        static zt::physics::DriveDynamics dd[50];
        auto add = [&](PartsBody& b, uint32_t joints, uint32_t drives, uint32_t& j, uint32_t& d) {
            const uint32_t n = b.mAssembly->m_numParts;
            for (uint32_t k = 0; k < joints; ++k) {
                zt::physics::RigidBody *c = b.Rigid((k + 1) % n), *p = b.Rigid(k % n);
                jf[j].mPosA = (p->mCom - c->mCom) * 0.5f, jf[j].mPosB = (c->mCom - p->mCom) * 0.5f;
                sim.AddJoint(c, p, &jf[j], &jl[j]);
                ++j;
            }
            for (uint32_t k = 0; k < drives; ++k) {
                dd[d].mAngular.InitializeSoft(50, 2, 100);
                sim.AddDrive(b.Rigid((k + 2) % n), b.Rigid(k % n), &df[d], &dd[d]);
                ++d;
            }
        };
        uint32_t j = 0, d = 0;
        add(*ragdoll, 23, 40, j, d);
        add(*board, 7, 10, j, d);
    }
};

void BM_JungleStep(benchmark::State& state) {
    BenchWorld w;
    if (!w.level.ok()) {
        state.SkipWithError("the level did not load");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        w.jungle->Step(false);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        w.jungle->ResolveContactSpyList();
    }
    const double perStep = seconds / double(state.iterations());
    state.counters["ms_per_step"] = perStep * 1e3;
    state.counters["share_of_budget"] = perStep / (1.0 / 60.0);
    state.counters["contacts"] = w.jungle->GetZTSimulation()->m_simulationMetrics.numContacts;
    state.counters["joints"] = w.jungle->GetZTSimulation()->m_ActiveJT_Count;
    state.counters["drives"] = w.jungle->GetZTSimulation()->m_ActiveDR_Count;
}
BENCHMARK(BM_JungleStep)->Unit(benchmark::kMicrosecond);

void BM_GetGroundNormal(benchmark::State& state) {
    BenchWorld w;
    if (!w.level.ok()) {
        state.SkipWithError("the level did not load");
        return;
    }
    float x = -15.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.jungle->GetGroundNormal(Vector3(x, 0.3f, 2.0f), Vector3(1, 0, 0), 0.5f));
        x = x > 15.0f ? -15.0f : x + 0.37f;
    }
    state.counters["calls_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GetGroundNormal);

}  // namespace
