// A motion sensor's samples as a Remote's reports: the ollie's flick sampled at 125, 250 and
// 1000 Hz with jittered stamps gives one acceleration a report, soon after its instant and close
// to the flick's shape; a sensor far ahead of the reports leaves no backlog.
#include <gtest/gtest.h>

#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/desktop/LiveInput.h"
#include "platform/desktop/Motion.h"
#include "platform/os/Host.h"
#include "platform/pad/KPAD.h"
#include "platform/pad/PadHost.h"
#include "platform/pad/WPAD.h"

namespace {

using namespace platform::desktop;

// The ollie's shape as its gesture class gives it, one z a report (x and y stay 0).
std::vector<float> OllieShape() {
    GestureTable gestures = FlickGestures();
    std::ifstream in(CORVALO_GESTURE_SHAPES);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_GT(AddGestureShapes(text, &gestures), 0) << CORVALO_GESTURE_SHAPES;
    const int32_t ollie = gestures.Find("Ollie");
    EXPECT_GE(ollie, 0);
    const std::vector<float> samples = ollie >= 0 ? GestureSamples(gestures.shapes[size_t(ollie)]) : std::vector<float>{};
    std::vector<float> z;
    for (size_t i = 2; i < samples.size(); i += 3) z.push_back(samples[i]);
    return z;
}

// The motion a controller's sensor feels during that flick, unclamped (a pad reads far past a
// Remote's 3.4 g): one sine period of 0.15 s at 3.2 g over 1 g, from `start` seconds.
float FlickZ(double t, double start) {
    const double u = (t - start) / 0.15;
    return u < 0 || u > 1 ? 1.0f : float(1 + 3.2 * std::sin(2 * 3.14159265358979 * u));
}

// Stamps `period` apart from 1 s, each moved by up to 30 % of the period, always in order.
std::vector<uint64_t> JitteredStamps(double hz, double seconds) {
    const double period = 1e6 / hz;
    std::vector<uint64_t> stamps;
    uint32_t seed = 12345;
    for (int n = 0; n * period < seconds * 1e6; ++n) {
        seed = seed * 1664525u + 1013904223u;
        const double jitter = (double(seed >> 8) / double(1u << 24) - 0.5) * 0.6 * period;
        stamps.push_back(uint64_t(1e6 + n * period + (n > 0 ? jitter : 0)));
    }
    return stamps;
}

TEST(Motion, TheOllieAtEachRateGivesOneSampleAReportCloseToItsShape) {
    const std::vector<float> shape = OllieShape();
    ASSERT_EQ(shape.size(), 30u) << "0.15 s of reports";
    for (double hz : {125.0, 250.0, 1000.0}) {
        SCOPED_TRACE(testing::Message() << hz << " Hz");
        const std::vector<uint64_t> stamps = JitteredStamps(hz, 0.5);
        // Report k falls at stamps[0] + 5k ms; the flick starts a report before report 20, so that
        // report 20 + i is the shape's sample i.
        const double start = double(stamps[0]) / 1e6 + 0.095;
        MotionResampler motion;
        std::vector<float> z;
        double worstLate = 0, worstError = 0, worstSide = 0;
        for (uint64_t t : stamps) {
            const std::vector<float> reports = motion.Add(t, 0, 0, FlickZ(double(t) / 1e6, start));
            for (size_t i = 0; i + 2 < reports.size(); i += 3) {
                const uint64_t instant = stamps[0] + z.size() * MotionResampler::kReportUs;
                worstLate = std::max(worstLate, double(t - instant) / double(MotionResampler::kReportUs));
                worstSide = std::max({worstSide, double(std::fabs(reports[i])), double(std::fabs(reports[i + 1]))});
                z.push_back(reports[i + 2]);
            }
        }
        EXPECT_EQ(z.size(), size_t((stamps.back() - stamps[0]) / MotionResampler::kReportUs) + 1)
            << "one sample for each report the stamps span";
        EXPECT_LT(worstLate, 3.0) << "reports late";
        EXPECT_EQ(worstSide, 0.0);
        ASSERT_GT(z.size(), 60u);
        // The flick turns a corner where it starts and ends (its slope jumps from 0 to 134 g/s);
        // a sensor places a corner no finer than its own period, and the curve through three samples
        // spans two, so the reports within two periods of one are held to what the slope over half
        // a period gives, the rest to 0.02 g.
        const double period = 1.0 / hz, cornerBound = 134 * period / 2;
        double worstCorner = 0;
        for (size_t k = 0; k < z.size(); ++k) {
            const float expected = k >= 20 && k - 20 < shape.size() ? shape[k - 20] : 1.0f;
            const double t = double(k) * 0.005;  // the flick from 0.095 s to 0.245 s
            const bool corner = std::fabs(t - 0.095) < 2 * period || std::fabs(t - 0.245) < 2 * period;
            double& worst = corner ? worstCorner : worstError;
            worst = std::max(worst, double(std::fabs(z[k] - expected)));
        }
        EXPECT_LE(worstError, 0.02) << "g from the shape";
        EXPECT_LE(worstCorner, cornerBound) << "g from the shape at its corners";
    }
}

TEST(Motion, StampsOutOfOrderAreDroppedAndASilentSensorStartsAgain) {
    MotionResampler motion;
    EXPECT_EQ(motion.Add(1000, 0, 0, 1).size(), 3u) << "the first sample is a report";
    EXPECT_TRUE(motion.Add(1000, 0, 0, 5).empty()) << "the same stamp again";
    EXPECT_TRUE(motion.Add(500, 0, 0, 5).empty()) << "an older stamp";
    EXPECT_EQ(motion.Add(6000, 0, 0, 2).size(), 3u);
    // A second of silence: the reports start again at the next sample rather than filling it in.
    const std::vector<float> after = motion.Add(1006000, 0.5f, 0, 9);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], 0.5f);
    EXPECT_EQ(after[2], MotionResampler::kLimitG) << "clamped as a Remote reads";
}

