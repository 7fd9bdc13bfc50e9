#pragma once
// Blend poses of the hand-like body parts: per stream a short postfix program of 32-bit tokens
// (reference-pose frames, blend coefficients, blend commands) that the presentation replays over
// its reference poses. Tokens go to two shared pools of three streams; a nested buffer appends
// to the other pool so that both grow at once. The pools are emptied by Reset at each step.
//
// Limits are kept: a token past 1024 in its pool and stream, a stream past the third, a frame
// outside 0-127 or a blend count outside 0-7 is dropped and the buffer marked overflowed.

#include <cstdint>
#include <span>

#include "ztcore/FastString.h"

namespace Zadivo {

class BlendPoseBuffer {
public:
    static constexpr int32_t kNbStreams = 3;
    static constexpr int32_t kNbPools = 2;
    static constexpr int32_t kTokensPerStream = 1024;

    // What a frame records; held in host order here, converted when a frame is written.
    struct SerializableData {
        Util::FastString<36> mPartName[2][kNbStreams];  // set 0 the names, set 1 the mirrored names
        int32_t mIndex = 0;      // the set that names the streams' contents now
        int32_t mPoolIndex = 0;  // the pool this buffer appends to
        int32_t mNbStreams = 0;
        int32_t mTop[kNbStreams] = {-1, -1, -1};  // index of each stream's last token

        bool IsValid() const;  // counts and indexes inside their ranges
    };

    static void Reset();  // empties both pools
    static uint32_t PoolTop(int32_t pool, int32_t stream);

    static uint32_t PoseToken(int32_t frame) { return uint32_t(frame) << 23; }
    static uint32_t CoefToken(float c);  // c clamped to [0, 1]
    static uint32_t CommandToken(int32_t n) { return 0x80000000u | (uint32_t(n) << 20); }

    BlendPoseBuffer() { Init(); }
    explicit BlendPoseBuffer(int32_t poolIndex);  // a nested buffer on the given pool

    void Init();
    // Copies recorded data over this buffer; data outside the ranges leaves the buffer empty.
    void Init(const SerializableData& data);
    // With tokens, the stream reads from there (a restored buffer); without, it starts empty at
    // the current end of its pool.
    void InitStream(int32_t stream, const uint32_t* tokens);

    int32_t GetStreamIndex(const Util::FastString<36>& name) const;
    int32_t CreateStream(const Util::FastString<36>& name, const Util::FastString<36>& mirrored);

    void PushPose(int32_t stream, int32_t frame);
    void PushBlendCoef(int32_t stream, float coef);
    void PushBlendCommand(int32_t stream, int32_t n);
    void PushBlendCoefAllStreams(float coef);
    void PushBlendCommandAllStreams(int32_t n);
    void Blend(const BlendPoseBuffer& other, float w);

    // The tokens of a stream, 0 to 1024 of them.
    std::span<const uint32_t> GetStream(int32_t stream) const;
    const SerializableData& GetSerializable() const { return mSerial; }
    int32_t GetNbStreams() const { return mSerial.mNbStreams; }
    int32_t GetIndex() const { return mSerial.mIndex; }
    void ToggleMirror() { mSerial.mIndex = (mSerial.mIndex + 1) & 1; }
    int32_t GetPoolIndex() const { return mSerial.mPoolIndex; }
    int32_t OtherPool() const { return (mSerial.mPoolIndex + 1) & 1; }
    bool IsOverflowed() const { return mOverflowed; }

private:
    void Append(int32_t stream, uint32_t token);

    SerializableData mSerial;
    const uint32_t* mBuffer[kNbStreams] = {};
    bool mOverflowed = false;  // not recorded: only the 168 bytes above go into frames
};
static_assert(sizeof(BlendPoseBuffer::SerializableData) == 168);

}  // namespace Zadivo
