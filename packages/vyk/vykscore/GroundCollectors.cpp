#include "vykscore/GroundCollectors.h"

#include "vykscore/ScoreHolder.h"
#include "vykscore/Sequence.h"

namespace Vyk::Score {

namespace {

// The physics' grind id is not trusted: anything outside the vocabulary is no grind trick.
EScorableID TrustedGrindID(EScorableID id) { return IsValidScorableID(id) ? id : eScorableID_INVALID; }

bool IsAnnounced(const Scorable& scorable) { return scorable.IsValid() && scorable.mIsBeginningAnnounced; }

constexpr float kPumpingThreshold = 0.1f;
constexpr float kWallRideUpY = 0.65f;
constexpr int32_t kMinWheelsForRolling = 3;
constexpr uint32_t kLandingSteps = 3;  // the count includes the current step

}  // namespace

GrindCollector::GrindCollector(Physics::PhysOut* physOut, const GlobalMetrics* globalMetrics, ScoreHolder* scoreHolder)
    : Nursary(physOut, globalMetrics, scoreHolder),
      mGrindTracker(physOut, scoreHolder, mScoring2_states.GrindPointsByDistance(),
                    mScoring2_states.GrindPointsPerSecondByTime()) {
    GrindCollector::Reset();
}

void GrindCollector::Reset() {
    Nursary::Reset();
    mGrindTracker.Reset();
    mGrindScorable.Reset();
    mGrindPathedGuid = ~0ull;
    mGrindLocalGuid = ~0ull;
}

void GrindCollector::Enter() {
    Nursary::Enter();
    Reset();
}

void GrindCollector::EndGrindTrick() {
    if (mGrindScorable.IsValid() && mScoreHolder) {
        mScoreHolder->AnnounceTrickEnding(mGrindScorable);
        mScoreHolder->EndTrickGeneric(mGrindScorable.GetScorableID());
    }
    mGrindScorable.Reset();
}

void GrindCollector::Update2_TrickAnalysis() {
    const Physics::PhysOut_Filtered* filtered = mPhysOut ? mPhysOut->mFiltered : nullptr;
    const EScorableID grind = TrustedGrindID(filtered ? filtered->mGrindScorableID : eScorableID_INVALID);
    if (grind != mGrindScorable.GetScorableID()) {
        EndGrindTrick();
        if (grind != eScorableID_INVALID) {
            StartScorable(GetScorableIDString(grind), grind, 1.0f, mGrindScorable, CurrentTick(), 0.0f);
            if (mScoreHolder) mScoreHolder->AttemptToAnnounceTrickBeginning(mGrindScorable);
        }
    }
    if (filtered && filtered->mGrindPathedGuid != ~0ull) mGrindPathedGuid = filtered->mGrindPathedGuid;
    if (filtered && filtered->mGrindLocalGuid != ~0ull) mGrindLocalGuid = filtered->mGrindLocalGuid;
    if (mScoreHolder) mScoreHolder->UpdateActiveScorable(mGrindScorable);
    mGrindTracker.Update(true, IsAnnounced(mGrindScorable), mGrindScorable.mPointRateScalar,
                         mGrindScorable.GetScorableID());
    if (mScoreHolder) mScoreHolder->mTrickScore += mGrindTracker.mScore;
}

void GrindCollector::Exit(bool toScoringState) {
    if (!toScoringState) return;
    if (Physics::PhysOut_Scoring2* out = Out()) {
        out->mJustFinishedGrind = true;
        out->mFinishedGrindLength = mGrindTracker.mMetric_TotalDistance;
        out->mJustFinishedGrindPathedGuid = mGrindPathedGuid;
        out->mJustFinishedGrindLocalGuid = mGrindLocalGuid;
    }
    if (!mGrindScorable.IsValid()) return;
    mGrindTracker.ForceExitAndScore(mGrindScorable.GetScorableID(), 0.0f);
    if (mScoreHolder) mScoreHolder->AnnounceTrickEnding(mGrindScorable);
}

float GrindCollector::GetLineDecrimentFraction() const { return mScoring2_states.GrindLineDrainFraction(); }

float GrindCollector::GetMomentumDecrimentFraction() const { return mScoring2_states.GrindMomentumDrainFraction(); }

void GrindCollector::FillPhysOut() {
    if (Physics::PhysOut_Scoring2* out = Out()) {
        out->mIsInState_Grinding = true;
        out->mCurrentGrindLength = mGrindTracker.mMetric_TotalDistance;
    }
}

GroundCollector::GroundCollector(Physics::PhysOut* physOut, const GlobalMetrics* globalMetrics, ScoreHolder* scoreHolder)
    : Nursary(physOut, globalMetrics, scoreHolder),
      mPowerslideTracker(physOut, scoreHolder, mScoring2_states.PowerslidePointsByDistance(),
                         mScoring2_states.PowerslidePointsPerSecondByTime()),
      mManualTracker(physOut, scoreHolder, mScoring2_states.ManualPointsByDistance(),
                     mScoring2_states.ManualPointsPerSecondByTime()),
      mGrabTracker(physOut, scoreHolder, mScoring2_states.GroundGrabPointsByDistance(),
                   mScoring2_states.GroundGrabPointsPerSecondByTime()) {
    GroundCollector::Reset();
}

void GroundCollector::Reset() {
    Nursary::Reset();
    mPowerslideTracker.Reset();
    mManualTracker.Reset();
    mGrabTracker.Reset();
    mPowerslideScorable.Reset();
    mManualScorable.Reset();
    mGrabScorable.Reset();
    mRevertScorable.Reset();
    mPowerslideState = POWERSLIDE_STATE_NOT_POWERSLIDING;
    mReverting = false;
    mMostRecentAnimRevertType = eRevertTypeNone;
    mNumFramesOnGround = 0;
    mTotalTrickScore = 0.0f;
}

void GroundCollector::Enter() {
    Nursary::Enter();
    Reset();
}

void GroundCollector::Update2_TrickAnalysis() {
    mTotalTrickScore = 0.0f;
    mTotalTrickScore += UpdatePowerslide();
    mTotalTrickScore += UpdateRevert();
    mTotalTrickScore += UpdateGrab();
    mTotalTrickScore += UpdateManual();
    ++mNumFramesOnGround;
}

void GroundCollector::EndPowerslide() {
    if (mPowerslideState == POWERSLIDE_STATE_NOT_POWERSLIDING) return;
    if (mScoreHolder) mScoreHolder->AnnounceTrickEnding(mPowerslideScorable);
    mPowerslideState = POWERSLIDE_STATE_NOT_POWERSLIDING;
    if (Physics::PhysOut_Scoring2* out = Out()) {
        out->mRawFinishedPowerslide = mPowerslideScorable.GetScorableID();
        out->mJustFinishedPowerslide = true;
        out->mFinishedPowerslideLength = mPowerslideTracker.mMetric_TotalDistance;
    }
}

float GroundCollector::UpdatePowerslide() {
    const bool frontside = Bits().mIsFSPowerslide, backside = Bits().mIsBSPowerslide;
    float result = 0.0f;
    if (frontside || backside) {
        const ePowerslideState side = frontside ? POWERSLIDE_STATE_FRONTSIDE : POWERSLIDE_STATE_BACKSIDE;
        if (side != mPowerslideState) {
            EndPowerslide();
            const EScorableID id = frontside ? eScorableID_fspowerslide : eScorableID_bspowerslide;
            StartScorable(frontside ? kFSPowerslideAnimName : kBSPowerslideAnimName, id, 1.0f, mPowerslideScorable,
                          CurrentTick(), 0.0f);
            if (mScoreHolder) mScoreHolder->AttemptToAnnounceTrickBeginning(mPowerslideScorable);
            if (Out()) Out()->mRawStartedPowerslide = id;
            mPowerslideState = side;
        }
    } else {
        EndPowerslide();
        const float base = mPowerslideScorable.mScore;
        result = base > mPowerslideTracker.mScore ? base : mPowerslideTracker.mScore;
        // The banked points are the larger of the announced base score and the held points.
        mPowerslideTracker.ForceExitAndScore(mPowerslideScorable.GetScorableID(), base);
        mPowerslideScorable.Reset();
        mPowerslideTracker.Reset();
    }
    if (mScoreHolder) mScoreHolder->UpdateActiveScorable(mPowerslideScorable);
    mPowerslideTracker.Update(frontside || backside, IsAnnounced(mPowerslideScorable),
                              mPowerslideScorable.mPointRateScalar, mPowerslideScorable.GetScorableID());
    const float held = mPowerslideTracker.mScore;
    if (held > 0.0f && mScoreHolder) mScoreHolder->mTrickScore += held;
    return result > held ? result : held;
}

float GroundCollector::UpdateRevert() {
    if (Bits().mIsFSRevert) mMostRecentAnimRevertType = eRevertTypeFS;
    else if (Bits().mIsBSRevert) mMostRecentAnimRevertType = eRevertTypeBS;
    const bool exitedNormally = mPhysOut && mPhysOut->mState && mPhysOut->mState->mRevertExitedNormally;
    float result = 0.0f;
    if (exitedNormally && !IsRevertRunning() && mMostRecentAnimRevertType != eRevertTypeNone) {
        const bool fs = mMostRecentAnimRevertType == eRevertTypeFS;
        const EScorableID id = fs ? eScorableID_fsrevert : eScorableID_bsrevert;
        StartScorable(fs ? kFSRevertAnimName : kBSRevertAnimName, id, 1.0f, mRevertScorable, CurrentTick(), 0.0f);
        if (Out()) Out()->mRawStartedRevert = id;
    } else if (!exitedNormally && IsRevertRunning()) {
        const EScorableID id = mRevertScorable.GetScorableID();
        const float points = mScoring2_states.RevertPoints();
        if (Out()) Out()->mRawFinishedRevert = id;
        if (mScoreHolder) {
            mScoreHolder->AnnounceTrickEnding(mRevertScorable);
            mScoreHolder->EndTrick(id, points);
        }
        mRevertScorable.Reset();
        mMostRecentAnimRevertType = eRevertTypeNone;
        result = points;
    }
    mReverting = exitedNormally;
    if (mScoreHolder) mScoreHolder->UpdateActiveScorable(mRevertScorable);
    return result;
}

bool GroundCollector::IsStoppedByConnectorRule(const TimedScorer& tracker, const Scorable& scorable) const {
    if (mManualsAreConnectors || !tracker.mInState || !scorable.mIsBeginningAnnounced) return false;
    const Sequence* sequence = mScoreHolder ? mScoreHolder->mSequence : nullptr;
    if (!sequence || sequence->mTrickCount == 0 || mTotalTrickScore >= 0.0001f) return false;
    return !IsRevertRunning() && !Bits().mIsTrick;
}

float GroundCollector::UpdateGrab() {
    bool grabbing = Bits().mIsGrabbing && mAnimAnalysis.mFilteredScorableID == eScorableID_coffin;
    if (Bits().mIsGrabbing && !grabbing) {
        mAnimAnalysis.mAnimTrickData.mAnimTrickBits.mIsGrabbing = 0;
        mAnimAnalysis.mFilteredScorableID = eScorableID_INVALID;
    }
    if (grabbing && IsStoppedByConnectorRule(mGrabTracker, mGrabScorable)) grabbing = false;
    const EScorableID filtered = mAnimAnalysis.mFilteredScorableID;
    const uint32_t tick = CurrentTick();
    if (grabbing && mGrabTracker.mInState) {
        if (IsValidScorableID(filtered) && filtered != mGrabScorable.GetScorableID()) {
            mGrabTracker.ForceExitAndScore(mGrabScorable.GetScorableID(), 0.0f);
            if (mScoreHolder) mScoreHolder->AnnounceTrickEnding(mGrabScorable);
            StartScorable(mAnimAnalysis.mAnimTrickData.mName2, filtered, 1.0f, mGrabScorable, tick, 0.0f);
        }
    } else if (grabbing) {
        if (IsValidScorableID(filtered))
            StartScorable(mAnimAnalysis.mAnimTrickData.mName2, filtered, 1.0f, mGrabScorable, tick, 0.0f);
    } else if (mGrabTracker.mInState) {
        if (mScoreHolder) mScoreHolder->AnnounceTrickEnding(mGrabScorable);
        mGrabTracker.ForceExitAndScore(mGrabScorable.GetScorableID(), 0.0f);
        mGrabScorable.Reset();
        mGrabTracker.Reset();
    }
    if (mScoreHolder) mScoreHolder->UpdateActiveScorable(mGrabScorable);
    mGrabTracker.Update(grabbing, grabbing && IsAnnounced(mGrabScorable), mGrabScorable.mPointRateScalar,
                        mGrabScorable.GetScorableID());
    const float held = mGrabTracker.mScore;
    if (held > 0.0f && mScoreHolder) mScoreHolder->mTrickScore += held;
    return held > 0.0f ? held : 0.0f;
}

void GroundCollector::EndManual() {
    if (Physics::PhysOut_Scoring2* out = Out()) {
        out->mRawFinishedManual = mManualScorable.GetScorableID();
        out->mJustFinishedManual = true;
        out->mFinishedManualLength = mManualTracker.mMetric_TotalDistance;
    }
    if (mScoreHolder) mScoreHolder->AnnounceTrickEnding(mManualScorable);
}

float GroundCollector::UpdateManual() {
    const bool exitedRevert = mPhysOut && mPhysOut->mState && mPhysOut->mState->mRevertExitedNormally;
    bool wanting = (Bits().mIsNoseManual || Bits().mIsTailManual) && !exitedRevert;
    const bool scoring = IsAnnounced(mManualScorable);
    const float deckSpeed = mPhysOut && mPhysOut->mSkateboardMotion ? mPhysOut->mSkateboardMotion->mDeckSpeed : 0.0f;
    const bool fast = deckSpeed > float(mScoring2_general.ManualMinDeckSpeed());
    const bool inSequence = mScoreHolder && mScoreHolder->mSequence && mScoreHolder->mSequence->mInSequence;
    if (!fast && !scoring && !inSequence) wanting = false;
    if (wanting && IsStoppedByConnectorRule(mManualTracker, mManualScorable)) wanting = false;
    mManualTracker.Update(wanting, scoring && fast, mManualScorable.mPointRateScalar, mManualScorable.GetScorableID());
    const float held = mManualTracker.mScore;
    if (held > 0.0f && mScoreHolder) mScoreHolder->mTrickScore += held;
    if (mManualTracker.mJustEnteredState) {
        const bool nose = Bits().mIsNoseManual;
        const EScorableID id = nose ? eScorableID_nosemanual : eScorableID_tailmanual;
        StartScorable(nose ? kNoseManualAnimName : kTailManualAnimName, id, 1.0f, mManualScorable, CurrentTick(), 0.0f);
        if (Out()) Out()->mRawStartedManual = id;
    } else if (mManualTracker.mJustExitedState) {
        EndManual();
        mManualScorable.Reset();
        mManualTracker.Reset();
    }
    if (mScoreHolder) mScoreHolder->UpdateActiveScorable(mManualScorable);
    return held > 0.0f ? held : 0.0f;
}

void GroundCollector::Exit(bool toScoringState) {
    if (!toScoringState) return;
    if (mPowerslideState != POWERSLIDE_STATE_NOT_POWERSLIDING) {
        EndPowerslide();
        mPowerslideTracker.ForceExitAndScore(mPowerslideScorable.GetScorableID(), mPowerslideScorable.mScore);
    }
    if (mManualTracker.mInState) {
        EndManual();
        mManualTracker.ForceExitAndScore(mManualScorable.GetScorableID(), 0.0f);
    }
    if (IsRevertRunning() && mScoreHolder) mScoreHolder->AnnounceTrickEnding(mRevertScorable);
    if (mGrabTracker.mInState) {
        if (mScoreHolder) mScoreHolder->AnnounceTrickEnding(mGrabScorable);
        mGrabTracker.ForceExitAndScore(mGrabScorable.GetScorableID(), 0.0f);
    }
}

bool GroundCollector::IsWallRiding() const {
    if (!mPhysOut || !mPhysOut->mSkateboardReckoning) return false;
    return mPhysOut->mSkateboardReckoning->mEffectiveTransform.yAxis.y < kWallRideUpY;
}

bool GroundCollector::IsActivitySequenceWorthy(bool inSequence) const {
    const Physics::AnimOutTrickData::AnimTrickBits& bits = Bits();
    if (mTotalTrickScore > 0.0f || IsRevertRunning()) return true;
    if (inSequence && (bits.mIsFSRevert || bits.mIsBSRevert)) return true;
    if (bits.mIsTrick || IsAnnounced(mGrabScorable) || mPowerslideScorable.IsValid()) return true;
    if (!inSequence) return false;
    const int32_t wheels = mPhysOut && mPhysOut->mCollision ? mPhysOut->mCollision->mNumWheelsInContact : 0;
    const bool sequenceHoldsTrick = mScoreHolder && mScoreHolder->mSequence && mScoreHolder->mSequence->mTrickCount > 0;
    if (wheels < kMinWheelsForRolling && !(!mManualsAreConnectors && sequenceHoldsTrick)) return true;
    if (mNumFramesOnGround < kLandingSteps) return true;
    const float pumping = mPhysOut && mPhysOut->mGround ? mPhysOut->mGround->mPumpingAcceleration : 0.0f;
    return pumping > kPumpingThreshold || IsWallRiding();
}

float GroundCollector::GetLineDecrimentFraction() const {
    return mTotalTrickScore > 0.0f ? float(mScoring2_states.GroundLineDrainFraction()) : 1.0f;
}

float GroundCollector::GetMomentumDecrimentFraction() const {
    return mTotalTrickScore > 0.0f ? float(mScoring2_states.GroundMomentumDrainFraction()) : 1.0f;
}

void GroundCollector::FillPhysOut() {
    if (Physics::PhysOut_Scoring2* out = Out()) {
        out->mIsInState_Ground = true;
        out->mManualLength = mManualTracker.mMetric_TotalDistance;
        out->mPowerslideLength = mPowerslideTracker.mMetric_TotalDistance;
    }
}

}  // namespace Vyk::Score
