#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "code/entity/Actor.h"
#include "event/EventManager.h"
#include "physout/PhysOutSkaters.h"
#include "physout/PhysOut.h"
#include "physout/PhysOutModules.h"
#include "physout/PhysicsOutput.h"
#include "vykgenerated/eventsys/Messages.h"

namespace {

using namespace Vyk::Physics;

void StartEventSystem() {
    static Events::cEventManager manager(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
    static bool started = manager.InitEventSystem();
    ASSERT_TRUE(started);
}

template <typename... A> std::string Text(const char* format, A... args) {
    char buffer[160];
    std::snprintf(buffer, sizeof(buffer), format, args...);
    return buffer;
}

// Every message of queue 4 the modules post, in delivery order, as text.
struct Capture {
    std::vector<std::string> mLog;
    std::vector<const TricksDataContainer*> mTricks;

    void On(const cMsgGrindCompleted& m) { mLog.push_back(Text("GrindCompleted %d %d %g", m.fPlayerID, m.fWipedout, m.fGrindLength)); }
    void On(const cMsgAirCompleted& m) { mLog.push_back(Text("AirCompleted %d %d %d", m.fPlayerID, m.fWipedout, m.fFirstScorableId)); }
    void On(const cMsgManualCompleted& m) { mLog.push_back(Text("ManualCompleted %d %g", m.fPlayerID, m.fManualLength)); }
    void On(const cMsgPowerslideCompleted& m) { mLog.push_back(Text("PowerslideCompleted %d %g", m.fPlayerID, m.fPowerslideLength)); }
    void On(const cMsgTrickComplete& m) {
        mLog.push_back(Text("TrickComplete %d index %d type %d score %d reversed %d entry %d key %llx", m.fPlayerID,
                            m.fTrickIndex, m.fTrickType, m.fTrickScore, m.fTrickReversed, m.fTrickEntry,
                            (unsigned long long)m.fTrickAttribKey));
    }
    void On(const cMsgLineTimerExpired& m) { mLog.push_back(Text("LineTimerExpired %d %d", m.fPlayerID, int(m.fOnWipeOut))); }
    void On(const cMsgSequenceBegin& m) { mLog.push_back(Text("SequenceBegin %d", m.fPlayerID)); }
    void On(const cMsgSequenceComplete& m) {
        mLog.push_back(Text("SequenceComplete %d %d %d", m.fPlayerID, m.fSequenceScore, int(m.fWipedout)));
    }
    void On(const cMsgPointsAwarded& m) { mLog.push_back(Text("PointsAwarded %d %d %d", m.fPlayerID, m.fScore, int(m.fSequenceCompleted))); }
    void On(const cMsgBonesBroken& m) {
        mLog.push_back(Text("BonesBroken %d %d %d %d", m.fPlayerID, m.fBruiseCount, m.fSprainCount, m.fBonesCount));
    }
    void On(const cMsgWipeoutOver& m) { mLog.push_back(Text("WipeoutOver %d %d", m.fPlayerID, m.fScore)); }
    void On(const cMsgWipeoutScoring& m) { mLog.push_back(Text("WipeoutScoring %d", m.fScore)); }
    void On(const cMsgGrinding& m) { mLog.push_back(Text("Grinding %d", m.fPlayerID)); }
    void On(const cMsgDoingManual& m) { mLog.push_back(Text("DoingManual %d", m.fPlayerID)); }
    void On(const cMsgIsMidAir& m) { mLog.push_back(Text("IsMidAir %d", m.fPlayerID)); }
    void On(const cMsgLineTimerStarted& m) { mLog.push_back(Text("LineTimerStarted %d", m.fPlayerID)); }
    void On(const cMsgSkaterAutoPumped& m) { mLog.push_back(Text("SkaterAutoPumped %d", m.fPlayerID)); }
    void On(const cMsgSkaterTeleportComplete& m) { mLog.push_back(Text("SkaterTeleportComplete %d", m.fPlayerID)); }
    void On(const cMsgWipeout& m) { mLog.push_back(Text("Wipeout %d %d", m.fPlayerID, int(m.fPhysicRequestWipeout))); }
    void On(const cMsgSkaterPushed& m) { mLog.push_back(Text("SkaterPushed %d %d", m.fPlayerID, m.fPushAttempts)); }
    void On(const cMsgUpdateTricksBE& m) {
        mLog.push_back("UpdateTricksBE");
        mTricks.push_back(m.fTricksDataContainer);
    }
};

template <typename Msg> void Listen(Vyk::Challenge::cChallengeEventBroadcaster& b, Capture& c, Postrel::SmartHandle& h) {
    h.Set(b.AddHandler<Msg, Capture, Capture>(&c, &Capture::On, 0));
}

// A bare actor that answers a given player id.
class ScriptActor : public Vyk::Actor {
public:
    explicit ScriptActor(int32_t id) { mPlayerID = id; }
};

// A skater of the script: its record, its conditioners, its place in the manager.
struct Skater {
    explicit Skater(int32_t id) : mConditioners(&mOut), mActor(id) { mActor.SetPhysicsOutput(&mOut); }
    PhysOut mOut;
    PhysOutConditioners mConditioners;
    ScriptActor mActor;
    uint32_t mFlags = FLAG_Simulation;
};

class ScriptedSkaters : public Vyk::IPhysOutSkaters {
public:
    uint32_t GetCount() const override { return uint32_t(mSkaters.size()); }
    Vyk::Actor* GetActor(uint32_t i) override { return i < mSkaters.size() ? &mSkaters[i]->mActor : nullptr; }
    Vyk::Actor* GetLocal() override { return mSkaters.empty() ? nullptr : &mSkaters[0]->mActor; }
    uint32_t GetFlags(const Vyk::Actor& actor) const override {
        for (const Skater* s : mSkaters)
            if (&s->mActor == &actor) return s->mFlags;
        return 0;
    }
    std::vector<Skater*> mSkaters;
};

class OutputModulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartEventSystem();
        EventSys::ClearQueues(-1);
        Listen<cMsgGrindCompleted>(mBroadcaster, mCapture, mHandles[0]);
        Listen<cMsgAirCompleted>(mBroadcaster, mCapture, mHandles[1]);
        Listen<cMsgManualCompleted>(mBroadcaster, mCapture, mHandles[2]);
        Listen<cMsgPowerslideCompleted>(mBroadcaster, mCapture, mHandles[3]);
        Listen<cMsgTrickComplete>(mBroadcaster, mCapture, mHandles[4]);
        Listen<cMsgLineTimerExpired>(mBroadcaster, mCapture, mHandles[5]);
        Listen<cMsgSequenceBegin>(mBroadcaster, mCapture, mHandles[6]);
        Listen<cMsgSequenceComplete>(mBroadcaster, mCapture, mHandles[7]);
        Listen<cMsgPointsAwarded>(mBroadcaster, mCapture, mHandles[8]);
        Listen<cMsgBonesBroken>(mBroadcaster, mCapture, mHandles[9]);
        Listen<cMsgWipeoutOver>(mBroadcaster, mCapture, mHandles[10]);
        Listen<cMsgWipeoutScoring>(mBroadcaster, mCapture, mHandles[11]);
        Listen<cMsgGrinding>(mBroadcaster, mCapture, mHandles[12]);
        Listen<cMsgDoingManual>(mBroadcaster, mCapture, mHandles[13]);
        Listen<cMsgIsMidAir>(mBroadcaster, mCapture, mHandles[14]);
        Listen<cMsgLineTimerStarted>(mBroadcaster, mCapture, mHandles[15]);
        Listen<cMsgSkaterAutoPumped>(mBroadcaster, mCapture, mHandles[16]);
        Listen<cMsgSkaterTeleportComplete>(mBroadcaster, mCapture, mHandles[17]);
        Listen<cMsgWipeout>(mBroadcaster, mCapture, mHandles[18]);
        Listen<cMsgSkaterPushed>(mBroadcaster, mCapture, mHandles[19]);
        Listen<cMsgUpdateTricksBE>(mBroadcaster, mCapture, mHandles[20]);
    }
    void TearDown() override {
        for (Postrel::SmartHandle& h : mHandles) h.Release();
        EventSys::ClearQueues(-1);
    }

