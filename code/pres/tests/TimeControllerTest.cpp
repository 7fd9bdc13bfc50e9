// The replay clocks over a store the providers filled: the replay editor's speeds, fractions,
// skips and jumps, and the manual clock's frame steps; a rewinding clock restores rewinding.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "code/pres/PresentationImpl.h"
#include "code/pres/timecontrollers/ReplayEditorTimeController.h"
#include "dataman/DataMan.h"
#include "dataman/tests/DataManTestSupport.h"
#include "input/InputVYK.h"

namespace {

using DataSystem::kTimeControllerTimeDirection_Advancing;
using DataSystem::kTimeControllerTimeDirection_Rewinding;
constexpr float kFrame = 1.0f / 30.0f;  // the presentation's step

// A store of 40 frames recorded by two providers, as the game records them once a step.
class ReplayClocks : public ::testing::Test {
protected:
    void SetUp() override {
        DataSystem::test::UseDataManCategory();
        mStore = std::make_unique<DataSystem::DataMan>(DataSystem::test::GameSettings());
        mStore->Ready();
        mSkater = std::make_unique<DataSystem::test::SizedProvideable>(*mStore, 6, 96);
        mCamera = std::make_unique<DataSystem::test::SizedProvideable>(*mStore, 2, 40);
        for (int i = 0; i < 40; ++i) mStore->GatherAllData();
        mFirst = mStore->GetOldestFrameNumberWritten();
        mLast = mStore->GetLastFrameNumberWritten();
        ASSERT_EQ(mLast - mFirst, 39u);
    }
    std::unique_ptr<DataSystem::DataMan> mStore;
    std::unique_ptr<DataSystem::test::SizedProvideable> mSkater, mCamera;
    uint32_t mFirst = 0, mLast = 0;
};

TEST_F(ReplayClocks, AStoppedClockStartsAtTheNewestFrameAndStandsStill) {
    Vyk::ReplayEditorTimeController clock(*mStore);
    EXPECT_TRUE(clock.IsInReplay());
    for (float dt : {0.0f, kFrame, 10.0f}) {
        clock.Update(dt);
        const auto t = clock.GetCurrentTime();
        EXPECT_EQ(t._frame, mLast) << dt;
        EXPECT_EQ(t._delta, 0.0f);
        EXPECT_EQ(t._rate, 0.0f);
        EXPECT_EQ(t._TimeDirection, kTimeControllerTimeDirection_Advancing);
    }
}

TEST_F(ReplayClocks, SpeedsPlayWholeFramesPerPresentedFrameAndKeepTheRestAsAFraction) {
    const struct {
        float speed;
        int perFrame;  // recorded frames per 1/30 s once playing
        DataSystem::eTimeControllerTimeDirection direction;
    } cases[] = {{1.0f, 2, kTimeControllerTimeDirection_Advancing},
                 {0.5f, 1, kTimeControllerTimeDirection_Advancing},
                 {-1.0f, -2, kTimeControllerTimeDirection_Rewinding},
                 {2.0f, 4, kTimeControllerTimeDirection_Advancing}};
    for (const auto& c : cases) {
        Vyk::ReplayEditorTimeController clock(*mStore);
        const uint32_t start = mFirst + 20;
        clock.JumpToFrame(start);
        clock.SetSpeed(c.speed);
        EXPECT_EQ(clock.GetCurrentTime()._rate, c.speed);
        EXPECT_EQ(clock.GetCurrentTime()._TimeDirection, c.direction);
        // The first frame of play fills the fraction to a whole step before any frame is passed.
        clock.Update(kFrame);
        uint32_t at = clock.GetCurrentTime()._frame;
        for (int k = 0; k < 3; ++k) {
            clock.Update(kFrame);
            const auto t = clock.GetCurrentTime();
            EXPECT_EQ(int(t._frame) - int(at), c.perFrame) << c.speed << " update " << k;
            EXPECT_NEAR(t._delta, 1.0f, 1e-3f) << c.speed;
            EXPECT_EQ(t._TimeDirection, c.direction);
            at = t._frame;
        }
    }
}

TEST_F(ReplayClocks, ARemainderOfExactlyOneStepStaysAFractionUntilMoreTimeArrives) {
    Vyk::ReplayEditorTimeController clock(*mStore);
    clock.JumpToFrame(mFirst + 10);
    clock.SetSpeed(1.0f);
    clock.Update(1.0f / 60.0f);
    EXPECT_EQ(clock.GetCurrentTime()._frame, mFirst + 10);
    EXPECT_FLOAT_EQ(clock.GetCurrentTime()._delta, 1.0f);
    clock.Update(0.5f / 60.0f);
    EXPECT_EQ(clock.GetCurrentTime()._frame, mFirst + 11);
    EXPECT_NEAR(clock.GetCurrentTime()._delta, 0.5f, 1e-4f);
    // The counting itself, one division for any amount.
    const struct {
        float unaccounted, step;
        uint32_t frames;
        float rest;
    } rows[] = {{0.0f, 1.0f, 0, 0.0f},  {1.0f, 1.0f, 0, 1.0f},       {1.5f, 1.0f, 1, 0.5f},
                {3.0f, 1.0f, 2, 1.0f},  {2.75f, 0.5f, 5, 0.25f},     {1.0f, 0.0f, 0, 1.0f},
                {4096.0f, 0.25f, 16383, 0.25f}};
    for (const auto& r : rows) {
        float u = r.unaccounted;
        EXPECT_EQ(Vyk::ReplayEditorTimeController::WholeFrames(u, r.step), r.frames) << r.unaccounted << " / " << r.step;
        EXPECT_NEAR(u, r.rest, 1e-4f * std::fmax(1.0f, r.rest));
    }
    // More frames than a count holds: as many as it holds (the store stops at its ends), the rest
    // within one step.
    float huge = 1e30f;
    EXPECT_EQ(Vyk::ReplayEditorTimeController::WholeFrames(huge, 1e-3f), UINT32_MAX);
    EXPECT_GT(huge, 0.0f);
    EXPECT_LE(huge, 1e-3f);
}

TEST_F(ReplayClocks, SkipsAndLongPlayStopAtTheEndsOfTheStore) {
    Vyk::ReplayEditorTimeController clock(*mStore);
    clock.JumpToFrame(mFirst + 5);
    clock.SkipToFrame(mLast + 100);
    EXPECT_EQ(clock.GetCurrentTime()._frame, mLast);
    clock.JumpToFrame(mFirst + 30);
    clock.SkipToFrame(mFirst + 7);
    EXPECT_EQ(clock.GetCurrentTime()._frame, mFirst + 7);
    clock.SkipToFrame(mFirst + 9);
    EXPECT_EQ(clock.GetCurrentTime()._frame, mFirst + 9);
    // An hour of play at double speed lands on the newest frame at once, and rewinding on the oldest.
    clock.SetSpeed(2.0f);
    clock.Update(3600.0f);
    EXPECT_EQ(clock.GetCurrentTime()._frame, mLast);
    clock.SetSpeed(-1.0f);
    clock.Update(3600.0f);
    EXPECT_EQ(clock.GetCurrentTime()._frame, mFirst);
}

TEST_F(ReplayClocks, SkippingToTheCurrentFrameOnlyStopsPlayback) {
    Vyk::ReplayEditorTimeController clock(*mStore);
    clock.JumpToFrame(mFirst + 12);
    clock.SetSpeed(0.5f);
    clock.Update(0.5f * kFrame);
    ASSERT_GT(clock.GetCurrentTime()._delta, 0.0f);
    clock.SkipToFrame(mFirst + 12);
    auto t = clock.GetCurrentTime();
    EXPECT_EQ(t._frame, mFirst + 12);
    EXPECT_EQ(t._delta, 0.0f);
    EXPECT_EQ(t._rate, 0.0f);
    clock.Update(1.0f);
    EXPECT_EQ(clock.GetCurrentTime()._frame, mFirst + 12);
}

TEST_F(ReplayClocks, ASpeedOrTimeThatIsNotANumberPlaysNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float speed : {nan, inf, -inf}) {
        Vyk::ReplayEditorTimeController clock(*mStore);
        clock.JumpToFrame(mFirst + 20);
        clock.SetSpeed(speed);
        clock.Update(kFrame);
        const auto t = clock.GetCurrentTime();
        EXPECT_EQ(t._frame, mFirst + 20) << speed;
        EXPECT_EQ(t._rate, 0.0f) << speed;
        EXPECT_EQ(t._delta, 0.0f) << speed;
    }
    Vyk::ReplayEditorTimeController clock(*mStore);
    clock.JumpToFrame(mFirst + 20);
    clock.SetSpeed(1.0f);
    for (float dt : {nan, inf, -1.0f}) clock.Update(dt);
    EXPECT_EQ(clock.GetCurrentTime()._frame, mFirst + 20);
    EXPECT_EQ(clock.GetCurrentTime()._delta, 0.0f);
}

