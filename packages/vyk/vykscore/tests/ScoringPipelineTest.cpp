// One scripted line through the scoring conditioner (which owns the score module) and the
// mission-system output module, as the physics step runs them: the messages the challenge layer
// receives on "Challenge", over the demo disc's scoring tuning.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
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
#include "vykscore/ScorableID.h"
#include "vykscore/TrickPattern.h"
#include "vykscore/TrickScoringSettings.h"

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
    }
    void TearDown() override {
        for (Postrel::SmartHandle& h : mHandles) h.Release();
        EventSys::ClearQueues(-1);
    }
    std::vector<std::string> Step(const StepRow& row) {
        sc::WriteStep(row, *mPhysOut);
        sc::WriteInput(row, ++mTick, mInput);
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
    sc::PlayerZero mActor;
    sc::OneSkater mSkaters{&mActor};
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


// The results table (docs/scoring-table.md works every figure by hand from the demo disc's
// tuning). Each line is a script of steps built below; the scorer reports whenever a sequence
// completes or the line ends.

// A car parked at the origin, 4 long and 2 wide: its raised origin is 0.51 up, so a deck at
// height 1.5 above it counts as over it.
Vyk::Physics::NearbyVehicleData ParkedCar() {
    Vyk::Physics::NearbyVehicleData car;
    car.mLength = 4.0f;
    car.mWidth = 2.0f;
    return car;
}

// Builds a line step by step. The deck stands still unless a manual or a grind moves it; every
// step carries a forward speed of 5, so no take-off is stationary.
class LineScript {
public:
    explicit LineScript(float height = 0.0f) : mY(height) {}

    LineScript& Roll(int steps) {
        for (int i = 0; i < steps; ++i) Add(Base());
        return *this;
    }
    LineScript& Fly(const char* name, uint32_t bits, int steps) {
        for (int i = 0; i < steps; ++i) {
            StepRow r = Base();
            r.mState = FILTERED_PHYSICS_STATE_AIR;
            r.mWheels = 0;
            r.mName = r.mName2 = name;
            r.mBits = bits;
            Add(r);
        }
        return *this;
    }
    // A nose manual on two wheels at speed 15, moving 0.25 a step from its second step on.
    LineScript& Manual(int steps) {
        for (int i = 0; i < steps; ++i) {
            if (i > 0) mZ += 0.25f;
            StepRow r = Base();
            r.mWheels = 2;
            r.mBits = sc::kNoseManual;
            r.mDeckSpeed = 15.0f;
            Add(r);
        }
        return *this;
    }
    // A grind moving 0.25 a step; `first` tells whether the rail starts with this grind.
    LineScript& Grind(Vyk::Score::EScorableID id, int steps, bool first) {
        for (int i = 0; i < steps; ++i) {
            if (i > 0 || !first) mZ += 0.25f;
            StepRow r = Base();
            r.mState = FILTERED_PHYSICS_STATE_GRIND;
            r.mWheels = 0;
            r.mGrindID = id;
            Add(r);
        }
        return *this;
    }
    // Flags for the steps that follow.
    LineScript& OverCar(bool on) { return mOverCar = on, *this; }
    LineScript& Fakie(bool on) { return mFakie = on, *this; }
    LineScript& ManualsConnect(bool on) { return mConnectors = on, *this; }
    // Arms pattern slot 0 in the next step.
    LineScript& ArmPattern(const Vyk::Score::TrickPattern& pattern) {
        mPattern = pattern;
        mArm = true;
        return *this;
    }
    // Raw access for steps the helpers do not cover.
    LineScript& Add(const StepRow& row) {
        mSteps.push_back(row);
        if (mArm) {
            mSteps.back().mInput.mSlots[0] = sc::kActivateSlot;
            mSteps.back().mInput.mPatterns[0] = mPattern;
            mArm = false;
        }
        return *this;
    }
    StepRow Base() const {
        StepRow r;
        r.mDeck = {0.0f, mY, mZ};
        r.mComVelocity = {0.0f, 0.0f, 5.0f};
        r.mFakie = mFakie;
        r.mInput.mManualsAreConnectors = mConnectors;
        if (mOverCar) {
            r.mInput.mVehicles[0] = ParkedCar();
            r.mInput.mVehicleCount = 1;
        }
        return r;
    }
    const std::vector<StepRow>& Steps() const { return mSteps; }

private:
    std::vector<StepRow> mSteps;
    float mY = 0.0f, mZ = 0.0f;
    bool mOverCar = false, mFakie = false, mConnectors = false, mArm = false;
    Vyk::Score::TrickPattern mPattern;
};

// What the scorer reports in a step where a sequence completes or the line ends.
struct Report {
    std::string mEnded;  // tricks ended since the previous report
    uint32_t mSequence;  // mFinishedSequenceScore
    int32_t mBanked;     // mBankedPointChangeThisFrame
    float mMultiplier;   // mMomentumMeterMultiplier
    int32_t mLine, mSession;
    bool mLineFinished;
    int32_t mLost;      // mWipedoutTrickScore
    bool mPattern;      // slot 0 matched in the finished sequence
    bool operator==(const Report&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Report& r) {
    return os << "{" << r.mEnded << " seq " << r.mSequence << " banked " << r.mBanked << " x" << r.mMultiplier
              << " line " << r.mLine << " session " << r.mSession << (r.mLineFinished ? " finished" : "") << " lost "
              << r.mLost << (r.mPattern ? " pattern" : "") << "}";
}

// Three rolling steps: the first ground contact starts scoring.
LineScript Start(float height = 0.0f) {
    LineScript s(height);
    s.Roll(3);
    return s;
}

// An air over the parked car from its third step (in-air factor 2 from then on): an ollie taken
// before the car, a kickflip, a mute grab held 20 steps, four steps of nothing; then the landing,
// rolled for three steps so the sequence ends.
LineScript& CarAir(LineScript& s) {
    s.Fly("ollie", sc::kTrick, 2).OverCar(true).Fly("ollie", sc::kTrick, 2);
    s.Fly("kickflip", sc::kTrick, 8).Fly("mutegrab", sc::kGrabbing, 20).Fly("", 0, 4);
    return s.OverCar(false).Roll(3);
}

// An ollie over the car from its third step, twelve air steps, a three-step landing.
LineScript& CarOllie(LineScript& s) {
    s.Fly("ollie", sc::kTrick, 2).OverCar(true).Fly("ollie", sc::kTrick, 2).Fly("", 0, 8);
    return s.OverCar(false).Roll(3);
}

LineScript OllieLine() {
    LineScript s = Start();
    // Take-off at the origin; 0.5 forward a step, up to 2.5 and back down over eleven steps.
    const float heights[] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 2.0f, 1.5f, 1.0f, 0.5f, 0.0f};
    for (int a = 0; a < 11; ++a) {
        StepRow r = s.Base();
        r.mState = FILTERED_PHYSICS_STATE_AIR;
        r.mWheels = 0;
        if (a < 4) r.mName = r.mName2 = "ollie", r.mBits = sc::kTrick;
        r.mDeck = {0.0f, heights[a], 0.5f * float(a)};
        s.Add(r);
    }
    for (int g = 0; g < 3; ++g) {
        StepRow r = s.Base();
        r.mDeck = {0.0f, 0.0f, 5.0f};
        s.Add(r);
    }
    return s;
}

LineScript KickflipGrabFakieLine(const Vyk::Score::TrickPattern& kickflipThenGrab) {
    LineScript s = Start();
    s.ArmPattern(kickflipThenGrab);
    s.Fly("kickflip", sc::kTrick, 8).Fly("mutegrab", sc::kGrabbing, 20).Fly("", 0, 2);
    return s.Fakie(true).Roll(3);
}

LineScript FiftyFiftyFiveOLine() {
    LineScript s = Start();
    s.Fly("ollie", sc::kTrick, 4).Fly("", 0, 4);
    s.Grind(Vyk::Score::eScorableID_fs_50_50, 30, true).Grind(Vyk::Score::eScorableID_fs_5_o, 31, false);
    return s.Roll(3);
}

LineScript ManualBetweenAirsLine() {
    LineScript s = Start();
    s.ManualsConnect(true).Fly("ollie", sc::kTrick, 4).Fly("", 0, 4).Manual(41);
    s.Fly("ollie", sc::kTrick, 4).Fly("", 0, 4);
    return s.Roll(3);
}

LineScript ThreeTiersLine() {
    LineScript s = Start(1.5f);
    CarAir(s).Roll(10);
    CarOllie(s).Roll(10);
    return CarAir(s);
}

LineScript TimedOutLine() { return ThreeTiersLine().Roll(650); }

LineScript WipeoutLine() {
    LineScript s = Start(1.5f);
    CarAir(s).Roll(10);
    s.Fly("ollie", sc::kTrick, 4).Fly("kickflip", sc::kTrick, 8).Fly("", 0, 4);
    StepRow bail = s.Base();
    bail.mState = FILTERED_PHYSICS_STATE_WIPEOUT;
    bail.mWheels = 0;
    return s.Add(bail);
}

class ScoringResultsTableTest : public ScoringPipelineTest {
protected:
    static void SetUpTestSuite() { OpenVault(sc::DemoScoringSources(), "results_table"); }
    // Runs a script on a skater made for it; the reports, the messages and the step of the last
    // report.
    std::vector<Report> RunLine(const LineScript& script, std::vector<std::string>& log, int& lastReportStep) {
        mConditioner = std::make_unique<PhysOutConditioner_Scoring>(mPhysOut.get());
        std::vector<Report> reports;
        std::string ended;
        for (size_t i = 0; i < script.Steps().size(); ++i) {
            for (const std::string& m : Step(script.Steps()[i])) log.push_back(m);
            const auto& s = *mPhysOut->mScoring2;
            for (int t = 0; t < s.mTricksEnded.Size(); ++t)
                ended += std::string(ended.empty() ? "" : ",") + Vyk::Score::GetScorableIDString(s.mTricksEnded[t].GetScorableID());
            if (!s.mSequenceCompleted && !s.mLineTimerFinished) continue;
            reports.push_back({ended, s.mFinishedSequenceScore, s.mBankedPointChangeThisFrame, s.mMomentumMeterMultiplier,
                               s.mLineScore, s.mSessionScore, s.mLineTimerFinished, s.mWipedoutTrickScore,
                               s.mFinishedSequencePatternMatches.DidMatch[0]});
            ended.clear();
            lastReportStep = int(i);
        }
        return reports;
    }
};

TEST_F(ScoringResultsTableTest, ScriptedLinesScoreAsWorkedByHand) {
    Vyk::Score::TrickPattern kickflipThenGrab;
    kickflipThenGrab.mLength = 2;
    kickflipThenGrab.mItems[0].mMatchType = Vyk::Score::eTrickPatterMatchTypeExactTrick;
    kickflipThenGrab.mItems[0].mValue.mTrickIndex = Vyk::Score::TrickScoringSettings("kickflip").GetTrickIndexAsInt();
    kickflipThenGrab.mItems[1].mMatchType = Vyk::Score::eTrickPatterMatchTypeTrickType;
    kickflipThenGrab.mItems[1].mValue.mTrickType = Vyk::Score::eTrickTypeGrab;
    ASSERT_GE(kickflipThenGrab.mItems[0].mValue.mTrickIndex, 0);

    const std::string S1 = "ollie,kickflip,mutegrab";
    const struct {
        const char* mName;
        LineScript mScript;
        std::vector<Report> mReports;
        std::vector<std::string> mLog;
    } lines[] = {
        {"an ollie", OllieLine(),
         {{"ollie", 162, 162, 1.0f, 0, 0, false, 0, false}},
         {"TrickComplete 1", "SequenceComplete 162 0", "PointsAwarded 162 1"}},
        {"a kickflip and a grab landed fakie", KickflipGrabFakieLine(kickflipThenGrab),
         {{"kickflip,mutegrab", 757, 757, 1.0f, 0, 0, false, 0, true}},
         {"TrickComplete 2", "TrickComplete 4", "SequenceComplete 757 0", "PointsAwarded 757 1"}},
        {"a 50-50 into a 5-0", FiftyFiftyFiveOLine(),
         {{"ollie,fs_50_50,fs_5_o", 329, 0, 1.0f, 0, 0, false, 0, false}},
         {"TrickComplete 1", "PointsAwarded 200 0", "TrickComplete 5", "TrickComplete 5", "PointsAwarded 129 0",
          "SequenceComplete 329 0"}},
        {"a manual joining two airs", ManualBetweenAirsLine(),
         {{"ollie,nosemanual,ollie", 387, 150, 1.0f, 0, 0, false, 0, false}},
         {"TrickComplete 1", "PointsAwarded 150 0", "TrickComplete 8", "PointsAwarded 87 0", "TrickComplete 1",
          "SequenceComplete 387 0", "PointsAwarded 150 1"}},
        {"three sequences through the tiers", ThreeTiersLine(),
         {{S1, 1610, 1610, 2.0f, 1610, 0, false, 0, false},
          {"ollie", 1200, 1200, 3.0f, 2810, 0, false, 0, false},
          {S1, 4770, 4770, 4.0f, 7580, 0, false, 0, false}},
         {"TrickComplete 1", "TrickComplete 2", "TrickComplete 4", "SequenceComplete 1610 0", "PointsAwarded 1610 1",
          "LineTimerStarted", "TrickComplete 1", "SequenceComplete 1200 0", "PointsAwarded 1200 1", "TrickComplete 1",
          "TrickComplete 2", "TrickComplete 4", "SequenceComplete 4770 0", "PointsAwarded 4770 1"}},
        {"the same line ended by its timer", TimedOutLine(),
         {{S1, 1610, 1610, 2.0f, 1610, 0, false, 0, false},
          {"ollie", 1200, 1200, 3.0f, 2810, 0, false, 0, false},
          {S1, 4770, 4770, 4.0f, 7580, 0, false, 0, false},
          {"", 0, 0, 1.0f, 0, 7580, true, 0, false}},
         {"TrickComplete 1", "TrickComplete 2", "TrickComplete 4", "SequenceComplete 1610 0", "PointsAwarded 1610 1",
          "LineTimerStarted", "TrickComplete 1", "SequenceComplete 1200 0", "PointsAwarded 1200 1", "TrickComplete 1",
          "TrickComplete 2", "TrickComplete 4", "SequenceComplete 4770 0", "PointsAwarded 4770 1",
          "LineTimerExpired 0"}},
        {"a wipeout losing a kickflip", WipeoutLine(),
         {{S1, 1610, 1610, 2.0f, 1610, 0, false, 0, false},
          {"ollie,kickflip", 100, 100, 1.0f, 0, 1710, true, 300, false}},
         {"TrickComplete 1", "TrickComplete 2", "TrickComplete 4", "SequenceComplete 1610 0", "PointsAwarded 1610 1",
          "LineTimerStarted", "TrickComplete 1", "TrickComplete 2", "LineTimerExpired 1", "SequenceComplete 100 1",
          "PointsAwarded 100 1"}},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.mName);
        std::vector<std::string> log;
        int lastReport = -1;
        EXPECT_EQ(RunLine(line.mScript, log, lastReport), line.mReports);
        EXPECT_EQ(log, line.mLog);
    }

    // The full line timer (2000 points) drains at 200 a second once the last sequence is banked:
    // ten seconds of rolling, give or take the step the float subtraction lands on.
    std::vector<std::string> log;
    int banked = -1, expired = -1;
    RunLine(ThreeTiersLine(), log, banked);
    RunLine(TimedOutLine(), log, expired);
    EXPECT_NEAR(expired - banked, 600, 1);
}

}  // namespace
