#pragma once
// The animation component of one character: it owns the blend trees the character plays (in a
// store of fixed pools), links a new tree to the playing one with a transition (a timed blend or
// a sequence, from a store of three each), moves everything through time and evaluates the root
// into pose commands or blend-pose tokens. Trees come from its playback data.
//
// A failed PlayAnim or TransitionAnim, and Clear, leave nothing playing: the bind pose is
// evaluated until the next successful PlayAnim.

#include <cstdint>

#include "AnimCommandSystem/CmdLib/AnimCommandSystem.h"
#include "TwMalloc/ICoreAllocator.h"
#include "Zadivo/TreeNodes.h"
#include "scaffold/UCOM.h"

namespace Zadivo {

class BlendPoseBuffer;
class PlaybackData;

enum eAnimLifeTime : uint32_t { TRANSIENT = 0, PERMANENT = 1 };
enum eTransitionPlacement : uint32_t { OVER = 0, UNDER = 1 };
enum eTransType : uint32_t {
    TRANS_TYPE_DEFAULT = 0, TRANS_TYPE_PLAY = 1, TRANS_TYPE_BLEND = 2, TRANS_TYPE_CHANNELBLEND = 3, TRANS_TYPE_SEQUENCE = 4,
};

// A transition request as the behaviours make it.
struct TransitionParams {
    TransitionParams(eTransType type, float length, bool withCurrentFrame, eTransitionPlacement placement,
                     bool channelFromWeights)
        : mTransType(type), mBlendLength(length), mTransPlacement(placement),
          mFlags((withCurrentFrame ? 0x80000000u : 0u) | (channelFromWeights ? 0x40000000u : 0u)) {}
    bool BlendWithCurrentFrame() const { return (mFlags >> 31) != 0; }
    bool UseChannelFromWeights() const { return ((mFlags >> 30) & 1) != 0; }
    eTransType mTransType;
    float mBlendLength;
    eTransitionPlacement mTransPlacement;
    uint32_t mFlags;
};

// A node that links a from side to a to side until it completes.
class Transition : public Animation {
public:
    Animation* mToAnim = nullptr;
    Animation* mFromAnim = nullptr;

    virtual bool TransitionComplete() const = 0;
    virtual float GetTransitionLength() const = 0;
    virtual float GetTransitionTime() const = 0;
    virtual void ResetTransitionTime() = 0;

