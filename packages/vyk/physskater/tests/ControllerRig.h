#pragma once
// One skater's controller on the skate test level, stepped in the sim world's order: the
// animation record handed over, phases 1 to 3, the physics world's step, phases 4 and 5, the
// conditioners, then the predictor's answers and the contact spies. The animation record comes
// from the scripted source of the skeleton's test support; a step's attributes stand for the
// intents a script of pushes, turns, ollies and bails would have turned into animation.

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "interfaces/SkaterInterfaces.h"
#include "physdata/AnimOutPhysIn.h"
#include "physdata/ProcessedPhysIn.h"
#include "physout/PhysOut.h"
#include "physout/PhysOutConditionerExternalInput.h"
#include "physskateboard/Skateboard.h"
#include "physskater/PhysicalPlayerHiLOD.h"
#include "physskater/tests/OutputChecks.h"
#include "physskeleton/Skeleton.h"
#include "physskeleton/testsupport/ScriptedAnimSource.h"
#include "physskeleton_base/tests/SkeletonRigFixture.h"
#include "physskateboard_base/SkateboardTuning.h"
#include "physstates_base/PhysicsState.h"
#include "physsystems/TrajectorySelector.h"
#include "physutility/testsupport/PhysicsTestWorld.h"
#include "scaffold/SyncLog.h"
#include "ztphysics_base/physics/Simulation.h"

namespace controllertest {

using namespace Vyk::Physics;
using Vec3 = zt::math::fpu::Vector3Template<float>;
using Mat = zt::math::fpu::Matrix44AffineTemplate<float>;
using Attributes = std::vector<ragdolltest::ScriptedAttribute>;

struct FreeCounts {
    explicit FreeCounts(const zt::physics::Simulation& s)
        : bodies(s.m_FreeRB_Count), joints(s.m_FreeJT_Count), drives(s.m_FreeDR_Count) {}
    uint32_t bodies, joints, drives;
    bool operator==(const FreeCounts&) const = default;
};

// The board's rest height above the spawn locator: the wheel below the truck.
inline float RestLift() {
    const SkateboardTuning& t = DefaultSkateboardTuning();
    return t.mWheels.mWheelRadius - t.mTrucks.mTruckOffsetY + 0.005f;
}

// The actor's side of a teleport, as the sim world's actor gives it: asked for a place to put the
// skater, it writes its respawn transform (the breadcrumbs' suggestion; here the spawn locator
// unless a test picks another) into the next animation record as an external player reset, for
// that one record. Without it the teleporting state waits for ever, as it would for an actor that
// never answers. `answers` false stands for such an actor.
class RigActor : public Vyk::IActorQuery {
public:
    Vyk::Input::InputVYK* GetInput() const override { return nullptr; }
    bool IsLocalPlayer() const override { return true; }
    int32_t GetPlayerID() const override { return 0; }
    uint32_t GetFlags() const override { return Vyk::FLAG_Both; }
    const Vyk::Skater::BreadCrumbManager* GetBreadCrumbSystem() const override { return nullptr; }
    Vyk::Skater::BreadCrumbManager* GetBreadCrumbSystem() override { return nullptr; }
    void TeleportSomewhereAppropriate() override {
        ++asked;
        pending = answers;
    }

    Mat respawn = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    bool answers = true;
    bool pending = false;
    int asked = 0;
};

class ControllerRig {
public:
    static constexpr float kDt = 1.0f / 60.0f;

    ControllerRig()
        : image(corvalo::tools::abin::MakeSkaterRig()),
          script(corvalo::tools::abin::MakeSkaterRig(), ragdolltest::ScriptedAnimSource::kRiding),
          anim(script.BoneCount()) {
        TrajectorySelector::sPredictor = &world.GetPredictor();
        spawn = world.SpawnTransform();
        actor.respawn = spawn;
        spawn.wAxis.y += RestLift();
        controller = Make();
    }
    ~ControllerRig() {
        controller.reset();
        if (TrajectorySelector::sPredictor == &world.GetPredictor()) TrajectorySelector::sPredictor = nullptr;
    }

