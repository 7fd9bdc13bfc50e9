#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "TestApp.h"
#include "platform/os/Host.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "platform/pad/KPAD.h"
#include "platform/pad/PadHost.h"
#include "scaffold/InputDevices.h"
#include "tests/support/TestPlatform.h"

namespace {

using namespace Vyk::Input;
using platform::pad::CommandKind;

constexpr OSTime kFrame = OSMillisecondsToTicks(1000) / 60;

class InputDevices : public ::testing::Test {
protected:
    void SetUp() override {
        platform::pad::Reset();
        KPADInit();
    }
    void TearDown() override { platform::pad::Reset(); }

    static void Play(const char* text) {
        platform::pad::ControllerScript script;
        std::string error;
        ASSERT_TRUE(platform::pad::ParseControllerScript(text, &script, &error)) << error;
        platform::pad::UseScript(std::move(script));
    }
    static void Wait(OSTime ticks) { platform::os::AdvanceClock(ticks); }
    static std::vector<uint32_t> MotorCommands(CommandKind kind) {
        std::vector<uint32_t> out;
        for (const auto& c : platform::pad::RecordedCommands())
            if (c.kind == kind) out.push_back(c.value);
        return out;
    }

    corvalo::test::TestApp app;
};

// ---- Remote and GameCube layouts ----

TEST_F(InputDevices, RemoteWithNunchukFillsItsLayout) {
    Play("0ms 0 connect nunchuk\n"
         "0ms 0 press a z minus\n"
         "0ms 0 stick 0.5 0\n"
         "0ms 0 acc 5 -0.5 0.25\n"
         "0ms 0 nunchuk-acc 0.5 -1 -0.5\n");
    Wait(10 * kFrame);
    cNWiiPadDevice pad(0);
    float b[kMaxButtons] = {};
    ASSERT_EQ(pad.SampleButtons(b, kMaxButtons, WPAD_DEV_FREESTYLE), 62);
    const std::vector<std::pair<int, float>> expected = {
        {0, 1}, {1, 0}, {4, 0}, {5, 1}, {6, 1}, {7, 0},
        {13, 3.4f}, {14, -0.5f}, {15, 0.25f}, {18, 1}, {19, 0}, {20, 0}, {21, 0.25f},
        {36, 0.5f}, {37, -1}, {38, -0.5f}, {41, 0.5f}, {43, 0.5f},
        {45, 0.5f}, {46, 0}, {47, 0}, {48, 0}, {61, -1},
    };
    for (auto [i, v] : expected) EXPECT_NEAR(b[i], v, 1e-5) << "button " << i;
    const AccelerometerBuffer* acc = pad.GetAccelerometerBufferRaw();
    ASSERT_EQ(acc->mSize, 16u);
    ASSERT_GT(acc->mUsed, 0u);
    for (uint32_t i = 0; i < acc->mUsed; ++i) EXPECT_LE(acc->mBuffer[i].x, 3.4f) << "clamped to 3.4 g";
}

TEST_F(InputDevices, RemoteButtonCountsFollowTheDeviceType) {
    Play("0ms 0 connect remote\n0ms 0 press a\n");
    Wait(4 * kFrame);
    cNWiiPadDevice pad(0);
    const struct {
        uint8_t type;
        int count;
    } cases[] = {{0, 36}, {1, 62}, {2, 36}, {251, 36}, {252, 36}, {253, 0}, {7, 0}};
    for (const auto& c : cases) {
        float b[kMaxButtons] = {};
        EXPECT_EQ(pad.SampleButtons(b, kMaxButtons, c.type), c.count) << int(c.type);
        EXPECT_EQ(b[61], -1.0f);
        if (c.count == 36) {
            EXPECT_EQ(b[0], 1.0f) << "the last record is kept when no new one came";
            EXPECT_EQ(b[37], -1.0f) << "a Remote without Nunchuk reads a resting Nunchuk";
            EXPECT_EQ(b[39], 1.0f);
        }
    }
}

TEST_F(InputDevices, GameCubeLayoutFromAScriptedPort) {
    Play("0ms gc0 connect\n"
         "0ms gc0 press a start left\n"
         "0ms gc0 stick 127 0\n"
         "0ms gc0 cstick 0 -100\n"
         "0ms gc0 triggers 255 51\n"
         "100ms gc0 disconnect\n"
         "200ms gc0 connect\n");
    ASSERT_TRUE(PADInit());
    cNGCPadDevice pad(0);
    float b[kMaxButtons] = {};
    ASSERT_EQ(pad.SampleButtons(b, kMaxButtons, 0), 36);
    const float cy = std::clamp((100 / 128.0f - 0.25f) / 0.7f, 0.0f, 1.0f);
    const std::vector<std::pair<int, float>> expected = {
        {0, 1}, {4, 1}, {5, 0}, {11, 1}, {12, 0}, {13, 1}, {14, 0}, {15, 0},
        {16, 0}, {17, 0}, {18, 0}, {19, cy}, {20, 0}, {21, 51 / 255.0f}, {22, 1},
    };
    for (auto [i, v] : expected) EXPECT_NEAR(b[i], v, 1e-5) << "button " << i;

    // Pulled out: nothing while it is out, then 30 reads in all from the last read that saw no
    // controller.
    Wait(OSMillisecondsToTicks(150));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pad.SampleButtons(b, kMaxButtons, 0), 0);
    Wait(OSMillisecondsToTicks(100));
    int silent = 1;
    for (int i = 0; i < 40 && pad.SampleButtons(b, kMaxButtons, 0) == 0; ++i) ++silent;
    EXPECT_EQ(silent, 30);
    EXPECT_EQ(b[4], 1.0f);
}