TEST_F(ReplayClocks, TheManualClockStepsOnTheDebugInputsAndPreviousWins) {
    Vyk::ManualTimeController clock(*mStore);
    EXPECT_TRUE(clock.IsInReplay());
    using V = Vyk::Input::tInputValues;
    const struct {
        bool V::*held[2];
        int move;
    } rows[] = {
        {{&V::mDebugReplayPreviousFrame, nullptr}, -1},
        {{&V::mDebugReplayPreviousFrameStep, nullptr}, -1},
        {{&V::mDebugReplayNextFrame, nullptr}, +1},
        {{&V::mDebugReplayNextFrameStep, nullptr}, +1},
        {{&V::mDebugReplayPreviousFrame, &V::mDebugReplayNextFrame}, -1},
        {{&V::mDebugReplayNextFrameStep, &V::mDebugReplayPreviousFrameStep}, -1},
        {{nullptr, nullptr}, 0},
    };
    EXPECT_EQ(clock.GetCurrentTime()._frame, mLast);
    clock.Step(nullptr);  // no input: nothing
    uint32_t at = mLast;
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& r : rows) {
            // Start away from the ends, so that every step moves.
            if (at <= mFirst + 1 || at >= mLast) {
                Vyk::Input::InputVYK back;
                V v;
                v.mDebugReplayPreviousFrame = true;
                back.SetValues(v);
                for (int k = 0; k < 5; ++k) clock.Step(&back);
                at = clock.GetCurrentTime()._frame;
            }
            Vyk::Input::InputVYK input;
            V v;
            for (bool V::*f : r.held)
                if (f) v.*f = true;
            input.SetValues(v);
            clock.Step(&input);
            const auto t = clock.GetCurrentTime();
            EXPECT_EQ(int(t._frame) - int(at), r.move);
            EXPECT_EQ(t._delta, 1.0f);
            EXPECT_EQ(t._rate, 0.0f);
            EXPECT_EQ(t._TimeDirection, kTimeControllerTimeDirection_Advancing);
            at = t._frame;
        }
    // Stepping on past the newest frame stays on it.
    Vyk::Input::InputVYK next;
    V v;
    v.mDebugReplayNextFrame = true;
    next.SetValues(v);
    for (int k = 0; k < 50; ++k) clock.Step(&next);
    EXPECT_EQ(clock.GetCurrentTime()._frame, mLast);
}

