#include "Zadivo/BlendPoseBuffer.h"

namespace Zadivo {

namespace {

uint32_t sTokenPool[BlendPoseBuffer::kNbPools][BlendPoseBuffer::kNbStreams][BlendPoseBuffer::kTokensPerStream];
int32_t sTokenPoolTop[BlendPoseBuffer::kNbPools][BlendPoseBuffer::kNbStreams];

bool ValidStream(int32_t s) { return s >= 0 && s < BlendPoseBuffer::kNbStreams; }

}  // namespace

bool BlendPoseBuffer::SerializableData::IsValid() const {
    if (mNbStreams < 0 || mNbStreams > kNbStreams) return false;
    if ((mIndex != 0 && mIndex != 1) || (mPoolIndex != 0 && mPoolIndex != 1)) return false;
    for (int32_t top : mTop)
        if (top < -1 || top >= kTokensPerStream) return false;
    return true;
}

void BlendPoseBuffer::Reset() {
    for (auto& pool : sTokenPoolTop)
        for (int32_t& top : pool) top = 0;
}

uint32_t BlendPoseBuffer::PoolTop(int32_t pool, int32_t stream) {
    return (pool == 0 || pool == 1) && ValidStream(stream) ? uint32_t(sTokenPoolTop[pool][stream]) : 0u;
}

uint32_t BlendPoseBuffer::CoefToken(float c) {
    if (!(c > 0.0f)) c = 0.0f;  // NaN too
    if (c > 1.0f) c = 1.0f;
    return 0x40000000u | uint32_t(c * 1048575.0f);
}

BlendPoseBuffer::BlendPoseBuffer(int32_t poolIndex) {
    mSerial.mPoolIndex = poolIndex & 1;
    Init();
}

void BlendPoseBuffer::Init() {
    for (int32_t i = 0; i < kNbStreams; ++i) InitStream(i, nullptr);
    mSerial.mNbStreams = 0;
    mSerial.mIndex = 0;
    mOverflowed = false;
}

void BlendPoseBuffer::Init(const SerializableData& data) {
    Init();
    if (data.IsValid()) mSerial = data;
}

void BlendPoseBuffer::InitStream(int32_t stream, const uint32_t* tokens) {
    if (!ValidStream(stream)) return;
    if (tokens) {
        mBuffer[stream] = tokens;
        return;
    }
    const int32_t p = mSerial.mPoolIndex;
    mSerial.mTop[stream] = -1;
    mBuffer[stream] = &sTokenPool[p][stream][sTokenPoolTop[p][stream]];
}

int32_t BlendPoseBuffer::GetStreamIndex(const Util::FastString<36>& name) const {
    for (int32_t i = 0; i < mSerial.mNbStreams; ++i)
        if (mSerial.mPartName[mSerial.mIndex][i] == name) return i;
    return -1;
}

int32_t BlendPoseBuffer::CreateStream(const Util::FastString<36>& name, const Util::FastString<36>& mirrored) {
    const int32_t found = GetStreamIndex(name);
    if (found >= 0) return found;
    if (mSerial.mNbStreams == kNbStreams) {
        mOverflowed = true;
        return -1;
    }
    const int32_t s = mSerial.mNbStreams++;
    mSerial.mPartName[0][s] = name;
    mSerial.mPartName[1][s] = mirrored;
    mSerial.mIndex = 0;
    return s;
}

// A token is written only where this buffer's stream lies in its own pool and both the stream and
// the pool have room, so a restored stream (reading recorded tokens) is never written through.
void BlendPoseBuffer::Append(int32_t stream, uint32_t token) {
    if (!ValidStream(stream)) {
        mOverflowed = true;
        return;
    }
    const int32_t p = mSerial.mPoolIndex;
    uint32_t* pool = sTokenPool[p][stream];
    const uint32_t* at = mBuffer[stream];
    const bool inPool = at >= pool && at <= pool + kTokensPerStream;
    const int64_t slot = inPool ? int64_t(at - pool) + mSerial.mTop[stream] + 1 : kTokensPerStream;
    if (slot >= kTokensPerStream || sTokenPoolTop[p][stream] >= kTokensPerStream) {
        mOverflowed = true;
        return;
    }
    pool[slot] = token;
    ++sTokenPoolTop[p][stream];
    ++mSerial.mTop[stream];
}

void BlendPoseBuffer::PushPose(int32_t stream, int32_t frame) {
    if (frame < 0 || frame > 127) {
        mOverflowed = true;
        return;
    }
    Append(stream, PoseToken(frame));
}

void BlendPoseBuffer::PushBlendCoef(int32_t stream, float coef) { Append(stream, CoefToken(coef)); }

void BlendPoseBuffer::PushBlendCommand(int32_t stream, int32_t n) {
    if (n < 0 || n > 7) {
        mOverflowed = true;
        return;
    }
    Append(stream, CommandToken(n));
}

void BlendPoseBuffer::PushBlendCoefAllStreams(float coef) {
    for (int32_t i = 0; i < kNbStreams; ++i) PushBlendCoef(i, coef);
}

void BlendPoseBuffer::PushBlendCommandAllStreams(int32_t n) {
    for (int32_t i = 0; i < kNbStreams; ++i) PushBlendCommand(i, n);
}

void BlendPoseBuffer::Blend(const BlendPoseBuffer& other, float w) {
    const SerializableData& o = other.mSerial;
    for (int32_t i = 0; i < o.mNbStreams; ++i) {
        const Util::FastString<36>& name = o.mPartName[o.mIndex][i];
        int32_t s = GetStreamIndex(name);
        const bool isNew = s < 0;
        if (isNew) s = CreateStream(name, o.mPartName[(o.mIndex + 1) & 1][i]);
        if (s < 0) continue;
        for (uint32_t t : other.GetStream(i)) {
            switch (t >> 30) {
                case 0: PushPose(s, int32_t((t >> 23) & 127)); break;
                case 1: PushBlendCoef(s, float(t & 0xFFFFF) * (1.0f / 1048575.0f)); break;
                case 2: PushBlendCommand(s, int32_t((t >> 20) & 7)); break;
                default: break;
            }
        }
        if (!isNew) {
            PushBlendCoef(s, w);
            PushBlendCommand(s, 2);
        }
    }
    if (other.mOverflowed) mOverflowed = true;
}

std::span<const uint32_t> BlendPoseBuffer::GetStream(int32_t stream) const {
    if (!ValidStream(stream) || !mBuffer[stream] || mSerial.mTop[stream] < 0) return {};
    const int32_t top = mSerial.mTop[stream] < kTokensPerStream ? mSerial.mTop[stream] : kTokensPerStream - 1;
    return {mBuffer[stream], size_t(top) + 1};
}

}  // namespace Zadivo
