#pragma once
// The skater library's intent names (each constant's text is its name without "Intent"), the
// gesture-to-trick tables and the Balance Board trick sets.

#include <cstdint>

#include "code/input/Gestures.h"
#include "ztcore/FastString.h"

namespace Vyk::Skater {

using IntentName = Util::FastString<36>;

#define CORVALO_SKATER_INTENTS(X)                                                                  \
    X(OneFoot) X(NewPush) X(ExitGrind) X(Pushing) X(RightPush) X(LeftPush) X(WipeoutGestureX)      \
    X(WipeoutGestureY) X(Brake) X(BrakeMongo) X(SlideFs180) X(Manual) X(PhysGrindUpDown) X(Trick)  \
    X(GestureSpeed) X(Turn) X(KickTurn) X(GrindBalanceX) X(PhysGrindTranslation)                   \
    X(PhysGrindStabilityNudge) X(RightSlideStart) X(LeftSlideStart) X(RightSlide) X(LeftSlide)     \
    X(Crouch) X(RightGroundGrab) X(RightAirGrab) X(LeftGroundGrab) X(LeftAirGrab) X(LeftBias)      \
    X(RightBias) X(WipeOutRequest) X(WipeOutRecover) X(TweakX) X(TweakY) X(BoardAdjustAngle)       \
    X(BoardAdjustMag) X(GestureUp) X(GestureLeft) X(GestureRight) X(NoInput) X(BodySpin)           \
    X(PhysBodySpin) X(FrontFlip) X(BackFlip) X(ForceBrake)

#define CORVALO_DECLARE_INTENT(name) inline constexpr IntentName name##Intent{#name};
CORVALO_SKATER_INTENTS(CORVALO_DECLARE_INTENT)
#undef CORVALO_DECLARE_INTENT

inline constexpr float kSignificantManual = 0.1f;
inline constexpr float kPowerslideStickMin = 0.45f;

// The gesture's twin: an ollie-family class becomes its nollie twin for a positive manual, a
// nollie-family class its ollie twin for a negative one; anything else stays.
lm_Buttonless RemapGestureID(lm_Buttonless gesture, float manual);
// The trick name of classes 0 to 29; null for any other value.
const char* GetPatternName(int32_t gesture);

// A Balance Board trick slot: the soft pop's trick and the hard pop's (null: the soft serves both).
struct BalanceBoardTrick {
    const char* mSoft;
    const char* mHard;
    uint32_t mReserved;
};
struct BalanceBoardTrickSet {
    const char* mName;
    BalanceBoardTrick mSlots[6];
};
inline constexpr uint32_t kNumTrickSets = 4;
extern const BalanceBoardTrickSet kTrickSets[kNumTrickSets];

}  // namespace Vyk::Skater
