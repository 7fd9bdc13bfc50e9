#pragma once
// The skater's motion graph: the generic motion graph plus the per-skater state its behaviours and
// conditions share through "ISkaterMotionGraph" (trick data for scoring, push and slide states,
// grab hands, flags and timers, attributes for the physics) and two landing tests that read the
// skater's physics output. Simulation task only.

#include <cstdint>

#include "entitytypes/Intents.h"
#include "entitytypes/MgAttributes.h"
#include "phystypes/AnimOutTrickData.h"
#include "vykmath/Random.h"
#include "vykmotiongraph/MotionGraph.h"
#include "ztmath/Vector.h"

namespace StateGraph {
struct Context;
}
namespace Vyk::Physics {
struct AnimOutPhysIn;
}

namespace Vyk::Skater {

enum kTrickAug : int32_t {
    kTrickAug_FSPowerslide = 0,
    kTrickAug_BSPowerslide = 1,
    kTrickAug_FSRevert = 2,
    kTrickAug_BSRevert = 3,
    kTrickAug_NoseManual = 4,
    kTrickAug_TailManual = 5,
    kTrickAug_Wipeout = 6,
    kTrickAug_Landing = 7,
    kTrickAug_RideIdle = 8,
    kTrickAug_Switching = 9,
};

struct GrabState {
    int32_t mBsHandBusy = 0;
    int32_t mFsHandBusy = 0;
};

struct PushState {
    void Reset() { *this = PushState{}; }
    void GetCurrPushCoefs(float& hStr, float& lStr, float& speed) const {
        hStr = mCurrHStrPushSpeedCoef;
        lStr = mCurrLStrPushSpeedCoef;
        speed = mCurrPushSpeedCoef;
    }
    void GetTargetPushCoefs(float& hStr, float& lStr, float& speed) const {
        hStr = mTargetHStrPushSpeedCoef;
        lStr = mTargetLStrPushSpeedCoef;
        speed = mTargetPushSpeedCoef;
    }
    void SetCurrPushCoefs(float hStr, float lStr, float speed) {
        mCurrHStrPushSpeedCoef = hStr;
        mCurrLStrPushSpeedCoef = lStr;
        mCurrPushSpeedCoef = speed;
    }
    void SetTargetPushCoefs(float hStr, float lStr, float speed) {
        mTargetHStrPushSpeedCoef = hStr;
        mTargetLStrPushSpeedCoef = lStr;
        mTargetPushSpeedCoef = speed;
    }

    float mOutFactor = 0.0f;
    float mCurrPushDv = 0.0f;
    float mCurrHStrPushSpeedCoef = 0.0f;
    float mCurrLStrPushSpeedCoef = 0.0f;
    float mCurrPushSpeedCoef = 0.0f;
    float mTargetHStrPushSpeedCoef = 0.0f;
    float mTargetLStrPushSpeedCoef = 0.0f;
    float mTargetPushSpeedCoef = 0.0f;
    bool mContinuePush = false;
};

struct SlideState {
    void Reset() { *this = SlideState{}; }

    float mTimeSliding = 0.0f;
    bool mCanStartSlide = false;
    bool mShouldLeaveSlide = false;
    bool mGrabSlide = false;
};

struct SlidingState {
    void Reset() { *this = SlidingState{}; }
    void NewSlideReset(bool fromFakie) {
        mLeftSlideState.mTimeSliding = 0.0f;
        mRightSlideState.mTimeSliding = 0.0f;
        mFromFakie = fromFakie;
    }
    // From fakie a slide phase is mirrored and folded into [-0.5, 0.5].
    void AdjustSlideForFakie(float& v) const;

    SlideState mLeftSlideState;
    SlideState mRightSlideState;
    bool mFromFakie = false;
    bool mInCandidateSlidingState = false;
};

class ISkaterMotionGraph : public UCOM::IUnknown {
public:
    using Vector2 = zt::math::fpu::Vector2Template<float>;