// ---- rumble ----

TEST(RumbleAccumulator, StrengthsGiveTheirPulses) {
    const struct {
        float strength;
        const char* motor;  // one letter an update
    } cases[] = {
        {0.05f, "--X--X--X"},  // 1800: the accumulator passes 3600 every third update
        {0.5f, "XXXXXXXXX"},   // on at once, rule 3 keeps it on
        {0.0f, "---------"},
        {0.002f, "---------"},  // 72: 50 updates to a single pulse
    };
    for (const auto& c : cases) {
        RumbleAccumulator r;
        r.SetDesired(c.strength);
        std::string seen;
        for (size_t i = 0; i < std::strlen(c.motor); ++i) {
            r.Update();
            seen += r.MotorOn() ? 'X' : '-';
        }
        EXPECT_EQ(seen, c.motor) << c.strength;
    }
    RumbleAccumulator weak;
    weak.SetDesired(0.002f);
    int pulses = 0;
    for (int i = 0; i < 51; ++i) {
        weak.Update();
        pulses += weak.MotorOn();
    }
    EXPECT_EQ(pulses, 1) << "a strength below 100 still rumbles once the accumulator passes 3600";
}

TEST_F(InputDevices, RumbleSendsACommandOnlyOnChange) {
    Play("0ms 0 connect remote\n");
    cNWiiPadDevice pad(0);
    pad.SetActuator(0, 0.05f);
    for (int i = 0; i < 6; ++i) pad.UpdateActuators();
    pad.ResetActuators();
    pad.UpdateActuators();
    const std::vector<uint32_t> expected = {WPAD_MOTOR_RUMBLE, WPAD_MOTOR_STOP, WPAD_MOTOR_RUMBLE, WPAD_MOTOR_STOP};
    EXPECT_EQ(MotorCommands(CommandKind::RemoteMotor), expected);
}

// ---- the pad: debounce and repeat ----

TEST(InputPad, ChangesAreDebouncedAndHeldButtonsRepeat) {
    cInputPad pad;
    EXPECT_EQ(pad.GetButtonValue(0), 0.0f) << "a pad without buttons reads 0";
    EXPECT_FALSE(pad.IsButtonHeld(0));
    // Button 0: held from update 1; button 1 toggles every update.
    std::vector<int> pressed0, repeated0, pressed1;
    for (int u = 1; u <= 40; ++u) {
        const float v[2] = {1.0f, (u % 2) ? 1.0f : 0.0f};
        pad.Update(v, 2, 0);
        if (pad.IsButtonPressed(0)) pressed0.push_back(u);
        if (pad.IsButtonRepeated(0)) repeated0.push_back(u);
        if (pad.IsButtonPressed(1) || pad.IsButtonReleased(1)) pressed1.push_back(u);
    }
    EXPECT_EQ(pressed0, (std::vector<int>{4})) << "three silent updates after the pad's start";
    EXPECT_EQ(repeated0, (std::vector<int>{4, 28, 40})) << "held updates 1, 25, 37";
    EXPECT_EQ(pressed1, (std::vector<int>{5, 10, 15, 20, 25, 30, 35, 40}))
        << "a change is followed by three updates that report none";
    EXPECT_EQ(pad.GetButtonValue(5), 0.0f) << "past the pad's count";
    const float more[4] = {1, 1, 1, 1};
    pad.Update(more, 4, 1);
    EXPECT_EQ(pad.NumButtons(), 4);
    EXPECT_FALSE(pad.IsButtonPressed(3)) << "new buttons start over";
}

