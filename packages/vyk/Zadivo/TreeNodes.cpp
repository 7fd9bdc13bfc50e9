#include "Zadivo/TreeNodes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Zadivo/BlendPoseBuffer.h"
#include "Zadivo/FetchSys.h"
#include "Zadivo/NodeSupport.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace Zadivo {

namespace {

using Name36 = Util::FastString<36>;
using Name30 = Util::FastString<30>;

using detail::PayloadOf;

const Util::StoredFastString<36>* Names36(const void* base, uint32_t offset) {
    return reinterpret_cast<const Util::StoredFastString<36>*>(static_cast<const uint8_t*>(base) + offset);
}

// One recursive build. Chunk tables were checked when the block was indexed, so names are read
// in place. The chunks on the current path are kept to refuse a cycle; their number is bounded
// by the database's animations, since no chunk appears twice on a path.
class TreeBuilder {
public:
    enum class Result { Built, Missing, Failed };

    TreeBuilder(const DataBase& db, AnimPool& pool, const ConstructionMap* map) : mDb(db), mPool(pool), mMap(map) {}

    Result Build(const Name36& name, Animation*& out) {
        out = nullptr;
        DataHeaderSt* chunk = mDb.GetClipByName(name);
        if (!chunk) return Result::Missing;
        for (uint32_t i = 0; i < mDepth; ++i)
            if (mPath[i] == chunk) return Result::Failed;
        if (mDepth == kMaxDepth) return Result::Failed;
        mPath[mDepth++] = chunk;
        const Result r = BuildChunk(chunk, out);
        --mDepth;
        return r;
    }

private:
    static constexpr uint32_t kMaxDepth = 64;

    Result BuildChunk(DataHeaderSt* chunk, Animation*& out) {
        switch (uint32_t(chunk->mType)) {
            case kChunkClip: {
                if (!mPool.CanPush<Clip>()) return Result::Failed;
                Clip* clip = mPool.Push<Clip>();
                clip->Init(chunk, 1.0f, 0.0f);
                out = clip;
                return Result::Built;
            }
            case kChunkPhaseBlend: {
                const PhaseBlendData* d = PayloadOf<PhaseBlendData>(chunk);
                const uint32_t n = d->mNbChildren;
                if (n < 2 || n > PhaseBlend::kMaxChildren || !mPool.CanPush<PhaseBlend>()) return Result::Failed;
                PhaseBlend* node = mPool.Push<PhaseBlend>(d->mBlendAttributeName.Get());
                const auto* names = Names36(d, 36);
                for (uint32_t i = 0; i < n; ++i) {
                    Animation* child = nullptr;
                    if (Build(names[i].Get(), child) != Result::Built) return Result::Failed;
                    node->AddChild(child);
                }
                out = node;
                return Result::Built;
            }
            case kChunkBlendSpace: {
                const BlendSpaceData* d = PayloadOf<BlendSpaceData>(chunk);
                if (!mPool.CanPush<BlendSpace>()) return Result::Failed;
                BlendSpace* node = mPool.Push<BlendSpace>();
                if (!node->Init(chunk)) return Result::Failed;
                const auto* names = Names36(d, d->mAnimationNamesOffset);
                for (uint32_t i = 0; i < node->GetNbClips(); ++i) {
                    Animation* child = nullptr;
                    // A missing clip is kept as null; anything else that fails, fails the tree.
                    if (Build(names[i].Get(), child) == Result::Failed) return Result::Failed;
                    node->SetClip(i, child);
                }
                out = node;
                return Result::Built;
            }
            case kChunkSwitch: {
                const SwitchNodeData* d = PayloadOf<SwitchNodeData>(chunk);
                const uint32_t n = d->mNbChildren;
                if (n == 0) return Result::Failed;
                uint32_t pick = 0;
                const Name30* value = mMap ? mMap->Find(d->mSwitchKey.Get()) : nullptr;
                if (value) {
                    const auto* values =
                        reinterpret_cast<const Util::StoredFastString<30>*>(reinterpret_cast<const uint8_t*>(d) + d->mAttrValuesOffset);
                    for (uint32_t i = 0; i < n; ++i)
                        if (values[i].Get() == *value) {
                            pick = i;
                            break;
                        }
                }
                return Build(Names36(d, d->mChildrenOffset)[pick].Get(), out);
            }
            case kChunkSequence: {
                const SequenceNodeData* d = PayloadOf<SequenceNodeData>(chunk);
                const uint32_t n = d->mNbChildren;
                if (n > kMaxSequenceChildren || !mPool.CanPush<SequenceNode>()) return Result::Failed;
                SequenceNode* node = mPool.Push<SequenceNode>();
                node->SetLooping(uint32_t(d->mIsLooping) != 0);
                const auto* names = Names36(d, 4);
                for (uint32_t i = 0; i < n; ++i) {
                    Animation* child = nullptr;
                    // A sequence plays each child in turn, so a missing one cannot be skipped.
                    if (Build(names[i].Get(), child) != Result::Built) return Result::Failed;
                    node->SequenceChild(child);
                }
                out = node;
                return Result::Built;
            }
            default: return Result::Missing;
        }
    }

