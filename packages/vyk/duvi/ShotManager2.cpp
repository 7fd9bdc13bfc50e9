#include "duvi/ShotManager2.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "duvi/CameraMan.h"
#include "duvi/Interfaces.h"
#include "duvi/LogicalCameraPositioner.h"
#include "duvi/Rig.h"
#include "duvi/Subject.h"
#include "vykmath/Interpolator.h"

namespace Duvi {

namespace fpu = zt::math::fpu;

namespace {

constexpr float kDegrees = 57.29578f;

float SCurve(float a, float b, float t) { return Math::SCurveInterpolator().Interpolate(a, b, t); }

template <typename T> T InterpolateDiscrete(T a, T b, InterpolationStyle style) { return style == IS_NONE ? a : b; }

Shot::Quaternion InterpolateQuaternion(const Shot::Quaternion& a, const Shot::Quaternion& b, InterpolationStyle style, float t) {
    if (style == IS_INSTANT) return b;
    if (style == IS_NONE) return a;
    return fpu::SLerp(a, b, SCurve(0.0f, 1.0f, t));
}

// The children present, in order 1, 2, 3, up to the first missing one.
uint32_t PresentChildren(const Shot& shot) {
    uint32_t n = 0;
    while (n < 3 && shot.mBlendShots[n]) ++n;
    return n;
}

float BlendPoint(const Shot& shot, uint32_t i) {
    return i == 0 ? shot.mBlendPoint1 : i == 1 ? shot.mBlendPoint2 : shot.mBlendPoint3;
}

}  // namespace

ShotManager2::ShotManager2(IShotDatabase* database, CameraMan* cameraMan)
    : mShotDatabase(database), mCameraMan(cameraMan) {}

float ShotManager2::GetTransitionDuration() const {
    const Shot& s = mCurrentShot;
    switch (s.mTransitionTimeUnits) {
    case SECONDS: return s.mTransitionTime;
    case TICKS: return s.mTransitionTime * (1.0f / 60.0f);
    case SPEED: return s.mTransitionTime != 0.0f ? mShotDistance / s.mTransitionTime : 0.0f;
    }
    return s.mTransitionTime;
}

void ShotManager2::ForceEndShotTransition() { mTimeSinceTransition = GetTransitionDuration(); }

void ShotManager2::AddShotChoice(const char* name) {
    if (mNumShotChoices >= kMaxShotChoices) return;
    Shot::SetName(mShotChoices[mNumShotChoices++], name);
}

void ShotManager2::MakeShotChoice(float) {
    if (mNumShotChoices > 0) SetShot(mShotChoices[0], false);
}

float ShotManager2::ShotDistance(const Shot& shot) const {
    if (!mCameraMan || !mCameraMan->GetRig()) return 0.0f;
    const Rig& rig = *mCameraMan->GetRig();
    // The rig's arm takes a world heading.
    const float heading = mCameraMan->GetWorldHeading(shot.mPositionHeading, shot.mOptionCompassNorth);
    const Vector3 end = rig.GetDesiredCameraPosition(heading, shot.mPositionElevation, shot.mPositionDistance);
    return fpu::Magnitude(end - rig.GetPositioner().mCameraPosition);
}

void ShotManager2::SetShot(const char* name, bool force) {
    if (!name) return;
    if (!force && strcasecmp(name, mCurrentShot.mName) == 0) return;
    mPreviousShot = mInterpolatedShot;
    mPreviousShot.mShotType = ST_NORMAL;
    if (mShotDatabase) mShotDatabase->WriteToShot(mCurrentShot, name);
    Shot& c = mCurrentShot;
    if (c.mOptionUsePreviousShot) {
        const Shot& i = mInterpolatedShot;
        c.mFramingPitch = i.mFramingPitch, c.mFramingYaw = i.mFramingYaw, c.mFramingRoll = i.mFramingRoll;
        c.mFramingLensLength = i.mFramingLensLength;
        c.mPositionHeading = i.mPositionHeading, c.mPositionElevation = i.mPositionElevation;
        c.mPositionDistance = i.mPositionDistance;
        c.mWorldArmOrientation = i.mWorldArmOrientation;
    }
    if (c.mShotType == ST_BLENDED) SetupBlendShots(c);
    mShotDistance = ShotDistance(c);
    if (mInstantShotTransition)
        ForceEndShotTransition();
    else
        mTimeSinceTransition = 0.0f;
}

void ShotManager2::Update(float dt) {
    mTimeSinceTransition += dt;
    if (mShotDatabase && mShotDatabase->GetHasDatabaseChanged()) {
        // Tuning changed while playing: the same shot, its values read again, at once.
        char name[Shot::kNameSize];
        std::memcpy(name, mCurrentShot.mName, sizeof name);
        SetShot(name, true);
        ForceEndShotTransition();
        mShotDatabase->SetHasDatabaseChanged(false);
    }
    UpdateShot(dt, mCurrentShot);
    const float duration = GetTransitionDuration();
    const float progress = duration > 0.0f ? fpu::Clamp(mTimeSinceTransition / duration, 0.0f, 1.0f) : 1.0f;
    InterpolateShot(mPreviousShot, mCurrentShot, mInterpolatedShot, progress);
}

float ShotManager2::InterpolateFloat(float a, float b, InterpolationStyle style, float t) {
    if (style == IS_INSTANT) return b;
    if (style == IS_NONE) return a;
    return SCurve(a, b, t);
}

void ShotManager2::InterpolateShot(const Shot& from, const Shot& to, Shot& out, float t) {
    // The floats from the arm length to the framing pitch, in field order.
    float Shot::* const floats[] = {
        &Shot::mPositionDistance,       &Shot::mFramingLensLength,      &Shot::mSmoothingDirection,
        &Shot::mSmoothingElevation,     &Shot::mSmoothingYaw,           &Shot::mSmoothingPitch,
        &Shot::mReferenceWeightHead,    &Shot::mReferenceWeightHips,    &Shot::mReferenceWeightGrind,
        &Shot::mReferenceWeightCOM,     &Shot::mReferenceWeightBoard,   &Shot::mReferenceWeightTrajectory,
        &Shot::mReferenceWeightAnchor,  &Shot::mReferenceBoardOffset,   &Shot::mPositionHeading,
        &Shot::mPositionElevation,      &Shot::mFramingRoll,            &Shot::mFramingYaw,
        &Shot::mFramingPitch,           &Shot::mFXBlurShot,             &Shot::mFXSubjectOpacity,
        &Shot::mWorldHeading};
    for (float Shot::* f : floats) out.*f = InterpolateFloat(from.*f, to.*f, IS_DURATION, t);
    uint8_t Shot::* const options[] = {&Shot::mOptionFollowSubjectInAir, &Shot::mOptionMirrorForStance,
                                       &Shot::mOptionSnapToReferencePoint, &Shot::mOptionUsePreviousShot,
                                       &Shot::mOptionUseDropPredictor};
    for (uint8_t Shot::* o : options) out.*o = InterpolateDiscrete(from.*o, to.*o, IS_INSTANT);
    out.mFXBlurTransition = InterpolateFloat(from.mFXBlurTransition, to.mFXBlurTransition, IS_INSTANT, t);
    out.mOptionCollisionType = InterpolateDiscrete(from.mOptionCollisionType, to.mOptionCollisionType, IS_INSTANT);
    out.mOptionAnchor = InterpolateDiscrete(from.mOptionAnchor, to.mOptionAnchor, IS_INSTANT);
    out.mOptionCompassNorth = InterpolateDiscrete(from.mOptionCompassNorth, to.mOptionCompassNorth, IS_INSTANT);
    out.mWorldArmOrientation = InterpolateQuaternion(from.mWorldArmOrientation, to.mWorldArmOrientation, IS_DURATION, t);
    out.mWorldCameraOrientation =
        InterpolateQuaternion(from.mWorldCameraOrientation, to.mWorldCameraOrientation, IS_DURATION, t);
}

void ShotManager2::UpdateShot(float dt, Shot& shot) {
    if (shot.mShotType == ST_NORMAL)
        UpdateNormalShot(shot);
    else
        UpdateBlendedShot(dt, shot);
}

void ShotManager2::UpdateNormalShot(Shot& shot) const {
    if (shot.mOptionUsePreviousShot || !mCameraMan) return;
    const float h = mCameraMan->GetWorldHeading(shot.mPositionHeading, shot.mOptionCompassNorth);
    shot.mWorldArmOrientation =
        zt::math::fpu::QuaternionFromEulerXYZ(zt::math::fpu::Vector3Template<float>(shot.mPositionElevation, h, 0.0f));
}

void ShotManager2::SetupBlendShots(Shot& shot) {
    mNumActiveBlendShots = 0;
    mBlendTreeCut = false;
    const char* path[kMaxBlendShots + 1] = {shot.mName};
    BuildBlendChildren(shot, path, 1);
    if (mBlendTreeCut) ++mBlendTreeCuts;  // once per tree
    shot.mBlendValue = GetBlendRawValue(0.0f, shot);
}

void ShotManager2::BuildBlendChildren(Shot& shot, const char* path[], uint32_t depth) {
    for (Shot*& child : shot.mBlendShots) child = nullptr;
    const char* names[3] = {shot.mBlendShot1, shot.mBlendShot2, shot.mBlendShot3};
    for (uint32_t i = 0; i < 3 && names[i][0]; ++i) {
        bool onPath = false;
        for (uint32_t d = 0; d < depth && !onPath; ++d) onPath = strcasecmp(path[d], names[i]) == 0;
        if (onPath || mNumActiveBlendShots >= kMaxBlendShots) {
            // A child naming a shot above it would build forever, and the tree has only its
            // entries: the shot keeps the children it has so far.
            mBlendTreeCut = true;
            return;
        }
        Shot& c = mBlendShots[mNumActiveBlendShots++];
        c = Shot();
        if (mShotDatabase) mShotDatabase->WriteToShot(c, names[i]);
        shot.mBlendShots[i] = &c;
        if (c.mShotType == ST_BLENDED) {
            path[depth] = c.mName;
            BuildBlendChildren(c, path, depth + 1);
            c.mBlendValue = GetBlendRawValue(0.0f, c);
        }
    }
}

void ShotManager2::UpdateBlendedShot(float dt, Shot& shot) {
    const uint32_t n = PresentChildren(shot);
    if (n == 0) return;  // a blended shot without children keeps its own values
    const float raw = GetBlendRawValue(dt, shot);
    const float k = (1.0f - shot.mSmoothingBlendValue) * (1.0f - shot.mSmoothingBlendValue);
    const float v = shot.mBlendValue + k * (raw - shot.mBlendValue);
    const float lo = shot.mBlendPoint1, hi = BlendPoint(shot, n - 1);
    shot.mBlendValue = v < lo ? lo : v > hi ? hi : v;
    if (!std::isfinite(shot.mBlendValue)) shot.mBlendValue = lo;

    const Shot* a = nullptr;
    const Shot* b = nullptr;
    float t = 1.0f;
    for (uint32_t i = 0; i < n && !b; ++i)
        if (BlendPoint(shot, i) > shot.mBlendValue) {
            b = shot.mBlendShots[i];
            if (i > 0) {
                a = shot.mBlendShots[i - 1];
                t = (shot.mBlendValue - BlendPoint(shot, i - 1)) / (BlendPoint(shot, i) - BlendPoint(shot, i - 1));
            } else {
                a = b;
            }
        }
    if (!b) {
        b = shot.mBlendShots[n - 1];
        a = n > 1 ? shot.mBlendShots[n - 2] : b;
    }
    for (uint32_t i = 0; i < n; ++i) UpdateShot(dt, *shot.mBlendShots[i]);
    InterpolateShot(*a, *b, shot, SCurve(0.0f, 1.0f, t));
}

float ShotManager2::GetBlendRawValue(float dt, const Shot& shot) const {
    if (shot.mBlendType == BT_STATIC) return shot.mBlendValue;
    if (shot.mBlendType >= NUM_BLEND_TYPES) return 0.5f;
    const CameraMan* man = mCameraMan;
    const Rig* rig = man ? man->GetRig() : nullptr;
    if (!man || !rig) return 0.0f;
    switch (shot.mBlendType) {
    case BT_SPEED: return std::fabs(rig->GetSubjectSpeed());
    case BT_ACCELERATION: return fpu::Dot(rig->mSubjectAcceleration, rig->GetAnchorMatrix().zAxis);
    case BT_TURNING: return -rig->mSubjectAngularVelocity.y * rig->mHeadingMirroringMultiplier;
    case BT_HEIGHT: return man->mMaximumPredictorHeight;
    case BT_TRAJECTORY: return man->GetTrajectoryProgress();
    case BT_INCLINE: return man->mInclineAngle.mAngle * kDegrees;
    case BT_ARM_LENGTH: return man->GetPreviousDistance();
    case BT_TRAJECTORY_WARPED: return man->GetTrajectoryProgressWarped();
    case BT_INCLINE_ABS: return man->mInclineAngleAbs.mAngle * kDegrees;
    case BT_INCLINE_LANDING_ABS: return man->mInclineAbsAtLanding.mAngle * kDegrees;
    case BT_ANIMATION_TURN: return man->GetAnimationTurn();
    case BT_ANIMATION_TARGET_LEAN: return man->GetAnimationTargetLean();
    case BT_ANIMATION_INPUT_LEAN: return dt == 0.0f ? 0.0f : man->GetAnimationInputLean();
    case BT_UPCOMING_GRIND_TIME:
        return dt == 0.0f || !man->mGrindDetector ? 0.0f : man->mGrindDetector->GetGrindAnticipation();
    case BT_FRONTSIDE_ANGLE: return man->mFrontsideAngle.mAngle;
    case BT_TRAJECTORY_DURATION: return man->GetTrajectoryCollisionTime();
    case BT_LOOKSTICK_X: return man->GetSubject() ? man->GetSubject()->GetLookStickPosition().x : 0.0f;
    case BT_LOOKSTICK_Y: return man->GetSubject() ? man->GetSubject()->GetLookStickPosition().y : 0.0f;
    case BT_LOOKSTICK_HEADING: return man->GetLookStickHeading();
    case BT_GRIND_INCLINE: return man->mGrindInclineAngle.mAngle * kDegrees;
    default: return 0.0f;  // painted regions are not in this game
    }
}

}  // namespace Duvi
