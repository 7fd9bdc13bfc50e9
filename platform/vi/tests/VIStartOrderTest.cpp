// The video interface brought up in the order the render device uses: the mode configured before
// the first VIInit. A binary of its own, since the video state is set up once per process.

#include <gtest/gtest.h>

#include "platform/gx/GX.h"
#include "platform/os/Host.h"
#include "platform/os/OS.h"
#include "platform/vi/VI.h"
#include "tests/support/TestPlatform.h"

namespace {

int gTicks = 0;

void Tick(OSAlarm*, OSContext*) { ++gTicks; }

TEST(VideoStartOrder, ConfiguredBeforeTheFirstInitRetracesOnAndLeavesLaterAlarmsArmed) {
    VIConfigure(&GXNtsc480IntDf);
    // Due after the first retrace, so it sits behind the retrace alarm in the kernel's list.
    OSAlarm later;
    OSCreateAlarm(&later);
    OSSetPeriodicAlarm(&later, OSGetTime() + OSMillisecondsToTicks(100), OSMillisecondsToTicks(100), Tick);
    VIInit();
    uint32_t before = VIGetRetraceCount();
    platform::os::AdvanceClock(OSSecondsToTicks(1));
    const uint32_t retraces = VIGetRetraceCount() - before;
    bool enabled = OSDisableInterrupts();
    const int ticks = gTicks;
    OSRestoreInterrupts(enabled);
    OSCancelAlarm(&later);
    EXPECT_EQ(retraces, 60u);
    EXPECT_EQ(ticks, 10);
    // A second VIInit keeps the same retrace going.
    VIInit();
    before = VIGetRetraceCount();
    platform::os::AdvanceClock(OSSecondsToTicks(1));
    EXPECT_EQ(VIGetRetraceCount() - before, 60u);
}

}  // namespace
