#include "vykscore/ScoreModule.h"

#include <cmath>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "physout/PhysOut.h"
#include "physout/PhysOutConditionerExternalInput.h"
#include "vykscore/AirCollector.h"
#include "vykscore/GlobalMetrics.h"
#include "vykscore/GroundCollectors.h"
#include "vykscore/Nursary.h"
#include "vykscore/ScoreHolder.h"
#include "vykscore/ScoringMeter.h"
#include "vykscore/Sequence.h"
#include "vykscore/WholeNumbers.h"
#include "vykscore/WipeoutScorer.h"

namespace Vyk::Score {

namespace {

using Physics::eFilteredPhysicsState;

constexpr float kModuleStepsPerSecond = 60.0f;
// The momentum multiplier above which a finished sequence also stokes the line timer.
constexpr float kStokeLineAboveMultiplier = 1.01f;

template <typename T, typename... Args> T* MakePart(const char* tag, Args&&... args) {
    return new (dizov::kMemCategory_Physics, tag, 0) T(args...);
}

}  // namespace

ScoreModule::ScoreModule(Physics::PhysOut* physOut)
    : mPhysOut(physOut),
      mScoring2_states(kScoringTuningCollectionKey, 0),
      mScoring2_general(kScoringTuningCollectionKey, 0) {
    mGlobalMetrics = MakePart<GlobalMetrics>("Score::GlobalMetrics", physOut);
    mScoreHolder = MakePart<ScoreHolder>("Score::ScoreHolder", physOut, mGlobalMetrics);
    mAirCollector = MakePart<AirCollector>("Score::AirCollector", physOut, mGlobalMetrics, mScoreHolder);
    mGrindCollector = MakePart<GrindCollector>("Score::GrindCollector", physOut, mGlobalMetrics, mScoreHolder);
    mGroundCollector = MakePart<GroundCollector>("Score::GroundCollector", physOut, mGlobalMetrics, mScoreHolder);
    mOtherCollector = MakePart<OtherCollector>("Score::OtherCollector", physOut, mGlobalMetrics, mScoreHolder);
    mLineTimer = MakePart<LineTimer>("Score::LineTimer", physOut);
    mMomentumMeter = MakePart<MomentumMeter>("Score::MomentumMeter", physOut);
    mWipeoutScorer = MakePart<HoM::WipeoutScorer>("Score::HoM::WipeoutScorer", physOut);
    mCurrentCollector = mOtherCollector;
    Reset();
}

ScoreModule::~ScoreModule() {
    dizov::Delete(mWipeoutScorer);
    dizov::Delete(mMomentumMeter);
    dizov::Delete(mLineTimer);
    dizov::Delete(mOtherCollector);
    dizov::Delete(mGroundCollector);
    dizov::Delete(mGrindCollector);
    dizov::Delete(mAirCollector);
    dizov::Delete(mScoreHolder);
    dizov::Delete(mGlobalMetrics);
}

void ScoreModule::Reset() {
    mScoreHolder->Reset();
    mGlobalMetrics->Reset();
    mAirCollector->Reset();
    mGrindCollector->Reset();
    mGroundCollector->Reset();
    mOtherCollector->Reset();
    mLineTimer->Reset();
    mMomentumMeter->Reset();
    mCurrentCollector = mOtherCollector;
    mCurrentCollector->Enter();
    mRawScorableID = eScorableID_INVALID;
    mFilteredPhysState = Physics::FILTERED_PHYSICS_STATE_TELEPORT;
    mPositionLastFrame = {0.0f, 0.0f, 0.0f};
    mNumFramesGroundSequenceMaintainsLine = 0;
    mJustEnteredWipeout = false;
    mResetSequence = false;
    mIsMultiplierActive = false;
    mSkaterHasBeenOnGround = false;
    if (mPhysOut && mPhysOut->mScoring2) mPhysOut->mScoring2->mHasBeenReset = true;
}

float ScoreModule::GetActiveMultiplier() const { return mIsMultiplierActive ? mMomentumMeter->GetMultiplier() : 1.0f; }

uint32_t ScoreModule::GetGroundHoldLimit() const {
    return WholeUInt(kModuleStepsPerSecond * float(mScoring2_states.GroundSequenceHoldsLineSeconds()));
}

bool ScoreModule::InSequence() const { return mScoreHolder->mSequence && mScoreHolder->mSequence->mInSequence; }

void ScoreModule::Update(const Physics::PhysOutConditionerExternalInput& input) {
    if (!mPhysOut || !mPhysOut->mScoring2 || !mPhysOut->mState || !mPhysOut->mFiltered) return;
    if (input.mResetScoring) Reset();
    const bool wasScoringActive = mSkaterHasBeenOnGround;
    DigestExternalInput(input);
    mGlobalMetrics->Update();
    mScoreHolder->StartUpdate();
    ManageCurrentCollector();
    UpdateCurrentCollector();
    mWipeoutScorer->Update();
    if (mScoreHolder->CheckForAirSequenceReward()) RewardAirSequence();
    UpdateLineTimer();
    mMomentumMeter->Decriment(mCurrentCollector->GetMomentumDecrimentFraction(), false);
    CheckSequence();
    CheckLine();
    FillPhysOut();

    const Physics::Vec3 deck =
        mPhysOut->mSkateboardReckoning ? mPhysOut->mSkateboardReckoning->mDeckPosition : Physics::Vec3{0.0f, 0.0f, 0.0f};
    if (wasScoringActive && !mPhysOut->mState->mIsWipingOut &&
        mPhysOut->mFiltered->mFilteredPhysicsState != Physics::FILTERED_PHYSICS_STATE_TELEPORT) {
        const Physics::Vec3 d{deck.x - mPositionLastFrame.x, deck.y - mPositionLastFrame.y, deck.z - mPositionLastFrame.z};
        mPhysOut->mScoring2->mDistanceTravelledThisFrame = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    }
    mPositionLastFrame = deck;
}

void ScoreModule::DigestExternalInput(const Physics::PhysOutConditionerExternalInput& input) {
    mGlobalMetrics->DigestExternalInput(input);
    mGroundCollector->SetManualsAreConnectors(input.mManualsAreConnectors);
    mResetSequence = input.mResetSequence && InSequence();
    mIsMultiplierActive = input.mIsMultiplierActive;
    Sequence* sequence = mScoreHolder->mSequence;
    if (!sequence) return;
    for (int slot = 0; slot < kNumTrickPatternSlots; ++slot) {
        if (input.mActivateTrickPatterns[slot])
            sequence->ActivateTrickPattern(slot, input.mTrickPatterns[slot]);
        else if (input.mDeactivateTrickPatterns[slot])
            sequence->DeactivateTrickPattern(slot);
    }
}

eFilteredPhysicsState ScoreModule::CalculateFilteredPhysicsState() {
    if (mPhysOut->mState->mPhysicsRequestedTeleport) return Physics::FILTERED_PHYSICS_STATE_WIPEOUT;
    eFilteredPhysicsState s = mPhysOut->mFiltered->mFilteredPhysicsState;
    const int32_t wheels = mPhysOut->mCollision ? mPhysOut->mCollision->mNumWheelsInContact : 0;
    const bool contact =
        (s == Physics::FILTERED_PHYSICS_STATE_GROUND && wheels > 0) || s == Physics::FILTERED_PHYSICS_STATE_GRIND;
    if (contact && !mSkaterHasBeenOnGround) {
        mPhysOut->mScoring2->mJustReactivatedScoring = true;
        mSkaterHasBeenOnGround = true;
    }
    if (!mSkaterHasBeenOnGround && s != Physics::FILTERED_PHYSICS_STATE_WIPEOUT) return Physics::FILTERED_PHYSICS_STATE_TELEPORT;
    if (s != mFilteredPhysState && mPhysOut->mTrick) {
        // An animation that outlasts the physics' change keeps its trick in the collector it began in.
        const EScorableID id = AnimNameToScorableID(mPhysOut->mTrick->mCurrentAnimData.mName);
        if (IsValidScorableID(id)) {
            const EScorableIDCategory category = GetScorableIDCategory(id);
            if (s == Physics::FILTERED_PHYSICS_STATE_GROUND && mFilteredPhysState == Physics::FILTERED_PHYSICS_STATE_AIR &&
                category == eScorableIDCategory_FLIPS)
                s = Physics::FILTERED_PHYSICS_STATE_AIR;
            else if (s == Physics::FILTERED_PHYSICS_STATE_AIR &&
                     mFilteredPhysState == Physics::FILTERED_PHYSICS_STATE_GROUND && category == eScorableIDCategory_GROUND)
                s = Physics::FILTERED_PHYSICS_STATE_GROUND;
        }
    }
    return s;
}

void ScoreModule::ManageCurrentCollector() {
    const eFilteredPhysicsState s = CalculateFilteredPhysicsState();
    if (s != mFilteredPhysState) {
        mJustEnteredWipeout = s == Physics::FILTERED_PHYSICS_STATE_WIPEOUT;
        mPhysOut->mScoring2->mWipeoutInterruptedTrick =
            mJustEnteredWipeout && mCurrentCollector->IsActivitySequenceWorthy(InSequence());
        Nursary* next = mOtherCollector;
        if (s == Physics::FILTERED_PHYSICS_STATE_AIR)
            next = mAirCollector;
        else if (s == Physics::FILTERED_PHYSICS_STATE_GRIND)
            next = mGrindCollector;
        else if (s == Physics::FILTERED_PHYSICS_STATE_GROUND)
            next = mGroundCollector;
        mCurrentCollector->Exit(next != mOtherCollector);
        mCurrentCollector = next;
        mCurrentCollector->Enter();
    } else {
        if (mResetSequence) mCurrentCollector->ResetSequence();
        mJustEnteredWipeout = false;
    }
    mFilteredPhysState = s;
}

void ScoreModule::UpdateCurrentCollector() {
    mCurrentCollector->Update1_Common();
    mCurrentCollector->Update2_TrickAnalysis();
    const EScorableID raw = mPhysOut->mScoring2->mRawScorableID;
    if (raw != mRawScorableID) {
        if (mRawScorableID != eScorableID_INVALID) mPhysOut->mScoring2->mRawScorableEnded = mRawScorableID;
        if (raw != eScorableID_INVALID) mPhysOut->mScoring2->mRawScorableStarted = raw;
    }
    mRawScorableID = raw;
}

void ScoreModule::RewardAirSequence() {
    if (!mScoreHolder->mAirSequenceRewardPending) return;
    float factor = 1.0f;
    const Physics::PhysOut_Animation* animation = mPhysOut->mAnimation;
    const bool isSwitch = animation && animation->mIsRidingSwitch;
    const bool isFakie = animation && animation->mIsRidingFakie;
    if (isSwitch && !isFakie) factor *= mScoring2_states.LandedSwitchFactor();
    if (isFakie && !isSwitch) factor *= mScoring2_states.LandedFakieFactor();
    if (mCurrentCollector == mGrindCollector) factor *= mScoring2_states.LandedGrindFactor();
    if (mCurrentCollector == mGroundCollector && mGroundCollector->IsManualling())
        factor *= mScoring2_states.LandedManualFactor();
    mScoreHolder->RewaredAirSequence(factor);
}

void ScoreModule::UpdateLineTimer() {
    const bool onGround = mCurrentCollector == mGroundCollector;
    const bool hold = InSequence() && (!onGround || mNumFramesGroundSequenceMaintainsLine < GetGroundHoldLimit());
    const bool held = mLineTimer->Decriment(mCurrentCollector->GetLineDecrimentFraction(), hold);
    if (held && onGround)
        ++mNumFramesGroundSequenceMaintainsLine;
    else
        mNumFramesGroundSequenceMaintainsLine = 0;
}

void ScoreModule::CheckSequence() {
    bool worthy = false;
    float factor = 1.0f;
    if (mJustEnteredWipeout) {
        mScoreHolder->Wipeout();
        factor = mScoring2_general.WipeoutSequenceFactor();
    } else {
        worthy = mCurrentCollector->IsActivitySequenceWorthy(InSequence());
    }
    Sequence* sequence = mScoreHolder->mSequence;
    if (!sequence) return;
    sequence->Update(worthy, mResetSequence);
    if (!sequence->mJustFinishedSequence) return;
    RewardAirSequence();
    float points = mScoreHolder->GetSequenceScore();
    if (factor < 1.0f) points *= factor;
    const float multiplier = GetActiveMultiplier();  // before this sequence feeds the meter
    if (mIsMultiplierActive) {
        mMomentumMeter->EndSequence(points);
        if (mMomentumMeter->GetMultiplier() > kStokeLineAboveMultiplier) mLineTimer->StokeWithPoints(points);
    }
    const bool lineOn = mIsMultiplierActive && mLineTimer->GetPoints() > 0.0f;
    mScoreHolder->EndSequence(lineOn, multiplier * points);
}

void ScoreModule::CheckLine() {
    if (mJustEnteredWipeout || mLineTimer->JustReachedZero()) {
        mPhysOut->mScoring2->mLineTimerFinished = true;
        mLineTimer->Reset();
        mMomentumMeter->EndLine();
        mScoreHolder->EndLine();
    } else if (mLineTimer->GetSecondsRemaining() <= 0.0f) {
        mScoreHolder->EndLine();
    }
}

void ScoreModule::FillPhysOut() {
    mCurrentCollector->FillPhysOut();
    mGlobalMetrics->FillPhysOut();
    mScoreHolder->FillPhysOut();
    Physics::PhysOut_Scoring2& out = *mPhysOut->mScoring2;
    out.mLineTimerSeconds = mLineTimer->GetSecondsRemaining();
    out.mLineTimerPoints = WholeInt(mLineTimer->GetPoints());
    out.mPreMultipliedHUDSequenceScore =
        WholeInt((mScoreHolder->mTrickScore + mScoreHolder->GetSequenceScore()) * GetActiveMultiplier());
    out.mMomentumMeterSeconds = mMomentumMeter->GetSecondsRemaining();
    out.mMomentumMeterPoints = WholeInt(mMomentumMeter->GetPoints());
    out.mMomentumMeterFinished = mMomentumMeter->JustReachedZero();
    out.mMomentumMeterMultiplier = mMomentumMeter->GetMultiplier();
    out.mJustWipedOut = mJustEnteredWipeout;
}

}  // namespace Vyk::Score
