// One scripted line through the scoring conditioner (which owns the score module) and the
// mission-system output module, as the physics step runs them: the messages the challenge layer
// receives on "Challenge", over the demo disc's scoring tuning.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ScoringFixture.h"
#include "StepScript.h"
#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "code/entity/Actor.h"
#include "event/EventManager.h"
#include "eventsys/EventSys.h"
#include "physout/PhysOut.h"
#include "physout/PhysOutConditionerExternalInput.h"
#include "physout/PhysOutConditioner_Scoring.h"
#include "physout/PhysOutModules.h"
#include "physout/PhysOutSkaters.h"
#include "vykgenerated/eventsys/Messages.h"

namespace {

using namespace Vyk::Physics;
using scoring_test::StepRow;
namespace sc = scoring_test;

template <typename... A> std::string Text(const char* format, A... args) {
    char buffer[160];
    std::snprintf(buffer, sizeof(buffer), format, args...);
    return buffer;
}

struct Capture {
    std::vector<std::string> mLog;
    void On(const cMsgTrickComplete& m) { mLog.push_back(Text("TrickComplete %d", m.fTrickType)); }
    void On(const cMsgSequenceComplete& m) {
        mLog.push_back(Text("SequenceComplete %d %d", m.fSequenceScore, int(m.fWipedout)));
    }
    void On(const cMsgPointsAwarded& m) { mLog.push_back(Text("PointsAwarded %d %d", m.fScore, int(m.fSequenceCompleted))); }
    void On(const cMsgLineTimerStarted&) { mLog.push_back("LineTimerStarted"); }
    void On(const cMsgLineTimerExpired& m) { mLog.push_back(Text("LineTimerExpired %d", int(m.fOnWipeOut))); }
};

class PlayerZero : public Vyk::Actor {
public:
    PlayerZero() { mPlayerID = 0; }
};

class OneSkater : public Vyk::IPhysOutSkaters {
public:
    explicit OneSkater(Vyk::Actor* actor) : mActor(actor) {}
    uint32_t GetCount() const override { return 1; }
    Vyk::Actor* GetActor(uint32_t i) override { return i == 0 ? mActor : nullptr; }
    Vyk::Actor* GetLocal() override { return mActor; }
    uint32_t GetFlags(const Vyk::Actor&) const override { return Vyk::FLAG_Simulation; }

private:
    Vyk::Actor* mActor;
};

template <typename Msg> void Listen(Vyk::Challenge::cChallengeEventBroadcaster& b, Capture& c, Postrel::SmartHandle& h) {
    h.Set(b.AddHandler<Msg, Capture, Capture>(&c, &Capture::On, 0));
}

class ScoringPipelineTest : public sc::ScorerFixtureTest {
protected:
    static void SetUpTestSuite() { OpenVault(sc::DemoScoringSources(), "pipeline_demo"); }
    void SetUp() override {
        ScorerFixtureTest::SetUp();
        if (HasFatalFailure()) return;
        static Events::cEventManager manager(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
        static bool started = manager.InitEventSystem();
        ASSERT_TRUE(started);
        EventSys::ClearQueues(-1);
        Listen<cMsgTrickComplete>(mBroadcaster, mCapture, mHandles[0]);
        Listen<cMsgSequenceComplete>(mBroadcaster, mCapture, mHandles[1]);
        Listen<cMsgPointsAwarded>(mBroadcaster, mCapture, mHandles[2]);
        Listen<cMsgLineTimerStarted>(mBroadcaster, mCapture, mHandles[3]);
        Listen<cMsgLineTimerExpired>(mBroadcaster, mCapture, mHandles[4]);
        mActor.SetPhysicsOutput(mPhysOut.get());
        mConditioner = std::make_unique<PhysOutConditioner_Scoring>(mPhysOut.get());
        mModule.Init(&mBroadcaster, &mSkaters);
        mInput.mIsMultiplierActive = 1;
    }
    void TearDown() override {
        for (Postrel::SmartHandle& h : mHandles) h.Release();
        EventSys::ClearQueues(-1);
    }
    std::vector<std::string> Step(const StepRow& row) {
        sc::WriteStep(row, *mPhysOut);
        mInput.mTick = ++mTick;
        mConditioner->Update(mInput);
        mModule.Update(Vyk::FLAG_Simulation);
        mCapture.mLog.clear();
        mBroadcaster.Dispatch();
        return mCapture.mLog;
    }

    // Three steps rolling, then a nose manual of 480 steps moving 10 units a second; the steps'
    // messages go to `log` with their step numbers.
    void RideAManual(std::vector<std::string>& log) {
        for (; mStep < 483; ++mStep) {
            StepRow row;
            if (mStep >= 3) {
                row.mBits = sc::kNoseManual;
                row.mDeckSpeed = 10.0f;
                mZ += 1.0f / 6.0f;
            }
            row.mDeck = {0.0f, 0.0f, mZ};
            Record(log, Step(row));
        }
    }
    StepRow Ride() const {
        StepRow row;
        row.mDeck = {0.0f, 0.0f, mZ};
        return row;
    }
    void Record(std::vector<std::string>& log, const std::vector<std::string>& messages) const {
        for (const std::string& m : messages) log.push_back(Text("%d ", mStep) + m);
    }

    Vyk::Challenge::cChallengeEventBroadcaster mBroadcaster;
    Capture mCapture;
    Postrel::SmartHandle mHandles[5];
    PlayerZero mActor;
    OneSkater mSkaters{&mActor};
    std::unique_ptr<PhysOutConditioner_Scoring> mConditioner;
    PhysOutModule_MissionSystem mModule;
    PhysOutConditionerExternalInput mInput;
    uint32_t mTick = 0;
    int mStep = 0;
    float mZ = 0.0f;
};

TEST_F(ScoringPipelineTest, AManualLineEndedByAWipeout) {
    std::vector<std::string> log;
    RideAManual(log);
    int completedAt = -1;
    std::vector<int32_t> audio;
    for (int i = 0; i < 8; ++i, ++mStep) {
        Record(log, Step(Ride()));
        if (mPhysOut->mScoring2->mSequenceCompleted) completedAt = mStep;
        if (completedAt >= 0) audio.push_back(mPhysOut->mScoring2->mAudioBankedPointChange);
    }
    ASSERT_GE(completedAt, 0);
    const int32_t banked = int32_t(mPhysOut->mScoring2->mLineScore);
    ASSERT_GT(banked, 1000);
    // The manual ends (trick type 8), then the sequence, paid into the line it starts.
    const std::vector<std::string> expected = {
        Text("%d TrickComplete 8", completedAt), Text("%d SequenceComplete %d 0", completedAt, banked),
        Text("%d PointsAwarded %d 1", completedAt, banked), Text("%d LineTimerStarted", completedAt)};
    EXPECT_EQ(log, expected);
    // The banked points reach the sound for the banking step and four more.
    ASSERT_GE(audio.size(), 6u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(audio[i], banked) << i;
    EXPECT_EQ(audio[5], 0);

    log.clear();
    StepRow bail;
    bail.mState = FILTERED_PHYSICS_STATE_WIPEOUT;
    bail.mWheels = 0;
    Record(log, Step(bail));
    EXPECT_EQ(log, (std::vector<std::string>{Text("%d LineTimerExpired 1", mStep)}));
    EXPECT_EQ(mPhysOut->mScoring2->mSessionScore, banked);
    EXPECT_EQ(mPhysOut->mScoring2->mLineScore, 0);
}

TEST_F(ScoringPipelineTest, ALineEndedByItsTimer) {
    std::vector<std::string> log;
    RideAManual(log);
    while (!mPhysOut->mScoring2->mSequenceCompleted && mStep < 500) {
        Step(Ride());
        ++mStep;
    }
    const int32_t banked = mPhysOut->mScoring2->mLineTimerPoints;
    ASSERT_GT(banked, 1000);
    // Rolling with no sequence drains the whole rate, 200 points a second.
    int steps = 0;
    log.clear();
    while (log.empty() && steps < 2000) {
        ++mStep;
        ++steps;
        Record(log, Step(Ride()));
    }
    EXPECT_NEAR(steps, banked * 60.0 / 200.0, 1.5);
    EXPECT_EQ(log, (std::vector<std::string>{Text("%d LineTimerExpired 0", mStep)}));
    EXPECT_TRUE(mPhysOut->mScoring2->mLineTimerFinished);
    EXPECT_EQ(mPhysOut->mScoring2->mSessionScore, banked);
    EXPECT_EQ(mPhysOut->mScoring2->mMomentumMeterMultiplier, 1.0f);
}

}  // namespace
