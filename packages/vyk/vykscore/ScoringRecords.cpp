#include "vykscore/ScoringRecords.h"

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
