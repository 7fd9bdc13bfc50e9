#include <cmath>
#include <cstring>

#include "code/audio/AudioSingletons.h"

namespace Vyk::Audio {

namespace {

// The local skater's listener fields at the start of its big-endian sound record.
constexpr uint32_t kSkaterPosOffset = 0;
constexpr uint32_t kSkaterLookOffset = 12;
constexpr uint32_t kSkaterVelOffset = 24;

void ReadListenerVector(const uint8_t* record, uint32_t offset, float out[3]) {
    for (uint32_t i = 0; i < 3; ++i) {
        uint32_t bits = 0;
        for (uint32_t b = 0; b < 4; ++b) bits = (bits << 8) | record[offset + 4 * i + b];
        std::memcpy(&out[i], &bits, 4);
    }
}

}  // namespace

void MicrophoneMan::UpdateCameras(float seconds, uint32_t frame, uint32_t skaterCount, const uint8_t* localSkater,
                                  const zt::math::fpu::Matrix44AffineTemplate<float>* camera) {
    const bool newFrame = frame != mLastFrame;
    mLastFrame = frame;
    if (skaterCount == 0 || !localSkater || !camera) return;

    Microphone& cam = mMicrophones[kCamera];
    const zt::math::fpu::Matrix44AffineTemplate<float>& m = *camera;
    std::memcpy(cam.v3PrevPosition, cam.v3CurPosition, sizeof cam.v3CurPosition);
    cam.v3CurPosition[0] = m.wAxis.x, cam.v3CurPosition[1] = m.wAxis.y, cam.v3CurPosition[2] = m.wAxis.z;
    const float length = std::sqrt(m.zAxis.x * m.zAxis.x + m.zAxis.y * m.zAxis.y + m.zAxis.z * m.zAxis.z);
    // A degenerate facing row keeps the last direction rather than becoming NaN.
    if (length > 0.0f) cam.v3Direction[0] = m.zAxis.x / length, cam.v3Direction[1] = m.zAxis.y / length, cam.v3Direction[2] = m.zAxis.z / length;
    if (newFrame)
        for (int i = 0; i < 3; ++i) cam.v3Velocity[i] = seconds == 0.0f ? 0.0f : (cam.v3CurPosition[i] - cam.v3PrevPosition[i]) / seconds;

    Microphone& skater = mMicrophones[kSkater];
    std::memcpy(skater.v3PrevPosition, skater.v3CurPosition, sizeof skater.v3CurPosition);
    ReadListenerVector(localSkater, kSkaterPosOffset, skater.v3CurPosition);
    ReadListenerVector(localSkater, kSkaterLookOffset, skater.v3Direction);
    ReadListenerVector(localSkater, kSkaterVelOffset, skater.v3Velocity);
}

}  // namespace Vyk::Audio
