#pragma once
// The records trick scoring writes into a skater's physics output: a trick being scored, the
// summary of one air, and the per-bone damage of a bail. The scorer's parts fill them.

#include <cstdint>

#include "vykscore/TrickScoringSettings.h"

namespace Vyk::Physics {
class PhysOut;
}

namespace Vyk::Score {

// One trick being scored: its settings, point factors and running points.
class Scorable {
public:
    Scorable() { Reset(); }
    void Reset();  // settings invalid, numbers and flags 0
    bool IsValid() const { return mTrickScoringSettings.IsValid(); }
    EScorableID GetScorableID() const { return mTrickScoringSettings.GetScorableID(); }

    // Starts the trick named `name` at `startTick`; its minimum time is extraMinTime plus the
    // trick's own. An unknown trick is invalid and earns nothing.
    void Init(const char* name, float pointScalar, const Physics::PhysOut* physOut, uint32_t startTick,
              float extraMinTime);
    bool IsReadyToBeAnnounced(uint32_t tick) const;  // valid, unannounced, lasted its minimum
    float CalculateBaseScore() const;                // base x scalar, x the tap factor for a tap trick
    void AwardBaseScore() { mScore += CalculateBaseScore(); }
    void AwardExtraPoints(float rateUnits) { mScore += rateUnits * mPointRateScalar; }
    void AnnounceEnding();  // a trick whose beginning never came is a tap trick: paid here

    // Whole ticks in 60 x seconds: 0 for a negative or non-finite time, saturated when huge.
    static uint32_t MinTimeInTicks(float seconds);

    TrickScoringSettings mTrickScoringSettings;
    float mPointRateScalar;  // points per unit of a collector's rate graphs
    float mPointScalar;      // factor on the base score
    float mScore;            // points so far
    uint32_t mStartTick;     // simulation tick
    uint32_t mMinTrickTimeInTicks;
    bool mIsBeginningAnnounced;
    bool mIsEndingAnnounced;
    bool mWasATapTrick;
    bool mStartedSwitched;
    bool mStartedFakie;
};

// The record of one air.
class AirPeriodData {
public:
    AirPeriodData() { Reset(); }
    void Reset();  // numbers 0, flags false, the scorable reset

    Scorable mInitialTrick;  // the air's first trick
    int32_t mInAirFrames;
    float mHorizontalDistance;
    float mHorizontalDistancePoints;
    float mHeightToPeak;
    float mHeightToPeakPoints;
    float mTotalHeightGain;
    float mTotalHeightGainPoints;
    float mPlayerSpinPoints;
    float mPlayerFlipPoints;
    float mGrabTime;
    int32_t mPlayerSpin180Count;
    float mPlayerSpinRawAngleInDegrees;
    int32_t mPlayerNumFlips;
    uint32_t mTrickCount;
    bool mJustLanded;
    bool mLandingWasSketchy;
    bool mTweakOccured;
    bool mGrabOccured;
    bool mStartedFakie;
    bool mStartedSwitched;
    bool mWipedOut;
    bool mHasJumpedOverVehicle;
    bool mHasJumpedOverPedestrian;
};

namespace HoM {

enum EDamageLevel : int32_t {
    eDamageLevel_Invalid = -1,
    eDamageLevel_Scrape = 0,
    eDamageLevel_Bruise = 1,
    eDamageLevel_Sprain = 2,
    eDamageLevel_Dislocate = 3,
    eDamageLevel_BreakPart = 4,
    eDamageLevel_BreakAll = 5,
    eDamageLevel_Max = 6
};

struct BoneScoringOutData {
    EDamageLevel mDamageLevel = eDamageLevel_Invalid;
};

// The damage of skeleton parts 1 to 23, in order.
class BoneSetScoringOutData {
public:
    static constexpr int kNumBones = 23;
    BoneSetScoringOutData() { Reset(); }
    void Reset();  // every level Invalid

    BoneScoringOutData mBones[kNumBones];
};

}  // namespace HoM

}  // namespace Vyk::Score
