// One rigid-body simulation step at the physics world's full capacity: 100 bodies (99 moving
// boxes and a static floor), 30 joints, 50 drives and 200 contacts, 20 solver iterations, spies
// of every kind. Reports the time of SimulationUpdate and its share of the 1/60 s step budget.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "ztphysics_base/tests/PhysicsTestSupport.h"

namespace {

using namespace zt::physics;
using physicstest::At;

constexpr float kStep = 0.0166666675f;

struct FullScene {
    physicstest::World w{100, 30, 50, 200};
    std::vector<Inertia> inertia = std::vector<Inertia>(99);
    std::vector<RigidBody*> boxes;
    std::vector<JointFrames> jointFrames = std::vector<JointFrames>(30);
    std::vector<JointLimits> jointLimits = std::vector<JointLimits>(30);
    std::vector<DriveFrames> driveFrames = std::vector<DriveFrames>(50);
    std::vector<DriveDynamics> driveDynamics = std::vector<DriveDynamics>(50);
    std::vector<uint8_t> savedSim, savedWork;
    uint32_t simSize, workSize;

    FullScene() {
        Simulation& s = *w.sim;
        s.m_SpyFlag = SpyingFlag(SPY_CONTACTS | SPY_JOINTS | SPY_DRIVES);
        RigidBody* ground = s.AddRigidBody(At(Vector3(0, -0.5f, 0)), nullptr, STATIC_BODY);
        for (int i = 0; i < 99; ++i) {
            inertia[i].SetInverseInertia(Vector3(6, 6, 6));
            boxes.push_back(s.AddRigidBody(At(Vector3(float(i % 10) * 2, 0.49f, float(i / 10) * 2)), &inertia[i],
                                           ACTIVE_BODY));
        }
        for (int j = 0; j < 30; ++j) {
            jointFrames[j].mPosA = Vector3(-1, 0, 0), jointFrames[j].mPosB = Vector3(1, 0, 0);
            jointLimits[j].mSwingf = SWING_CONE, jointLimits[j].mTwistf = TWIST_ARC;
            jointLimits[j].SetSwingAngle(0.5f), jointLimits[j].SetTwistAngle(0.3f);
            jointLimits[j].mVswing = jointLimits[j].mVtwist = 10;
            s.AddJoint(boxes[j * 3], boxes[j * 3 + 1], &jointFrames[j], &jointLimits[j])->m_spy = 1;
        }
        for (int d = 0; d < 50; ++d) {
            driveDynamics[d].mAngular.InitializeSoft(50, 2, 100);
            driveDynamics[d].mLinear.InitializeHard(20, 1, 100);
            driveFrames[d].mPosA = Vector3(0, 0, -1), driveFrames[d].mPosB = Vector3(0, 0, 1);
            s.AddDrive(boxes[(d * 7) % 89], boxes[(d * 7) % 89 + 10], &driveFrames[d], &driveDynamics[d])->m_spy = 1;
        }
        // Two floor contacts per box, two between neighbours: 200.
        Contact* c = s.GetFreeContactBatch(200);
        for (int i = 0; i < 99; ++i)
            for (int k = 0; k < 2; ++k) {
                const Vector3 p = boxes[i]->mCom + Vector3(k ? 0.5f : -0.5f, -0.5f, 0.5f);
                (c++)->GenerateFromCollision(boxes[i], ground, p, Vector3(p.x, 0, p.z), Vector3(0, 1, 0), 0.6f, 0.4f, 0.2f, 0);
            }
        for (int i = 0; i < 2; ++i)
            (c++)->GenerateFromCollision(boxes[i + 1], boxes[i], Vector3(float(i) * 2 + 1.5f, 0.49f, 0),
                                         Vector3(float(i) * 2 + 1.5f, 0.49f, 0), Vector3(1, 0, 0), 0.6f, 0.4f, 0.2f, 0);
        simSize = Simulation::GetResourceDescriptor(100, 30, 50).GetSize();
        workSize = SimulationWorkspace::GetResourceDescriptor(100, 30, 50, 200).GetSize();
        savedSim.assign(w.simMemory.get(), w.simMemory.get() + simSize);
        savedWork.assign(w.workMemory.get(), w.workMemory.get() + workSize);
    }
    // Back to the state before the first step (the step overwrites its contacts).
    void Restore() {
        std::memcpy(w.simMemory.get(), savedSim.data(), simSize);
        std::memcpy(w.workMemory.get(), savedWork.data(), workSize);
    }
};

void BM_SimulationUpdateFullCapacity(benchmark::State& state) {
    FullScene scene;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Restore();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(scene.w.sim->SimulationUpdate(kStep));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perStep = seconds / double(state.iterations());
    state.counters["ms_per_step"] = perStep * 1e3;
    state.counters["share_of_budget"] = perStep / (1.0 / 60.0);
    state.counters["contact_blocks"] = scene.w.sim->m_simulationMetrics.numStasisContactSchedulerBlocks;
}
BENCHMARK(BM_SimulationUpdateFullCapacity)->Unit(benchmark::kMicrosecond);

}  // namespace
