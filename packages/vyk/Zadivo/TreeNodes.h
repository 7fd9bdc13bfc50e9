#pragma once
// Blend-tree nodes. Every node keeps one contract (time, pose commands, blend-pose tokens,
// weights for trimming, attributes up and settable attributes down); nodes live in a pool stack
// and are torn down with it. Clips, stored poses, caller poses, additions and mirrors are the
// leaves and modifiers; sequences, phase blends and blend spaces the compound kinds that the
// database's node chunks describe.

#include <cstdint>
#include <vector>

#include "AnimCommandSystem/CmdLib/AnimCommandSystem.h"
#include "TwMalloc/PoolStack.h"
#include "Zadivo/Attribute.h"
#include "ZadivoFormat/DataBase.h"

namespace Zadivo {

class BlendPoseBuffer;
class FetchSys;

enum class NodeKind : uint8_t {
    Clip, PhaseBlend, BlendSpace, Sequence, Pose, SetSQT, AddSQT, Mirror,
    TransitionBlend, SequenceTransition, ChannelBlend,
};

struct AnimProperty {
    uint8_t mIsPlaying = 0;
    uint8_t mHasExpiredOrLooped = 0;
    float mHasExpiredOrLoopedByTime = -1.0f;  // by how much the end was passed
    float mTimeToExpireOrLoop = -1.0f;        // time left to the end
    void Reset() { *this = AnimProperty(); }
};

struct tAnimationEvalParams {
    tAnimationEvalParams(AnimCmdSys::AnimCommandSystem* acs, FetchSys* fetch, bool updateOldTime, float thresh)
        : ACS(acs), FetchSystem(fetch), UpdateOldTime(updateOldTime ? 1 : 0), BlendCullThresh(thresh) {}
    AnimCmdSys::AnimCommandSystem* ACS;
    FetchSys* FetchSystem;
    uint8_t UpdateOldTime;  // clips close their interval after evaluating
    AnimCmdSys::ACSFetchMode BlendFrames = AnimCmdSys::ALL_FETCHES;
    float BlendCullThresh;
};

class Animation;

struct WeightPointer {
    float _Value = 0.0f;
    Animation* _Animation = nullptr;
    Util::FastString<36> _Name;
};
// Reserved for 32 leaves by its owner; grows past that.
using Weights = std::vector<WeightPointer>;

class Animation : public Qe::Allocator::PoolStackElement {
public:
    ~Animation() override = default;
    virtual NodeKind GetKind() const = 0;
    virtual void Reset() {}
    virtual void AddTime(float dt, AnimProperty* prop) = 0;            // reports expiry in prop
    virtual bool Eval(const tAnimationEvalParams& p, bool push) = 0;   // true: one more pose on the stack
    virtual void EvalBlendPose(BlendPoseBuffer& buffer) = 0;
    virtual float GetLength() const = 0;                              // seconds
    virtual float GetTime() const = 0;
    virtual void SetTime(float t) = 0;
    virtual void SetSpeed(float s) = 0;
    virtual void GetWeight(float w, Weights& weights) = 0;             // one entry per trimmable leaf
    virtual void Trim() {}
    virtual void ResetPerFrameData() {}
    virtual void GetAttributes(Attributes& out, uint8_t mask) = 0;
    virtual bool GetAttribute(const Util::FastString<30>& name, Attribute& out, uint8_t mask) = 0;
    virtual bool SetAttributes(const SettableAtts& atts) = 0;          // true when something changed
    virtual bool IsTrimmed() const { return false; }

    uint8_t mWasEvaluated = 0;
};

// Construction attributes that name switches consult: at most six key/value pairs.
class ConstructionMap {
public:
    static constexpr uint32_t kCapacity = 6;
    bool Set(const Util::FastString<30>& key, const Util::FastString<30>& value);  // false when full
    const Util::FastString<30>* Find(const Util::FastString<30>& key) const;
    void Remove(const Util::FastString<30>& key);
    void Clear() { mSize = 0; }
    uint32_t Size() const { return mSize; }

private:
    Util::FastString<30> mKeys[kCapacity], mValues[kCapacity];
    uint32_t mSize = 0;
};

// Length / divisor, 0 when the divisor is not positive: every phase and ratio goes through this.
inline float Ratio(float length, float divisor) { return divisor > 0.0f ? length / divisor : 0.0f; }

// A leaf that trimming may stop from fetching until it reports a weight again.
class TrimmableNode : public Animation {
public:
    void Trim() override { mTrimmed = 1; }
    void ResetPerFrameData() override { mTrimmed = 0; }
    bool IsTrimmed() const override { return mTrimmed != 0; }

protected:
    uint8_t mTrimmed = 0;
};

class Clip final : public TrimmableNode {
public:
    NodeKind GetKind() const override { return NodeKind::Clip; }
    void Init(DataHeaderSt* header, float speed, float time);
    float FrameToTime(float frame) const;
    void AddTime(float dt, AnimProperty* prop) override;
    bool Eval(const tAnimationEvalParams& p, bool push) override;
    void EvalBlendPose(BlendPoseBuffer& buffer) override;
    float GetLength() const override { return mLength; }
    float GetTime() const override { return mTime < mLength ? mTime : mLength; }
    void SetTime(float t) override { mTime = mOldTime = t, mNumLoops = 0; }
    void SetSpeed(float s) override;  // 0 or not finite: refused, the old speed stays
    void Reset() override { mNumLoops = 0, mTime = mOldTime = 0.0f; }
    void GetWeight(float w, Weights& weights) override;
    void GetAttributes(Attributes& out, uint8_t mask) override;
    bool GetAttribute(const Util::FastString<30>& name, Attribute& out, uint8_t mask) override;
    bool SetAttributes(const SettableAtts&) override { return false; }
    uint8_t GetAttributeStatus(const AttributeHeader_& record) const;