    const DataBase& mDb;
    AnimPool& mPool;
    const ConstructionMap* mMap;
    const DataHeaderSt* mPath[kMaxDepth] = {};
    uint32_t mDepth = 0;
};

}  // namespace

namespace detail {
Qe::Allocator::ICoreAllocator* AnimAllocator() {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    return categories ? categories->GetCoreAllocator(dizov::kMemCategory_Anim)
                      : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
}
}  // namespace detail

Animation* DataBase::GetAnimTree(AnimPool& pool, const Util::FastString<36>& name, const ConstructionMap* map) const {
    const uint32_t before = pool.GetNbElements();
    TreeBuilder builder(*this, pool, map);
    Animation* root = nullptr;
    if (builder.Build(name, root) == TreeBuilder::Result::Built) return root;
    while (pool.GetNbElements() > before) pool.Pop();  // a failed build leaves nothing behind
    return nullptr;
}

bool ConstructionMap::Set(const Name30& key, const Name30& value) {
    for (uint32_t i = 0; i < mSize; ++i)
        if (mKeys[i] == key) {
            mValues[i] = value;
            return true;
        }
    if (mSize == kCapacity) return false;
    mKeys[mSize] = key;
    mValues[mSize++] = value;
    return true;
}

const Name30* ConstructionMap::Find(const Name30& key) const {
    for (uint32_t i = 0; i < mSize; ++i)
        if (mKeys[i] == key) return &mValues[i];
    return nullptr;
}

void ConstructionMap::Remove(const Name30& key) {
    for (uint32_t i = 0; i < mSize; ++i)
        if (mKeys[i] == key) {
            for (uint32_t j = i + 1; j < mSize; ++j) mKeys[j - 1] = mKeys[j], mValues[j - 1] = mValues[j];
            --mSize;
            return;
        }
}

const AnimationData* Clip::Data() const { return PayloadOf<AnimationData>(mClipHeader); }

void Clip::Init(DataHeaderSt* header, float speed, float time) {
    mClipHeader = header;
    const AnimationData* d = Data();
    mNbFrames = d->mNbFrames;
    mLoopingAnim = ((uint32_t(d->mBitField) >> 28) & 1) ? 1 : 0;
    mFps = d->mFPS;
    mBaseSpeed = d->mBaseSpeed;
    mNumLoops = 0;
    mOldTime = time;
    SetSpeed(speed);
    SetTime(time);
    mLength = FrameToTime(mNbFrames - 1.0f);
}

float Clip::FrameToTime(float frame) const { return Ratio(frame, mSpeed * mFps * mBaseSpeed); }

void Clip::SetSpeed(float s) {
    if (!(s != 0.0f && std::isfinite(s))) return;
    // (base x old) / (base x new), without the base speed, which may be 0 in a file.
    const float scale = mSpeed / s;
    mTime *= scale, mOldTime *= scale;
    mSpeed = s;
    mLength = FrameToTime(mNbFrames - 1.0f);
}

