#pragma once
// The animation component with channels: named layers that each play a tree of their own over the
// base animation, fade in and out with per-bone weights, and can sequence or blend a new tree in.
// Channels are ordered by priority from the root channel down; every channel's node blends its
// tree over the node of the channel below it, and the lowest over the base animation (or the
// bind pose while nothing plays).

#include <cstdint>

#include "Zadivo/Animatable.h"

namespace Zadivo {

enum eChannelPriority : uint32_t { eChannelPriority_Low = 0, eChannelPriority_Med = 1, eChannelPriority_High = 2 };

enum eChannelStatus : uint32_t {
    CHANNEL_OK = 0,
    CHANNEL_BLENDING_OUT = 1,
    CHANNEL_ALREADY_EXISTS = 2,
    CHANNEL_NONE_FREE = 3,
    CHANNEL_ANIM_NOT_FOUND = 4,
};

struct tChannelParams {
    eChannelPriority priority = eChannelPriority_Low;
    uint8_t cycle = 0;
    uint8_t mirror = 0;
    float playBackSpeed = 1.0f;
    float blendInLength = 0.2f;
    uint8_t blendInToFirstFrame = 0;
    float blendOutLength = 0.2f;
    uint8_t blendOutFromLastFrame = 0;
};

// A channel's tree over what lies below it.
class ChannelBlend final : public Animation {
public:
    NodeKind GetKind() const override { return NodeKind::ChannelBlend; }
    void Init(Animation* base, Animation* channel, float blendInLength, float blendOutLength, bool cycle,
              bool blendInToFirstFrame, bool blendOutFromLastFrame);
    void InitForTransition(Animation* transition, bool cycle, bool blendOutFromLastFrame, float blendOutLength);
    void BlendOutNow();
    void BlendOutNow(float length, bool fromLastFrame);
    void Resurrect(float length);
    bool ChannelExpired() const;

    void AddTime(float dt, AnimProperty* prop) override;
    bool Eval(const tAnimationEvalParams& p, bool push) override;
    void EvalBlendPose(BlendPoseBuffer& buffer) override;
    float GetLength() const override { return mBaseAnim->GetLength(); }
    float GetTime() const override { return mBaseAnim->GetTime(); }
    void SetTime(float t) override { mBaseAnim->SetTime(t); }
    void SetSpeed(float s) override { mBaseAnim->SetSpeed(s), mChannelAnim->SetSpeed(s); }
    void GetWeight(float w, Weights& weights) override;
    void GetAttributes(Attributes& out, uint8_t mask) override { mBaseAnim->GetAttributes(out, mask); }
    bool GetAttribute(const Util::FastString<30>& name, Attribute& out, uint8_t mask) override;
    bool SetAttributes(const SettableAtts& atts) override;

    Animation* mBaseAnim = nullptr;
    Animation* mChannelAnim = nullptr;
    float mBlendCoef = 0.0f;
    float mInfluence = 1.0f;
    float mBlendInTime = 0.0f, mBlendInLength = 0.0f;
    float mBlendOutTime = 0.0f, mBlendOutLength = 0.0f;
    float mResurrectTime = 0.0f, mResurrectLength = 0.0f;

    bool BlendInToFirstFrame() const { return mFlags & kBlendInToFirstFrame; }
    bool BlendOutFromLastFrame() const { return mFlags & kBlendOutFromLastFrame; }
    bool BlendOutEarly() const { return mFlags & kBlendOutEarly; }
    bool Cycle() const { return mFlags & kCycle; }
    bool BlendOut() const { return mFlags & kBlendOut; }
    bool Expired() const { return mFlags & kChannelExpired; }

private:
    static constexpr uint32_t kBlendInToFirstFrame = 1u << 31, kBlendOutFromLastFrame = 1u << 30,
                              kBlendOutEarly = 1u << 29, kCycle = 1u << 28, kBlendOut = 1u << 27,
                              kChannelExpired = 1u << 26;
    void SetFlag(uint32_t f, bool on) { mFlags = on ? (mFlags | f) : (mFlags & ~f); }
    uint32_t mFlags = 0;
};

class IChannelAnimatable : public UCOM::IUnknown {
public:
    explicit IChannelAnimatable(UCOM::Object* owner) : UCOM::IUnknown(owner, &_IName) {}
    static const char* _IName() { return "IChannelAnimatable"; }
};

class ChannelAnimatable : public Animatable, public IChannelAnimatable {
public:
    struct Channel {
        AnimPool* mChannelTree = nullptr;
        AnimPool* mTransitionTree = nullptr;
        ChannelBlend mNode;
        Transition* mTransition = nullptr;
        Sequence mSequence;
        TransitionBlend mTransitionBlend;
        uint8_t mIsTransitioning = 0;
        Channel* mParent = nullptr;
        Channel* mBase = nullptr;
        eChannelPriority mPriority = eChannelPriority_Low;
        Util::FastString<36> mName;
        void Clear();
    };

