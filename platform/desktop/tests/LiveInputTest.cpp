// The live source: what the person does reaches the Remote channels' reports, a change between
// two reads is still seen by a read, focus loss and a pulled pad let go of what they held, pads 1-3
// come and go as channels 1-3, and a board stood in for by keys or a stick holds channel 3.
#include <gtest/gtest.h>

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/desktop/LiveInput.h"
#include "platform/os/Host.h"
#include "platform/pad/KPAD.h"
#include "platform/pad/PadHost.h"
#include "platform/pad/WBC.h"
#include "platform/pad/WPAD.h"

namespace {

using namespace platform::desktop;
using platform::pad::ScriptOp;

void ToPad(int channel, ScriptOp op, uint32_t value, const std::vector<float>& numbers, void*) {
    platform::pad::QueueLiveEvent(channel, op, value, numbers);
}

class LiveSource : public ::testing::Test {
protected:
    void SetUp() override {
        platform::pad::Reset();
        platform::pad::UseLiveSource();
        KPADInit();
        gestures = FlickGestures();
        live = std::make_unique<LiveInput>(DefaultControls(gestures), gestures, ToPad, nullptr);
        live->Start();
        Reports(2);
        Read(0);
    }
    void TearDown() override { platform::pad::Reset(); }

    static void Reports(int n) { platform::os::AdvanceClock(n * platform::pad::kSamplePeriod); }
    // Oldest first.
    static std::vector<KPADStatus> Read(int32_t chan) {
        std::vector<KPADStatus> s(KPAD_MAX_READ_BUFS);
        const int32_t n = KPADRead(chan, s.data(), KPAD_MAX_READ_BUFS);
        s.resize(size_t(std::max(n, 0)));
        std::reverse(s.begin(), s.end());
        return s;
    }

    GestureTable gestures;
    std::unique_ptr<LiveInput> live;
};

TEST_F(LiveSource, KeysDriveChannelZerosRemoteWithNunchuk) {
    uint32_t type = 0;
    ASSERT_EQ(WPADProbe(0, &type), WPAD_ERR_NONE);
    EXPECT_EQ(type, WPAD_DEV_FREESTYLE);
    EXPECT_EQ(WPADProbe(1, &type), WPAD_ERR_NO_CONTROLLER);
    live->Key(SDL_SCANCODE_SPACE, true);
    live->Key(SDL_SCANCODE_RIGHT, true);
    live->Key(SDL_SCANCODE_UP, true);
    Reports(1);
    std::vector<KPADStatus> s = Read(0);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].trig, WPAD_BUTTON_B);
    EXPECT_EQ(s[0].ex_status.fs.stick.x, 1.0f);
    EXPECT_EQ(s[0].ex_status.fs.stick.y, 1.0f);
    live->Key(SDL_SCANCODE_SPACE, true);  // a key's repeat changes nothing
    live->Key(SDL_SCANCODE_SPACE, false);
    live->Key(SDL_SCANCODE_LEFT, true);  // left and right together cancel
    live->Key(SDL_SCANCODE_Q, true);     // rolled left
    Reports(1);
    s = Read(0);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].release, WPAD_BUTTON_B);
    EXPECT_EQ(s[0].ex_status.fs.stick.x, 0.0f);
    EXPECT_LT(s[0].acc.x, -0.8f);
    EXPECT_GT(s[0].acc.z, 0.4f);
}

TEST_F(LiveSource, APressAndReleaseWithinOneReportAreBothSeen) {
    live->Key(SDL_SCANCODE_SPACE, true);
    live->Key(SDL_SCANCODE_SPACE, false);
    Reports(1);
    std::vector<KPADStatus> s = Read(0);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].trig, WPAD_BUTTON_B);
    EXPECT_EQ(s[0].hold, WPAD_BUTTON_B);
    Reports(1);
    s = Read(0);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].release, WPAD_BUTTON_B);
}