    // One step: each skater's record reset and scripted, its conditioners, then the modules once;
    // returns what queue 4 delivered. The scoring section is the script's: the score module's own
    // figures (from the physics sections) are pinned by the scoring tests, here the modules are.
    template <typename Script> std::vector<std::string> Step(Script script, uint32_t flags = FLAG_Simulation) {
        for (Skater* s : mSkaters.mSkaters) {
            s->mOut.Reset();
            script(*s);
            const PhysOut_Scoring2 scripted = *s->mOut.mScoring2;
            s->mConditioners.UpdateAll(mInput);
            *s->mOut.mScoring2 = scripted;
        }
        mOutput.UpdateAll(flags);
        mCapture.mLog.clear();
        mBroadcaster.Dispatch();
        return mCapture.mLog;
    }

    Vyk::Challenge::cChallengeEventBroadcaster mBroadcaster;
    Capture mCapture;
    Postrel::SmartHandle mHandles[21];
    PhysOutConditionerExternalInput mInput;
    ScriptedSkaters mSkaters;
    PhysicsOutput mOutput;
};

using Log = std::vector<std::string>;

void Rolling(Skater& s) { s.mOut.mState->mPhysicsState = PHYSICS_STATE_PHYSICS_GROUND, s.mOut.mState->mPhysicsStateCategory = PHYSICS_CATEGORY_GROUND; }

