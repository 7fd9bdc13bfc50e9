#include "virirezuza/AttribShotDatabase.h"

#include <cctype>

#include "AttribSys/runtime/Key.h"
#include "duvi/Shot.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Virirezuza {

namespace {

constexpr float kRadiansPerDegree = 0.01745329f;

// A child's name: the ShotName of the collection the reference opens; none clears it.
void ChildName(Duvi::Shot& shot, void (Duvi::Shot::*set)(const char*), const Attrib::RefSpec& reference) {
    const char* name = nullptr;
    if (reference.GetCollectionKey() != 0) {
        const Attrib::Gen::camera_shots child(reference, 0);
        if (child.GetCollectionPtr()) name = child.ShotName().get();
    }
    (shot.*set)(name && name[0] ? name : nullptr);
}

}  // namespace

void AttribShotDatabase::WriteToShot(Duvi::Shot& shot, const char* name) const {
    if (!name) return;
    char lower[Duvi::Shot::kNameSize];
    uint32_t n = 0;
    for (; n + 1 < sizeof lower && name[n]; ++n) lower[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[n])));
    lower[n] = '\0';
    const Attrib::Gen::camera_shots a(Attrib::StringToKey(lower), 0);
    if (!a.GetCollectionPtr()) return;
    Duvi::Shot::SetName(shot.mName, lower);
    shot.mWorldHeading = a.WorldHeading() * kRadiansPerDegree;
    shot.mTransitionTimeUnits = static_cast<Duvi::TransitionTimeType>(uint32_t(a.TransitionTimeUnits()));
    shot.mTransitionTime = a.TransitionTime();
    shot.mSmoothingYaw = a.SmoothingYaw();
    shot.mSmoothingPitch = a.SmoothingPitch();
    shot.mSmoothingElevation = a.SmoothingElevation();
    shot.mSmoothingDirection = a.SmoothingDirection();
    shot.mSmoothingBlendValue = a.SmoothingBlendValue();
    shot.mShotType = uint32_t(a.ShotType()) == Duvi::ST_BLENDED ? Duvi::ST_BLENDED : Duvi::ST_NORMAL;
    shot.mReferenceWeightTrajectory = a.ReferenceWeightTrajectory();
    shot.mReferenceWeightHips = a.ReferenceWeightHips();
    shot.mReferenceWeightHead = a.ReferenceWeightHead();
    shot.mReferenceWeightGrind = a.ReferenceWeightGrind();
    shot.mReferenceWeightCOM = a.ReferenceWeightCOM();
    shot.mReferenceWeightBoard = a.ReferenceWeightBoard();
    shot.mReferenceWeightAnchor = a.ReferenceWeightAnchor();
    shot.mReferenceBoardOffset = a.ReferenceBoardOffset();
    shot.mPositionHeading = a.PositionHeading() * kRadiansPerDegree;
    shot.mPositionElevation = a.PositionElevation() * kRadiansPerDegree;
    shot.mPositionDistance = a.PositionDistance();
    shot.mOptionUsePreviousShot = a.OptionUsePreviousShot();
    shot.mOptionUseDropPredictor = a.OptionUseDropPredictor();
    shot.mOptionSnapToReferencePoint = a.OptionSnapToReferencePoint();
    shot.mOptionMirrorForStance = a.OptionMirrorForStance();
    shot.mOptionFollowSubjectInAir = a.OptionFollowSubjectInAir();
    const uint32_t north = a.OptionCompassNorth();
    shot.mOptionCompassNorth = north < Duvi::NUM_COMPASS_NORTH_IDS ? static_cast<Duvi::CompassNorthID>(north) : Duvi::CN_SUBJECT_VELOCITY;
    const uint32_t collision = a.OptionCollisionType();
    shot.mOptionCollisionType = collision < Duvi::NUM_COLLISION_HINTS ? static_cast<Duvi::CollisionHint>(collision) : Duvi::FULL_COLLISION;
    shot.mOptionAnchor = a.OptionAnchor();
    shot.mFXSubjectOpacity = a.FXSubjectOpacity();
    shot.mFXBlurTransition = a.FXBlurTransition();
    shot.mFXBlurShot = a.FXBlurShot();
    shot.mFramingYaw = a.FramingYaw() * kRadiansPerDegree;
    shot.mFramingRoll = a.FramingRoll() * kRadiansPerDegree;
    shot.mFramingPitch = a.FramingPitch() * kRadiansPerDegree;
    shot.mFramingLensLength = a.FramingLensLength();
    shot.mBlendValue = a.BlendValue();
    shot.mBlendType = static_cast<Duvi::BlendTypeID>(uint32_t(a.BlendType()));  // an unknown type blends by 0.5
    shot.mBlendPoint3 = a.BlendPoint3();
    shot.mBlendPoint2 = a.BlendPoint2();
    shot.mBlendPoint1 = a.BlendPoint1();
    ChildName(shot, &Duvi::Shot::SetBlendShot1, a.BlendShot1());
    ChildName(shot, &Duvi::Shot::SetBlendShot2, a.BlendShot2());
    ChildName(shot, &Duvi::Shot::SetBlendShot3, a.BlendShot3());
}

}  // namespace Virirezuza
