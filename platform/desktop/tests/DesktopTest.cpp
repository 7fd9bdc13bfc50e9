// The desktop host in this process on a virtual display: a game controller (SDL's virtual one)
// drives the Remote as the keyboard does and comes and goes as channel 1, the mouse over the
// picture is the pointer. And the two hand-overs: the frame mailbox (newest wins) and the audio
// ring (silence when short, the oldest dropped when full).
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/Desktop.h"
#include "platform/desktop/Handover.h"
#include "platform/desktop/Presenter.h"
#include "platform/desktop/tests/VirtualController.h"
#include "platform/desktop/tests/VirtualDisplay.h"
#include "platform/os/Host.h"
#include "platform/pad/KPAD.h"
#include "platform/pad/PadHost.h"
#include "platform/pad/WPAD.h"

namespace {

using namespace platform::desktop;

// The host's echoed lines ("desktop pad 0 added"), from its own thread.
std::mutex gEchoMutex;
std::vector<std::string> gEchoed;

void Echoed(const char* line, void*) {
    std::lock_guard<std::mutex> lk(gEchoMutex);
    gEchoed.emplace_back(line);
}

bool WasEchoed(const std::string& line) {
    std::lock_guard<std::mutex> lk(gEchoMutex);
    return std::find(gEchoed.begin(), gEchoed.end(), line) != gEchoed.end();
}

class DesktopWindow : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALO_NEED_DISPLAY(display);
        setenv("DISPLAY", display.Name().c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        platform::pad::Reset();
        Options o;
        o.gestures = FlickGestures();
        o.controls = DefaultControls(o.gestures);
        o.echo = &Echoed;
        {
            std::lock_guard<std::mutex> lk(gEchoMutex);
            gEchoed.clear();
        }
        std::string error;
        ASSERT_TRUE(Start(o, &error)) << error;
        KPADInit();
        started = true;
    }
    void TearDown() override {
        if (started) Stop();
        platform::pad::Reset();
    }

    // Lets reports go by until `done` holds of channel `chan`'s newest one. The host thread runs at
    // host speed, so the bound is host time, long enough for a loaded host: a safety net only.
    static constexpr std::chrono::seconds kHostLimit{60};
    static bool ReportUntil(int32_t chan, const std::function<bool(const KPADStatus&)>& done) {
        const auto end = std::chrono::steady_clock::now() + kHostLimit;
        while (std::chrono::steady_clock::now() < end) {
            platform::os::AdvanceClock(platform::pad::kSamplePeriod);
            KPADStatus s[KPAD_MAX_READ_BUFS];
            const int32_t n = KPADRead(chan, s, KPAD_MAX_READ_BUFS);
            if (n > 0 && done(s[0])) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    static bool Connected(int32_t chan) {
        uint32_t type = 0;
        return WPADProbe(chan, &type) == WPAD_ERR_NONE;
    }
    static bool WaitFor(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + kHostLimit;
        while (std::chrono::steady_clock::now() < end) {
            platform::os::AdvanceClock(platform::pad::kSamplePeriod);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    static SDL_Joystick* AttachController() {
        SDL_Joystick* j = corvalo::test::AttachVirtualController("test controller");
        EXPECT_NE(j, nullptr) << SDL_GetError();
        return j;
    }
    static void Detach(SDL_Joystick* j) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(j);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                SDL_JoystickClose(j);
                SDL_JoystickDetachVirtual(i);
                return;
            }
    }

    corvalo::test::VirtualDisplay display;
    bool started = false;
};

TEST_F(DesktopWindow, AGameControllerDrivesTheRemoteAndASecondIsChannelOne) {
    ASSERT_TRUE(WaitFor([] { return Connected(0); })) << "channel 0's Remote connects from the start";
    EXPECT_FALSE(Connected(1));
    SDL_Joystick* first = AttachController();
    ASSERT_NE(first, nullptr);
    // Wait until the host has it: a press before would be lost with nothing to take it.
    ASSERT_TRUE(WaitFor([] { return WasEchoed("desktop pad 0 added"); }));
    SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_A, 1);  // south: B
    SDL_JoystickSetVirtualAxis(first, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    EXPECT_TRUE(ReportUntil(0, [](const KPADStatus& s) { return (s.hold & WPAD_BUTTON_B) && s.ex_status.fs.stick.x == -1.0f; }))
        << "south and the left stick, as Space and Left";
    SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_A, 0);
    EXPECT_TRUE(ReportUntil(0, [](const KPADStatus& s) { return !(s.hold & WPAD_BUTTON_B); }));

    SDL_Joystick* second = AttachController();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(WaitFor([] { return Connected(1); })) << "a second controller connects channel 1";
    SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_B, 1);  // east: A
    EXPECT_TRUE(ReportUntil(1, [](const KPADStatus& s) { return (s.hold & WPAD_BUTTON_A) != 0; }));
    Detach(second);
    EXPECT_TRUE(WaitFor([] { return !Connected(1); })) << "pulled, channel 1 is disconnected";
    // Pulled while held: the first one's stick goes back to rest, channel 0 stays (the keyboard).
    Detach(first);
    EXPECT_TRUE(ReportUntil(0, [](const KPADStatus& s) { return s.ex_status.fs.stick.x == 0.0f; }));
    EXPECT_TRUE(Connected(0));
}

