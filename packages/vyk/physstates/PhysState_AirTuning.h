#pragma once
// What the two air states read of the tuning, as one plain record. The reader takes the vault's
// default collections and, where a collection is missing, our values (docs/physics-tuning.md);
// tests hand the states a fixed record instead.

#include <cstdint>

#include "physout/PhysOutTuning.h"

namespace Vyk::Physics {

struct AirFlightTuning {
    // physics_airstates
    float mAirLandingAlignRate;                    // free-air share of the way to the landing normal per step
    float mAirLandingAlignMaxAngle;                // rad: beyond it free air does not align
    bool mAirUseCOMCorrection;                     // free air pushes the board by the animated COM change
    float mBodySpinSpeedScale;                     // degrees per second per unit of body-spin input
    TuningCurve<8> mBodySpinRampGraph;             // spin factor by (scaled) time in the state
    float mLandingHeadingMinSpeed;                 // m/s along the landing surface for a heading
    TuningCurve<8> mLandingSpeedKeepBySlopeGraph;  // landing speed factor by the ground normal's y
    float mFlipMinAirTime;                         // s of predicted flight for a body flip
    float mFlipHoldTime;                           // s the flip rate runs without a grab
    float mSpinAlignMaxAngleDeg;                   // degrees: beyond it the alignment aims the other way
    float mMaxAutoBodySpinSpeed;                   // rad/s
    float mSpinAlignSlowBand;                      // rad/s and rad
    float mMinFramesToLandForGrindAssist;          // steps before the landing
    float mTimeToBlendError;                       // s over which the entry error fades
    // physics_reckoning
    float mBodyFlipTurns;
    // physics_jump
    int32_t mUpdateDeckVolumesInAir;
    // physics_wipeout
    float mMinUpVectorY;
    float mAirFallingMaxAngle;
    // physicstrucks: only for the height shown on the debug overlay
    float mTruckOffsetY;
};

const AirFlightTuning& DefaultAirFlightTuning();
AirFlightTuning AirFlightTuningFromAttributes();

// num / den for a den that is a tuning value or a time: 0 when den is 0, negative or not a
// number. A name given is reported once.
float AirRatio(float num, float den, const char* name = nullptr);

}  // namespace Vyk::Physics
