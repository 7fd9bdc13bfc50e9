#include "Zadivo/ChannelAnimatable.h"

#include <algorithm>
#include <new>

#include "Zadivo/BlendPoseBuffer.h"
#include "Zadivo/NodeSupport.h"
#include "Zadivo/PlaybackData.h"

namespace Zadivo {

using Name30 = Util::FastString<30>;
using Name36 = Util::FastString<36>;
using detail::AnimAllocator;

namespace {
float Clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }
constexpr uint32_t kNodesPerChannelTree = 20;
}  // namespace

// ---- Channel blend --------------------------------------------------------------------------

void ChannelBlend::Init(Animation* base, Animation* channel, float blendInLength, float blendOutLength, bool cycle,
                        bool blendInToFirstFrame, bool blendOutFromLastFrame) {
    mBaseAnim = base, mChannelAnim = channel;
    mBlendCoef = 0.0f, mInfluence = 1.0f;
    mBlendInTime = mBlendOutTime = mResurrectTime = mResurrectLength = 0.0f;
    mBlendInLength = blendInLength, mBlendOutLength = blendOutLength;
    mFlags = 0;
    SetFlag(kCycle, cycle);
    SetFlag(kBlendInToFirstFrame, blendInToFirstFrame);
    SetFlag(kBlendOutFromLastFrame, blendOutFromLastFrame);
    SetFlag(kBlendOut, blendOutLength > 0.0f);
}

void ChannelBlend::InitForTransition(Animation* transition, bool cycle, bool blendOutFromLastFrame, float blendOutLength) {
    mChannelAnim = transition;
    mBlendOutTime = 0.0f;
    mBlendOutLength = blendOutLength;
    SetFlag(kCycle, cycle);
    SetFlag(kBlendOutFromLastFrame, blendOutFromLastFrame);
    SetFlag(kBlendOut, blendOutLength > 0.0f);
    SetFlag(kBlendOutEarly, false);
}

void ChannelBlend::BlendOutNow() {
    if (mBlendOutTime != 0.0f) return;
    SetFlag(kBlendOutEarly, true);
    SetFlag(kBlendOut, true);
}

void ChannelBlend::BlendOutNow(float length, bool fromLastFrame) {
    if (mBlendOutTime != 0.0f) return;
    SetFlag(kBlendOutEarly, true);
    SetFlag(kBlendOut, true);
    mBlendOutLength = length;
    SetFlag(kBlendOutFromLastFrame, fromLastFrame);
}

void ChannelBlend::Resurrect(float length) {
    mResurrectLength = length;
    const float reached = mBlendOutLength > 0.0f ? Clamp01(1.0f - mBlendOutTime / mBlendOutLength) : 1.0f;
    mResurrectTime = reached * length;
}

bool ChannelBlend::ChannelExpired() const {
    if (mFlags & kBlendOut) return mBlendOutTime >= mBlendOutLength;
    if (mFlags & kCycle) return false;
    return (mFlags & kChannelExpired) != 0;
}

void ChannelBlend::AddTime(float dt, AnimProperty* prop) {
    mBaseAnim->AddTime(dt, prop);
    float in = 1.0f;
    if (mBlendInLength > 0.0f && mBlendInTime < mBlendInLength) {
        in = Clamp01(mBlendInTime / mBlendInLength);
        mBlendInTime += dt;
    }
    float out = 1.0f;
    const float remaining = std::max(mChannelAnim->GetLength() - mChannelAnim->GetTime(), 0.0f);
    const bool fromLast = mFlags & kBlendOutFromLastFrame;
    const bool fading = mBlendOutLength > 0.0f &&
                        ((mFlags & kBlendOutEarly) ||
                         (!(mFlags & kCycle) && ((fromLast && (mFlags & kChannelExpired)) ||
                                                 (!fromLast && remaining < mBlendOutLength))));
    if (fading) {
        out = Clamp01(1.0f - mBlendOutTime / mBlendOutLength);
        mBlendOutTime += dt;
    }
    float res = 1.0f;
    if (mResurrectLength > 0.0f && mResurrectTime < mResurrectLength) {
        res = Clamp01(mResurrectTime / mResurrectLength);
        mResurrectTime += dt;
    }
    mBlendCoef = Clamp01(mInfluence * std::min(in, std::min(out, res)));
    const bool frozen = ((mFlags & kBlendInToFirstFrame) && mBlendInTime < mBlendInLength) ||
                        (fromLast && mBlendOutTime > 0.0f);
    if (!frozen) {
        AnimProperty own;
        mChannelAnim->AddTime(dt, &own);
        SetFlag(kChannelExpired, own.mHasExpiredOrLooped != 0);
    }
}

