// Controller reports as a thread answering an event reads them: as of the latest video retrace
// due by that event, with a script that was installed before the video started counting from
// the video's start. A binary of its own, since the video starts once per process.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/os/Host.h"
#include "platform/os/OS.h"
#include "platform/pad/KPAD.h"
#include "platform/pad/PadHost.h"
#include "platform/pad/WPAD.h"
#include "platform/vi/VI.h"
#include "platform/vi/VIHost.h"
#include "tests/support/TestPlatform.h"

namespace {

// A poll like the game's: a thread woken by a timer alarm through a message, reading the Remote.
struct Poll {
    OSMessageQueue queue{};
    OSMessage slots[4]{};
    std::vector<KPADStatus> reports[2];
    uint32_t retraces[2]{};
};
Poll gPoll;

void* PollMain(void*) {
    for (int i = 0; i < 2; ++i) {
        OSMessage message = nullptr;
        OSReceiveMessage(&gPoll.queue, &message, OS_MESSAGE_BLOCK);
        KPADStatus read[KPAD_MAX_READ_BUFS];
        const int32_t n = KPADRead(0, read, KPAD_MAX_READ_BUFS);
        gPoll.reports[i].assign(read, read + std::max(n, 0));
        gPoll.retraces[i] = VIGetRetraceCount();
    }
    return nullptr;
}

void Tick(OSAlarm*, OSContext*) { OSSendMessage(&gPoll.queue, nullptr, OS_MESSAGE_NOBLOCK); }

TEST(ControllerFrames, APollSeesTheReportsDueByTheRetraceBeforeItsTickNotThoseAfter) {
    platform::pad::ControllerScript script;
    std::string error;
    // The press is due at 17 ms: in the report at 20 ms, after the first retrace (16.7 ms).
    ASSERT_TRUE(platform::pad::ParseControllerScript("0ms 0 connect remote\n17ms 0 press a\n", &script, &error))
        << error;
    platform::pad::UseScript(std::move(script));
    platform::os::AdvanceClock(OSMillisecondsToTicks(2));  // the video starts later than the script
    VIInit();
    KPADInit();
    OSTime origin = 0;
    ASSERT_TRUE(platform::vi::RetraceOrigin(&origin));
    EXPECT_EQ(platform::pad::ScriptStart(), origin) << "the script counts from the video's start";

    OSInitMessageQueue(&gPoll.queue, gPoll.slots, 4);
    OSThread poller;
    ASSERT_TRUE(OSCreateThread(&poller, PollMain, nullptr, nullptr, 0x8000, 10, 0));
    OSResumeThread(&poller);
    // Ticks 7 ms into the first and the second video frame, where the game's timer might fall.
    const OSTime frame = platform::vi::RetracePeriod();
    OSAlarm ticks[2];
    for (int i = 0; i < 2; ++i) {
        OSCreateAlarm(&ticks[i]);
        OSSetAbsAlarm(&ticks[i], origin + (i + 1) * frame + OSMillisecondsToTicks(7), Tick);
    }
    platform::os::AdvanceClock(3 * frame);
    ASSERT_TRUE(OSJoinThread(&poller, nullptr));

    // First tick: the reports at 5, 10 and 15 ms; the one at 20 ms waits for the next frame.
    ASSERT_EQ(gPoll.reports[0].size(), 3u);
    EXPECT_EQ(gPoll.reports[0][0].hold, 0u);
    EXPECT_EQ(gPoll.retraces[0], 1u);
    // Second tick: 20, 25 and 30 ms, the press among them.
    ASSERT_EQ(gPoll.reports[1].size(), 3u);
    EXPECT_EQ(gPoll.reports[1][0].hold, uint32_t(WPAD_BUTTON_A));
    EXPECT_EQ(gPoll.reports[1].back().trig, uint32_t(WPAD_BUTTON_A));
    EXPECT_EQ(gPoll.retraces[1], 2u);
}

}  // namespace
