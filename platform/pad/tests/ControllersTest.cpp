#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Host.h"
#include "platform/os/OS.h"
#include "platform/os/OSInterrupts.h"
#include "platform/os/OSSync.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "platform/pad/KPAD.h"
#include "platform/pad/PAD.h"
#include "platform/pad/PadHost.h"
#include "platform/pad/WBC.h"
#include "platform/pad/WPAD.h"

namespace {

using namespace platform::pad;

struct Call {
    char kind;  // 'c' connect, 'e' extension, 'i' info, 'p' plain
    int32_t chan;
    int32_t value;
    int64_t sample;  // the report during which it ran
    bool interruptsHeld;
};

std::mutex gCallsMutex;
std::vector<Call> gCalls;

void Note(char kind, int32_t chan, int32_t value) {
    bool wereEnabled = OSDisableInterrupts();
    OSRestoreInterrupts(wereEnabled);
    int64_t sample = (OSGetTime() - ScriptStart()) / kSamplePeriod;
    std::lock_guard<std::mutex> lk(gCallsMutex);
    gCalls.push_back({kind, chan, value, sample, !wereEnabled});
}
void OnConnect(int32_t chan, int32_t result) { Note('c', chan, result); }
void OnExtension(int32_t chan, int32_t type) { Note('e', chan, type); }
void OnInfo(int32_t chan, int32_t result) { Note('i', chan, result); }
void OnPlain(int32_t chan, int32_t result) { Note('p', chan, result); }

std::vector<Call> TakeCalls() {
    std::lock_guard<std::mutex> lk(gCallsMutex);
    std::vector<Call> calls;
    calls.swap(gCalls);
    return calls;
}

class Controllers : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        TakeCalls();
    }
    void TearDown() override { Reset(); }

    static void Play(const char* text) {
        ControllerScript script;
        std::string error;
        ASSERT_TRUE(ParseControllerScript(text, &script, &error)) << error;
        UseScript(std::move(script));
    }
    // Lets `n` reports go by.
    static void Samples(int n) { platform::os::AdvanceClock(n * kSamplePeriod); }
    static std::vector<KPADStatus> Read(int32_t chan, uint32_t max = KPAD_MAX_READ_BUFS) {
        std::vector<KPADStatus> samples(max);
        int32_t n = KPADRead(chan, samples.data(), max);
        samples.resize(size_t(std::max(n, 0)));
        return samples;
    }
};

void ExpectCall(const Call& c, char kind, int32_t chan, int64_t value, int64_t sample) {
    EXPECT_EQ(c.kind, kind);
    EXPECT_EQ(c.chan, chan);
    EXPECT_EQ(c.value, value);
    EXPECT_EQ(c.sample, sample);
}

void ExpectVec(const KPADVec3D& v, float x, float y, float z) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

TEST_F(Controllers, WithoutAScriptEveryChannelIsAConnectedIdleRemote) {
    KPADStatus sample;
    EXPECT_EQ(WPADGetStatus(), WPAD_STATE_DISABLED);
    EXPECT_EQ(KPADRead(0, &sample, 1), 0);
    KPADInit();
    EXPECT_EQ(WPADGetStatus(), WPAD_STATE_SETUP);
    Samples(3);
    for (int32_t chan = 0; chan < WPAD_MAX_CONTROLLERS; ++chan) {
        uint32_t type = 99;
        EXPECT_EQ(WPADProbe(chan, &type), WPAD_ERR_NONE);
        EXPECT_EQ(type, WPAD_DEV_CORE);
        std::vector<KPADStatus> samples = Read(chan);
        ASSERT_EQ(samples.size(), 3u) << "200 reports a second";
        for (const KPADStatus& s : samples) {
            EXPECT_EQ(s.dev_type, WPAD_DEV_CORE);
            EXPECT_EQ(s.wpad_err, WPAD_ERR_NONE);
            EXPECT_EQ(s.hold | s.trig | s.release, 0u);
            ExpectVec(s.acc, 0, 0, 0);
        }
        EXPECT_EQ(KPADRead(chan, &sample, 1), 0) << "a read takes the samples it returns";
    }
    EXPECT_TRUE(TakeCalls().empty()) << "nothing connects: the Remotes are there from the start";
    PADStatus pads[PAD_MAX_CONTROLLERS];
    ASSERT_TRUE(PADInit());
    EXPECT_EQ(PADRead(pads), 0xF0000000u);
    for (const PADStatus& p : pads) EXPECT_EQ(p.err, PAD_ERR_NONE);
}