// The game reads a channel every few reports (many, when it runs slowly) and takes the buttons and
// the stick of the newest report it gets: whatever a person did between two reads must show there.
TEST_F(LiveSource, EveryChangeBetweenTwoReadsReachesARead) {
    using Act = void (*)(LiveInput&);
    struct Look {
        Act act;  // what the person does before the reports; null: nothing
        uint32_t hold;  // the newest report's, at the read after them
        float stickX;
    };
    struct Case {
        const char* name;
        int reports;  // between two reads
        std::vector<Look> looks;
    };
    const std::vector<Case> cases = {
        {"a tap", 4, {{[](LiveInput& l) { l.Key(SDL_SCANCODE_SPACE, true), l.Key(SDL_SCANCODE_SPACE, false); },
                       WPAD_BUTTON_B, 0},
                      {nullptr, 0, 0}}},
        {"three taps count as one",
         4,
         {{[](LiveInput& l) {
               for (int i = 0; i < 3; ++i) l.Key(SDL_SCANCODE_SPACE, true), l.Key(SDL_SCANCODE_SPACE, false);
           },
           WPAD_BUTTON_B, 0},
          {nullptr, 0, 0},
          {nullptr, 0, 0}}},
        {"a hold across reads",
         4,
         {{[](LiveInput& l) { l.Key(SDL_SCANCODE_SPACE, true); }, WPAD_BUTTON_B, 0},
          {nullptr, WPAD_BUTTON_B, 0},
          {[](LiveInput& l) { l.Key(SDL_SCANCODE_SPACE, false); }, 0, 0}}},
        {"read at every report: nothing waits",
         1,
         {{[](LiveInput& l) { l.Key(SDL_SCANCODE_SPACE, true); }, WPAD_BUTTON_B, 0},
          {[](LiveInput& l) { l.Key(SDL_SCANCODE_SPACE, false); }, 0, 0},
          {[](LiveInput& l) { l.Key(SDL_SCANCODE_SPACE, true); }, WPAD_BUTTON_B, 0},
          {[](LiveInput& l) { l.Key(SDL_SCANCODE_SPACE, false); }, 0, 0}}},
        {"a release then a press again",
         4,
         {{[](LiveInput& l) { l.Key(SDL_SCANCODE_SPACE, true); }, WPAD_BUTTON_B, 0},
          {[](LiveInput& l) { l.Key(SDL_SCANCODE_SPACE, false), l.Key(SDL_SCANCODE_SPACE, true); }, 0, 0},
          {nullptr, WPAD_BUTTON_B, 0},
          {[](LiveInput& l) { l.Key(SDL_SCANCODE_SPACE, false); }, 0, 0}}},
        {"the focus lost after a press",
         4,
         {{[](LiveInput& l) { l.Key(SDL_SCANCODE_SPACE, true), l.FocusLost(); }, WPAD_BUTTON_B, 0},
          {[](LiveInput& l) { l.Key(SDL_SCANCODE_SPACE, false); }, 0, 0}}},
        {"another button does not wait behind a tap's release",
         4,
         {{[](LiveInput& l) {
               l.Key(SDL_SCANCODE_SPACE, true), l.Key(SDL_SCANCODE_SPACE, false), l.Key(SDL_SCANCODE_RETURN, true);
           },
           WPAD_BUTTON_B | WPAD_BUTTON_A, 0},
          {nullptr, WPAD_BUTTON_A, 0},
          {[](LiveInput& l) { l.Key(SDL_SCANCODE_RETURN, false); }, 0, 0}}},
        {"a tapped direction", 4, {{[](LiveInput& l) { l.Key(SDL_SCANCODE_RIGHT, true), l.Key(SDL_SCANCODE_RIGHT, false); },
                                    0, 1},
                                   {nullptr, 0, 0}}},
        {"left then right tapped",
         4,
         {{[](LiveInput& l) {
               l.Key(SDL_SCANCODE_LEFT, true), l.Key(SDL_SCANCODE_LEFT, false);
               l.Key(SDL_SCANCODE_RIGHT, true), l.Key(SDL_SCANCODE_RIGHT, false);
           },
           0, -1},
          {nullptr, 0, 1},
          {nullptr, 0, 0}}},
        {"a direction held across reads",
         4,
         {{[](LiveInput& l) { l.Key(SDL_SCANCODE_RIGHT, true); }, 0, 1},
          {nullptr, 0, 1},
          {[](LiveInput& l) { l.Key(SDL_SCANCODE_RIGHT, false); }, 0, 0}}},
        // The way back waits for the push to be read, then goes straight to where the stick is.
        {"a stick flicked out and back",
         4,
         {{[](LiveInput& l) {
               l.PadAdded(0);
               for (float x : {0.5f, 1.0f, 0.6f, 0.2f, 0.0f}) l.PadAxis(0, SDL_CONTROLLER_AXIS_LEFTX, x);
           },
           0, 1},
          {nullptr, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < c.looks.size(); ++i) {
            const Look& look = c.looks[i];
            if (look.act) look.act(*live);
            Reports(c.reports);
            const std::vector<KPADStatus> s = Read(0);
            ASSERT_EQ(s.size(), size_t(c.reports)) << "read " << i;
            EXPECT_EQ(s.back().hold, look.hold) << "read " << i;
            EXPECT_EQ(s.back().ex_status.fs.stick.x, look.stickX) << "read " << i;
        }
    }
}

// A release that waits for a read does not hold up a pulled controller, which comes back holding
// nothing.
TEST_F(LiveSource, AWaitingReleaseHoldsNothingElseUp) {
    live->PadAdded(1);
    Reports(2);
    Read(1);
    live->PadButton(1, SDL_CONTROLLER_BUTTON_A, true);
    live->PadButton(1, SDL_CONTROLLER_BUTTON_A, false);
    live->PadRemoved(1);
    Reports(1);
    uint32_t type = 0;
    EXPECT_EQ(WPADProbe(1, &type), WPAD_ERR_NO_CONTROLLER) << "pulled at the next report, read or not";
    live->PadAdded(1);
    Reports(2);
    const std::vector<KPADStatus> s = Read(1);
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.back().hold, 0u) << "plugged again, it holds nothing";
}

TEST_F(LiveSource, FocusLossAndAPulledPadReleaseWhatTheyHeld) {
    live->PadAdded(0);
    live->Key(SDL_SCANCODE_Z, true);
    live->PadButton(0, SDL_CONTROLLER_BUTTON_B, true);  // east: A
    live->PadAxis(0, SDL_CONTROLLER_AXIS_LEFTX, -1.0f);
    live->MouseMove(true, -0.5f, -0.5f);
    Reports(1);
    std::vector<KPADStatus> s = Read(0);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].hold, WPAD_BUTTON_Z | WPAD_BUTTON_A);
    EXPECT_EQ(s[0].ex_status.fs.stick.x, -1.0f);
    EXPECT_EQ(s[0].pos.x, -0.5f);
    EXPECT_EQ(s[0].pos.y, -0.5f);
    EXPECT_EQ(s[0].dpd_valid_fg, 2);

    live->PadRemoved(0);
    Reports(1);
    s = Read(0);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].hold, WPAD_BUTTON_Z) << "the pad's A goes, the key's Z stays";
    EXPECT_EQ(s[0].ex_status.fs.stick.x, 0.0f);
    uint32_t type = 0;
    EXPECT_EQ(WPADProbe(0, &type), WPAD_ERR_NONE) << "the keyboard still drives channel 0";

    live->FocusLost();
    Reports(1);
    s = Read(0);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].hold, 0u);
    EXPECT_EQ(s[0].release, WPAD_BUTTON_Z);
    EXPECT_EQ(s[0].dpd_valid_fg, 0) << "the pointer is off";
    live->Key(SDL_SCANCODE_Z, false);  // the key's own release after the loss changes nothing
    EXPECT_EQ(live->Held(0), 0u);
}

