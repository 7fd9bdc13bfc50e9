#include "physsystems/GrindManager.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "physdata/ProcessedPhysIn.h"
#include "physgrindcollision/GrindCollision.h"
#include "physgrindcollision/GrindGeometry.h"
#include "physout/PhysOut.h"
#include "physskateboard/Skateboard.h"
#include "physstates_base/PhysicalPlayerStateChanger.h"
#include "physsystems/GrindBalance.h"
#include "physsystems/GrindControls.h"
#include "physsystems/GrindEngagement.h"
#include "physsystems/GrindInvestigator.h"
#include "physsystems/GrindJumper.h"
#include "physsystems/GrindMaterialsManager.h"
#include "physsystems/GrindUtils.h"
#include "physsystems/PhysSystemsTuning.h"
#include "platform/os/OSReport.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Physics {

namespace fpu = zt::math::fpu;

namespace {

const GrindManagerTuning kManagerDefaults{
    .mFrictionVsTimeGraph = {{0.0f, 1.0f, 2.0f, 4.0f}, {0.1f, 0.1f, 0.12f, 0.15f}},
    .mCopingReliefVerticalGraph = {{0.0f, 1.0f, 2.0f, 4.0f}, {0.0f, 0.1f, 0.2f, 0.3f}},
    .mCopingReliefAlongGraph = {{0.0f, 2.0f, 4.0f, 8.0f}, {1.0f, 1.0f, 0.5f, 0.0f}},
};

// Running out of physics memory for a grind part is fatal, as for the skater's other parts.
template <typename T, typename... Args> T* NewPhysics(const char* tag, Args&&... args) {
    T* object = new (dizov::kMemCategory_Physics, tag, 0) T(static_cast<Args&&>(args)...);
    if (!object) OSPanic(__FILE__, __LINE__, "grind manager: no memory for %s", tag);
    return object;
}

template <typename T> void DeletePhysics(T*& object) {
    dizov::Delete(object);
    object = nullptr;
}

int32_t FlickerScoreOf(ePhysicsState state) {
    switch (state) {
    case PHYSICS_STATE_GRIND_BOARDSLIDE:
    case PHYSICS_STATE_GRIND_TIPSLIDE:
    case PHYSICS_STATE_GRIND_BACKSLASH: return GrindManager::kSlideFlickerScore;
    case PHYSICS_STATE_GRIND_5_O: return GrindManager::k5_OFlickerScore;
    default: return 0;
    }
}

}  // namespace

const GrindManagerTuning& DefaultGrindManagerTuning() { return kManagerDefaults; }

GrindManagerTuning GrindManagerTuningFromAttributes() {
    GrindManagerTuning t = kManagerDefaults;
    const Attrib::Gen::physics_grinds a(kDefaultTuningCollectionKey, 0);
    if (!a.GetCollectionPtr()) return t;
    Attrib::Gen::PointGraph4 g4;
    if (a.FrictionVsTimeGraph(g4)) t.mFrictionVsTimeGraph = TuningCurveOf<4>(g4);
    if (a.CopingReliefVerticalGraph(g4)) t.mCopingReliefVerticalGraph = TuningCurveOf<4>(g4);
    if (a.CopingReliefAlongGraph(g4)) t.mCopingReliefAlongGraph = TuningCurveOf<4>(g4);
    return t;
}

GrindManager::GrindManager(ProcessedPhysIn* processedPhysIn, Skateboard* skateboard, Wipeout* wipeout,
                           PhysicalPlayerStateChanger* stateChanger, TrajectorySelector* trajectorySelector,
                           const GrindManagerTuning& tuning)
    : GrindManager(processedPhysIn, skateboard, wipeout, stateChanger, trajectorySelector) {
    mHasFixedTuning = true;
    mFixedTuning = mStepTuning = tuning;
}

GrindManager::GrindManager(ProcessedPhysIn* processedPhysIn, Skateboard* skateboard, Wipeout* wipeout,
                           PhysicalPlayerStateChanger* stateChanger, TrajectorySelector* trajectorySelector)
    : mProcessedPhysIn(processedPhysIn), mSkateboard(skateboard), mStateChanger(stateChanger),
      mStepTuning(kManagerDefaults) {
    mCollision = NewPhysics<GrindCollision>("GrindCollision", processedPhysIn);
    mMaterialsManager =
        NewPhysics<GrindMaterialsManager>("GrindMaterialsManager", processedPhysIn, skateboard, mCollision, trajectorySelector);
    mInvestigator = NewPhysics<GrindInvestigator>("GrindInvestigator", processedPhysIn, skateboard, mCollision);
    mBalance = NewPhysics<GrindBalance>("GrindBalance", processedPhysIn);
    mEngagement = NewPhysics<GrindEngagement>("GrindEngagement", processedPhysIn, wipeout);
    mControls = NewPhysics<GrindControls>("GrindControls", processedPhysIn);
    mGrindJumper = NewPhysics<GrindJumper>("GrindJumper", processedPhysIn, skateboard);
    mInvestigation.mIsGrindPossible = false;
}

