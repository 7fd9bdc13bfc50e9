// The skater library's 141 node classes, each made through exactly one factory, the one it is
// written for, under its own name; and the entity layer's "IsUsingBalanceBoard" beside them.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "code/entity/SkaterConditions.h"
#include "dizov/SingletonHolder.h"
#include "skater/SkaterRegistration.h"
#include "skater/tests/AttributeMapFixture.h"
#include "skater/tests/LocomotionFixture.h"
#include "vykstatecore/Factory.h"
#include "vykstatecore/Nodes.h"

namespace {

using Vyk::Skater::NodeFactory;

struct LibraryName {
    const char* name;
    NodeFactory factory;
};

constexpr NodeFactory C = NodeFactory::Condition, B = NodeFactory::Behaviour, H = NodeFactory::TransitionHook;

// Every class the library registers, by the graph it is written for.
constexpr LibraryName kLibraryNames[] = {
    // conditions: the action graph
    {"HasAGIntent", C}, {"AGIntentHasMagnitude", C}, {"AGIntentInAngle", C}, {"HasGestureIntent", C},
    {"TimeSinceLastInput", C},
    // conditions common to both graphs
    {"IsGrinding", C}, {"PhysFilteredState", C}, {"IsPhysicsWiping", C}, {"PhysicsWantsWipeOut", C},
    {"TrucksOrDeckInContact", C}, {"SurfaceSlope", C}, {"VykSlope", C}, {"DisablePushBrake", C},
    {"PhysicsSpeedAndSlopeCompare", C}, {"PhysicsSpeedCompare", C}, {"ComVelCompare", C},
    {"InParentStateForTime", C}, {"InStateForTime", C}, {"LastState", C}, {"CurrentState", C},
    {"IsRidingSwitch", C}, {"IsMirrored", C}, {"IsRidingFakie", C}, {"IsRollingBackwards", C}, {"RandomCond", C},
    // conditions: the motion graph
    {"HasIntent", C}, {"HasAnimAttribute", C}, {"HasFilteredMotionGraphIntent", C}, {"WillExpire", C},
    {"InTimeWindow", C}, {"BreakOutOfPush", C}, {"SlideAngle", C}, {"IsDoneWipingOut", C}, {"HasTweak", C},
    {"IsRidingGoofy", C}, {"IsGrabbingObject", C}, {"EnableAnimTrickWipeOuts", C}, {"IsTimeToPrepareLand", C},
    {"HasLandingType", C}, {"HasTiltToLargeForPreland", C}, {"IsBumped", C}, {"CanEnterSlide", C},
    {"ShouldLeaveSlide", C}, {"TimeToLand", C}, {"OBTimeToLand", C}, {"WipeoutTimeToLand", C},
    {"IsBodyFlipping", C}, {"IsProSkater", C}, {"FacingForwards", C}, {"AllowedToTrick", C},
    {"OkToDoTrickOnStairs", C}, {"TimeSinceKickturn", C}, {"MongoPushFootToFar", C},
    // behaviours: the action graph
    {"CreateMGIntentFromAGIntent", B}, {"CreateConstMGIntent", B}, {"CreateMGTimeIntentFromAGIntent", B},
    {"CreateTrickIntentFromGesture", B}, {"ManualSignal", B}, {"BodyFlippingSignal", B}, {"BoardAdjust", B},
    {"ZoltHook", B},
    // behaviours common to both graphs
    {"PrintText2D", B},
    // behaviours: the motion graph's locomotion
    {"DebugPush", B}, {"SetDistComToBoard", B}, {"SetSpeed", B}, {"SetTurning", B}, {"KickTurnSteering", B},
    {"SetBumpCoefficients", B}, {"ApplyingBodyTilt", B}, {"SettingBodyTilt", B}, {"SetDeckPitchAndYaw", B},
    {"InitPush", B}, {"ComputeFirstPushStrength", B}, {"ComputeRepushDeadline", B}, {"PushCycle", B},
    {"SetPushCoefs", B}, {"PushOut", B}, {"ComputeTargetCoefsFromSpeedAndStrength", B}, {"Crouching", B},
    {"Pumping", B}, {"EndPumping", B}, {"FakieHeadChannel", B}, {"UpdateTimeSinceKickturn", B},
    {"ResetTimeSinceKickturn", B}, {"PowerSliding", B}, {"CreateSlide", B}, {"PowerSlideDecel", B},
    {"PowerSlideSpin", B}, {"PowerSlideManualAtt", B}, {"InCandidateSlidingState", B}, {"IsPowerSliding", B},
    {"TweakProject", B}, {"SetManualAngle", B}, {"UpdateRidingFakie", B}, {"UpdateIsWeightOnNose", B},
    {"ResetToGivenStance", B},
    // behaviours: the motion graph's animation, tricks and the rest
    {"ResetSkaterAnimation", B}, {"UpdateTimeSinceTeleport", B}, {"PrintTimeInState", B},
    {"PrintAnimAttribute", B}, {"PrintFilteredIntent", B}, {"PrintFacingDirection", B}, {"PrintOverlay", B},
    {"PrintHeightOfCom", B}, {"ScoringTrick", B}, {"ScoringGrabs", B}, {"SetScoreAugmentation", B},
    {"OverideNextAnimTransition", B}, {"PlayAnimation", B}, {"ForcePhysics", B}, {"CreateAttribute", B},
    {"AttachIntent", B}, {"AttachFilteredIntent", B}, {"StoreLandingData", B}, {"SetLandingData", B},
    {"ChooseRandomSketchyLanding", B}, {"ControlAirLegExtension", B}, {"SetTrickAttr", B}, {"ClearTrickAttr", B},
    {"SetTrickHeight", B}, {"JumpInto", B}, {"GrindControlFade", B}, {"CreateGrindAttributes", B},
    {"ControlGrindCrouch", B}, {"PlayWipeoutRecoverAnim", B}, {"Wipeout", B}, {"CharacterGesture", B},
    {"EndGesture", B}, {"HandBusy", B}, {"BodySpin", B}, {"IsDoingTrick", B}, {"IsAnticipating", B},
    {"IsLanding", B}, {"IsManualing", B}, {"FilterMotionGraphIntent", B}, {"Rumble", B}, {"DisableTricks", B},
    // transition hooks
    {"MyHook", H}, {"GrabSlide", H}, {"OverideNextAnimTransitionHook", H}, {"MongoPushToAntic", H},
};
static_assert(std::size(kLibraryNames) == 141);

// The factory's registered spelling of a name, or null.
const char* KnownTo(NodeFactory f, const char* name) {
    switch (f) {
        case NodeFactory::Condition:
            return dizov::SingletonHolder<StateGraph::ConditionFactory>::Instance()->RegisteredName(name);
        case NodeFactory::Behaviour:
            return dizov::SingletonHolder<StateGraph::BehaviourFactory>::Instance()->RegisteredName(name);
        case NodeFactory::TransitionHook:
            return dizov::SingletonHolder<StateGraph::TransitionHookFactory>::Instance()->RegisteredName(name);
    }
    return nullptr;
}

// A node made by the factory from an element naming the class (no other attribute), or null.
bool MakesANode(NodeFactory f, const char* name) {
    const skater_test::AttributeMapFixture element(skater_test::AttributeMapFixture::Values{{"name", name}});
    switch (f) {
        case NodeFactory::Condition: {
            StateGraph::Ref<StateGraph::Condition> c(
                dizov::SingletonHolder<StateGraph::ConditionFactory>::Instance()->Create(nullptr, element));
            return c && std::strcmp(c->GetName(), name) == 0;
        }
        case NodeFactory::Behaviour: {
            StateGraph::Ref<StateGraph::Behaviour> b(
                dizov::SingletonHolder<StateGraph::BehaviourFactory>::Instance()->Create(nullptr, element));
            return b && std::strcmp(b->GetName(), name) == 0;
        }
        case NodeFactory::TransitionHook: {
            StateGraph::Ref<StateGraph::TransitionHook> h(
                dizov::SingletonHolder<StateGraph::TransitionHookFactory>::Instance()->Create(nullptr, element));
            return h && std::strcmp(h->GetName(), name) == 0;
        }
    }
    return false;
}

class Registration : public skater_test::LocomotionTest {};

TEST_F(Registration, EveryLibraryNameMakesItsClassThroughExactlyOneFactory) {
    Vyk::Skater::RegisterSkaterLibrary();
    uint32_t count = 0;
    const Vyk::Skater::ClassRegistration* table = Vyk::Skater::GetRegistrations(count);
    int perFactory[3] = {};
    for (const LibraryName& n : kLibraryNames) {
        ++perFactory[int(n.factory)];
        int rows = 0;
        for (uint32_t i = 0; i < count; ++i)
            if (std::strcmp(table[i].mName, n.name) == 0) {
                ++rows;
                EXPECT_EQ(table[i].mFactory, n.factory) << n.name;
            }
        const int factories = int(KnownTo(C, n.name) != nullptr) + int(KnownTo(B, n.name) != nullptr) +
                              int(KnownTo(H, n.name) != nullptr);
        EXPECT_EQ(rows, 1) << n.name << ": rows of the library's table";
        EXPECT_EQ(factories, 1) << n.name;
        EXPECT_STREQ(KnownTo(n.factory, n.name), n.name);
        EXPECT_TRUE(MakesANode(n.factory, n.name)) << n.name;
    }
    EXPECT_EQ(perFactory[int(C)], 53);
    EXPECT_EQ(perFactory[int(B)], 84);
    EXPECT_EQ(perFactory[int(H)], 4);
    // The library registers nothing beyond its names.
    for (uint32_t i = 0; i < count; ++i) {
        bool listed = false;
        for (const LibraryName& n : kLibraryNames) listed = listed || std::strcmp(n.name, table[i].mName) == 0;
        EXPECT_TRUE(listed) << table[i].mName;
    }
}

TEST_F(Registration, TheBalanceBoardConditionJoinsTheConditionFactory) {
    Vyk::Skater::RegisterSkaterLibrary();
    ASSERT_TRUE(Vyk::Skater::RegisterSkaterConditions());
    EXPECT_STREQ(KnownTo(C, "isusingbalanceboard"), "IsUsingBalanceBoard");
    EXPECT_EQ(KnownTo(B, "IsUsingBalanceBoard"), nullptr);
    EXPECT_EQ(KnownTo(H, "IsUsingBalanceBoard"), nullptr);
    EXPECT_TRUE(MakesANode(C, "IsUsingBalanceBoard"));
    for (const LibraryName& n : kLibraryNames) EXPECT_STRNE(n.name, "IsUsingBalanceBoard");
}

}  // namespace
