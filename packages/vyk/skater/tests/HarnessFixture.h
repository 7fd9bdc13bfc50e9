#pragma once
// What the harness tests share: graphs written onto the vault disc beside the test vault (loaded
// once for the binary, with the tuning the tests read), and a playback data with a few clips.

#include <gtest/gtest.h>

#include <string>

#include "skater/tests/PlaybackFixture.h"
#include "skater/tests/SkaterHarness.h"
#include "vykstatecore/Cache.h"

namespace skater_test {

// Writes data/<name> on the vault disc and points the drive at it.
void WriteGraph(const std::string& name, const std::string& xml);
// "rig_Tpose" and the clips "RIDE" (1 s, with a float "Lean" 0.5 and a vector "Dir"), "ARMS"
// (0.5 s), "RIDE_SWITCH", "RIDE_MIRROR", "KeepDefaultAnim" and the pump "B_PUMP" (0.5 s).
Fixture& Clips();
// True when the test vault loaded and the global tuning collection was made over it.
bool TuningLoaded();
// Loads the test vault again with its degenerate locomotion records (zero ramp times, divisors and
// graphs), or with its usual ones, and makes the global tuning collection over it afresh.
bool UseDegenerateTuning(bool degenerate);

class HarnessTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TuningLoaded());
        ASSERT_TRUE(Clips().ok);
    }
    StateGraph::Cache cache;
};

}  // namespace skater_test
