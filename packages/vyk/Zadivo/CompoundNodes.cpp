// Sequences, phase blends and blend spaces: the node kinds that blend or chain their children.

#include <algorithm>
#include <cstring>

#include "Zadivo/BlendPoseBuffer.h"
#include "Zadivo/NodeSupport.h"
#include "Zadivo/TreeNodes.h"

namespace Zadivo {

using Name30 = Util::FastString<30>;
using detail::AnimAllocator;
using detail::PayloadOf;

namespace {

float ClampWeight(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

}  // namespace

// ---- Sequence -------------------------------------------------------------------------------

bool SequenceNode::SequenceChild(Animation* child) {
    if (mNbChildren == kMaxSequenceChildren) return false;
    mChildren[mNbChildren++] = child;
    return true;
}

void SequenceNode::SetSpeed(float s) {
    if (!(s > 0.0f || s < 0.0f)) return;
    mSpeed = s;
    for (uint32_t i = 0; i < mNbChildren; ++i)
        if (mChildren[i]) mChildren[i]->SetSpeed(s);
}

void SequenceNode::AddTime(float dt, AnimProperty* prop) {
    Animation* selected = Selected();
    if (!selected) return;
    const float win = Window();
    if (!mIsDtInit) {
        selected->SetTime(win);
        mIsDtInit = true;
    }
    selected->AddTime(dt, prop);
    if (Animation* next = Next(); next && prop->mTimeToExpireOrLoop < win) {
        if (!mIsTransitioning) {
            next->SetTime(win - prop->mTimeToExpireOrLoop);
            mIsTransitioning = true;
        } else {
            AnimProperty own;
            next->AddTime(dt, &own);
        }
    }
    if (prop->mHasExpiredOrLooped && Next()) {
        mSelected = mNext++;
        if (mNext >= mNbChildren && mIsSequenceLooping) mNext = 0;
        mIsTransitioning = false;
    }
}

bool SequenceNode::Eval(const tAnimationEvalParams& p, bool push) {
    if (!push || !Selected()) return false;
    if (Animation* next = Next(); next && next != Selected()) next->Eval(p, false);
    const bool pushed = Selected()->Eval(p, true);
    mWasEvaluated = pushed ? 1 : 0;
    return pushed;
}

void SequenceNode::EvalBlendPose(BlendPoseBuffer& buffer) {
    if (Selected()) Selected()->EvalBlendPose(buffer);
}

void SequenceNode::GetAttributes(Attributes& out, uint8_t) {  // children always answer for mask 15
    Animation* selected = Selected();
    if (!selected) return;
    const float win = Window();
    const float stateTime = selected->GetTime() - win;
    out.Push(Attribute(Name30("SequenceStateTime"), stateTime));
    out.Push(Attribute(Name30("SequenceStateRawTime"), stateTime * mSpeed));
    auto child = [&](uint32_t j) {
        out.Push(Attribute(Name30("SequenceStateLength"), (mChildren[j]->GetLength() - win) * mSpeed));
        mChildren[j]->GetAttributes(out, 15);
        for (uint32_t i = out.Size(); i-- > 0;) {
            if (out[i].mSequenceID != -1) break;
            out[i].mSequenceID = int8_t(j);
        }
    };
    for (uint32_t j = mSelected; j < mNbChildren; ++j) child(j);
    if (mIsSequenceLooping)
        for (uint32_t j = 0; j < mSelected; ++j) child(j);
}

bool SequenceNode::SetAttributes(const SettableAtts& atts) {
    if (!Selected()) return false;
    SettableAtts group;
    auto collect = [&](int32_t id) {
        group.Clear();
        for (const SettableAtt& a : atts)
            if (a.mAttr.mSequenceID == id) group.Push(a);
    };
    collect(-1);
    bool answer = Selected()->SetAttributes(group);
    for (uint32_t j = 0; j < mNbChildren && answer; ++j) {
        collect(int32_t(j));
        answer = mChildren[j]->SetAttributes(group);
    }
    return answer;
}

// ---- Phase blend ----------------------------------------------------------------------------

bool PhaseBlend::AddChild(Animation* child) {
    if (mNbChildren == kMaxChildren) return false;
    mChildren[mNbChildren++] = {0.0f, child};
    if (mNbChildren == 1) mChild1 = child;
    if (mNbChildren == 2) mChild2 = child;
    return true;
}

void PhaseBlend::UpdateLength() {
    const float l1 = mChild1 ? mChild1->GetLength() : 0.0f, l2 = mChild2 ? mChild2->GetLength() : 0.0f;
    mLength = mBlendCoef * l2 + (1.0f - mBlendCoef) * l1;
}

void PhaseBlend::SetTime(float t) {
    const float phase = Ratio(t, GetLength());
    if (mChild1) mChild1->SetTime(phase * mChild1->GetLength());
    if (mChild2) mChild2->SetTime(phase * mChild2->GetLength());
    mTime = t;
}

void PhaseBlend::SetSpeed(float s) {
    const float phase = Ratio(GetTime(), GetLength());
    for (uint32_t i = 0; i < mNbChildren; ++i) mChildren[i]._Animation->SetSpeed(s);
    UpdateLength();
    SetTime(phase * GetLength());
}

void PhaseBlend::GetWeight(float w, Weights& weights) {
    if (mChild1) mChild1->GetWeight(w * (1.0f - mBlendCoef), weights);
    if (mChild2) mChild2->GetWeight(w * mBlendCoef, weights);
}

bool PhaseBlend::SetAttributes(const SettableAtts& atts) {
    bool changed = false;
    for (uint32_t i = 0; i < mNbChildren; ++i) changed = mChildren[i]._Animation->SetAttributes(atts) || changed;
    if (const SettableAtt* a = atts.Find(mAttributeName); a && !a->HasSimilarValue(mLastAttVal, mLastAttIsNorm)) {
        mLastAttVal = a->mAttr.GetFloat();
        mLastAttIsNorm = a->IsNorm();
        changed = true;
    }
    if (!changed || mNbChildren < 2) return changed;
    for (uint32_t i = 0; i < mNbChildren; ++i) {
        Attribute value;
        mChildren[i]._Value = mChildren[i]._Animation->GetAttribute(mAttributeName, value, 15) ? value.GetFloat() : 0.0f;
    }
    for (uint32_t i = 1; i < mNbChildren; ++i)  // insertion sort: children of equal value keep their order
        for (uint32_t j = i; j > 0 && mChildren[j]._Value < mChildren[j - 1]._Value; --j)
            std::swap(mChildren[j], mChildren[j - 1]);
    const float first = mChildren[0]._Value, last = mChildren[mNbChildren - 1]._Value;
    float v = mLastAttVal;
    if (mLastAttIsNorm) v = first + v * (last - first);
    uint32_t hi = 0;
    while (hi < mNbChildren && mChildren[hi]._Value < v) ++hi;
    if (hi == mNbChildren) hi = mNbChildren - 1;
    if (hi == 0) hi = 1;
    const float lo = mChildren[hi - 1]._Value, top = mChildren[hi]._Value;
    const float range = top - lo != 0.0f ? top - lo : 1.0f;
    mBlendCoef = ClampWeight((std::clamp(v, lo, top) - lo) / range);
    mChild1 = mChildren[hi - 1]._Animation;
    mChild2 = mChildren[hi]._Animation;
    const float phase = Ratio(GetTime(), GetLength());
    UpdateLength();
    SetTime(phase * GetLength());
    return true;
}

void PhaseBlend::AddTime(float dt, AnimProperty* prop) {
    const float l1 = mChild1->GetLength(), l2 = mChild2->GetLength(), length = GetLength();
    // Without a length both children run at the caller's pace.
    const float s1 = length > 0.0f ? dt / length * l1 : dt, s2 = length > 0.0f ? dt / length * l2 : dt;
    mChild1->AddTime(s1, prop);
    AnimProperty own;
    mChild2->AddTime(s2, &own);
    mTime = length * Ratio(mChild1->GetTime(), l1);
    const float scale = Ratio(length, l1);
    prop->mTimeToExpireOrLoop *= scale;
    prop->mHasExpiredOrLoopedByTime *= scale;
}

float PhaseBlend::EasedWeight(float t, float* xOut) const {
    const float c = std::clamp(mBlendCoef, t, 1.0f - t);
    const float x = 1.0f - 2.0f * t > 0.0f ? (c - t) / (1.0f - 2.0f * t) : 0.5f;
    if (xOut) *xOut = x;
    if (x <= 0.5f && mNbChildren > 0 && mChildren[0]._Animation == mChild1) return 4.0f * x * x * (1.0f - x);
    if (x > 0.5f && mNbChildren > 0 && mChildren[mNbChildren - 1]._Animation == mChild2)
        return 1.0f - 4.0f * x * (1.0f - x) * (1.0f - x);
    return mBlendCoef;
}

bool PhaseBlend::Eval(const tAnimationEvalParams& p, bool push) {
    mCurrBlendCullThresh = p.BlendCullThresh;
    const float w = EasedWeight(p.BlendCullThresh);
    const bool first = mChild1->Eval(p, push && w < 1.0f);
    const bool second = mChild2->Eval(p, push && w > 0.0f);
    if (first && second) p.ACS->Blend(ClampWeight(w));
    mWasEvaluated = first || second;
    return first || second;
}

void PhaseBlend::EvalBlendPose(BlendPoseBuffer& buffer) {
    float x = 0.0f;
    const float w = EasedWeight(0.3f, &x);
    if (w >= 1.0f) {
        mChild2->EvalBlendPose(buffer);
        return;
    }
    mChild1->EvalBlendPose(buffer);
    if (mBlendCoef > 0.0f) {
        BlendPoseBuffer second(buffer.OtherPool());
        mChild2->EvalBlendPose(second);
        buffer.Blend(second, x);
    }
}

void PhaseBlend::GetAttributes(Attributes& out, uint8_t mask) {
    if (mBlendCoef < mCurrBlendCullThresh) return mChild1->GetAttributes(out, mask);
    if (mBlendCoef > 1.0f - mCurrBlendCullThresh) return mChild2->GetAttributes(out, mask);
    Attributes a, b;
    mChild1->GetAttributes(a, mask);
    mChild2->GetAttributes(b, 31);
    out.Blend(a, b, mBlendCoef);
}

bool PhaseBlend::GetAttribute(const Name30& name, Attribute& out, uint8_t mask) {
    if (mBlendCoef < mCurrBlendCullThresh) return mChild1->GetAttribute(name, out, mask);
    if (mBlendCoef > 1.0f - mCurrBlendCullThresh) return mChild2->GetAttribute(name, out, mask);
    Attribute second;
    if (!mChild1->GetAttribute(name, out, mask) || !mChild2->GetAttribute(name, second, 31)) return false;
    out.MultBy(1.0f - mBlendCoef);
    out.MultAdd(second, mBlendCoef);
    return true;
}

// ---- Blend space ----------------------------------------------------------------------------

NVector* NVectorStack::PushNVector(uint32_t n) {
    if (Cost(n) > kBytes - mLocation) return nullptr;
    NVector* v = reinterpret_cast<NVector*>(mPool + mLocation);
    std::memset(v, 0, Cost(n));
    v->mNbCoords = n;
    mLocation += Cost(n);
    return v;
}

namespace {
uint32_t U32(const uint8_t* p) { return *reinterpret_cast<const be<uint32_t>*>(p); }
float F32(const uint8_t* p) { return *reinterpret_cast<const be<float>*>(p); }

// Volume head fields (offsets from the volume's start).
constexpr uint32_t kVolIndexes = 4, kVolHeights = 8, kVolNormals = 12, kVolMatrix = 16;
// The vectors a blend space keeps (attributes, coefficients) and those one location needs.
constexpr uint32_t kVectorsHeld = 2, kVectorsPerSolve = 2;
}  // namespace

BlendSpace::~BlendSpace() {
    Qe::Allocator::ICoreAllocator* a = mAllocator;
    if (mClips) a->Free(mClips);
    if (mVectorStack) a->Free(mVectorStack);
    if (mAnimProperties) a->Free(mAnimProperties);
}

const uint8_t* BlendSpace::Volume(uint32_t v) const {
    const uint8_t* vol = mCurrentVolumeSet + U32(mCurrentVolumeSet + 40);
    for (uint32_t i = 0; i < v; ++i) vol += U32(vol);
    return vol;
}

// Everything a location reads is checked here against the chunk, once: each volume's index,
// height, normal and row tables, its indices against the animations, and the rows' length.
bool BlendSpace::Init(DataHeaderSt* header) {
    mHeader = header;
    mBSD = PayloadOf<BlendSpaceData>(header);
    const uint8_t* chunk = reinterpret_cast<const uint8_t*>(header);
    const uint8_t* chunkEnd = chunk + uint32_t(header->mSize);
    const uint8_t* payload = reinterpret_cast<const uint8_t*>(mBSD);
    auto inside = [&](const uint8_t* p, uint64_t bytes) {
        return p >= payload && p <= chunkEnd && bytes <= uint64_t(chunkEnd - p);
    };
    const uint32_t nbAnims = mBSD->mNbAnimations;
    if (uint32_t(mBSD->mNbVolumeSets) == 0) return false;
    mCurrentVolumeSet = payload + uint32_t(mBSD->mVolumeSetsOffset);
    if (!inside(mCurrentVolumeSet, 44)) return false;
    mDims = U32(mCurrentVolumeSet + 28);
    mNbVolumes = U32(mCurrentVolumeSet + 36);
    const uint32_t n = mDims + 1;
    if (mDims > kMaxDimensions || mNbVolumes == 0) return false;
    if (!inside(mCurrentVolumeSet + U32(mCurrentVolumeSet + 32), 20ull * mDims)) return false;
    const uint8_t* vol = mCurrentVolumeSet + U32(mCurrentVolumeSet + 40);
    for (uint32_t v = 0; v < mNbVolumes; ++v) {
        if (!inside(vol, 24)) return false;
        const uint8_t* idx = vol + U32(vol + kVolIndexes);
        if (!inside(idx, 4ull * n) || !inside(vol + U32(vol + kVolHeights), 4ull * n) ||
            !inside(vol + U32(vol + kVolNormals), 4ull * n * n))
            return false;
        for (uint32_t k = 0; k < n; ++k)
            if (U32(idx + 4 * k) >= nbAnims) return false;
        const uint32_t coords = U32(vol + kVolMatrix);
        if (coords < n || !inside(vol + kVolMatrix + 4, 4ull * coords * n)) return false;
        if (v + 1 < mNbVolumes) {
            if (U32(vol) < 24) return false;
            vol += U32(vol);
        }
    }
    static_assert((kVectorsHeld + kVectorsPerSolve) * NVectorStack::Cost(kMaxDimensions + 1) <= NVectorStack::kBytes);

    Qe::Allocator::ICoreAllocator* a = mAllocator = AnimAllocator();
    mVectorStack = static_cast<NVectorStack*>(a->Alloc(sizeof(NVectorStack), "BlendSpace::mVectorStack", 0, 16));
    mAnimProperties = static_cast<AnimProperty*>(a->Alloc(sizeof(AnimProperty) * n, "BlendSpace::mAnimProperties", 0, 16));
    if (nbAnims) mClips = static_cast<Animation**>(a->Alloc(sizeof(Animation*) * nbAnims, "BlendSpace::mClips", 0, 16));
    if (!mVectorStack || !mAnimProperties || (nbAnims && !mClips)) return false;
    new (mVectorStack) NVectorStack();
    for (uint32_t k = 0; k < n; ++k) new (&mAnimProperties[k]) AnimProperty();
    for (uint32_t i = 0; i < nbAnims; ++i) mClips[i] = nullptr;
    mNbClips = nbAnims;
    mAttributes = mVectorStack->PushNVector(n);
    mBlendcoefs = mVectorStack->PushNVector(n);
    mAttributes->Coords()[mDims] = 1.0f;
    mBlendcoefs->Coords()[0] = 1.0f;
    mCurrentVolume = 0;
    return true;
}

void BlendSpace::SetClip(uint32_t i, Animation* clip) {
    if (i < mNbClips) mClips[i] = clip;
}

Animation* BlendSpace::VertexClip(uint32_t k) const {
    if (!mCurrentVolumeSet || k > mDims) return nullptr;
    const uint8_t* vol = Volume(mCurrentVolume);
    return mClips[U32(vol + U32(vol + kVolIndexes) + 4 * k)];
}

float BlendSpace::GetLength() const {
    float length = 0.0f;
    for (uint32_t k = 0; k <= mDims; ++k)
        if (Animation* c = VertexClip(k)) length += mBlendcoefs->Coords()[k] * c->GetLength();
    return length;
}

void BlendSpace::SetTime(float t) {
    const float phase = Ratio(t, GetLength());
    for (uint32_t k = 0; k <= mDims; ++k)
        if (Animation* c = VertexClip(k)) c->SetTime(phase * c->GetLength());
    mTime = t;
}

void BlendSpace::SetSpeed(float s) {
    for (uint32_t i = 0; i < mNbClips; ++i)
        if (mClips[i]) mClips[i]->SetSpeed(s);
}

void BlendSpace::GetWeight(float w, Weights& weights) {
    ResetPerFrameData();
    weights.push_back({w, this, mHeader->mName.Get()});
}

bool BlendSpace::SetAttributes(const SettableAtts& atts) {
    if (!mCurrentVolumeSet) return true;
    const auto* names = reinterpret_cast<const Util::StoredFastString<30>*>(mCurrentVolumeSet + U32(mCurrentVolumeSet + 32));
    for (const SettableAtt& a : atts)
        for (uint32_t j = 0; j < mDims; ++j)
            if (names[j].Get() == a.mAttr.mName) mAttributes->Coords()[j] = a.mAttr.GetFloat();
    UpdateParametrisation();
    return true;
}

// Row k of a volume: vertex k's coordinates.
const float* BlendSpace::Row(const uint8_t* vol, uint32_t k, float* scratch) const {
    const uint32_t coords = U32(vol + kVolMatrix);
    const uint8_t* row = vol + kVolMatrix + 4 + 4 * coords * k;
    for (uint32_t j = 0; j <= mDims; ++j) scratch[j] = F32(row + 4 * j);
    return scratch;
}

// Barycentric-like coordinates of the point against each face; returns the smallest.
float BlendSpace::SolveVolume(const uint8_t* vol, NVector& b) const {
    const uint32_t n = mDims + 1;
    const uint8_t* heights = vol + U32(vol + kVolHeights);
    const uint8_t* normals = vol + U32(vol + kVolNormals);
    float lowest = 3.4028235e38f;
    for (uint32_t i = 0; i < n; ++i) {
        float vertex[kMaxDimensions + 1];
        Row(vol, (i + 1) % n, vertex);
        float dot = 0.0f;
        for (uint32_t j = 0; j < n; ++j) dot += (mAttributes->Coords()[j] - vertex[j]) * F32(normals + 4 * (i * n + j));
        b.Coords()[i] = dot * F32(heights + 4 * i);
        lowest = std::min(lowest, b.Coords()[i]);
    }
    return lowest;
}

void BlendSpace::UpdateParametrisation() {
    if (!mCurrentVolumeSet) return;
    const uint32_t n = mDims + 1;
    NVector* b = mVectorStack->PushNVector(n);
    NVector* best = mVectorStack->PushNVector(n);
    float bestDistance = 10000.0f;
    uint32_t chosen = mCurrentVolume;
    bool found = false;
    const uint8_t* vol = Volume(0);
    for (uint32_t v = 0; v < mNbVolumes; ++v, vol += (v < mNbVolumes ? U32(vol) : 0)) {
        if (SolveVolume(vol, *b) > 0.0f) {
            std::memcpy(best->Coords(), b->Coords(), 4 * n);
            chosen = v, found = true;
            break;
        }
        float sum = 0.0f;
        for (uint32_t k = 0; k < n; ++k) {
            if (b->Coords()[k] < 0.0f) b->Coords()[k] = 0.0f;
            sum += b->Coords()[k];
        }
        if (sum > 0.0f)
            for (uint32_t k = 0; k < n; ++k) b->Coords()[k] /= sum;
        float distance = 0.0f;
        for (uint32_t j = 0; j < mDims; ++j) {
            float p = 0.0f;
            for (uint32_t k = 0; k < n; ++k) {
                float vertex[kMaxDimensions + 1];
                p += b->Coords()[k] * Row(vol, k, vertex)[j];
            }
            const float d = p - mAttributes->Coords()[j];
            distance += d * d;
        }
        if (distance < bestDistance) {
            bestDistance = distance, chosen = v, found = true;
            std::memcpy(best->Coords(), b->Coords(), 4 * n);
        }
    }
    if (found) {
        float sum = 0.0f;
        for (uint32_t k = 0; k < n; ++k) sum += (best->Coords()[k] = ClampWeight(best->Coords()[k]));
        for (uint32_t k = 0; k < n; ++k) mBlendcoefs->Coords()[k] = sum > 0.0f ? best->Coords()[k] / sum : (k == 0 ? 1.0f : 0.0f);
    }
    mVectorStack->Pop(n);
    mVectorStack->Pop(n);
    if (found && chosen != mCurrentVolume) {
        Animation* first = VertexClip(0);
        const float phase = first ? Ratio(first->GetTime(), first->GetLength()) : 0.0f;
        mCurrentVolume = chosen;
        for (uint32_t k = 0; k <= mDims; ++k)
            if (Animation* c = VertexClip(k)) c->SetTime(phase * c->GetLength());
    }
}

void BlendSpace::AddTime(float dt, AnimProperty* prop) {
    if (!mCurrentVolumeSet) return;
    float lengths[kMaxDimensions + 1] = {};
    float total = 0.0f;
    for (uint32_t k = 0; k <= mDims; ++k) {
        if (Animation* c = VertexClip(k)) lengths[k] = c->GetLength();
        total += mBlendcoefs->Coords()[k] * lengths[k];
        mAnimProperties[k].Reset();
    }
    for (uint32_t k = 0; k <= mDims; ++k)
        if (Animation* c = VertexClip(k)) c->AddTime(total > 0.0f ? dt * ClampWeight(lengths[k] / total) : dt, &mAnimProperties[k]);
    const float ratio = Ratio(total, lengths[0]);
    prop->mHasExpiredOrLooped = mAnimProperties[0].mHasExpiredOrLooped;
    prop->mTimeToExpireOrLoop = mAnimProperties[0].mTimeToExpireOrLoop * ratio;
    prop->mHasExpiredOrLoopedByTime = mAnimProperties[0].mHasExpiredOrLoopedByTime * ratio;
    Animation* first = VertexClip(0);
    mTime = first ? ratio * first->GetTime() : 0.0f;
}

// A vertex whose clip the database lacks is left out and the others' coefficients renormalised.
bool BlendSpace::Eval(const tAnimationEvalParams& p, bool) {
    if (mTrimmed || !mCurrentVolumeSet) {
        mWasEvaluated = 0;
        return false;
    }
    float coefs[kMaxDimensions + 1];
    uint32_t count = 0;
    float sum = 0.0f;
    for (uint32_t k = 0; k <= mDims; ++k) {
        Animation* c = VertexClip(k);
        if (!c || !c->Eval(p, true)) continue;
        coefs[count] = mBlendcoefs->Coords()[k];
        sum += coefs[count++];
    }
    if (count == 0) {
        mWasEvaluated = 0;
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) coefs[i] = sum > 0.0f ? coefs[i] / sum : 1.0f / float(count);
    if (count > 1) p.ACS->NBlend(coefs, count);
    mWasEvaluated = 1;
    return true;
}

void BlendSpace::EvalBlendPose(BlendPoseBuffer& buffer) {
    if (!mCurrentVolumeSet) return;
    uint32_t count = 0;
    for (uint32_t k = 0; k <= mDims; ++k)
        if (Animation* c = VertexClip(k)) c->EvalBlendPose(buffer), ++count;
    if (count == 0) return;
    for (uint32_t k = 0; k <= mDims; ++k)
        if (VertexClip(k)) buffer.PushBlendCoefAllStreams(mBlendcoefs->Coords()[k]);
    buffer.PushBlendCommandAllStreams(int32_t(count));
}

void BlendSpace::GetAttributes(Attributes& out, uint8_t mask) {
    if (!mCurrentVolumeSet) return;
    Attributes acc, more;
    bool first = true;
    for (uint32_t k = 0; k <= mDims; ++k) {
        Animation* c = VertexClip(k);
        if (!c) continue;
        const float w = mBlendcoefs->Coords()[k];
        if (first) {
            c->GetAttributes(acc, mask);
            for (Attribute& a : acc) a.MultBy(w);
            first = false;
            continue;
        }
        more.Clear();
        c->GetAttributes(more, mask);
        uint32_t kept = 0;
        for (uint32_t i = 0; i < acc.Size(); ++i) {
            const Attribute* match = more.Find(acc[i].mName);
            if (!match) continue;
            Attribute a = acc[i];
            a.MultAdd(*match, w);
            acc[kept++] = a;
        }
        acc.Truncate(kept);
    }
    for (const Attribute& a : acc) out.Push(a);
}

bool BlendSpace::GetAttribute(const Name30& name, Attribute& out, uint8_t mask) {
    if (!mCurrentVolumeSet) return false;
    for (uint32_t k = 0; k <= mDims; ++k) {
        Animation* c = VertexClip(k);
        const float w = mBlendcoefs->Coords()[k];
        if (k == 0) {
            if (!c || !c->GetAttribute(name, out, mask)) return false;
            out.MultBy(w);
            continue;
        }
        Attribute other;
        if (!c || !c->GetAttribute(name, other, 15)) return false;
        out.MultAdd(other, w);
    }
    return true;
}

}  // namespace Zadivo