GrindManager::~GrindManager() {
    DeletePhysics(mMaterialsManager);
    DeletePhysics(mCollision);
    DeletePhysics(mInvestigator);
    DeletePhysics(mBalance);
    DeletePhysics(mEngagement);
    DeletePhysics(mControls);
    DeletePhysics(mGrindJumper);
}

GrindManagerTuning GrindManager::Tuning() const {
    return mHasFixedTuning ? mFixedTuning : GrindManagerTuningFromAttributes();
}

void GrindManager::Update() {
    mStepTuning = Tuning();
    mInvestigation.Reset();
    MonitorStateFlickering();
    UpdateGrindPermission();
    UpdateTimeInGrind();
    mCollision->FindNearbyPrimitives();
    mMaterialsManager->Update();
    mInvestigation = mInvestigator->Update(mGrindForbidden);
    mInvestigation.mFrictionTimeScalar = mStepTuning.mFrictionVsTimeGraph.Evaluate(mTimeInGrind);
    const IIsland& island = *mSkateboard->GetPhysicsIsland();
    if (mInvestigation.mIsGrindPossible) {
        mInvestigation.mGrindGeometry = GrindGeometryAnalyzer::CalcGrindGeometry(
            mInvestigation.mGrindPrimitive, mInvestigation.mPrimitiveLocation, island);
        // The balance runs later in this step: its lean is still last step's.
        mInvestigator->TweakForGeometry(mInvestigation, mBalance->mExitTiltAngleDeg, mBalance->mHighSideDir);
    }
    ManageCopingAssistance();
    mBalance->Update(mInvestigation, island);
    mEngagement->Update(mInvestigation);
    mControls->UpdateControls(mInvestigation);
    mGrindJumper->Update(mInvestigation);
    mProcessedPhysIn->mGrindInvestigation = mInvestigation;
}

void GrindManager::MonitorStateFlickering() {
    const ePhysicsState state = mProcessedPhysIn->mPhysicsState;
    if (state != mFlickerState) {
        mStateFlickerScore += FlickerScoreOf(state);
        mFlickerState = state;
    }
    mStateFlickerScore = std::max(mStateFlickerScore - 1, 0);
    mTooMuchStateFlickering = mStateFlickerScore > kMaxStateFlickerScore;
}

void GrindManager::UpdateGrindPermission() {
    mFlickerAvoidGrindFrames =
        mTooMuchStateFlickering ? kFlickerAvoidGrindFrames : std::max(mFlickerAvoidGrindFrames - 1, 0);
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    mGrindForbidden = in.mIsGenerallyBraking || in.mIsGenerallyPushing || in.mGrindIllegal || in.mAnimationDangerZone ||
                      mFlickerAvoidGrindFrames > 0 || (mStateChanger && mStateChanger->WouldPreventGrind()) ||
                      (in.mGrindStartIllegal && in.mPhysicsCategory != PHYSICS_CATEGORY_GRIND);
}

void GrindManager::UpdateTimeInGrind() {
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    if (in.mPhysicsCategory == PHYSICS_CATEGORY_GRIND || in.mPhysicsState == PHYSICS_STATE_NONSPECIFIC)
        mTimeInGrind += in.mTimeDelta;
    else
        mTimeInGrind = 0.0f;
}

void GrindManager::ManageCopingAssistance() {
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    if (mInvestigation.mIsGrindPossible && in.mPhysicsCategory == PHYSICS_CATEGORY_GROUND) {
        const auto& tangent = mInvestigation.mPrimitiveTangent;
        if (GrindUtils::CalcVerticalApproach(tangent, in.mVelocity) > kCopingMinVerticalApproach) {
            mGravityReliefTimer = mStepTuning.mCopingReliefVerticalGraph.Evaluate(in.mVelocity.y) *
                                  mStepTuning.mCopingReliefAlongGraph.Evaluate(std::fabs(fpu::Dot(tangent, in.mVelocity)));
        }
    }
    mGravityReliefTimer = std::max(mGravityReliefTimer - in.mTimeDelta, 0.0f);
    mInvestigation.mGravityReliefTimer = mGravityReliefTimer;
}

void GrindManager::FillPhysOut(PhysOut* out) const {
    mGrindJumper->FillPhysOut(out);
    out->mGrinds->mHangPrimitiveExists = mInvestigation.mHangPrimitiveExists;
}

}  // namespace Vyk::Physics
