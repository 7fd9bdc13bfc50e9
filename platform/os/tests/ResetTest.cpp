#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/os/Host.h"
#include "platform/os/OS.h"

namespace {

std::atomic<int> gResets{0};
std::atomic<int> gPowers{0};
std::atomic<bool> gResetAsInterrupt{false};

void OnReset() {
    bool wereEnabled = OSDisableInterrupts();
    OSRestoreInterrupts(wereEnabled);
    gResetAsInterrupt = !wereEnabled;
    ++gResets;
}
void OnPower() { ++gPowers; }

TEST(ConsoleButtons, PressesRunTheRegisteredCallbacksAsInterrupts) {
    OSSetResetCallback(OnReset);
    EXPECT_EQ(OSSetPowerCallback(OnPower), nullptr);
    platform::os::PressResetButton();
    platform::os::PressPowerButton();
    platform::os::PressPowerButton();
    while (gResets.load() < 1 || gPowers.load() < 2) OSSleepTicks(OSMillisecondsToTicks(1));
    EXPECT_TRUE(gResetAsInterrupt.load());
    EXPECT_EQ(OSSetResetCallback(nullptr), &OnReset);
    OSSetPowerCallback(nullptr);
    platform::os::PressResetButton();  // no callback: nothing happens
    OSSleepTicks(OSMillisecondsToTicks(2));
    EXPECT_EQ(gResets.load(), 1);
}

std::string gReported;
void Capture(std::string_view text, void*) { gReported += text; }

TEST(Report, FormattedTextReachesTheSinkWhole) {
    gReported.clear();
    platform::os::SetReportSink(Capture, nullptr);
    OSReport("%s %d\n", "frame", 42);
    std::string longText(2000, 'x');
    OSReport("%s|", longText.c_str());
    platform::os::SetReportSink(nullptr, nullptr);
    EXPECT_EQ(gReported, "frame 42\n" + longText + "|");
}

void ExitWithKind(platform::os::ShutdownKind kind) { std::_Exit(10 + int(kind)); }

TEST(ReportDeathTest, PanicReportsThePlaceAndStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(OSPanic("file.cpp", 12, "bad %s", "thing"), "PANIC: file.cpp:12: bad thing");
}

TEST(ShutdownDeathTest, EndingTheSystemCallsTheHandler) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::os::SetShutdownHandler(ExitWithKind);
            OSShutdownSystem();
        },
        ::testing::ExitedWithCode(10 + int(platform::os::ShutdownKind::Shutdown)), "");
    EXPECT_EXIT(
        {
            platform::os::SetShutdownHandler(ExitWithKind);
            OSRestart(0);
        },
        ::testing::ExitedWithCode(10 + int(platform::os::ShutdownKind::Restart)), "");
    EXPECT_EXIT(OSReturnToMenu(), ::testing::ExitedWithCode(0), "") << "without a handler the process ends cleanly";
}

// A process that ends through exit() drops the main thread's own objects before it runs the
// static destructors and exit handlers; those still wait on the console clock, which only the
// main thread moves, so the main thread stays what it was until the process is gone.
OSThread* gMainAtStart = nullptr;
void SleepAtExit() {
    if (OSGetCurrentThread() != gMainAtStart) std::_Exit(3);  // came back as a thread nobody knows
    OSSleepTicks(OSMillisecondsToTicks(5));
    std::fputs("slept at exit\n", stderr);
}

TEST(ShutdownDeathTest, TheMainThreadMovesTheClockWhileTheProcessExits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            gMainAtStart = OSGetCurrentThread();
            std::atexit(SleepAtExit);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "slept at exit");
}

}  // namespace