    DataHeaderSt* GetHeader() const { return mClipHeader; }
    bool IsLooping() const { return mLoopingAnim != 0; }
    float GetSpeed() const { return mSpeed; }
    float GetRawTime() const { return mTime; }
    float GetOldTime() const { return mOldTime; }
    int32_t GetNumLoops() const { return mNumLoops; }
    // For tests of the attribute windows: the interval the next evaluation closes.
    void SetInterval(float oldTime, float time, int32_t loops) { mOldTime = oldTime, mTime = time, mNumLoops = loops; }

private:
    const AnimationData* Data() const;

    DataHeaderSt* mClipHeader = nullptr;
    float mSpeed = 1.0f, mLength = 0.0f, mTime = 0.0f, mOldTime = 0.0f;
    int32_t mNumLoops = 0;
    float mNbFrames = 0.0f;
    uint8_t mLoopingAnim = 0;
    float mFps = 30.0f, mBaseSpeed = 1.0f;
};

// A leaf that holds still: no time, no length, no weight, no attributes.
class StillNode : public Animation {
public:
    void AddTime(float, AnimProperty*) override {}
    void EvalBlendPose(BlendPoseBuffer&) override {}
    float GetLength() const override { return 0.0f; }
    float GetTime() const override { return 0.0f; }
    void SetTime(float) override {}
    void SetSpeed(float) override {}
    void GetWeight(float, Weights&) override {}
    void GetAttributes(Attributes&, uint8_t) override {}
    bool GetAttribute(const Util::FastString<30>&, Attribute&, uint8_t) override { return false; }
};

// A stored pose of a database.
class Pose final : public StillNode {
public:
    explicit Pose(DataHeaderSt* header = nullptr) : mPoseHeader(header) {}
    NodeKind GetKind() const override { return NodeKind::Pose; }
    void SetHeader(DataHeaderSt* header) { mPoseHeader = header; }
    DataHeaderSt* GetHeader() const { return mPoseHeader; }
    bool Eval(const tAnimationEvalParams& p, bool push) override;
    bool SetAttributes(const SettableAtts&) override { return false; }

private:
    DataHeaderSt* mPoseHeader;
};

// A pose the caller keeps, one record per bone.
class SetSQT final : public StillNode {
public:
    explicit SetSQT(const AnimCmdSys::SQTExt* sqts) : mSqts(sqts) {}
    NodeKind GetKind() const override { return NodeKind::SetSQT; }
    bool Eval(const tAnimationEvalParams& p, bool push) override;
    bool SetAttributes(const SettableAtts&) override { return true; }

private:
    const AnimCmdSys::SQTExt* mSqts;
};

// Operand A added onto operand B; time, attributes and channel weights follow the motion operand.
class AddSQT final : public Animation {
public:
    NodeKind GetKind() const override { return NodeKind::AddSQT; }
    void Init(Animation* a, Animation* b, uint32_t motionOperand);  // non-zero: B moves
    void AddTime(float dt, AnimProperty* prop) override { mMotionOperand->AddTime(dt, prop); }
    bool Eval(const tAnimationEvalParams& p, bool push) override;
    void EvalBlendPose(BlendPoseBuffer& buffer) override;
    float GetLength() const override { return mMotionOperand->GetLength(); }
    float GetTime() const override { return mMotionOperand->GetTime(); }
    void SetTime(float t) override { mOperandA->SetTime(t), mOperandB->SetTime(t); }
    void SetSpeed(float s) override { mOperandA->SetSpeed(s), mOperandB->SetSpeed(s); }
    void GetWeight(float w, Weights& weights) override { mMotionOperand->GetWeight(w, weights); }
    void GetAttributes(Attributes& out, uint8_t mask) override { mMotionOperand->GetAttributes(out, mask); }
    bool GetAttribute(const Util::FastString<30>& n, Attribute& out, uint8_t mask) override {
        return mMotionOperand->GetAttribute(n, out, mask);
    }
    bool SetAttributes(const SettableAtts& a) override { return mMotionOperand->SetAttributes(a); }
    Animation* GetOperandA() const { return mOperandA; }
    Animation* GetOperandB() const { return mOperandB; }

private:
    Animation* mOperandA = nullptr;
    Animation* mOperandB = nullptr;
    Animation* mMotionOperand = nullptr;
};

class Mirror final : public Animation {
public:
    Mirror(const HierarchyData* hierarchy, Animation* child, AnimCmdSys::TrajectoryUse use)
        : mHierarchy(hierarchy), mChild(child), mUseTraj(use) {}
    NodeKind GetKind() const override { return NodeKind::Mirror; }
    void AddTime(float dt, AnimProperty* prop) override { mChild->AddTime(dt, prop); }
    bool Eval(const tAnimationEvalParams& p, bool push) override;
    void EvalBlendPose(BlendPoseBuffer& buffer) override;
    float GetLength() const override { return mChild->GetLength(); }
    float GetTime() const override { return mChild->GetTime(); }
    void SetTime(float t) override { mChild->SetTime(t); }
    void SetSpeed(float s) override { mChild->SetSpeed(s); }
    void GetWeight(float w, Weights& weights) override { mChild->GetWeight(w, weights); }
    void GetAttributes(Attributes& out, uint8_t mask) override;
    bool GetAttribute(const Util::FastString<30>& name, Attribute& out, uint8_t mask) override;
    bool SetAttributes(const SettableAtts& a) override { return mChild->SetAttributes(a); }
    Animation* GetChild() const { return mChild; }

private:
    const HierarchyData* mHierarchy;
    Animation* mChild;
    AnimCmdSys::TrajectoryUse mUseTraj;
};

class PhaseBlend final : public Animation {
public:
    static constexpr uint32_t kMaxChildren = 16;  // the child names that fit one node
    struct ValuePointer {
        float _Value = 0.0f;
        Animation* _Animation = nullptr;
    };

