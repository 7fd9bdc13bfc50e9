#pragma once
// A skater's skeleton on its board on the skate test level, stepped in the controller's order:
// the input refreshed from the board, the scripted animation record filled, ProcessData, the
// ground (or animated) board update standing in for a physics state, the board's pre-physics
// work, the world step, both post-physics updates and the output. The controller is a stand-in
// that only answers with the board.
//
//   skeletontest::SkeletonRig rig;
//   rig.Steps(60);
//   rig.skeleton->GetPartTransform(PART_HIPS);

#include <functional>
#include <memory>
#include <vector>

#include "physdata/AnimOutPhysIn.h"
#include "physdata/InputRecords.h"
#include "physdata/ProcessedPhysIn.h"
#include "physout/PhysOut.h"
#include "physskateboard/Skateboard.h"
#include "physskeleton/Skeleton.h"
#include "physskeleton/testsupport/ScriptedAnimSource.h"
#include "physskeleton_base/tests/SkeletonRigFixture.h"
#include "physsystems/Pumping.h"
#include "physsystems/Reckoning.h"
#include "phystypes/IPhysical.h"
#include "physutility/testsupport/PhysicsTestWorld.h"
#include "scaffold/UCOM.h"

namespace skeletontest {

using namespace Vyk::Physics;

struct PhysicalOwner {
    UCOM::Object owner;
};

// The controller as the skeleton sees it: the board, nothing else.
class BoardOnlyPhysical : private PhysicalOwner, public IPhysical {
public:
    BoardOnlyPhysical() : IPhysical(&owner) {}
    void SetPhysUpdateData(AnimOutPhysIn*) override {}
    void Update1_ProcessInput(PhysicalCollection&) override {}
    void Update2_SystemLogic() override {}
    void Update3_State() override {}
    void Update4_PostEngineAdjust() override {}
    void Update5_ProcessOutput() override {}
    void UpdateConditioners(const PhysOutConditionerExternalInput&) override {}
    GrindManager* GetGrindManager() override { return nullptr; }
    PhysOut* GetPhysOut() const override { return nullptr; }
    void DebugDraw() const override {}
    uint32_t GetFlags() const override { return 0; }
    int32_t GetPlayerID() const override { return 0; }
    Skateboard* GetSkateboard() override { return board; }
    const Skateboard* GetSkateboard() const override { return board; }
    Skeleton* GetSkeleton() override { return nullptr; }
    const Skeleton* GetSkeleton() const override { return nullptr; }
    Pose* GetPoseBuffer() override { return nullptr; }
    const Pose* GetPoseBuffer() const override { return nullptr; }
    Pose* GetLocalPoseBuffer() override { return nullptr; }
    const Pose* GetLocalPoseBuffer() const override { return nullptr; }
    void GetSyncLog(Vyk::SyncLog&) const override {}
    bool GetIsWipingOut() const override { return false; }

    Skateboard* board = nullptr;
};

class SkeletonRig {
public:
    using Mat = SkelMatrix;
    using Vec3 = SkelVector3;
    static constexpr float kDt = 1.0f / 60.0f;

    explicit SkeletonRig(ragdolltest::ScriptedAnimSource::PoseKind pose = ragdolltest::ScriptedAnimSource::kRiding,
                         const SkeletonTunings& tunings = DefaultSkeletonTunings(),
                         const corvalo::tools::abin::SkaterRig& skaterRig = corvalo::tools::abin::MakeSkaterRig(),
                         GrindAirAdjust* grindAirAdjust = nullptr)
        : image(skaterRig), script(skaterRig, pose), anim(script.BoneCount()), reckoning(&input) {
        input.mTimeDelta = kDt;
        input.mCurrentPhysicsState = PHYSICS_STATE_TELEPORTING;
        Mat at = world.SpawnTransform();
        at.wAxis.y += DefaultSkateboardTuning().mWheels.mWheelRadius - DefaultSkateboardTuning().mTrucks.mTruckOffsetY + 0.005f;
        input.mDeckTransform = input.mEffectiveTransform = at;
        board = std::make_unique<Skateboard>(&physical, &world.GetOwner(), world.GetIsland(), &input, &reckoning, &pumping,
                                             at, BoardTuning());
        physical.board = board.get();
        skeleton = std::make_unique<Skeleton>(&physical, &input, &reckoning, grindAirAdjust, Vyk::Character::eHatType_None,
                                              &world.GetOwner(), nullptr, world.GetIsland(), tunings);
        initialised = skeleton->Init(image.Hierarchy(), image.Params(), image.params.size, image.pose.data());
    }
    // The skeleton and the board leave the world before it goes.
    ~SkeletonRig() {
        skeleton.reset();
        board.reset();
    }