Vyk::Score::Scorable Trick(Vyk::Score::EScorableID id, bool tap, bool switched, float score) {
    Vyk::Score::Scorable s;
    s.mTrickScoringSettings.mIsValid = true;
    s.mTrickScoringSettings.mScorableID = id;
    s.mTrickScoringSettings.mTrickIndex = uint32_t(id) + 100;
    s.mTrickScoringSettings.mTrickType = Vyk::Score::ETrickType(3);
    s.mTrickScoringSettings.mTrickAttribKey = 0xABCDull;
    s.mWasATapTrick = tap;
    s.mStartedSwitched = switched;
    s.mScore = score;
    return s;
}

TEST_F(OutputModulesTest, TwoSkatersScriptedThroughTheConditionersAndModules) {
    Skater a(0), b(1);
    mSkaters.mSkaters = {&a, &b};
    mOutput.Init(&mBroadcaster, &mSkaters);

    // Pushes: the local skater (a) pushes physically every step; its push intent goes down at
    // steps 0, 20 (held to 25) and 40.
    auto pushing = [](int step) { return step == 0 || (step >= 20 && step <= 25) || step == 40; };
    std::vector<std::string> pushes;
    for (int step = 0; step <= 61; ++step) {
        const Log log = Step([&](Skater& s) {
            Rolling(s);
            if (&s != &a) return;
            s.mOut.mIntents->mIsPushing = pushing(step);
            s.mOut.mSkateboardMotion->mIsPhysicallyPushing = true;
        });
        for (const std::string& m : log)
            if (m.rfind("SkaterPushed", 0) == 0) pushes.push_back(Text("%d: ", step) + m);
        ASSERT_EQ(log.back(), "UpdateTricksBE") << "the HUD posts every step, after the mission messages";
    }
    EXPECT_EQ(pushes, (Log{"0: SkaterPushed 0 1", "60: SkaterPushed 0 2"}));

    // A tap trick and a valid one; the second skater is goofy and started unswitched.
    EXPECT_EQ(Step([&](Skater& s) {
                  Rolling(s);
                  if (&s != &b) return;
                  s.mOut.mScoring2->mTricksEnded.Add(Trick(Vyk::Score::eScorableID_bs_5_o, true, false, 50));
                  s.mOut.mScoring2->mTricksEnded.Add(Trick(Vyk::Score::eScorableID_fs_smith, false, false, 123.9f));
                  s.mOut.mAnimation->mIsRegularStance = false;
              }),
              (Log{Text("TrickComplete 1 index %d type 3 score 123 reversed 1 entry 1 key abcd",
                        int(Vyk::Score::eScorableID_fs_smith) + 100),
                   "UpdateTricksBE"}));

    // Bail scores, one history for all skaters: 3 nothing, 4 posts, 6 nothing, 9 posts, 2 (a drop) at once,
    // then the other skater's 5 is within 5 of that 2.
    const struct {
        int mA, mB;  // incrementing score while wiping out; -1 not wiping out
        Log mLog;
    } bails[] = {
        {3, -1, {"UpdateTricksBE"}},
        {4, -1, {"WipeoutScoring 4", "UpdateTricksBE"}},
        {6, -1, {"UpdateTricksBE"}},
        {9, -1, {"WipeoutScoring 9", "UpdateTricksBE"}},
        {2, -1, {"WipeoutScoring 2", "UpdateTricksBE"}},
        {-1, 5, {"UpdateTricksBE"}},
        {-1, 7, {"WipeoutScoring 7", "UpdateTricksBE"}},
    };
    for (const auto& bail : bails) {
        EXPECT_EQ(Step([&](Skater& s) {
                      Rolling(s);
                      const int score = &s == &a ? bail.mA : bail.mB;
                      if (score < 0) return;
                      s.mOut.mState->mIsWipingOut = true;
                      s.mOut.mState->mPhysicsState = PHYSICS_STATE_WIPEOUT_GROUND;
                      s.mOut.mState->mPhysicsStateCategory = PHYSICS_CATEGORY_WIPEOUT;
                      s.mOut.mScoring2->mHoM_IncrementingScore = uint32_t(score);
                  }),
                  bail.mLog);
    }

    // Bone damage of the second skater, reported once while it does not change.
    auto hurt = [&](Skater& s) {
        Rolling(s);
        if (&s != &b) return;
        SkeletonCollisionInfo& info = s.mOut.mCollision->mSkeletonCollisionInfo;
        info.mDamageLevel[3] = info.mDamageLevel[7] = eDAMAGELEVEL_BRUISED;
        info.mDamageLevel[11] = eDAMAGELEVEL_BROKEN;
    };
    EXPECT_EQ(Step(hurt), (Log{"BonesBroken 1 2 0 1", "UpdateTricksBE"}));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Step(hurt), (Log{"UpdateTricksBE"}));

    // Status messages every step: a grinds, b rides a manual in the air-category check's place.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Step([&](Skater& s) {
                      if (&s == &a) {
                          s.mOut.mState->mPhysicsState = PHYSICS_STATE_GRIND_5050;
                          s.mOut.mState->mPhysicsStateCategory = PHYSICS_CATEGORY_GRIND;
                          s.mOut.mGrinds->mIsGrinding = true;
                          s.mOut.mGrinds->mGrindType = GRIND_TYPE_5050;
                      } else {
                          s.mOut.mState->mPhysicsState = PHYSICS_STATE_PHYSICS_AIR;
                          s.mOut.mState->mPhysicsStateCategory = PHYSICS_CATEGORY_AIR;
                          s.mOut.mState->mIsManual = true;
                      }
                  }),
                  (Log{"Grinding 0", "DoingManual 1", "IsMidAir 1", "UpdateTricksBE"}));
    }
}