void Clip::AddTime(float dt, AnimProperty* prop) {
    mTime += dt;
    const float length = GetLength();
    prop->mTimeToExpireOrLoop = length - mTime;
    if (mTime <= length) {
        prop->mHasExpiredOrLooped = 0;
    } else if (!mLoopingAnim || !(length > 0.0f)) {
        // A clip without length (a single frame) cannot wrap; it ends like a one-shot.
        prop->mHasExpiredOrLooped = 1;
        prop->mHasExpiredOrLoopedByTime = mTime - length;
    } else {
        prop->mHasExpiredOrLooped = 1;
        prop->mHasExpiredOrLoopedByTime = mTime - length;
        if (!std::isfinite(mTime)) {
            mTime = 0.0f;
        } else if (mTime > 64.0f * length) {
            // Far past the end: whole loops are skipped at once, so a tiny length cannot stall a step.
            const float skipped = std::floor(mTime / length) - 1.0f;
            mNumLoops = int32_t(std::min(float(mNumLoops) + skipped, 1.0e9f));
            mTime = std::fmod(mTime, length) + length;
        }
        while (mTime > length) {
            prop->mHasExpiredOrLooped = 1;
            prop->mHasExpiredOrLoopedByTime = mTime - length;
            ++mNumLoops;
            mTime -= length;
        }
    }
}

bool Clip::Eval(const tAnimationEvalParams& p, bool push) {
    const float maxT = Ratio(mNbFrames - 1.0f, mFps);
    const float k = mBaseSpeed * mSpeed;
    float previous = std::clamp(mOldTime * k, 0.0f, maxT);
    const float current = std::clamp(GetTime() * k, 0.0f, maxT);
    if (mNumLoops == 0 && previous > current) previous = current;
    const bool fetch = push && !mTrimmed;
    if (fetch && p.ACS)
        p.ACS->Fetch(p.FetchSystem ? p.FetchSystem->GetAnimGuid(mClipHeader->mGUID) : uint32_t(mClipHeader->mGUID),
                     previous, current, uint32_t(mNumLoops), p.BlendFrames);
    if (p.UpdateOldTime) mNumLoops = 0, mOldTime = mTime;
    mWasEvaluated = fetch ? 1 : 0;
    return fetch;
}

void Clip::EvalBlendPose(BlendPoseBuffer& buffer) {
    const AnimationData* d = Data();
    const float t = GetTime();
    const uint8_t* payload = reinterpret_cast<const uint8_t*>(d);
    const uint32_t parts = d->NbBlendPoseParts();
    const auto* table = reinterpret_cast<const be<uint32_t>*>(payload + uint32_t(d->mBlendPosePartsOffsetsOffset));
    bool marked[BlendPoseBuffer::kNbStreams] = {};
    for (uint32_t i = 0; i < parts; ++i) {
        const uint8_t* part = payload + uint32_t(table[i]);
        const auto* names = reinterpret_cast<const Util::StoredFastString<36>*>(part);
        const int32_t stream = buffer.CreateStream(names[0].Get(), names[1].Get());
        const uint32_t nbKeys = *reinterpret_cast<const be<uint32_t>*>(part + 48);
        const uint8_t* keys = part + 52;
        auto keyTime = [&](uint32_t k) {
            return float(*reinterpret_cast<const be<int16_t>*>(keys + 4 * k)) / 8191.0f * GetLength();
        };
        auto keyFrame = [&](uint32_t k) { return int32_t(uint16_t(*reinterpret_cast<const be<uint16_t>*>(keys + 4 * k + 2))); };
        uint32_t k = 0;
        while (k < nbKeys && keyTime(k) < t) ++k;
        if (k == nbKeys) continue;
        if (k > 0) {
            const float t0 = keyTime(k - 1), t1 = keyTime(k);
            buffer.PushPose(stream, keyFrame(k - 1));
            buffer.PushPose(stream, keyFrame(k));
            buffer.PushBlendCoef(stream, t1 > t0 ? 1.0f - (t1 - t) / (t1 - t0) : 1.0f);
            buffer.PushBlendCommand(stream, 2);
        } else {
            buffer.PushPose(stream, keyFrame(0));
        }
        if (stream >= 0 && stream < BlendPoseBuffer::kNbStreams) marked[stream] = true;
    }
    for (int32_t s = 0; s < BlendPoseBuffer::kNbStreams; ++s)
        if (!marked[s]) buffer.PushPose(s, 0);
}

void Clip::GetWeight(float w, Weights& weights) {
    ResetPerFrameData();
    weights.push_back({w, this, mClipHeader->mName.Get()});
}