TEST_F(Controllers, AScriptedSessionReadsBackAsScriptedWithTheSampleTiming) {
    for (int32_t chan : {0, 3}) {
        WPADSetConnectCallback(chan, OnConnect);
        WPADSetExtensionCallback(chan, OnExtension);
    }
    Play("0ms 0 connect nunchuk\n"
         "0ms 3 connect board\n"
         "10ms 0 press a z\n"
         "10ms 0 stick 0.5 -0.25\n"
         "20ms 0 release a\n"
         "25ms 0 acc 0 -1 0  0.5 -1.25 0.125  2.5 0.3 -0.4  0 -1 0\n"
         "25ms 0 nunchuk-acc 0.1 0.2 0.3\n"
         "40ms 0 pointer 0.2 -0.3 1.5\n"
         "50ms 3 board 20 21.5 19.25 22\n"
         "60ms 0 disconnect\n");
    KPADInit();
    uint32_t type;
    EXPECT_EQ(WPADProbe(0, &type), WPAD_ERR_NO_CONTROLLER) << "a script starts with nothing connected";

    Samples(2);
    std::vector<Call> calls = TakeCalls();
    ASSERT_EQ(calls.size(), 4u);
    // Connections at the first report, the extensions identified at the next.
    ExpectCall(calls[0], 'c', 0, WPAD_ERR_NONE, 1);
    ExpectCall(calls[1], 'c', 3, WPAD_ERR_NONE, 1);
    ExpectCall(calls[2], 'e', 0, WPAD_DEV_FREESTYLE, 2);
    ExpectCall(calls[3], 'e', 3, WPAD_DEV_BALANCE_CHECKER, 2);
    for (const Call& c : calls) EXPECT_TRUE(c.interruptsHeld) << "callbacks run as interrupts";
    EXPECT_EQ(WPADProbe(0, &type), WPAD_ERR_NONE);
    EXPECT_EQ(type, WPAD_DEV_FREESTYLE);
    EXPECT_EQ(WPADProbe(3, &type), WPAD_ERR_NONE);
    EXPECT_EQ(type, WPAD_DEV_BALANCE_CHECKER);
    EXPECT_EQ(WBCSetupCalibration(), 0);
    EXPECT_EQ(WBCGetCalibrationStatus(), WBC_CALIBRATION_BUSY);
    EXPECT_EQ(WPADControlBLC(3, WPAD_BLC_ENABLE, nullptr), WPAD_ERR_NONE);

    Samples(2);  // reports at 5, 10, 15 and 20 ms
    std::vector<KPADStatus> s = Read(0);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[3].dev_type, WPAD_DEV_FREESTYLE);
    EXPECT_EQ(s[3].hold, 0u);
    EXPECT_EQ(s[2].hold, WPAD_BUTTON_A | WPAD_BUTTON_Z);
    EXPECT_EQ(s[2].trig, WPAD_BUTTON_A | WPAD_BUTTON_Z);
    EXPECT_EQ(s[2].ex_status.fs.stick.x, 0.5f);
    EXPECT_EQ(s[2].ex_status.fs.stick.y, -0.25f);
    EXPECT_EQ(s[1].hold, WPAD_BUTTON_A | WPAD_BUTTON_Z);
    EXPECT_EQ(s[1].trig, 0u);
    EXPECT_EQ(s[0].hold, WPAD_BUTTON_Z);
    EXPECT_EQ(s[0].release, WPAD_BUTTON_A);
    EXPECT_EQ(s[0].trig, 0u);
    EXPECT_EQ(s[0].dpd_valid_fg, 0);
    EXPECT_EQ(s[0].data_format, WPAD_FMT_FREESTYLE_ACC_DPD);

    Samples(4);  // 25 to 40 ms: the swing, one scripted value per report
    s = Read(0);
    ASSERT_EQ(s.size(), 4u);
    ExpectVec(s[3].acc, 0, -1, 0);
    ExpectVec(s[2].acc, 0.5f, -1.25f, 0.125f);
    ExpectVec(s[1].acc, 2.5f, 0.3f, -0.4f);
    ExpectVec(s[0].acc, 0, -1, 0);
    EXPECT_FLOAT_EQ(s[2].acc_value, std::sqrt(0.25f + 1.5625f + 0.015625f));
    EXPECT_FLOAT_EQ(s[2].acc_speed, s[2].acc_value - 1.0f);
    ExpectVec(s[3].ex_status.fs.acc, 0.1f, 0.2f, 0.3f);
    EXPECT_EQ(s[1].dpd_valid_fg, 0);
    EXPECT_EQ(s[0].dpd_valid_fg, 2);
    EXPECT_EQ(s[0].pos.x, 0.2f);
    EXPECT_EQ(s[0].pos.y, -0.3f);
    EXPECT_EQ(s[0].dist, 1.5f);

    Samples(2);  // 45, 50 ms: someone steps on the board
    EXPECT_EQ(WBCGetCalibrationStatus(), WBC_CALIBRATION_DONE);
    WPADBLStatus board;
    WPADRead(3, &board);
    EXPECT_EQ(board.dev, WPAD_DEV_BALANCE_CHECKER);
    EXPECT_EQ(board.err, WPAD_ERR_NONE);
    EXPECT_EQ(board.temp, 25);
    double weights[4];
    EXPECT_EQ(WBCRead(&board, weights, 4), 1) << "load on the board";
    EXPECT_EQ(weights[0], 20.0);
    EXPECT_EQ(weights[1], 21.5);
    EXPECT_EQ(weights[2], 19.25);
    EXPECT_EQ(weights[3], 22.0);

    Samples(2);  // 55, 60 ms: the Remote is unplugged
    calls = TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, 'c');
    EXPECT_EQ(calls[0].chan, 0);
    EXPECT_EQ(calls[0].value, WPAD_ERR_NO_CONTROLLER);
    EXPECT_EQ(calls[0].sample, 12);
    EXPECT_EQ(WPADProbe(0, &type), WPAD_ERR_NO_CONTROLLER);
    s = Read(0);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[1].dev_type, WPAD_DEV_FREESTYLE);
    EXPECT_EQ(s[0].dev_type, WPAD_DEV_NOT_FOUND);
    EXPECT_EQ(s[0].wpad_err, WPAD_ERR_NO_CONTROLLER);
}

