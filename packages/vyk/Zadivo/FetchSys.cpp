#include "Zadivo/FetchSys.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "AnimCodecs/CodecSupport.h"
#include "AnimCodecs/vbr/VBRDecompressor.h"
#include "RawDiscretize/RawDiscretize.h"
#include "TwMalloc/ICoreAllocator.h"
#include "code/anim/AnimCodecHooks.h"

namespace Zadivo {

namespace {

using AnimCmdSys::SQTExt;
using Quat = zt::math::fpu::QuaternionTemplate<float>;
using Vec3 = zt::math::fpu::Vector3Template<float>;

constexpr uint32_t kPartHead = 16;
constexpr uint32_t kRawHeader = 29;
using ANIM_CODEC::ReadBe16;
using ANIM_CODEC::ReadBe32;
using ANIM_CODEC::ReadBeF;

const uint8_t* PayloadOf(const DataHeaderSt* h) {
    const uintptr_t at = (reinterpret_cast<uintptr_t>(h) + sizeof(DataHeaderSt) + 15u) & ~uintptr_t(15u);
    return reinterpret_cast<const uint8_t*>(at);
}
// Bytes from `p` to the end of the chunk `h`.
uint32_t BytesLeft(const DataHeaderSt* h, const uint8_t* p) {
    const uint8_t* end = reinterpret_cast<const uint8_t*>(h) + uint32_t(h->mSize);
    return p < end ? uint32_t(end - p) : 0u;
}

SQTExt Identity(float weight) { return SQTExt{{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, weight}}; }

float Lerp(float a, float b, float f) { return std::fma(f, b - a, a); }
void LerpSqt(const SQTExt& a, const SQTExt& b, float f, SQTExt& out) {
    out.mScale = Vec3(Lerp(a.mScale.x, b.mScale.x, f), Lerp(a.mScale.y, b.mScale.y, f), Lerp(a.mScale.z, b.mScale.z, f));
    out.mQuat = zt::math::fpu::NLerp(a.mQuat, b.mQuat, f);
    // Between two zero rotations (data that stores none) the normalised blend is NaN: identity instead.
    if (out.mQuat.w != out.mQuat.w) out.mQuat = Quat(0.0f, 0.0f, 0.0f, 1.0f);
    out.mTrans.x = Lerp(a.mTrans.x, b.mTrans.x, f);
    out.mTrans.y = Lerp(a.mTrans.y, b.mTrans.y, f);
    out.mTrans.z = Lerp(a.mTrans.z, b.mTrans.z, f);
}

struct Choice {
    uint16_t a, b, blend;
};
// Frame A, frame B and the fraction for a time; frames never pass the last.
Choice Choose(float time, float fps, float nbFrames, bool blend, float offset) {
    const float lastF = nbFrames - 1.0f;
    const uint32_t last = uint32_t(lastF);
    float pos = time * fps;
    if (!(pos >= 0.0f)) pos = 0.0f;
    pos = std::min(pos, lastF);
    const uint32_t a = std::min(uint32_t(pos + (blend ? 0.0f : offset)), last);
    const uint32_t b = blend ? std::min(a + 1, last) : a;
    const float frac = blend ? pos - float(a) : 1.0f;
    return {uint16_t(a), uint16_t(b), uint16_t(std::clamp(frac, 0.0f, 1.0f) * 65535.0f)};
}

// The motion of the trajectory bone from the previous fetch to this one, in the previous frame.
void Trajectory(SQTExt& r, const SQTExt& p, const float dT[3], const float dQ[4]) {
    using zt::math::fpu::Conj;
    using zt::math::fpu::Mult;
    using zt::math::fpu::TransformVector;
    const Vec3 t = Vec3(r.mTrans.x, r.mTrans.y, r.mTrans.z) + TransformVector(Vec3(dT[0], dT[1], dT[2]), r.mQuat);
    const Vec3 d = TransformVector(t - Vec3(p.mTrans.x, p.mTrans.y, p.mTrans.z), Conj(p.mQuat));
    r.mTrans = {d.x, d.y, d.z, 1.0f};
    r.mQuat = Mult(Mult(Quat(dQ[0], dQ[1], dQ[2], dQ[3]), r.mQuat), Conj(p.mQuat));
}

// What a raw part holds, once checked.
struct RawLayout {
    uint32_t masks[3][2];
    uint32_t stride;
    bool packedTrans, packedRot;
    const uint8_t* stream;
    bool Has(uint32_t channel, uint32_t l) const { return (masks[channel][l / 32] >> (l % 32)) & 1; }
};

// Reads one bone after another from a frame of a raw part.
class RawCursor {
public:
    RawCursor(const RawLayout& layout, uint32_t frame, uint32_t firstBone)
        : mL(layout), mP(layout.stream + size_t(frame) * layout.stride), mFirst(firstBone) {}
    SQTExt Next(uint32_t l) {
        SQTExt s = Identity(1.0f);
        if (mL.Has(0, l)) {
            const float x = F(), y = F(), z = F();  // in file order
            s.mScale = Vec3(x, y, z);
        }
        if (mL.Has(1, l)) {
            if (mL.packedRot) {
                ANIM_CODEC::RawDiscretize::QuatDecompress(ReadBe32(mP), s.mQuat);
                mP += 4;
            } else {
                const float x = F(), y = F(), z = F(), w = F();
                s.mQuat = Quat(x, y, z, w);
            }
        }
        if (mL.Has(2, l)) {
            if (mL.packedTrans && mFirst + l != 0) {
                const float x = float(int16_t(ReadBe16(mP))) / 8191.0f, y = float(int16_t(ReadBe16(mP + 2))) / 8191.0f,
                            z = float(int16_t(ReadBe16(mP + 4))) / 8191.0f;
                s.mTrans = {x, y, z, 1.0f};
                mP += 6;
            } else {
                const float x = F(), y = F(), z = F();
                s.mTrans = {x, y, z, 1.0f};
            }
        }
        return s;
    }

private:
    float F() {
        const float f = ReadBeF(mP);
        mP += 4;
        return f;
    }
    const RawLayout& mL;
    const uint8_t* mP;
    uint32_t mFirst;
};

// The part head common to both codecs: bone count, codec header and stream inside the chunk.
struct PartView {
    const uint8_t* header;
    uint32_t headerBytes;
    const uint8_t* stream;
    uint32_t streamBytes;
};
bool ViewPart(const ExtractType& r, PartView& v) {
    const uint32_t n = r.totalBones;
    if (n == 0 || uint32_t(r.sqtOffset) + n > r.sqtSize) return false;
    if (r.partBytes < r.headersize || r.headersize < kPartHead) return false;
    const uint8_t* part = r.header;
    if (((ReadBe32(part) >> 6) & 63) + 1 != n) return false;
    const uint32_t size = ReadBe32(part + 4), headerAt = ReadBe32(part + 8), dataAt = ReadBe32(part + 12);
    if (headerAt >= r.partBytes || dataAt > r.partBytes || size > r.partBytes - dataAt) return false;
    v = {part + headerAt, r.partBytes - headerAt, part + dataAt, size};
    return true;
}

bool ViewRaw(const ExtractType& r, const PartView& v, RawLayout& l) {
    const uint32_t n = r.totalBones;
    if (v.headerBytes < kRawHeader || n > 64 || v.header[26] + 1u != n) return false;
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t w = 0; w < 2; ++w) l.masks[c][w] = ReadBe32(v.header + 8 * c + 4 * w);
    l.stride = ReadBe16(v.header + 24);
    l.packedTrans = v.header[27] != 0, l.packedRot = v.header[28] != 0;
    l.stream = v.stream;
    uint32_t perFrame = 0;
    for (uint32_t b = 0; b < n; ++b) {
        perFrame += l.Has(0, b) ? 12 : 0;
        perFrame += l.Has(1, b) ? (l.packedRot ? 4 : 16) : 0;
        perFrame += l.Has(2, b) ? (l.packedTrans && r.sqtOffset + b != 0 ? 6 : 12) : 0;
    }
    return perFrame <= l.stride && uint64_t(l.stride) * r.nbFrames <= v.streamBytes;
}

float Weight(const ExtractType& r, uint32_t l) { return ReadBeF(r.header + kPartHead + 4 * l); }

}  // namespace

