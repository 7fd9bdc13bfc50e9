#include "physstates/PhysState_Grind.h"

#include <cmath>

#include "physdata/ProcessedPhysIn.h"
#include "physout/PhysOut.h"
#include "physskateboard/Skateboard.h"
#include "ztmath/Quaternion.h"

namespace Vyk::Physics {

namespace fpu = zt::math::fpu;
using Vec3 = zt::math::fpu::Vector3Template<float>;
using Mat = zt::math::fpu::Matrix44AffineTemplate<float>;

namespace {

// v, reversed when it points away from `reference`.
Vec3 TurnedTo(const Vec3& v, const Vec3& reference) { return fpu::Dot(v, reference) < 0.0f ? -v : v; }

const char* SubstateText(eGrindSubstate substate, const char* contact, const char* exit) {
    switch (substate) {
        case GRIND_SUBSTATE_CONTACT: return contact;
        case GRIND_SUBSTATE_INVOLUNTARY_EXIT: return exit;
        default: return nullptr;
    }
}

void FillGrindType(PhysOut* out, eGrindType type) { out->mGrinds->mGrindType = type; }

}  // namespace

Mat TiltedGrindFrame(const PhysState_Grind_Common& state, const GrindInvestigation& investigation, const Mat& deck,
                     float tiltRad) {
    const Vec3& dir = state.GetGrindDir();
    const bool onSkewSide = fpu::Dot(deck.wAxis - investigation.mPrimitiveLocation, state.GetGrindSkew()) > 0.0f;
    const Vec3 axis = onSkewSide ? -dir : dir;
    const Vec3 up = fpu::TransformVector(state.GetGrindNormal(), fpu::QuaternionFromAxisRotationAngle(axis, tiltRad));
    const Vec3 right = TurnedTo(dir, deck.xAxis);
    return Mat(right, up, fpu::Cross(right, up), deck.wAxis);
}

// ---- Boardslide

void PhysState_Grind_Boardslide::Enter() {
    PhysState_Grind_Common::Enter();
    mApplyWipeoutImpulse = false;
    mPreparingToJump = false;
}

bool PhysState_Grind_Boardslide::UserTriggeredExit() const { return PhysState_Grind_Common::UserTriggeredExit(); }

float PhysState_Grind_Boardslide::GetGeometrySideJumpScalar() const {
    return Investigation().mGrindGeometry.mGrindGeometryType == GRIND_GEOMETRY_TYPE_LEDGE ? kLedgeSideJumpScalar : 0.0f;
}

PhysState_Grind_Common::Vec3 PhysState_Grind_Boardslide::ApplyTranslation() {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    if (p.mPrepareJump) mPreparingToJump = true;
    Vec3 f(0.0f, 0.0f, 0.0f);
    if (mPreparingToJump) {
        // Centred over the rail for the take-off.
        const float d = fpu::Dot(DeckPosition() - Investigation().mPrimitiveLocation, mGrindSkew);
        if (std::fabs(d) > kCentreDistance) f = mGrindSkew * (d > 0.0f ? -kCentreForce : kCentreForce);
    } else {
        f = mGrindSkew * (kTranslationForce * p.mGrindTranslation);
    }
    Apply(f);
    return f;
}

void PhysState_Grind_Boardslide::Update_Contact() {
    const Mat& deck = mProcessedPhysIn->mDeckTransform;
    const Vec3 right = TurnedTo(mGrindDir, deck.xAxis);
    Reorient(Mat(right, mGrindNormal, fpu::Cross(right, mGrindNormal), deck.wAxis), kNoise);
    ApplyTranslation();
    ApplyPinForce();
    ApplyFriction(55.0f, 55.0f, 60.0f);
    ApplyCopingAssistance();
    ApplyExitLean();
    UpdateWheelSpin();
}

void PhysState_Grind_Boardslide::Update_InvoluntaryExit() {
    if (Investigation().mGrindGeometry.mGrindGeometryType == GRIND_GEOMETRY_TYPE_LEDGE) {
        ApplyExitNudge(90.0f, 0.75f, false, false, 1.0f);
    } else {
        ApplyExitNudge(470.0f, 30.0f, true, true, 5.0f);
    }
    ClearWheelSpin();
}

void PhysState_Grind_Boardslide::FillPhysOut(PhysOut* out) const {
    PhysState_Grind_Common::FillPhysOut(out);
    FillGrindType(out, GRIND_TYPE_BOARDSLIDE);
    if (mApplyWipeoutImpulse) {
        out->mPhysics->mIsImpulseForWipeout = true;
        out->mPhysics->mWipeoutImpulse = mWipeoutImpulse;
    }
}

const char* PhysState_Grind_Boardslide::GetTypeString(eGrindSubstate substate) const {
    return SubstateText(substate, "Grind Boardslide Contact", "Grind Boardslide Inv. Exit");
}

// ---- 50-50

Mat PhysState_Grind_5050::CalcTargetFrame() const {
    const GrindInvestigation& g = Investigation();
    const Mat& deck = mProcessedPhysIn->mDeckTransform;
    if (std::fabs(g.mTruckGrindControlUD) > kTruckControlThreshold) {
        return CalcOrientationControlResult(deck, g.mTruckGrindControlLR, kControlGain, g.mTruckGrindControlUD, kControlGain);
    }
    const Vec3 forward = TurnedTo(mGrindDir, deck.zAxis);
    return Mat(fpu::Cross(mGrindNormal, forward), mGrindNormal, forward, deck.wAxis);
}

void PhysState_Grind_5050::Update_Contact() {
    ApplyFriction(50.0f, 40.0f, 40.0f);
    ApplyAlignment(800.0f, 0.0f, 0.07f);
    ApplyCopingAssistance();
    ApplyPinForce();
    ApplyExitLean();
    Reorient(CalcTargetFrame(), 0.0f);
    ApplyTruckControlCompensation();
}

void PhysState_Grind_5050::Update_InvoluntaryExit() { ApplyExitNudge(100.0f, 1.0f, true, false, 1.0f); }

void PhysState_Grind_5050::FillPhysOut(PhysOut* out) const {
    PhysState_Grind_Common::FillPhysOut(out);
    FillGrindType(out, GRIND_TYPE_5050);
}

const char* PhysState_Grind_5050::GetTypeString(eGrindSubstate substate) const {
    return SubstateText(substate, "Grind 5050 Contact", "Grind 5050 Inv. Exit");
}

// ---- Tipslide

PhysState_Grind_Common::Vec3 PhysState_Grind_Tipslide::ApplyStabilityNudge() {
    const GrindInvestigation& g = Investigation();
    const Vec3 f = SkewToward(DeckPosition(), g.mPrimitiveLocation) *
                   (g.mGrabTipslide ? kGrabbedStabilityNudge : kStabilityNudge);
    Apply(f);
    return f;
}

void PhysState_Grind_Tipslide::Update_Contact() {
    Reorient(TiltedGrindFrame(*this, Investigation(), mProcessedPhysIn->mDeckTransform, GetTipslideTiltRad()), kNoise);
    ApplyStabilityNudge();
    ApplyFriction(60.0f, 60.0f, 60.0f);
    ApplyCopingAssistance();
    ApplyPinForce();
    ApplyExitLean();
    UpdateWheelSpin();
}

void PhysState_Grind_Tipslide::Update_InvoluntaryExit() {
    ApplyExitNudge(100.0f, 0.75f, false, true, 1.0f);
    ClearWheelSpin();
}

void PhysState_Grind_Tipslide::FillPhysOut(PhysOut* out) const {
    PhysState_Grind_Common::FillPhysOut(out);
    FillGrindType(out, GRIND_TYPE_TIPSLIDE);
    out->mGrinds->mIsGrindOnFront = Investigation().mGrindOnFront;
}

const char* PhysState_Grind_Tipslide::GetTypeString(eGrindSubstate substate) const {
    return SubstateText(substate, "Grind Tipslide Contact", "Grind Tipslide Inv. Exit");
}

// ---- 5-0

void PhysState_Grind_5_O::Update_Contact() {
    const GrindInvestigation& g = Investigation();
    Reorient(CalcOrientationControlResult(mProcessedPhysIn->mDeckTransform, g.mTruckGrindControlLR, kControlGain,
                                          g.mTruckGrindControlUD, kControlGain),
             kNoise);
    ApplyTruckControlCompensation();
    ApplyAlignment(3000.0f, 0.234f, 0.07f);
    ApplyPinForce();
    ApplyFriction(50.0f, 40.0f, 40.0f);
    ApplyCopingAssistance();
    ApplyExitLean();
}

void PhysState_Grind_5_O::Update_InvoluntaryExit() {
    const bool fat = Investigation().mGrindGeometry.mGrindGeometryType == GRIND_GEOMETRY_TYPE_FAT_RAIL;
    const bool across = std::fabs(fpu::Dot(mProcessedPhysIn->mDeckTransform.zAxis, mGrindSkew)) > kSidewaysExitMinAngle;
    ApplyExitNudge(120.0f, 0.9f, true, fat && across, 1.0f);
}

void PhysState_Grind_5_O::FillPhysOut(PhysOut* out) const {
    PhysState_Grind_Common::FillPhysOut(out);
    FillGrindType(out, GRIND_TYPE_5_O);
    out->mGrinds->mIsGrindOnFront = Investigation().mGrindOnFront;
}

const char* PhysState_Grind_5_O::GetTypeString(eGrindSubstate substate) const {
    return SubstateText(substate, "Grind 5_O Contact", "Grind 5_O Inv. Exit");
}

// ---- Backslash

void PhysState_Grind_Backslash::Update_Contact() {
    Reorient(TiltedGrindFrame(*this, Investigation(), mProcessedPhysIn->mDeckTransform, GetBackslashTiltRad()), kNoise);
    ApplyAlignment(3000.0f, 0.39f, 0.025f);
    ApplyFriction(70.0f, 80.0f, 80.0f);
    ApplyCopingAssistance();
    ApplyPinForce();
    ApplyExitLean();
    UpdateWheelSpin();
}

void PhysState_Grind_Backslash::Update_InvoluntaryExit() {
    const bool fat = Investigation().mGrindGeometry.mGrindGeometryType == GRIND_GEOMETRY_TYPE_FAT_RAIL;
    ApplyExitNudge(100.0f, 0.75f, fat, fat, 1.0f);
    ClearWheelSpin();
}

void PhysState_Grind_Backslash::FillPhysOut(PhysOut* out) const {
    PhysState_Grind_Common::FillPhysOut(out);
    FillGrindType(out, GRIND_TYPE_BACKSLASH);
    out->mGrinds->mIsGrindOnFront = Investigation().mGrindOnFront;
}

const char* PhysState_Grind_Backslash::GetTypeString(eGrindSubstate substate) const {
    return SubstateText(substate, "Grind Backslash Contact", "Grind Backslash Inv. Exit");
}

}  // namespace Vyk::Physics