TEST_F(LiveSource, ASecondPadIsChannelOneFromPlugToPull) {
    live->PadAdded(0);
    live->PadAdded(1);
    Reports(2);
    uint32_t type = 0;
    ASSERT_EQ(WPADProbe(1, &type), WPAD_ERR_NONE);
    EXPECT_EQ(type, WPAD_DEV_FREESTYLE);
    Read(1);
    live->PadButton(1, SDL_CONTROLLER_BUTTON_A, true);
    live->PadAxis(1, SDL_CONTROLLER_AXIS_LEFTY, -1.0f);  // pushed up
    Reports(1);
    std::vector<KPADStatus> s = Read(1);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].hold, WPAD_BUTTON_B);
    EXPECT_EQ(s[0].ex_status.fs.stick.y, 1.0f);
    EXPECT_EQ(Read(0).back().hold, 0u) << "channel 0 saw none of it";
    live->PadRemoved(1);
    Reports(1);
    EXPECT_EQ(WPADProbe(1, &type), WPAD_ERR_NO_CONTROLLER);
}

TEST_F(LiveSource, EachPadDrivesItsOwnChannel) {
    for (int pad = 0; pad < kLivePads; ++pad) live->PadAdded(pad);
    Reports(2);
    for (int chan = 0; chan < kLivePads; ++chan) Read(chan);
    for (int pad = 0; pad < kLivePads; ++pad) {
        SCOPED_TRACE(pad);
        uint32_t type = 0;
        ASSERT_EQ(WPADProbe(pad, &type), WPAD_ERR_NONE);
        EXPECT_EQ(type, WPAD_DEV_FREESTYLE);
        live->PadButton(pad, SDL_CONTROLLER_BUTTON_A, true);
        Reports(1);
        for (int chan = 0; chan < kLivePads; ++chan) {
            const std::vector<KPADStatus> s = Read(chan);
            ASSERT_EQ(s.size(), 1u) << "channel " << chan;
            EXPECT_EQ(s[0].hold, chan == pad ? WPAD_BUTTON_B : 0u) << "channel " << chan;
        }
        live->PadButton(pad, SDL_CONTROLLER_BUTTON_A, false);
        Reports(1);
        for (int chan = 0; chan < kLivePads; ++chan) Read(chan);
    }
    live->PadAdded(kLivePads);  // a fifth pad has no channel
    live->PadButton(kLivePads, SDL_CONTROLLER_BUTTON_A, true);
    for (int pad = 1; pad < kLivePads; ++pad) live->PadRemoved(pad);
    Reports(1);
    uint32_t type = 0;
    EXPECT_EQ(WPADProbe(0, &type), WPAD_ERR_NONE) << "channel 0 keeps the keyboard";
    for (int chan = 1; chan < kLivePads; ++chan) EXPECT_EQ(WPADProbe(chan, &type), WPAD_ERR_NO_CONTROLLER) << chan;
}

