#pragma once
// Accelerometer samples as the controller layer buffers them and the game reads them.
#include <cstdint>

namespace Vyk::Input {

inline constexpr int kAccelerometerSamples = 16;  // what one controller buffers between two reads

struct AccelerometerElement {
    float x, y, z;  // g
};

// A view of caller-owned storage: mSize elements at mBuffer, of which mUsed hold samples.
struct AccelerometerBuffer {
    AccelerometerElement* mBuffer = nullptr;
    uint32_t mSize = 0;
    uint32_t mUsed = 0;
};

}  // namespace Vyk::Input