    explicit ISkaterMotionGraph(UCOM::Object* owner) : UCOM::IUnknown(owner, &_IName) {}
    static const char* _IName() { return "ISkaterMotionGraph"; }
    ~ISkaterMotionGraph() override = default;

    virtual void SkaterMotionGraphReset() = 0;
    virtual Intents& GetFilteredMotionGraphIntents() = 0;
    virtual const Intents& GetFilteredMotionGraphIntents() const = 0;
    virtual bool AddMgAttribute(const Util::FastString<36>& name, float value) = 0;  // false when full
    virtual const MgAttributes& GetMgAttributes() const = 0;
    virtual void ClearMgAttributes() = 0;
    virtual bool HasTiltToLargeForPreland(const StateGraph::Context& context) const = 0;
    virtual bool IsTimeToPrepareLand(const StateGraph::Context& context) const = 0;
    virtual float GetLastGoodLandingVelocity() const = 0;
    virtual void SetLastGoodLandingVelocity(float v) = 0;
    virtual const GrabState& GetGrabStateReadOnly() const = 0;
    virtual GrabState& GetGrabStateWrite() = 0;
    virtual const PushState& GetPushStateReadOnly() const = 0;
    virtual PushState& GetPushStateWrite() = 0;
    virtual const SlidingState& GetSlidingStateReadOnly() const = 0;
    virtual SlidingState& GetSlidingStateWrite() = 0;
    virtual bool GetApplyingBodyTilt() const = 0;
    virtual void ApplyingBodyTilt(bool on) = 0;
    virtual bool IsAnticipating() const = 0;
    virtual void SetIsAnticipating(bool on) = 0;
    virtual bool IsLanding() const = 0;
    virtual void SetIsLanding(bool on) = 0;
    virtual bool IsManualing() const = 0;
    virtual void SetIsManualing(bool on) = 0;
    virtual bool IsDoingTrick() const = 0;
    virtual void SetIsDoingTrick(bool on) = 0;
    virtual bool IsPowerSliding() const = 0;
    virtual void SetIsPowerSliding(bool on) = 0;
    virtual bool AllowTrick() const = 0;
    virtual void SetAllowTrick(bool on) = 0;
    virtual float TimeSinceKickturn() const = 0;
    virtual void ResetTimeSinceKickturn() = 0;
    virtual void UpdateTimeSinceKickturn(float seconds) = 0;
    virtual float TimeSinceTeleport() const = 0;
    virtual void ResetTimeSinceTeleport() = 0;
    virtual void UpdateTimeSinceTeleport(float seconds) = 0;
    virtual Vector2 GetFootPos(const StateGraph::Context& context, bool rightFoot) const = 0;
    virtual float GetGroundHeadingCosine(const StateGraph::Context& context) const = 0;
    virtual void SetTrickDataAug(int32_t aug) = 0;  // a kTrickAug; others change nothing
    virtual void SetTrickDataGrab(const Util::FastString<36>& name, const Util::FastString<36>& name2, float tweakX,
                                  float tweakY) = 0;
    virtual void SetTrickDataTrick(const Util::FastString<36>& name, const Util::FastString<36>& name2,
                                   const Util::FastString<36>& gesture) = 0;
    virtual int32_t GetRandomInt() = 0;
};

class SkaterMotionGraph : public MotionGraph, public ISkaterMotionGraph {
public:
    SkaterMotionGraph(Entity* entity, int32_t debugLevel, int32_t flushMode);