    Init_IPhysical Init() {
        Init_IPhysical init;
        init.mAnimPhysicsData.mHierarchy = image.Hierarchy();
        init.mAnimPhysicsData.mPhysicsParams = image.Params();
        init.mAnimPhysicsData.mPhysicsParamsSize = uint32_t(image.params.size);
        init.mAnimPhysicsData.mBindPose = image.pose.data();
        init.mPhysicsData.mGrabSplineQueryManager = &world.GetGrabSplineQueryManager();
        init.mPhysicsData.mIsland = &world.GetIsland();
        init.mSimulationData.mActorQuery = &actor;
        return init;
    }
    std::unique_ptr<PhysicalPlayerHiLOD> Make() {
        return std::make_unique<PhysicalPlayerHiLOD>(&world.GetOwner(), Init(), spawn, 0);
    }

    // Phase 1 alone, with this step's animation record.
    void Phase1(const Attributes& attributes = {}) {
        if (actorAnswered) anim.mExternalPlayerResetActive = false;
        actorAnswered = false;
        script.Fill(anim, attributes);
        // A reset a test writes itself goes first.
        if (actor.pending && !anim.mExternalPlayerResetActive) {
            anim.mExternalPlayerResetActive = true;
            anim.mExternalPlayerReset.mTransform = actor.respawn;
            actorAnswered = true;
        }
        actor.pending = false;
        anim.mTimeDelta = timeDelta;
        controller->SetPhysUpdateData(&anim);
        controller->Update1_ProcessInput(physicals);
    }
    // The rest of a step after phase 1.
    void Finish() {
        controller->Update2_SystemLogic();
        controller->Update3_State();
        world.GetJungle().Step(controller->GetIsWipingOut());
        controller->Update4_PostEngineAdjust();
        controller->Update5_ProcessOutput();
        controller->UpdateConditioners(external);
        world.GetPredictor().Update();
        world.GetJungle().ResolveContactSpyList();
        ++steps;
    }
    void Step(const Attributes& attributes = {}) {
        Phase1(attributes);
        Finish();
    }
    void Steps(int n, const Attributes& attributes = {}) {
        for (int i = 0; i < n; ++i) Step(attributes);
    }

    uint32_t Digest(Vyk::SyncLevel level = Vyk::SL_High) const {
        Vyk::SyncLog log(level, Vyk::SS_Entity, Fnv);
        controller->GetSyncLog(log);
        return log.GetCRC();
    }

    PhysOut& Out() const { return *controller->GetPhysOut(); }
    ProcessedPhysIn& In() const { return *controller->GetProcessedPhysIn(); }
    ePhysicsState State() const { return controller->GetPhysicsState()->GetType(); }
    Mat Deck() const { return controller->GetSkateboard()->GetTransform(); }
    FreeCounts Free() { return FreeCounts(*world.GetIsland().GetZTSimulation()); }

    physicstest::PhysicsTestWorld world;
    RigActor actor;
    bool actorAnswered = false;
    skeletontest::RigImage image;
    ragdolltest::ScriptedAnimSource script;
    AnimOutPhysIn anim;
    PhysicalCollection physicals;
    PhysOutConditionerExternalInput external{};
    Mat spawn;
    float timeDelta = kDt;
    std::unique_ptr<PhysicalPlayerHiLOD> controller;
    int steps = 0;
};

// The script's attributes.
inline ragdolltest::ScriptedAttribute Push() {
    return {"push_contact", Zadivo::Attribute::kContact, Zadivo::kAttrActive, "RightToeBase", 1.0f};
}
inline ragdolltest::ScriptedAttribute Value(const char* name, float v) {
    return {name, Zadivo::Attribute::kFloat, Zadivo::kAttrUntimed | Zadivo::kAttrActive, nullptr, v};
}
inline ragdolltest::ScriptedAttribute Flag(const char* name) { return Value(name, 1.0f); }

}  // namespace controllertest
