#include "entitytypes/SkaterMotionGraph.h"

#include <cmath>

#include "dizov/SingletonHolder.h"
#include "physdata/AnimOutPhysIn.h"
#include "physout/PhysOut.h"
#include "phystypes/IPhysical.h"
#include "phystypes/PhysicsNames.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "scaffold/PointGraphEval.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykstatecore/Nodes.h"

namespace Vyk::Skater {

namespace {

using zt::math::fpu::Dot;
using Vec3 = zt::math::fpu::Vector3Template<float>;

// The physics output of the context's entity, found through its physics interface; null without.
const Physics::PhysOut* PhysOutOf(const StateGraph::Context& context) {
    const Physics::IPhysical* physical = UCOM::QueryInterface<Physics::IPhysical>(
        static_cast<const UCOM::Object*>(context.mEntity));
    return physical ? physical->GetPhysOut() : nullptr;
}

const GlobalAttributeCollection* Tuning() { return dizov::SingletonHolder<GlobalAttributeCollection>::Get(); }

// A tuning value, or 0 when the collection is missing (as the attribute system's default data).
template <typename Instance, typename Read> float Value(const Instance* instance, Read read) {
    return instance ? float(read(*instance)) : 0.0f;
}

}  // namespace

void SlidingState::AdjustSlideForFakie(float& v) const {
    if (!mFromFakie) return;
    v = -v;
    float a = std::fabs(v);
    if (a > 0.5f) a = 1.0f - a;
    v = v >= 0.0f ? a : -a;
}

SkaterMotionGraph::SkaterMotionGraph(Entity* entity, int32_t debugLevel, int32_t flushMode)
    : MotionGraph(entity, StateGraph::HierarchicalController::eDebugLevel(debugLevel),
                  StateGraph::HierarchicalController::eDebugFlushWhen(flushMode)),
      ISkaterMotionGraph(entity) {
    SkaterMotionGraphReset();
}

void SkaterMotionGraph::SkaterMotionGraphReset() {
    mFilteredMotionGraphIntents.Clear();
    mMgAttributes.Clear();
    mGrabState = GrabState{};
    mLastGoodLandingVelocity = 0.0f;
    mPushState.Reset();
    mSlidingState.Reset();
    mTimeSinceKickturn = 0.0f;
    mApplyingBodyTilt = mIsAnticipating = mIsLanding = mIsManualing = mIsDoingTrick = mIsPowerSliding = false;
    mAllowTrick = true;
    mMotionGraphIntents.Clear();
    ClearNextAnimTransOveride();
}

bool SkaterMotionGraph::HasTiltToLargeForPreland(const StateGraph::Context& context) const {
    const Physics::PhysOut* out = PhysOutOf(context);
    if (!out) return false;
    if (out->mAir->mIsTargetingWallRide) return true;
    const GlobalAttributeCollection* tuning = Tuning();
    const float flatY = Value(tuning ? tuning->physics_feet_default : nullptr,
                              [](const Attrib::Gen::physics_feet& a) { return a.flat_landing_normal_y(); });
    if (out->mAir->mLandingNormal.y > flatY) return false;
    const Attrib::Gen::anim_motion* tilt = tuning ? tuning->anim_motion_body_tilt : nullptr;
    const float limit = Value(tilt, [](const Attrib::Gen::anim_motion& a) { return a.preland_tilt_limit(); });
    if (std::fabs(out->mAnimation->mLastAnimTilt.x) > limit) {
        const float rise = Value(tilt, [](const Attrib::Gen::anim_motion& a) { return a.preland_rise_speed(); });
        return out->mSystemReckoning->mCentreOfMassVelocity.y > rise;
    }
    return false;
}

bool SkaterMotionGraph::IsTimeToPrepareLand(const StateGraph::Context& context) const {
    const Physics::PhysOut* out = PhysOutOf(context);
    if (!out || HasTiltToLargeForPreland(context)) return false;
    if (out->mSystemReckoning->mCentreOfMassVelocity.y >= 0.0f || !out->mAir->mIsTrajValid) return false;
    const GlobalAttributeCollection* tuning = Tuning();
    const Attrib::Gen::anim_motion* cog = tuning ? tuning->anim_motion_inair_disttocog : nullptr;
    const float distance = Value(cog, [](const Attrib::Gen::anim_motion& a) { return a.preland_cog_distance(); });
    const float speed = Value(cog, [](const Attrib::Gen::anim_motion& a) { return a.preland_cog_speed(); });
    float curve = 0.0f;
    if (const Attrib::Gen::animation* animation = tuning ? tuning->animation_default : nullptr) {
        const Attrib::Gen::PointGraph8& graph = animation->preland_normal_curve();
        const float y = out->mAir->mTrajCollNormal.y;
        curve = PointGraphEval::Evaluate(8, graph.mX, graph.mY, y < 0.0f ? 0.0f : (y > 1.0f ? 1.0f : y));
    }
    const float lead = (distance - out->mAnimation->mCentreOfMassToDeck) / speed * curve;
    return out->mAir->mTrajCollisionTime < lead;
}

float SkaterMotionGraph::GetGroundHeadingCosine(const StateGraph::Context& context) const {
    const Physics::PhysOut* out = PhysOutOf(context);
    if (!out) return 1.0f;
    const Vec3& v = out->mSkateboardMotion->mDeckVelocity;
    const float lengthSquared = Dot(v, v);
    if (lengthSquared <= 0.001f) return 1.0f;
    Vec3 forward = out->mGround->mGroundTransform.zAxis;
    if (out->mSkateboardMotion->mSkateboardFlipped) forward = -forward;
    return Dot(v / std::sqrt(lengthSquared), forward);
}

ISkaterMotionGraph::Vector2 SkaterMotionGraph::GetFootPos(const StateGraph::Context& context, bool rightFoot) const {
    const Physics::PhysOut* out = PhysOutOf(context);
    if (!out) return Vector2(0.0f, 0.0f);
    const Vec3& foot = rightFoot ? out->mSkeleton->mSkeletonFootRightPos : out->mSkeleton->mSkeletonFootLeftPos;
    const Vec3 offset = foot - out->mSkateboardReckoning->mDeckPosition;
    const Physics::Affine& board = out->mSkateboardReckoning->mTransform;
    Vec3 along = board.zAxis;
    if (out->mSkateboardMotion->mSkateboardFlipped) along = -along;
    return Vector2(Dot(offset, along), Dot(offset, board.yAxis));
}

void SkaterMotionGraph::GetPhysUpdateData(float, Physics::AnimOutPhysIn& record) {
    record.mTrickData = mTrickData;
    mTrickData.Reset();
}

void SkaterMotionGraph::SetTrickDataAug(int32_t aug) {
    Physics::AnimOutTrickData::AnimTrickBits& bits = mTrickData.mAnimTrickBits;
    switch (aug) {
        case kTrickAug_FSPowerslide: mTrickData.mName = Physics::ScoreFSPowerslide; bits.mIsFSPowerslide = 1; break;
        case kTrickAug_BSPowerslide: mTrickData.mName = Physics::ScoreBSPowerslide; bits.mIsBSPowerslide = 1; break;
        case kTrickAug_FSRevert: bits.mIsFSRevert = 1; break;
        case kTrickAug_BSRevert: bits.mIsBSRevert = 1; break;
        case kTrickAug_NoseManual: mTrickData.mName = Physics::ScoreNosemanual; bits.mIsNoseManual = 1; break;
        case kTrickAug_TailManual: mTrickData.mName = Physics::ScoreTailmanual; bits.mIsTailManual = 1; break;
        case kTrickAug_Wipeout: mTrickData.mName = Physics::ScoreWipeout; bits.mIsWipeout = 1; break;
        case kTrickAug_Landing: mTrickData.mName = Physics::ScoreLand; bits.mIsLanding = 1; break;
        case kTrickAug_RideIdle: mTrickData.mName = Physics::ScoreRidingidle; bits.mIsRideIdle = 1; break;
        case kTrickAug_Switching: mTrickData.mName = Physics::ScoreSwitching; bits.mIsSwitching = 1; break;
        default: break;
    }
}

void SkaterMotionGraph::SetTrickDataGrab(const Util::FastString<36>& name, const Util::FastString<36>& name2,
                                         float tweakX, float tweakY) {
    mTrickData.mAnimTrickBits.mIsGrabbing = 1;
    mTrickData.mName = name;
    mTrickData.mName2 = name2;
    mTrickData.mTweakX = tweakX;
    mTrickData.mTweakY = tweakY;
}

void SkaterMotionGraph::SetTrickDataTrick(const Util::FastString<36>& name, const Util::FastString<36>& name2,
                                          const Util::FastString<36>& gesture) {
    mTrickData.mAnimTrickBits.mIsTrick = 1;
    mTrickData.mName = name;
    mTrickData.mName2 = name2;
    mTrickData.mTrickGesture = gesture;
}

}  // namespace Vyk::Skater