TEST_F(DesktopWindow, TheMouseOverThePictureIsThePointerAndItsLeftButtonA) {
    if (!corvalo::test::ToolOnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
    ASSERT_EQ(std::system("xdotool search --sync --name '^Corvalo$' >/dev/null"), 0);
    // The window is 640 x 480, all picture: the top-left quarter's centre.
    ASSERT_EQ(std::system("xdotool search --name '^Corvalo$' mousemove --window %1 160 120"), 0);
    EXPECT_TRUE(ReportUntil(0, [](const KPADStatus& s) { return s.dpd_valid_fg > 0 && s.pos.x == -0.5f && s.pos.y == -0.5f; }))
        << "KPAD's pointer at (-0.5, -0.5)";
    ASSERT_EQ(std::system("xdotool mousedown 1"), 0);
    EXPECT_TRUE(ReportUntil(0, [](const KPADStatus& s) { return (s.hold & WPAD_BUTTON_A) != 0; }));
    ASSERT_EQ(std::system("xdotool mouseup 1"), 0);
    EXPECT_TRUE(ReportUntil(0, [](const KPADStatus& s) { return !(s.hold & WPAD_BUTTON_A); }));
}

TEST(PictureRect, KeepsTheDisplaysAspectBetweenBars) {
    struct Case {
        int w, h;
        bool wide;
        SDL_Rect expected;
    };
    const Case cases[] = {
        {640, 480, false, {0, 0, 640, 480}},  {1000, 600, false, {100, 0, 800, 600}}, {640, 600, false, {0, 60, 640, 480}},
        {1280, 720, true, {0, 0, 1280, 720}}, {1000, 600, true, {0, 19, 1000, 562}},  {640, 480, true, {0, 60, 640, 360}},
    };
    for (const Case& c : cases) {
        const SDL_Rect r = PictureRect(c.w, c.h, c.wide);
        EXPECT_TRUE(r.x == c.expected.x && r.y == c.expected.y && r.w == c.expected.w && r.h == c.expected.h)
            << c.w << " x " << c.h << (c.wide ? " 16:9" : " 4:3") << ": " << r.x << " " << r.y << " " << r.w << " " << r.h;
    }
}

TEST(FrameMailbox, TheNewestFrameWinsAndTheSkippedAreCounted) {
    FrameMailbox box;
    MailboxFrame out;
    EXPECT_FALSE(box.Take(&out));
    const std::vector<uint8_t> a(16 * 2 * 2, 1), b(16 * 2 * 2, 2);
    box.Put(a.data(), 16, 2, 32, 9, 10);
    box.Put(nullptr, 16, 2, 32, 9, 11);
    box.Put(b.data(), 16, 2, 32, 12, 12);
    ASSERT_TRUE(box.Take(&out));
    EXPECT_EQ(out.retrace, 12u);
    EXPECT_EQ(out.gamma, 12u);
    EXPECT_EQ(out.ycbcr, b);
    EXPECT_EQ(box.Skipped(), 2u);
    EXPECT_FALSE(box.Take(&out)) << "taken once";
    box.Put(nullptr, 16, 2, 32, 9, 13);
    ASSERT_TRUE(box.Take(&out));
    EXPECT_TRUE(out.ycbcr.empty()) << "a black frame";
}

TEST(AudioRing, ShortReadsPlaySilenceAndAFullRingDropsTheOldest) {
    AudioRing ring;
    std::vector<int16_t> in(2 * (AudioRing::kCapacity + 100)), out(2 * 64, -1);
    for (size_t i = 0; i < in.size(); ++i) in[i] = int16_t(i / 2 % 30000);
    ring.Write(in.data(), 100);
    EXPECT_EQ(ring.Read(out.data(), 64), 0u) << "not primed yet: silence";
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(ring.Underruns(), 0u);
    ring.Write(in.data() + 200, AudioRing::kCapacity);  // frames 100.. on: 100 too many
    EXPECT_EQ(ring.Dropped(), 100u);
    ASSERT_EQ(ring.Read(out.data(), 64), 64u);
    EXPECT_EQ(out[0], 100) << "the oldest went";
    EXPECT_EQ(out[2 * 63 + 1], 163);
    std::vector<int16_t> rest(2 * AudioRing::kCapacity);
    EXPECT_EQ(ring.Read(rest.data(), AudioRing::kCapacity), AudioRing::kCapacity - 64);
    EXPECT_EQ(rest[2 * (AudioRing::kCapacity - 65)], int16_t((AudioRing::kCapacity + 99) % 30000));
    EXPECT_EQ(rest.back(), 0) << "the rest of a short read is silence";
    EXPECT_EQ(ring.Underruns(), 1u);
    EXPECT_EQ(ring.Silence(), 64u + 64u);
}

}  // namespace