    // The world holds 50 drives: the ragdoll takes 46 (two hooks, two per jointed part) and the
    // board 3 without its optional wheel drives, which would make 53.
    static SkateboardTuning BoardTuning() {
        SkateboardTuning t = DefaultSkateboardTuning();
        t.mWheels.mUseWheelDrives = false;
        return t;
    }

    // The controller's view of the board before the states run.
    void RefreshInput() {
        const SkateboardBody& b = *board->GetSkateboardBody();
        input.mVelocity = board->GetDeckVelocity();
        input.mDeckTransform = board->GetTransform();
        input.mEffectiveTransform = board->GetEffectiveTransform();
        input.mGroundNormal = b.GetCollisionInfo().averageGroundNormal;
        input.mNumWheelsInContact = b.GetCollisionInfo().numWheelsInContact;
        input.mIsFrontWheelInContact = b.GetCollisionInfo().inContact[0] || b.GetCollisionInfo().inContact[1];
        input.mIsBackWheelInContact = b.GetCollisionInfo().inContact[2] || b.GetCollisionInfo().inContact[3];
        input.mGroundPosAllStates = board->CalculateGroundPos();
        input.mCentreOfMass = skeleton->GetCentreOfMass();
    }

    // One step. The first is a teleporting one (the skeleton is put on the animation wherever it
    // starts), the rest are in `state`; `prepare` fills what the controller would have put into
    // the input before the skeleton reads it; `before` runs where a physics state would queue its
    // work.
    void Step(const std::vector<ragdolltest::ScriptedAttribute>& attributes = {},
              const std::function<void(SkeletonRig&)>& before = {}) {
        const ePhysicsState now = steps == 0 ? PHYSICS_STATE_TELEPORTING : state;
        input.Reset();
        input.mTimeDelta = kDt;
        input.mCurrentPhysicsState = now;
        input.mStateTimer = stateTimer;
        RefreshInput();
        input.mFilteredPhysicsState = filtered;
        if (prepare) prepare(input);
        script.Fill(anim, attributes);
        animOut.Reset();
        skeleton->ProcessData(&anim, &input, &animOut);
        board->PrepareToolkitInput();
        if (before) before(*this);
        if (wipeout) skeleton->UpdateWipeout(&input, wipeoutWeights[0], wipeoutWeights[1], wipeoutWeights[2]);
        else if (animatedBoard) skeleton->UpdateAnimatedSkateboard(&input, true);
        else skeleton->UpdateGroundSkateboard(&input);
        board->UpdatePrePhysics();
        board->StoreForceDisplacement();
        world.Step();
        board->UpdatePostPhysics();
        skeleton->UpdatePostPhysics(kDt);
        skeleton->UpdatePostPhysics_PostWipeoutCheck(kDt, false);
        out.Reset();
        board->FillPhysOut(&out);
        skeleton->FillPhysOut(&out);
        ++steps;
        stateTimer += kDt;
    }
    void Steps(int n, const std::vector<ragdolltest::ScriptedAttribute>& attributes = {},
               const std::function<void(SkeletonRig&)>& before = {}) {
        for (int i = 0; i < n; ++i) Step(attributes, before);
    }

    // Where the animation puts a part this step, and where the ragdoll has it.
    Mat AnimatedPart(PartIndex p) const { return skeleton->GetPrecalculatedVolumeMtx(p) * skeleton->GetAnimToWorldTransform(); }
    Mat PhysicalPart(PartIndex p) const { return skeleton->GetSkeletonState().mPhysRecord.mTransform[p]; }

    physicstest::PhysicsTestWorld world;
    RigImage image;
    ragdolltest::ScriptedAnimSource script;
    AnimOutPhysIn anim;
    AnimOut animOut;
    ProcessedPhysIn input;
    Reckoning reckoning;
    Pumping pumping;
    PhysOut out;
    BoardOnlyPhysical physical;
    std::unique_ptr<Skateboard> board;
    std::unique_ptr<Skeleton> skeleton;
    ePhysicsState state = PHYSICS_STATE_PHYSICS_GROUND;
    eFilteredPhysicsState filtered = FILTERED_PHYSICS_STATE_GROUND;  // as the controller last filtered it
    std::function<void(ProcessedPhysIn&)> prepare;
    bool animatedBoard = false;
    bool wipeout = false;                     // the wipeout-ground update instead
    float wipeoutWeights[3] = {};             // its start, end and controlled shares
    float stateTimer = 0.0f;                  // seconds in the state, as the input has it
    bool initialised = false;
    int steps = 0;
};

}  // namespace skeletontest
