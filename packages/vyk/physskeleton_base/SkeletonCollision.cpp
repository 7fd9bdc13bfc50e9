#include "physskeleton_base/SkeletonCollision.h"

#include <algorithm>
#include <cmath>

#include "QePhysicsWorld/SimulationManager.h"
#include "physbody/Body.h"
#include "physout/PhysOutTuning.h"
#include "ztphysics_base/physics/Simulation.h"

namespace Vyk::Physics {

namespace {

using zt::math::fpu::Cross;
using zt::math::fpu::Dot;
using zt::math::fpu::MagnitudeSquared;

const SkelVector3 kZero(0.0f, 0.0f, 0.0f);
constexpr float kHalfPi = 1.57079632679489661923f;
constexpr float kMinPlaneLengthSquared = 0.1f;
constexpr uint32_t kUnrideableSurfaceType = 6;

float Length(const SkelVector3& v) { return std::sqrt(MagnitudeSquared(v)); }

SkelVector3 NormalisedOrZero(const SkelVector3& v) {
    const float l = Length(v);
    return l > 1e-6f ? v * (1.0f / l) : kZero;
}

// The group of the assembly behind a contact's other side; no body is the world.
uint32_t GroupOf(const ContactInfo& c) {
    return c.pBodyOther && c.pBodyOther->mAssembly ? c.pBodyOther->mAssembly->m_groupID : 0u;
}

const zt::physics::RigidBody* SlotBody(const zt::physics::Simulation& sim, uint32_t id) {
    return id < Qe::Physics::SimulationManager::GetMaxRigidBodies() && sim.m_RB_Stack ? &sim.m_RB_Stack[id] : nullptr;
}

// Static bodies (the world) have no inertia and move nothing: inverse mass 0.
float InverseMass(const zt::physics::RigidBody* rb) { return rb && rb->mInertia ? rb->mInvm : 0.0f; }

}  // namespace

SkeletonCollision::SkeletonCollision(const SkeletonState& state, const SkeletonCollisionTuning& tuning)
    : mSkeletonState(state), mTuning(tuning) {
    for (BoneData& b : mBoneData) b.Reset();
    Reset();
    InitSpecificBodyParts();
}

void SkeletonCollision::InitSpecificBodyParts() {
    mSpecificBodyParts = SpecificBodyParts{};
    mSpecificBodyParts.mOffset[0] = mTuning.mGroinOffset;
    mSpecificBodyParts.mRadiusSquared[0] = mTuning.mGroinRadius * mTuning.mGroinRadius;
    mSpecificBodyParts.mOffset[1] = mTuning.mFaceOffset;
    mSpecificBodyParts.mRadiusSquared[1] = mTuning.mFaceRadius * mTuning.mFaceRadius;
}

void SkeletonCollision::Reset() {
    for (NormalInfo& n : mNormalInfo) n = NormalInfo{};
    for (int i = 0; i < kNumParts; ++i) {
        mTimeSinceCollision[i] = 0.0f;
        mContactStress[i] = 0.0f;
        mJustCollided[i] = false;
        mBoneData[i].Reset();
        mDamageLevel[i] = eDAMAGELEVEL_FINE;
    }
    for (int r = 0; r < NUM_SKELETON_COLLISION_PARTS; ++r) {
        mContactForce[r] = mContactFrictionForce[r] = mSlideSpeed[r] = 0.0f;
        mAudioSurfaceType[r] = eAudioSurfaceType_Undefined;
        mContactNormal[r] = kZero;
        mContactBone[r] = SkeletonDataBase::INVALID_PART_INDEX;
        mIsBroken[r] = false;
    }
    mMostVerticalContactNormal = SkelVector3(0.0f, -1.0f, 0.0f);
    mMostVerticalToeContactNormal = kZero;
    mCollisionTimer = mDriveStrength = mCollisionPriority = 0.0f;
    mContactForceTotalDuringWipeout = mSlideForceTotalDuringWipeout = mTimeInWipeout = 0.0f;
    mSkaterContact = mVehicleContact = mPedestrianContact = 0.0f;
    mUnrideableContact = mNonCompliantJustCollided = mCompliantJustCollided = mCompliantActive = false;
    mHitVehicle = mHitWorld = mIsWipingOut = mOpposingContacts = false;
    mNumNormals = 0;
    for (int s = 0; s < 2; ++s) mSpecificBodyParts.mContact[s] = mSpecificBodyParts.mRecentContact[s] = false;
}

void SkeletonCollision::SetPriority(PartIndex part, float value) {
    if (part >= 0 && part < kNumParts) mPriority[part] = value;
}

void SkeletonCollision::SetCompliant(PartIndex part, bool compliant) {
    if (part >= 0 && part < kNumParts) mIsCompliant[part] = compliant;
}

bool SkeletonCollision::CalculateIsGroundPlane(const ContactInfo& c, const SkelVector3& groundPosition,
                                               const SkelVector3& groundNormal) const {
    return std::fabs(Dot(c.pos - groundPosition, groundNormal)) < mTuning.mGroundDistance &&
           std::fabs(Dot(c.normal, groundNormal)) > mTuning.mGroundAlignment;
}

void SkeletonCollision::UpdateSpecificBodyParts() {
    SpecificBodyParts& s = mSpecificBodyParts;
    for (int i = 0; i < 2; ++i) {
        if (!mIsWipingOut) s.mRecentContact[i] = false;
        s.mContact[i] = false;
        s.mWorldPos[i] = zt::math::fpu::TransformPoint(s.mOffset[i], mSkeletonState.mPhysRecord.mTransform[s.mPartIndex[i]]);
    }
}

void SkeletonCollision::Update(const zt::physics::Simulation& simulation, const ContactInfo* contacts, uint32_t count,
                               const SkelVector3& groundPosition, const SkelVector3& groundNormal,
                               const SkelVector3& velocity, float dt, bool isRagdoll, bool dangerZone,
                               bool pathFollowing) {
    const float speed = Length(velocity);
    const SkelVector3 dir = NormalisedOrZero(velocity);
    mCollisionTimer -= dt;
    mTimeInWipeout += dt;
    mUnrideableContact = mNonCompliantJustCollided = mCompliantJustCollided = mCompliantActive = false;
    mHitVehicle = mHitWorld = mOpposingContacts = false;
    mSkaterContact = mVehicleContact = mPedestrianContact = 0.0f;
    mNumNormals = 0;
    mCollisionPriority = 0.0f;
    mMostVerticalToeContactNormal = kZero;
    mIsWipingOut = isRagdoll;
    for (int i = 0; i < kNumParts; ++i) {
        mTimeSinceCollision[i] -= dt;
        mJustCollided[i] = false;
        mContactStress[i] = 0.0f;
        mBoneData[i].Reset();
    }
    for (int r = 0; r < NUM_SKELETON_COLLISION_PARTS; ++r) {
        mContactForce[r] = mContactFrictionForce[r] = mSlideSpeed[r] = 0.0f;
        mContactNormal[r] = kZero;
        mContactBone[r] = SkeletonDataBase::INVALID_PART_INDEX;
    }
    mMostVerticalContactNormal = SkelVector3(0.0f, -1.0f, 0.0f);
    const float recovery = mTuning.mCollisionRecoveryTime;
    if (!isRagdoll) {
        mTimeInWipeout = mContactForceTotalDuringWipeout = mSlideForceTotalDuringWipeout = 0.0f;
        for (bool& b : mIsBroken) b = false;
        for (eSkeletonDamageLevel& d : mDamageLevel) d = eDAMAGELEVEL_FINE;
    }
    UpdateSpecificBodyParts();

    const float ts = simulation.m_TimeStep;
    for (uint32_t i = 0; i < count; ++i) {
        const ContactInfo& c = contacts[i];
        if (c.selfColliding) continue;
        const uint32_t tag = c.tag;
        if (tag >= uint32_t(kNumParts)) {
            ++mBadTagContacts;
            continue;
        }
        const PartIndex p = PartIndex(tag);
        if (((c.surfaceID >> 7) & 0x1f) == kUnrideableSurfaceType) mUnrideableContact = true;
        if (!isRagdoll && !dangerZone && CalculateIsGroundPlane(c, groundPosition, groundNormal)) continue;
        if (c.normal.y > mMostVerticalContactNormal.y) mMostVerticalContactNormal = c.normal;
        if ((p == SkeletonDataBase::PART_LEFTTOEBASE || p == SkeletonDataBase::PART_RIGHTTOEBASE) &&
            c.normal.y > mMostVerticalToeContactNormal.y)
            mMostVerticalToeContactNormal = c.normal;
        for (int s = 0; s < 2; ++s) {
            if (mSpecificBodyParts.mPartIndex[s] != p) continue;
            if (MagnitudeSquared(c.pos - mSpecificBodyParts.mWorldPos[s]) < mSpecificBodyParts.mRadiusSquared[s])
                mSpecificBodyParts.mContact[s] = mSpecificBodyParts.mRecentContact[s] = true;
        }
        if (mNumNormals >= kMaxKeptNormals) continue;

        mTimeSinceCollision[p] = 0.0f;
        mJustCollided[p] = true;
        const float q = mPriority[p];
        if (q > mCollisionPriority) {
            mCollisionPriority = q;
            mNumNormals = 0;
        }
        if (q == mCollisionPriority) mNormalInfo[mNumNormals++] = NormalInfo{c.normal, p};

        // The spy's bodies: this part's and the other side's (the world's static body has no mass).
        const zt::physics::ContactSpy* spy = c.pContactSpy;
        const zt::physics::RigidBody* a = spy ? SlotBody(simulation, spy->mBodyA) : nullptr;
        const zt::physics::RigidBody* b = spy ? SlotBody(simulation, spy->mBodyB) : nullptr;
        const zt::physics::RigidBody* other = c.isThisBodyA ? b : a;
        const float f = spy ? Length(spy->mFric) * ts * ts * (InverseMass(a) + InverseMass(b)) : 0.0f;

        SkelVector3 vp = dir * Dot(mSkeletonState.mPhysRecord.mVelocity[p], dir);
        if (Length(vp) > speed) vp = dir * (Dot(vp, dir) < 0.0f ? -speed : speed);
        const SkelVector3 vOther = other && other->mInertia ? other->mVel : kZero;
        const SkelVector3 rel = vOther - vp;
        float s = std::fabs(Dot(rel, c.normal));
        const uint32_t group = GroupOf(c);
        if (group == kGroupVehicle) {
            mHitVehicle = true;
            mVehicleContact = std::max(mVehicleContact, s);
        } else if (group == kGroupPedestrian) {
            mPedestrianContact = std::max(mPedestrianContact, s);
        } else if (group == kGroupSkeleton) {
            s *= pathFollowing ? mTuning.mAISkaterFactor : mTuning.mSkaterFactor;
            mSkaterContact = std::max(mSkaterContact, s);
        }
        if (group != kGroupSkateboard) mHitWorld = true;

        const SkelVector3 slide = Cross(rel, c.normal);
        BoneData& bone = mBoneData[p];
        if (s > bone.mContactForce) {
            bone.mContactForce = s;
            bone.mContactNormal = c.normal;
            bone.mContactSurfaceID = c.surfaceID;
            bone.mSlideVector = slide;
            bone.mHitVehicle |= group == kGroupVehicle;
            bone.mHitPed |= group == kGroupPedestrian;
            bone.mHitSkater |= group == kGroupSkeleton;
            bone.mHitWorld |= group != kGroupVehicle && group != kGroupPedestrian && group != kGroupSkeleton;
        }
        const int32_t r = kCollisionPart[p];
        if (r >= 0 && s > mContactForce[r]) {
            mContactForce[r] = s;
            mSlideSpeed[r] = Length(slide);
            mContactFrictionForce[r] = f * mSkeletonState.mPartMass[p];
            mContactNormal[r] = c.normal;
            mContactBone[r] = p;
            mAudioSurfaceType[r] = tAudioSurfaceType(c.surfaceID & 0x7f);
        }
        mCollisionTimer = recovery;
        if (mIsCompliant[p]) mCompliantJustCollided = true;
        else mNonCompliantJustCollided = true;
    }
    if (!isRagdoll) mOpposingContacts = CheckForConflictingContacts();
    if (!(recovery > 0.0f) || !std::isfinite(recovery)) mDriveStrength = 1.0f;
    else mDriveStrength = 1.0f - std::clamp(mCollisionTimer / recovery, 0.0f, 1.0f);
    mCompliantActive = mDriveStrength < 1.0f;
}

bool SkeletonCollision::CheckForConflictingContacts() const {
    for (int a = 0; a < NUM_SKELETON_COLLISION_PARTS; ++a) {
        const PartIndex pa = mContactBone[a];
        if (!(mContactForce[a] > 0.0f) || pa < 0 || !mIsCompliant[pa]) continue;
        for (int b = 0; b < NUM_SKELETON_COLLISION_PARTS; ++b) {
            const PartIndex pb = mContactBone[b];
            if (b == a || !(mContactForce[b] > 0.0f) || pb < 0 || !mIsCompliant[pb]) continue;
            if (Dot(mContactNormal[a], mContactNormal[b]) >= -0.7f) continue;
            const SkelVector3 d = mSkeletonState.mPhysRecord.mPosition[pb] - mSkeletonState.mPhysRecord.mPosition[pa];
            if (Dot(d, mContactNormal[a]) < 0.0f) return true;
        }
    }
    return false;
}

SkelVector3 SkeletonCollision::CalculateNormalDisplacement(const SkelVector3& d, const SkelVector3& g) const {
    const SkelVector3 h = d - g * Dot(d, g);
    const SkelVector3 u = NormalisedOrZero(h);
    if (MagnitudeSquared(u) < kMinPlaneLengthSquared) return h;
    float lo = kHalfPi, hi = -kHalfPi;
    bool counted = false;
    for (int i = 0; i < mNumNormals; ++i) {
        const SkelVector3& n = mNormalInfo[i].mNormal;
        const SkelVector3 inPlane = NormalisedOrZero(n - g * Dot(n, g));
        if (MagnitudeSquared(inPlane) < kMinPlaneLengthSquared) continue;
        const float a = std::atan2(Dot(Cross(u, inPlane), g), Dot(u, inPlane));
        if (a <= -kHalfPi || a >= kHalfPi) continue;
        lo = std::min(lo, a), hi = std::max(hi, a);
        counted = true;
    }
    if (!counted) return h * 0.0f;
    const float mid = 0.5f * (lo + hi);
    const zt::math::fpu::Matrix33Template<float> r = zt::math::fpu::Matrix33FromAxisRotationAngle(g, mid);
    return zt::math::fpu::Transform(h, r) * std::cos(mid);
}

void SkeletonCollision::FillPhysOut_AudioCollisionInfo(SkeletonCollisionInfo& out) {
    const SkeletonCollisionTuning& k = mTuning;
    out.mUnrideableContact = mUnrideableContact;
    const PhysRecord& rec = mSkeletonState.mPhysRecord;
    for (int p = 0; p < kNumParts; ++p) {
        BoneCollisionInfo& b = out.mBoneCollisionInfo[p];
        b.mPosition = rec.mPosition[p];
        b.mAcceleration = std::fabs(Dot(rec.mVelocityDelta[p], mBoneData[p].mContactNormal));
        b.mContactNormal = mBoneData[p].mContactNormal;
        b.mSlideVector = mBoneData[p].mSlideVector;
        b.mContactForce = mBoneData[p].mContactForce;
        b.mContactSurfaceID = mBoneData[p].mContactSurfaceID;
        b.mHitVehicle = mBoneData[p].mHitVehicle, b.mHitPed = mBoneData[p].mHitPed;
        b.mHitSkater = mBoneData[p].mHitSkater, b.mHitWorld = mBoneData[p].mHitWorld;
    }
    const float contactWeight = TuningRatio(k.mContactWeight, k.mAccumulationDivisor, "physics_collision accumulation divisor");
    const float slideWeight = TuningRatio(k.mSlideWeight, k.mAccumulationDivisor, "physics_collision accumulation divisor");
    for (int r = 0; r < NUM_SKELETON_COLLISION_PARTS; ++r) {
        const PartIndex p = mContactBone[r];
        if (p < 0) {
            out.mContactForce[r] = 0.0f;
            out.mSlideSpeed[r] = 0.0f;
            out.mIsBroken[r] = mIsBroken[r];
            continue;
        }
        const SkelVector3& dv = rec.mVelocityDelta[p];
        const float a = std::fabs(Dot(dv, mContactNormal[r]));
        out.mContactForce[r] = std::clamp(std::max(0.001f, k.mForceScale * a * mSkeletonState.mPartMass[p]), 0.0f, 1.0f);
        if (MagnitudeSquared(dv) > 0.1f) mContactForceTotalDuringWipeout += a * contactWeight;
        if (mSlideSpeed[r] > 0.5f) mSlideForceTotalDuringWipeout += mSlideSpeed[r] * slideWeight;
        out.mSlideSpeed[r] = mSlideSpeed[r];
        out.mAudioSurfaceType[r] = mAudioSurfaceType[r];
        const float sensitivity = kBoneSensitivityScalar[p];
        if (a > k.mBreakThreshold * sensitivity) {
            mIsBroken[r] = true;
            mDamageLevel[p] = eDAMAGELEVEL_BROKEN;
        } else if (a > k.mSprainThreshold * sensitivity) {
            mDamageLevel[p] = std::max(mDamageLevel[p], eDAMAGELEVEL_SPRAINED);
        } else if (a > k.mBruiseThreshold * sensitivity) {
            mDamageLevel[p] = std::max(mDamageLevel[p], eDAMAGELEVEL_BRUISED);
        }
        out.mIsBroken[r] = mIsBroken[r];
    }
    for (int p = 0; p < kNumParts; ++p) out.mDamageLevel[p] = mDamageLevel[p];
    mContactForceTotalDuringWipeout = std::clamp(mContactForceTotalDuringWipeout, 0.0f, 1.0f);
    mSlideForceTotalDuringWipeout = std::clamp(mSlideForceTotalDuringWipeout, 0.0f, 1.0f);
    out.mContactForceTotalDuringWipeout = mContactForceTotalDuringWipeout;
    out.mSlideForceTotalDuringWipeout = mSlideForceTotalDuringWipeout;
    out.mTimeWipingOut = mTimeInWipeout;
    out.mIsGroinContact = mSpecificBodyParts.mContact[0];
    out.mIsFaceContact = mSpecificBodyParts.mContact[1];
    out.mHasGroinContacted = mSpecificBodyParts.mRecentContact[0];
    out.mHasFaceContacted = mSpecificBodyParts.mRecentContact[1];
    out.mVehicleImpact = mVehicleContact;
    out.mSkaterImpact = mSkaterContact;
}

}  // namespace Vyk::Physics
