// The camera's step: one camera man following a skater that rides a 6 m circle at 5 m/s past the
// skate test level's wall, its sweeps answered by the level's collision world and its trajectory
// questions by the level's predictor. Reports microseconds per camera step and their share of a
// 1/60 s frame: on the default shot without shake (0), and on a blended shot whose tree of 39
// children mixes by speed, with the demo disc's 60-frame shake playing (1). Apart, the drop
// predictor's own part of a step: its path and drop sweeps on the same circle.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

#include "duvi/CameraMan.h"
#include "duvi/DuviCore.h"
#include "duvi/GameCameraParameters.h"
#include "duvi/ShakeEffect.h"
#include "duvi/ShotManager2.h"
#include "duvi/Subject.h"
#include "physutility/Predictor.h"
#include "physutility/testsupport/PhysicsTestWorld.h"
#include "tools/shake/ShakeFile.h"
#include "virirezuza/AttribShotDatabase.h"
#include "vykgamecamera/CameraCollisionQueryServer.h"
#include "vykgamecamera/DropPredictor.h"
#include "vykgamecamera/TrajectoryPredictorServer.h"
#include "ztcore/TokenFile.h"

namespace {

using Duvi::Vector3;
namespace fpu = zt::math::fpu;
constexpr float kDt = 1.0f / 60.0f;

// The skater on the circle at `angle`, facing along it.
void Place(Duvi::ISubject& s, float angle) {
    const float r = 6.0f, speed = 5.0f;
    const Vector3 at(-4.0f + r * std::cos(angle), 0.0f, r * std::sin(angle));
    const Vector3 forward(-std::sin(angle), 0.0f, std::cos(angle));
    Duvi::Matrix44Affine m = fpu::GetMatrix44Affine_IdentityTemplate<float>();
    m.xAxis = fpu::Cross(Vector3(0.0f, 1.0f, 0.0f), forward);
    m.zAxis = forward;
    m.wAxis = at;
    s.SetSubjectTransform(m);
    s.SetSkateboardEffectiveTransform(m);
    s.SetSkeletonRootMatrix(m);
    s.SetSkateboardPosition(at);
    s.SetSkateboardVelocity(forward * speed);
    s.SetSkeletonHipsPos(at + Vector3(0.0f, 0.9f, 0.0f));
    s.SetSkeletonHipsLook(forward);
    s.SetUpVector(Vector3(0.0f, 1.0f, 0.0f));
    s.SetGroundNormalCurrent(Vector3(0.0f, 1.0f, 0.0f));
    s.SetGroundNormalLastValid(Vector3(0.0f, 1.0f, 0.0f));
    s.SetIsInGroundPhysicsState(true);
    for (uint32_t i = 0; i < s.GetAnchorPositionCount(); ++i) {
        s.SetAnchorPosition(i, at + Vector3(0.0f, 0.3f, 0.0f));
        s.SetAnchorVelocity(i, forward * speed);
    }
    for (uint32_t i = 0; i < s.GetReferencePositionCount(); ++i) s.SetReferencePosition(i, at + Vector3(0.0f, 0.6f, 0.0f));
    for (uint32_t i = 0; i < s.GetCompassNorthCount(); ++i) s.SetCompassNorth(i, -angle);
}

// "tree": blended by speed over three "tree1" children, each over three "tree2", each over three
// "leaf" shots of different arm lengths: 3 + 9 + 27 entries.
class TreeShots : public Duvi::IShotDatabase {
public:
    void WriteToShot(Duvi::Shot& shot, const char* name) const override {
        shot = Duvi::Shot();
        Duvi::Shot::SetName(shot.mName, name);
        const std::string n = name;
        if (n == "leaf") {
            shot.mPositionDistance = 1.5f + 0.1f * float(mLeaves++ % 7);
            return;
        }
        const char* child = n == "tree" ? "tree1" : n == "tree1" ? "tree2" : "leaf";
        shot.mShotType = Duvi::ST_BLENDED;
        shot.mBlendType = Duvi::BT_SPEED;
        shot.SetBlendShot1(child), shot.SetBlendShot2(child), shot.SetBlendShot3(child);
        shot.mBlendPoint1 = 0.0f, shot.mBlendPoint2 = 4.0f, shot.mBlendPoint3 = 8.0f;
        shot.mSmoothingBlendValue = 0.5f;
    }
    bool GetHasDatabaseChanged() const override { return false; }
    void SetHasDatabaseChanged(bool) override {}
    mutable uint32_t mLeaves = 0;
};

// The skate test level's world, the demo tuning and the camera's sweeps on that world.
struct LevelCamera {
    physicstest::PhysicsTestWorld world;
    Duvi::GameCameraParameters parameters;
    Vyk::Camera::CameraCollisionQueryServer server{&world.GetIsland()};
    bool Ok(benchmark::State& state) {
        if (!world.ok()) state.SkipWithError("the skate test level did not load");
        return world.ok();
    }
};

void BM_CameraStep(benchmark::State& state) {
    const bool blended = state.range(0) != 0;
    LevelCamera level;
    if (!level.Ok(state)) return;
    physicstest::PhysicsTestWorld& world = level.world;
    Duvi::GameCameraParameters& parameters = level.parameters;
    Vyk::Camera::CameraCollisionQueryServer& server = level.server;
    Vyk::Camera::TrajectoryPredictorServer predictors;
    predictors.mPredictor = &world.GetPredictor();
    Virirezuza::AttribShotDatabase attribShots;
    TreeShots treeShots;
    Duvi::DropPredictor drops(&parameters, &server);
    Duvi::GrindDetector grinds(&parameters);
    Duvi::DuviCore core;
    Duvi::ISubject* subject = core.CreateSubject(5, 7, 5);
    Duvi::CameraManDescriptor d;
    d.mShotDatabase = blended ? static_cast<Duvi::IShotDatabase*>(&treeShots) : &attribShots;
    d.mCollisionQueryServer = &server;
    d.mTrajectoryPredictorServer = &predictors;
    d.mParameters = &parameters;
    d.mGrindDetector = &grinds;
    d.mDropPredictor = &drops;
    d.mAvoidanceType = Duvi::eAvoidanceType_SubjectPath;
    auto* man = subject ? static_cast<Duvi::CameraMan*>(core.CreateCameraMan(d)) : nullptr;
    if (!man) {
        state.SkipWithError("no camera man");
        core.DestroySubject(subject);
        return;
    }
    man->SetSubject(subject);
    if (blended) {
        man->mShotManager->SetShot("tree", true);
        const std::string text = corvalo::tools::shake::Write(corvalo::tools::shake::DemoRecording(60));
        TokenFile file;
        if (!file.Load(text.data(), uint32_t(text.size())) || !man->mShakeEffect->Read(file) ||
            man->mShotManager->mNumActiveBlendShots != 39) {
            state.SkipWithError("the blended tree or the shake did not load");
            core.DestroyCameraMan(man);
            core.DestroySubject(subject);
            return;
        }
    }
    float angle = 0.0f;
    const auto step = [&] {
        angle += 5.0f / 6.0f * kDt;
        Place(*subject, angle);
        man->PreUpdate(kDt, 0, false);
        man->Update(kDt, 0, false);
    };
    for (int i = 0; i < 60; ++i) step();  // past the first second's cuts
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        step();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(man->GetFrame()->mMatrix.wAxis.x);
        state.PauseTiming();
        world.GetPredictor().Update();  // the physics step answers the trajectory questions
        state.ResumeTiming();
    }
    const double us = state.iterations() ? seconds * 1e6 / double(state.iterations()) : 0.0;
    state.counters["us_per_step"] = us;
    state.counters["share_of_frame"] = us / (1e6 / 60.0);
    core.DestroyCameraMan(man);
    core.DestroySubject(subject);
}
BENCHMARK(BM_CameraStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DropPredictorStep(benchmark::State& state) {
    LevelCamera level;
    if (!level.Ok(state)) return;
    Duvi::DropPredictor drops(&level.parameters, &level.server);
    float angle = 0.0f;
    double seconds = 0.0;
    for (auto _ : state) {
        angle += 5.0f / 6.0f * kDt;
        const Vector3 at(-4.0f + 6.0f * std::cos(angle), 0.3f, 6.0f * std::sin(angle));
        const Vector3 velocity = Vector3(-std::sin(angle), 0.0f, std::cos(angle)) * 5.0f;
        const auto start = std::chrono::steady_clock::now();
        drops.Update(kDt, at, velocity, true);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(drops.GetElevationOffset());
    }
    const double us = state.iterations() ? seconds * 1e6 / double(state.iterations()) : 0.0;
    state.counters["us_per_step"] = us;
    state.counters["share_of_frame"] = us / (1e6 / 60.0);
}
BENCHMARK(BM_DropPredictorStep)->Unit(benchmark::kMicrosecond);

}  // namespace