TEST_F(ReplayClocks, APlayingClockRestoresTheStoreWithItsDirection) {
    DataSystem::test::RecordingRestoreable skater;
    mStore->RegisterIRestoreable(6, &skater);
    Vyk::Presentation::Implementation pres(mStore.get(), nullptr, 1.0f / 60.0f, nullptr, nullptr, nullptr);
    auto* clock = new Vyk::ReplayEditorTimeController(*mStore);
    pres.SetTimeController(clock);
    clock->JumpToFrame(mFirst + 20);
    const struct {
        float speed;
        bool rewinding;
    } cases[] = {{-1.0f, true}, {1.0f, false}, {-0.5f, true}};
    for (const auto& c : cases) {
        clock->SetSpeed(c.speed);
        skater.mCalls.clear();
        pres.Stage1(kFrame);
        pres.Stage1(kFrame);
        ASSERT_EQ(skater.mCalls.size(), 2u) << c.speed;
        EXPECT_EQ(skater.mCalls.back().rewinding, c.rewinding) << c.speed;
        EXPECT_EQ(skater.mCalls.back().rate, c.speed);
        // The restored record is the one the provider wrote for the clock's frame.
        const uint32_t frame = clock->GetCurrentTime()._frame;
        EXPECT_EQ(skater.mCalls.back().entries[0], DataSystem::test::ExpectedRecord(frame - mFirst, 6, 96)) << c.speed;
    }
    mStore->DeregisterIRestoreable(6);
}

}  // namespace