TEST_F(Controllers, ExtensionsComeAndGoThroughTheExtensionCallback) {
    WPADSetExtensionCallback(1, OnExtension);
    Play("0ms 1 connect remote\n"
         "0ms 1 press c z a\n"
         "10ms 1 extension nunchuk\n"
         "20ms 1 extension none\n");
    KPADInit();
    Samples(1);
    EXPECT_TRUE(TakeCalls().empty()) << "a Remote alone has no extension to report";
    EXPECT_EQ(Read(1)[0].hold, WPAD_BUTTON_A) << "no Nunchuk, no Nunchuk buttons";
    Samples(1);
    uint32_t type;
    EXPECT_EQ(WPADProbe(1, &type), WPAD_ERR_NONE);
    EXPECT_EQ(type, WPAD_DEV_FREESTYLE);
    EXPECT_EQ(Read(1)[0].hold, WPAD_BUTTON_A | WPAD_BUTTON_C | WPAD_BUTTON_Z);
    Samples(2);
    std::vector<Call> calls = TakeCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].value, int32_t(WPAD_DEV_FREESTYLE));
    EXPECT_EQ(calls[0].sample, 2);
    EXPECT_EQ(calls[1].value, int32_t(WPAD_DEV_CORE));
    EXPECT_EQ(calls[1].sample, 4);
}

void InstallExtensionCallback(int32_t chan, int32_t result) {
    if (result == WPAD_ERR_NONE) WPADSetExtensionCallback(chan, OnExtension);
}

TEST_F(Controllers, AConnectCallbackCanInstallTheExtensionCallbackInTime) {
    WPADSetConnectCallback(3, InstallExtensionCallback);
    Play("0ms 3 connect board\n");
    KPADInit();
    Samples(2);
    std::vector<Call> calls = TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    ExpectCall(calls[0], 'e', 3, WPAD_DEV_BALANCE_CHECKER, 2);
}

TEST_F(Controllers, UnderTheRealClockLateReportsAreCaughtUp) {
    platform::os::SetClockMode(platform::os::ClockMode::Real);
    KPADInit();
    // 30 report periods: however late the alarms ran, the buffer ends up full. Read by a host
    // thread, which answers no event and so reads as of now: this thread, woken by its sleep's
    // deadline, would read as of that deadline, and leave the reports due since for later.
    OSSleepTicks(30 * kSamplePeriod);
    std::vector<KPADStatus> s;
    std::thread([&] { s = Read(0); }).join();
    platform::os::SetClockMode(platform::os::ClockMode::Virtual);
    EXPECT_EQ(s.size(), KPAD_MAX_READ_BUFS);
}