    ChannelAnimatable(UCOM::Object* owner, eAnimLifeTime life);
    ~ChannelAnimatable() override;

    // Channels and their pools (two per channel, each of `treeBytes` and 20 nodes); false when
    // the memory could not be had (then no channel opens).
    virtual bool InitChannelAnimatable(uint32_t treeBytes, int32_t channelCount);
    virtual void ResetChannelAnimatable();
    virtual eChannelStatus NewChannel(const Util::FastString<36>& channel, const Util::FastString<36>& anim,
                                      tChannelParams params);
    virtual eChannelStatus TransitionTo(const Util::FastString<36>& channel, const Util::FastString<36>& anim,
                                        float blendLength, tChannelParams params, bool resurrect, bool create);
    virtual eChannelStatus SequenceTo(const Util::FastString<36>& channel, const Util::FastString<36>& anim,
                                      tChannelParams params, bool resurrect, bool create);
    virtual bool HasChannel(const Util::FastString<36>& channel) const { return Find(channel) != nullptr; }
    virtual float TimeLeftInChannel(const Util::FastString<36>& channel) const;
    virtual void EndChannelPrematurely(const Util::FastString<36>& channel);
    virtual void EndChannelPrematurely(const Util::FastString<36>& channel, float length, bool fromLastFrame);
    virtual void EndAllChannelsPrematurely();
    virtual void EndAllChannelsPrematurely(float length, bool fromLastFrame);
    virtual bool GetChannelInfluence(const Util::FastString<36>& channel, float& out) const;
    virtual bool SetChannelInfluence(const Util::FastString<36>& channel, float influence);
    virtual void RemoveExpiredChannels();
    virtual void UpdateChannelTransitions();
    virtual void CompleteTransition(Channel& channel);

    void DebugDraw() override {}
    void AddTime(float dt) override;
    Animation* GetCurrAnim() override;
    void SetBaseAnim(Animation* node) override;

    const Channel* GetRootChannel() const { return mRootChannel; }
    Channel* FindChannel(const Util::FastString<36>& name) { return Find(name); }
    int32_t GetNbFreeChannels() const { return mNbFreeChannels; }
    int32_t GetNbFreeTrees() const { return mNbFreeTrees; }

private:
    Channel* Find(const Util::FastString<36>& name) const;
    eChannelStatus StartTransition(const Util::FastString<36>& channel, const Util::FastString<36>& anim,
                                   float blendLength, tChannelParams params, bool resurrect, bool create, int32_t kind);
    // Builds a channel tree (speed, bind pose, mirror) into the last free pool; null when missing.
    Animation* BuildChannelTree(AnimPool& pool, const Util::FastString<36>& anim, const tChannelParams& params);
    Animation* Below(const Channel* c) const;  // what the channel's node blends over
    Animation* BaseOrBindPose();
    void Link(Channel& c);
    void RemoveChannel(Channel& c);
    void ReturnTree(AnimPool* pool);
    void FreeAll();

    Qe::Allocator::ICoreAllocator* mAllocator = nullptr;  // the one the channels came from
    int32_t kMaxChannels = 0;
    int32_t kMaxChannelTreeSize = 0;
    Channel* mChannels = nullptr;
    Channel** mChannelDict = nullptr;  // the active channels, found by name
    int32_t mNbActive = 0;
    Channel** mFreeChannels = nullptr;
    int32_t mNbFreeChannels = 0;
    AnimPool* mTrees = nullptr;
    AnimPool** mFreeTrees = nullptr;
    int32_t mNbFreeTrees = 0;
    Channel* mRootChannel = nullptr;
};

}  // namespace Zadivo
