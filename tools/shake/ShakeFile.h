#pragma once
// The camera-shake file, written: a key-frame count, then per key frame a rotation (x, y, z in
// radians, one unused number) and a position (x, y, z in metres, one unused number), one key frame
// a line. The demo recording is a smooth hand-held sway that loops without a seam.
#include <string>
#include <vector>

namespace corvalo::tools::shake {

struct KeyFrame {
    float rotation[3] = {};
    float position[3] = {};
};

std::string Write(const std::vector<KeyFrame>& frames);
std::vector<KeyFrame> DemoRecording(unsigned count = 60);

}  // namespace corvalo::tools::shake