TEST_F(OutputModulesTest, AnAirEndingInADropSetsBothHudFlagsWithHeightZero) {
    Skater a(0);
    mSkaters.mSkaters = {&a};
    mOutput.Init(&mBroadcaster, &mSkaters);
    const Log log = Step([](Skater& s) {
        Rolling(s);
        PhysOut_Scoring2& sc = *s.mOut.mScoring2;
        sc.mAirFinished = true;
        sc.mAirFinishedData.mInAirFrames = 90;
        sc.mAirFinishedData.mTotalHeightGain = -1.5f;
        sc.mAirFinishedData.mGrabTime = 0.25f;
    });
    EXPECT_EQ(log, (Log{"AirCompleted 0 0 -1", "UpdateTricksBE"}));
    ASSERT_EQ(mCapture.mTricks.size(), 1u);
    const TricksDataContainer* c = mCapture.mTricks[0];
    EXPECT_EQ(c, &mOutput.mPhysOutModule_Hud->GetTricksDataContainer()) << "the message points into the module";
    EXPECT_TRUE(c->trickCompleted_Drop_Set);
    EXPECT_FLOAT_EQ(c->trickCompleted_Drop, 1.5f);
    EXPECT_TRUE(c->trickCompleted_Height_Set);
    EXPECT_EQ(c->trickCompleted_Height, 0.0f);
    EXPECT_TRUE(c->trickCompleted_Airtime_Set);
    EXPECT_FLOAT_EQ(c->trickCompleted_Airtime, 1.5f);
    EXPECT_TRUE(c->trickCompleted_AirGrabTime_Set);
    EXPECT_FLOAT_EQ(c->drop, -1.5f);
    EXPECT_EQ(c->trickStarted_Index, -1);
    EXPECT_EQ(c->state, FILTERED_PHYSICS_STATE_GROUND);

    Step(Rolling);
    EXPECT_FALSE(c->trickCompleted_Drop_Set) << "the per-step fields clear";
    EXPECT_FALSE(c->trickCompleted_Height_Set);
    EXPECT_FLOAT_EQ(c->drop, -1.5f) << "kept";
}

TEST_F(OutputModulesTest, InactiveSkatersAndUninitialisedModulesPostNothing) {
    Skater a(0), b(1);
    mSkaters.mSkaters = {&a, &b};
    auto busy = [](Skater& s) {
        s.mOut.mState->mIsManual = true;
        s.mOut.mScoring2->mSequenceBegun = true;
    };
    EXPECT_TRUE(Step(busy).empty()) << "before Init";
    mOutput.Init(&mBroadcaster, &mSkaters);
    b.mFlags = 0;
    EXPECT_EQ(Step(busy), (Log{"SequenceBegin 0", "DoingManual 0", "UpdateTricksBE"}));
    a.mFlags = 2;
    EXPECT_TRUE(Step(busy).empty()) << "flags that share no bit";
}

TEST_F(OutputModulesTest, APlayerIdOutsideZeroToThreeGetsNoBoneMessages) {
    Skater a(0), odd(7);
    mSkaters.mSkaters = {&a, &odd};
    mOutput.Init(&mBroadcaster, &mSkaters);
    const Log log = Step([&](Skater& s) {
        s.mOut.mCollision->mSkeletonCollisionInfo.mDamageLevel[0] = eDAMAGELEVEL_SPRAINED;
        if (&s == &odd) s.mOut.mScoring2->mSequenceBegun = true;
    });
    EXPECT_EQ(log, (Log{"BonesBroken 0 0 1 0", "SequenceBegin 7", "UpdateTricksBE"}));
}

}  // namespace