// A thread woken by an alarm and run late reads the reports as they stood at the alarm; the ones
// due since stay unread for its next read, edges and all. The alarm is due at 31 ms, the press at
// 40 ms.
struct LateReader {
    OSMessageQueue queue{};
    OSMessage slots[2]{};
    OSMutex gate{};  // virtual clock: the test holds it until the press is due
    bool virtualClock = true;
    OSTime pause = OSMillisecondsToTicks(1);  // between its two reads
    OSTime firstReadAt = 0;
    std::vector<KPADStatus> first, second;
};
LateReader gLate;

void* LateReaderMain(void*) {
    OSMessage message = nullptr;
    OSReceiveMessage(&gLate.queue, &message, OS_MESSAGE_BLOCK);
    if (gLate.virtualClock) {
        // Waiting for a lock keeps the alarm's event in hand.
        OSLockMutex(&gLate.gate);
        OSUnlockMutex(&gLate.gate);
    } else {
        // Host time until the press falls due; reading the clock keeps the event in hand too.
        while (OSGetTime() < ScriptStart() + OSMillisecondsToTicks(45)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    KPADStatus read[KPAD_MAX_READ_BUFS];
    gLate.first.assign(read, read + std::max(0, KPADRead(0, read, KPAD_MAX_READ_BUFS)));
    gLate.firstReadAt = OSGetTime();
    OSSleepTicks(gLate.pause);
    gLate.second.assign(read, read + std::max(0, KPADRead(0, read, KPAD_MAX_READ_BUFS)));
    return nullptr;
}

void LateTick(OSAlarm*, OSContext*) { OSSendMessage(&gLate.queue, nullptr, OS_MESSAGE_NOBLOCK); }

// One run of the late reader; false when its thread could not be made or joined.
bool RunLateReader(bool virtualClock) {
    Reset();
    gLate.virtualClock = virtualClock;
    gLate.pause = OSMillisecondsToTicks(1);
    gLate.first.clear();
    gLate.second.clear();
    platform::os::SetClockMode(virtualClock ? platform::os::ClockMode::Virtual : platform::os::ClockMode::Real);
    ControllerScript script;
    std::string error;
    if (!ParseControllerScript("0ms 0 connect remote\n40ms 0 press a\n", &script, &error)) return false;
    UseScript(std::move(script));
    KPADInit();
    OSInitMessageQueue(&gLate.queue, gLate.slots, 2);
    OSInitMutex(&gLate.gate);
    OSLockMutex(&gLate.gate);
    OSThread reader;
    if (!OSCreateThread(&reader, LateReaderMain, nullptr, nullptr, 0x8000, 10, 0)) {
        OSUnlockMutex(&gLate.gate);
        platform::os::SetClockMode(platform::os::ClockMode::Virtual);
        return false;
    }
    OSResumeThread(&reader);
    OSAlarm tick;
    OSCreateAlarm(&tick);
    OSSetAbsAlarm(&tick, ScriptStart() + 6 * kSamplePeriod + kSamplePeriod / 5, LateTick);  // 31 ms
    if (virtualClock) {
        // The reader, woken at 31 ms, waits for the gate while the clock goes on to 60 ms.
        const OSTime to = ScriptStart() + 12 * kSamplePeriod;
        if (OSGetTime() < to) platform::os::AdvanceClock(to - OSGetTime());
    }
    OSUnlockMutex(&gLate.gate);
    const bool joined = OSJoinThread(&reader, nullptr);
    OSCancelAlarm(&tick);
    platform::os::SetClockMode(platform::os::ClockMode::Virtual);
    return joined;
}

void ExpectLateReads() {
    ASSERT_EQ(gLate.first.size(), 6u) << "the reports due by 31 ms";
    EXPECT_EQ(gLate.first[0].hold, 0u);
    ASSERT_GE(gLate.second.size(), 3u) << "the reports due since, the press among them";
    EXPECT_EQ(gLate.second[0].hold, uint32_t(WPAD_BUTTON_A));
    int presses = 0;
    for (const KPADStatus& s : gLate.second) presses += s.trig == WPAD_BUTTON_A;
    EXPECT_EQ(presses, 1) << "the press's edge";
}

TEST_F(Controllers, ALateReaderSeesTheReportsDueByItsAlarm) {
    ASSERT_TRUE(RunLateReader(true));
    ExpectLateReads();
    EXPECT_EQ(gLate.second.size(), 6u) << "40 to 60 ms, read at 61 ms";
}

// The same under the real clock, where the host decides how late the reader runs. A reader that
// first reads more than a buffer of reports after its alarm reads the whole buffer, by design, so
// such a run shows nothing: it is run again, at most five times, then skipped as a host too busy
// to tell.
TEST_F(Controllers, UnderTheRealClockALateReaderSeesTheReportsDueByItsAlarm) {
    for (int run = 0; run < 5; ++run) {
        ASSERT_TRUE(RunLateReader(false));
        const OSTime late = gLate.firstReadAt - (ScriptStart() + 6 * kSamplePeriod);
        if (late < OSTime(KPAD_MAX_READ_BUFS - 2) * kSamplePeriod) {
            ExpectLateReads();
            return;
        }
    }
    GTEST_SKIP() << "the host ran the reader more than a buffer of reports late five times";
}

// A person's tap at 36 ms, between the late reader's alarm (31 ms) and its first read (60 ms): that
// read hands out only the reports due by its alarm, so it has not seen the press, and the release
// still waits for the second read (70 ms) to find the button held.
TEST_F(Controllers, ALiveTapWaitsForTheReadThatHandsOutItsPress) {
    Reset();
    gLate.virtualClock = true;
    gLate.first.clear();
    gLate.second.clear();
    UseLiveSource();
    KPADInit();
    ASSERT_TRUE(QueueLiveEvent(0, ScriptOp::Connect, WPAD_DEV_CORE));
    OSInitMessageQueue(&gLate.queue, gLate.slots, 2);
    OSInitMutex(&gLate.gate);
    OSLockMutex(&gLate.gate);
    gLate.pause = OSMillisecondsToTicks(10);
    OSThread reader;
    ASSERT_TRUE(OSCreateThread(&reader, LateReaderMain, nullptr, nullptr, 0x8000, 10, 0));
    OSResumeThread(&reader);
    OSAlarm tick;
    OSCreateAlarm(&tick);
    OSSetAbsAlarm(&tick, ScriptStart() + 6 * kSamplePeriod + kSamplePeriod / 5, LateTick);
    platform::os::AdvanceClock(ScriptStart() + OSMillisecondsToTicks(36) - OSGetTime());
    ASSERT_TRUE(QueueLiveEvent(0, ScriptOp::Press, WPAD_BUTTON_A));
    ASSERT_TRUE(QueueLiveEvent(0, ScriptOp::Release, WPAD_BUTTON_A));
    platform::os::AdvanceClock(ScriptStart() + 12 * kSamplePeriod - OSGetTime());
    OSUnlockMutex(&gLate.gate);
    ASSERT_TRUE(OSJoinThread(&reader, nullptr));
    OSCancelAlarm(&tick);
    ASSERT_EQ(gLate.first.size(), 6u) << "the reports due by 31 ms";
    EXPECT_EQ(gLate.first[0].hold, 0u);
    ASSERT_EQ(gLate.second.size(), 8u) << "35 to 70 ms";
    EXPECT_EQ(gLate.second[0].hold, uint32_t(WPAD_BUTTON_A)) << "the newest report still holds the tap";
    Samples(1);
    const std::vector<KPADStatus> after = Read(0);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0].hold, 0u) << "let go once a read has seen it";
}