TEST_F(LiveSource, TheBoardHoldsChannelThreeWhileItIsPlugged) {
    const auto probe = [](int32_t chan) {
        uint32_t type = WPAD_DEV_NOT_FOUND;
        return WPADProbe(chan, &type) == WPAD_ERR_NONE ? type : WPAD_DEV_NOT_FOUND;
    };
    EXPECT_EQ(probe(3), WPAD_DEV_NOT_FOUND) << "no board at the start";
    struct Step {
        const char* what;
        void (*act)(LiveInput&);
        uint32_t channel3;
    };
    const Step steps[] = {
        {"a fourth pad", [](LiveInput& l) { l.PadAdded(3); }, WPAD_DEV_FREESTYLE},
        {"the board plugged", [](LiveInput& l) { l.Key(SDL_SCANCODE_B, true), l.Key(SDL_SCANCODE_B, false); },
         WPAD_DEV_BALANCE_CHECKER},
        {"the pad pulled behind it", [](LiveInput& l) { l.PadRemoved(3); }, WPAD_DEV_BALANCE_CHECKER},
        {"the pad back", [](LiveInput& l) { l.PadAdded(3); }, WPAD_DEV_BALANCE_CHECKER},
        {"the board pulled: the Remote was waiting",
         [](LiveInput& l) { l.Key(SDL_SCANCODE_B, true), l.Key(SDL_SCANCODE_B, false); }, WPAD_DEV_FREESTYLE},
        {"the board again", [](LiveInput& l) { l.Key(SDL_SCANCODE_B, true), l.Key(SDL_SCANCODE_B, false); },
         WPAD_DEV_BALANCE_CHECKER},
        {"the pad pulled", [](LiveInput& l) { l.PadRemoved(3); }, WPAD_DEV_BALANCE_CHECKER},
        {"the board pulled: nothing waits", [](LiveInput& l) { l.Key(SDL_SCANCODE_B, true), l.Key(SDL_SCANCODE_B, false); },
         WPAD_DEV_NOT_FOUND},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(*live);
        Reports(3);
        EXPECT_EQ(probe(3), step.channel3);
        EXPECT_EQ(probe(0), WPAD_DEV_FREESTYLE) << "channel 0 is untouched";
    }

    // The waiting pad's presses reach neither the board nor, later, its own Remote.
    live->PadAdded(3);
    live->Key(SDL_SCANCODE_B, true);
    Reports(3);
    Read(3);
    live->PadButton(3, SDL_CONTROLLER_BUTTON_B, true);  // east: A, which a board has too
    Reports(1);
    std::vector<KPADStatus> s = Read(3);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].hold, 0u);
    live->Key(SDL_SCANCODE_B, false);
    live->Key(SDL_SCANCODE_B, true);  // pulled
    Reports(3);
    Read(3);
    live->PadButton(3, SDL_CONTROLLER_BUTTON_B, false);
    Reports(1);
    s = Read(3);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].hold, 0u);
    EXPECT_EQ(s[0].release, 0u) << "a release of what it never pressed";
}

