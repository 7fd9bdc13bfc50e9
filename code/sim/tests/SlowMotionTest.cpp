// The wipeout and grind observers through the real simulation step: the rate requests they post
// on the simulation's queue and the timer rate each one gives the next step.

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "AttribSys/runtime/Vault.h"
#include "code/sim/tests/SimServices.h"
#include "code/entity/Actor.h"
#include "code/entity/SkaterManager.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "code/sim/Simulation.h"
#include "code/sim/tests/PhysicalStandIn.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "dataman/DataMan.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "physout/PhysOut.h"
#include "packages/vyk/scaffold/tests/TestApp.h"
#include "scaffold/PauseMan.h"
#include "scaffold/WiiExecutionMan.h"
#include "vykgenerated/eventsys/Messages.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

struct Request {
    float seconds;
    int32_t ticks;
};

struct RateLog {
    std::vector<Request> got;
    void On(const cMsgSetSimRate& m) { got.push_back({m.fSimTime, m.fTicksOfSlowMotion}); }
};

// 16 points: x evenly from 0 to 1, y = scale * x.
std::string Tuning(float scale) {
    std::string xs, ys;
    for (int i = 0; i < 16; ++i) {
        xs += " " + std::to_string(i / 15.0);
        ys += " " + std::to_string(scale * i / 15.0);
    }
    const std::string curve = "floats 0 0 0 0" + xs + ys;
    return "collection slowmotionobserver wipeout\n  slowmotime = " + curve +
           "\nend\ncollection slowmotionobserver grinds\n  slowmotime = " + curve + "\nend\n";
}

class SlowMotionTest : public assets::test::GameAssetTest {
protected:
    static void Load(float scale, const char* folder) {
        assets::test::StartOnce();
        std::string error;
        sVault = corvalo::test::LoadVaultFromSources(CORVALO_ATTRIB_SCHEMA, Tuning(scale), folder, error);
        ASSERT_NE(sVault, nullptr) << error;
    }
    static void TearDownTestSuite() { corvalo::test::UnloadVault(sVault); }
    void SetUp() override {
        GameAssetTest::SetUp();
        ASSERT_NE(sVault, nullptr);
        dataMan = simtest::BringUpSimulationServices();
        simulation.Init(dataMan, nullptr, kStep, &sim, &pres, manager);
        ASSERT_TRUE(simulation.IsInitialised());
        handle.Set(sim.AddHandler<cMsgSetSimRate, RateLog, RateLog>(&log, &RateLog::On, 0));
        simulation.GetSkaterManager()->mPhysicsMaker = &physicals;  // several skaters share the world
    }
    void TearDown() override {
        handle.Release();
        simulation.Purge();
        delete dataMan;
        GameAssetTest::TearDown();
    }

    Vyk::Physics::PhysOut& Spawn(int32_t index) {
        Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
        EXPECT_TRUE(skaters.SpawnPlayer(index, Vyk::Actor::Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, float(index), 0, 0}));
        // The skater physics records; tests write its output record.
        return *const_cast<Vyk::Physics::PhysOut*>(skaters.FindByIndex(index)->GetPhysOut());
    }
    static void WipeOut(Vyk::Physics::PhysOut& out, float timeToLand) {
        out.mState->mIsWipingOut = true;
        out.mAnimation->mWipeoutEstimatedTimeToLand = timeToLand;
    }
    // Steps n times; the timer rate after each step (the request of the step before applied).
    std::vector<int32_t> Run(int n) {
        std::vector<int32_t> hz;
        for (int i = 0; i < n; ++i) {
            simulation.Simulate(kStep);
            hz.push_back(simulation.GetRequestedTimerHz());
        }
        return hz;
    }

    static inline Attrib::Vault* sVault = nullptr;
    Vyk::Test::RecordingPhysicsMaker physicals;
    DataSystem::DataMan* dataMan = nullptr;
    Vyk::Simulation simulation;
    RateLog log;
    Postrel::SmartHandle handle;
};

class FlatSlowMotionTest : public SlowMotionTest {
public:
    static void SetUpTestSuite() { Load(0.0f, "slowmo_flat/data/db/"); }
};

class CurvedSlowMotionTest : public SlowMotionTest {
public:
    static void SetUpTestSuite() { Load(1.0f, "slowmo_curved/data/db/"); }
};

// The requests a 0.5 s flight gives: 29 of one tick, then the reset, sent in the step after
// tracking starts and the 29 after it. A skater still wiping out afterwards is tracked afresh, so
// only the first 30 are this flight's.
void ExpectHalfSecondFlight(const std::vector<Request>& got, float scale) {
    ASSERT_GE(got.size(), 30u);
    float elapsed = 0.0f;
    for (size_t i = 0; i < 29; ++i) {
        elapsed += kStep;
        const float v = scale * (elapsed / 0.5f);
        EXPECT_NEAR(got[i].seconds, kStep * v + kStep, 1e-6f) << i;
        EXPECT_EQ(got[i].ticks, 1) << i;
    }
    EXPECT_EQ(got[29].seconds, 0.0f);
    EXPECT_EQ(got[29].ticks, -1);
}

