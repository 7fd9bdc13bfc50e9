#include <gtest/gtest.h>

#include "dizov/StopWatch.h"
#include "platform/os/Host.h"
#include "platform/os/OSTime.h"

namespace {

TEST(StopWatch, IsBuiltStoppedInItsUnit) {
    dizov::StopWatch watch(zt::core::timer::Stopwatch::UnitsMilliseconds);
    platform::os::AdvanceClock(OSMillisecondsToTicks(40));
    EXPECT_EQ(watch.GetElapsedTime(), 0u);
    watch.Start();
    platform::os::AdvanceClock(OSMillisecondsToTicks(250));
    watch.Stop();
    EXPECT_EQ(watch.GetElapsedTime(), 250u);
}

}  // namespace
