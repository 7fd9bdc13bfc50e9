// The live source: what the person does reaches the Remote channels' reports, an edge shorter
// than a report is still seen, focus loss and a pulled pad let go of what they held, a second
// pad comes and goes as channel 1.
#include <gtest/gtest.h>

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <vector>

#include "platform/desktop/LiveInput.h"
#include "platform/os/Host.h"
#include "platform/pad/KPAD.h"
#include "platform/pad/PadHost.h"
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
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, bool>> keys;  // given between two reports
        std::vector<uint32_t> trig, release;         // per report after
    };
    const std::vector<Case> cases = {
        {"tap", {{SDL_SCANCODE_SPACE, true}, {SDL_SCANCODE_SPACE, false}}, {WPAD_BUTTON_B, 0}, {0, WPAD_BUTTON_B}},
        {"double tap",
         {{SDL_SCANCODE_SPACE, true}, {SDL_SCANCODE_SPACE, false}, {SDL_SCANCODE_SPACE, true}, {SDL_SCANCODE_SPACE, false}},
         {WPAD_BUTTON_B, 0, WPAD_BUTTON_B, 0},
         {0, WPAD_BUTTON_B, 0, WPAD_BUTTON_B}},
        {"two buttons at once",
         {{SDL_SCANCODE_SPACE, true}, {SDL_SCANCODE_RETURN, true}, {SDL_SCANCODE_SPACE, false}},
         {WPAD_BUTTON_B | WPAD_BUTTON_A, 0},
         {0, WPAD_BUTTON_B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto [key, down] : c.keys) live->Key(key, down);
        Reports(int(c.trig.size()));
        const std::vector<KPADStatus> s = Read(0);
        ASSERT_EQ(s.size(), c.trig.size());
        for (size_t i = 0; i < s.size(); ++i) {
            EXPECT_EQ(s[i].trig, c.trig[i]) << "report " << i;
            EXPECT_EQ(s[i].release, c.release[i]) << "report " << i;
        }
        live->Key(SDL_SCANCODE_RETURN, false);
        Reports(1);
        Read(0);
    }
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
