// The state changer and the switch from scripted input: the board and skeleton of the test rig
// stand still while each step's processed input and board contacts are set by the script.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physskeleton/testsupport/SkeletonTestRig.h"
#include "physstates_base/PhysicalPlayerStateChanger.h"
#include "physstates_base/PhysicsState.h"
#include "physstates_base/PhysicsStateSwitch.h"
#include "scaffold/AppStubs.h"

namespace {

using namespace Vyk::Physics;

// A state that only records when it is entered and left.
class RecordingState : public PhysicsState {
public:
    RecordingState(ePhysicsState type, std::vector<std::string>* log)
        : PhysicsState(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), mType(type), mLog(log) {}
    void Update() override {}
    void Enter() override { mLog->push_back("enter " + std::to_string(int(mType))); }
    void Exit() override { mLog->push_back("exit " + std::to_string(int(mType))); }
    ePhysicsState GetType() const override { return mType; }
    const char* GetTypeString() const override { return "recording"; }
    void GetSyncLog(Vyk::SyncLog&) const override {}

private:
    ePhysicsState mType;
    std::vector<std::string>* mLog;
};

constexpr ePhysicsState kAll[] = {
    PHYSICS_STATE_PHYSICS_GROUND, PHYSICS_STATE_SLIDE_GROUND,   PHYSICS_STATE_REVERT_GROUND,  PHYSICS_STATE_GROUND_ANIMATION,
    PHYSICS_STATE_FOLLOW_PATH,    PHYSICS_STATE_PHYSICS_AIR,    PHYSICS_STATE_KNOWN_AIR,      PHYSICS_STATE_WIPEOUT_GROUND,
    PHYSICS_STATE_GRIND_BOARDSLIDE, PHYSICS_STATE_GRIND_5050,   PHYSICS_STATE_GRIND_TIPSLIDE, PHYSICS_STATE_GRIND_5_O,
    PHYSICS_STATE_GRIND_BACKSLASH, PHYSICS_STATE_SLEEPING,      PHYSICS_STATE_NONSPECIFIC,    PHYSICS_STATE_TELEPORTING,
};

class StateChangerTest : public ::testing::Test {
protected:
    StateChangerTest() : changer(&rig.out, &rig.input, rig.board.get(), rig.skeleton.get(), DefaultAirStatesTuning()) {
        for (ePhysicsState s : kAll) {
            states.push_back(std::make_unique<RecordingState>(s, &log));
            sw.mStates[PhysicsStateSwitch::SlotOf(s)] = states.back().get();
        }
        sw.mProcessedPhysIn = &rig.input;
    }

    void SetUp() override {
        ASSERT_TRUE(rig.initialised);
        rig.Steps(2);
        rig.input.Reset();
        rig.input.mTimeDelta = 1.0f / 60.0f;
        Info().numWheelsInContact = 4;
        Info().wheelHeightToGround = 0.0f;
    }

    void Start(ePhysicsState s) {
        sw.mCurrentState = sw.mStates[PhysicsStateSwitch::SlotOf(s)];
        rig.input.mPhysicsCategory = PhysicsState::GetPhysicsCategory(s);
        log.clear();
    }
    // One step of phase 2: the input's category follows the state as the controller keeps it.
    ePhysicsState Step() {
        rig.input.mPhysicsCategory = PhysicsState::GetPhysicsCategory(Current());
        CheckForStateChange(sw, changer);
        return Current();
    }
    ePhysicsState Current() const { return sw.mCurrentState->GetType(); }
    SkateboardBody::CollisionInfo& Info() { return rig.board->GetSkateboardBody()->GetCollisionInfo(); }
    void Grind(eGrindType type) {
        rig.input.mGrindInvestigation.mIsGrindPossible = type != GRIND_TYPE_NONE;
        rig.input.mGrindInvestigation.mGrindType = type;
    }