bool ChannelBlend::Eval(const tAnimationEvalParams& p, bool push) {
    const bool base = mBaseAnim->Eval(p, push);
    const bool channel = mChannelAnim->Eval(p, push && mBlendCoef > 0.0f);
    if (push && mBlendCoef > 0.0f && base && channel) p.ACS->ChannelBlend(mBlendCoef, false);
    mWasEvaluated = base || channel;
    return base || channel;
}

void ChannelBlend::EvalBlendPose(BlendPoseBuffer& buffer) {
    mBaseAnim->EvalBlendPose(buffer);
    if (mBlendCoef > 0.0f) {
        BlendPoseBuffer second(buffer.OtherPool());
        mChannelAnim->EvalBlendPose(second);
        buffer.Blend(second, mBlendCoef);
    }
}

void ChannelBlend::GetWeight(float w, Weights& weights) {
    mBaseAnim->GetWeight(w * (1.0f - mBlendCoef), weights);
    mChannelAnim->GetWeight(w * mBlendCoef, weights);
}

bool ChannelBlend::GetAttribute(const Name30& name, Attribute& out, uint8_t mask) {
    return mChannelAnim->GetAttribute(name, out, mask) || mBaseAnim->GetAttribute(name, out, mask);
}

bool ChannelBlend::SetAttributes(const SettableAtts& atts) {
    mBaseAnim->SetAttributes(atts);
    mChannelAnim->SetAttributes(atts);
    return true;
}

// ---- Component ------------------------------------------------------------------------------

void ChannelAnimatable::Channel::Clear() {
    mChannelTree = mTransitionTree = nullptr;
    mTransition = nullptr;
    mIsTransitioning = 0;
    mParent = mBase = nullptr;
    mPriority = eChannelPriority_Low;
    mName = Name36();
}

ChannelAnimatable::ChannelAnimatable(UCOM::Object* owner, eAnimLifeTime life)
    : Animatable(owner, life), IChannelAnimatable(owner) {}

ChannelAnimatable::~ChannelAnimatable() { FreeAll(); }

void ChannelAnimatable::FreeAll() {
    Qe::Allocator::ICoreAllocator* a = mAllocator;
    if (!a) return;
    if (mTrees) {
        for (int32_t i = 0; i < 2 * kMaxChannels; ++i) mTrees[i].~PoolStack();
        a->Free(mTrees);
    }
    if (mChannels) {
        for (int32_t i = 0; i < kMaxChannels; ++i) mChannels[i].~Channel();
        a->Free(mChannels);
    }
    if (mChannelDict) a->Free(mChannelDict);
    if (mFreeChannels) a->Free(mFreeChannels);
    if (mFreeTrees) a->Free(mFreeTrees);
    mTrees = nullptr, mChannels = nullptr, mChannelDict = mFreeChannels = nullptr, mFreeTrees = nullptr;
    kMaxChannels = 0;
    mNbActive = mNbFreeChannels = mNbFreeTrees = 0;
    mRootChannel = nullptr;
}

