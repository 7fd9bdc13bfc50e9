#pragma once
// Runs a test body under each clock: the virtual one (time moves only as waits and reads move it)
// and the real one (wall-clock time).

#include <gtest/gtest.h>

#include "platform/os/Host.h"

class BothClocks : public ::testing::TestWithParam<platform::os::ClockMode> {
protected:
    void SetUp() override { platform::os::SetClockMode(GetParam()); }
    void TearDown() override { platform::os::SetClockMode(platform::os::ClockMode::Virtual); }
    bool isVirtual() const { return GetParam() == platform::os::ClockMode::Virtual; }
};

inline std::string ClockModeTestName(const ::testing::TestParamInfo<platform::os::ClockMode>& info) {
    return std::string(platform::os::ClockModeName(info.param));
}

#define INSTANTIATE_BOTH_CLOCKS(Suite)                                                                   \
    INSTANTIATE_TEST_SUITE_P(Clocks, Suite,                                                              \
                             ::testing::Values(platform::os::ClockMode::Virtual, platform::os::ClockMode::Real), \
                             ClockModeTestName)