    void SkaterMotionGraphReset() override;
    Intents& GetFilteredMotionGraphIntents() override { return mFilteredMotionGraphIntents; }
    const Intents& GetFilteredMotionGraphIntents() const override { return mFilteredMotionGraphIntents; }
    bool AddMgAttribute(const Util::FastString<36>& name, float value) override {
        return mMgAttributes.Add({name, value});
    }
    const MgAttributes& GetMgAttributes() const override { return mMgAttributes; }
    void ClearMgAttributes() override { mMgAttributes.Clear(); }
    bool HasTiltToLargeForPreland(const StateGraph::Context& context) const override;
    bool IsTimeToPrepareLand(const StateGraph::Context& context) const override;
    float GetLastGoodLandingVelocity() const override { return mLastGoodLandingVelocity; }
    void SetLastGoodLandingVelocity(float v) override { mLastGoodLandingVelocity = v; }
    const GrabState& GetGrabStateReadOnly() const override { return mGrabState; }
    GrabState& GetGrabStateWrite() override { return mGrabState; }
    const PushState& GetPushStateReadOnly() const override { return mPushState; }
    PushState& GetPushStateWrite() override { return mPushState; }
    const SlidingState& GetSlidingStateReadOnly() const override { return mSlidingState; }
    SlidingState& GetSlidingStateWrite() override { return mSlidingState; }
    bool GetApplyingBodyTilt() const override { return mApplyingBodyTilt; }
    void ApplyingBodyTilt(bool on) override { mApplyingBodyTilt = on; }
    bool IsAnticipating() const override { return mIsAnticipating; }
    void SetIsAnticipating(bool on) override { mIsAnticipating = on; }
    bool IsLanding() const override { return mIsLanding; }
    void SetIsLanding(bool on) override { mIsLanding = on; }
    bool IsManualing() const override { return mIsManualing; }
    void SetIsManualing(bool on) override { mIsManualing = on; }
    bool IsDoingTrick() const override { return mIsDoingTrick; }
    void SetIsDoingTrick(bool on) override { mIsDoingTrick = on; }
    bool IsPowerSliding() const override { return mIsPowerSliding; }
    void SetIsPowerSliding(bool on) override { mIsPowerSliding = on; }
    bool AllowTrick() const override { return mAllowTrick; }
    void SetAllowTrick(bool on) override { mAllowTrick = on; }
    float TimeSinceKickturn() const override { return mTimeSinceKickturn; }
    void ResetTimeSinceKickturn() override { mTimeSinceKickturn = 0.0f; }
    void UpdateTimeSinceKickturn(float seconds) override { mTimeSinceKickturn += seconds; }
    float TimeSinceTeleport() const override { return mTimeSinceTeleport; }
    void ResetTimeSinceTeleport() override { mTimeSinceTeleport = 0.0f; }
    void UpdateTimeSinceTeleport(float seconds) override { mTimeSinceTeleport += seconds; }
    Vector2 GetFootPos(const StateGraph::Context& context, bool rightFoot) const override;
    float GetGroundHeadingCosine(const StateGraph::Context& context) const override;
    // Hands this step's trick data to the physics record and starts the next step's afresh.
    void GetPhysUpdateData(float seconds, Physics::AnimOutPhysIn& record);
    void SetTrickDataAug(int32_t aug) override;
    void SetTrickDataGrab(const Util::FastString<36>& name, const Util::FastString<36>& name2, float tweakX,
                          float tweakY) override;
    void SetTrickDataTrick(const Util::FastString<36>& name, const Util::FastString<36>& name2,
                           const Util::FastString<36>& gesture) override;
    int32_t GetRandomInt() override { return int32_t(mRand.RandValue()); }
    // Starts the generator's sequence afresh from a seed; the skater entity passes its player id.
    void SeedRandom(int32_t seed) { mRand.SetSeed(seed); }

    const Physics::AnimOutTrickData& GetTrickData() const { return mTrickData; }

private:
    Intents mFilteredMotionGraphIntents;
    MgAttributes mMgAttributes;
    float mLastGoodLandingVelocity = 0.0f;
    GrabState mGrabState;
    PushState mPushState;
    SlidingState mSlidingState;
    float mTimeSinceKickturn = 0.0f;
    float mTimeSinceTeleport = 0.0f;  // a reset leaves it
    bool mApplyingBodyTilt = false;
    bool mIsAnticipating = false;
    bool mIsLanding = false;
    bool mIsManualing = false;
    bool mIsDoingTrick = false;
    bool mIsPowerSliding = false;
    bool mAllowTrick = true;
    Physics::AnimOutTrickData mTrickData;
    Random mRand;
};

}  // namespace Vyk::Skater
