#include "physskateboard/Skateboard.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "physdata/ProcessedPhysIn.h"
#include "physout/PhysOut.h"
#include "physskateboard/SkateboardMath.h"
#include "physsystems/Pumping.h"
#include "physsystems/Reckoning.h"
#include "platform/os/OSReport.h"
#include "scaffold/SyncLog.h"
#include "ztphysics_base/physics/RigidBody.h"

namespace Vyk::Physics {

namespace fpu = zt::math::fpu;
using namespace BoardMath;
using Quat = Skateboard::Quat;

namespace {

constexpr float kStep = 1.0f / 60.0f;

// Running out of physics memory for the board's own objects is fatal, as for the records.
template <typename T, typename... Args> T* NewPhysics(const char* tag, Args&&... args) {
    T* object = new (dizov::kMemCategory_Physics, tag, 0) T(static_cast<Args&&>(args)...);
    if (!object) OSPanic(__FILE__, __LINE__, "skateboard: no memory for %s", tag);
    return object;
}

float QuatAngle(const Quat& q) {
    Vec3 axis;
    float angle;
    const float w = std::clamp(q.w, -1.0f, 1.0f);
    fpu::AxisAngleFromQuaternion(Quat(q.x, q.y, q.z, w), axis, angle);
    return fpu::NormalizeAngle(angle);
}

}  // namespace

Skateboard::Skateboard(IPhysical* physical, Entity* owner, IIsland& island, const ProcessedPhysIn* input,
                       Reckoning* reckoning, Pumping* pumping, const Mat& initialTransform)
    : Skateboard(physical, owner, island, input, reckoning, pumping, initialTransform, SkateboardTuningFromAttributes()) {}

Skateboard::Skateboard(IPhysical*, Entity* owner, IIsland& island, const ProcessedPhysIn* input, Reckoning* reckoning,
                       Pumping* pumping, const Mat& initialTransform, const SkateboardTuning& tuning)
    : mTuning(tuning),
      mIsland(&island),
      mOwnerEntity(owner),
      mEffectiveTransform(Identity()),
      mReckoning(reckoning),
      mPumping(pumping),
      mProcessedPhysIn(input) {
    mSpeedWobble = NewPhysics<SpeedWobble>("SpeedWobble");
    BuildBody(initialTransform);
    ResetForces();
}

Skateboard::~Skateboard() {
    dizov::Delete(mSpeedWobble);
    dizov::Delete(mSkateboardBody);
}

void Skateboard::BuildBody(const Mat& transform) {
    mSkateboardBody = NewPhysics<SkateboardBody>("SkateboardBody", this, mOwnerEntity, *mIsland, mTuning, transform);
    mSkateboardBody->mRemainOnReset = true;
    mDeckRigidBody = mSkateboardBody->GetRigidBody(kDeckPart);
}

void Skateboard::Reload() {
    Mat t = GetTransform();
    if (t.yAxis.y < 0.0f) {
        t = fpu::Matrix44AffineFromZRotationAngle(kPi) * t;
        t.wAxis.y += 0.4f;
    }
    Reload(t);
}

void Skateboard::Reload(const Mat& transform) {
    dizov::Delete(mSkateboardBody);
    mSkateboardBody = nullptr;
    mDeckRigidBody = nullptr;
    BuildBody(transform);
}

Skateboard::Mat Skateboard::GetTransform() const { return mSkateboardBody->GetPosition(kDeckPart); }

Skateboard::Vec3 Skateboard::GetDeckVelocity() const { return mDeckRigidBody ? mDeckRigidBody->mVel : Zero(); }

Skateboard::Mat Skateboard::GetEffectiveTransform() const {
    Mat t = GetTransform();
    if (mProcessedPhysIn && mProcessedPhysIn->mSkateboardFlipped) t.xAxis = -t.xAxis, t.zAxis = -t.zAxis;
    return t;
}

Skateboard::Mat Skateboard::BlendToAnimatedBoard(const Mat& animated, bool onGround) {
    const float a = std::fabs(QuatAngle(mSkateboardErrorQuat));
    const AirStatesBoardTuning& t = mTuning.mAirStates;
    const float w = onGround ? t.mGroundBoardErrorBlendGraph.Evaluate(a) : t.mBoardErrorBlendGraph.Evaluate(a);
    if (w >= 0.95f) {
        mPhysicsErrorBlending = false;
        return animated;
    }
    mSkateboardErrorQuat = fpu::SLerp(mSkateboardErrorQuat, Quat(0.0f, 0.0f, 0.0f, 1.0f), w);
    return Mat(mSkateboardErrorQuat, Zero()) * animated;
}

void Skateboard::UpdatePrePhysics() {
    mSkateboardBody->DoWheelLineTest(mReckoning ? mReckoning->GetUpVector() : Vec3(0.0f, 1.0f, 0.0f));
    ApplyForces();
}

void Skateboard::StoreForceDisplacement() {
    const float h = kStep;
    mExpectedDisplacement = mDeckRigidBody ? mDeckRigidBody->mVel * h + mDeckRigidBody->mForce * (h * h) : Zero();
}

int Skateboard::UpdatePostPhysics() {
    int result = 0;
    if (mSkateboardBody->IsBadData()) {
        mWantsRespawn = true;
        mSkateboardBody->InitializeTransforms();
        TeleportReset(mProcessedPhysIn ? mProcessedPhysIn->mDeckTransform : Identity());
        result = 2;
    } else if (HasAcceleratedStrangely()) {
        mSkateboardBody->InitializeTransforms();
        TeleportReset(mProcessedPhysIn ? mProcessedPhysIn->mEffectiveTransform : Identity());
        mSkateboardBody->SetVelocity(Zero());
        mSkateboardBody->SetDeckAngularVelocity(Zero());
        result = 1;
    } else {
        const Vec3 up = mReckoning ? mReckoning->GetUpVector() : Vec3(0.0f, 1.0f, 0.0f);
        mSkateboardBody->UpdatePostPhysics(up, mProcessedPhysIn ? mProcessedPhysIn->mTimeDelta : kStep);
        UpdateUpVector();
    }
    ResetForces();
    return result;
}

bool Skateboard::HasAcceleratedStrangely() const {
    return GetDeckVelocity().y > 25.0f && mProcessedPhysIn && mProcessedPhysIn->mVelocity.y < 5.0f;
}

void Skateboard::UpdateUpVector() {
    const SkateboardBody::CollisionInfo& c = mSkateboardBody->GetCollisionInfo();
    if (c.numWheelsInContact == 0) {
        mContactAcceleration = Zero();
        return;
    }
    const Vec3 gravity(0.0f, mTuning.mGravityY, 0.0f);
    Vec3 sum = Zero();
    uint32_t touching = 0;
    for (uint32_t k = 0; k < kBoardWheelCount; ++k)
        if (c.inContact[k]) sum += c.acceleration[k] - gravity, ++touching;
    // What the ground pushes with, per wheel that touches; its direction is the target.
    mContactAcceleration = sum * (1.0f / float(touching));
    const Vec3 t = Unit(sum);
    const BoardReckoningTuning& r = mTuning.mReckoning;
    mUpVectorDynamicSpeed *= r.mUpVectorDynamicDamping;
    Vec3 d = (t - mUpVectorDynamic) * r.mUpVectorDynamicSpring;
    const float speed = mProcessedPhysIn ? std::fabs(mProcessedPhysIn->mSurfaceSpeed) : 0.0f;
    const float scaled = TuningRatio(speed, r.mUpVectorDynamicSpeedScale, "UpVectorDynamicSpeedScale");
    const float m = std::max(r.mUpVectorDynamicMaxStep * r.mUpVectorDynamicStepGraph.Evaluate(scaled), 0.0f);
    const float len = fpu::Magnitude(d);
    if (len > m) d = len > 0.0f ? d * (m / len) : d;
    mUpVectorDynamicSpeed += d;
    const Vec3 next = Unit(mUpVectorDynamic + mUpVectorDynamicSpeed);
    if (Finite(next) && fpu::MagnitudeSquared(next) > 0.0f) mUpVectorDynamic = next;
    mAverageGroundNormal = c.averageGroundNormal;
}

Skateboard::Vec3 Skateboard::CalculateGroundPos() const {
    const Mat ground = mReckoning ? mReckoning->GetGroundTransform() : Identity();
    const Mat inv = fpu::Inverse(ground);
    Vec3 sum = Zero();
    float lowest = 0.0f;
    for (uint32_t k = 0; k < kBoardWheelCount; ++k) {
        const Vec3 p = fpu::TransformPoint(mSkateboardBody->GetPartTransform(k).wAxis, inv);
        sum += p;
        lowest = k == 0 ? p.y : std::min(lowest, p.y);
    }
    sum = sum * 0.25f;
    sum.y = lowest;
    return fpu::TransformPoint(sum, ground);
}

void Skateboard::FillPhysOut(PhysOut* out) {
    if (!out || !mProcessedPhysIn) return;
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    const SkateboardBody& B = *mSkateboardBody;
    const SkateboardBody::CollisionInfo& c = B.GetCollisionInfo();
    const Mat E = GetEffectiveTransform();
    const Vec3 v = GetDeckVelocity();
    const Vec3 deckPos = mDeckRigidBody ? mDeckRigidBody->mCom : Zero();

    PhysOut_SkateboardReckoning& r = *out->mSkateboardReckoning;
    r.mTransform = GetTransform();
    r.mEffectiveTransform = E;
    r.mDeckNoseDir = E.zAxis;
    r.mVelDirection = E.zAxis * (fpu::Dot(E.zAxis, v) >= -0.0001f ? 1.0f : -1.0f);
    r.mSkaterLookDirection = E.xAxis * (in.mAnimLeftRightFlip ? 1.0f : -1.0f);
    r.mDeckPosition = std::isnan(deckPos.x) ? Zero() : deckPos;
    r.mIsTransformFlipped = in.mSkateboardFlipped;
    for (uint32_t k = 0; k < kBoardWheelCount; ++k) r.mWheelPos[k] = B.GetPartTransform(k).wAxis;
    r.mDeckToWheelBase = B.GetDeckToWheelBase();

    PhysOut_SkateboardMotion& m = *out->mSkateboardMotion;
    m.mDeckAngularVelocity = mDeckRigidBody ? mDeckRigidBody->mOmega : Zero();
    m.mDeckVelocity = v;
    m.mDeckSpeed = fpu::Magnitude(v);
    m.mPumpPotential = mPumping ? mPumping->GetPumping() : 0.0f;
    for (uint32_t k = 0; k < kBoardWheelCount; ++k) m.mWheelLinearVelocity[k] = B.GetVelocityOfPart(k);
    m.mDeckAcceleration = c.acceleration[kDeckPart];
    const Vec3 groundNormal = mReckoning ? mReckoning->GetGroundNormal() : Vec3(0.0f, 1.0f, 0.0f);
    const Vec3 surface = Without(v, groundNormal);
    m.mSkateboardSurfaceVelocity = surface;
    m.mSkateboardSurfaceSpeed = fpu::Magnitude(surface);
    const Mat ground = mReckoning ? mReckoning->GetGroundTransform() : Identity();
    Vec3 heading = Unit(Without(in.mDeckTransform.zAxis, ground.yAxis));
    if (fpu::Dot(heading, surface) < 0.0f) heading = -heading;
    m.mSkateboardSurfaceVelAngle = SignedAngleAbout(heading, surface, ground.yAxis);
    m.mSpeedWobbleEffect = mSpeedWobble->GetSpeedWobbleEffect();
    m.mSpeedWobbleTilt = mSpeedWobble->GetWobbleTilt();
    m.mDeckTilt = mDeckTilt;
    m.mSkateboardZSpeed = fpu::Dot(v, E.zAxis);
    m.mWheelHardness = in.mWheelHardness;

    PhysOut_Air& air = *out->mAir;
    air.mJumpDV = in.mStartJump ? mJumpDV : Zero();
    air.mTimeSinceWheelsTouching = B.GetTimeSinceWheelsTouching();

    out->mSkeleton->mAbortPush = mAbortPush;

    PhysOut_Collision& col = *out->mCollision;
    for (uint32_t k = 0; k < kBoardWheelCount; ++k) {
        col.mIsWheelInContact[k] = c.inContact[k];
        col.mWheelContactPos[k] = c.inContact[k] ? c.contactPos[k] : Zero();
        col.mWheelContactNormal[k] = c.inContact[k] ? c.contactNormal[k] : Zero();
        col.mWheelAudioSurfaceType[k] = c.audioSurfaceType[k];
        col.mWheelSurfacePattern[k] = c.surfacePatternType[k];
    }
    col.mIsFrontTruckInContact = c.inContact[kNoseTruckPart];
    col.mIsBackTruckInContact = c.inContact[kTailTruckPart];
    col.mFrontTruckAudioSurfaceType = c.audioSurfaceType[kNoseTruckPart];
    col.mBackTruckAudioSurfaceType = c.audioSurfaceType[kTailTruckPart];
    col.mDeckAudioSurfaceType = c.audioSurfaceType[kDeckPart];
    col.mPhysicsSurfaceType = c.overallPhysicsSurfaceType;
    col.mAverageGroundNormal = c.averageGroundNormal;
    col.mNumWheelsInContact = c.numWheelsInContact;
    col.mIsATruckInContact = B.IsPartColliding(kTailTruckPart) || B.IsPartColliding(kNoseTruckPart);
    col.mIsDeckInContact = B.IsPartColliding(kDeckPart);
    bool any = false;
    for (uint32_t k = 0; k < kBoardPartCount; ++k) any = any || c.inContact[k];
    col.mIsAnythingInContact = any;
    col.mDeckContactForce = B.GetPartContactForce(kDeckPart);
    col.mDeckSlideSpeed = B.GetPartSlideSpeed(kDeckPart);

    PhysOut_Ground& g = *out->mGround;
    g.mDynamicUpVector = mUpVectorDynamic;
    g.mGroundUpVector = g.mLastValidGroundUpVector = c.lastValidGroundNormal;
    g.mGroundForce = fpu::Dot(mContactAcceleration, g.mGroundUpVector);

    if (mWantsRespawn) {
        out->mState->mPhysicsRequestedTeleport = true;
        mWantsRespawn = false;
    }
}

void Skateboard::ResetSpeedWobble() { mSpeedWobble->Reset(); }

float Skateboard::UpdateSpeedWobble(float tilt, float crouchDistance) {
    if (!mProcessedPhysIn) return tilt;
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    return mSpeedWobble->CalculateSpeedWobble(tilt, in.mZSpeed, crouchDistance, in.mTruckTightness, in.mTimeDelta);
}

Skateboard::Vec3 Skateboard::GetCombinedForces() const {
    Vec3 sum = Zero();
    for (uint32_t i = 0; i < mForceCount; ++i) sum += mDozozBoardForcesAdded[i].mForce.mWorldSpaceForce;
    return sum;
}

void Skateboard::ApplyForces() {
    if (!mDeckRigidBody) return;
    const Vec3 offset(0.0f, mTuning.mDeck.mForceHeightOffset, 0.0f);
    for (uint32_t i = 0; i < mForceCount; ++i) {
        SkateboardForce& f = mDozozBoardForcesAdded[i].mForce;
        f.mLocalSpacePos += offset;
        mDeckRigidBody->AddLocalForce(f.mWorldSpaceForce, zt::physics::WORLD_SPACE, f.mLocalSpacePos,
                                      zt::physics::BODY_SPACE);
    }
}

void Skateboard::RemovePartVelAlongNormalVector(uint32_t part, const Vec3& normal) {
    const Vec3 v = mSkateboardBody->GetVelocityOfPart(part);
    mSkateboardBody->SetVelocityOfPart(part, Without(v, normal));
}

bool Skateboard::IsOnGround() const {
    if (!mProcessedPhysIn) return false;
    const ePhysicsCategory c = mProcessedPhysIn->mPhysicsCategory;
    return c == PHYSICS_CATEGORY_GROUND || c == PHYSICS_CATEGORY_WIPEOUT;
}

void Skateboard::GetSyncLog(SyncLog& log) const {
    DoCRC(log, mEffectiveTransform);
    for (const Vec3* v : {&mExpectedDisplacement, &mUpVectorDynamic, &mUpVectorDynamicSpeed, &mContactAcceleration,
                          &mAverageGroundNormal}) {
        DoCRC(log, v->x);
        DoCRC(log, v->y);
        DoCRC(log, v->z);
    }
    mSkateboardBody->GetSyncLog(log);
}

}  // namespace Vyk::Physics
