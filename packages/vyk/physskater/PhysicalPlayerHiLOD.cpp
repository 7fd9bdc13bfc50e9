#include "physskater/PhysicalPlayerHiLOD.h"

#include <algorithm>
#include <cmath>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "entitytypes/Entity.h"
#include "interfaces/PhysicalWorldServices.h"
#include "interfaces/SkaterInterfaces.h"
#include "physdata/AnimOutPhysIn.h"
#include "physdata/ProcessedPhysIn.h"
#include "physlowlevel/IIsland.h"
#include "physout/PhysOut.h"
#include "physout/PhysOutTuning.h"
#include "physout/PhysicsOutput.h"
#include "physskateboard/Skateboard.h"
#include "physskateboard/SkateboardBody.h"
#include "physskateboard_base/SkateboardTuning.h"
#include "physskeleton/Skeleton.h"
#include "physskeleton_base/SkeletonData.h"
#include "physstates/PhysState_FollowPath.h"
#include "physstates/PhysState_Grind.h"
#include "physstates/PhysState_GroundAnimation.h"
#include "physstates/PhysState_KnownAir.h"
#include "physstates/PhysState_Nonspecific.h"
#include "physstates/PhysState_PhysicsAir.h"
#include "physstates/PhysState_PhysicsGround.h"
#include "physstates/PhysState_RevertGround.h"
#include "physstates/PhysState_SlideGround.h"
#include "physstates/PhysState_Sleeping.h"
#include "physstates/PhysState_Teleporting.h"
#include "physstates/PhysState_WipeoutGround.h"
#include "physstates_base/PhysicalPlayerStateChanger.h"
#include "physstates_base/PhysicsState.h"
#include "physsystems/GrindAirAdjust.h"
#include "physsystems/GrindManager.h"
#include "physsystems/PhysSystemsTuning.h"
#include "physsystems/Pumping.h"
#include "physsystems/Reckoning.h"
#include "physsystems/SurfacePhysics.h"
#include "physsystems/TrajectorySelector.h"
#include "physsystems/Wipeout.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"
#include "scaffold/SyncLog.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "ztphysics_base/physics/Simulation.h"