    float GetLength() const override { return mToAnim->GetLength(); }
    float GetTime() const override { return mToAnim->GetTime(); }
    void SetTime(float t) override { mToAnim->SetTime(t); }
    void SetSpeed(float s) override { mToAnim->SetSpeed(s); }
    void GetAttributes(Attributes& out, uint8_t mask) override { mToAnim->GetAttributes(out, mask); }
    bool GetAttribute(const Util::FastString<30>& n, Attribute& out, uint8_t mask) override {
        return mToAnim->GetAttribute(n, out, mask);
    }
    bool SetAttributes(const SettableAtts& a) override { return mToAnim->SetAttributes(a); }
};

class TransitionBlend final : public Transition {
public:
    NodeKind GetKind() const override { return NodeKind::TransitionBlend; }
    void Init(Animation* to, Animation* from, float length, bool fromCurrentFrame);
    void SetUseChannelBlend(bool use, bool useFromWeights);
    float GetBlend() const;  // 0 the from pose, 1 the to pose
    void AddTime(float dt, AnimProperty* prop) override;
    bool Eval(const tAnimationEvalParams& p, bool push) override;
    void EvalBlendPose(BlendPoseBuffer& buffer) override;
    void GetWeight(float w, Weights& weights) override;
    bool TransitionComplete() const override { return mTime > mTransitionLength; }
    float GetTransitionLength() const override { return mTransitionLength; }
    float GetTransitionTime() const override { return mTime; }
    void ResetTransitionTime() override { mTime = 0.0f; }
    bool UsesChannelBlend() const { return mFlags & kUseChannelBlend; }
    bool BlendsFromCurrentFrame() const { return mFlags & kBlendFromCurrentFrame; }

private:
    static constexpr uint32_t kUseChannelBlend = 1u << 31, kUseFromWeights = 1u << 30, kBlendFromCurrentFrame = 1u << 29;
    float mTransitionLength = 0.0f;
    float mTime = 0.0f;
    uint32_t mFlags = 0;
};

// Plays the from side to its end, then the to side.
class Sequence final : public Transition {
public:
    NodeKind GetKind() const override { return NodeKind::SequenceTransition; }
    void Init(Animation* to, Animation* from);
    void AddTime(float dt, AnimProperty* prop) override;
    bool Eval(const tAnimationEvalParams& p, bool push) override { return Active()->Eval(p, push); }
    void EvalBlendPose(BlendPoseBuffer& buffer) override { Active()->EvalBlendPose(buffer); }
    void GetWeight(float w, Weights& weights) override { Active()->GetWeight(w, weights); }
    void GetAttributes(Attributes& out, uint8_t mask) override { Active()->GetAttributes(out, mask); }
    bool GetAttribute(const Util::FastString<30>& n, Attribute& out, uint8_t mask) override {
        return Active()->GetAttribute(n, out, mask);
    }
    bool SetAttributes(const SettableAtts& atts) override;
    bool TransitionComplete() const override { return mPlayingNewAnim != 0; }
    float GetTransitionLength() const override { return mTransitionTime; }
    float GetTransitionTime() const override;
    void ResetTransitionTime() override {}  // the remaining from-side time is not kept
    bool PlayingNewAnim() const { return mPlayingNewAnim != 0; }

private:
    Animation* Active() const { return mPlayingNewAnim ? mToAnim : mFromAnim; }
    uint8_t mPlayingNewAnim = 0;
    float mTransitionTime = 0.0f;
};

// Up to four pools, each holding one tree.
class TreeStore {
public:
    static constexpr int32_t kMaxTrees = 4;
    bool Resize(uint32_t bytes, int32_t count, uint32_t allocFlags);  // count clamped to 1-4
    void Clear();             // every pool free; contents untouched until handed out
    AnimPool* NewTree();      // the first free pool, emptied; null when none is free
    void Release(const Animation* node);  // the pool holding the node; nothing for a node in none
    int32_t GetMaxNumTrees() const { return mMaxNumTrees; }
    int32_t GetNbFree() const { return mNbFree; }

private:
    AnimPool mCurrTrees[kMaxTrees];
    AnimPool* mFreeList[kMaxTrees] = {};
    int32_t mNbFree = 0;
    int32_t mMaxNumTrees = kMaxTrees;
};

// Blends and sequences, kept in creation order.
class TransitionStore {
public:
    static constexpr int32_t kMax = 3;
    void Resize(int32_t treeCount, int32_t blendCount);
    void Clear();
    TransitionBlend* NewTransitionBlend();  // null when none is free
    Sequence* NewSequence();
    void Release(Transition* t);
    bool IsTransition(const Animation* node) const;
    enum Which { FROM_ANIM = 0, TO_ANIM = 1 };
    Transition* GetParentTransition(const Animation* t, Which& which) const;
    Transition* GetAnExpiredTransition() const;
    Transition* Oldest() const { return mNbTransitions ? mTransitions[0] : nullptr; }
    Transition* Newest() const { return mNbTransitions ? mTransitions[mNbTransitions - 1] : nullptr; }
    TransitionBlend* OldestBlend() const { return mNbBlends ? mBlendsOrdered[0] : nullptr; }
    int32_t GetNbTransitions() const { return mNbTransitions; }
    int32_t GetNbBlends() const { return mNbBlends; }
    int32_t GetMaxNumTrees() const { return mMaxNumTrees; }
    int32_t GetMaxNumTransitionBlends() const { return mMaxNumTransitionBlends; }

private:
    template <typename T> static void Remove(T** list, int32_t& n, const T* item);
    int32_t mMaxNumTrees = 4;
    Transition* mTransitions[kMax] = {};
    int32_t mNbTransitions = 0;
    int32_t mMaxNumTransitionBlends = kMax;
    TransitionBlend mTransitionBlendStore[kMax];
    TransitionBlend* mBlendFree[kMax] = {};
    int32_t mNbBlendFree = 0;
    TransitionBlend* mBlendsOrdered[kMax] = {};
    int32_t mNbBlends = 0;
    Sequence mSequenceStore[kMax];
    Sequence* mSequenceFree[kMax] = {};
    int32_t mNbSequenceFree = 0;
};

// One record per bone of a hierarchy, from the animation category.
template <typename T>
class PoseBufferExt {
public:
    PoseBufferExt() = default;
    ~PoseBufferExt() { Clear(); }
    PoseBufferExt(const PoseBufferExt&) = delete;
    PoseBufferExt& operator=(const PoseBufferExt&) = delete;
    bool Init(const HierarchyData* hierarchy, uint32_t allocFlags);
    void Clear();
    // Copies over this buffer every part of the other's hierarchy that this hierarchy also names.
    void OverrideWith(const PoseBufferExt& other);
    T* Get() { return mPoseBuffer; }
    const T* Get() const { return mPoseBuffer; }
    const HierarchyData* GetHierarchy() const { return mHir; }

private:
    const HierarchyData* mHir = nullptr;
    T* mPoseBuffer = nullptr;
    Qe::Allocator::ICoreAllocator* mAllocator = nullptr;  // the one the buffer came from
};

class IAnimatable : public UCOM::IUnknown {
public:
    explicit IAnimatable(UCOM::Object* owner) : UCOM::IUnknown(owner, &_IName) {}
    static const char* _IName() { return "IAnimatable"; }
};

class Animatable : public IAnimatable {
public:
    Animatable(UCOM::Object* owner, eAnimLifeTime life);
    ~Animatable() override;

