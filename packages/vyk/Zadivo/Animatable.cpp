#include "Zadivo/Animatable.h"

#include <algorithm>
#include <new>

#include "Zadivo/BlendPoseBuffer.h"
#include "Zadivo/FetchSys.h"
#include "Zadivo/NodeSupport.h"
#include "Zadivo/PlaybackData.h"

namespace Zadivo {

using Name30 = Util::FastString<30>;
using Name36 = Util::FastString<36>;
using detail::AnimAllocator;

namespace {
float Smooth(float x) { return x >= 0.0f && x <= 1.0f ? x * x * (3.0f - 2.0f * x) : x; }
}  // namespace

// ---- Transition blend -----------------------------------------------------------------------

void TransitionBlend::Init(Animation* to, Animation* from, float length, bool fromCurrentFrame) {
    mToAnim = to, mFromAnim = from;
    mTransitionLength = length;
    ResetTransitionTime();
    mFlags = fromCurrentFrame ? kBlendFromCurrentFrame : 0u;
}

void TransitionBlend::SetUseChannelBlend(bool use, bool useFromWeights) {
    mFlags = (mFlags & ~(kUseChannelBlend | kUseFromWeights)) | (use ? kUseChannelBlend : 0u) |
             (useFromWeights ? kUseFromWeights : 0u);
}

float TransitionBlend::GetBlend() const {
    const float b = mTransitionLength > 0.0f ? std::clamp(mTime / mTransitionLength, 0.0f, 1.0f) : 1.0f;
    return mTransitionLength >= 0.05f ? Smooth(b) : b;
}

void TransitionBlend::AddTime(float dt, AnimProperty* prop) {
    if (!(mFlags & kBlendFromCurrentFrame)) {
        AnimProperty own;
        mFromAnim->AddTime(dt, &own);
    }
    mToAnim->AddTime(dt, prop);
    mTime += dt;
}

bool TransitionBlend::Eval(const tAnimationEvalParams& p, bool push) {
    const float b = GetBlend();
    const bool from = mFromAnim->Eval(p, push);
    const bool to = mToAnim->Eval(p, push);
    if (push && from && to) {
        if (mFlags & kUseChannelBlend) p.ACS->ChannelBlend(b, (mFlags & kUseFromWeights) != 0);
        else p.ACS->Blend(b);
    }
    mWasEvaluated = from || to;
    return from || to;
}

void TransitionBlend::EvalBlendPose(BlendPoseBuffer& buffer) {
    const float b = GetBlend();
    if (b >= 1.0f) return mToAnim->EvalBlendPose(buffer);
    mFromAnim->EvalBlendPose(buffer);
    if (b > 0.0f) {
        BlendPoseBuffer second(buffer.OtherPool());
        mToAnim->EvalBlendPose(second);
        buffer.Blend(second, b);
    }
}

void TransitionBlend::GetWeight(float w, Weights& weights) {
    const float b = GetBlend();
    mFromAnim->GetWeight(w * (1.0f - b), weights);
    mToAnim->GetWeight(w * b, weights);
}

// ---- Sequence transition --------------------------------------------------------------------

void Sequence::Init(Animation* to, Animation* from) {
    mToAnim = to, mFromAnim = from;
    mPlayingNewAnim = 0;
    ResetTransitionTime();
}

void Sequence::AddTime(float dt, AnimProperty* prop) {
    if (mPlayingNewAnim) return mToAnim->AddTime(dt, prop);
    AnimProperty own;
    mFromAnim->AddTime(dt, &own);
    if (own.mHasExpiredOrLooped) {
        mPlayingNewAnim = 1;
        mToAnim->AddTime(own.mHasExpiredOrLoopedByTime, prop);
    } else {
        prop->mHasExpiredOrLooped = 0;
        prop->mTimeToExpireOrLoop = own.mTimeToExpireOrLoop + mToAnim->GetLength();
    }
}

bool Sequence::SetAttributes(const SettableAtts& atts) {
    if (mPlayingNewAnim) return mToAnim->SetAttributes(atts);
    mToAnim->SetAttributes(atts);
    return mFromAnim->SetAttributes(atts);
}

float Sequence::GetTransitionTime() const {
    return std::clamp(mTransitionTime - mFromAnim->GetLength() - mFromAnim->GetTime(), 0.0f, mTransitionTime);
}

// ---- Stores ---------------------------------------------------------------------------------

bool TreeStore::Resize(uint32_t bytes, int32_t count, uint32_t allocFlags) {
    mMaxNumTrees = std::clamp(count, 1, kMaxTrees);
    bool ok = true;
    // No node is smaller than 16 bytes, so that many slots always suffice for the bytes.
    for (int32_t i = 0; i < mMaxNumTrees; ++i)
        ok = mCurrTrees[i].Resize(bytes, bytes / 16 + 1, AnimAllocator(), allocFlags, "Zadivo Tree") && ok;
    for (int32_t i = mMaxNumTrees; i < kMaxTrees; ++i) mCurrTrees[i].Release();
    Clear();
    return ok;
}

void TreeStore::Clear() {
    mNbFree = mMaxNumTrees;
    for (int32_t i = 0; i < mMaxNumTrees; ++i) mFreeList[i] = &mCurrTrees[i];
}

AnimPool* TreeStore::NewTree() {
    if (mNbFree == 0) return nullptr;
    AnimPool* pool = mFreeList[0];
    for (int32_t i = 1; i < mNbFree; ++i) mFreeList[i - 1] = mFreeList[i];
    --mNbFree;
    pool->Clear();
    return pool;
}

void TreeStore::Release(const Animation* node) {
    for (int32_t i = 0; i < mMaxNumTrees; ++i) {
        if (!mCurrTrees[i].ContainsFast(node)) continue;
        for (int32_t j = 0; j < mNbFree; ++j)
            if (mFreeList[j] == &mCurrTrees[i]) return;  // already free
        mFreeList[mNbFree++] = &mCurrTrees[i];
        return;
    }
}

template <typename T>
void TransitionStore::Remove(T** list, int32_t& n, const T* item) {
    for (int32_t i = 0; i < n; ++i)
        if (list[i] == item) {
            for (int32_t j = i + 1; j < n; ++j) list[j - 1] = list[j];
            --n;
            return;
        }
}

void TransitionStore::Resize(int32_t treeCount, int32_t blendCount) {
    mMaxNumTrees = std::clamp(treeCount, 1, kMax + 1);
    mMaxNumTransitionBlends = std::clamp(blendCount, 1, kMax);
    Clear();
}

void TransitionStore::Clear() {
    mNbTransitions = mNbBlends = 0;
    mNbBlendFree = mMaxNumTransitionBlends;
    for (int32_t i = 0; i < mNbBlendFree; ++i) mBlendFree[i] = &mTransitionBlendStore[i];
    mNbSequenceFree = mMaxNumTrees - 1;
    for (int32_t i = 0; i < mNbSequenceFree; ++i) mSequenceFree[i] = &mSequenceStore[i];
}

TransitionBlend* TransitionStore::NewTransitionBlend() {
    if (mNbBlendFree == 0 || mNbTransitions == kMax) return nullptr;
    TransitionBlend* b = mBlendFree[0];
    Remove(mBlendFree, mNbBlendFree, b);
    mBlendsOrdered[mNbBlends++] = b;
    mTransitions[mNbTransitions++] = b;
    return b;
}

Sequence* TransitionStore::NewSequence() {
    if (mNbSequenceFree == 0 || mNbTransitions == kMax) return nullptr;
    Sequence* s = mSequenceFree[0];
    Remove(mSequenceFree, mNbSequenceFree, s);
    mTransitions[mNbTransitions++] = s;
    return s;
}

void TransitionStore::Release(Transition* t) {
    if (!IsTransition(t)) return;
    Remove(mTransitions, mNbTransitions, t);
    for (TransitionBlend& b : mTransitionBlendStore)
        if (&b == t) {
            Remove(mBlendsOrdered, mNbBlends, &b);
            mBlendFree[mNbBlendFree++] = &b;
            return;
        }
    mSequenceFree[mNbSequenceFree++] = static_cast<Sequence*>(t);
}

bool TransitionStore::IsTransition(const Animation* node) const {
    for (int32_t i = 0; i < mNbTransitions; ++i)
        if (mTransitions[i] == node) return true;
    return false;
}

Transition* TransitionStore::GetParentTransition(const Animation* t, Which& which) const {
    for (int32_t i = 0; i < mNbTransitions; ++i) {
        if (mTransitions[i]->mFromAnim == t) return which = FROM_ANIM, mTransitions[i];
        if (mTransitions[i]->mToAnim == t) return which = TO_ANIM, mTransitions[i];
    }
    return nullptr;
}

Transition* TransitionStore::GetAnExpiredTransition() const {
    for (int32_t i = 0; i < mNbTransitions; ++i)
        if (mTransitions[i]->TransitionComplete()) return mTransitions[i];
    return nullptr;
}

// ---- Pose buffers ---------------------------------------------------------------------------

template <typename T>
bool PoseBufferExt<T>::Init(const HierarchyData* hierarchy, uint32_t allocFlags) {
    Clear();
    mHir = hierarchy;
    const uint32_t n = hierarchy ? uint32_t(hierarchy->mNbBones) : 0;
    if (n == 0) return true;
    mAllocator = AnimAllocator();
    void* memory = mAllocator->Alloc(sizeof(T) * n, "PoseBuffer", allocFlags, 16);
    if (!memory) return false;
    mPoseBuffer = static_cast<T*>(memory);
    for (uint32_t i = 0; i < n; ++i) new (&mPoseBuffer[i]) T();
    return true;
}

template <typename T>
void PoseBufferExt<T>::Clear() {
    if (mPoseBuffer) mAllocator->Free(mPoseBuffer);
    mPoseBuffer = nullptr;
}

template <typename T>
void PoseBufferExt<T>::OverrideWith(const PoseBufferExt& other) {
    if (!mHir || !other.mHir || !mPoseBuffer || !other.mPoseBuffer) return;
    const uint32_t mine = mHir->mNbBones, theirs = other.mHir->mNbBones;
    for (uint32_t p = 0; p < uint32_t(other.mHir->mNbParts); ++p) {
        const HierarchyPart& from = other.mHir->Parts()[p];
        uint32_t index = 0;
        if (!mHir->GetPartIndex(from.mPartName.Get(), index)) continue;
        const HierarchyPart& to = mHir->Parts()[index];
        const uint32_t bones = from.mNbBones, src = from.mPartOffset, dst = to.mPartOffset;
        if (src + bones > theirs || dst + bones > mine) continue;
        std::copy(other.mPoseBuffer + src, other.mPoseBuffer + src + bones, mPoseBuffer + dst);
    }
}

template class PoseBufferExt<AnimCmdSys::Matrix>;
template class PoseBufferExt<AnimCmdSys::SQTExt>;

// ---- Component ------------------------------------------------------------------------------

Animatable::Animatable(UCOM::Object* owner, eAnimLifeTime life) : IAnimatable(owner), mLife(life) {
    mWeights.reserve(32);
    Clear();
}

Animatable::~Animatable() = default;

bool Animatable::Init(PlaybackData* data, DataHeaderSt* bindPose, uint32_t treeBytes, int32_t treeCount,
                      int32_t blendCount, int32_t clipBudget) {
    const bool pools = mTreeStore.Resize(treeBytes, treeCount, AllocFlags());
    mTransitionStore.Resize(mTreeStore.GetMaxNumTrees(), blendCount);
    Clear();
    SetPlaybackData(data);
    mBindPose = bindPose;
    mBindPoseNode.SetHeader(bindPose);
    mMaxClipsUsedInBlendTree = clipBudget;
    return pools;
}

void Animatable::SetPlaybackData(PlaybackData* data) {
    mPlaybackData = data;
    const HierarchyData* h = GetHierarchy();
    mNbBones = h ? int32_t(uint32_t(h->mNbBones)) : 0;
    mPoseBuffer.Init(h, AllocFlags());
    mLocalPoseBuffer.Init(h, AllocFlags());
}

void Animatable::ClearStores() {
    mTransitionStore.Clear();
    mTreeStore.Clear();
}

void Animatable::Clear() {
    mSettableAtts.Clear();
    mTreeAttrs.Clear();
    mTrajectory.mScale.Set(1.0f, 1.0f, 1.0f);
    mTrajectory.mQuat.Set(0.0f, 0.0f, 0.0f, 1.0f);
    mTrajectory.mTrans = {};
    mAnimProp.Reset();
    ClearStores();
    mConstructionMap.Clear();
    // The pools are free now (and a later Init reallocates them): nothing may point into them.
    SetBaseAnim(nullptr);
}

const HierarchyData* Animatable::GetHierarchy() const { return mPlaybackData ? mPlaybackData->mHir : nullptr; }

Animation* Animatable::GetAnimTree(AnimPool& pool, const Name36& name) {
    return mPlaybackData ? mPlaybackData->GetAnimTree(pool, name, &mConstructionMap) : nullptr;
}

// The named tree built into the pool at the speed and time asked; when the name is missing,
// everything playing is dropped and the bind pose plays.
Animation* Animatable::StartTree(AnimPool& pool, const Name36& name, float speed, float time) {
    Animation* tree = GetAnimTree(pool, name);
    if (!tree) {
        ClearStores();
        SetBaseAnim(nullptr);
        return nullptr;
    }
    mBaseAnimName = name;
    tree->SetSpeed(speed);
    if (time > 0.0f) tree->SetTime(time);
    return tree;
}

bool Animatable::PlayAnim(const Name36& name, float speed, float time) {
    ClearStores();
    Animation* tree = StartTree(*mTreeStore.NewTree(), name, speed, time);  // every pool is free here
    if (tree) SetBaseAnim(tree);
    return tree != nullptr;
}

bool Animatable::SequenceAnim(const Name36& name, float speed, float time, eTransitionPlacement placement) {
    return TransitionAnim(name, speed, 0, 0.0f, time, false, placement, false);
}

bool Animatable::TransitionBlendAnim(const Name36& name, float length, float speed, float time, bool fromCurrentFrame,
                                     eTransitionPlacement placement) {
    return TransitionAnim(name, speed, 1, length, time, fromCurrentFrame, placement, false);
}

bool Animatable::TransitionChannelBlendAnim(const Name36& name, float length, float speed, float time,
                                            bool fromCurrentFrame, eTransitionPlacement placement, bool useFromWeights) {
    return TransitionAnim(name, speed, 2, length, time, fromCurrentFrame, placement, useFromWeights);
}

bool Animatable::TransitionAnim(const Name36& name, float speed, int32_t kind, float length, float time,
                                bool fromCurrentFrame, eTransitionPlacement placement, bool useFromWeights) {
    if (!GetBaseAnim()) return PlayAnim(name, speed, 0.0f);
    if (kind != 0 && mTransitionStore.GetNbBlends() >= mTransitionStore.GetMaxNumTransitionBlends())
        ForceTransitionRelease(mTransitionStore.OldestBlend());
    if (mTransitionStore.GetNbTransitions() >= mTransitionStore.GetMaxNumTrees() - 1 && mTransitionStore.Oldest())
        ForceTransitionRelease(mTransitionStore.Oldest());
    AnimPool* pool = mTreeStore.NewTree();
    if (!pool) return false;  // a single-tree store has no room for a transition
    Animation* tree = StartTree(*pool, name, speed, time);
    if (!tree) return false;
    Transition* under = placement == UNDER ? mTransitionStore.Newest() : nullptr;
    Animation* from = under ? under->mToAnim : GetBaseAnim();
    Transition* t = nullptr;
    if (kind == 0) {
        Sequence* s = mTransitionStore.NewSequence();
        if (s) s->Init(tree, from);
        t = s;
    } else {
        TransitionBlend* b = mTransitionStore.NewTransitionBlend();
        if (b) b->Init(tree, from, length, fromCurrentFrame), b->SetUseChannelBlend(kind == 2, useFromWeights);
        t = b;
    }
    if (!t) {
        mTreeStore.Release(tree);
        return false;
    }
    if (under) under->mToAnim = t;
    else SetBaseAnim(t);
    return true;
}

void Animatable::ForceTransitionRelease(Transition* t) {
    if (!t) return;
    TransitionStore::Which which = TransitionStore::FROM_ANIM;
    if (Transition* parent = mTransitionStore.GetParentTransition(t, which)) {
        (which == TransitionStore::FROM_ANIM ? parent->mFromAnim : parent->mToAnim) = t->mToAnim;
    } else {
        SetBaseAnim(t->mToAnim);
    }
    ReleaseAllTransitions(t->mFromAnim);
    mTransitionStore.Release(t);
}

void Animatable::ReleaseAllTransitions(Animation* node) {
    if (mTransitionStore.IsTransition(node)) {
        Transition* t = static_cast<Transition*>(node);
        ReleaseAllTransitions(t->mFromAnim);
        ReleaseAllTransitions(t->mToAnim);
        mTransitionStore.Release(t);
    } else if (node) {
        mTreeStore.Release(node);
    }
}

void Animatable::UpdateTransitions() {
    while (Transition* t = mTransitionStore.GetAnExpiredTransition()) ForceTransitionRelease(t);
}

void Animatable::AddTime(float dt) {
    UpdateTransitions();
    mAnimProp.Reset();
    if (Animation* curr = GetCurrAnim()) {
        curr->AddTime(dt, &mAnimProp);
        mAnimProp.mIsPlaying = 1;
    }
}

tAnimationEvalParams Animatable::EvalParams(float thresh) const {
    return tAnimationEvalParams(mPlaybackData ? mPlaybackData->mACS : nullptr,
                                mPlaybackData ? mPlaybackData->mFetchSys : nullptr, true, thresh);
}

uint32_t Animatable::EvalCurrAnim() {
    const tAnimationEvalParams p = EvalParams(GetBlendCullThresh());
    if (!p.ACS) return AnimCmdSys::kErrNoCommands;
    p.ACS->BeginCommands();
    Animation* curr = GetCurrAnim();
    // A tree that pushed nothing (all of it trimmed or missing) leaves the bind pose.
    if (!(curr && curr->Eval(p, true))) mBindPoseNode.Eval(p, true);
    p.ACS->SQTtoLocal();
    p.ACS->ExtractMatrix(mLocalPoseBuffer.Get());
    p.ACS->LocaltoGlobal();
    p.ACS->ExtractMatrix(mPoseBuffer.Get());
    return p.ACS->EndCommands();
}

void Animatable::EvalBlendPose(BlendPoseBuffer& buffer) {
    if (Animation* curr = GetCurrAnim()) curr->EvalBlendPose(buffer);
    else mBindPoseNode.EvalBlendPose(buffer);
}

void Animatable::GetBindpose(PoseBufferExt<AnimCmdSys::Matrix>& buffer) {
    if (!mPlaybackData || !mPlaybackData->mACS) return;
    const tAnimationEvalParams p = EvalParams(0.0f);
    buffer.Init(GetHierarchy(), AllocFlags());
    p.ACS->BeginCommandSet();
    p.ACS->BeginCommands();
    mBindPoseNode.Eval(p, true);
    p.ACS->Pose();
    p.ACS->ExtractMatrix(buffer.Get());
    p.ACS->EndCommands();
    p.ACS->EndCommandSet();
    p.ACS->Sync();
}

void Animatable::TrimLowWeightAnimations() {
    mWeights.clear();
    if (Animation* base = GetBaseAnim()) base->GetWeight(1.0f, mWeights);
    // Lightest first, equals in tree order. An insertion sort: the list is short (a tree's clips),
    // and std::stable_sort takes a temporary buffer from the host heap every step.
    for (size_t i = 1; i < mWeights.size(); ++i) {
        const WeightPointer w = mWeights[i];
        size_t j = i;
        for (; j > 0 && w._Value < mWeights[j - 1]._Value; --j) mWeights[j] = mWeights[j - 1];
        mWeights[j] = w;
    }
    const int32_t trim = int32_t(mWeights.size()) - mMaxClipsUsedInBlendTree;
    for (int32_t i = 0; i < trim; ++i) mWeights[size_t(i)]._Animation->Trim();
}

void Animatable::AddSettableAtt(const Name30& name, float value, bool isNorm) {
    for (SettableAtt& a : mSettableAtts)
        if (a.mAttr.mName == name) {
            a.mAttr.SetFloat(value);
            a.SetNorm(isNorm);
            return;
        }
    SettableAtt a;
    a.mAttr = Attribute(name, value);
    a.SetNorm(isNorm);
    mSettableAtts.Push(a);  // the 31st is dropped
}

void Animatable::SetAttributes() {
    if (mSettableAtts.Empty()) return;
    if (Animation* curr = GetCurrAnim()) curr->SetAttributes(mSettableAtts);
    mSettableAtts.Clear();
}

void Animatable::ProcessTreeAttrs() {
    mTreeAttrs.Clear();
    if (Animation* curr = GetCurrAnim()) curr->GetAttributes(mTreeAttrs, 15);
}

bool Animatable::GetTreeAttr(const Name30& name, Attribute& out) const {
    const Attribute* a = mTreeAttrs.Find(name);
    if (a) out = *a;
    return a != nullptr;
}

Animation* Animatable::AddBindPose(AnimPool& pool, Animation* node) {
    if (!node || !pool.CanPush<Pose>()) return nullptr;
    Pose* pose = pool.Push<Pose>(mBindPose);
    if (!pool.CanPush<AddSQT>()) {
        pool.Pop();
        return nullptr;
    }
    AddSQT* add = pool.Push<AddSQT>();
    add->Init(node, pose, 0);
    return add;
}

}  // namespace Zadivo