FetchSys::FetchSys(DataBaseManager* manager, const HierarchyData* skeleton, void*& jobCode, uint32_t count1,
                   uint32_t count2, float truncationOffset, bool hasTrajectoryBone, codec_type codec)
    : mSkel(skeleton), mTruncationOffset(truncationOffset), mHasTrajectoryBone(hasTrajectoryBone ? 1 : 0),
      mMaxFetches(count1 * count2), mDataBaseManager(manager), mJobCode(jobCode), mCodecType(codec) {
    std::memset(static_cast<void*>(mRecords), 0, sizeof(mRecords));
    mNbBones = skeleton ? uint32_t(skeleton->mNbBones) : 0u;
    if (!skeleton || mNbBones == 0) {
        mValid = false;
        return;
    }
    mScratchBytes = 3 * mNbBones * uint32_t(sizeof(SQTExt));
    mScratch = static_cast<SQTExt*>(ANIM_CODEC::AnimCategoryAllocator()->Alloc(mScratchBytes, "FetchSysScratch", 0, 16, 0));
    if (!mScratch) mValid = false;
    if (codec != VBR) return;
    void* memory = Vyk::UserAnimCodecAlloc(uint32_t(sizeof(ANIM_CODEC::VBRDecompressor)), "VBRDecompressor");
    if (!memory) {
        mValid = false;
        return;
    }
    mDecompressor = new (memory) ANIM_CODEC::VBRDecompressor();
    mDecompressor->BeginAddingChannels();
    mDecompressor->AddChannel(3, nullptr, 0, sizeof(SQTExt));
    mDecompressor->AddChannel(4, nullptr, 12, sizeof(SQTExt));
    mDecompressor->AddChannel(3, nullptr, 28, sizeof(SQTExt));
    mDecompressor->EndAddingChannels();
    if (!mDecompressor->Init(mNbBones)) mValid = false;
}