// ---- the manager: connection, battery, filtering ----

class InputDeviceMgrTest : public InputDevices {
protected:
    // Runs the connection check every 50 ms until `done` holds; returns the ms it took.
    template <typename Done>
    int MsUntil(cInputDeviceMgr& mgr, Done done, int limit = 4000) {
        for (int ms = 0; ms <= limit; ms += 50) {
            mgr.CheckControllerConnectionState();
            if (done()) return ms;
            Wait(OSMillisecondsToTicks(50));
        }
        return -1;
    }
};

TEST_F(InputDeviceMgrTest, ControllersArePluggedAfterTheirDebounce) {
    const struct {
        const char* script;
        int channel;
        bool board;
        int minMs, maxMs;
    } cases[] = {
        {"0ms 0 connect remote\n", 0, false, 500, 550},
        {"0ms 1 connect nunchuk\n", 1, false, 500, 550},
        // The board is looked for once the player's Remote is plugged: 500 + 1600 ms.
        {"0ms 0 connect remote\n0ms 3 connect board\n", 0, true, 2100, 2150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        platform::pad::Reset();
        KPADInit();
        Play(c.script);
        Wait(kFrame);
        cInputDeviceMgr mgr;
        mgr.LockControllerAndDeviceFilter(0, c.channel, DT_FILTER_DEV_ALL);
        EXPECT_TRUE(mgr.IsControllerUnpluggedForPlayer(0));
        const int ms = MsUntil(mgr, [&] { return c.board ? mgr.HasBalanceBoard(0) : mgr.IsPluggedForPlayer(0); });
        EXPECT_GE(ms, c.minMs);
        EXPECT_LE(ms, c.maxMs);
        EXPECT_FALSE(mgr.IsControllerUnpluggedForPlayer(0));
        EXPECT_EQ(mgr.GetControllerChannelForPlayer(0), c.channel);
    }
}

TEST_F(InputDeviceMgrTest, AnUnpluggedControllerIsReportedUntilItIsBack) {
    Play("0ms 2 connect remote\n1s 2 disconnect\n2s 2 connect remote\n");
    cInputDeviceMgr mgr;
    mgr.LockControllerAndDeviceFilter(1, 2, DT_FILTER_DEV_ALL);
    ASSERT_GE(MsUntil(mgr, [&] { return mgr.IsPluggedForPlayer(1); }), 0);
    EXPECT_EQ(mgr.GetUnpluggedControllerID(), -1);
    ASSERT_GE(MsUntil(mgr, [&] { return !mgr.IsPluggedForPlayer(1); }), 0);
    EXPECT_EQ(mgr.GetUnpluggedControllerID(), 2);
    mgr.EnableUnplugMonitoring(false);
    EXPECT_EQ(mgr.GetUnpluggedControllerID(), -1);
    EXPECT_FALSE(mgr.IsControllerUnpluggedForPlayer(1));
    mgr.EnableUnplugMonitoring(true);
    ASSERT_GE(MsUntil(mgr, [&] { return mgr.IsPluggedForPlayer(1); }), 0);
    mgr.UnlockControllerForPlayer(1);
    EXPECT_EQ(mgr.GetControllerChannelForPlayer(1), -1);
}

TEST_F(InputDeviceMgrTest, PlayersAndChannelsFromDataOutsideTheirRangesDoNothing) {
    cInputDeviceMgr mgr;
    const struct {
        int player, channel;
    } cases[] = {{-1, 0}, {4, 0}, {1000000, 1}, {0, 4}, {0, -2}, {2, 99}};
    for (const auto& c : cases) {
        mgr.LockControllerAndDeviceFilter(c.player, c.channel, DT_FILTER_DEV_ALL);
        for (int p = 0; p < 4; ++p) EXPECT_EQ(mgr.GetControllerChannelForPlayer(p), -1);
        EXPECT_EQ(mgr.GetControllerChannelForPlayer(c.player), -1);
        const bool validPlayer = c.player >= 0 && c.player < 4;
        EXPECT_EQ(mgr.IsControllerUnpluggedForPlayer(c.player), validPlayer) << "a valid player stays unlocked";
        EXPECT_FALSE(mgr.IsBatteryLowForPlayer(c.player));
        mgr.UnlockControllerForPlayer(c.player);
    }
    mgr.UnplugUnlockedAndInvalidControllers();
    for (const auto& c : platform::pad::RecordedCommands())
        EXPECT_NE(c.kind, CommandKind::Disconnect) << "nothing was locked, so nothing is filtered";
}

TEST_F(InputDeviceMgrTest, BatteryLowHasHysteresis) {
    Play("0ms 0 connect remote\n"
         "1s 0 battery 1\n"
         "2s 0 battery 2\n"
         "3s 0 battery 3\n");
    cInputDeviceMgr mgr;
    mgr.LockControllerAndDeviceFilter(0, 0, DT_FILTER_DEV_ALL);
    ASSERT_GE(MsUntil(mgr, [&] { return mgr.IsPluggedForPlayer(0); }), 0);
    const struct {
        int atMs;
        bool low;
    } cases[] = {{800, false}, {1200, true}, {2200, true}, {3200, false}};
    int tick = 0;
    int nowMs = 550;
    for (const auto& c : cases) {
        Wait(OSMillisecondsToTicks(c.atMs - nowMs));
        nowMs = c.atMs;
        tick += 501;
        app.mUpdateTick.SetValue(tick);
        mgr.CheckBatteryLevel();
        EXPECT_EQ(mgr.LastStatusRequest(), tick) << "a status request was made";
        // The answer comes as an interrupt.
        corvalo::test::WaitUntil([&] { return mgr.LastStatusUpdate() == tick; },
                                 [] { OSSleepTicks(OSMillisecondsToTicks(1)); });
        ASSERT_EQ(mgr.LastStatusUpdate(), tick);
        EXPECT_EQ(mgr.IsBatteryLowForPlayer(0), c.low) << c.atMs;
    }
    app.mUpdateTick.SetValue(tick + 500);
    mgr.CheckBatteryLevel();
    EXPECT_EQ(mgr.LastStatusRequest(), tick) << "not before 501 ticks";
    EXPECT_FALSE(mgr.IsBatteryLowForPlayer(2)) << "an unplugged player is never low";
}

TEST_F(InputDeviceMgrTest, FilteringDisconnectsWhatNoPlayerMayUse) {
    Play("0ms 0 connect classic\n0ms 1 connect remote\n0ms 2 connect remote\n");
    Wait(kFrame);
    cInputDeviceMgr mgr;
    mgr.LockControllerAndDeviceFilter(0, 0, DT_FILTER_DEV_CORE | DT_FILTER_DEV_FREESTYLE);
    mgr.LockControllerAndDeviceFilter(1, 1, DT_FILTER_DEV_ALL);
    mgr.UnplugUnlockedAndInvalidControllers();
    std::vector<int> gone;
    for (const auto& c : platform::pad::RecordedCommands())
        if (c.kind == CommandKind::Disconnect) gone.push_back(c.channel);
    EXPECT_EQ(gone, (std::vector<int>{0, 0, 2})) << "a Classic Controller outside the filter, then the unlocked channels";
}

// ---- the Balance Board ----

TEST_F(InputDevices, BoardZeroPointNeedsTwoHundredFortyQuietSamples) {
    Play("0ms 3 connect board\n"
         "1s 3 board 20 20 20 20\n"  // a load during the calibration restarts it
         "1.1s 3 board 0 0 0 0\n");
    cInputDeviceMgr mgr;
    mgr.Init();
    auto* board = static_cast<cNWiiPadDevice*>(mgr.PadDevice(3));
    float b[kMaxButtons] = {};
    int firstCount = -1;
    int restartedAt = -1;
    int calibratedAt = -1;
    for (int poll = 0; poll < 1000 && calibratedAt < 0; ++poll) {
        Wait(kFrame);
        EXPECT_EQ(board->SampleButtons(b, kMaxButtons, WPAD_DEV_BALANCE_CHECKER), 8);
        if (board->ZeroPointSamplesLeft() > 0 && firstCount < 0) firstCount = poll;
        if (board->BalanceBoardHasLoad() && board->ZeroPointSamplesLeft() == 240) restartedAt = poll;
        if (board->ZeroPointSamplesLeft() > 0) {
            for (int i = 0; i < 8; ++i) EXPECT_EQ(b[i], 0.0f) << "nothing while calibrating";
        }
        if (board->BalanceBoardCalibrated()) calibratedAt = poll;
    }
    ASSERT_GE(firstCount, 14) << "the temperature wait of 250 ms comes first";
    ASSERT_GT(restartedAt, firstCount);
    EXPECT_EQ(calibratedAt - restartedAt, 240);
    // The board was set up when it connected: pointer off, board format, sensors woken.
    std::vector<std::pair<CommandKind, uint32_t>> setup;
    for (const auto& c : platform::pad::RecordedCommands())
        if (c.channel == 3 && c.kind != CommandKind::Blc) setup.emplace_back(c.kind, c.value);
    const std::vector<std::pair<CommandKind, uint32_t>> expectedSetup = {{CommandKind::Dpd, WPAD_DPD_OFF},
                                                                         {CommandKind::DataFormat, WPAD_FMT_BALANCE_CHECKER}};
    EXPECT_EQ(setup, expectedSetup);
    EXPECT_EQ(MotorCommands(CommandKind::Blc).front(), WPAD_BLC_ENABLE);
    // An empty calibrated board: weights 0 and balances 0, not NaN.
    board->SampleButtons(b, kMaxButtons, WPAD_DEV_BALANCE_CHECKER);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b[i], 0.0f) << i;
}

