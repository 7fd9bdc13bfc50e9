#pragma once
// A motion sensor's accelerometer turned into a Remote's: samples stamped by the sensor's own
// clock, at whatever rate it runs (125 to 1000 Hz and jittered), become one acceleration per 5 ms
// report, read off a curve through the samples at each report's instant, so that the gesture
// recogniser sees them as a Remote's. Nothing here calls SDL or the kernel.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::desktop {

inline constexpr float kStandardGravity = 9.80665f;  // m/s^2 in a g

// SDL's game-controller accelerometer (m/s^2; x right, y up, z towards the player) in the
// Remote's axes (g; x right, y away from the player, z up: 1 g along z at rest).
void ControllerToRemote(const float ms2[3], float g[3]);

class MotionResampler {
public:
    static constexpr uint64_t kReportUs = 5000;
    // Reports given for one sample at most: a batch that comes late keeps its newest, so a
    // sensor's backlog never plays out behind the present.
    static constexpr size_t kMaxDue = 3;
    // A sensor silent this long starts the reports' clock again at its next sample.
    static constexpr uint64_t kGapUs = 50000;
    static constexpr float kLimitG = 3.4f;  // what a Remote's accelerometer reads at most

    // Adds a sample in g; returns the reports due by its stamp, oldest first, as x y z triples.
    // A stamp not after the last one is dropped.
    std::vector<float> Add(uint64_t stampUs, float x, float y, float z);
    void Reset() { mCount = 0; }
    // The instant of the next report, on the sensor's clock.
    uint64_t NextReportUs() const { return mNext; }

private:
    struct Sample {
        uint64_t t;
        float v[3];
    };
    void Value(uint64_t t, float out[3]) const;

    Sample mSamples[3]{};  // the newest last
    size_t mCount = 0;
    uint64_t mNext = 0;
};

}  // namespace platform::desktop