FetchSys::~FetchSys() {
    if (mDecompressor) {
        mDecompressor->DeInit();
        mDecompressor->~VBRDecompressor();
        Vyk::UserAnimCodecFree(mDecompressor, uint32_t(sizeof(ANIM_CODEC::VBRDecompressor)));
    }
    if (mScratch) ANIM_CODEC::AnimCategoryAllocator()->Free(mScratch, mScratchBytes);
}

codec_type FetchSys::GetCodecType(uint32_t name) {
    if (name == (uint32_t('R') | uint32_t('D') << 8)) return RAW;
    if (name == (uint32_t('V') | uint32_t('B') << 8 | uint32_t('R') << 16)) return VBR;
    return All_Codecs;
}

uint32_t FetchSys::GetAnimGuid(uint32_t clipId) {
    const DataHeaderSt* h = mDataBaseManager ? mDataBaseManager->GetClipHeader(clipId) : nullptr;
    return h ? uint32_t(h->mGUID) : 0u;
}

uint32_t FetchSys::GetPoseGuid(uint32_t poseId) {
    const DataHeaderSt* h = mDataBaseManager ? mDataBaseManager->GetPoseHeader(poseId) : nullptr;
    return h ? uint32_t(h->mGUID) : 0u;
}

void FetchSys::InitFetchSysForACS(uint32_t& maxExtracts, uint32_t& recordSize, uint32_t& maxBytesPerJob,
                                  uint32_t& parts, void*& jobCode, bool wantJobCode) {
    parts = mSkel ? uint32_t(mSkel->mNbParts) : 0u;
    maxExtracts = mMaxFetches * parts;
    recordSize = uint32_t(sizeof(ExtractType));
    maxBytesPerJob = 512;
    if (wantJobCode) jobCode = mJobCode;
}

