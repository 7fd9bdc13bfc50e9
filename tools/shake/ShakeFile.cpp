#include "tools/shake/ShakeFile.h"

#include <cmath>
#include <cstdio>

namespace corvalo::tools::shake {

std::string Write(const std::vector<KeyFrame>& frames) {
    std::string out = std::to_string(frames.size()) + "\n";
    char line[256];
    for (const KeyFrame& f : frames) {
        std::snprintf(line, sizeof line, "%.6f %.6f %.6f 0 %.6f %.6f %.6f 0\n", f.rotation[0], f.rotation[1], f.rotation[2],
                      f.position[0], f.position[1], f.position[2]);
        out += line;
    }
    return out;
}

std::vector<KeyFrame> DemoRecording(unsigned count) {
    // Whole numbers of cycles over the recording, so the loop closes; a small offset on every
    // channel, which the reader removes with the mean.
    constexpr double kTwoPi = 6.283185307179586;
    std::vector<KeyFrame> frames(count);
    for (unsigned i = 0; i < count; ++i) {
        const double t = kTwoPi * i / count;
        KeyFrame& f = frames[i];
        f.rotation[0] = float(0.004 * std::sin(2 * t) + 0.002 * std::sin(5 * t + 1.0) + 0.001);  // pitch
        f.rotation[1] = float(0.005 * std::sin(t + 0.5) + 0.0015 * std::sin(4 * t));           // yaw
        f.rotation[2] = float(0.003 * std::sin(3 * t + 2.0));                                  // roll
        f.position[0] = float(0.010 * std::sin(t) + 0.02);
        f.position[1] = float(0.008 * std::sin(2 * t + 0.7));
        f.position[2] = float(0.004 * std::sin(3 * t + 1.3));
    }
    return frames;
}

}  // namespace corvalo::tools::shake
