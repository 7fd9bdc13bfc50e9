#include "skater/SkaterRegistration.h"

#include <iterator>

#include "dizov/SingletonHolder.h"
#include "skater/ActionGraphNodes.h"
#include "skater/AirLandingBehaviours.h"
#include "skater/CommonConditions.h"
#include "skater/CrouchingBehaviours.h"
#include "skater/GestureBehaviours.h"
#include "skater/IntentBehaviours.h"
#include "skater/MotionGraphConditions.h"
#include "skater/PlayAnimation.h"
#include "skater/PowerSlideBehaviours.h"
#include "skater/PushingBehaviours.h"
#include "skater/ScoringBehaviours.h"
#include "skater/StanceTiltBehaviours.h"
#include "skater/TransitionHooks.h"
#include "skater/TurningBehaviours.h"
#include "skater/WipeoutBehaviours.h"
#include "vykstatecore/Factory.h"

namespace Vyk::Skater {

namespace {

// How an entry registers its class: the factory's RegisterNewClass through its singleton.
template <typename Factory, typename C> bool RegisterWith(const char* name) {
    Factory* factory = dizov::SingletonHolder<Factory>::Instance();
    return factory && factory->template RegisterNewClass<C>(name);
}

constexpr const char* kNeedsState[] = {"state", nullptr};
constexpr const char* kNeedsAnim[] = {"anim", nullptr};
constexpr const char* kNeedsMgIntent[] = {"MGIntent", nullptr};
constexpr const char* kNeedsBothIntents[] = {"MGIntent", "AGIntent", nullptr};
constexpr const char* kNeedsIntent[] = {"intent", nullptr};
constexpr const char* kNeedsInState[] = {"inState", nullptr};
constexpr const char* kNeedsAttribute[] = {"attribute", nullptr};
constexpr const char* kNeedsCrouchName[] = {"crouchName", nullptr};
constexpr const char* kNeedsFilteredIntent[] = {"intent", "filteredIntent", nullptr};
constexpr const char* kNeedsIntentAs[] = {"intent", "as", nullptr};
constexpr const char* kNeedsAttName[] = {"attName", nullptr};
constexpr const char* kNeedsSkater[] = {"skater", nullptr};
constexpr const char* kNeedsGrabName[] = {"grabName", nullptr};
constexpr const char* kNeedsTrick[] = {"trick", nullptr};
constexpr const char* kNeedsText[] = {"text", nullptr};
constexpr const char* kNeedsXAndY[] = {"X", "Y", nullptr};
constexpr const char* kNeedsTwistNames[] = {"distBoardToCogAnimAttribute", "twistAnimAttribute", "twistMGIntent", nullptr};

#define CORVALO_CONDITION_ROW(Name, required)                                                              \
    ClassRegistration {                                                                                   \
        NodeFactory::Condition, #Name, &RegisterWith<StateGraph::ConditionFactory, Conditions::Name>,     \
            &Conditions::Registered##Name, required                                                       \
    }

#define CORVALO_BEHAVIOUR_ROW(Name, required)                                                              \
    ClassRegistration {                                                                                   \
        NodeFactory::Behaviour, #Name, &RegisterWith<StateGraph::BehaviourFactory, Behaviours::Name>,     \
            &Behaviours::Registered##Name, required                                                       \
    }

#define CORVALO_HOOK_ROW(Name)                                                                              \
    ClassRegistration {                                                                                   \
        NodeFactory::TransitionHook, #Name, &RegisterWith<StateGraph::TransitionHookFactory, Behaviours::Name>, \
            &Behaviours::Registered##Name, nullptr                                                        \
    }

// The library's classes join this table as they are written, each with the attributes its
// elements must give.
constexpr ClassRegistration kRegistrations[] = {
    CORVALO_CONDITION_ROW(CurrentState, kNeedsState),
    CORVALO_CONDITION_ROW(LastState, kNeedsState),
    CORVALO_CONDITION_ROW(InStateForTime, kNeedsState),
    CORVALO_CONDITION_ROW(InParentStateForTime, nullptr),
    CORVALO_CONDITION_ROW(ComVelCompare, nullptr),
    CORVALO_CONDITION_ROW(PhysicsSpeedCompare, nullptr),
    CORVALO_CONDITION_ROW(PhysicsSpeedAndSlopeCompare, nullptr),
    CORVALO_CONDITION_ROW(SurfaceSlope, nullptr),
    CORVALO_CONDITION_ROW(VykSlope, nullptr),
    CORVALO_CONDITION_ROW(IsRollingBackwards, nullptr),
    CORVALO_CONDITION_ROW(PhysFilteredState, nullptr),
    CORVALO_CONDITION_ROW(IsGrinding, nullptr),
    CORVALO_CONDITION_ROW(RandomCond, nullptr),
    CORVALO_CONDITION_ROW(IsRidingFakie, nullptr),
    CORVALO_CONDITION_ROW(IsMirrored, nullptr),
    CORVALO_CONDITION_ROW(IsRidingSwitch, nullptr),
    CORVALO_CONDITION_ROW(DisablePushBrake, nullptr),
    CORVALO_CONDITION_ROW(TrucksOrDeckInContact, nullptr),
    CORVALO_CONDITION_ROW(PhysicsWantsWipeOut, nullptr),
    CORVALO_CONDITION_ROW(IsPhysicsWiping, nullptr),
    CORVALO_CONDITION_ROW(HasAGIntent, kNeedsIntent),
    CORVALO_CONDITION_ROW(AGIntentHasMagnitude, nullptr),
    CORVALO_CONDITION_ROW(AGIntentInAngle, nullptr),
    CORVALO_CONDITION_ROW(HasGestureIntent, nullptr),
    CORVALO_CONDITION_ROW(TimeSinceLastInput, nullptr),
    CORVALO_CONDITION_ROW(HasIntent, kNeedsIntent),
    CORVALO_CONDITION_ROW(HasFilteredMotionGraphIntent, kNeedsIntent),
    CORVALO_CONDITION_ROW(HasAnimAttribute, kNeedsAttribute),
    CORVALO_CONDITION_ROW(HasTweak, nullptr),
    CORVALO_CONDITION_ROW(WillExpire, nullptr),
    CORVALO_CONDITION_ROW(InTimeWindow, nullptr),
    CORVALO_CONDITION_ROW(BreakOutOfPush, nullptr),
    CORVALO_CONDITION_ROW(MongoPushFootToFar, nullptr),
    CORVALO_CONDITION_ROW(TimeSinceKickturn, nullptr),
    CORVALO_CONDITION_ROW(AllowedToTrick, nullptr),
    CORVALO_CONDITION_ROW(IsTimeToPrepareLand, nullptr),
    CORVALO_CONDITION_ROW(HasTiltToLargeForPreland, nullptr),
    CORVALO_CONDITION_ROW(CanEnterSlide, nullptr),
    CORVALO_CONDITION_ROW(ShouldLeaveSlide, nullptr),
    CORVALO_CONDITION_ROW(SlideAngle, nullptr),
    CORVALO_CONDITION_ROW(IsRidingGoofy, nullptr),
    CORVALO_CONDITION_ROW(IsGrabbingObject, nullptr),
    CORVALO_CONDITION_ROW(OkToDoTrickOnStairs, nullptr),
    CORVALO_CONDITION_ROW(FacingForwards, nullptr),
    CORVALO_CONDITION_ROW(IsDoneWipingOut, nullptr),
    CORVALO_CONDITION_ROW(IsBodyFlipping, nullptr),
    CORVALO_CONDITION_ROW(TimeToLand, nullptr),
    CORVALO_CONDITION_ROW(OBTimeToLand, nullptr),
    CORVALO_CONDITION_ROW(WipeoutTimeToLand, nullptr),
    CORVALO_CONDITION_ROW(IsBumped, nullptr),
    CORVALO_CONDITION_ROW(HasLandingType, nullptr),
    CORVALO_CONDITION_ROW(IsProSkater, kNeedsSkater),
    CORVALO_CONDITION_ROW(EnableAnimTrickWipeOuts, nullptr),
    CORVALO_BEHAVIOUR_ROW(CreateMGIntentFromAGIntent, kNeedsBothIntents),
    CORVALO_BEHAVIOUR_ROW(CreateConstMGIntent, kNeedsMgIntent),
    CORVALO_BEHAVIOUR_ROW(CreateMGTimeIntentFromAGIntent, kNeedsBothIntents),
    CORVALO_BEHAVIOUR_ROW(CreateTrickIntentFromGesture, nullptr),
    CORVALO_BEHAVIOUR_ROW(ManualSignal, nullptr),
    CORVALO_BEHAVIOUR_ROW(BodyFlippingSignal, nullptr),
    CORVALO_BEHAVIOUR_ROW(BoardAdjust, nullptr),
    CORVALO_BEHAVIOUR_ROW(ZoltHook, nullptr),
    CORVALO_BEHAVIOUR_ROW(PlayAnimation, kNeedsAnim),
    CORVALO_BEHAVIOUR_ROW(OverideNextAnimTransition, nullptr),
    CORVALO_BEHAVIOUR_ROW(ResetSkaterAnimation, nullptr),
    CORVALO_BEHAVIOUR_ROW(DebugPush, kNeedsInState),
    CORVALO_BEHAVIOUR_ROW(SetSpeed, kNeedsAttribute),
    CORVALO_BEHAVIOUR_ROW(SetTurning, nullptr),
    CORVALO_BEHAVIOUR_ROW(KickTurnSteering, nullptr),
    CORVALO_BEHAVIOUR_ROW(InitPush, nullptr),
    CORVALO_BEHAVIOUR_ROW(ComputeFirstPushStrength, nullptr),
    CORVALO_BEHAVIOUR_ROW(ComputeRepushDeadline, nullptr),
    CORVALO_BEHAVIOUR_ROW(PushCycle, nullptr),
    CORVALO_BEHAVIOUR_ROW(SetPushCoefs, nullptr),
    CORVALO_BEHAVIOUR_ROW(PushOut, nullptr),
    CORVALO_BEHAVIOUR_ROW(ComputeTargetCoefsFromSpeedAndStrength, nullptr),
    CORVALO_BEHAVIOUR_ROW(Crouching, kNeedsCrouchName),
    CORVALO_BEHAVIOUR_ROW(Pumping, nullptr),
    CORVALO_BEHAVIOUR_ROW(EndPumping, nullptr),
    CORVALO_BEHAVIOUR_ROW(UpdateTimeSinceKickturn, nullptr),
    CORVALO_BEHAVIOUR_ROW(ResetTimeSinceKickturn, nullptr),
    CORVALO_BEHAVIOUR_ROW(PowerSliding, nullptr),
    CORVALO_BEHAVIOUR_ROW(CreateSlide, nullptr),
    CORVALO_BEHAVIOUR_ROW(PowerSlideDecel, nullptr),
    CORVALO_BEHAVIOUR_ROW(PowerSlideSpin, nullptr),
    CORVALO_BEHAVIOUR_ROW(PowerSlideManualAtt, nullptr),
    CORVALO_BEHAVIOUR_ROW(InCandidateSlidingState, nullptr),
    CORVALO_BEHAVIOUR_ROW(IsPowerSliding, nullptr),
    CORVALO_BEHAVIOUR_ROW(FilterMotionGraphIntent, kNeedsFilteredIntent),
    CORVALO_BEHAVIOUR_ROW(AttachIntent, nullptr),
    CORVALO_BEHAVIOUR_ROW(AttachFilteredIntent, kNeedsIntentAs),
    CORVALO_BEHAVIOUR_ROW(CreateAttribute, kNeedsAttName),
    CORVALO_BEHAVIOUR_ROW(SetTrickAttr, nullptr),
    CORVALO_BEHAVIOUR_ROW(ClearTrickAttr, nullptr),
    CORVALO_BEHAVIOUR_ROW(SetTrickHeight, nullptr),
    CORVALO_BEHAVIOUR_ROW(DisableTricks, nullptr),
    CORVALO_BEHAVIOUR_ROW(JumpInto, kNeedsAttribute),
    CORVALO_BEHAVIOUR_ROW(ControlAirLegExtension, nullptr),
    CORVALO_BEHAVIOUR_ROW(StoreLandingData, nullptr),
    CORVALO_BEHAVIOUR_ROW(SetLandingData, nullptr),
    CORVALO_BEHAVIOUR_ROW(ChooseRandomSketchyLanding, nullptr),
    CORVALO_BEHAVIOUR_ROW(ControlGrindCrouch, nullptr),
    CORVALO_BEHAVIOUR_ROW(CreateGrindAttributes, nullptr),
    CORVALO_BEHAVIOUR_ROW(GrindControlFade, kNeedsTwistNames),
    CORVALO_BEHAVIOUR_ROW(ForcePhysics, nullptr),
    CORVALO_BEHAVIOUR_ROW(Wipeout, nullptr),
    CORVALO_BEHAVIOUR_ROW(PlayWipeoutRecoverAnim, nullptr),
    CORVALO_BEHAVIOUR_ROW(Rumble, nullptr),
    CORVALO_BEHAVIOUR_ROW(UpdateTimeSinceTeleport, nullptr),
    CORVALO_BEHAVIOUR_ROW(BodySpin, nullptr),
    CORVALO_BEHAVIOUR_ROW(HandBusy, nullptr),
    CORVALO_BEHAVIOUR_ROW(EndGesture, nullptr),
    CORVALO_BEHAVIOUR_ROW(CharacterGesture, nullptr),
    CORVALO_BEHAVIOUR_ROW(SetScoreAugmentation, nullptr),  // "augment" is checked by value
    CORVALO_BEHAVIOUR_ROW(ScoringGrabs, kNeedsGrabName),
    CORVALO_BEHAVIOUR_ROW(ScoringTrick, kNeedsTrick),
    CORVALO_BEHAVIOUR_ROW(IsDoingTrick, nullptr),
    CORVALO_BEHAVIOUR_ROW(IsLanding, nullptr),
    CORVALO_BEHAVIOUR_ROW(IsManualing, nullptr),
    CORVALO_BEHAVIOUR_ROW(IsAnticipating, nullptr),
    CORVALO_BEHAVIOUR_ROW(PrintFilteredIntent, kNeedsIntent),
    CORVALO_BEHAVIOUR_ROW(PrintAnimAttribute, kNeedsAttribute),
    CORVALO_BEHAVIOUR_ROW(PrintTimeInState, nullptr),
    CORVALO_BEHAVIOUR_ROW(PrintText2D, kNeedsText),
    CORVALO_BEHAVIOUR_ROW(PrintHeightOfCom, nullptr),
    CORVALO_BEHAVIOUR_ROW(PrintOverlay, nullptr),
    CORVALO_BEHAVIOUR_ROW(PrintFacingDirection, nullptr),
    CORVALO_BEHAVIOUR_ROW(UpdateRidingFakie, nullptr),
    CORVALO_BEHAVIOUR_ROW(FakieHeadChannel, nullptr),
    CORVALO_BEHAVIOUR_ROW(UpdateIsWeightOnNose, nullptr),
    CORVALO_BEHAVIOUR_ROW(ResetToGivenStance, nullptr),
    CORVALO_BEHAVIOUR_ROW(ApplyingBodyTilt, nullptr),
    CORVALO_BEHAVIOUR_ROW(SettingBodyTilt, nullptr),
    CORVALO_BEHAVIOUR_ROW(SetDeckPitchAndYaw, nullptr),
    CORVALO_BEHAVIOUR_ROW(SetManualAngle, nullptr),
    CORVALO_BEHAVIOUR_ROW(TweakProject, nullptr),
    CORVALO_BEHAVIOUR_ROW(SetDistComToBoard, kNeedsAttribute),
    CORVALO_BEHAVIOUR_ROW(SetBumpCoefficients, kNeedsXAndY),
    CORVALO_HOOK_ROW(MongoPushToAntic),
    CORVALO_HOOK_ROW(GrabSlide),
    CORVALO_HOOK_ROW(OverideNextAnimTransitionHook),
    CORVALO_HOOK_ROW(MyHook),
};
#undef CORVALO_CONDITION_ROW
#undef CORVALO_BEHAVIOUR_ROW
#undef CORVALO_HOOK_ROW

bool KnownFilteredState(const char* value) {
    Physics::eFilteredPhysicsState state;
    return Conditions::PhysFilteredState::ParseState(value, state);
}

bool KnownGestureGroup(const char* value) { return Behaviours::ParseGestureGroup(value) >= 0; }

bool FittingTimeTag(const char* value) { return Conditions::WillExpire::TagFits(value); }

bool KnownAugment(const char* value) {
    return Behaviours::SetScoreAugmentation::ParseAugment(value) != Behaviours::SetScoreAugmentation::kNoAugment;
}
// Absent (the empty text here) mirrors "augment".
bool KnownMirrorAugment(const char* value) { return !*value || KnownAugment(value); }

// The attributes the library's classes read as names, checked by `corvalo-tool stategraph check`.
constexpr AttributeCheck kAttributeChecks[] = {
    {"PhysFilteredState", "state", &KnownFilteredState},
    {"CreateTrickIntentFromGesture", "group", &KnownGestureGroup},
    {"HasGestureIntent", "group", &KnownGestureGroup},
    {"WillExpire", "InTimeTag", &FittingTimeTag},
    {"SetScoreAugmentation", "augment", &KnownAugment},
    {"SetScoreAugmentation", "mirrorAugment", &KnownMirrorAugment},
};

// The behaviours that set a flag of the skater on Begin and clear it on End.
constexpr const char* kFlagBehaviours[] = {"IsDoingTrick",   "IsLanding",        "IsManualing",
                                           "IsAnticipating", "IsPowerSliding",   "InCandidateSlidingState",
                                           "ApplyingBodyTilt", "UpdateIsWeightOnNose"};

RequiredAttribute sRequired[kMaxRequiredAttributes];
AttributeCheck sChecks[kMaxAttributeChecks];
uint32_t sCheckCount = 0;
uint32_t sRequiredCount = 0;
bool sRegistered = false;

constexpr uint32_t TableSize() { return uint32_t(std::size(kRegistrations)); }

}  // namespace

uint32_t RegisterSkaterLibrary() {
    if (sRegistered) return TableSize();
    sRegistered = true;
    for (const ClassRegistration& r : kRegistrations) {
        const bool ok = r.mRegister(r.mName);
        if (r.mRegistered) *r.mRegistered = ok;
        for (const char* const* a = r.mRequired; a && *a; ++a) AddRequiredAttribute(r.mName, *a);
    }
    for (const AttributeCheck& c : kAttributeChecks) AddAttributeCheck(c.mClassName, c.mAttribute, c.mAccepts);
    return TableSize();
}

const ClassRegistration* GetRegistrations(uint32_t& count) {
    count = TableSize();
    return kRegistrations;
}

bool AddRequiredAttribute(const char* className, const char* attribute) {
    if (!className || !attribute || sRequiredCount == kMaxRequiredAttributes) return false;
    sRequired[sRequiredCount++] = {className, attribute};
    return true;
}

uint32_t GetRequiredAttributeCount() { return sRequiredCount; }

bool AddAttributeCheck(const char* className, const char* attribute, bool (*accepts)(const char* value)) {
    if (!className || !attribute || !accepts || sCheckCount == kMaxAttributeChecks) return false;
    sChecks[sCheckCount++] = {className, attribute, accepts};
    return true;
}

bool IsFlagBehaviour(const char* className) {
    if (!className) return false;
    for (const char* flag : kFlagBehaviours)
        if (StateGraph::CompareClassNames(flag, className) == 0) return true;
    return false;
}

uint32_t GetAttributeCheckCount() { return sCheckCount; }
const AttributeCheck& GetAttributeCheck(uint32_t i) { return sChecks[i]; }
const RequiredAttribute& GetRequiredAttribute(uint32_t i) { return sRequired[i]; }

}  // namespace Vyk::Skater
