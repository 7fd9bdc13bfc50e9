#include "physskeleton/SkeletonIK.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "ZadivoFormat/DataFormat.h"
#include "physdata/ProcessedPhysIn.h"
#include "physlowlevel/IIsland.h"
#include "physout/PhysOut.h"
#include "physskeleton/AnimAttributes.h"
#include "physskeleton_base/SkeletonData.h"
#include "physskeleton_base/SkeletonState.h"
#include "physutility/PhysicsUtility.h"
#include "platform/os/OSReport.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykmath/TwoBoneIK.h"
#include "ztphysics_base/collision/LineResult.h"

namespace Vyk::Physics {

namespace {

using zt::math::fpu::Cross;
using zt::math::fpu::Dot;
using zt::math::fpu::Magnitude;
using zt::math::fpu::TransformPoint;
using zt::math::fpu::TransformVector;
using S = SkeletonDataBase;

constexpr float kPi = 3.14159265f;
constexpr float kContactOffsetLimit = 0.1f;  // m either way along the board's up axis
constexpr float kContactOffsetStep = 0.015f;  // m a step
constexpr float kProbeSideways = 0.28f;
constexpr float kProbeLift = 0.3f;
constexpr float kProbeLength = 1.0f;
constexpr float kExternalReach = 0.7f;

const SkeletonIKTuning kOurTuning{
    .mDeckIntersectMargin = {0.02f, 0.0f, 0.02f},
    .mHandIKBoxMargin = {0.1f, 0.2f, 0.1f},
    .mHandIKFadeDistance = {0.15f, 0.15f, 0.15f},
    .mOnDeckBoxHalfExtents = {0.25f, 0.3f, 0.5f},
    .mFeetOnDeckMargin = {0.05f, 0.15f, 0.05f},
    .mWipeoutTargetLift = 0.1f,
    .mIKBlendStep = 0.1f,
    .mDeckWidth = 0.2f,
    .mDeckBoxLength = 0.5f,
    .mDeckEndLength = 0.15f,
    .mDeckEndAngle = 20.0f,
    .mGrabBoxMargin = {0.08f, 0.25f, 0.08f},
    .mFootIKMinUpright = 0.3f,
    .mIKMinJointAngle = 20.0f,
    .mIKMaxJointAngle = 178.0f,
    .mFootDeckHeight = 0.12f,
    .mFootDeckHeightAlt = 0.14f,
};

bool InsideBox(const SkelVector3& p, const SkelVector3& half) {
    return std::fabs(p.x) < half.x && std::fabs(p.y) < half.y && std::fabs(p.z) < half.z;
}

SkelMatrix WithPosition(SkelMatrix m, const SkelVector3& p) {
    m.wAxis = p;
    return m;
}

SkelVector3 Unit(const SkelVector3& v) {
    const float len = Magnitude(v);
    return len > PhysicsUtility::kTinyLength ? v * (1.0f / len) : SkelVector3(0.0f, 0.0f, 0.0f);
}

std::atomic<bool> sReportedFadeDistance{false};

bool UsableFadeDistance(float d) {
    if (std::isfinite(d) && d > 0.0f) return true;
    if (!sReportedFadeDistance.exchange(true)) {
        OSReport("SkeletonIK: HandIKFadeDistance %g is no distance; a hand past the inner box lets go\n", double(d));
    }
    return false;
}

SkelVector3 Vec(const Attrib::Gen::Vector4Value& v) { return SkelVector3(float(v.x), float(v.y), float(v.z)); }

}  // namespace

const SkeletonIKTuning& DefaultSkeletonIKTuning() { return kOurTuning; }

SkeletonIKTuning SkeletonIKTuningFromAttributes() {
    using namespace Attrib::Gen;
    SkeletonIKTuning t = kOurTuning;
    if (const physics_skeletonik a(kDefaultCollectionKey, 0); a.GetCollectionPtr()) {
        t.mDeckIntersectMargin = Vec(a.DeckIntersectMargin());
        t.mHandIKBoxMargin = Vec(a.HandIKBoxMargin());
        t.mHandIKFadeDistance = Vec(a.HandIKFadeDistance());
        t.mOnDeckBoxHalfExtents = Vec(a.OnDeckBoxHalfExtents());
        t.mFeetOnDeckMargin = Vec(a.FeetOnDeckMargin());
        t.mWipeoutTargetLift = float(a.WipeoutTargetLift());
        t.mIKBlendStep = float(a.IKBlendStep());
    }
    if (const physicsdeck a(kDefaultCollectionKey, 0); a.GetCollectionPtr()) {
        t.mDeckWidth = float(a.DeckWidth());
        t.mDeckBoxLength = float(a.DeckBoxLength());
        t.mDeckEndLength = float(a.DeckEndLength());
        t.mDeckEndAngle = float(a.DeckEndAngle());
    }
    if (const physics_skeleton a(kDefaultCollectionKey, 0); a.GetCollectionPtr()) t.mGrabBoxMargin = Vec(a.GrabBoxMargin());
    if (const physics_animation a(kDefaultCollectionKey, 0); a.GetCollectionPtr()) {
        t.mFootIKMinUpright = float(a.FootIKMinUpright());
        t.mIKMinJointAngle = float(a.IKMinJointAngle());
        t.mIKMaxJointAngle = float(a.IKMaxJointAngle());
    }
    if (const animation a(kDefaultCollectionKey, 0); a.GetCollectionPtr()) {
        t.mFootDeckHeight = float(a.FootDeckHeight());
        t.mFootDeckHeightAlt = float(a.FootDeckHeightAlt());
    }
    return t;
}

SkelMatrix CalculateMatrixFromLine(const SkelVector3& a, const SkelVector3& b, const SkelVector3& c,
                                   const SkelVector3& d) {
    const SkelVector3 u = Unit(b - a);
    const SkelVector3 v = Unit(d - c);
    const SkelVector3 axis = Cross(u, v);
    const float sinAngle = std::min(Magnitude(axis), 1.0f);
    const float angle = std::asin(sinAngle);
    if (!(std::fabs(angle) > 0.001f)) return IdentityMatrix();
    const SkelVector3 n = axis * (1.0f / sinAngle);
    // Rodrigues' rotation for row vectors (p' = p R): turns u toward v about n.
    const float cs = std::cos(angle), sn = std::sin(angle), t = 1.0f - cs;
    SkelMatrix r;
    r.xAxis = {t * n.x * n.x + cs, t * n.x * n.y + sn * n.z, t * n.x * n.z - sn * n.y};
    r.yAxis = {t * n.x * n.y - sn * n.z, t * n.y * n.y + cs, t * n.y * n.z + sn * n.x};
    r.zAxis = {t * n.x * n.z + sn * n.y, t * n.y * n.z - sn * n.x, t * n.z * n.z + cs};
    r.wAxis = c - TransformVector(a, r);
    return r;
}

SkeletonIK::SkeletonIK(ISkeletonPartSink* skeleton, const ProcessedPhysIn* in, const SkeletonData* data,
                       SkeletonState* state, const SkeletonIKTuning& tuning)
    : mSkeleton(skeleton), mProcessedPhysIn(in), mSkeletonData(data), mSkeletonState(state), mTuning(tuning) {
    const PartIndex parts[kNumLimbs] = {S::PART_LEFTTOEBASE, S::PART_RIGHTTOEBASE, S::PART_LEFTHAND, S::PART_RIGHTHAND};
    const PartIndex parents[kNumLimbs] = {S::PART_LEFTFOOT, S::PART_RIGHTFOOT, S::INVALID_PART_INDEX,
                                          S::INVALID_PART_INDEX};
    for (int i = 0; i < kNumLimbs; ++i) {
        mIKPartIdx[i] = parts[i];
        mIKPartParentIdx[i] = parents[i];
        mIKBoneIds[i] = -1;
        mIKTargetTransform[i] = IdentityMatrix();
    }
    Reset();
    mDeckBoxHalfWidth = 0.5f * mTuning.mDeckWidth;
    mDeckBoxHalfLength = 0.5f * mTuning.mDeckBoxLength;
    mDeckTotalHalfLength = mDeckBoxHalfLength + mTuning.mDeckEndLength;
    mDeckEndSlope = std::tan(std::clamp(mTuning.mDeckEndAngle * kPi / 180.0f, 0.01f, 1.5607964f));
}

bool SkeletonIK::HasChain(int limb) const {
    if (!mSkeletonData) return false;
    const PartIndex q = mIKPartParentIdx[limb] != S::INVALID_PART_INDEX ? mIKPartParentIdx[limb] : mIKPartIdx[limb];
    const PartIndex mid = mSkeletonData->mParentPartIdx[q];
    if (mid < 0 || mid >= kNumParts) return false;
    const PartIndex root = mSkeletonData->mParentPartIdx[mid];
    return root >= 0 && root < kNumParts;
}

void SkeletonIK::Init(const Zadivo::HierarchyData* hierarchy) {
    static const Util::FastString<30> kTargets[kNumLimbs] = {"LeftToeBase_Reparented", "RightToeBase_Reparented",
                                                            "LeftHand_Reparented", "RightHand_Reparented"};
    for (int i = 0; i < kNumLimbs; ++i) {
        mIKTargetBoneIds[i] = hierarchy ? hierarchy->GetBone(kTargets[i]) : -1;
        mIKBoneIds[i] = mSkeletonData ? mSkeletonData->mBoneIds[mIKPartIdx[i]] : -1;
        mLimbUsable[i] = mIKTargetBoneIds[i] >= 0 && HasChain(i);
    }
}

void SkeletonIK::Reset() {
    mDoIK = true;
    mSkateboardDontPush = mTellAnimDontPushOrBrake = false;
    for (int i = 0; i < kNumLimbs; ++i) {
        mIKBlendValue[i] = 0.0f;
        mIKMode[i] = IK_DISABLED;
        mIKContactPosition[i] = {0.0f, 0.0f, 0.0f};
        mIKContactValid[i] = WAITING;
        mExternalTargetPosWorld[i] = {0.0f, 0.0f, 0.0f};
        mExternalTargetSet[i] = false;
        mExternalTargetBlend[i] = 0.0f;
        mIKPartAnimToWorld[i] = mIKPartToWorld[i] = mIKPartToDeck[i] = IdentityMatrix();
        mIKParentToWorld[i] = mIKParentToDeck[i] = IdentityMatrix();
        mIKPartPos[i] = {0.0f, 0.0f, 0.0f};
        mIKContactTargetOffset[i] = mIKContactOffset[i] = 0.0f;
        mIKPartOnDeck[i] = false;
    }
    mLastFootLPosDeckSpace = mLastFootRPosDeckSpace = {0.0f, 0.0f, 0.0f};
}

void SkeletonIK::Disable() {
    for (int i = 0; i < kNumLimbs; ++i) {
        mIKMode[i] = IK_DISABLED;
        mIKBlendValue[i] = 0.0f;
    }
    mDoIK = false;
}

void SkeletonIK::SetExternalTarget(int limb, const SkelVector3& worldPos, float blend) {
    if (limb < 0 || limb >= kNumLimbs) return;
    mExternalTargetPosWorld[limb] = worldPos;
    mExternalTargetSet[limb] = true;
    mExternalTargetBlend[limb] = blend;
}

void SkeletonIK::CalculateTargetTransforms(const SkelMatrix* bones, int32_t boneCount) {
    if (!mSkeletonData || !bones) return;
    for (int i = 0; i < kNumLimbs; ++i) {
        const int32_t bone = mIKTargetBoneIds[i];
        if (bone < 0 || bone >= boneCount) continue;
        mIKTargetTransform[i] = mSkeletonData->mBoneToVolume[mIKPartIdx[i]] * bones[bone];
    }
}

void SkeletonIK::AddOffsetTransform(const SkelMatrix& m) {
    for (SkelMatrix& t : mIKTargetTransform) t = t * m;
}

void SkeletonIK::UpdateWipeoutAdjust() {
    mDoIK = true;
    for (SkelMatrix& t : mIKTargetTransform) t.wAxis.y += mTuning.mWipeoutTargetLift;
    mIKBlendValue[0] = mIKBlendValue[1] = 1.0f;
    Update();
    Disable();
}

void SkeletonIK::Update() {
    if (mDoIK && mProcessedPhysIn && mSkeletonData && mSkeletonState) {
        UpdateStatus();
        CalculateInitialPartTransforms();
        UpdateBlendValues();
        BlendTransforms();
        UpdateContact();
        UpdateDriveFrames();
    }
    for (bool& set : mExternalTargetSet) set = false;
}

void SkeletonIK::UpdateStatus() {
    for (int i = 0; i < kNumLimbs; ++i) {
        if (!mLimbUsable[i]) {
            mIKMode[i] = IK_DISABLED;
            mIKBlendValue[i] = 0.0f;
            continue;
        }
        if (i < 2) {
            mIKMode[i] = IK_ONDECK;
            continue;
        }
        const bool grabbing = i == 2 ? mProcessedPhysIn->mIsLeftGrabbing : mProcessedPhysIn->mIsRightGrabbing;
        const IKMode wanted = mExternalTargetSet[i] ? IK_EXTERNAL : (grabbing ? IK_ONDECK : IK_DISABLED);
        // A hand changes what it follows only once it has let go of the last.
        if (mIKBlendValue[i] == 0.0f) mIKMode[i] = wanted;
    }
}

void SkeletonIK::CalculateInitialPartTransforms() {
    const SkelMatrix& root = mSkeletonState->mAnimationRecord.mPoseBuffer[S::PART_SKATEBOARD_ROOT];
    const SkelMatrix rootInverse = zt::math::fpu::InverseOfMatrixWithOrthonormal3x3(root);
    for (int i = 0; i < kNumLimbs; ++i) {
        if (mIKMode[i] == IK_EXTERNAL) {
            CalculateExternalIKOffset(i);
        } else if (mIKMode[i] == IK_ONDECK) {
            const SkelMatrix& p = mSkeletonState->mAnimationRecord.mPoseBuffer[mIKPartIdx[i]];
            mIKPartToWorld[i] = p * mDataIn.mAnimToWorldMatrix;
            mIKPartToDeck[i] = mIKTargetTransform[i] * rootInverse;
            mIKPartPos[i] = mIKPartToDeck[i].wAxis;
            mIKPartOnDeck[i] = InsideBox(mIKPartPos[i], mTuning.mOnDeckBoxHalfExtents);
            const PartIndex parent = mIKPartParentIdx[i];
            if (parent != S::INVALID_PART_INDEX) {
                const SkelMatrix& q = mSkeletonState->mAnimationRecord.mPoseBuffer[parent];
                const SkelMatrix rel = q * zt::math::fpu::InverseOfMatrixWithOrthonormal3x3(p);
                mIKParentToDeck[i] = rel * mIKPartToDeck[i];
                mIKParentToWorld[i] = rel * mIKPartToWorld[i];
            }
        }
    }
}

void SkeletonIK::CalculateExternalIKOffset(int limb) {
    const SkelMatrix a = mSkeletonState->mAnimationRecord.mPoseBuffer[mIKPartIdx[limb]] * mDataIn.mAnimToWorldMatrix;
    mIKPartAnimToWorld[limb] = a;
    const SkelVector3 reach =
        PhysicsUtility::ClampVectorWithinMaxLength(mExternalTargetPosWorld[limb] - a.wAxis, kExternalReach);
    mIKPartToWorld[limb] = WithPosition(a, a.wAxis + reach);
}

float SkeletonIK::StepToward(float from, float to) const {
    const float u = mTuning.mIKBlendStep;
    return from + std::clamp(to - from, -u, u);
}

void SkeletonIK::UpdateBlendValues() {
    const SkelVector3 boxA = SkelVector3(mDeckBoxHalfWidth, 0.0f, mDeckTotalHalfLength) + mTuning.mHandIKBoxMargin;
    const SkelVector3 fade = mTuning.mHandIKFadeDistance;
    const SkelVector3 boxB = boxA + fade;
    for (int i = 0; i < kNumLimbs; ++i) {
        float& blend = mIKBlendValue[i];
        if (mIKMode[i] == IK_EXTERNAL) {
            blend = mExternalTargetSet[i] ? mExternalTargetBlend[i] : StepToward(blend, 0.0f);
        } else if (mIKMode[i] != IK_ONDECK) {
            continue;
        } else if (mExternalTargetSet[i]) {
            blend = StepToward(blend, 0.0f);
        } else if (i < 2) {
            blend = StepToward(blend, mProcessedPhysIn->mIsDoingChristAir ? 0.0f : 1.0f);
        } else {
            const SkelVector3 p(std::fabs(mIKPartPos[i].x), std::fabs(mIKPartPos[i].y), std::fabs(mIKPartPos[i].z));
            const bool insideB = p.x < boxB.x && p.y < boxB.y && p.z < boxB.z;
            if (blend == 0.0f && !insideB) continue;
            float goal = 1.0f;
            const float pa[3] = {p.x, p.y, p.z}, aa[3] = {boxA.x, boxA.y, boxA.z}, fa[3] = {fade.x, fade.y, fade.z};
            for (int k = 0; k < 3; ++k) {
                if (!(pa[k] > aa[k])) continue;
                // No fade distance: past the inner box the hand lets go at once, as the ratio's
                // clamp gives at a vanishing distance.
                goal = UsableFadeDistance(fa[k]) ? std::min(goal, 1.0f - (pa[k] - aa[k]) / fa[k]) : 0.0f;
            }
            blend = StepToward(blend, std::clamp(goal, 0.0f, 1.0f));
        }
    }
}

void SkeletonIK::BlendTransforms() {
    const SkelMatrix& deck = mDataIn.mPhysicsSkateboardMtx;
    for (int i = 0; i < kNumLimbs; ++i) {
        const float b = mIKBlendValue[i];
        if (mIKMode[i] == IK_EXTERNAL) {
            if (b == 0.0f) mIKPartToWorld[i] = mIKPartAnimToWorld[i];
            else if (b < 1.0f) mIKPartToWorld[i] = PhysicsUtility::InterpolateMatrix44Affine(mIKPartAnimToWorld[i], mIKPartToWorld[i], b);
        } else if (mIKMode[i] == IK_ONDECK && b > 0.0f) {
            mIKPartToWorld[i] = PhysicsUtility::InterpolateMatrix44Affine(mIKPartToWorld[i], mIKPartToDeck[i] * deck, b);
            if (mIKPartParentIdx[i] != S::INVALID_PART_INDEX) {
                mIKParentToWorld[i] =
                    PhysicsUtility::InterpolateMatrix44Affine(mIKParentToWorld[i], mIKParentToDeck[i] * deck, b);
            }
        }
    }
}

void SkeletonIK::BlendContactOffset(int foot, float target) {
    mIKContactTargetOffset[foot] = std::clamp(target, -kContactOffsetLimit, kContactOffsetLimit);
    mIKContactOffset[foot] += std::clamp(mIKContactTargetOffset[foot] - mIKContactOffset[foot], -kContactOffsetStep,
                                         kContactOffsetStep);
}

void SkeletonIK::AddInContactOffset(int foot) {
    const SkelVector3 up = TransformVector(SkelVector3(0.0f, mIKContactOffset[foot], 0.0f), mDataIn.mSkateboardMtx);
    mIKPartToWorld[foot].wAxis = mIKPartToWorld[foot].wAxis + up;
    mIKParentToWorld[foot].wAxis = mIKParentToWorld[foot].wAxis + up;
}

float SkeletonIK::GetDistToContact(int foot) const {
    const float toe = TransformPoint(mIKPartToWorld[foot].wAxis, mDataIn.mInverseSkateboardMtx).y + mIKContactOffset[foot];
    const float ground = TransformPoint(mIKContactPosition[foot], mDataIn.mInverseSkateboardMtx).y;
    return toe - 0.025f - ground;
}

void SkeletonIK::ForceOffsetForPenetration(int foot, float d) {
    if (d > -0.3f && d < 0.0f) mIKContactOffset[foot] -= d;
}

void SkeletonIK::UpdateContact() {
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    const bool pushingOrBraking = in.mIsPhysicallyPushing || in.mIsFootBraking;
    mTellAnimDontPushOrBrake = false;
    const auto setBoth = [this] { mSkateboardDontPush = mTellAnimDontPushOrBrake = true; };
    for (int foot = 0; foot < 2; ++foot) {
        if (mIKMode[foot] != IK_ONDECK || mIKBoneIds[foot] != in.mContactBoneID) {
            mIKContactValid[foot] = WAITING;
            BlendContactOffset(foot, 0.0f);
            AddInContactOffset(foot);
            continue;
        }
        switch (mIKContactValid[foot]) {
            case WAITING:
                BlendContactOffset(foot, mIKContactTargetOffset[foot]);
                AddInContactOffset(foot);
                break;
            case NOT_VALID:
                BlendContactOffset(foot, mIKContactTargetOffset[foot]);
                AddInContactOffset(foot);
                if (pushingOrBraking) setBoth();
                break;
            case VALID: {
                const float h = TransformPoint(mIKContactPosition[foot], mDataIn.mInverseSkateboardMtx).y + 0.0825f;
                if (h > 0.3f) {
                    BlendContactOffset(foot, mIKContactTargetOffset[foot]);
                    AddInContactOffset(foot);
                    if (pushingOrBraking || mDataIn.mMostVerticalToeContactNormal.y > 0.7f) setBoth();
                } else {
                    BlendContactOffset(foot, in.mIsLeavingPush || in.mIsLeavingBrake ? 0.0f : h);
                    const float d = GetDistToContact(foot);
                    ForceOffsetForPenetration(foot, d);
                    AddInContactOffset(foot);
                    if (pushingOrBraking && d < 0.03f && mIKContactOffset[foot] < -0.01f) setBoth();
                }
                break;
            }
        }
        mIKContactValid[foot] = WAITING;
        ContactLineTest(foot);
    }
}

void SkeletonIK::ContactLineTest(int foot) {
    if (!mDataIn.mIsland) {
        mIKContactValid[foot] = NOT_VALID;
        return;
    }
    const SkelMatrix& e = mProcessedPhysIn->mEffectiveTransform;
    SkelVector3 rel = mIKPartToWorld[foot].wAxis - e.wAxis;
    rel = rel - e.xAxis * Dot(rel, e.xAxis);
    rel = rel + e.xAxis * (foot == 0 ? kProbeSideways : -kProbeSideways);
    const SkelVector3 start = e.wAxis + rel + e.yAxis * kProbeLift;
    const SkelVector3 end = start - e.yAxis * kProbeLength;
    // The island's cached answer is shared: the hit is copied before anyone tests again.
    const zt::collision::VolumeLineSegIntersectResult* hit =
        mDataIn.mIsland->LineCollisionTestCached(mDataIn.mSkeletonAssembly, start, end, 0.0f);
    if (hit) {
        mIKContactPosition[foot] = hit->position;
        mIKContactValid[foot] = VALID;
    } else {
        mIKContactValid[foot] = NOT_VALID;
    }
}

void SkeletonIK::UpdateDriveFrames() {
    SkelMatrix* volumes = mDataIn.mAnimVolumesPoseBuffer;
    const SkelMatrix* poses = mDataIn.mAnimPoseBuffer;
    if (!volumes || !poses) return;
    for (int i = 0; i < kNumLimbs; ++i) {
        if (mIKMode[i] != IK_ONDECK && mIKMode[i] != IK_EXTERNAL) continue;
        const PartIndex part = mIKPartIdx[i], parent = mIKPartParentIdx[i];
        volumes[part] = mIKPartToWorld[i] * mDataIn.mWorldToAnimTransform;
        if (parent != S::INVALID_PART_INDEX) volumes[parent] = mIKParentToWorld[i] * mDataIn.mWorldToAnimTransform;
        const PartIndex q = parent != S::INVALID_PART_INDEX ? parent : part;
        const SkelVector3 delta = (mSkeletonData->mVolumeToBone[q] * volumes[q]).wAxis - poses[q].wAxis;
        DoTwoBoneIkPrePhysics(q, delta);
    }
}

void SkeletonIK::DoTwoBoneIkPrePhysics(PartIndex q, const SkelVector3& delta) {
    const PartIndex mid = mSkeletonData->mParentPartIdx[q];
    if (mid < 0 || mid >= kNumParts) return;
    const PartIndex root = mSkeletonData->mParentPartIdx[mid];
    if (root < 0 || root >= kNumParts) return;
    const SkelMatrix* poses = mDataIn.mAnimPoseBuffer;
    SkelMatrix* volumes = mDataIn.mAnimVolumesPoseBuffer;
    const SkelVector3 end = poses[q].wAxis, midPos = poses[mid].wAxis, rootPos = poses[root].wAxis;
    SkelVector3 target = end + delta;
    SkelVector3 newMid = midPos;
    const Math::TwoBoneIKresult r = Math::TwoBoneIKSolve(rootPos, midPos, end, &newMid, &target,
                                                         mTuning.mIKMinJointAngle, mTuning.mIKMaxJointAngle, true, 2);
    if (r == Math::invalid) return;
    volumes[root] = volumes[root] * CalculateMatrixFromLine(rootPos, midPos, rootPos, newMid);
    volumes[mid] = volumes[mid] * CalculateMatrixFromLine(end, midPos, target, newMid);
}

SkelVector3 SkeletonIK::GetBonePos(PartIndex part) const {
    return (mSkeletonData->mVolumeToBone[part] * mSkeletonState->mPhysRecord.mTransform[part]).wAxis;
}

void SkeletonIK::DoTwoBoneIkPostPhysics(PartIndex part, const SkelVector3& delta) {
    const PartIndex mid = mSkeletonData->mParentPartIdx[part];
    if (mid < 0 || mid >= kNumParts) return;
    const PartIndex root = mSkeletonData->mParentPartIdx[mid];
    if (root < 0 || root >= kNumParts) return;
    const SkelVector3 end = GetBonePos(part), midPos = GetBonePos(mid), rootPos = GetBonePos(root);
    SkelVector3 target = end + delta;
    SkelVector3 newMid = midPos;
    if (Math::TwoBoneIKSolve(rootPos, midPos, end, &newMid, &target, 0.0f, 180.0f, false, 1) != Math::reachable) return;
    const SkelMatrix* phys = mSkeletonState->mPhysRecord.mTransform;
    mSkeleton->SetPartTransform(root, phys[root] * CalculateMatrixFromLine(rootPos, midPos, rootPos, newMid));
    mSkeleton->SetPartTransform(mid, phys[mid] * CalculateMatrixFromLine(end, midPos, target, newMid));
}

bool SkeletonIK::DoesBoneIntersectDeck(const SkelMatrix& deck, const SkelVector3& p, const SkelVector3& q,
                                       const SkelVector3& target, bool altHeight, SkelVector3& corrected) const {
    const SkelMatrix toDeck = zt::math::fpu::InverseOfMatrixWithOrthonormal3x3(deck);
    const SkelVector3 a = TransformPoint(p, toDeck);
    SkelVector3 m = TransformPoint((p + q) * 0.5f, toDeck);
    m.y = a.y;
    const SkelVector3 box = SkelVector3(mDeckBoxHalfWidth, 0.0f, mDeckTotalHalfLength) + mTuning.mDeckIntersectMargin;
    const float x = std::min(std::fabs(a.x), std::fabs(m.x));
    const float z = std::min(std::fabs(a.z), std::fabs(m.z));
    if (!(x < box.x && z < box.z)) return false;
    float top = altHeight ? mTuning.mFootDeckHeightAlt : mTuning.mFootDeckHeight;
    if (z > mDeckBoxHalfLength) top += std::min(z - mDeckBoxHalfLength, mDeckTotalHalfLength - mDeckBoxHalfLength) * mDeckEndSlope;
    if (!(top > a.y)) return false;
    corrected = TransformPoint(SkelVector3(target.x, top, target.z), deck);
    return true;
}

void SkeletonIK::DoPostPhysicsFootIK(bool altHeight, const SkelMatrix& deck) {
    if (!mProcessedPhysIn || !mSkeletonData || !mSkeletonState || !mSkeleton) return;
    if (mProcessedPhysIn->mIsWipingOut && mProcessedPhysIn->mStateTimer > 0.04f) return;
    if (TransformVector(deck.yAxis, mDataIn.mWorldToAnimTransform).y < mTuning.mFootIKMinUpright) return;
    const SkelMatrix* phys = mSkeletonState->mPhysRecord.mTransform;
    for (int foot = 0; foot < 2; ++foot) {
        if (!mLimbUsable[foot]) continue;
        const PartIndex part = mIKPartIdx[foot], parent = mIKPartParentIdx[foot];
        if (mIKPartOnDeck[foot] && !altHeight) {
            mIKPartToWorld[foot] = mIKPartToDeck[foot] * deck;
            mIKParentToWorld[foot] = mIKParentToDeck[foot] * deck;
            DoTwoBoneIkPostPhysics(parent, mIKParentToWorld[foot].wAxis - phys[parent].wAxis);
            mSkeleton->SetPartTransform(part, mIKPartToWorld[foot]);
            mSkeleton->SetPartTransform(parent, mIKParentToWorld[foot]);
            continue;
        }
        SkelVector3 c;
        if (Dot(phys[part].yAxis, deck.yAxis) > 0.0f &&
            DoesBoneIntersectDeck(deck, phys[part].wAxis, phys[parent].wAxis, mIKPartPos[foot], altHeight, c)) {
            const SkelVector3 delta = c - phys[part].wAxis;
            const SkelMatrix parentBefore = phys[parent];
            DoTwoBoneIkPostPhysics(parent, delta);
            mSkeleton->SetPartTransform(part, WithPosition(phys[part], c));
            mSkeleton->SetPartTransform(parent, WithPosition(parentBefore, parentBefore.wAxis + delta));
        }
    }
}

void SkeletonIK::DoPostPhysicsHandIK(const SkelMatrix& deck) {
    if (!mSkeletonData || !mSkeletonState || !mSkeleton) return;
    for (int hand = 2; hand < kNumLimbs; ++hand) {
        if (!mLimbUsable[hand] || !mIKPartOnDeck[hand]) continue;
        const PartIndex part = mIKPartIdx[hand];
        mIKPartToWorld[hand] = mIKPartToDeck[hand] * deck;
        DoTwoBoneIkPostPhysics(part, mIKPartToWorld[hand].wAxis - mSkeletonState->mPhysRecord.mTransform[part].wAxis);
        mSkeleton->SetPartTransform(part, mIKPartToWorld[hand]);
    }
}

float SkeletonIK::GetMinIKContactOffset() const { return std::min(mIKContactOffset[0], mIKContactOffset[1]); }

void SkeletonIK::FillPhysOut(PhysOut* out) {
    if (!out || !out->mSkeleton) return;
    PhysOut_Skeleton& s = *out->mSkeleton;
    const SkelVector3 grab = SkelVector3(mDeckBoxHalfWidth, 0.0f, mDeckTotalHalfLength) + mTuning.mGrabBoxMargin;
    // A hand that follows nothing has no deck position of this step (after a reset it holds the
    // deck origin), so it does not grab.
    s.mIsGrabbingLeft = mIKMode[2] == IK_ONDECK && InsideBox(mIKPartToDeck[2].wAxis, grab);
    s.mIsGrabbingRight = mIKMode[3] == IK_ONDECK && InsideBox(mIKPartToDeck[3].wAxis, grab);
    if (mSkeletonState && mProcessedPhysIn) {
        const SkelMatrix* phys = mSkeletonState->mPhysRecord.mTransform;
        const SkelMatrix toDeck = zt::math::fpu::InverseOfMatrixWithOrthonormal3x3(phys[S::PART_SKATEBOARD_ROOT]);
        const SkelVector3 left = TransformPoint(phys[S::PART_LEFTTOEBASE].wAxis, toDeck);
        const SkelVector3 right = TransformPoint(phys[S::PART_RIGHTTOEBASE].wAxis, toDeck);
        const float perSecond = 1.0f / UsableTimeDelta(mProcessedPhysIn->mTimeDelta, "the input's");
        s.mSkeletonFootLVelDeckSpace = (left - mLastFootLPosDeckSpace) * perSecond;
        s.mSkeletonFootRVelDeckSpace = (right - mLastFootRPosDeckSpace) * perSecond;
        const SkelVector3 feet = SkelVector3(mDeckBoxHalfWidth, 0.0f, mDeckTotalHalfLength) + mTuning.mFeetOnDeckMargin;
        s.mIsLeftFootOnDeck = InsideBox(left, feet);
        s.mIsRightFootOnDeck = InsideBox(right, feet);
        mLastFootLPosDeckSpace = left;
        mLastFootRPosDeckSpace = right;
    }
    s.mSkateboardDontPush = mSkateboardDontPush;
    s.mTellAnimDontPushOrBrake = mTellAnimDontPushOrBrake;
}

}  // namespace Vyk::Physics