uint32_t FetchSys::Build(bool isPose, DataHeaderSt* chunk, float prevTime, float currTime, uint32_t loops, bool blend,
                         SQTExt* buffer, ExtractType* out, SQTExt* extraOut) const {
    if (!chunk || !mSkel || !buffer || !mValid) return 0;
    const uint8_t* payload = PayloadOf(chunk);
    const uint32_t payloadBytes = BytesLeft(chunk, payload);
    ExtractType base{};
    base.sqtBuff = buffer;
    base.codecType = uint8_t(mCodecType);
    base.deltaQ[3] = 1.0f;
    base.sqtSize = uint16_t(mNbBones);
    base.nbFrames = 1;
    base.currblend = base.prevblend = 65535;

    const be<uint32_t>* words;
    uint32_t nbWords;
    const AnimationData* clip = nullptr;
    bool usable = true;
    if (isPose) {
        if (payloadBytes < 4) return 0;
        nbWords = std::min<uint32_t>(reinterpret_cast<const PoseData*>(payload)->mNbParts, kMaxParts);
        words = reinterpret_cast<const be<uint32_t>*>(payload + 4);
    } else {
        if (payloadBytes < sizeof(AnimationData)) return 0;
        clip = reinterpret_cast<const AnimationData*>(payload);
        nbWords = clip->NbParts();
        words = reinterpret_cast<const be<uint32_t>*>(payload + sizeof(AnimationData));
        const float fps = clip->mFPS, frames = clip->mNbFrames;
        usable = std::isfinite(fps) && fps > 0.0f && std::isfinite(frames) && frames >= 1.0f && frames <= 65536.0f;
        if (usable) {
            const Choice now = Choose(currTime, fps, frames, blend, mTruncationOffset);
            const Choice then = Choose(prevTime, fps, frames, blend, mTruncationOffset);
            base.data[0] = now.a, base.data[1] = now.b, base.currblend = now.blend;
            base.prev[0] = then.a, base.prev[1] = then.b, base.prevblend = then.blend;
            base.nbFrames = uint16_t(std::min(uint32_t(frames - 1.0f) + 1u, 65535u));
            base.channelAnim = (uint32_t(clip->mBitField) >> 29) & 1;
        }
    }
    if (nbWords * 4 > payloadBytes - (isPose ? 4u : uint32_t(sizeof(AnimationData)))) usable = false;

    uint32_t count = 0;
    if (usable) {
        const HierarchyPart* parts = mSkel->Parts();
        uint32_t cursor = 0;
        for (uint32_t i = 0; i < mSkel->mNbParts && cursor < nbWords; ++i) {
            const uint32_t word = words[cursor];
            if (uint32_t(parts[i].mPartNameIndex) != (word >> 24)) continue;
            ++cursor;
            const uint32_t offset = word & 0xFFFFFF;
            ExtractType& r = out[count++];
            r = base;
            r.header = offset < payloadBytes ? payload + offset : nullptr;
            r.partBytes = offset < payloadBytes ? payloadBytes - offset : 0;
            r.totalBones = uint16_t(parts[i].mNbBones);
            r.sqtOffset = uint16_t(parts[i].mPartOffset);
            r.headersize = uint16_t(kPartHead + (r.channelAnim ? 4 * uint32_t(r.totalBones) : 0));
            if (!isPose && mHasTrajectoryBone && r.sqtOffset == 0) {
                r.doTraj = 1;
                if (loops) {
                    for (int k = 0; k < 3; ++k) r.deltaT[k] = clip->mTrajTransDelta[k];
                    for (int k = 0; k < 4; ++k) r.deltaQ[k] = clip->mTrajQuatDelta[k];
                }
            }
        }
    }
    if (count == 0) {
        out[0] = base;
        out[0].header = nullptr;
        out[0].doTraj = 0;
        count = 1;
    }
    if (extraOut) out[count - 1].extraOut = extraOut;
    return count;
}

uint32_t FetchSys::FillExtractBuffers(bool isPose, uint32_t id, float prevTime, float currTime, uint32_t loops,
                                      bool blend, SQTExt* buffer, void* records, SQTExt* extraOut) {
    if (!records || !mDataBaseManager) return 0;
    DataHeaderSt* chunk = isPose ? mDataBaseManager->GetPoseHeader(id) : mDataBaseManager->GetClipHeader(id);
    return Build(isPose, chunk, isPose ? 0.0f : prevTime, isPose ? 0.0f : currTime, isPose ? 0 : loops,
                 isPose ? false : blend, buffer, static_cast<ExtractType*>(records), extraOut);
}

void FetchSys::ExecuteBatchedFetch(void* records, uint32_t count) {
    ExtractType* r = static_cast<ExtractType*>(records);
    if (!r || !mValid) return;
    for (uint32_t i = 0; i < count; ++i) {
        if (mCodecType == RAW) ExtractRaw(r[i]);
        else if (mCodecType == VBR) ExtractVBR(r[i]);
        if (r[i].extraOut && r[i].sqtBuff)
            std::memcpy(r[i].extraOut, r[i].sqtBuff, size_t(r[i].sqtSize) * sizeof(SQTExt));
    }
}