TEST_F(Controllers, AShortReadKeepsTheEdgesOfTheSamplesItDrops) {
    Play("0ms 0 connect remote\n"
         "5ms 0 press b\n"
         "10ms 0 press a\n"
         "15ms 0 release b\n");
    KPADInit();
    Samples(4);
    std::vector<KPADStatus> s = Read(0, 1);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].hold, WPAD_BUTTON_A);
    EXPECT_EQ(s[0].trig, WPAD_BUTTON_A | WPAD_BUTTON_B);
    EXPECT_EQ(s[0].release, WPAD_BUTTON_B);
    EXPECT_TRUE(Read(0).empty());

    // More reports than the buffer holds: the 16 newest remain, the press of the first is kept.
    Play("0ms 0 connect remote\n5ms 0 press home\n");
    Samples(20);
    s = Read(0);
    ASSERT_EQ(s.size(), KPAD_MAX_READ_BUFS);
    EXPECT_EQ(s.back().trig, WPAD_BUTTON_HOME);
    EXPECT_EQ(s.front().trig, 0u);

    Samples(3);
    KPADReset();
    EXPECT_TRUE(Read(0).empty()) << "a reset forgets unread reports";
    Samples(1);
    EXPECT_EQ(Read(0).size(), 1u);
}

TEST_F(Controllers, StatusRequestsReportTheBattery) {
    Play("0ms 2 connect nunchuk\n0ms 2 battery 1\n");
    KPADInit();
    Samples(1);
    WPADInfo info{};
    EXPECT_EQ(WPADGetInfoAsync(1, &info, OnInfo), WPAD_ERR_NO_CONTROLLER);
    EXPECT_EQ(WPADGetInfoAsync(2, &info, OnInfo), WPAD_ERR_NONE);
    Samples(1);
    std::vector<Call> calls = TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, 'i');
    EXPECT_EQ(calls[0].chan, 2);
    EXPECT_EQ(calls[0].value, WPAD_ERR_NONE);
    EXPECT_TRUE(calls[0].interruptsHeld);
    EXPECT_EQ(info.battery, 1);
    EXPECT_TRUE(info.lowBat);
    EXPECT_FALSE(info.nearempty);
    EXPECT_TRUE(info.attach);
    EXPECT_EQ(info.led, 1 << 2);
}