bool ChannelAnimatable::InitChannelAnimatable(uint32_t treeBytes, int32_t channelCount) {
    FreeAll();
    if (channelCount <= 0) return true;
    Qe::Allocator::ICoreAllocator* a = mAllocator = AnimAllocator();
    const uint32_t n = uint32_t(channelCount), flags = AllocFlags();
    mChannels = static_cast<Channel*>(a->Alloc(sizeof(Channel) * n, "Channel List", flags, 16));
    mChannelDict = static_cast<Channel**>(a->Alloc(sizeof(Channel*) * n, "Channel Dict", flags, 16));
    mFreeChannels = static_cast<Channel**>(a->Alloc(sizeof(Channel*) * n, "Channel Free List", flags, 16));
    mTrees = static_cast<AnimPool*>(a->Alloc(sizeof(AnimPool) * 2 * n, "Channel Tree Pool", flags, 16));
    mFreeTrees = static_cast<AnimPool**>(a->Alloc(sizeof(AnimPool*) * 2 * n, "Channel Free Tree List", flags, 16));
    if (!mChannels || !mChannelDict || !mFreeChannels || !mTrees || !mFreeTrees) {
        if (mChannels) a->Free(mChannels), mChannels = nullptr;
        if (mTrees) a->Free(mTrees), mTrees = nullptr;
        FreeAll();
        return false;
    }
    kMaxChannels = channelCount;
    kMaxChannelTreeSize = int32_t(treeBytes);
    bool ok = true;
    for (uint32_t i = 0; i < n; ++i) new (&mChannels[i]) Channel();
    for (uint32_t i = 0; i < 2 * n; ++i) {
        new (&mTrees[i]) AnimPool();
        ok = mTrees[i].Resize(treeBytes, kNodesPerChannelTree, a, flags, "Channel Tree") && ok;
    }
    ResetChannelAnimatable();
    return ok;
}

void ChannelAnimatable::ResetChannelAnimatable() {
    mNbActive = 0;
    mNbFreeChannels = kMaxChannels;
    for (int32_t i = 0; i < kMaxChannels; ++i) mChannels[i].Clear(), mFreeChannels[i] = &mChannels[i];
    mNbFreeTrees = 2 * kMaxChannels;
    for (int32_t i = 0; i < 2 * kMaxChannels; ++i) mTrees[i].Clear(), mFreeTrees[i] = &mTrees[i];
    mRootChannel = nullptr;
    Animatable::Clear();
}

ChannelAnimatable::Channel* ChannelAnimatable::Find(const Name36& name) const {
    for (int32_t i = 0; i < mNbActive; ++i)
        if (mChannelDict[i]->mName == name) return mChannelDict[i];
    return nullptr;
}

Animation* ChannelAnimatable::BaseOrBindPose() {
    Animation* base = GetBaseAnim();
    return base ? base : &BindPoseNode();
}

Animation* ChannelAnimatable::GetCurrAnim() { return mRootChannel ? &mRootChannel->mNode : GetBaseAnim(); }

void ChannelAnimatable::SetBaseAnim(Animation* node) {
    Animatable::SetBaseAnim(node);
    Channel* lowest = mRootChannel;
    while (lowest && lowest->mBase) lowest = lowest->mBase;
    if (lowest) lowest->mNode.mBaseAnim = BaseOrBindPose();
}

void ChannelAnimatable::ReturnTree(AnimPool* pool) {
    if (!pool) return;
    pool->Clear();
    mFreeTrees[mNbFreeTrees++] = pool;
}

Animation* ChannelAnimatable::BuildChannelTree(AnimPool& pool, const Name36& anim, const tChannelParams& params) {
    pool.Clear();
    // The plain tree: a component whose GetAnimTree adds its bind pose would add it twice here.
    Animation* tree = Animatable::GetAnimTree(pool, anim);
    if (!tree) return nullptr;
    tree->SetSpeed(params.playBackSpeed);
    Animation* root = AddBindPose(pool, tree);
    if (root && params.mirror) {
        if (!pool.CanPush<Mirror>()) return nullptr;
        root = pool.Push<Mirror>(GetHierarchy(), root, AnimCmdSys::UseTrajectoryWithoutAdjtoChildren);
    }
    return root;
}