// The board's four sensors as the game reads them, in kg over the zero point.
std::array<double, 4> BoardKg() {
    WPADBLStatus status{};
    WPADRead(3, &status);
    std::array<double, 4> w{};
    WBCRead(&status, w.data(), 4);
    return w;
}

TEST_F(LiveSource, LeanAndStepGiveTheSensorsTheirShares) {
    std::vector<std::string> problems;
    Controls controls = DefaultControls(gestures);
    ASSERT_EQ(ApplyControls("pad leftx board lean-x\npad lefty board lean-y\npad x board step\npad y board plug\n", "test",
                            gestures, &controls, &problems),
              4)
        << (problems.empty() ? "" : problems[0]);
    live = std::make_unique<LiveInput>(controls, gestures, ToPad, nullptr);
    live->Start();
    live->PadAdded(0);
    live->PadButton(0, SDL_CONTROLLER_BUTTON_Y, true);  // plugged
    Reports(3);
    ASSERT_EQ(WBCSetupCalibration(), 0);
    Reports(2);
    ASSERT_EQ(WBCGetCalibrationStatus(), WBC_CALIBRATION_DONE);
    for (double w : BoardKg()) EXPECT_EQ(w, 0.0) << "empty when plugged";

    live->PadButton(0, SDL_CONTROLLER_BUTTON_X, true);  // stepped on
    struct Case {
        float x, y;  // SDL's sense: y down
        std::array<double, 4> kg;  // front right, rear right, front left, rear left
    };
    const Case cases[] = {
        {0.5f, 0, {27, 27, 9, 9}},
        {0, 0, {18, 18, 18, 18}},
        {-1, 0, {0, 0, 36, 36}},
        {0, -1, {36, 0, 36, 0}},  // pushed up: all to the front
        {0.5f, 0.5f, {13.5, 40.5, 4.5, 13.5}},
        {0.03f, -0.02f, {18, 18, 18, 18}},  // a resting stick's noise
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stick " << c.x << " " << c.y);
        live->PadAxis(0, SDL_CONTROLLER_AXIS_LEFTX, c.x);
        live->PadAxis(0, SDL_CONTROLLER_AXIS_LEFTY, c.y);
        Reports(1);
        const std::array<double, 4> w = BoardKg();
        for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(w[i], c.kg[i], 0.011) << "sensor " << i;
    }
    // Stepping off leaves the board empty; the weight keys change who steps on next.
    live->PadButton(0, SDL_CONTROLLER_BUTTON_X, false);
    live->PadButton(0, SDL_CONTROLLER_BUTTON_X, true);
    Reports(1);
    for (double w : BoardKg()) EXPECT_EQ(w, 0.0);
    live->PadAxis(0, SDL_CONTROLLER_AXIS_LEFTX, 0);
    live->PadAxis(0, SDL_CONTROLLER_AXIS_LEFTY, 0);
    struct Weight {
        int presses;
        int32_t key;
        double each;  // kg on each sensor after them
    };
    const Weight weights[] = {{2, SDL_SCANCODE_RIGHTBRACKET, 20.5}, {100, SDL_SCANCODE_RIGHTBRACKET, 75},
                              {100, SDL_SCANCODE_LEFTBRACKET, 0}};
    live->PadButton(0, SDL_CONTROLLER_BUTTON_X, false);
    live->PadButton(0, SDL_CONTROLLER_BUTTON_X, true);  // on again
    for (const Weight& w : weights) {
        SCOPED_TRACE(w.each);
        for (int i = 0; i < w.presses; ++i) {
            live->Key(w.key, true);
            live->Key(w.key, false);
        }
        Reports(1);
        for (double kg : BoardKg()) EXPECT_NEAR(kg, w.each, 0.011) << "within 0 to 300 kg";
    }
    // A pulled pad takes its lean back to the middle.
    live->Key(SDL_SCANCODE_RIGHTBRACKET, true);
    live->PadAxis(0, SDL_CONTROLLER_AXIS_LEFTX, 1);
    live->PadRemoved(0);
    Reports(1);
    for (double kg : BoardKg()) EXPECT_NEAR(kg, 1.25, 0.011);
}

