#include "vykscore/WipeoutScorer.h"

#include <cmath>
#include <limits>

#include "vykscore/ScoringMeter.h"
#include "vykscore/ScoringTuning.h"
#include "vykscore/WholeNumbers.h"

namespace Vyk::Score::HoM {

namespace {

constexpr float kStepsPerSecond = 60.0f;

float Length(const Physics::Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

uint32_t ClampToUInt(int64_t value) {
    if (value < 0) return 0;
    if (value > int64_t(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
    return uint32_t(value);
}

}  // namespace

void BoneInfo::Reset() {
    mDamageAmount = 0.0f;
    mContactSurfaceID = 0;
    mIsAirborne = false;
}

void BoneInfo::Update(const Physics::BoneCollisionInfo& collision) {
    mContactSurfaceID = collision.mContactSurfaceID;
    mIsAirborne = !(collision.mHitWorld && collision.mContactNormal.y > WipeoutScorer::kRestingNormalY);
}

EDamageLevel BoneInfo::GetDamageLevel(const BoneAttribData& tuning) const {
    for (int level = BoneAttribData::kNumLevels - 1; level >= 0; --level) {
        const float threshold = tuning.mLevels[level].mDamageThreshold;
        if (threshold > 0.0f && threshold < mDamageAmount) return EDamageLevel(level);
    }
    return eDamageLevel_Invalid;
}

WipeoutScorer::WipeoutScorer(Physics::PhysOut* physOut)
    : mAttribData(kScoringTuningCollectionKey, 0), mPhysOut(physOut) {
    Reset();
}

void WipeoutScorer::Reset() {
    mAirStartPos = {0.0f, 0.0f, 0.0f};
    mAirApexPos = {0.0f, 0.0f, 0.0f};
    mBailStartVelocity = {0.0f, 0.0f, 0.0f};
    for (BoneInfo& bone : mBoneInfo) bone.Reset();
    mWipeoutDurationInFrames = 0;
    mAirDurationInFrames = 0;
    mMaxAirDurationInFrames = 0;
    mScore = 0;
    mMaxAirDrop = 0.0f;
    mIsWipingOut = false;
    mIsAirborne = false;
}

void WipeoutScorer::Update() {
    if (!mPhysOut || !mPhysOut->mFiltered || !mPhysOut->mScoring2) return;
    const bool wiping = mPhysOut->mFiltered->mFilteredPhysicsState == Physics::FILTERED_PHYSICS_STATE_WIPEOUT;
    if (wiping != mIsWipingOut) {
        if (wiping)
            StartWipeout();
        else
            EndWipeout();
    }
    if (!mIsWipingOut) return;
    UpdateInWipeout();
    Physics::PhysOut_Scoring2& out = *mPhysOut->mScoring2;
    out.mHoM_IncrementingScore = TotalScore();
    FillBoneData(out.mHoM_IncrementingBoneData);
}

int64_t WipeoutScorer::GetBoneScore() const {
    int64_t sum = 0;
    for (int part = 1; part < kNumParts; ++part) {
        const BoneAttribData& tuning = mAttribData.Bones().mBones[part - 1];
        const EDamageLevel level = mBoneInfo[part].GetDamageLevel(tuning);
        if (level != eDamageLevel_Invalid) sum += int32_t(tuning.mLevels[level].mPoints);
    }
    return sum;
}

int32_t WipeoutScorer::GetBailSpeedScore() const {
    return WholeInt(EvaluateGraph(mAttribData.PointsByBailSpeed(), Length(mBailStartVelocity)));
}

int32_t WipeoutScorer::GetBailDurationScore() const {
    return WholeInt(EvaluateGraph(mAttribData.PointsByWipeoutDuration(), float(mWipeoutDurationInFrames) / kStepsPerSecond));
}

int32_t WipeoutScorer::GetDropTimeScore(float seconds) const {
    return WholeInt(EvaluateGraph(mAttribData.PointsByAirTime(), seconds));
}

void WipeoutScorer::StartWipeout() {
    Reset();
    mIsWipingOut = true;
    if (mPhysOut->mSystemReckoning) mBailStartVelocity = mPhysOut->mSystemReckoning->mCentreOfMassVelocity;
    mScore = GetBailSpeedScore();
}

void WipeoutScorer::UpdateInWipeout() {
    const bool wasAirborne = mIsAirborne;
    UpdateBones();
    const Physics::Vec3 com = CentreOfMass();
    if (mIsAirborne && !wasAirborne) {
        mAirStartPos = com;
        mAirApexPos = com;
        mAirDurationInFrames = 0;
    } else if (!mIsAirborne && wasAirborne) {
        EndAir();
    }
    if (mIsAirborne) {
        if (com.y > mAirApexPos.y) mAirApexPos = com;
        ++mAirDurationInFrames;
    }
    ++mWipeoutDurationInFrames;
}

void WipeoutScorer::UpdateBones() {
    bool airborne = true;
    const float perAcceleration = mAttribData.DamagePerAcceleration();
    const Physics::BoneCollisionInfo* collisions =
        mPhysOut->mCollision ? mPhysOut->mCollision->mSkeletonCollisionInfo.mBoneCollisionInfo : nullptr;
    for (int part = 1; part < kNumParts; ++part) {
        BoneInfo& bone = mBoneInfo[part];
        if (collisions) bone.Update(collisions[part]);
        const float damage = collisions ? collisions[part].mAcceleration * perAcceleration : 0.0f;
        if (damage > kMinDamage) DamageBone(part, part, damage, 0);
        airborne = airborne && bone.mIsAirborne;
    }
    mIsAirborne = airborne;
}

void WipeoutScorer::DamageBone(int part, int from, float amount, int depth) {
    mBoneInfo[part].mDamageAmount += amount;
    if (depth >= kMaxDamageDepth || part < 1) return;
    const BoneAttribData& tuning = mAttribData.Bones().mBones[part - 1];
    for (const BoneAttribData::Link& link : tuning.mLinks) {
        const int32_t linked = link.mPart;
        // Part 0, the root, takes damage but has no record to spread it; past 23 is no part.
        if (linked < 0 || linked >= kNumParts || linked == from) continue;
        const float carried = amount * float(link.mTransferFactor);
        if (carried > kMinDamage) DamageBone(linked, part, carried, depth + 1);
    }
}

void WipeoutScorer::EndAir() {
    const float drop = mAirApexPos.y - CentreOfMass().y;
    const float seconds = float(mAirDurationInFrames) / kStepsPerSecond;
    mScore += int64_t(GetDropTimeScore(seconds)) + WholeInt(EvaluateGraph(mAttribData.PointsByDropHeight(), drop));
    if (drop > mMaxAirDrop) mMaxAirDrop = drop;
    if (mAirDurationInFrames > mMaxAirDurationInFrames) mMaxAirDurationInFrames = mAirDurationInFrames;
}

void WipeoutScorer::EndWipeout() {
    mIsWipingOut = false;
    Physics::PhysOut_Scoring2& out = *mPhysOut->mScoring2;
    out.mHoM_BailCompleted = true;
    out.mHoM_Score = TotalScore();
    out.mHoM_MaxAirDrop = mMaxAirDrop;
    out.mHoM_MaxAirTimeInSeconds = float(mMaxAirDurationInFrames) / kStepsPerSecond;
    out.mHoM_WipeoutDurationInSeconds = float(mWipeoutDurationInFrames) / kStepsPerSecond;
    out.mHoM_WipeoutSpeed = Length(mBailStartVelocity);
    FillBoneData(out.mHoM_BoneData);
}

void WipeoutScorer::FillBoneData(BoneSetScoringOutData& out) const {
    for (int part = 1; part < kNumParts; ++part)
        out.mBones[part - 1].mDamageLevel = mBoneInfo[part].GetDamageLevel(mAttribData.Bones().mBones[part - 1]);
}

uint32_t WipeoutScorer::TotalScore() const { return ClampToUInt(GetBoneScore() + GetBailDurationScore() + mScore); }

Physics::Vec3 WipeoutScorer::CentreOfMass() const {
    return mPhysOut->mSystemReckoning ? mPhysOut->mSystemReckoning->mCentreOfMass : Physics::Vec3{0.0f, 0.0f, 0.0f};
}

}  // namespace Vyk::Score::HoM