    explicit PhaseBlend(const Util::FastString<30>& attribute) : mAttributeName(attribute) {}
    NodeKind GetKind() const override { return NodeKind::PhaseBlend; }
    bool AddChild(Animation* child);  // false when full
    void AddTime(float dt, AnimProperty* prop) override;
    bool Eval(const tAnimationEvalParams& p, bool push) override;
    void EvalBlendPose(BlendPoseBuffer& buffer) override;
    float GetLength() const override { return mLength; }
    float GetTime() const override { return mTime; }
    void SetTime(float t) override;
    void SetSpeed(float s) override;
    void GetWeight(float w, Weights& weights) override;
    void GetAttributes(Attributes& out, uint8_t mask) override;
    bool GetAttribute(const Util::FastString<30>& name, Attribute& out, uint8_t mask) override;
    bool SetAttributes(const SettableAtts& atts) override;

    const Util::FastString<30>& GetAttributeName() const { return mAttributeName; }
    uint32_t GetNbChildren() const { return mNbChildren; }
    Animation* GetChild(uint32_t i) const { return i < mNbChildren ? mChildren[i]._Animation : nullptr; }
    Animation* GetChild1() const { return mChild1; }
    Animation* GetChild2() const { return mChild2; }
    float GetBlendCoef() const { return mBlendCoef; }
    // The eased weight of child 2 for a culling threshold.
    float EasedWeight(float thresh, float* x = nullptr) const;

private:
    void UpdateLength();

    Util::FastString<30> mAttributeName;
    float mBlendCoef = 0.0f;
    float mLastAttVal = 3.4028235e38f;
    float mTime = 0.0f, mLength = 0.0f, mCurrBlendCullThresh = 0.0f;
    Animation* mChild1 = nullptr;
    Animation* mChild2 = nullptr;
    bool mLastAttIsNorm = true;
    ValuePointer mChildren[kMaxChildren];
    uint32_t mNbChildren = 0;
};

// A vector of coordinates on a blend space's scratch stack.
struct NVector {
    uint32_t mNbCoords;
    float* Coords() { return reinterpret_cast<float*>(this + 1); }
    const float* Coords() const { return reinterpret_cast<const float*>(this + 1); }
};

class NVectorStack {
public:
    static constexpr uint32_t kBytes = 200;
    static constexpr uint32_t Cost(uint32_t n) { return 4 + 4 * n; }
    NVector* PushNVector(uint32_t n);  // zero-filled; null when it does not fit
    void Pop(uint32_t n) { mLocation -= Cost(n); }

private:
    alignas(4) uint8_t mPool[kBytes] = {};
    uint32_t mLocation = 0;
};

class BlendSpace final : public TrimmableNode {
public:
    static constexpr uint32_t kMaxDimensions = 3;  // NBlend takes at most four operands

