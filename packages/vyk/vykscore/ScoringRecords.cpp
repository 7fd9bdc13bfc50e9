#include "vykscore/ScoringRecords.h"

#include <cmath>

#include "physout/PhysOut.h"
#include "vykscore/ScoringTuning.h"
#include "vykscore/WholeNumbers.h"

namespace Vyk::Score {

void Scorable::Reset() {
    mTrickScoringSettings.mIsValid = false;
    mPointRateScalar = 0.0f;
    mPointScalar = 0.0f;
    mScore = 0.0f;
    mStartTick = 0;
    mMinTrickTimeInTicks = 0;
    mIsBeginningAnnounced = false;
    mIsEndingAnnounced = false;
    mWasATapTrick = false;
    mStartedSwitched = false;
    mStartedFakie = false;
}

void Scorable::Init(const char* name, float pointScalar, const Physics::PhysOut* physOut, uint32_t startTick,
                    float extraMinTime) {
    mIsBeginningAnnounced = false;
    mIsEndingAnnounced = false;
    mWasATapTrick = false;
    const Physics::PhysOut_Animation* animation = physOut ? physOut->mAnimation : nullptr;
    mStartedSwitched = animation && animation->mIsRidingSwitch;
    mStartedFakie = animation && animation->mIsRidingFakie;
    mPointScalar = pointScalar;
    mScore = 0.0f;
    mStartTick = startTick;
    mTrickScoringSettings.LookupTrick(name);
    if (!IsValid()) {
        mPointRateScalar = 0.0f;
        mMinTrickTimeInTicks = 0;
        return;
    }
    const Attrib::Gen::scoring2_general* general = GlobalGeneralTuning();
    const float rate = general ? EvaluateGraph(general->PointRateByBaseScore(), float(mTrickScoringSettings.mBaseScore))
                               : 0.0f;
    mPointRateScalar = mPointScalar * rate;
    mMinTrickTimeInTicks = MinTimeInTicks(extraMinTime + mTrickScoringSettings.mMinTrickTime);
}

uint32_t Scorable::MinTimeInTicks(float seconds) {
    if (!std::isfinite(seconds)) return 0;
    return WholeUInt(60.0f * seconds);
}

bool Scorable::IsReadyToBeAnnounced(uint32_t tick) const {
    return !mIsBeginningAnnounced && IsValid() && uint32_t(tick - mStartTick) >= mMinTrickTimeInTicks;
}

float Scorable::CalculateBaseScore() const {
    float score = float(mTrickScoringSettings.mBaseScore) * mPointScalar;
    if (mWasATapTrick) {
        const Attrib::Gen::scoring2_general* general = GlobalGeneralTuning();
        score *= general ? float(general->TapTrickFactor()) : 0.0f;
    }
    return score;
}

void Scorable::AnnounceEnding() {
    if (!mIsBeginningAnnounced) {
        mWasATapTrick = true;
        AwardBaseScore();
    }
    mIsEndingAnnounced = true;
}

void AirPeriodData::Reset() {
    mInitialTrick.Reset();
    mInAirFrames = 0;
    mHorizontalDistance = 0.0f;
    mHorizontalDistancePoints = 0.0f;
    mHeightToPeak = 0.0f;
    mHeightToPeakPoints = 0.0f;
    mTotalHeightGain = 0.0f;
    mTotalHeightGainPoints = 0.0f;
    mPlayerSpinPoints = 0.0f;
    mPlayerFlipPoints = 0.0f;
    mGrabTime = 0.0f;
    mPlayerSpin180Count = 0;
    mPlayerSpinRawAngleInDegrees = 0.0f;
    mPlayerNumFlips = 0;
    mTrickCount = 0;
    mJustLanded = false;
    mLandingWasSketchy = false;
    mTweakOccured = false;
    mGrabOccured = false;
    mStartedFakie = false;
    mStartedSwitched = false;
    mWipedOut = false;
    mHasJumpedOverVehicle = false;
    mHasJumpedOverPedestrian = false;
}

namespace HoM {

void BoneSetScoringOutData::Reset() {
    for (BoneScoringOutData& bone : mBones) bone.mDamageLevel = eDamageLevel_Invalid;
}

}  // namespace HoM

}  // namespace Vyk::Score