TEST_F(Controllers, ScriptedErrorsReachProbeAndSamples) {
    Play("0ms 0 connect remote\n10ms 0 error busy\n20ms 0 error transfer\n30ms 0 error none\n");
    KPADInit();
    struct Step {
        int samples;
        int32_t probe;
    };
    const Step steps[] = {{1, WPAD_ERR_NONE}, {1, WPAD_ERR_BUSY}, {2, WPAD_ERR_TRANSFER}, {2, WPAD_ERR_NONE}};
    for (const Step& step : steps) {
        Samples(step.samples);
        uint32_t type = 77;
        EXPECT_EQ(WPADProbe(0, &type), step.probe);
        std::vector<KPADStatus> s = Read(0);
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s[0].wpad_err, step.probe);
        EXPECT_EQ(s[0].dev_type, WPAD_DEV_CORE);
    }
}

TEST_F(Controllers, CommandsToTheControllersAreRecorded) {
    Play("0ms 0 connect remote\n0ms 3 connect board\n0ms gc1 connect\n");
    KPADInit();
    PADInit();
    Samples(1);
    WPADControlMotor(0, WPAD_MOTOR_RUMBLE);
    Samples(1);
    WPADControlMotor(0, WPAD_MOTOR_STOP);
    PADControlMotor(1, PAD_MOTOR_STOP_HARD);
    EXPECT_EQ(WPADSetDataFormat(3, WPAD_FMT_BALANCE_CHECKER), WPAD_ERR_NONE);
    EXPECT_EQ(WPADControlDpd(3, WPAD_DPD_OFF, OnPlain), WPAD_ERR_NONE);
    EXPECT_EQ(WPADControlBLC(3, WPAD_BLC_UPDATE_TEMP, nullptr), WPAD_ERR_NONE);
    EXPECT_EQ(WPADControlBLC(0, WPAD_BLC_UPDATE_TEMP, nullptr), WPAD_ERR_NO_CONTROLLER) << "not a board";
    EXPECT_EQ(WPADSetDataFormat(0, 10), WPAD_ERR_INVALID);
    EXPECT_EQ(WPADSetDataFormat(1, WPAD_FMT_CORE), WPAD_ERR_NO_CONTROLLER);
    Samples(1);
    std::vector<RecordedCommand> c = RecordedCommands();
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(c[0].kind, CommandKind::RemoteMotor);
    EXPECT_EQ(c[0].channel, 0);
    EXPECT_EQ(c[0].value, WPAD_MOTOR_RUMBLE);
    EXPECT_EQ(c[0].time / kSamplePeriod, 1);
    EXPECT_EQ(c[1].value, WPAD_MOTOR_STOP);
    EXPECT_EQ(c[1].time / kSamplePeriod, 2);
    EXPECT_EQ(c[2].kind, CommandKind::GameCubeMotor);
    EXPECT_EQ(c[2].channel, 1);
    EXPECT_EQ(c[2].value, PAD_MOTOR_STOP_HARD);
    EXPECT_EQ(c[3].kind, CommandKind::DataFormat);
    EXPECT_EQ(c[4].kind, CommandKind::Dpd);
    EXPECT_EQ(c[5].kind, CommandKind::Blc);
    std::vector<Call> calls = TakeCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().kind, 'p');
    EXPECT_EQ(calls.back().chan, 3);
}