    // Pools of `treeBytes` for `treeCount` trees (at most 4), `blendCount` transition blends (at
    // most 3) and a budget of clips that keep fetching. False when the pools could not be had.
    virtual bool Init(PlaybackData* data, DataHeaderSt* bindPose, uint32_t treeBytes, int32_t treeCount,
                      int32_t blendCount, int32_t clipBudget);
    virtual void Clear();
    virtual void DebugDraw() {}
    virtual bool PlayAnim(const Util::FastString<36>& name, float speed, float time);
    virtual bool SequenceAnim(const Util::FastString<36>& name, float speed, float time, eTransitionPlacement placement);
    virtual bool TransitionBlendAnim(const Util::FastString<36>& name, float length, float speed, float time,
                                     bool fromCurrentFrame, eTransitionPlacement placement);
    virtual bool TransitionChannelBlendAnim(const Util::FastString<36>& name, float length, float speed, float time,
                                            bool fromCurrentFrame, eTransitionPlacement placement, bool useFromWeights);
    virtual void AddTime(float dt);
    virtual void TrimLowWeightAnimations();
    virtual Animation* GetBaseAnim() { return mBaseAnim; }
    virtual Animation* GetCurrAnim() { return mBaseAnim; }
    virtual const AnimProperty& GetAnimProp() const { return mAnimProp; }
    virtual bool Transitioning() const { return mTransitionStore.GetNbTransitions() > 0; }
    virtual PlaybackData* GetPlaybackData() const { return mPlaybackData; }
    virtual Animation* GetAnimTree(AnimPool& pool, const Util::FastString<36>& name);
    virtual void AddSettableAtt(const Util::FastString<30>& name, float value, bool isNorm);
    virtual void SetAttributes();
    virtual const Attributes& GetTreeAttrs() const { return mTreeAttrs; }
    virtual bool GetTreeAttr(const Util::FastString<30>& name, Attribute& out) const;
    virtual void SetConstructionAttr(const Util::FastString<30>& key, const Util::FastString<30>& value) {
        mConstructionMap.Set(key, value);
    }
    virtual void RemoveConstructionAttr(const Util::FastString<30>& key) { mConstructionMap.Remove(key); }
    virtual bool HasConstructionAttr(const Util::FastString<30>& key) const { return mConstructionMap.Find(key); }
    // The value a construction attribute has now, or null.
    const Util::FastString<30>* FindConstructionAttr(const Util::FastString<30>& key) const {
        return mConstructionMap.Find(key);
    }
    virtual void ClearConstructionAttrs() { mConstructionMap.Clear(); }
    virtual void ProcessTreeAttrs();
    virtual const HierarchyData* GetHierarchy() const;
    virtual int32_t GetNbBones() const { return mNbBones; }
    // Inside a command set the caller opens and closes; the batch's error bits (0: evaluated).
    virtual uint32_t EvalCurrAnim();
    virtual void EvalBlendPose(BlendPoseBuffer& buffer);
    virtual void UpdateTrajectoryNode() {}
    virtual PoseBufferExt<AnimCmdSys::Matrix>& GetPoseBuffer() { return mPoseBuffer; }
    virtual PoseBufferExt<AnimCmdSys::Matrix>& GetLocalPoseBuffer() { return mLocalPoseBuffer; }
    virtual Animation* AddBindPose(AnimPool& pool, Animation* node);  // null when it does not fit
    virtual void SetBaseAnim(Animation* node) { mBaseAnim = node; }
    virtual float GetBlendCullThresh() const { return 0.0f; }