// A new channel goes above the first channel (from the root down) whose priority is not above
// its own, or below the lowest; its node is spliced into the chain where it is linked, so a
// channel of lower priority than the root is evaluated too.
void ChannelAnimatable::Link(Channel& c) {
    if (!mRootChannel) {
        c.mParent = c.mBase = nullptr;
        c.mNode.mBaseAnim = BaseOrBindPose();
        mRootChannel = &c;
        return;
    }
    Channel* at = mRootChannel;
    while (at->mPriority > c.mPriority && at->mBase) at = at->mBase;
    if (at->mPriority <= c.mPriority) {
        c.mParent = at->mParent;
        c.mBase = at;
        if (at->mParent) {
            at->mParent->mBase = &c;
            at->mParent->mNode.mBaseAnim = &c.mNode;
        } else {
            mRootChannel = &c;
        }
        at->mParent = &c;
        c.mNode.mBaseAnim = &at->mNode;
    } else {
        c.mParent = at;
        c.mBase = nullptr;
        c.mNode.mBaseAnim = at->mNode.mBaseAnim;
        at->mBase = &c;
        at->mNode.mBaseAnim = &c.mNode;
    }
}

eChannelStatus ChannelAnimatable::NewChannel(const Name36& channel, const Name36& anim, tChannelParams params) {
    if (Find(channel)) return CHANNEL_ALREADY_EXISTS;
    if (mNbFreeChannels == 0 || mNbFreeTrees == 0) return CHANNEL_NONE_FREE;
    Channel& c = *mFreeChannels[mNbFreeChannels - 1];
    AnimPool* pool = mFreeTrees[mNbFreeTrees - 1];
    Animation* tree = BuildChannelTree(*pool, anim, params);
    if (!tree) {
        pool->Clear();
        return CHANNEL_ANIM_NOT_FOUND;
    }
    c.mNode.Init(nullptr, tree, params.blendInLength, params.blendOutLength, params.cycle != 0,
                 params.blendInToFirstFrame != 0, params.blendOutFromLastFrame != 0);
    c.mChannelTree = pool;
    --mNbFreeChannels, --mNbFreeTrees;
    c.mName = channel;
    mChannelDict[mNbActive++] = &c;
    c.mPriority = params.priority;
    Link(c);
    return CHANNEL_OK;
}

eChannelStatus ChannelAnimatable::SequenceTo(const Name36& channel, const Name36& anim, tChannelParams params,
                                             bool resurrect, bool create) {
    return StartTransition(channel, anim, 0.0f, params, resurrect, create, 0);
}

eChannelStatus ChannelAnimatable::TransitionTo(const Name36& channel, const Name36& anim, float blendLength,
                                               tChannelParams params, bool resurrect, bool create) {
    return StartTransition(channel, anim, blendLength, params, resurrect, create, 1);
}

eChannelStatus ChannelAnimatable::StartTransition(const Name36& channel, const Name36& anim, float blendLength,
                                                  tChannelParams params, bool resurrect, bool create, int32_t kind) {
    Channel* c = Find(channel);
    // Without create, a missing channel answers 2, whose name says "exists": callers test for it.
    if (!c) return create ? NewChannel(channel, anim, params) : CHANNEL_ALREADY_EXISTS;
    const bool fading = c->mNode.mBlendOutTime > 0.0f;
    if (fading && !resurrect) return CHANNEL_BLENDING_OUT;
    if (c->mIsTransitioning) CompleteTransition(*c);
    if (mNbFreeTrees == 0) return CHANNEL_NONE_FREE;
    AnimPool* pool = mFreeTrees[mNbFreeTrees - 1];
    Animation* tree = BuildChannelTree(*pool, anim, params);
    if (!tree) {
        pool->Clear();
        return CHANNEL_ANIM_NOT_FOUND;
    }
    if (kind == 0) {
        c->mSequence.Init(tree, c->mNode.mChannelAnim);
        c->mTransition = &c->mSequence;
    } else {
        c->mTransitionBlend.Init(tree, c->mNode.mChannelAnim, blendLength, false);
        c->mTransition = &c->mTransitionBlend;
    }
    c->mIsTransitioning = 1;
    c->mTransitionTree = pool;
    if (fading && resurrect) c->mNode.Resurrect(params.blendInLength);
    c->mNode.InitForTransition(c->mTransition, params.cycle != 0, params.blendOutFromLastFrame != 0, params.blendOutLength);
    --mNbFreeTrees;
    return CHANNEL_OK;
}

