#pragma once
// The skater library's 75 intent names, in their declaration order (each constant's text is its
// name without "Intent"); constexpr, so they need no start-up order. Also the
// gesture-to-trick tables and the Balance Board trick sets.

#include <cstdint>

#include "code/input/Gestures.h"
#include "ztcore/FastString.h"

namespace Vyk::Skater {

using IntentName = Util::FastString<36>;

#define CORVALO_SKATER_INTENTS(X) \
    X(QuickOllie) X(ForceBrake) X(WipeOutRecover) X(WipeOutRequest) X(GestureDown) \
    X(GestureLeft) X(GestureRight) X(GestureUp) X(RightPush) X(LeftPush) X(EitherPush) \
    X(NewPush) X(Pushing) X(BodySpin) X(LeftGroundGrab) X(RightGroundGrab) X(LeftBias) \
    X(RightBias) X(NewLeftGroundGrab) X(NewRightGroundGrab) X(LeftAirGrab) X(RightAirGrab) \
    X(NewLeftAirGrab) X(NewRightAirGrab) X(NewDismount) X(Dismount) X(TweakX) X(TweakY) \
    X(BoardAdjustAngle) X(BoardAdjustMag) X(AnticAngle) X(AnticMag) X(KickTurn) X(Turn) \
    X(HardTurn) X(GrindBalanceX) X(Brake) X(BrakeMongo) X(Slide) X(LeftSlideStart) \
    X(RightSlideStart) X(LeftSlide) X(RightSlide) X(Manual) X(ManualBrake) X(HardTurnCrouch) \
    X(Crouch) X(HoldPattern) X(GestureSpeed) X(FrontFlip) X(BackFlip) X(NoInput) X(Trick) \
    X(TrickHeight) X(DontMirrorTrick) X(SlideFs180) X(SlideBs180) X(AutoPumpAngle) \
    X(AutoPumpMag) X(ExitGrind) X(GrabWorld) X(PhysGrindTranslation) X(PhysGrindStabilityNudge) \
    X(PhysGrindUpDown) X(PhysBodySpin) X(OneFoot) X(WipeoutGestureY) X(WipeoutGestureX) \
    X(OnBoard) X(OffBoard) X(OffBoardStear) X(OffBoardMag) X(OFB_Jump) X(MOMag) X(MOSteer)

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