    // The bind pose's global matrices.
    void GetBindpose(PoseBufferExt<AnimCmdSys::Matrix>& buffer);
    const Util::FastString<36>& GetBaseAnimName() const { return mBaseAnimName; }
    const TransitionStore& GetTransitionStore() const { return mTransitionStore; }
    const TreeStore& GetTreeStore() const { return mTreeStore; }
    const SettableAtts& GetSettableAtts() const { return mSettableAtts; }
    uint32_t AllocFlags() const { return mLife == PERMANENT ? 1u : 0u; }

protected:
    bool TransitionAnim(const Util::FastString<36>& name, float speed, int32_t kind, float length, float time,
                        bool fromCurrentFrame, eTransitionPlacement placement, bool useFromWeights);
    tAnimationEvalParams EvalParams(float thresh) const;
    Pose& BindPoseNode() { return mBindPoseNode; }

private:
    void ClearStores();
    Animation* StartTree(AnimPool& pool, const Util::FastString<36>& name, float speed, float time);
    void ForceTransitionRelease(Transition* t);
    void ReleaseAllTransitions(Animation* node);
    void UpdateTransitions();
    void SetPlaybackData(PlaybackData* data);

    Util::FastString<36> mBaseAnimName;
    PlaybackData* mPlaybackData = nullptr;
    DataHeaderSt* mBindPose = nullptr;
    int32_t mNbBones = 0;
    SettableAtts mSettableAtts;
    Attributes mTreeAttrs;
    AnimCmdSys::SQTExt mTrajectory;
    PoseBufferExt<AnimCmdSys::Matrix> mPoseBuffer, mLocalPoseBuffer;
    Pose mBindPoseNode;
    AnimProperty mAnimProp;
    eAnimLifeTime mLife;
    Animation* mBaseAnim = nullptr;
    ConstructionMap mConstructionMap;
    TreeStore mTreeStore;
    TransitionStore mTransitionStore;
    int32_t mMaxClipsUsedInBlendTree = 0;
    Weights mWeights;  // reused by every trim
};

}  // namespace Zadivo