TEST(LiveQueue, BoardWeightsStayWithinWhatABoardMeasures) {
    platform::pad::Reset();
    platform::pad::UseLiveSource();
    KPADInit();
    ASSERT_TRUE(platform::pad::QueueLiveEvent(3, ScriptOp::Connect, WPAD_DEV_BALANCE_CHECKER));
    platform::os::AdvanceClock(3 * platform::pad::kSamplePeriod);
    ASSERT_EQ(WBCSetupCalibration(), 0);
    platform::os::AdvanceClock(2 * platform::pad::kSamplePeriod);
    ASSERT_TRUE(platform::pad::QueueLiveEvent(3, ScriptOp::Board, 0, {-20, 500, NAN, 12.5f}));
    platform::os::AdvanceClock(platform::pad::kSamplePeriod);
    const std::array<double, 4> w = BoardKg();
    EXPECT_EQ(w[0], 0.0);
    EXPECT_EQ(w[1], 300.0);
    EXPECT_EQ(w[2], 0.0);
    EXPECT_EQ(w[3], 12.5);
    platform::pad::Reset();
}

TEST_F(LiveSource, AFlickPlaysItsSamplesThenTheRollHeld) {
    live->Key(SDL_SCANCODE_I, true);
    Reports(31);
    const std::vector<KPADStatus> s = Read(0);
    ASSERT_EQ(s.size(), 16u) << "the buffer keeps the newest";
    EXPECT_NEAR(s.back().acc.z, 1.0f, 1e-4);
    float low = 10;
    for (const KPADStatus& k : s) low = std::min(low, k.acc.z);
    EXPECT_LT(low, -2.0f) << "the second half of the period";
}

TEST_F(LiveSource, ARollDuringAFlickWaitsForItsEnd) {
    live->Key(SDL_SCANCODE_I, true);
    live->Key(SDL_SCANCODE_E, true);  // rolled right while the flick plays
    std::vector<KPADStatus> all;
    for (int i = 0; i < 4; ++i) {
        Reports(10);
        for (const KPADStatus& k : Read(0)) all.push_back(k);
    }
    ASSERT_EQ(all.size(), 40u);
    float low = 10;
    for (size_t i = 0; i < 30; ++i) {
        low = std::min(low, all[i].acc.z);
        EXPECT_EQ(all[i].acc.x, 0.0f) << "report " << i << ": the flick is along z alone";
    }
    EXPECT_LT(low, -2.0f) << "the whole period played";
    EXPECT_NEAR(all[30].acc.z, 1.0f, 1e-4) << "back to rest";
    EXPECT_GT(all.back().acc.x, 0.8f) << "then the roll";
}

TEST(LiveQueue, IsBoundedAndRefusesWhatItCannotApply) {
    platform::pad::Reset();
    platform::pad::UseLiveSource();
    EXPECT_FALSE(platform::pad::QueueLiveEvent(4, ScriptOp::Press, WPAD_BUTTON_A)) << "Remote channels only";
    EXPECT_FALSE(platform::pad::QueueLiveEvent(0, ScriptOp::Stick, 0, {1})) << "a stick needs x and y";
    for (size_t i = 0; i < platform::pad::kLiveQueueCapacity; ++i)
        ASSERT_TRUE(platform::pad::QueueLiveEvent(0, ScriptOp::Press, WPAD_BUTTON_A));
    EXPECT_FALSE(platform::pad::QueueLiveEvent(0, ScriptOp::Press, WPAD_BUTTON_A));
    EXPECT_EQ(platform::pad::PendingLiveEvents(0), platform::pad::kLiveQueueCapacity);
    platform::pad::Reset();
    EXPECT_EQ(platform::pad::PendingLiveEvents(0), 0u);
}

}  // namespace