TEST(Motion, ControllerAxesBecomeTheRemotes) {
    struct Case {
        float ms2[3];
        float g[3];
    };
    const Case cases[] = {
        {{0, kStandardGravity, 0}, {0, 0, 1}},       // lying flat, face up: at rest
        {{kStandardGravity, 0, 0}, {1, 0, 0}},       // rolled onto its left side: gravity reads to the right
        {{0, 0, kStandardGravity}, {0, -1, 0}},      // its face towards the player
        {{0, -2 * kStandardGravity, 0}, {0, 0, -2}}, // a 2 g jolt downwards
    };
    for (const Case& c : cases) {
        float g[3];
        ControllerToRemote(c.ms2, g);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(g[i], c.g[i], 1e-6) << i;
    }
}

void ToPad(int channel, platform::pad::ScriptOp op, uint32_t value, const std::vector<float>& numbers, void*) {
    platform::pad::QueueLiveEvent(channel, op, value, numbers);
}

TEST(Motion, ASensorFarAheadOfTheReportsLeavesNoBacklog) {
    platform::pad::Reset();
    platform::pad::UseLiveSource();
    KPADInit();
    GestureTable gestures = FlickGestures();
    LiveInput live(DefaultControls(gestures), gestures, ToPad, nullptr);
    live.Start();
    live.PadAdded(0);
    platform::os::AdvanceClock(2 * platform::pad::kSamplePeriod);
    KPADStatus s[KPAD_MAX_READ_BUFS];
    KPADRead(0, s, KPAD_MAX_READ_BUFS);
    // Ten seconds of a 1000 Hz sensor while no report is taken: 2 g, then 1 g for the last 10 ms.
    for (uint64_t ms = 1; ms <= 10000; ++ms) live.Motion(0, ms * 1000, 0, 0, ms <= 9990 ? 2.0f : 1.0f);
    EXPECT_EQ(platform::pad::PendingLiveEvents(0), 1u) << "the stream holds one place in the queue";
    platform::os::AdvanceClock(4 * platform::pad::kSamplePeriod);
    const int32_t n = KPADRead(0, s, KPAD_MAX_READ_BUFS);
    ASSERT_EQ(n, 4);
    EXPECT_NEAR(s[0].acc.z, 1.0f, 1e-4) << "the newest report is the present";
    platform::os::AdvanceClock(platform::pad::kSamplePeriod);
    ASSERT_EQ(KPADRead(0, s, KPAD_MAX_READ_BUFS), 1);
    EXPECT_NEAR(s[0].acc.z, 1.0f, 1e-4);
    platform::pad::Reset();
}

}  // namespace