TEST_F(Controllers, TheMotorSinkHearsEachChangeOfAMotorOnce) {
    using Heard = std::pair<int32_t, bool>;  // channel, on
    static std::vector<Heard> heard;
    heard.clear();
    SetMotorSink([](int32_t channel, bool on, void*) { heard.push_back({channel, on}); }, nullptr);
    KPADInit();
    const std::pair<int32_t, uint32_t> commands[] = {
        {0, WPAD_MOTOR_RUMBLE}, {0, WPAD_MOTOR_RUMBLE}, {2, WPAD_MOTOR_RUMBLE}, {0, WPAD_MOTOR_STOP},
        {0, WPAD_MOTOR_STOP},   {4, WPAD_MOTOR_RUMBLE}, {-1, WPAD_MOTOR_RUMBLE}, {2, WPAD_MOTOR_STOP},
    };
    for (auto [channel, command] : commands) WPADControlMotor(channel, command);
    const std::vector<Heard> expected = {{0, true}, {2, true}, {0, false}, {2, false}};
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(RecordedCommands().size(), 6u) << "every command on a channel is still recorded";
    WPADControlMotor(1, WPAD_MOTOR_RUMBLE);
    platform::pad::Reset();  // every motor is off again; the sink stays
    WPADControlMotor(1, WPAD_MOTOR_RUMBLE);
    EXPECT_EQ(heard.size(), 6u);
    SetMotorSink(nullptr, nullptr);
    WPADControlMotor(1, WPAD_MOTOR_STOP);
    EXPECT_EQ(heard.size(), 6u) << "no sink, nothing heard";
}

TEST_F(Controllers, DataFormatAndPointerDecideWhatASampleCarries) {
    Play("0ms 0 connect remote\n0ms 0 acc 0.5 -1 0\n0ms 0 pointer 0.1 0.2\n");
    KPADInit();
    Samples(1);
    KPADStatus s = Read(0)[0];
    EXPECT_EQ(s.dpd_valid_fg, 2);
    EXPECT_EQ(s.acc.x, 0.5f);
    KPADDisableDPD(0);
    Samples(1);
    s = Read(0)[0];
    EXPECT_EQ(s.dpd_valid_fg, 0);
    EXPECT_EQ(s.pos.x, 0.1f) << "the last position stays";
    KPADEnableDPD(0);
    ASSERT_EQ(WPADSetDataFormat(0, WPAD_FMT_CORE), WPAD_ERR_NONE);
    Samples(1);
    s = Read(0)[0];
    EXPECT_EQ(s.data_format, WPAD_FMT_CORE);
    EXPECT_EQ(s.dpd_valid_fg, 0);
    ExpectVec(s.acc, 0, 0, 0);
    WPADInfo info{};
    ASSERT_EQ(WPADGetInfoAsync(0, &info, nullptr), 0);
    Samples(1);
    EXPECT_TRUE(info.dpd);
}

TEST_F(Controllers, PointerMotionGivesVectorsAndSpeeds) {
    Play("0ms 0 connect remote\n0ms 0 pointer 0 0 2\n10ms 0 pointer 0.3 0.4 2.5\n10ms 0 horizon 0 1\n");
    KPADInit();
    Samples(2);
    KPADStatus s = Read(0)[0];
    EXPECT_FLOAT_EQ(s.vec.x, 0.3f);
    EXPECT_FLOAT_EQ(s.vec.y, 0.4f);
    EXPECT_FLOAT_EQ(s.speed, 0.5f);
    EXPECT_FLOAT_EQ(s.dist_vec, 0.5f);
    EXPECT_FLOAT_EQ(s.hori_vec.x, -1.f);
    EXPECT_FLOAT_EQ(s.hori_speed, std::sqrt(2.f));
}

TEST_F(Controllers, SmoothingAndButtonRepeatFollowTheirParameters) {
    Play("0ms 0 connect remote\n0ms 0 acc 0 0 0\n10ms 0 acc 1 0 0\n");
    KPADSetAccParam(0, 0, 0.5f);
    KPADInit();
    Samples(3);
    std::vector<KPADStatus> s = Read(0);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[2].acc.x, 0.f);
    EXPECT_EQ(s[1].acc.x, 0.5f);
    EXPECT_EQ(s[0].acc.x, 0.75f);

    KPADSetBtnRepeat(0, 0.05f, 0.02f);  // 10 reports, then every 4
    Play("0ms 0 connect remote\n0ms 0 press 1\n");
    Samples(16);
    s = Read(0);
    std::vector<int> repeats;  // report numbers whose trig has the button
    for (int i = int(s.size()) - 1, n = 1; i >= 0; --i, ++n)
        if (s[size_t(i)].trig) repeats.push_back(n);
    EXPECT_EQ(repeats, (std::vector<int>{1, 11, 15}));
}