uint8_t Clip::GetAttributeStatus(const AttributeHeader_& r) const {
    if (float(r.mBeginTime) == -1.0f) return kAttrUntimed | kAttrActive;
    const float length = GetLength();
    const float begin = float(r.mBeginTime) * length, end = float(r.mEndTime) * length;
    const bool touched = mNumLoops == 0 ? (end > mOldTime && begin <= mTime) : (end > mOldTime || begin <= mTime);
    if (!touched) return kAttrTimed | kAttrInactive;
    return mTime >= begin && mTime <= end ? (kAttrTimed | kAttrActive) : (kAttrTimed | kAttrCrossed);
}

namespace {
// The clip's attribute records in order; each record's size leads to the next.
template <typename F>
void ForEachRecord(const AnimationData* d, F&& f) {
    const uint8_t* rec = reinterpret_cast<const uint8_t*>(d) + uint32_t(d->mAttributesOffset);
    for (uint32_t i = 0; i < d->NbAttributes(); ++i) {
        const auto* r = reinterpret_cast<const AttributeHeader_*>(rec);
        if (!f(*r)) return;
        rec += uint32_t(r->mSize);
    }
}
}  // namespace

void Clip::GetAttributes(Attributes& out, uint8_t mask) {
    const float length = GetLength();
    ForEachRecord(Data(), [&](const AttributeHeader_& r) {
        const uint8_t status = GetAttributeStatus(r);
        if (status & kAttrUntimed) {
            out.Push(Attribute(r, GetTime(), length, kAttrActive));
        } else if (MatchesMask(status, mask)) {
            out.Push(Attribute(r, GetTime(), length, status));
        }
        return true;
    });
}

bool Clip::GetAttribute(const Name30& name, Attribute& out, uint8_t mask) {
    bool found = false;
    ForEachRecord(Data(), [&](const AttributeHeader_& r) {
        if (!(r.mName.Get() == name)) return true;
        const uint8_t status = GetAttributeStatus(r);
        if (!MatchesMask(status, mask)) return true;
        out.Init(r, GetTime(), GetLength(), status);
        found = true;
        return false;
    });
    return found;
}

bool Pose::Eval(const tAnimationEvalParams& p, bool push) {
    if (push && p.ACS && mPoseHeader)
        p.ACS->FetchPose(p.FetchSystem ? p.FetchSystem->GetPoseGuid(mPoseHeader->mGUID) : uint32_t(mPoseHeader->mGUID));
    const bool pushed = push && p.ACS && mPoseHeader;
    mWasEvaluated = pushed ? 1 : 0;
    return pushed;
}

bool SetSQT::Eval(const tAnimationEvalParams& p, bool push) {
    if (push && p.ACS) p.ACS->SetSQT(mSqts);
    return push && p.ACS;
}

void AddSQT::Init(Animation* a, Animation* b, uint32_t motionOperand) {
    mOperandA = a, mOperandB = b;
    mMotionOperand = motionOperand ? b : a;
}

bool AddSQT::Eval(const tAnimationEvalParams& p, bool push) {
    Animation* other = mMotionOperand == mOperandA ? mOperandB : mOperandA;
    if (!mMotionOperand->Eval(p, push)) {
        mWasEvaluated = 0;
        return false;
    }
    // Without the other operand the motion operand's pose stands alone.
    if (other->Eval(p, push)) p.ACS->AddSQT(true, mMotionOperand == mOperandA);
    mWasEvaluated = 1;
    return true;
}

void AddSQT::EvalBlendPose(BlendPoseBuffer& buffer) { mMotionOperand->EvalBlendPose(buffer); }

bool Mirror::Eval(const tAnimationEvalParams& p, bool push) {
    const bool pushed = mChild->Eval(p, push);
    if (push && pushed) p.ACS->Mirror(mUseTraj);
    mWasEvaluated = pushed ? 1 : 0;
    return pushed;
}

void Mirror::EvalBlendPose(BlendPoseBuffer& buffer) {
    mChild->EvalBlendPose(buffer);
    buffer.ToggleMirror();
}

void Mirror::GetAttributes(Attributes& out, uint8_t mask) {
    const uint32_t before = out.Size();
    mChild->GetAttributes(out, mask);
    if (mHierarchy)
        for (uint32_t i = before; i < out.Size(); ++i) out[i].Mirror(*mHierarchy);
}

bool Mirror::GetAttribute(const Name30& name, Attribute& out, uint8_t mask) {
    if (!mChild->GetAttribute(name, out, mask)) return false;
    if (mHierarchy) out.Mirror(*mHierarchy);
    return true;
}

}  // namespace Zadivo