// ---- caching ----

// A device whose every button is the number of its samples, so a torn row shows.
class StampDevice : public cPadDevice {
public:
    int SampleButtons(float* buttons, int max, uint8_t) override {
        ++mStamp;
        for (int i = 0; i < max; ++i) buttons[i] = float(mStamp);
        return max;
    }
    void UpdateActuators() override {}
    int NumActuators() override { return 1; }
    void SetActuator(int, float) override {}

private:
    int mStamp = 0;
};

TEST(PadCache, RowsAreReadOncePerTickAndFlushSkipsTheBacklog) {
    cInputDeviceMgr mgr;
    cPadDevice* devices[2] = {new StampDevice, new StampDevice};
    mgr.InitWithDevices(devices, 2);
    cPadCache cache(&mgr);
    cache.Init();
    EXPECT_FALSE(cache.NextInput()) << "nothing cached yet";
    mgr.PollHardwareForInput(true);
    cache.CacheInput();
    ASSERT_TRUE(cache.NextInput());
    EXPECT_EQ(cache.Buttons(0)[0], 1.0f);
    EXPECT_EQ(cache.NumButtons(1), kMaxButtons);
    EXPECT_FALSE(cache.NextInput()) << "a second read without a tick";
    for (int i = 0; i < 2; ++i) {
        mgr.PollHardwareForInput(true);
        cache.CacheInput();
    }
    cache.Flush();
    EXPECT_FALSE(cache.NextInput()) << "rows cached before the flush are not new";
    EXPECT_EQ(cache.Buttons(0)[0], 3.0f);
    mgr.PollHardwareForInput(false);
    cache.CacheInput();
    ASSERT_TRUE(cache.NextInput());
    EXPECT_EQ(cache.NumButtons(0), 0) << "a disabled poll delivers no buttons";
    EXPECT_EQ(cache.NumButtons(7), 0);
    EXPECT_EQ(cache.Buttons(7), nullptr);
}