TEST_F(Controllers, TheBoardCalibratesAndTakesItsZeroPoint) {
    WPADSetConnectCallback(3, OnConnect);
    Play("0ms 3 connect board\n0ms 3 board 1 1 1 1\n20ms 3 board 0 0 0 0\n");
    KPADInit();
    Samples(1);
    WPADBLStatus board;
    WPADRead(3, &board);
    double weights[4] = {9, 9, 9, 9};
    EXPECT_EQ(WBCRead(&board, weights, 4), -1) << "no calibration yet";
    EXPECT_EQ(weights[0], 0.0);
    EXPECT_EQ(board.temp, 127) << "not measured before the board is told to";
    EXPECT_EQ(WBCSetupCalibration(), 0);
    EXPECT_EQ(WPADControlBLC(3, WPAD_BLC_UPDATE_TEMP, nullptr), 0);
    Samples(1);
    WPADRead(3, &board);
    EXPECT_EQ(board.temp, 25);
    EXPECT_EQ(WBCRead(&board, weights, 4), 0) << "4 kg is not load";
    EXPECT_EQ(weights[3], 1.0);
    const double zero[4] = {board.press[0] + 100.0, board.press[1] + 0.0, board.press[2] + 0.0, board.press[3] + 50.0};
    EXPECT_EQ(WBCSetZEROPoint(zero, 3), -1);
    EXPECT_EQ(WBCSetZEROPoint(zero, 4), 0);
    EXPECT_EQ(WBCRead(&board, weights, 4), 0);
    EXPECT_EQ(weights[0], -1.0);
    EXPECT_EQ(weights[3], -0.5);
    Samples(1);
    EXPECT_EQ(WPADDisconnect(3), 0);
    Samples(1);
    EXPECT_EQ(WBCGetCalibrationStatus(), WBC_CALIBRATION_NONE) << "a new board needs a new calibration";
    std::vector<Call> calls = TakeCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].value, WPAD_ERR_NO_CONTROLLER);
    EXPECT_EQ(RecordedCommands().back().kind, CommandKind::Disconnect);
}

TEST_F(Controllers, GameCubePortsReadTheScriptAtTheTimeOfTheRead) {
    Play("0ms gc0 connect\n10ms gc0 press a start\n10ms gc0 stick 10 -20\n10ms gc0 cstick -128 127\n"
         "10ms gc0 triggers 0 255\n30ms gc0 disconnect\n");
    PADStatus pads[PAD_MAX_CONTROLLERS];
    PADRead(pads);
    EXPECT_EQ(pads[0].err, PAD_ERR_NOT_READY);
    ASSERT_TRUE(PADInit());
    EXPECT_EQ(PADRead(pads), PADMotorBit(0));
    EXPECT_EQ(pads[0].err, PAD_ERR_NONE);
    EXPECT_EQ(pads[0].button, 0);
    EXPECT_EQ(pads[1].err, PAD_ERR_NO_CONTROLLER);
    platform::os::AdvanceClock(OSMillisecondsToTicks(10));
    PADRead(pads);
    EXPECT_EQ(pads[0].button, PAD_BUTTON_A | PAD_BUTTON_START);
    EXPECT_EQ(pads[0].stickX, 10);
    EXPECT_EQ(pads[0].stickY, -20);
    EXPECT_EQ(pads[0].substickX, -128);
    EXPECT_EQ(pads[0].substickY, 127);
    EXPECT_EQ(pads[0].triggerRight, 255);
    EXPECT_EQ(pads[0].analogA, 255);
    platform::os::AdvanceClock(OSMillisecondsToTicks(20));
    EXPECT_EQ(PADRead(pads), 0u);
    EXPECT_EQ(pads[0].err, PAD_ERR_NO_CONTROLLER);
    EXPECT_EQ(pads[0].button, 0);
}

TEST_F(Controllers, TheLibraryTakesItsBuffersFromTheRegisteredAllocator) {
    static int allocs = 0, frees = 0;
    static std::vector<uint8_t> block;
    allocs = frees = 0;
    WPADRegisterAllocator(
        [](uint32_t size) -> void* {
            ++allocs;
            block.assign(size, 0);
            return block.data();
        },
        [](void*) -> int32_t {
            ++frees;
            return 1;
        });
    KPADInit();
    EXPECT_EQ(allocs, 1);
    Samples(2);
    EXPECT_EQ(Read(0).size(), 2u);
    Reset();
    EXPECT_EQ(frees, 1);
}

}  // namespace