TEST_F(FlatSlowMotionTest, AFlatCurveTracksAtTheNormalRateAndResetsAfterTheFlight) {
    WipeOut(Spawn(0), 0.5f);
    const std::vector<int32_t> hz = Run(33);
    EXPECT_EQ(log.got.size(), 30u) << "tracked afresh in the 32nd step, nothing dispatched since";
    ExpectHalfSecondFlight(log.got, 0.0f);
    for (size_t i = 0; i < hz.size(); ++i) EXPECT_EQ(hz[i], 60) << "step " << i;
    EXPECT_EQ(simulation.GetCurrentUpdateRate(), kStep);
}

TEST_F(CurvedSlowMotionTest, TheTimerFollowsTheCurveStepByStepAndComesBack) {
    WipeOut(Spawn(0), 0.5f);
    const std::vector<int32_t> hz = Run(33);
    ExpectHalfSecondFlight(log.got, 1.0f);
    // Step k (from 0) dispatches what step k-1 posted; the first post comes from step 1.
    for (size_t k = 2; k <= 30; ++k)
        EXPECT_EQ(hz[k], Vyk::Simulation::TimerHzForSimTime(log.got[k - 2].seconds)) << "step " << k;
    EXPECT_LT(hz[30], hz[2]) << "the spacing grows along the rising curve";
    EXPECT_EQ(hz[31], 60) << "the reset";
    EXPECT_EQ(hz[32], 60);
}

TEST_F(CurvedSlowMotionTest, AnUnpredictedLandingHoldsWithoutSlowingOrCounting) {
    Vyk::Physics::PhysOut& out = Spawn(0);
    WipeOut(out, FLT_MAX);
    Run(20);
    EXPECT_TRUE(log.got.empty());
    out.mAnimation->mWipeoutEstimatedTimeToLand = 0.5f;
    Run(40);
    ExpectHalfSecondFlight(log.got, 1.0f);  // the elapsed time started with the prediction
}

TEST_F(CurvedSlowMotionTest, TheHigherIndexIsTrackedUntilItsWipeoutEnds) {
    Vyk::Physics::PhysOut& first = Spawn(0);
    Vyk::Physics::PhysOut& second = Spawn(1);
    WipeOut(first, 0.5f);
    WipeOut(second, 10.0f);
    Run(6);  // tracking from the first step, five requests posted, four dispatched
    second.mState->mIsWipingOut = false;
    Run(3);
    ASSERT_EQ(log.got.size(), 6u) << "five requests along the long flight, then the reset";
    EXPECT_NEAR(log.got[4].seconds, kStep * (5 * kStep / 10.0f) + kStep, 1e-6f);
    EXPECT_EQ(log.got[5].ticks, -1);
    // Idle again, the next step finds the first skater still wiping out and follows it.
    log.got.clear();
    Run(40);
    ExpectHalfSecondFlight(log.got, 1.0f);
}

TEST_F(CurvedSlowMotionTest, AnUnspawnMidWipeoutResetsAndNothingOfTheSkaterIsReadAgain) {
    WipeOut(Spawn(2), 0.5f);
    Run(5);
    simulation.GetSkaterManager()->DestroyPlayer(2);
    Run(5);
    ASSERT_EQ(log.got.size(), 5u);
    EXPECT_EQ(log.got[3].ticks, 1);
    EXPECT_EQ(log.got[4].seconds, 0.0f);
    EXPECT_EQ(log.got[4].ticks, -1);
    EXPECT_EQ(simulation.GetRequestedTimerHz(), 60);
}

TEST_F(CurvedSlowMotionTest, RidingAndGrindingAskForNothing) {
    Vyk::Physics::PhysOut& out = Spawn(0);
    out.mAudio->mIsGrinding = true;
    out.mAir->mIsSkateboardAirborne = true;
    Run(30);
    EXPECT_TRUE(log.got.empty());
}

// ---- on the console timer ----
//
// The same observers with the simulation stepped once per tick of the console timer, which runs
// on the virtual clock: each rate request reaches the execution manager, and the spacing of the
// ticks that follow is what the request asked for.

// Reads of the virtual time base move it on a little; a tick is never later than this.
constexpr OSTime kTickSlack = 4000;