TEST(PadCache, AReaderOnAnotherThreadNeverSeesATornRow) {
    cInputDeviceMgr mgr;
    cPadDevice* devices[4] = {new StampDevice, new StampDevice, new StampDevice, new StampDevice};
    mgr.InitWithDevices(devices, 4);
    cPadCache cache(&mgr);
    cache.Init();
    std::atomic<bool> stop{false};
    std::thread timer([&] {
        for (int i = 0; i < 20000; ++i) {
            mgr.PollHardwareForInput(true);
            cache.CacheInput();
        }
        stop = true;
    });
    int torn = 0, rows = 0;
    float last = 0;
    bool backwards = false;
    for (;;) {
        const bool done = stop.load();
        if (!cache.NextInput()) {
            if (done) break;
            continue;
        }
        ++rows;
        for (int pad = 0; pad < 4; ++pad) {
            const float* b = cache.Buttons(pad);
            for (int i = 1; i < kMaxButtons; ++i) torn += b[i] != b[0];
        }
        backwards = backwards || cache.Buttons(0)[0] < last;
        last = cache.Buttons(0)[0];
    }
    timer.join();
    EXPECT_GT(rows, 0);
    EXPECT_EQ(torn, 0);
    EXPECT_FALSE(backwards);
}

}  // namespace