    skeletontest::SkeletonRig rig;
    PhysicalPlayerStateChanger changer;
    PhysicsStateSwitch sw;
    std::vector<std::unique_ptr<RecordingState>> states;
    std::vector<std::string> log;
};

TEST_F(StateChangerTest, EverySlotNamesOneStateAndOtherValuesNone) {
    std::vector<bool> taken(PhysicsStateSwitch::kNumStates, false);
    for (ePhysicsState s : kAll) {
        const int slot = PhysicsStateSwitch::SlotOf(s);
        ASSERT_GE(slot, 0);
        EXPECT_FALSE(taken[slot]);
        taken[slot] = true;
    }
    for (int v : {0, 99, 105, 199, 202, 301, 405, 599, 603, -1}) EXPECT_EQ(PhysicsStateSwitch::SlotOf(ePhysicsState(v)), -1) << v;
}

TEST_F(StateChangerTest, AJumpAcceptedAtOneStepLeavesTheGroundTheNext) {
    for (const bool ready : {false, true}) {
        Start(PHYSICS_STATE_PHYSICS_GROUND);
        rig.input.mTrajectorySelectorReady = ready;
        rig.input.mNumWheelsInContact = 4;
        rig.input.mFramesSinceJump = 0;  // accepted this step
        EXPECT_EQ(Step(), PHYSICS_STATE_PHYSICS_GROUND);
        EXPECT_TRUE(log.empty());
        sw.mFramesSinceJump = 1;
        rig.input.mFramesSinceJump = 1;
        rig.input.mStateTimer = 0.5f;
        EXPECT_EQ(Step(), ready ? PHYSICS_STATE_KNOWN_AIR : PHYSICS_STATE_PHYSICS_AIR);
        EXPECT_EQ(sw.mFramesSinceJump, 100);
        EXPECT_EQ(sw.mStateCount, 0);
        EXPECT_FLOAT_EQ(rig.input.mStateTimer, 0.0f);
        EXPECT_EQ(rig.input.mLastPhysicsState, PHYSICS_STATE_PHYSICS_GROUND);
        EXPECT_EQ(rig.input.mCurrentPhysicsState, Current());
        EXPECT_EQ(rig.input.mNextPhysicsState, Current());
        const std::string air = std::to_string(int(Current()));
        EXPECT_EQ(log, (std::vector<std::string>{"exit 100", "enter " + air}));
    }
}

TEST_F(StateChangerTest, KnownAirIgnoresAnEarlyTouchAndLandsAfterIt) {
    Vyk::Debug::DebugOverlay::SetRecording(true);
    Start(PHYSICS_STATE_KNOWN_AIR);
    rig.input.mNumWheelsInContact = 2;
    rig.input.mStateTimer = 0.03f;
    EXPECT_EQ(Step(), PHYSICS_STATE_KNOWN_AIR);
    ASSERT_EQ(Vyk::Debug::DebugOverlay::GetRecordedCount(), 2);
    const auto* black = Vyk::Debug::DebugOverlay::GetRecorded(0);
    const auto* red = Vyk::Debug::DebugOverlay::GetRecorded(1);
    EXPECT_STREQ(red->mText, "WARNING! Skateboard deck hit ground early");
    EXPECT_EQ(black->mX, 202);
    EXPECT_EQ(red->mY, 600);
    EXPECT_EQ(red->mFrames, 90);
    Vyk::Debug::DebugOverlay::SetRecording(false);
    rig.input.mStateTimer = 0.05f;
    EXPECT_EQ(Step(), PHYSICS_STATE_PHYSICS_GROUND);
    Start(PHYSICS_STATE_KNOWN_AIR);
    rig.input.mStateTimer = 0.05f;  // the landing's switch set it back to 0
    rig.input.mGrindStartIllegal = true;
    EXPECT_EQ(Step(), PHYSICS_STATE_PHYSICS_AIR);
}

TEST_F(StateChangerTest, KnownAirFallsBackToPhysicsAirOrWipesOut) {
    struct Case {
        float trajCollisionTime;
        bool flipping, skeletonContact, christ, deck;
        ePhysicsState expected;
    };
    const Case cases[] = {
        {-0.3f, false, false, false, false, PHYSICS_STATE_PHYSICS_AIR},
        {-0.3f, true, false, false, false, PHYSICS_STATE_KNOWN_AIR},
        {0.5f, true, true, false, false, PHYSICS_STATE_WIPEOUT_GROUND},
        {0.5f, false, true, false, false, PHYSICS_STATE_PHYSICS_AIR},
        {-0.3f, false, false, true, false, PHYSICS_STATE_KNOWN_AIR},
        {-0.3f, false, false, true, true, PHYSICS_STATE_WIPEOUT_GROUND},
        {0.5f, false, false, false, false, PHYSICS_STATE_KNOWN_AIR},
    };
    for (const Case& c : cases) {
        Start(PHYSICS_STATE_KNOWN_AIR);
        rig.input.mStateTimer = 0.5f;
        rig.input.mTrajCollisionTime = c.trajCollisionTime;
        rig.input.mIsBodyFlipping = c.flipping;
        rig.input.mIsSkeletonInContact = c.skeletonContact;
        rig.input.mIsDoingChristAir = c.christ;
        rig.input.mIsDeckInContact = c.deck;
        EXPECT_EQ(Step(), c.expected) << c.trajCollisionTime << c.flipping << c.skeletonContact << c.christ << c.deck;
    }
}

TEST_F(StateChangerTest, GrindsMoveToOtherGrindsJumpOrEndInNonspecific) {
    Start(PHYSICS_STATE_GRIND_5050);
    Grind(GRIND_TYPE_BOARDSLIDE);
    EXPECT_EQ(Step(), PHYSICS_STATE_GRIND_BOARDSLIDE);
    EXPECT_EQ(log, (std::vector<std::string>{"exit 401", "enter 400"}));
    Grind(GRIND_TYPE_BOARDSLIDE);
    EXPECT_EQ(Step(), PHYSICS_STATE_GRIND_BOARDSLIDE);
    Grind(GRIND_TYPE_NONE);
    EXPECT_EQ(Step(), PHYSICS_STATE_NONSPECIFIC);
    Start(PHYSICS_STATE_GRIND_5_O);
    Grind(GRIND_TYPE_5_O);
    rig.input.mGrindJump = true;
    EXPECT_EQ(Step(), PHYSICS_STATE_PHYSICS_AIR);
    Start(PHYSICS_STATE_GRIND_TIPSLIDE);
    rig.input.mGrindJump = false;
    rig.input.mIsWipingOut = true;
    EXPECT_EQ(Step(), PHYSICS_STATE_WIPEOUT_GROUND);
    EXPECT_EQ(Step(), PHYSICS_STATE_WIPEOUT_GROUND);  // left only through a teleport
    rig.input.mPhysicsRequestedTeleport = true;
    EXPECT_EQ(Step(), PHYSICS_STATE_TELEPORTING);
}

TEST_F(StateChangerTest, CheckForGrindMapsEachKind) {
    const std::pair<eGrindType, ePhysicsState> cases[] = {
        {GRIND_TYPE_5050, PHYSICS_STATE_GRIND_5050},     {GRIND_TYPE_BOARDSLIDE, PHYSICS_STATE_GRIND_BOARDSLIDE},
        {GRIND_TYPE_TIPSLIDE, PHYSICS_STATE_GRIND_TIPSLIDE}, {GRIND_TYPE_5_O, PHYSICS_STATE_GRIND_5_O},
        {GRIND_TYPE_BACKSLASH, PHYSICS_STATE_GRIND_BACKSLASH}, {GRIND_TYPE_NUM, PHYSICS_STATE_INVALID},
    };
    for (const auto& [type, state] : cases) {
        Grind(type);
        EXPECT_EQ(changer.CheckForGrind(), state) << type;
    }
    rig.input.mGrindInvestigation.mIsGrindPossible = false;
    rig.input.mGrindInvestigation.mGrindType = GRIND_TYPE_5050;
    EXPECT_EQ(changer.CheckForGrind(), PHYSICS_STATE_INVALID);
}

TEST_F(StateChangerTest, OnAHangPrimitiveOnlyThreeWheelsForMoreThanTenStepsLand) {
    Start(PHYSICS_STATE_NONSPECIFIC);
    rig.input.mGrindInvestigation.mHangPrimitiveExists = true;
    rig.input.mNumWheelsInContact = 2;
    Info().numWheelsInContact = 2;
    for (int i = 0; i < 30; ++i) ASSERT_EQ(Step(), PHYSICS_STATE_NONSPECIFIC) << i;
    Info().numWheelsInContact = 3;
    for (int i = 0; i < 10; ++i) ASSERT_EQ(Step(), PHYSICS_STATE_NONSPECIFIC) << i;
    EXPECT_EQ(Step(), PHYSICS_STATE_PHYSICS_GROUND);
    // Without one, two wheels for three steps are enough.
    Start(PHYSICS_STATE_NONSPECIFIC);
    rig.input.mGrindInvestigation.mHangPrimitiveExists = false;
    Info().numWheelsInContact = 2;
    changer.TeleportReset();
    EXPECT_EQ(Step(), PHYSICS_STATE_NONSPECIFIC);
    EXPECT_EQ(Step(), PHYSICS_STATE_NONSPECIFIC);
    EXPECT_EQ(Step(), PHYSICS_STATE_PHYSICS_GROUND);
}

TEST_F(StateChangerTest, NonspecificLeavesForTheAirAfterThreeFreeSteps) {
    Start(PHYSICS_STATE_NONSPECIFIC);
    Info().numWheelsInContact = 0;
    rig.input.mNumWheelsInContact = 0;
    EXPECT_EQ(Step(), PHYSICS_STATE_NONSPECIFIC);
    EXPECT_EQ(Step(), PHYSICS_STATE_NONSPECIFIC);
    EXPECT_EQ(Step(), PHYSICS_STATE_PHYSICS_AIR);
    Start(PHYSICS_STATE_NONSPECIFIC);
    rig.input.mGrindIllegal = true;
    EXPECT_EQ(Step(), PHYSICS_STATE_PHYSICS_AIR);
    Start(PHYSICS_STATE_NONSPECIFIC);
    rig.input.mStartJump = true;  // a jump waits, even when the rest would leave
    EXPECT_EQ(Step(), PHYSICS_STATE_NONSPECIFIC);
}

TEST_F(StateChangerTest, AfterATeleportTheGroundStaysForTenStepsButOtherRulesApply) {
    Start(PHYSICS_STATE_PHYSICS_GROUND);
    Info().wheelHeightToGround = 0.5f;  // high above the ground, nothing touching
    rig.input.mNumWheelsInContact = 0;
    changer.TeleportReset();
    for (int i = 0; i < 9; ++i) ASSERT_EQ(Step(), PHYSICS_STATE_PHYSICS_GROUND) << i;
    EXPECT_EQ(Step(), PHYSICS_STATE_PHYSICS_AIR);
    Start(PHYSICS_STATE_PHYSICS_GROUND);
    changer.TeleportReset();
    rig.input.mSlide = 0.5f;
    EXPECT_EQ(Step(), PHYSICS_STATE_SLIDE_GROUND);
}

TEST_F(StateChangerTest, MoreThanFourHundredAirStepsAskForATeleport) {
    Start(PHYSICS_STATE_PHYSICS_AIR);
    rig.input.mNumWheelsInContact = 0;
    for (int i = 0; i < 400; ++i) {
        ASSERT_EQ(Step(), PHYSICS_STATE_PHYSICS_AIR);
        ASSERT_FALSE(changer.GetRequestTeleport()) << i;
    }
    rig.input.mTrajectorySelectorReady = true;  // would be known air, but the request keeps the state
    EXPECT_EQ(Step(), PHYSICS_STATE_PHYSICS_AIR);
    EXPECT_TRUE(changer.GetRequestTeleport());
    rig.out.mState->mPhysicsRequestedTeleport = false;
    changer.FillPhysOut(&rig.out);
    EXPECT_TRUE(rig.out.mState->mPhysicsRequestedTeleport);
    rig.input.mPhysicsRequestedTeleport = true;  // the next step, from the output
    EXPECT_EQ(Step(), PHYSICS_STATE_TELEPORTING);
    EXPECT_FALSE(changer.GetRequestTeleport());
}

TEST_F(StateChangerTest, PhysicsAirLandsGrindsOrLearnsItsTrajectory) {
    struct Case {
        float stateTimer;
        int wheels;
        bool grindStartIllegal;
        bool grind;
        bool ready;
        ePhysicsState expected;
    };
    const Case cases[] = {
        {0.05f, 2, false, false, false, PHYSICS_STATE_PHYSICS_AIR},
        {0.1f, 2, false, false, false, PHYSICS_STATE_PHYSICS_GROUND},
        {0.1f, 2, true, false, true, PHYSICS_STATE_PHYSICS_AIR},
        {0.1f, 0, false, true, false, PHYSICS_STATE_GRIND_5050},
        {0.05f, 0, false, true, true, PHYSICS_STATE_KNOWN_AIR},
    };
    for (const Case& c : cases) {
        Start(PHYSICS_STATE_PHYSICS_AIR);
        changer.TeleportReset();
        for (int i = 0; i < 11; ++i) changer.CalcSuggestedState(PHYSICS_STATE_PHYSICS_AIR);  // long after any grind
        rig.input.mStateTimer = c.stateTimer;
        rig.input.mNumWheelsInContact = c.wheels;
        rig.input.mGrindStartIllegal = c.grindStartIllegal;
        rig.input.mTrajectorySelectorReady = c.ready;
        Grind(c.grind ? GRIND_TYPE_5050 : GRIND_TYPE_NONE);
        EXPECT_EQ(Step(), c.expected) << c.stateTimer << " " << c.wheels << c.grindStartIllegal << c.grind << c.ready;
    }
}

TEST_F(StateChangerTest, AJumpOutOfAGrindKeepsTheAirFromGrindingForElevenSteps) {
    Start(PHYSICS_STATE_GRIND_5050);
    rig.input.mStartJump = true;
    rig.input.mGrindJump = true;
    EXPECT_EQ(Step(), PHYSICS_STATE_PHYSICS_AIR);
    EXPECT_EQ(changer.GetPostGrindJumpCounter(), 0);
    rig.input.mStartJump = rig.input.mGrindJump = false;
    rig.input.mStateTimer = 0.5f;
    rig.input.mNumWheelsInContact = 0;
    Info().numWheelsInContact = 0;
    Grind(GRIND_TYPE_5050);
    rig.input.mLastPhysicsState = PHYSICS_STATE_PHYSICS_AIR;
    for (int i = 1; i <= 10; ++i) {
        ASSERT_EQ(Step(), PHYSICS_STATE_PHYSICS_AIR) << i;
        ASSERT_TRUE(changer.WouldPreventGrind()) << i;
    }
    EXPECT_EQ(Step(), PHYSICS_STATE_GRIND_5050);
    rig.input.mStateTimer = 0.5f;  // the switch set it back to 0
    EXPECT_FALSE(changer.WouldPreventGrind());
    rig.input.mStateTimer = 0.08f;
    EXPECT_TRUE(changer.WouldPreventGrind());
    rig.input.mLastPhysicsState = PHYSICS_STATE_PHYSICS_GROUND;
    EXPECT_FALSE(changer.WouldPreventGrind());
}

TEST_F(StateChangerTest, RevertEndsByItselfOrOnAnyHit) {
    struct Case {
        bool reverting, deck, skeleton;
        ePhysicsState expected;
        bool normal;
    };
    const Case cases[] = {
        {true, false, false, PHYSICS_STATE_REVERT_GROUND, false},
        {false, false, false, PHYSICS_STATE_PHYSICS_GROUND, true},
        {true, true, false, PHYSICS_STATE_PHYSICS_GROUND, false},
        {true, false, true, PHYSICS_STATE_PHYSICS_GROUND, false},
    };
    for (const Case& c : cases) {
        Start(PHYSICS_STATE_REVERT_GROUND);
        rig.input.mNumWheelsInContact = 4;
        rig.input.mIsReverting = c.reverting;
        rig.input.mIsDeckInContact = c.deck;
        rig.input.mIsSkeletonInCollision = c.skeleton;
        EXPECT_EQ(Step(), c.expected);
        EXPECT_EQ(changer.GetRevertExitedNormally(), c.normal);
        changer.FillPhysOut(&rig.out);
        EXPECT_EQ(rig.out.mState->mRevertExitedNormally, c.normal);
    }
}

TEST_F(StateChangerTest, ThePathTakesOverUntilTheWorldIsLoaded) {
    Start(PHYSICS_STATE_KNOWN_AIR);
    rig.input.mAIPhysicsInput.mDoAIAdjust = true;
    rig.input.mAIPhysicsInput.mLocalWorldLoaded = false;
    EXPECT_EQ(Step(), PHYSICS_STATE_FOLLOW_PATH);
    EXPECT_EQ(Step(), PHYSICS_STATE_FOLLOW_PATH);
    rig.input.mAIPhysicsInput.mLocalWorldLoaded = true;
    EXPECT_EQ(Step(), PHYSICS_STATE_PHYSICS_GROUND);
}

TEST_F(StateChangerTest, InAirNeedsHeightOrHeightAndTime) {
    const AirStatesTuning& t = DefaultAirStatesTuning();  // 0.12 m, 0.04 m after 0.1 s
    EXPECT_FALSE(changer.ConditionIsInAir(true));
    Info().wheelHeightToGround = t.mAirWheelHeightHigh + 0.01f;
    EXPECT_TRUE(changer.ConditionIsInAir(false));
    EXPECT_FALSE(changer.ConditionIsInAir(true));
    Info().wheelHeightToGround = t.mAirWheelHeightLow + 0.01f;
    EXPECT_EQ(changer.ConditionIsInAir(false),
              rig.board->GetSkateboardBody()->GetTimeSinceWheelsTouching() > t.mAirNoWheelTime);
    Info().wheelHeightToGround = t.mAirWheelHeightLow - 0.01f;
    EXPECT_FALSE(changer.ConditionIsInAir(false));
}

TEST_F(StateChangerTest, AValueNamingNoStateKeepsTheCurrentObject) {
    Start(PHYSICS_STATE_PHYSICS_GROUND);
    SetPhysicsState(sw, PHYSICS_STATE_UPPER_LIMIT);
    EXPECT_EQ(Current(), PHYSICS_STATE_PHYSICS_GROUND);
    EXPECT_EQ(log, (std::vector<std::string>{"exit 100", "enter 100"}));
    EXPECT_EQ(rig.input.mNextPhysicsState, PHYSICS_STATE_UPPER_LIMIT);
    SetPhysicsState(sw, PHYSICS_STATE_INVALID);
    EXPECT_EQ(Current(), PHYSICS_STATE_PHYSICS_GROUND);
}

}  // namespace