    ~BlendSpace() override;
    NodeKind GetKind() const override { return NodeKind::BlendSpace; }
    // False when the chunk's first volume set is unusable (no volume, more than three dimensions,
    // tables outside the chunk, rows shorter than a vertex) or its working storage could not be had.
    bool Init(DataHeaderSt* header);
    void SetClip(uint32_t i, Animation* clip);
    Animation* GetClip(uint32_t i) const { return i < mNbClips ? mClips[i] : nullptr; }
    uint32_t GetNbClips() const { return mNbClips; }
    void AddTime(float dt, AnimProperty* prop) override;
    bool Eval(const tAnimationEvalParams& p, bool push) override;
    void EvalBlendPose(BlendPoseBuffer& buffer) override;
    float GetLength() const override;
    float GetTime() const override { return mTime; }
    void SetTime(float t) override;
    void SetSpeed(float s) override;
    void GetWeight(float w, Weights& weights) override;
    void GetAttributes(Attributes& out, uint8_t mask) override;
    bool GetAttribute(const Util::FastString<30>& name, Attribute& out, uint8_t mask) override;
    bool SetAttributes(const SettableAtts& atts) override;

    uint32_t GetNbDimensions() const { return mDims; }
    uint32_t GetCurrentVolume() const { return mCurrentVolume; }
    float GetBlendCoef(uint32_t k) const { return k <= mDims ? mBlendcoefs->Coords()[k] : 0.0f; }
    Animation* VertexClip(uint32_t k) const;  // null when the database lacks it

private:
    const uint8_t* Volume(uint32_t v) const;
    const float* Row(const uint8_t* volume, uint32_t k, float* scratch) const;
    float SolveVolume(const uint8_t* volume, NVector& b) const;
    void UpdateParametrisation();

    Qe::Allocator::ICoreAllocator* mAllocator = nullptr;  // the one its storage came from
    DataHeaderSt* mHeader = nullptr;
    const BlendSpaceData* mBSD = nullptr;
    const uint8_t* mCurrentVolumeSet = nullptr;
    uint32_t mCurrentVolume = 0;
    uint32_t mDims = 0, mNbVolumes = 0;
    AnimProperty* mAnimProperties = nullptr;
    NVectorStack* mVectorStack = nullptr;
    NVector* mBlendcoefs = nullptr;
    NVector* mAttributes = nullptr;
    Animation** mClips = nullptr;
    uint32_t mNbClips = 0;
    float mTime = 0.0f;
};

class SequenceNode final : public Animation {
public:
    NodeKind GetKind() const override { return NodeKind::Sequence; }
    bool SequenceChild(Animation* child);  // false past kMaxSequenceChildren
    void SetLooping(bool looping) { mIsSequenceLooping = looping; }
    bool IsLooping() const { return mIsSequenceLooping; }
    void AddTime(float dt, AnimProperty* prop) override;
    bool Eval(const tAnimationEvalParams& p, bool push) override;
    void EvalBlendPose(BlendPoseBuffer& buffer) override;
    float GetLength() const override { return Selected() ? Selected()->GetLength() : 0.0f; }
    float GetTime() const override { return Selected() ? Selected()->GetTime() : 0.0f; }
    void SetTime(float t) override {
        if (Selected()) Selected()->SetTime(t);
    }
    void SetSpeed(float s) override;
    void GetWeight(float w, Weights& weights) override {
        if (Selected()) Selected()->GetWeight(w, weights);
    }
    void GetAttributes(Attributes& out, uint8_t mask) override;
    bool GetAttribute(const Util::FastString<30>& name, Attribute& out, uint8_t mask) override {
        return Selected() && Selected()->GetAttribute(name, out, mask);
    }
    bool SetAttributes(const SettableAtts& atts) override;

    uint32_t GetNbChildren() const { return mNbChildren; }
    Animation* GetChild(uint32_t i) const { return i < mNbChildren ? mChildren[i] : nullptr; }
    uint32_t GetSelected() const { return mSelected; }
    uint32_t GetNext() const { return mNext; }

private:
    float Window() const { return mSpeed > 0.0f ? (1.0f / 30.0f) / mSpeed : 1.0f / 30.0f; }  // the next child's pre-roll
    Animation* Selected() const { return mSelected < mNbChildren ? mChildren[mSelected] : nullptr; }
    Animation* Next() const { return mNext < mNbChildren ? mChildren[mNext] : nullptr; }
    Animation* mChildren[kMaxSequenceChildren] = {};
    uint32_t mNbChildren = 0;
    uint32_t mSelected = 0, mNext = 1;
    bool mIsSequenceLooping = false, mIsTransitioning = false, mIsDtInit = false;
    float mSpeed = 1.0f;
};

}  // namespace Zadivo
