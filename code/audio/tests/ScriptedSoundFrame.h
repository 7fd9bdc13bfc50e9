#pragma once
// A scripted presented frame for the sound tests: skater sound records laid out as the audio
// provider records them (big-endian, bit fields from the top of the word) and a camera matrix the
// listeners follow.

#include <cstdint>
#include <cstring>
#include <vector>

#include "code/audio/AudioSingletons.h"
#include "code/audio/AudioSystem.h"

namespace corvalo::test::sound {

class ScriptedSoundFrame {
public:
    using Matrix = zt::math::fpu::Matrix44AffineTemplate<float>;
    static constexpr uint32_t kBytes = Vyk::Audio::PresentedAudioFrame::kSkaterRecordBytes;

    explicit ScriptedSoundFrame(uint32_t skaters = 1) : mRecords(kBytes * skaters, 0) {
        mCamera = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    }
    void SetCount(uint32_t skaters) { mRecords.resize(kBytes * skaters, 0); }
    uint32_t Count() const { return uint32_t(mRecords.size() / kBytes); }

    void F32(uint32_t skater, uint32_t offset, float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        U32(skater, offset, bits);
    }
    void U32(uint32_t skater, uint32_t offset, uint32_t bits) {
        for (uint32_t b = 0; b < 4; ++b) mRecords[skater * kBytes + offset + b] = uint8_t(bits >> (24 - 8 * b));
    }
    void V3(uint32_t skater, uint32_t offset, float x, float y, float z) {
        F32(skater, offset, x), F32(skater, offset + 4, y), F32(skater, offset + 8, z);
    }
    // Bit `bit` (0 the lowest) of the word at `offset`.
    void Bit(uint32_t skater, uint32_t offset, int bit, bool on) {
        uint32_t word = 0;
        for (uint32_t b = 0; b < 4; ++b) word = (word << 8) | mRecords[skater * kBytes + offset + b];
        word = on ? word | (1u << bit) : word & ~(1u << bit);
        U32(skater, offset, word);
    }
    void Position(uint32_t skater, float x, float y, float z) { V3(skater, 0, x, y, z); }
    void BoardSpeed(float v) { F32(Local(), 108, v); }
    void WheelsDown(int32_t n) { U32(Local(), 100, uint32_t(n)); }
    void InAir(bool on, float seconds) { Bit(Local(), 148, 31, on), F32(Local(), 124, seconds); }
    void Landed(bool on) {
        for (int w = 0; w < 4; ++w) Bit(Local(), 148, 22 - w, on);
    }
    // The camera at (x, y, z) facing `facing` (its z row).
    void Camera(float x, float y, float z, float fx, float fy, float fz) {
        mCamera.wAxis = {x, y, z};
        mCamera.zAxis = {fx, fy, fz};
    }
    uint32_t Local() const { return Count() ? Count() - 1 : 0; }

    // Publishes the frame for the states and moves the listeners onto it.
    const Vyk::Audio::PresentedAudioFrame& Present(float seconds = 1.0f / 30.0f) {
        mFrame.frame = ++mFrameNumber;
        mFrame.skaterCount = Count();
        mFrame.skaters = Count() ? mRecords.data() : nullptr;
        mFrame.localSkater = Count() ? mRecords.data() + Local() * kBytes : nullptr;
        mFrame.camera = &mCamera;
        Vyk::Audio::SetPresentedAudioFrame(mFrame);
        if (auto* microphones = dizov::SingletonHolder<Vyk::Audio::MicrophoneMan>::Get())
            microphones->UpdateCameras(seconds, mFrame.frame, mFrame.skaterCount, mFrame.localSkater, &mCamera);
        return mFrame;
    }
    Vyk::Audio::PresentedAudioFrame mFrame;

private:
    std::vector<uint8_t> mRecords;
    Matrix mCamera;
    uint32_t mFrameNumber = 0;
};

}  // namespace corvalo::test::sound