namespace Vyk::Physics {

namespace {

using Vec3 = PhysicalPlayerHiLOD::Vec3;
using Matrix = PhysicalPlayerHiLOD::Matrix;

constexpr float kStep = 1.0f / 60.0f;
constexpr float kGroundVelKeep = 0.95f;
constexpr float kGroundVelTake = 0.0500000119f;  // 1 - 0.95 in single precision
constexpr float kTeleportLift = 0.1f;
constexpr float kInvincibleAfterBuild = 0.04f;
constexpr float kInvincibleAfterTeleport = 0.4f;
constexpr int32_t kGrindIllegalTimeout = 20;
constexpr int32_t kFramesSinceJumpAtStart = 100;

// What the skeleton's body takes of the simulation (24 parts and 2 hooks; 22 joints; 44 bone
// drives and 2 hooks) and what the board takes (7 parts and its hook; 6 truck joints; 2 truck
// drives and the hook, 4 wheel drives more).
constexpr uint32_t kSkeletonBodies = 26, kSkeletonJoints = 22, kSkeletonDrives = 46;
constexpr uint32_t kBoardBodies = 8, kBoardJoints = 6, kBoardDrives = 3, kWheelDrives = 4;

template <typename T, typename... Args> T* Make(const char* tag, Args&&... args) {
    T* object = new (dizov::kMemCategory_Physics, tag, 0) T(static_cast<Args&&>(args)...);
    if (!object) OSPanic(__FILE__, __LINE__, "PhysicalPlayerHiLOD: out of physics memory for %s\n", tag);
    return object;
}
template <typename T> void Release(T*& object) {
    dizov::Delete(object);
    object = nullptr;
}

Vec3 Normalised(const Vec3& v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(l > 0.0f) || !std::isfinite(l)) return {0.0f, 0.0f, 0.0f};
    return {v.x / l, v.y / l, v.z / l};
}
Vec3 Cross(const Vec3& a, const Vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Ours when the vault lacks the class: the slope graph keeps full heading help up to 30 degrees
// and none past vertical; the speed graph ramps in over the first third of the range.
TuningCurve<8> OurSlopeGraph() {
    return {{0.0f, 0.33f, 0.5f, 0.67f, 0.8f, 0.9f, 1.0f, 1.2f}, {1.0f, 1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.0f, 0.0f}};
}
TuningCurve<8> OurSpeedGraph() {
    return {{0.0f, 0.1f, 0.2f, 0.33f, 0.5f, 0.7f, 0.85f, 1.0f}, {0.0f, 0.4f, 0.8f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}};
}
constexpr float kOurHeadingSpeedRange = 6.0f;

}  // namespace

bool PhysicalPlayerHiLOD::RigAccepted(const Init_IPhysical& init, bool report) {
    const auto& rig = init.mAnimPhysicsData;
    if (!rig.mHierarchy || !rig.mPhysicsParams) return false;
    // A board without its ragdoll is no skater the states can drive: a rig the skeleton would
    // refuse leaves the controller without a body, before anything joins the world.
    SkeletonData probe;
    if (probe.Init(rig.mHierarchy, rig.mPhysicsParams, rig.mPhysicsParamsSize, rig.mBindPose)) return true;
    if (report)
        OSReport("PhysicalPlayerHiLOD: the rig was refused (error %d: %s); the skater goes without a body\n",
                 int(probe.GetError()), SkeletonDataErrorText(probe.GetError()));
    return false;
}

PhysicalPlayerHiLOD::Matrix PhysicalPlayerHiLOD::OnWheels(const Matrix& ground) {
    const SkateboardTuning t = SkateboardTuningFromAttributes();
    const float lift = t.mWheels.mWheelRadius - t.mTrucks.mTruckOffsetY + 0.005f;
    Matrix deck = ground;
    if (std::isfinite(lift) && lift > 0.0f) deck.wAxis = deck.wAxis + ground.yAxis * lift;
    return deck;
}

SkaterPhysicsNeeds PhysicalPlayerHiLOD::Needs() {
    return {kSkeletonBodies + kBoardBodies, kSkeletonJoints + kBoardJoints, kSkeletonDrives + kBoardDrives, kWheelDrives};
}

PhysicalPlayerHiLOD::PhysicalPlayerHiLOD(Entity* owner, const Init_IPhysical& init, const Matrix& spawn, int32_t hatType)
    : IPhysical(owner), mOwner(owner), mINetworkGameQuery(init.mSimulationData.mNetworkGameQuery),
      mIPhysicalWorldServices(init.mSimulationData.mPhysicalWorldServices),
      mILWManager(init.mSimulationData.mLivingWorldManager), mIActorQuery(init.mSimulationData.mActorQuery), mInit(init),
      mLastReset(spawn), mHatType(hatType) {
    mAITrajectoryData.mValidTrajectory = false;
    mAITrajectoryData.mTrajectoryEntersGrind = false;
    if (init.mPhysicsData.mIsland && RigAccepted(init)) {
        Build(spawn);
    } else {
        mProcessedPhysIn = Make<ProcessedPhysIn>("ProcessedPhysIn");
        mPhysOut = Make<PhysOut>("PhysOut");
        PlaceAt(spawn);
    }
    if (mIPhysicalWorldServices) mInWorld = mIPhysicalWorldServices->Add(this);
}

void PhysicalPlayerHiLOD::Build(const Matrix& spawn) {
    IIsland& island = *mInit.mPhysicsData.mIsland;

    // One world holds one skater: settle the board's wheel drives before anything is built, so a
    // second skater never half-builds.
    SkateboardTuning boardTuning = SkateboardTuningFromAttributes();
    if (const zt::physics::Simulation* sim = island.GetZTSimulation()) {
        const SkaterPhysicsNeeds need = Needs();
        const uint32_t wheels = boardTuning.mWheels.mUseWheelDrives ? need.wheelDrives : 0;
        const uint32_t bodies = sim->m_FreeRB_Count, joints = sim->m_FreeJT_Count, drives = sim->m_FreeDR_Count;
        if (bodies < need.bodies || joints < need.joints || drives < need.drives)
            OSPanic(__FILE__, __LINE__,
                    "PhysicalPlayerHiLOD: the physics world cannot hold this skater (free bodies %u, joints %u, drives %u; "
                    "needs %u, %u, %u)\n",
                    bodies, joints, drives, need.bodies, need.joints, need.drives + wheels);
        if (drives < need.drives + wheels) {
            static bool reported = false;
            if (!reported)
                OSReport("PhysicalPlayerHiLOD: %u free drives leave no room for the board's %u wheel drives; the board goes "
                         "without them\n",
                         drives, wheels);
            reported = true;
            boardTuning.mWheels.mUseWheelDrives = false;
        }
    }

    mProcessedPhysIn = Make<ProcessedPhysIn>("ProcessedPhysIn");
    mPhysOut = Make<PhysOut>("PhysOut");
    mPhysOutConditioners = Make<PhysOutConditioners>("PhysOutConditioners", mPhysOut);
    mSurfacePhysics = Make<SurfacePhysics>("SurfacePhysics", mPhysOut, mProcessedPhysIn);
    mGrindAirAdjust = Make<GrindAirAdjust>("Grind Air Adjust", mPhysOut, mProcessedPhysIn);
    mReckoning = Make<Reckoning>("Reckoning", mProcessedPhysIn);
    mTrajectorySelector = Make<TrajectorySelector>("TrajectorSelector", mOwner, mProcessedPhysIn);
    mPumping = Make<Pumping>("Pumping");
    mAnimOut = Make<AnimOut>("AnimOut");
    mAnimOut->Reset();
    mSkateboard = Make<Skateboard>("Skateboard", this, mOwner, island, mProcessedPhysIn, mReckoning, mPumping, spawn,
                                   boardTuning);
    mPhysicsDebugSystem = Make<PhysicsDebugSystem>("PhysicsDebugSystem");
    if (SkateboardBody* body = mSkateboard->GetSkateboardBody()) body->mRemainOnReset = true;
    mSkeleton = Make<Skeleton>("Physics::Skeleton", this, mProcessedPhysIn, mReckoning, mGrindAirAdjust,
                               Character::eHatType(mHatType), mOwner, mIActorQuery, island);
    mStateChanger = Make<PhysicalPlayerStateChanger>("PhysicalPlayerStateChanger", mPhysOut, mProcessedPhysIn, mSkateboard,
                                                     mSkeleton);
    mSkeleton->Init(mInit.mAnimPhysicsData.mHierarchy, mInit.mAnimPhysicsData.mPhysicsParams,
                    mInit.mAnimPhysicsData.mPhysicsParamsSize, mInit.mAnimPhysicsData.mBindPose);
    mWipeout = Make<Wipeout>("Physics::Wipeout", mTrajectorySelector, mSkateboard, mSkeleton, mReckoning, mProcessedPhysIn);
    mGrindManager = Make<GrindManager>("GrindManager", mProcessedPhysIn, mSkateboard, mWipeout, mStateChanger,
                                       mTrajectorySelector);
    GrindJumper* jumper = mGrindManager->GetGrindJumper();

    ProcessedPhysIn* p = mProcessedPhysIn;
    PhysicsState** s = mSwitch.mStates;
    auto slot = [](ePhysicsState state) { return PhysicsStateSwitch::SlotOf(state); };
    s[slot(PHYSICS_STATE_SLEEPING)] =
        Make<PhysState_Sleeping>("PhysState_Sleeping", p, mReckoning, mSkateboard, mSkeleton, mWipeout, mTrajectorySelector);
    s[slot(PHYSICS_STATE_PHYSICS_GROUND)] = Make<PhysState_PhysicsGround>(
        "PhysState_PhysicsGround", p, mReckoning, mSkateboard, mSkeleton, mWipeout, mTrajectorySelector, mPumping,
        mInit.mPhysicsData.mGrabSplineQueryManager, mInit.mSimulationData.mHuman);
    s[slot(PHYSICS_STATE_SLIDE_GROUND)] = Make<PhysState_SlideGround>("PhysState_SlideGround", p, mReckoning, mSkateboard,
                                                                      mSkeleton, mWipeout, mTrajectorySelector);
    s[slot(PHYSICS_STATE_REVERT_GROUND)] = Make<PhysState_RevertGround>(
        "PhysState_RevertGround", p, mReckoning, mSkateboard, mSkeleton, mWipeout, mTrajectorySelector, mPumping);
    s[slot(PHYSICS_STATE_GROUND_ANIMATION)] = Make<PhysState_GroundAnimation>(
        "PhysState_GroundAnimation", p, mReckoning, mSkateboard, mSkeleton, mWipeout, mTrajectorySelector);
    s[slot(PHYSICS_STATE_PHYSICS_AIR)] = Make<PhysState_PhysicsAir>("PhysState_PhysicsAir", p, mReckoning, mSkateboard,
                                                                   mSkeleton, mWipeout, mTrajectorySelector);
    s[slot(PHYSICS_STATE_KNOWN_AIR)] = Make<PhysState_KnownAir>("PhysState_KnownAir", p, mReckoning, mSkateboard, mSkeleton,
                                                               mWipeout, mTrajectorySelector, mGrindAirAdjust);
    s[slot(PHYSICS_STATE_GRIND_BOARDSLIDE)] = Make<PhysState_Grind_Boardslide>(
        "PhysState_Grind_Boardslide", p, mReckoning, mSkateboard, mSkeleton, mWipeout, mTrajectorySelector, jumper);
    s[slot(PHYSICS_STATE_GRIND_5050)] = Make<PhysState_Grind_5050>(
        "PhysState_Grind_5050", p, mReckoning, mSkateboard, mSkeleton, mWipeout, mTrajectorySelector, jumper);
    s[slot(PHYSICS_STATE_GRIND_TIPSLIDE)] = Make<PhysState_Grind_Tipslide>(
        "PhysState_Grind_Tipslide", p, mReckoning, mSkateboard, mSkeleton, mWipeout, mTrajectorySelector, jumper);
    s[slot(PHYSICS_STATE_GRIND_5_O)] = Make<PhysState_Grind_5_O>(
        "PhysState_Grind_5_O", p, mReckoning, mSkateboard, mSkeleton, mWipeout, mTrajectorySelector, jumper);
    s[slot(PHYSICS_STATE_GRIND_BACKSLASH)] = Make<PhysState_Grind_Backslash>(
        "PhysState_Grind_Backslash", p, mReckoning, mSkateboard, mSkeleton, mWipeout, mTrajectorySelector, jumper);
    s[slot(PHYSICS_STATE_WIPEOUT_GROUND)] = Make<PhysState_WipeoutGround>(
        "PhysState_WipeoutGround", p, mReckoning, mSkateboard, mSkeleton, mWipeout, mTrajectorySelector);
    s[slot(PHYSICS_STATE_NONSPECIFIC)] = Make<PhysState_Nonspecific>("PhysState_Nonspecific", p, mReckoning, mSkateboard,
                                                                     mSkeleton, mWipeout, mTrajectorySelector, jumper);
    s[slot(PHYSICS_STATE_TELEPORTING)] = Make<PhysState_Teleporting>(
        "PhysState_Teleporting", p, mReckoning, mSkateboard, mSkeleton, mWipeout, mTrajectorySelector, mPhysOutConditioners);
    s[slot(PHYSICS_STATE_FOLLOW_PATH)] = Make<PhysState_FollowPath>("PhysState_FollowPath", p, mReckoning, mSkateboard,
                                                                    mSkeleton, mWipeout, mTrajectorySelector);

    mSwitch.mProcessedPhysIn = mProcessedPhysIn;
    // No jump yet: a count of 0 would reach 1 in the first step and read as a jump just taken.
    mSwitch.mFramesSinceJump = kFramesSinceJumpAtStart;
    mSwitch.mCurrentState = s[slot(PHYSICS_STATE_SLEEPING)];
    SetPhysicsState(PHYSICS_STATE_PHYSICS_GROUND);
    mWipeout->mInvincibleTimer = kInvincibleAfterBuild;
    mStateIntendedJumpVel = {0.0f, 0.0f, 0.0f};
    ChooseCollisionMode();
}

PhysicalPlayerHiLOD::~PhysicalPlayerHiLOD() {
    Release(mGrindManager);
    Release(mStateChanger);
    // The wipeout state withdraws its pending fall prediction as it goes.
    for (PhysicsState*& state : mSwitch.mStates) Release(state);
    mSwitch.mCurrentState = nullptr;
    Release(mSkeleton);
    Release(mSkateboard);
    Release(mWipeout);
    Release(mAnimOut);
    Release(mPhysOutConditioners);
    Release(mPumping);
    Release(mTrajectorySelector);
    Release(mPhysicsDebugSystem);
    Release(mReckoning);
    Release(mGrindAirAdjust);
    Release(mSurfacePhysics);
    Release(mPhysOut);
    Release(mProcessedPhysIn);
    if (mInWorld) mIPhysicalWorldServices->Remove(this);
}

PhysicsState* PhysicalPlayerHiLOD::GetStateObject(ePhysicsState state) const {
    const int slot = PhysicsStateSwitch::SlotOf(state);
    return slot >= 0 ? mSwitch.mStates[slot] : nullptr;
}

void PhysicalPlayerHiLOD::CheckForStateChange() {
    if (mStateChanger) Physics::CheckForStateChange(mSwitch, *mStateChanger);
}
void PhysicalPlayerHiLOD::SetPhysicsState(ePhysicsState state) { Physics::SetPhysicsState(mSwitch, state); }

void PhysicalPlayerHiLOD::SetPhysUpdateData(AnimOutPhysIn* data) {
    CallTrace("PhysicalPlayerHiLOD::SetPhysUpdateData");
    mAnimOutPhysIn = data;
    ++mUpdateDataCount;
    if (!data || !data->mExternalPlayerResetActive) return;
    ++mResetCount;
    mLastReset = data->mExternalPlayerReset.mTransform;
    if (!HasBody()) PlaceAt(mLastReset);
}

// Without a body: a standing figure, the deck at the transform, the head 1.8 and the centre of
// mass 1 up its axis.
void PhysicalPlayerHiLOD::PlaceAt(const Matrix& transform) {
    mPhysOut->mSkateboardReckoning->mTransform = transform;
    mPhysOut->mSkateboardReckoning->mEffectiveTransform = transform;
    mPhysOut->mSkateboardReckoning->mDeckPosition = transform.wAxis;
    mPhysOut->mSkeleton->mSkeletonHeadPos = transform.wAxis + transform.yAxis * 1.8f;
    mPhysOut->mSkeleton->mSkeletonHipsPos = transform.wAxis + transform.yAxis;
    mPhysOut->mSystemReckoning->mCentreOfMass = transform.wAxis + transform.yAxis;
}

void PhysicalPlayerHiLOD::ChooseCollisionMode() {
    if (mINetworkGameQuery && !mINetworkGameQuery->IsNetworkGame()) CollideWithWorldOnly();
    else CollideNormally();
}

void PhysicalPlayerHiLOD::CollideWithWorldOnly() {
    mCollideWithWorldOnly = true;
    if (mSkateboard) mSkateboard->CollideWithWorldOnly();
    if (mSkeleton) mSkeleton->CollideWithWorldOnly();
}

void PhysicalPlayerHiLOD::CollideNormally() {
    mCollideWithWorldOnly = false;
    if (mSkateboard) mSkateboard->CollideNormally();
    if (mSkeleton) mSkeleton->CollideNormally();
}

// A step length that is not a positive number would poison every division by it: such a step
// counts as 1/60, reported once.
float PhysicalPlayerHiLOD::SafeTimeDelta() {
    const float dt = mAnimOutPhysIn->mTimeDelta;
    if (std::isfinite(dt) && dt > 0.0f) return dt;
    if (mTimeDeltaFaults++ == 0)
        OSReport("PhysicalPlayerHiLOD: the animation's time step %g is not a positive number; the step counts as 1/60\n",
                 double(dt));
    return kStep;
}

void PhysicalPlayerHiLOD::ProcessAnimOut() {
    ProcessedPhysIn& p = *mProcessedPhysIn;
    const AnimOutPhysIn& a = *mAnimOutPhysIn;
    p.mSkateboardFlipped = a.mBoardIsFlipped;
    p.mTimeDelta = SafeTimeDelta();
    p.mCompression = a.mCompression;
    p.mLivingWorldImpulseActive = a.mLivingWorldImpulseActive;
    p.mLivingWorldImpulse = a.mLivingWorldImpulse;
    p.mExternalPlayerResetActive = a.mExternalPlayerResetActive;
    p.mExternalPlayerReset = a.mExternalPlayerReset;
    p.mTruckTightness = a.mTruckTightness;
    p.mWheelHardness = a.mWheelHardness;
    p.mRidingSwitch = a.mIsRidingSwitch;
}

void PhysicalPlayerHiLOD::CheckForTeleport() {
    if (mPhysOut->mState->mIsTeleportFinished) TeleportPlayerNow(mPhysOut->mSkateboardMotion->mTeleportTransform);
}

void PhysicalPlayerHiLOD::TeleportPlayerNow(const Matrix& t) {
    Matrix upright = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    Vec3 forward{t.zAxis.x, 0.0f, t.zAxis.z};
    if (std::sqrt(Dot(forward, forward)) > 0.001f) {
        forward = Normalised(forward);
        const Vec3 up{0.0f, 1.0f, 0.0f};
        const Vec3 x = Normalised(Cross(up, forward));
        upright.xAxis = x;
        upright.yAxis = Normalised(Cross(forward, x));
        upright.zAxis = forward;
    }
    upright.wAxis = t.wAxis + Vec3{0.0f, kTeleportLift, 0.0f};

    mJustTeleported = true;
    mAllowJump = true;
    mNoDangerZoneLast = mDangerZoneLast = false;
    mGrindIllegal = mGrindStartIllegal = false;
    mLastSpin = 0.0f;
    mFramesSpinningTheSameWay = 0;

    const ePhysicsState exitState = mPhysOut->mState->mTeleportExitState;
    mPhysOut->Reset();
    if (!HasBody()) {
        PlaceAt(upright);
        return;
    }
    mSkateboard->TeleportReset(upright);
    ResetSystems();
    mSkeleton->TeleportReset();
    mWipeout->mInvincibleTimer = kInvincibleAfterTeleport;
    mPhysOutConditioners->ResetAll();
    SetPhysicsState(exitState);
    mSkateboard->SetStandard();
    ChooseCollisionMode();
}

void PhysicalPlayerHiLOD::ResetSystems() {
    mReckoning->Reset();
    mReckoning->UpdateGroundStates({0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, mSkateboard->GetTransform().zAxis);
    mWipeout->Reset();
    mTrajectorySelector->Reset();
    mStateChanger->TeleportReset();
}

void PhysicalPlayerHiLOD::Update1_ProcessInput(PhysicalCollection& physicals) {
    CallTrace("PhysicalPlayerHiLOD::Update1");
    if (!HasBody() || !mAnimOutPhysIn) return;
    ProcessedPhysIn& p = *mProcessedPhysIn;
    const PhysOut& o = *mPhysOut;
    const AnimOutPhysIn& a = *mAnimOutPhysIn;

    p.Reset();
    p.mApplyPinningOptimizations = a.mIsForceBraking && mSwitch.mStateCount > 5 && o.mSkateboardMotion->mDeckSpeed < 0.1f &&
                                   o.mState->mPhysicsState == PHYSICS_STATE_PHYSICS_GROUND &&
                                   o.mCollision->mNumWheelsInContact > 2;
    ProcessAnimOut();
    CheckForTeleport();
    if (mCollideWithWorldOnly) UpdateCollisionStatus(physicals);
    p.mTransitionInput = 0.0f;

    if (o.mState->mPhysicsStateCategory == PHYSICS_CATEGORY_GROUND) {
        p.mIsOnGround = true;
        ++mGroundStateCount;
        mConsiderMultipleTrajectories = mGroundStateCount > 6;
        mTimeOnGround += p.mTimeDelta;
    } else {
        mTimeOnGround = 0.0f;
        mGroundStateCount = 0;
    }
    p.mTimeOnGround = mTimeOnGround;

    mSurfacePhysics->Update();
    p.mAnimLeftRightFlip = a.mIsRegularStance == a.mIsRidingSwitch;

    if (a.mAIPhysicsInputActive) {
        p.mIsAIPathFollowing = true;
        p.mAIPhysicsInput = a.mAIPhysicsInput;
        if (a.mAIPhysicsInput.mValidTrajectory) {
            mAITrajectoryData = a.mAIPhysicsInput;
        } else {
            p.mAIPhysicsInput.mTrajectory = mAITrajectoryData.mTrajectory;
            p.mAIPhysicsInput.mTrajectoryOffset = mAITrajectoryData.mTrajectoryOffset;
            p.mAIPhysicsInput.mTrajectoryEntersGrind = mAITrajectoryData.mTrajectoryEntersGrind;
            p.mAIPhysicsInput.mValidTrajectory = true;
        }
    }

    p.mConsiderMultipleTrajectores = mConsiderMultipleTrajectories;
    p.mIsWipingOut = p.mLivingWorldImpulseActive;
    p.mJustTeleported = mJustTeleported;
    mFramesSinceTeleport = mJustTeleported ? 0 : mFramesSinceTeleport + 1;
    p.mFramesSinceTeleport = mFramesSinceTeleport;
    mJustTeleported = false;

    p.mStateCount = mSwitch.mStateCount;
    p.mStateTimer = mSwitch.mStateTimer;
    p.mUpdateCount = mUpdateCount;
    p.mIsWeightForwards = a.mIsWeightForwards;
    p.mPreventManualRespawn = a.mPreventManualRespawn;

    p.mPhysicsState = p.mCurrentPhysicsState = o.mState->mPhysicsState;
    p.mPhysicsCategory = o.mState->mPhysicsStateCategory;
    p.mIsTeleportFinished = o.mState->mIsTeleportFinished;
    p.mTeleportExitState = o.mState->mTeleportExitState;
    p.mIsReverting = o.mState->mIsReverting;
    p.mPhysicsRequestedTeleport = o.mState->mPhysicsRequestedTeleport;
    p.mGrindType = o.mGrinds->mGrindType;
    p.mGrindSubstate = o.mGrinds->mGrindSubstate;
    p.mVelocity = o.mSkateboardMotion->mDeckVelocity;
    p.mSurfaceVelocity = o.mSkateboardMotion->mSkateboardSurfaceVelocity;
    p.mDeckToSurfaceVelocityAngle = o.mSkateboardMotion->mSkateboardSurfaceVelAngle;
    p.mZSpeed = o.mSkateboardMotion->mSkateboardZSpeed;
    p.mSurfaceSpeed = o.mSkateboardMotion->mSkateboardSurfaceSpeed;
    p.mDeckSpeed = o.mSkateboardMotion->mDeckSpeed;
    p.mDeckAngularVelocity = o.mSkateboardMotion->mDeckAngularVelocity;
    p.mEmpericalDeckAcceleration = o.mSkateboardMotion->mEmpericalDeckAcceleration;
    p.mEmpericalDeckVelocity = o.mSkateboardMotion->mEmpericalDeckVelocity;
    p.mCentreOfMass = o.mSystemReckoning->mCentreOfMass;
    p.mCentreOfMassVelocity = o.mSystemReckoning->mCentreOfMassVelocity;
    p.mUpVector = o.mSystemReckoning->mUpVector;
    p.mGroundNormal = o.mGround->mLastValidGroundUpVector;
    p.mDynamicUpVector = o.mGround->mDynamicUpVector;
    p.mAntiFlipTorque = o.mGround->mAntiFlipTorque;
    p.mIsAntiTorqueNudgePresent = o.mGround->mAntiFlipNudgePresent;
    p.mIsPinning = o.mGround->mIsPinning;
    p.mTrajCollisionTime = o.mAir->mTrajCollisionTime;
    p.mIsBodyFlipping = o.mAir->mIsFlipping;
    p.mIsGrindOnFront = o.mGrinds->mIsGrindOnFront;
    p.mGrindJump = o.mGrinds->mDidJump;
    p.mIsSkeletonInContact = o.mCollision->mIsSkeletonInContact;
    p.mIsDeckInContact = o.mCollision->mIsDeckInContact;
    p.mIsATruckInContact = o.mCollision->mIsATruckInContact;
    p.mNumWheelsInContact = o.mCollision->mNumWheelsInContact;
    p.mIsImpulseForWipeout = o.mPhysics->mIsImpulseForWipeout;
    p.mWipeoutImpulse = o.mPhysics->mWipeoutImpulse;
    p.mSkateboardDontPush = o.mSkeleton->mSkateboardDontPush;
    p.mFilteredPhysicsState = o.mFiltered->mFilteredPhysicsState;
    p.mGrabSplineDesc = o.mState->mGrabSplineDesc;

    // Wheels 0 and 1 are the front pair, 0 and 2 the left side; upside down both pairs swap.
    const bool* w = o.mCollision->mIsWheelInContact;
    bool back = w[2] || w[3], front = w[0] || w[1], left = w[0] || w[2], right = w[1] || w[3];
    if (p.mSkateboardFlipped) std::swap(front, back), std::swap(left, right);
    p.mIsBackWheelInContact = back;
    p.mIsFrontWheelInContact = front;
    p.mIsLeftWheelInContact = left;
    p.mIsRightWheelInContact = right;

    if (mSkitchTimer > 0.0f) {
        mSkitchTimer -= p.mTimeDelta;
        p.mSkitchVehicleID = mSkitchingVehicleID;
    }

    mGroundPosAllStates = mSkateboard->CalculateGroundPos();
    p.mEffectiveAnimTransform = mSkeleton->GetEffectiveAnimToWorldTransform();

    if (o.mState->mPhysicsStateCategory != PHYSICS_CATEGORY_AIR && mSwitch.mFramesSinceJump > 0) {
        const Vec3 old = mGroundPos;
        mGroundPos = mGroundPosAllStates;
        if (p.mFramesSinceTeleport > 1) {
            mGroundPosDelta = mGroundPos - old;
            mGroundVelDamped = mGroundVelDamped * kGroundVelKeep + (mGroundPosDelta / p.mTimeDelta) * kGroundVelTake;
        }
    }
    p.mGroundPos = mGroundPos;
    p.mGroundPosAllStates = mGroundPosAllStates;
    p.mGroundVelDamped = mGroundVelDamped;

    mSkateboard->PrepareToolkitInput();
    mSkeleton->ProcessData(mAnimOutPhysIn, mProcessedPhysIn, mAnimOut);

    p.mIsGenerallySkitching = mSkitchTimer > 0.0f || (p.mGrabWorld && o.mState->mPhysicsStateCategory == PHYSICS_CATEGORY_GROUND);
    mTimeSinceLastInput = p.mIsNoInput ? mTimeSinceLastInput + p.mTimeDelta : 0.0f;
    p.mTimeSinceLastInput = mTimeSinceLastInput;

    if (p.mPrepareJump) {
        mPrepareJumpVel = p.mVelocity;
    } else {
        const Vec3 n = Normalised(p.mSurfaceVelocity);
        mPrepareJumpVel = mPrepareJumpVel + n * (-9.8f * n.y * kStep);
    }
    mFramesSpinningTheSameWay = p.mSpin * mLastSpin > 0.0f ? mFramesSpinningTheSameWay + 1 : 0;
    mLastSpin = p.mSpin;
    p.mFramesSpinningTheSameWay = mFramesSpinningTheSameWay;
    p.mPrepareJumpVel = mPrepareJumpVel;
    p.mCrouchInputDelta = p.mCrouchInput - mLastCrouchInput;
    mLastCrouchInput = p.mCrouchInput;

    mGrindManager->Update();

    if (o.mGround->mWallRideExit) mSwitch.mFramesSinceJump = 0;
    ++mSwitch.mFramesSinceJump;
    if (p.mStartJump && mAllowJump) {
        mSwitch.mFramesSinceJump = 0;
        mAllowJump = false;
    } else {
        mAllowJump = !p.mStartJump;
        p.mStartJump = false;
    }
    p.mFramesSinceJump = mSwitch.mFramesSinceJump;

    if (o.mAir->mStateTriggeredJump) {
        mFramesSinceJumpCorrect = 1;
        mStateIntendedJumpVel = o.mAir->mStateIntendedJumpVel;
    } else {
        ++mFramesSinceJumpCorrect;
    }
    p.mFramesSinceJumpCorrect = mFramesSinceJumpCorrect;
    p.mLastIntendedJumpVel = mStateIntendedJumpVel;

    p.mTrajectorySelectorReady = mTrajectorySelector->Update();
    p.mHeadingAdjustFactor = CalculateHeadingAdjustFactor();
    CheckAllowGrindLogic();
    mPhysOut->Reset();
}

void PhysicalPlayerHiLOD::Update2_SystemLogic() {
    CallTrace("PhysicalPlayerHiLOD::Update2");
    if (!HasBody() || !mAnimOutPhysIn) return;
    CheckForStateChange();
    mWipeout->ClearWipeoutRequests();
}

void PhysicalPlayerHiLOD::Update3_State() {
    CallTrace("PhysicalPlayerHiLOD::Update3");
    if (!HasBody() || !mAnimOutPhysIn) return;
    ++mSwitch.mStateCount;
    PhysicsState& state = *mSwitch.mCurrentState;
    mSkeleton->SetPredictedBoardPos(state.PredictFutureOfDeck().wAxis);
    mSkeleton->ResetPushAbort();
    mSkateboard->mAbortPush = false;
    state.Update();
    mSkateboard->DebugOutput();
    mSkateboard->UpdatePrePhysics();
    mSkateboard->StoreForceDisplacement();
    mSwitch.mStateTimer += mProcessedPhysIn->mTimeDelta;
}

void PhysicalPlayerHiLOD::Update4_PostEngineAdjust() {
    CallTrace("PhysicalPlayerHiLOD::Update4");
    if (!HasBody() || !mAnimOutPhysIn) return;
    const float dt = mProcessedPhysIn->mTimeDelta;
    if (mSkateboard->UpdatePostPhysics() == 1) mWipeout->mWipeoutRequest[WIPEOUT_BOARD_ACCELERATION] = true;
    mSkeleton->UpdatePostPhysics(dt);
    mSwitch.mCurrentState->UpdatePostPhysics();
    mSkeleton->UpdatePostPhysics_PostWipeoutCheck(dt, mWipeout->DoesPlayerRequestWipeout());
}

void PhysicalPlayerHiLOD::Update5_ProcessOutput() {
    CallTrace("PhysicalPlayerHiLOD::Update5");
    if (!HasBody() || !mAnimOutPhysIn) return;
    PhysOut& o = *mPhysOut;
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const AnimOutPhysIn& a = *mAnimOutPhysIn;
    const PhysicsState& state = *mSwitch.mCurrentState;
    const ePhysicsState type = state.GetType();

    mSkateboard->FillPhysOut(mPhysOut);
    mSkeleton->FillPhysOut(mPhysOut);
    mPumping->FillPhysOut(o);
    mGrindManager->FillPhysOut(mPhysOut);
    mTrajectorySelector->FillPhysOut(mPhysOut);
    mReckoning->FillPhysOut(o);
    mStateChanger->FillPhysOut(mPhysOut);

    o.mState->mIsManualBraking = p.mIsManualBraking;
    o.mState->mIsFootBraking = p.mIsFootBraking;
    o.mState->mIsPhysicallyPushing = p.mIsPhysicallyPushing;
    o.mState->mIsGenerallyPushing = p.mIsGenerallyPushing;
    o.mState->mIsGenerallyBraking = p.mIsGenerallyBraking;
    o.mState->mIsDebugRenderPlayer = mIActorQuery && mIActorQuery->IsLocalPlayer();
    o.mState->mStateUpdateCount = mSwitch.mStateCount;
    o.mState->mCollideWithWorldOnly = mCollideWithWorldOnly;
    o.mState->mApplyPinningOptimizations = p.mApplyPinningOptimizations;
    // A teleport between two steps was moved into the processed input by this step's start; it is
    // this step's news as much as one made inside the step (the respawn's cut of the camera). The
    // placement before the first step is where everything starts from, not a cut.
    o.mState->mHasJustTeleported = mJustTeleported || (p.mJustTeleported && mUpdateCount > 0);

    o.mAir->mIsPreparingToJump = p.mPrepareJump;
    o.mAir->mIsStartingToJump = p.mStartJump;
    o.mGround->mTurn = p.mTurn;
    o.mGround->mLastGroundPos = mGroundPos;

    o.mState->mIsWipingOut = p.mIsWipingOut;
    o.mState->mIsManual = p.mBalance != 0.0f;
    o.mState->mPhysicsState = type;
    o.mState->mPhysicsRequestsWipeout = mWipeout->DoesPlayerRequestWipeout();

    o.mSkateboardMotion->mHeadingAdjustFactor = p.mHeadingAdjustFactor;
    o.mSkateboardMotion->mSkateboardFlipped = p.mSkateboardFlipped;
    o.mSkateboardMotion->mAnimPushSpeed = p.mAnimPushSpeed;
    o.mSkateboardMotion->mIsPhysicallyPushing = p.mIsPhysicallyPushing;

    o.mAir->mIsSkateboardAirborne = type >= 200 && type <= 299 && o.mCollision->mNumWheelsInContact == 0;
    o.mState->mPhysicsStateCategory = PhysicsState::GetPhysicsCategory(type);
    o.mState->mUpdateCount = mUpdateCount;
    o.mPhysics->mTimestep = p.mTimeDelta;

    o.mSkateboardReckoning->mContactErrorDist =
        p.mIsPhysicallyPushing ? (p.mAnimPushSpeed - o.mSkateboardMotion->mSkateboardZSpeed) * p.mTimeDelta : 0.0f;

    state.FillPhysOut(mPhysOut);

    o.mGrinds->mIsGrinding = o.mGrinds->mGrindSubstate == GRIND_SUBSTATE_CONTACT ||
                             o.mGrinds->mGrindSubstate == GRIND_SUBSTATE_INVOLUNTARY_EXIT;
    o.mTrick->mCurrentAnimData = a.mTrickData;

    o.mAnimation->mInputTurn = p.mTurn;
    o.mAnimation->mInputKickturn = p.mSpin;
    o.mAnimation->mCentreOfMassToDeck =
        Dot(o.mSystemReckoning->mCentreOfMass - o.mSkateboardReckoning->mDeckPosition, o.mSystemReckoning->mUpVector);
    o.mAnimation->mIsRidingSwitch = a.mIsRidingSwitch;
    o.mAnimation->mIsRidingFakie = a.mIsRidingFakie;
    o.mAnimation->mIsRegularStance = a.mIsRegularStance;
    o.mAnimation->mIsNoInput = p.mIsNoInput;
    o.mAnimation->mTimeSinceLastInput = mTimeSinceLastInput;
    o.mAnimation->mIsGenerallyPushing = p.mIsGenerallyPushing;

    bool mongo = false, regular = false;
    if (p.mIsPhysicallyPushing) {
        mongo = p.mIsGenerallyPushingRightFoot == (a.mIsRidingSwitch == a.mIsRegularStance);
        regular = !mongo;
        if (mongo && !mPushedMongo) o.mAnimation->mPushMongo = true;
        else if (regular && !mPushedRegular) o.mAnimation->mPushRegular = true;
    }
    mPushedMongo = mongo;
    mPushedRegular = regular;

    o.mIntents->mIsGenerallyDoingCoffin = p.mIsGenerallyDoingCoffin;
    o.mIntents->mIsGenerallyGrabbing = p.mIsGrabbing;

    if (!o.mState->mPhysicsRequestedTeleport &&
        (o.mCollision->mPhysicsSurfaceType == ePhysicsSurfaceType_Unrideable ||
         o.mCollision->mSkeletonCollisionInfo.mUnrideableContact))
        o.mState->mPhysicsRequestedTeleport = true;

    ProcessIntentsForPhysOut();
    mAnimOut->FillPhysOut(mPhysOut);
    mAnimOut->Reset();
    ++mUpdateCount;
}

void PhysicalPlayerHiLOD::ProcessIntentsForPhysOut() {
    const Intents& intents = mAnimOutPhysIn->motionGraphIntents;
    mPhysOut->mIntents->mIsPushing = intents.HasIntent("PUSHING");
    mPhysOut->mIntents->mIsKickturning = intents.HasIntent("KickTurn");
}

void PhysicalPlayerHiLOD::UpdateConditioners(const PhysOutConditionerExternalInput& input) {
    CallTrace("PhysicalPlayerHiLOD::UpdateConditioners");
    if (mPhysOutConditioners && mAnimOutPhysIn) mPhysOutConditioners->UpdateAll(input);
}

float PhysicalPlayerHiLOD::CalculateHeadingAdjustFactor() const {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    TuningCurve<8> slopeGraph = OurSlopeGraph(), speedGraph = OurSpeedGraph();
    float speedRange = kOurHeadingSpeedRange;
    const Attrib::Gen::physics_heading a(kDefaultTuningCollectionKey, 0);
    if (a.GetCollectionPtr()) {
        slopeGraph = TuningCurveOf<8>(a.HeadingBySlopeGraph());
        speedGraph = TuningCurveOf<8>(a.HeadingBySpeedGraph());
        speedRange = float(a.HeadingSpeedRange());
    }
    float s = std::acos(std::clamp(p.mGroundNormal.y, -1.0f, 1.0f)) / (3.14159265f / 2.0f);
    if (!(s <= 1.2f)) s = 0.0f;  // steeper than vertical, or no number: only a downward normal
    const float slope = slopeGraph.Evaluate(s);
    const float speed = std::isfinite(speedRange) && speedRange > 0.0f ? std::clamp(std::fabs(p.mZSpeed), 0.0f, speedRange) : 0.0f;
    const float v = TuningRatio(speed, speedRange, "physics_heading HeadingSpeedRange");
    const float factor = slope * speedGraph.Evaluate(v);
    return std::isfinite(factor) ? factor : 0.0f;
}

void PhysicalPlayerHiLOD::CheckAllowGrindLogic() {
    ProcessedPhysIn& p = *mProcessedPhysIn;
    if (p.mPrepareJump) {
        mGrindIllegalCount = 0;
        mGrindStartIllegal = true;
    }
    if (p.mLateTrick || p.mStartJump) {
        mGrindIllegalCount = 0;
        mGrindStartIllegal = mGrindIllegal = true;
    }
    if (mGrindStartIllegal) {
        if (p.mNoDangerZone || (mDangerZoneLast && !p.mAnimationDangerZone)) mGrindStartIllegal = mGrindIllegal = false;
        if (mGrindIllegalCount > kGrindIllegalTimeout && !mDangerZoneLast) mGrindStartIllegal = mGrindIllegal = false;
        ++mGrindIllegalCount;
    }
    mNoDangerZoneLast = p.mNoDangerZone;
    mDangerZoneLast = p.mAnimationDangerZone;
    p.mGrindIllegal = mGrindIllegal;
    p.mGrindStartIllegal = mGrindStartIllegal;
}

void PhysicalPlayerHiLOD::GetSyncLog(SyncLog& log) const {
    if (!HasBody()) return;
    const SyncLevel level = log.GetLevel();
    if (level == SL_High) {
        mSkateboard->GetSyncLog(log);
        mSkeleton->GetSyncLog(log);
        mReckoning->GetSyncLog(log);
        mPumping->GetSyncLog(log);
        mProcessedPhysIn->GetSyncLog(log);
        mTrajectorySelector->GetSyncLog(log);
        mPhysOut->GetSyncLog(log);
    }
    if (level != SL_High && level != SL_Med) return;
    const PhysicsState& state = *mSwitch.mCurrentState;
    DoCRC(log, int32_t(state.GetType()));
    state.GetSyncLog(log);
    AddVectorToSyncLog(log, mPrepareJumpVel);
    AddVectorToSyncLog(log, mGroundPos);
    AddVectorToSyncLog(log, mGroundPosDelta);
    AddVectorToSyncLog(log, mGroundVelDamped);
    DoCRC(log, mGroundStateCount);
    DoCRC(log, mSwitch.mFramesSinceJump);
    DoCRC(log, mSwitch.mStateCount);
    DoCRC(log, mUpdateCount);
    DoCRC(log, mTimeInState);
    DoCRC(log, mSwitch.mStateTimer);
    DoCRC(log, mTimeSinceLastInput);
    DoCRC(log, mTimeOnGround);
}

bool PhysicalPlayerHiLOD::GetIsWipingOut() const { return mProcessedPhysIn && mProcessedPhysIn->mIsWipingOut; }

IPhysical::Pose* PhysicalPlayerHiLOD::GetPoseBuffer() { return mAnimOutPhysIn ? mAnimOutPhysIn->poseBuffer : nullptr; }
const IPhysical::Pose* PhysicalPlayerHiLOD::GetPoseBuffer() const {
    return mAnimOutPhysIn ? mAnimOutPhysIn->poseBuffer : nullptr;
}
IPhysical::Pose* PhysicalPlayerHiLOD::GetLocalPoseBuffer() {
    return mAnimOutPhysIn ? mAnimOutPhysIn->localPoseBuffer : nullptr;
}
const IPhysical::Pose* PhysicalPlayerHiLOD::GetLocalPoseBuffer() const {
    return mAnimOutPhysIn ? mAnimOutPhysIn->localPoseBuffer : nullptr;
}

uint32_t PhysicalPlayerHiLOD::GetFlags() const { return mIActorQuery ? mIActorQuery->GetFlags() : 0; }

int32_t PhysicalPlayerHiLOD::GetPlayerID() const { return mIActorQuery ? mIActorQuery->GetPlayerID() : -1; }

}  // namespace Vyk::Physics
