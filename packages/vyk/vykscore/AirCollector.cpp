#include "vykscore/AirCollector.h"

#include <cmath>

#include "vykmath/GameMath.h"
#include "vykscore/GlobalMetrics.h"
#include "vykscore/ScoreHolder.h"
#include "vykscore/ScoringTuning.h"
#include "vykscore/Sequence.h"
#include "vykscore/WholeNumbers.h"

namespace Vyk::Score {

namespace {

using Physics::Vec3;
namespace fpu = zt::math::fpu;

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr int32_t kSequenceWorthyAirFrames = 5;  // an air longer than this holds a sequence
constexpr float kMinCrossSquared = 1e-12f;       // below it the axis and the reference are parallel

Vec3 Row(const Physics::Affine& m, int row) { return row == 0 ? m.xAxis : (row == 1 ? m.yAxis : m.zAxis); }

bool IsCategory(const Scorable& scorable, EScorableIDCategory category) {
    return scorable.IsValid() && GetScorableIDCategory(scorable.GetScorableID()) == category;
}

EScorableID IdOf(const Scorable& scorable) { return scorable.IsValid() ? scorable.GetScorableID() : eScorableID_INVALID; }

}  // namespace

void RotationTracker::Reset(const Physics::Affine& matrix) {
    mLastFrameMatrix = matrix;
    mAccumulatedAngleRadians = 0.0f;
}

void RotationTracker::Update(const Physics::Affine& matrix) {
    float a = CalculateRotation(matrix);
    if (a > kPi) a -= kTwoPi;
    else if (a < -kPi) a += kTwoPi;
    if (std::isfinite(a)) mAccumulatedAngleRadians += a;
    mLastFrameMatrix = matrix;
}

float RotationTracker::CalculateRotation(const Physics::Affine& matrix) const {
    int axisRow = 1, referenceRow = 2;
    if (mRotationType == eRotationTypeRoll) axisRow = 2, referenceRow = 1;
    else if (mRotationType == eRotationTypePitch) axisRow = 0, referenceRow = 1;
    const Vec3 a = Row(mLastFrameMatrix, axisRow);
    const Vec3 r = Row(mLastFrameMatrix, referenceRow);
    const Vec3 n = Row(matrix, referenceRow);
    const Vec3 p = fpu::Cross(a, n);
    // Parallel axis and new reference: the plane across the axis is undefined, so no turn.
    if (!(fpu::Dot(p, p) > kMinCrossSquared)) return 0.0f;
    const Vec3 q = Math::NormalizeSafe(fpu::Cross(Math::NormalizeSafe(p), a));
    if (fpu::Dot(q, r) < 0.0f) return 0.0f;
    return Math::AngleBetweenVectors(q, r, a);
}

int32_t RoundAngle(float angleDegrees, float slackDegrees, float unitDegrees) {
    if (!(unitDegrees > 0.0f)) return 0;
    const int32_t whole = WholeInt((std::fabs(angleDegrees) + slackDegrees) / unitDegrees);
    const int32_t count = whole < 0 ? 0 : whole;
    return angleDegrees < 0.0f ? -count : count;
}

AirCollector::AirCollector(Physics::PhysOut* physOut, const GlobalMetrics* globalMetrics, ScoreHolder* scoreHolder)
    : Nursary(physOut, globalMetrics, scoreHolder) {
    AirCollector::Reset();
}

const Physics::Affine& AirCollector::SkeletonRoot() const {
    static const Physics::Affine kIdentity = Physics::IdentityAffine();
    return mPhysOut && mPhysOut->mSkeleton ? mPhysOut->mSkeleton->mSkeletonRootMatrix : kIdentity;
}

const Physics::Affine& AirCollector::BoardTransform() const {
    static const Physics::Affine kIdentity = Physics::IdentityAffine();
    return mPhysOut && mPhysOut->mSkateboardReckoning ? mPhysOut->mSkateboardReckoning->mTransform : kIdentity;
}

Vec3 AirCollector::DeckPosition() const {
    return mPhysOut && mPhysOut->mSkateboardReckoning ? mPhysOut->mSkateboardReckoning->mDeckPosition
                                                      : Vec3{0.0f, 0.0f, 0.0f};
}

float AirCollector::TimeStep() const { return mPhysOut && mPhysOut->mPhysics ? mPhysOut->mPhysics->mTimestep : 0.0f; }

void AirCollector::AddTrickScore(float points) {
    if (mScoreHolder) mScoreHolder->mTrickScore += points;
}

void AirCollector::Reset() {
    Nursary::Reset();
    mTakeoffDeckPos = DeckPosition();
    mTakeoffNormal = mGlobalMetrics ? mGlobalMetrics->mTakeoffNormal : Vec3{0.0f, 1.0f, 0.0f};
    mTakeoffAltitude = mTakeoffDeckPos.y;
    mHighestAltitude = mTakeoffDeckPos.y;
    mMetric_HorizontalDistance = mMetric_HeightToPeak = mMetric_TotalHeightGain = 0.0f;
    mTotalTrickPoints = 0.0f;
    mAirGrabTime = 0.0f;
    mPlayerSpinTracker.Reset(SkeletonRoot());
    mBoardSpinTracker.Reset(BoardTransform());
    mIsAccumulatingBothBoardAndPlayerSpin = true;
    mTrickCount = 0;
    mTweakedGrabSequenceCount = 0;
    mMetric_PlayerSpin180Count = 0;
    mMetric_NumPlayerFlips = 0;
    mAirFrames = 0;
    mHorizontalDistancePoints = mHeightToPeakPoints = mTotalHeightGainPoints = 0.0f;
    mPlayerSpinPoints = mPlayerFlipPoints = 0.0f;
    mStartedSwitched = mStartedFakie = mStartedFromStationary = mStartedFromManual = mStartedFromGrind = false;
    mTweakOccuredInAir = mGrabOccuredInAir = false;
    mStartedOnVehicle = mStartedOnPedestrian = mHasBeenOverVehicle = mHasBeenOverPedestrian = false;
    mInAirPointScalar = 1.0f;
    mBankedSpinValueInDegrees = 0.0f;
    mFirstScorable.Reset();
    mAirScorable.Reset();
}

void AirCollector::Enter() {
    if (mScoreHolder) mScoreHolder->RewaredAirSequence(1.0f);
    Nursary::Enter();
    Reset();
    const Scorable* recent = mScoreHolder && mScoreHolder->mSequence ? mScoreHolder->mSequence->GetMostRecentScorable() : nullptr;
    if (recent) {
        const ETrickType type = GetTrickType(recent->GetScorableID());
        mStartedFromGrind = type == eTrickTypeGrind;
        mStartedFromManual = type == eTrickTypeManual;
        if (mStartedFromManual) mInAirPointScalar *= mScoring2_states.FromManualTakeoffFactor();
        if (mStartedFromGrind) mInAirPointScalar *= mScoring2_states.FromGrindTakeoffFactor();
    }
    if (mPhysOut && mPhysOut->mSystemReckoning) {
        const Vec3 v = mPhysOut->mSystemReckoning->mDampedCentreOfMassVelocity;
        const Vec3 up = mPhysOut->mSystemReckoning->mUpVector;
        const Vec3 horizontal = v - up * fpu::Dot(v, up);
        const float limit = mScoring2_states.StationaryTakeoffSpeed();
        if (fpu::Dot(horizontal, horizontal) < limit * limit) {
            mStartedFromStationary = true;
            mInAirPointScalar *= mScoring2_states.StationaryTakeoffFactor();
        }
    }
    const Physics::PhysOut_Animation* animation = mPhysOut ? mPhysOut->mAnimation : nullptr;
    const bool both = animation && animation->mIsRidingSwitch && animation->mIsRidingFakie;
    mStartedSwitched = animation && animation->mIsRidingSwitch && !both;
    mStartedFakie = animation && animation->mIsRidingFakie && !both;
    if (mStartedSwitched) mInAirPointScalar *= mScoring2_states.SwitchTakeoffFactor();
    if (mStartedFakie) mInAirPointScalar *= mScoring2_states.FakieTakeoffFactor();
    if (Out()) Out()->mJustTookOff = true;
    mStartedOnVehicle = mGlobalMetrics && mGlobalMetrics->mOverVehicleCount > 0;
    mStartedOnPedestrian = mGlobalMetrics && mGlobalMetrics->mOverPedestrianCount > 0;
}

void AirCollector::Update2_TrickAnalysis() {
    mTotalTrickPoints = 0.0f;
    if (!mHasBeenOverVehicle && mGlobalMetrics && mGlobalMetrics->mOverVehicleCount > 0) {
        mHasBeenOverVehicle = true;
        mInAirPointScalar *= mScoring2_states.OverVehicleFactor();
    }
    if (!mHasBeenOverPedestrian && mGlobalMetrics && mGlobalMetrics->mOverPedestrianCount > 0) {
        mHasBeenOverPedestrian = true;
        mInAirPointScalar *= mScoring2_states.OverPedestrianFactor();
    }
    mTotalTrickPoints += UpdateMetrics();
    mTotalTrickPoints += UpdateTricks();
    const float threshold = mScoring2_general.TweakThreshold();
    const Physics::AnimOutTrickData& anim = mAnimAnalysis.mAnimTrickData;
    if (!mTweakOccuredInAir && (std::fabs(anim.mTweakX) > threshold || std::fabs(anim.mTweakY) > threshold))
        mTweakOccuredInAir = true;
    if (mAirFrames < INT32_MAX) ++mAirFrames;
}

float AirCollector::UpdateMetrics() {
    float total = UpdateTrajectory() + UpdateSpin() + UpdateFlip();
    if (mHasBeenOverVehicle) {
        const float v = mInAirPointScalar * float(mScoring2_states.OverVehicleBonus());
        AddTrickScore(v);
        total += v;
    }
    if (mHasBeenOverPedestrian) {
        const float p = mInAirPointScalar * float(mScoring2_states.OverPedestrianBonus());
        AddTrickScore(p);
        total += p;
    }
    return total;
}

float AirCollector::UpdateTrajectory() {
    const Vec3 deck = DeckPosition();
    const Vec3 d = deck - mTakeoffDeckPos;
    mMetric_HorizontalDistance = std::sqrt(d.x * d.x + d.z * d.z);
    if (deck.y > mHighestAltitude) mHighestAltitude = deck.y;
    mMetric_HeightToPeak = mHighestAltitude - mTakeoffAltitude;
    mMetric_TotalHeightGain = fpu::Dot(d, mTakeoffNormal);
    mHorizontalDistancePoints =
        mInAirPointScalar * EvaluateGraph(mScoring2_states.AirPointsByHorizontalDistance(), mMetric_HorizontalDistance);
    mHeightToPeakPoints = mInAirPointScalar * EvaluateGraph(mScoring2_states.AirPointsByHeightToPeak(), mMetric_HeightToPeak);
    mTotalHeightGainPoints =
        mInAirPointScalar * EvaluateGraph(mScoring2_states.AirPointsByHeightGain(), mMetric_TotalHeightGain);
    AddTrickScore(mHorizontalDistancePoints + mHeightToPeakPoints);
    return mHorizontalDistancePoints + mHeightToPeakPoints + mTotalHeightGainPoints;
}

float AirCollector::UpdateSpin() {
    const bool trickRuns = mAirScorable.IsValid();
    if (trickRuns && mIsAccumulatingBothBoardAndPlayerSpin) {
        mPlayerSpinTracker.Update(SkeletonRoot());
        mBankedSpinValueInDegrees += mPlayerSpinTracker.GetAngleInDegrees();
        mPlayerSpinTracker.Reset(SkeletonRoot());
        mBoardSpinTracker.Reset(BoardTransform());
        mIsAccumulatingBothBoardAndPlayerSpin = false;
    } else if (trickRuns) {
        mBoardSpinTracker.Reset(BoardTransform());
        mPlayerSpinTracker.Update(SkeletonRoot());
    } else if (!mIsAccumulatingBothBoardAndPlayerSpin) {
        mPlayerSpinTracker.Update(SkeletonRoot());
        mBankedSpinValueInDegrees += mPlayerSpinTracker.GetAngleInDegrees();
        mPlayerSpinTracker.Reset(SkeletonRoot());
        mBoardSpinTracker.Reset(BoardTransform());
        mIsAccumulatingBothBoardAndPlayerSpin = true;
    } else {
        mPlayerSpinTracker.Update(SkeletonRoot());
        mBoardSpinTracker.Update(BoardTransform());
    }
    mMetric_PlayerSpin180Count = RoundAngle(GetCombinedSpinDegrees(), mScoring2_states.SpinSlackDegrees(), 180.0f);
    mPlayerSpinPoints = mInAirPointScalar * EvaluateGraph(mScoring2_states.AirPointsBySpin(),
                                                          std::fabs(float(mMetric_PlayerSpin180Count) * 180.0f));
    AddTrickScore(mPlayerSpinPoints);
    return mPlayerSpinPoints;
}

float AirCollector::GetCombinedSpinDegrees() const {
    float spin = mBankedSpinValueInDegrees + mBoardSpinTracker.GetAngleInDegrees();
    if (!mIsAccumulatingBothBoardAndPlayerSpin) spin += mPlayerSpinTracker.GetAngleInDegrees();
    return spin;
}

float AirCollector::UpdateFlip() {
    const Physics::PhysOut_Air* air = mPhysOut ? mPhysOut->mAir : nullptr;
    if (air && air->mIsFlipping && SkeletonRoot().yAxis.y < 0.0f && IsCategory(mAirScorable, eScorableIDCategory_GRABS) &&
        mAirScorable.mIsBeginningAnnounced)
        mMetric_NumPlayerFlips = air->mIsFrontFlipping ? 1 : -1;
    mPlayerFlipPoints = mInAirPointScalar * float(mScoring2_states.PointsPerPlayerFlip()) *
                        float(mMetric_NumPlayerFlips < 0 ? -mMetric_NumPlayerFlips : mMetric_NumPlayerFlips);
    AddTrickScore(mPlayerFlipPoints);
    return mPlayerFlipPoints;
}

// Only a running trick is copied: the air scorable is reset when its trick ends, and the air's
// record must still name its first trick.
void AirCollector::UpdateFirstScorable() {
    if (mTrickCount == 1 && mAirScorable.IsValid()) mFirstScorable = mAirScorable;
}

void AirCollector::StartNewTrick(EScorableID id, uint32_t tick, float extraMinTime) {
    StartScorable(mAnimAnalysis.mAnimTrickData.mName2, id, mInAirPointScalar, mAirScorable, tick, extraMinTime);
    if (mScoreHolder) mScoreHolder->AttemptToAnnounceTrickBeginning(mAirScorable);
    if (GetScorableIDCategory(id) == eScorableIDCategory_GRABS) mGrabOccuredInAir = true;
    ++mTrickCount;
    UpdateFirstScorable();
}

void AirCollector::EndCurrentTrick() {
    if (!mAirScorable.IsValid()) return;
    if (mScoreHolder) {
        mScoreHolder->AnnounceTrickEnding(mAirScorable);
        mScoreHolder->EndAirTrick(mAirScorable.GetScorableID(), mAirScorable.mScore);
    }
    UpdateFirstScorable();
}

void AirCollector::ConvertToTrick(EScorableID id) {
    Scorable replaced = mAirScorable;
    replaced.mIsEndingAnnounced = true;
    StartScorable(mAnimAnalysis.mAnimTrickData.mName2, id, mInAirPointScalar, mAirScorable, CurrentTick(), 0.0f);
    mAirScorable.mIsBeginningAnnounced = true;
    mAirScorable.AwardBaseScore();
    if (mScoreHolder) {
        mScoreHolder->AddToList(mScoreHolder->mTricksConvertedFrom, replaced);
        mScoreHolder->AddToList(mScoreHolder->mTricksConvertedTo, mAirScorable);
    }
}

float AirCollector::UpdateTricks() {
    const EScorableID f = mAnimAnalysis.mFilteredScorableID;
    const EScorableID c = IdOf(mAirScorable);
    if (f != c) {
        const bool fValid = IsValidScorableID(f);
        if (fValid && IsValidScorableID(gScorableInfo[f].mTrickConsumed)) {
            ConvertToTrick(f);
        } else if (fValid && c != eScorableID_INVALID && !mAirScorable.mIsBeginningAnnounced &&
                   GetScorableIDCategory(c) == eScorableIDCategory_GRABS &&
                   GetScorableIDCategory(f) == eScorableIDCategory_GRABS) {
            ++mTweakedGrabSequenceCount;
            const float extra = mTweakedGrabSequenceCount == 1 ? 0.0f : float(mScoring2_states.RetweakedGrabExtraMinTime());
            StartNewTrick(f, mAirScorable.mStartTick, extra);
        } else if (fValid) {
            mTweakedGrabSequenceCount = 0;
            EndCurrentTrick();
            StartNewTrick(f, CurrentTick(), 0.0f);
        } else {
            EndCurrentTrick();
            mAirScorable.Reset();
        }
    }
    if (mScoreHolder) mScoreHolder->UpdateActiveScorable(mAirScorable);
    UpdateFirstScorable();
    if (!mAirScorable.IsValid() || !mAirScorable.mIsBeginningAnnounced) return 0.0f;
    if (IsCategory(mAirScorable, eScorableIDCategory_GRABS)) {
        const float step = TimeStep();
        mAirGrabTime += step;
        mAirScorable.AwardExtraPoints(step * EvaluateGraph(mScoring2_states.AirGrabPointsPerSecondByTime(), mAirGrabTime));
    }
    AddTrickScore(mAirScorable.mScore);
    return mAirScorable.mScore;
}

void AirCollector::Exit(bool toScoringState) {
    if (toScoringState) {
        EndCurrentTrick();
        mAirScorable.Reset();
        if (mScoreHolder) {
            mScoreHolder->EndAirTrick(eScorableID_air_horizontal_distance, mHorizontalDistancePoints);
            mScoreHolder->EndAirTrick(eScorableID_air_height_to_peak, mHeightToPeakPoints);
            mScoreHolder->EndAirTrick(eScorableID_air_total_height_gain, mTotalHeightGainPoints);
            mScoreHolder->EndAirTrick(eScorableID_air_player_spin, mPlayerSpinPoints);
            mScoreHolder->EndAirTrick(eScorableID_air_player_flip, mPlayerFlipPoints);
            if (mHasBeenOverVehicle)
                mScoreHolder->EndAirTrick(eScorableID_air_metric,
                                          mInAirPointScalar * float(mScoring2_states.OverVehicleBonus()));
            if (mHasBeenOverPedestrian)
                mScoreHolder->EndAirTrick(eScorableID_air_metric,
                                          mInAirPointScalar * float(mScoring2_states.OverPedestrianBonus()));
        }
    }
    AirPeriodData air;
    air.mInitialTrick = mFirstScorable;
    air.mInAirFrames = mAirFrames;
    air.mHorizontalDistance = mMetric_HorizontalDistance;
    air.mHorizontalDistancePoints = mHorizontalDistancePoints;
    air.mHeightToPeak = mMetric_HeightToPeak;
    air.mHeightToPeakPoints = mHeightToPeakPoints;
    air.mTotalHeightGain = mMetric_TotalHeightGain;
    air.mTotalHeightGainPoints = mTotalHeightGainPoints;
    air.mPlayerSpinPoints = mPlayerSpinPoints;
    air.mPlayerFlipPoints = mPlayerFlipPoints;
    air.mGrabTime = mAirGrabTime;
    air.mPlayerSpin180Count = mMetric_PlayerSpin180Count;
    air.mPlayerSpinRawAngleInDegrees = mPlayerSpinTracker.GetAngleInDegrees();
    air.mPlayerNumFlips = mMetric_NumPlayerFlips;
    air.mTrickCount = mTrickCount;
    air.mStartedFakie = mStartedFakie;
    air.mStartedSwitched = mStartedSwitched;
    air.mTweakOccured = mTweakOccuredInAir;
    air.mGrabOccured = mGrabOccuredInAir;
    air.mWipedOut = mPhysOut && mPhysOut->mFiltered &&
                    mPhysOut->mFiltered->mFilteredPhysicsState == Physics::FILTERED_PHYSICS_STATE_WIPEOUT;
    air.mHasJumpedOverVehicle = mHasBeenOverVehicle;
    air.mHasJumpedOverPedestrian = mHasBeenOverPedestrian;
    if (mScoreHolder) mScoreHolder->EndAirSequence(air);
}

bool AirCollector::IsActivitySequenceWorthy(bool inSequence) const {
    return inSequence || mAirFrames > kSequenceWorthyAirFrames || Bits().mIsTrick;
}

void AirCollector::FillPhysOut() {
    Physics::PhysOut_Scoring2* out = Out();
    if (!out) return;
    out->mIsInState_Air = true;
    out->mInAirFrames = mAirFrames;
    out->mAirFirstScorableID = IdOf(mFirstScorable);
    out->mAirHorizontalDistance = mMetric_HorizontalDistance;
    out->mAirHorizontalDistancePoints = mHorizontalDistancePoints;
    out->mAirHeightToPeak = mMetric_HeightToPeak;
    out->mAirHeightToPeakPoints = mHeightToPeakPoints;
    out->mAirTotalHeightGain = mMetric_TotalHeightGain;
    out->mAirTotalHeightGainPoints = mTotalHeightGainPoints;
    out->mAirPlayerSpin180Count = mMetric_PlayerSpin180Count;
    out->mAirPlayerSpinRawAngleInDegrees = GetCombinedSpinDegrees();
    out->mAirPlayerSpinPoints = mPlayerSpinPoints;
    out->mAirPlayerFlipPoints = mPlayerFlipPoints;
    out->mAirPlayerNumFlips = mMetric_NumPlayerFlips;
    out->mAirGrabTime = mAirGrabTime;
    out->mAirGrabOccured = mGrabOccuredInAir;
}

}  // namespace Vyk::Score
