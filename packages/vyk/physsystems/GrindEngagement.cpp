#include "physsystems/GrindEngagement.h"

#include <algorithm>
#include <cmath>

#include "physdata/GrindRecords.h"
#include "physdata/ProcessedPhysIn.h"
#include "physsystems/GrindUtils.h"
#include "physsystems/PhysSystemsTuning.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykmath/GameMath.h"

namespace Vyk::Physics {

namespace {

namespace fpu = zt::math::fpu;
using Vec3 = GrindEngagement::Vec3;

// Share of the velocity across the rail that a grind start takes away, by grind type (50-50,
// boardslide, tipslide, 5-0, backslash); a drop-in tipslide or backslash from the ground keeps
// only the along-rail part.
constexpr float kGroundEngage[GRIND_TYPE_NUM] = {0.2f, 0.1f, 0.4f, 0.2f, 0.2f};
constexpr float kAirEngage[GRIND_TYPE_NUM] = {0.4f, 0.2f, 0.8f, 0.4f, 0.8f};
constexpr float kDropEngage = 1.0f;

// Riding up into a rail keeps more of the along-rail velocity than dropping onto it sideways.
constexpr GrindEngagementTuning kGrindEngagement{
    .mGroundEngageGraph = {{-1.0f, 0.0f, 0.5f, 1.0f}, {0.0f, 0.0f, 0.5f, 1.0f}},
    .mGrindImpactWipeoutSpeed = 9.0f,
};

float EngageShare(const float (&table)[GRIND_TYPE_NUM], eGrindType type) {
    return type >= 0 && type < GRIND_TYPE_NUM ? table[type] : 0.0f;
}

}  // namespace

const GrindEngagementTuning& DefaultGrindEngagementTuning() { return kGrindEngagement; }

GrindEngagementTuning GrindEngagementTuningFromAttributes() {
    GrindEngagementTuning t = kGrindEngagement;
    const Attrib::Gen::physics_grinds grinds(kDefaultTuningCollectionKey, 0);
    if (grinds.GetCollectionPtr()) {
        Attrib::Gen::PointGraph4 g;
        if (grinds.GroundEngageGraph(g)) t.mGroundEngageGraph = TuningCurveOf<4>(g);
    }
    // A collection without the impact limit keeps ours: the default data's 0 would make every
    // grind start a wipeout.
    const Attrib::Gen::physics_wipeout wipeout(kDefaultTuningCollectionKey, 0);
    if (wipeout.GetCollectionPtr()) {
        be<float> v;
        if (wipeout.GrindImpactWipeoutSpeed(v)) t.mGrindImpactWipeoutSpeed = float(v);
    }
    return t;
}

GrindEngagement::GrindEngagement(ProcessedPhysIn* processedPhysIn, class Wipeout* wipeout)
    : mProcessedPhysIn(processedPhysIn), mWipeout(wipeout) {}
GrindEngagement::GrindEngagement(ProcessedPhysIn* processedPhysIn, class Wipeout* wipeout,
                                 const GrindEngagementTuning& tuning)
    : mProcessedPhysIn(processedPhysIn), mWipeout(wipeout), mFixedTuning(tuning) {}

GrindEngagementTuning GrindEngagement::Tuning() const {
    return mFixedTuning ? *mFixedTuning : GrindEngagementTuningFromAttributes();
}

void GrindEngagement::Update(GrindInvestigation& investigation) {
    investigation.mGrindImpactSpeed = 0.0f;
    ConsiderGrabbingTipslide(investigation);
    if (!investigation.mIsGrindPossible) return;
    const Vec3 change = DecideEngagement(investigation);
    if (investigation.mIsGrindPossible) MeasureImpact(investigation, change);
}

bool GrindEngagement::DropCondition() const {
    return mProcessedPhysIn->mBalance != 0.0f && mProcessedPhysIn->mDeckSpeed < kDropMaxDeckSpeed;
}

bool GrindEngagement::CheckForOffBalance(const GrindInvestigation& investigation) const {
    return std::fabs(fpu::Dot(mProcessedPhysIn->mUpVector, investigation.mGrindDir)) > kOffBalanceUpAlongRail;
}

void GrindEngagement::Wipeout(GrindInvestigation& investigation, WipeoutType type) {
    investigation.mIsGrindPossible = false;
    mProcessedPhysIn->mIsWipingOut = true;
    if (mWipeout && type >= 0 && type < kNumWipeoutTypes) mWipeout->mWipeoutRequest[type] = true;
}

void GrindEngagement::ConsiderGrabbingTipslide(GrindInvestigation& investigation) {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const bool looseOrFiveO = p.mPhysicsState == PHYSICS_STATE_NONSPECIFIC || p.mPhysicsState == PHYSICS_STATE_GRIND_5_O;
    if (investigation.mIsGrindPossible && investigation.mGrindType == GRIND_TYPE_TIPSLIDE && looseOrFiveO &&
        p.mDeckSpeed > kTipslideGrabMinDeckSpeed) {
        mTipslideGrabTimer = kTipslideGrabFrames;
    } else {
        mTipslideGrabTimer = std::max(mTipslideGrabTimer - 1, 0);
    }
    investigation.mGrabTipslide = mTipslideGrabTimer > 0;
}

Vec3 GrindEngagement::DecideEngagement(GrindInvestigation& inv) {
    inv.mShouldGrindStateEngage = false;
    const Vec3 none(0.0f, 0.0f, 0.0f);
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const bool fromGround = p.mPhysicsCategory == PHYSICS_CATEGORY_GROUND;
    const bool fromAir = p.mPhysicsCategory == PHYSICS_CATEGORY_AIR;
    if (!fromGround && !fromAir) return none;
    if (CheckForOffBalance(inv)) {
        if (fromAir) Wipeout(inv, WIPEOUT_GRIND_OFF_BALANCE);
        inv.mIsGrindPossible = false;
        return none;
    }
    inv.mShouldGrindStateEngage = true;
    const Vec3& d = inv.mGrindDir;
    if (fromGround) {
        const Vec3& v = p.mVelocity;
        const bool tipKind = inv.mGrindType == GRIND_TYPE_TIPSLIDE || inv.mGrindType == GRIND_TYPE_BACKSLASH;
        const float k = tipKind && DropCondition() ? kDropEngage : EngageShare(kGroundEngage, inv.mGrindType);
        const float kept =
            std::min(k + (1.0f - k) * Tuning().mGroundEngageGraph.Evaluate(GrindUtils::CalcVerticalApproach(d, v)), 1.0f);
        inv.mEngagementVelocity = d * (fpu::Dot(v, d) * kept) + v * (1.0f - kept);
        return inv.mEngagementVelocity - v;
    }
    const Vec3& c = p.mCentreOfMassVelocity;
    const float k = EngageShare(kAirEngage, inv.mGrindType);
    const Vec3 side = Math::NormalizeSafe(fpu::Cross(inv.mGrindNormal, d));
    inv.mEngagementVelocity = (c - side * fpu::Dot(c, side)) * k + c * (1.0f - k);
    return inv.mEngagementVelocity - c;
}

void GrindEngagement::MeasureImpact(GrindInvestigation& inv, const Vec3& velocityChange) {
    if (!inv.mShouldGrindStateEngage) return;
    inv.mGrindImpactSpeed = fpu::Magnitude(velocityChange);
    if (inv.mGrindImpactSpeed > Tuning().mGrindImpactWipeoutSpeed) Wipeout(inv, WIPEOUT_GRIND_IMPACT);
    const Vec3& v = mProcessedPhysIn->mVelocity;
    Vec3 across = v - inv.mGrindDir * fpu::Dot(v, inv.mGrindDir);
    across.y = 0.0f;
    if (fpu::MagnitudeSquared(across) > kMaxCrossingSpeedSq) {
        const bool thinRail = inv.mGrindGeometry.mGrindGeometryType == GRIND_GEOMETRY_TYPE_THIN_RAIL;
        if (thinRail || fpu::Dot(v, inv.mGrindGeometry.mHighSideDir) > 0.0f) Wipeout(inv, WIPEOUT_GRIND_CROSSING_SPEED);
    }
}

}  // namespace Vyk::Physics
