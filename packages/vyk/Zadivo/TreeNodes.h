#pragma once
// Blend-tree nodes built from a database's node chunks. They live in a pool stack and are torn
// down with it; this file holds what building a tree needs of them, evaluation comes on top.

#include <cstdint>

#include "TwMalloc/PoolStack.h"
#include "ZadivoFormat/DataBase.h"

namespace Zadivo {

enum class NodeKind : uint8_t { Clip, PhaseBlend, BlendSpace, Sequence };

class Animation : public Qe::Allocator::PoolStackElement {
public:
    ~Animation() override = default;
    virtual NodeKind GetKind() const = 0;
    virtual float GetLength() const = 0;
    virtual float GetTime() const = 0;
    virtual void SetTime(float t) = 0;
    virtual void SetSpeed(float s) = 0;
};

// Construction attributes that name switches consult: at most six key/value pairs.
class ConstructionMap {
public:
    static constexpr uint32_t kCapacity = 6;
    bool Set(const Util::FastString<30>& key, const Util::FastString<30>& value);  // false when full
    const Util::FastString<30>* Find(const Util::FastString<30>& key) const;
    uint32_t Size() const { return mSize; }

private:
    Util::FastString<30> mKeys[kCapacity], mValues[kCapacity];
    uint32_t mSize = 0;
};

class Clip final : public Animation {
public:
    NodeKind GetKind() const override { return NodeKind::Clip; }
    void Init(DataHeaderSt* header, float speed, float time);
    float FrameToTime(float frame) const { return frame / (mSpeed * mFps * mBaseSpeed); }
    float GetLength() const override { return mLength; }
    float GetTime() const override { return mTime < mLength ? mTime : mLength; }
    void SetTime(float t) override { mTime = mOldTime = t, mNumLoops = 0; }
    void SetSpeed(float s) override;
    DataHeaderSt* GetHeader() const { return mClipHeader; }
    bool IsLooping() const { return mLoopingAnim != 0; }

private:
    float mDebugPrintOldTime = 0.0f;
    int32_t mDebugPrintNumLoops = 0;
    DataHeaderSt* mClipHeader = nullptr;
    float mSpeed = 1.0f, mLength = 0.0f, mTime = 0.0f, mOldTime = 0.0f;
    int32_t mNumLoops = 0;
    float mNbFrames = 0.0f;
    uint8_t mLoopingAnim = 0;
    float mFps = 30.0f, mBaseSpeed = 1.0f;
    uint8_t mTrimmed = 0;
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
    float GetLength() const override { return mLength; }
    float GetTime() const override { return mTime; }
    void SetTime(float t) override;
    void SetSpeed(float s) override;
    const Util::FastString<30>& GetAttributeName() const { return mAttributeName; }
    uint32_t GetNbChildren() const { return mNbChildren; }
    Animation* GetChild(uint32_t i) const { return i < mNbChildren ? mChildren[i]._Animation : nullptr; }

private:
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

class BlendSpace final : public Animation {
public:
    ~BlendSpace() override;
    NodeKind GetKind() const override { return NodeKind::BlendSpace; }
    bool Init(DataHeaderSt* header);  // false when its clip table could not be had
    void SetClip(uint32_t i, Animation* clip);
    Animation* GetClip(uint32_t i) const { return i < mNbClips ? mClips[i] : nullptr; }
    uint32_t GetNbClips() const { return mNbClips; }
    float GetLength() const override { return 1.0f; }
    float GetTime() const override { return mTime; }
    void SetTime(float t) override { mTime = t; }
    void SetSpeed(float s) override;

private:
    DataHeaderSt* mHeader = nullptr;
    const BlendSpaceData* mBSD = nullptr;
    Animation** mClips = nullptr;
    uint32_t mNbClips = 0;
    float mTime = 0.0f;
    uint8_t mTrimmed = 0;
};

class SequenceNode final : public Animation {
public:
    NodeKind GetKind() const override { return NodeKind::Sequence; }
    bool SequenceChild(Animation* child);  // false past kMaxSequenceChildren
    void SetLooping(bool looping) { mIsSequenceLooping = looping; }
    bool IsLooping() const { return mIsSequenceLooping; }
    float GetLength() const override { return Selected() ? Selected()->GetLength() : 0.0f; }
    float GetTime() const override { return Selected() ? Selected()->GetTime() : 0.0f; }
    void SetTime(float t) override {
        if (Selected()) Selected()->SetTime(t);
    }
    void SetSpeed(float s) override;
    uint32_t GetNbChildren() const { return mNbChildren; }
    Animation* GetChild(uint32_t i) const { return i < mNbChildren ? mChildren[i] : nullptr; }

private:
    Animation* Selected() const { return mSelected < mNbChildren ? mChildren[mSelected] : nullptr; }
    Animation* mChildren[kMaxSequenceChildren] = {};
    uint32_t mNbChildren = 0;
    uint32_t mSelected = 0, mNext = 1;
    bool mIsSequenceLooping = false, mIsTransitioning = false, mIsDtInit = false;
    float mSpeed = 1.0f;
};

}  // namespace Zadivo