template <typename Base> class Clocked : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        app.mExecutionMan = &em;
        em.Init(60);
    }
    void TearDown() override {
        Base::TearDown();  // the simulation's last reset still reaches the timer
        em.PurgeTimerThread();
        app.mExecutionMan = nullptr;
    }
    void WaitTicks(int n) {
        const int32_t target = app.timerTicks.GetValue() + n;
        while (app.timerTicks.GetValue() < target) em.Wait();
    }
    // One step after each of `n` ticks. Returns the timer rate each step asked for; `spacing`
    // gets, per step, the time between the two ticks after it, the first one the request waits for.
    std::vector<int32_t> RunOnTimer(int n, std::vector<OSTime>& spacing) {
        const size_t first = app.Ticks().size();
        std::vector<int32_t> hz;
        for (int i = 0; i < n; ++i) {
            WaitTicks(1);
            this->simulation.Simulate(kStep);
            hz.push_back(this->simulation.GetRequestedTimerHz());
        }
        WaitTicks(2);
        const auto ticks = app.Ticks();
        spacing.clear();
        for (size_t k = 0; k < hz.size(); ++k) spacing.push_back(ticks[first + k + 2].time - ticks[first + k + 1].time);
        return hz;
    }
    static void ExpectSpacingFollows(const std::vector<int32_t>& hz, const std::vector<OSTime>& spacing) {
        ASSERT_EQ(hz.size(), spacing.size());
        for (size_t k = 0; k < hz.size(); ++k)
            EXPECT_NEAR(double(spacing[k]), double(WiiExecutionMan::_CalcPeriod(hz[k])), double(kTickSlack))
                << "step " << k << " asked for " << hz[k] << " Hz";
    }

    corvalo::test::TestApp app;  // the application the simulation finds the timer through
    WiiExecutionMan em;
};

using FlatOnTimer = Clocked<FlatSlowMotionTest>;
using CurvedOnTimer = Clocked<CurvedSlowMotionTest>;

TEST_F(FlatOnTimer, AFlatCurveKeepsTheTicksAtSixtyAHertz) {
    WipeOut(Spawn(0), 0.5f);
    std::vector<OSTime> spacing;
    const std::vector<int32_t> hz = RunOnTimer(33, spacing);
    ExpectSpacingFollows(hz, spacing);
    for (OSTime s : spacing) EXPECT_NEAR(double(s), double(WiiExecutionMan::_CalcPeriod(60)), double(kTickSlack));
    EXPECT_EQ(log.got.size(), 30u);
}

TEST_F(CurvedOnTimer, AHalfSecondFlightSpacesTheTicksAlongTheCurveAndComesBack) {
    WipeOut(Spawn(0), 0.5f);
    std::vector<OSTime> spacing;
    const std::vector<int32_t> hz = RunOnTimer(34, spacing);
    ExpectHalfSecondFlight(log.got, 1.0f);
    ExpectSpacingFollows(hz, spacing);
    // Step 1 posts the first request, step 2 applies it; step 30 posts the reset, step 31 applies it.
    for (size_t k = 2; k <= 30; ++k) EXPECT_EQ(hz[k], Vyk::Simulation::TimerHzForSimTime(log.got[k - 2].seconds)) << k;
    EXPECT_GT(spacing[30], spacing[2] + 500000) << "the ticks nearly twice apart at the end of the curve";
    EXPECT_NEAR(double(spacing[31]), double(WiiExecutionMan::_CalcPeriod(60)), double(kTickSlack)) << "the reset";
}

TEST_F(CurvedOnTimer, TheHigherIndexSetsTheSpacingUntilItsWipeoutEnds) {
    WipeOut(Spawn(0), 0.5f);
    Vyk::Physics::PhysOut& second = Spawn(1);
    WipeOut(second, 10.0f);
    std::vector<OSTime> spacing;
    std::vector<int32_t> hz = RunOnTimer(6, spacing);
    ExpectSpacingFollows(hz, spacing);
    // Along the 10 s flight the curve hardly rises: the rate stays near 60.
    for (size_t k = 2; k < hz.size(); ++k) EXPECT_GE(hz[k], 59) << k;
    second.mState->mIsWipingOut = false;
    hz = RunOnTimer(3, spacing);
    ExpectSpacingFollows(hz, spacing);
    EXPECT_EQ(hz.back(), 60);
}

TEST_F(CurvedOnTimer, AnUnpredictedLandingOrAGrindLeavesTheTicksAlone) {
    Vyk::Physics::PhysOut& out = Spawn(0);
    WipeOut(out, FLT_MAX);
    Spawn(1).mAudio->mIsGrinding = true;
    std::vector<OSTime> spacing;
    const std::vector<int32_t> hz = RunOnTimer(20, spacing);
    EXPECT_TRUE(log.got.empty());
    for (size_t k = 0; k < hz.size(); ++k) {
        EXPECT_EQ(hz[k], 60) << k;
        EXPECT_NEAR(double(spacing[k]), double(WiiExecutionMan::_CalcPeriod(60)), double(kTickSlack)) << k;
    }
}

TEST_F(CurvedOnTimer, AnUnspawnMidWipeoutBringsTheTicksBack) {
    WipeOut(Spawn(2), 0.5f);
    std::vector<OSTime> spacing;
    std::vector<int32_t> hz = RunOnTimer(20, spacing);
    ExpectSpacingFollows(hz, spacing);
    EXPECT_LT(hz.back(), 60) << "slowed by now";
    simulation.GetSkaterManager()->DestroyPlayer(2);
    hz = RunOnTimer(3, spacing);
    ExpectSpacingFollows(hz, spacing);
    EXPECT_EQ(hz.back(), 60);
    EXPECT_NEAR(double(spacing.back()), double(WiiExecutionMan::_CalcPeriod(60)), double(kTickSlack));
}

}  // namespace