void ChannelAnimatable::CompleteTransition(Channel& c) {
    if (!c.mIsTransitioning) return;
    c.mNode.mChannelAnim = c.mTransition->mToAnim;
    ReturnTree(c.mChannelTree);
    c.mChannelTree = c.mTransitionTree;
    c.mTransitionTree = nullptr;
    c.mTransition = nullptr;
    c.mIsTransitioning = 0;
}

void ChannelAnimatable::UpdateChannelTransitions() {
    if (!mRootChannel) return;
    for (int32_t i = 0; i < mNbActive; ++i) {
        Channel& c = *mChannelDict[i];
        if (c.mIsTransitioning && c.mTransition->TransitionComplete()) CompleteTransition(c);
    }
}

void ChannelAnimatable::RemoveExpiredChannels() {
    if (!mRootChannel) return;
    for (int32_t i = mNbActive; i-- > 0;)
        if (mChannelDict[i]->mNode.ChannelExpired()) RemoveChannel(*mChannelDict[i]);
}

void ChannelAnimatable::RemoveChannel(Channel& c) {
    mFreeChannels[mNbFreeChannels++] = &c;
    ReturnTree(c.mChannelTree);
    if (c.mIsTransitioning) ReturnTree(c.mTransitionTree);
    for (int32_t i = 0; i < mNbActive; ++i)
        if (mChannelDict[i] == &c) {
            for (int32_t j = i + 1; j < mNbActive; ++j) mChannelDict[j - 1] = mChannelDict[j];
            --mNbActive;
            break;
        }
    Channel* parent = c.mParent;
    Channel* base = c.mBase;
    if (!parent) {
        mRootChannel = base;
        if (base) base->mParent = nullptr;
    } else {
        parent->mBase = base;
        parent->mNode.mBaseAnim = base ? &base->mNode : BaseOrBindPose();
        if (base) base->mParent = parent;
    }
    c.Clear();
}

void ChannelAnimatable::AddTime(float dt) {
    UpdateChannelTransitions();
    RemoveExpiredChannels();
    Animatable::AddTime(dt);
}

float ChannelAnimatable::TimeLeftInChannel(const Name36& channel) const {
    const Channel* c = Find(channel);
    return c ? std::max(0.0f, c->mNode.mChannelAnim->GetLength() - c->mNode.mChannelAnim->GetTime()) : 0.0f;
}

void ChannelAnimatable::EndChannelPrematurely(const Name36& channel) {
    if (Channel* c = Find(channel)) c->mNode.BlendOutNow();
}

void ChannelAnimatable::EndChannelPrematurely(const Name36& channel, float length, bool fromLastFrame) {
    if (Channel* c = Find(channel)) c->mNode.BlendOutNow(length, fromLastFrame);
}

void ChannelAnimatable::EndAllChannelsPrematurely() {
    for (int32_t i = 0; i < mNbActive; ++i) mChannelDict[i]->mNode.BlendOutNow();
}

void ChannelAnimatable::EndAllChannelsPrematurely(float length, bool fromLastFrame) {
    for (int32_t i = 0; i < mNbActive; ++i) mChannelDict[i]->mNode.BlendOutNow(length, fromLastFrame);
}

bool ChannelAnimatable::GetChannelInfluence(const Name36& channel, float& out) const {
    const Channel* c = Find(channel);
    if (c) out = c->mNode.mInfluence;
    return c != nullptr;
}

bool ChannelAnimatable::SetChannelInfluence(const Name36& channel, float influence) {
    Channel* c = Find(channel);
    if (c) c->mNode.mInfluence = influence;
    return c != nullptr;
}

}  // namespace Zadivo