void FetchSys::GetSQTsForPose(uint32_t poseId, SQTExt* buffer) {
    const uint32_t n = FillExtractBuffers(true, poseId, 0.0f, 0.0f, 0, false, buffer, mRecords, nullptr);
    ExecuteBatchedFetch(mRecords, n);
}

void FetchSys::GetSQTs(uint32_t clipId, float prevTime, float currTime, uint32_t loops, bool blend, SQTExt* buffer) {
    const uint32_t n = FillExtractBuffers(false, clipId, prevTime, currTime, loops, blend, buffer, mRecords, nullptr);
    ExecuteBatchedFetch(mRecords, n);
}

void FetchSys::ExtractRaw(const ExtractType& r) {
    SQTExt* out = r.sqtBuff;
    if (r.sqtOffset == 0) {
        const SQTExt id = Identity(r.channelAnim ? 0.0f : 1.0f);
        for (uint32_t b = 0; b < r.sqtSize; ++b) out[b] = id;
    }
    PartView v;
    RawLayout l;
    if (!r.header || !ViewPart(r, v) || !ViewRaw(r, v, l)) return;
    const float f = float(r.currblend) / 65535.0f;
    RawCursor a(l, r.data[0], r.sqtOffset), b(l, r.data[1], r.sqtOffset);
    for (uint32_t i = 0; i < r.totalBones; ++i) {
        const SQTExt sa = a.Next(i), sb = b.Next(i);
        SQTExt& o = out[r.sqtOffset + i];
        LerpSqt(sa, sb, f, o);
        o.mTrans.w = r.channelAnim ? Weight(r, i) : 1.0f;
    }
    if (r.doTraj) {
        RawCursor pa(l, r.prev[0], 0), pb(l, r.prev[1], 0);
        SQTExt p;
        LerpSqt(pa.Next(0), pb.Next(0), float(r.prevblend) / 65535.0f, p);
        Trajectory(out[0], p, r.deltaT, r.deltaQ);
        if (r.channelAnim) out[0].mTrans.w = Weight(r, 0);
    }
}

void FetchSys::ExtractVBR(const ExtractType& r) {
    PartView v;
    if (!r.header || !mDecompressor || !ViewPart(r, v)) return;
    if (!mDecompressor->InitPerAnim(v.stream, v.streamBytes, v.header, v.headerBytes, 0)) return;
    for (uint32_t t = 0; t < 3; ++t)
        if (mDecompressor->GetChanBlockNumTotalEntPerFrm(t) != r.totalBones) return;
    SQTExt* out = r.sqtBuff + r.sqtOffset;
    const uint32_t n = r.totalBones;
    if (r.data[0] != r.data[1]) {
        mDecompressor->DecompressTwoConsecFrames(r.data[0], r.data[1], reinterpret_cast<uint8_t*>(mScratch),
                                                 reinterpret_cast<uint8_t*>(out), 0);
        const float f = float(r.currblend) / 65535.0f;
        for (uint32_t i = 0; i < n; ++i) LerpSqt(mScratch[i], out[i], f, out[i]);
    } else {
        mDecompressor->DecompressFrame(r.data[1], reinterpret_cast<uint8_t*>(out), 0);
    }
    for (uint32_t i = 0; i < n; ++i) out[i].mTrans.w = r.channelAnim ? Weight(r, i) : 1.0f;
    if (r.doTraj) {
        SQTExt* pa = mScratch + mNbBones;
        SQTExt* pb = mScratch + 2 * mNbBones;
        if (r.prev[1] != r.prev[0]) {
            mDecompressor->DecompressTwoConsecFrames(r.prev[0], r.prev[1], reinterpret_cast<uint8_t*>(pa),
                                                     reinterpret_cast<uint8_t*>(pb), 0);
        } else {
            mDecompressor->DecompressFrame(r.prev[0], reinterpret_cast<uint8_t*>(pa), 0);
            pb[0] = pa[0];
        }
        SQTExt p;
        LerpSqt(pa[0], pb[0], float(r.prevblend) / 65535.0f, p);
        Trajectory(out[0], p, r.deltaT, r.deltaQ);
        if (r.channelAnim) out[0].mTrans.w = Weight(r, 0);
    }
}

}  // namespace Zadivo
