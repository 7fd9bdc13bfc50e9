#include "physsystems/GrindAirAdjust.h"

#include <algorithm>
#include <cmath>

#include "physdata/ProcessedPhysIn.h"
#include "physsystems/GrindUtils.h"
#include "physsystems/PhysSystemsTuning.h"
#include "platform/os/OSReport.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykmath/GameMath.h"

namespace Vyk::Physics {

namespace fpu = zt::math::fpu;
using Vec3 = GrindAirAdjust::Vec3;
using Mat = GrindAirAdjust::Mat;

namespace {

constexpr float kRadToDeg = 57.2957795f;
constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.57079633f;
constexpr float kGravity = 9.8f;
constexpr float kMinTurnRate = 1.0f / 65536.0f;  // rad/s below which the deck is taken as not turning

bool gFramesToTestReported = false;  // once per run

// The per-kind tuning arrays are indexed tipslide, boardslide, 50-50, 5-0.
enum { kTuneTipslide = 0, kTuneBoardslide = 1, kTune5050 = 2, kTune50 = 3 };

// Ours, for a vault without the classes (docs/physics-tuning.md).
constexpr GrindAirAdjustTuning kGrindAirAdjustDefaults{
    .mKickOffsetScale = 0.5f,
    .mAirAdjustLift = 0.0f,
    .mFramesToTest = 12,
    .mMaxTotalOffset = 0.25f,
    .mMaxOffsetPerFrame = 0.03f,
    .mMaxAngleStep = 3.0f,
    .mReachFactors = {1.0f, 1.5f, 1.0f, 0.75f},
    .mAngleAssistFactors = {0.5f, 0.5f, 0.5f, 0.5f},
    .mAngleRanges = {30.0f, 35.0f, 25.0f, 25.0f},
    .mDeckFlatLength = 0.5f,
    .mDeckKickLength = 0.15f,
    .mDeckKickAngle = 20.0f,
    .mTruckOffset = -0.05f,
    .mTruckHeight = -0.055f,
};

// v no longer than max; a max that is not a positive number allows nothing.
Vec3 LimitLength(const Vec3& v, float max) {
    if (!(max > 0.0f) || !std::isfinite(max)) return Vec3(0.0f, 0.0f, 0.0f);
    const float length = fpu::Magnitude(v);
    return length > max ? v * (max / length) : v;
}

// v within -m..m; a limit that is not a positive number allows nothing.
float LimitSymmetric(float v, float m) {
    if (!(m > 0.0f)) return 0.0f;
    return std::min(std::max(v, -m), m);
}

// The signed angle about the rail that turns `from` onto `to`, in -pi..pi.
float RollAbout(const Vec3& from, const Vec3& to, const Vec3& rail) {
    return Math::Angle::Normalize(Math::AngleBetweenVectors(from, to, rail));
}

}  // namespace

const GrindAirAdjustTuning& DefaultGrindAirAdjustTuning() { return kGrindAirAdjustDefaults; }

GrindAirAdjustTuning GrindAirAdjustTuningFromAttributes() {
    GrindAirAdjustTuning t = kGrindAirAdjustDefaults;
    be<float> v;
    be<int32_t> n;
    const Attrib::Gen::physics_grinds_air air(kDefaultTuningCollectionKey, 0);
    if (air.GetCollectionPtr()) {
        if (air.KickOffsetScale(v)) t.mKickOffsetScale = float(v);
        if (air.AirAdjustLift(v)) t.mAirAdjustLift = float(v);
        if (air.FramesToTest(n)) t.mFramesToTest = int32_t(n);
        if (air.MaxTotalOffset(v)) t.mMaxTotalOffset = float(v);
        if (air.MaxOffsetPerFrame(v)) t.mMaxOffsetPerFrame = float(v);
        if (air.MaxAngleStep(v)) t.mMaxAngleStep = float(v);
        for (uint32_t i = 0; i < 4; ++i) {
            if (i < air.Num_ReachFactors() && air.ReachFactors(v, i)) t.mReachFactors[i] = float(v);
            if (i < air.Num_AngleAssistFactors() && air.AngleAssistFactors(v, i)) t.mAngleAssistFactors[i] = float(v);
            if (i < air.Num_AngleRanges() && air.AngleRanges(v, i)) t.mAngleRanges[i] = float(v);
        }
    }
    const Attrib::Gen::physicsdeck deck(kDefaultTuningCollectionKey, 0);
    if (deck.GetCollectionPtr()) {
        if (deck.DeckFlatLength(v)) t.mDeckFlatLength = float(v);
        if (deck.DeckKickLength(v)) t.mDeckKickLength = float(v);
        if (deck.DeckKickAngle(v)) t.mDeckKickAngle = float(v);
    }
    const Attrib::Gen::physicstrucks trucks(kDefaultTuningCollectionKey, 0);
    if (trucks.GetCollectionPtr()) {
        if (trucks.TruckOffset(v)) t.mTruckOffset = float(v);
        if (trucks.TruckHeight(v)) t.mTruckHeight = float(v);
    }
    return t;
}

GrindAirAdjust::GrindAirAdjust(const PhysOut* physOut, const ProcessedPhysIn* processedPhysIn)
    : mPhysOut(physOut), mProcessedPhysIn(processedPhysIn) {
    InitTargets(Tuning());
}

GrindAirAdjust::GrindAirAdjust(const PhysOut* physOut, const ProcessedPhysIn* processedPhysIn,
                               const GrindAirAdjustTuning& tuning)
    : mPhysOut(physOut), mProcessedPhysIn(processedPhysIn), mHasFixedTuning(true), mFixedTuning(tuning) {
    InitTargets(tuning);
}

GrindAirAdjustTuning GrindAirAdjust::Tuning() const {
    return mHasFixedTuning ? mFixedTuning : GrindAirAdjustTuningFromAttributes();
}

void GrindAirAdjust::InitTargets(const GrindAirAdjustTuning& t) {
    const float truck = 0.5f * t.mDeckFlatLength + t.mTruckOffset;
    const float kick = t.mKickOffsetScale * t.mDeckKickLength;
    const float tipZ = 0.5f * t.mDeckFlatLength + kick;
    const float tipY = kick * std::sin(t.mDeckKickAngle / kRadToDeg);
    mOffsetPos[GRIND_AIR_CONTACT_DECK] = Vec3(0.0f, 0.0f, 0.0f);
    mOffsetPos[GRIND_AIR_CONTACT_NOSE] = Vec3(0.0f, tipY, tipZ);
    mOffsetPos[GRIND_AIR_CONTACT_FRONT_TRUCK] = Vec3(0.0f, t.mTruckHeight, truck);
    mOffsetPos[GRIND_AIR_CONTACT_BACK_TRUCK] = Vec3(0.0f, t.mTruckHeight, -truck);
    mOffsetPos[GRIND_AIR_CONTACT_TAIL] = Vec3(0.0f, tipY, -tipZ);
    // The arrays hold kMaxFramesToTest; at least one frame (now) is always predicted.
    mNumFramesToTest = std::clamp<int32_t>(t.mFramesToTest, 1, kMaxFramesToTest);
    if (mNumFramesToTest != t.mFramesToTest && !gFramesToTestReported) {
        gFramesToTestReported = true;
        OSReport("grind air adjust: FramesToTest %d is outside 1..%d; %d frames are predicted\n", int(t.mFramesToTest),
                 kMaxFramesToTest, int(mNumFramesToTest));
    }

    struct Row {
        eGrindAirAdjust_Contact contact;
        float angle;
        int tune;
    };
    static constexpr Row kRows[NUM_GRIND_AIR_TYPES] = {
        {GRIND_AIR_CONTACT_NOSE, 90.0f, kTuneTipslide},      {GRIND_AIR_CONTACT_TAIL, 90.0f, kTuneTipslide},
        {GRIND_AIR_CONTACT_DECK, 90.0f, kTuneBoardslide},    {GRIND_AIR_CONTACT_FRONT_TRUCK, 0.0f, kTune5050},
        {GRIND_AIR_CONTACT_FRONT_TRUCK, 0.0f, kTune50},      {GRIND_AIR_CONTACT_BACK_TRUCK, 0.0f, kTune50},
    };
    for (int i = 0; i < NUM_GRIND_AIR_TYPES; ++i) {
        const Row& r = kRows[i];
        mTargets[i] = GrindAirAdjustTargets{
            .mAngle = r.angle,
            .mAngleRange = t.mAngleRanges[r.tune],
            .mMaxDistance = truck * t.mReachFactors[r.tune],
            .mAngleAssistFactor = t.mAngleAssistFactors[r.tune],
            .mContact = r.contact,
        };
    }
}

void GrindAirAdjust::Start(const GrindAirAdjustIn& in) {
    mStarted = true;
    mGrindAirAdjustIn = in;
    mChosenContact = -1;
    mPosAdjustPerFrame = mTotalAdjust = mOrientAdjustPerFrame = mOrientTotalAdjust = Vec3(0.0f, 0.0f, 0.0f);
    mChosenContactValid = false;
    mChosenGrindType = mLastChosenGrindType = -1;
    InitTargets(Tuning());  // the tuning may have changed since the last flight
}

GrindAirAdjustOut GrindAirAdjust::UpdateGrindAdjust(const Mat&) {
    GrindAirAdjustOut out;
    if (!mActivated) return out;
    if (mProcessedPhysIn->mAnimationDangerZone) {
        mTotalAdjust = mOrientTotalAdjust = Vec3(0.0f, 0.0f, 0.0f);
        return out;
    }
    const GrindAirAdjustTuning t = Tuning();

    mChosenContactValid = false;
    mLastChosenGrindType = mChosenGrindType;
    mChosenGrindType = mChosenContact = -1;
    for (int c = 0; c < NUM_GRIND_AIR_CONTACTS; ++c) {
        mFramesToHitGrindPlane[c] = -1.0f;
        mDistanceToGrind[c] = 0.0f;
    }

    // A rail of no length has no direction to adjust to.
    const Vec3 g = GrindUtils::CalcNormalizedGrindDir(mGrindAirAdjustIn.mGrindPrimitive);
    if (fpu::Dot(g, g) == 0.0f) return out;
    const Vec3 up = mProcessedPhysIn->mUpVector;
    const Vec3 across = Math::NormalizeSafe(fpu::Cross(up, g));
    const Vec3 second = Math::NormalizeSafe(fpu::Cross(g, across));
    const Vec3 origin(0.0f, 0.0f, 0.0f);
    mGrindTransform = Mat(across, second, g, origin);
    mGrindVelTransform = Mat(Math::NormalizeSafe(fpu::Cross(mProcessedPhysIn->mVelocity, g)), second, g, origin);

    PredictDeck(t);
    SelectContactPoint();
    SelectGrind();
    if (mChosenContactValid) {
        UpdateOffset(t, out);
        UpdateAngle(t, out);
        out.mAdjustmentRequired = true;
    }
    return out;
}

float GrindAirAdjust::BoardAngleToRail(const Vec3& tailToNose) const {
    const Vec3 g = mGrindTransform.zAxis;
    const Vec3 n = mGrindTransform.yAxis;
    Vec3 d = Math::NormalizeSafe(tailToNose - n * fpu::Dot(tailToNose, n));
    if (fpu::Dot(d, g) < 0.0f) d = d * -1.0f;
    const float angle = std::acos(std::clamp(fpu::Dot(d, g), -1.0f, 1.0f)) * kRadToDeg;
    return fpu::Dot(fpu::Cross(d, g), n) >= 0.0f ? -angle : angle;
}

void GrindAirAdjust::PredictDeck(const GrindAirAdjustTuning& t) {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const float dt = p.mTimeDelta;
    const Vec3 lift = p.mUpVector * (dt * t.mAirAdjustLift);
    const float turnRate = fpu::Magnitude(p.mDeckAngularVelocity);
    const fpu::Matrix33Template<float> turn =
        turnRate < kMinTurnRate
            ? fpu::GetMatrix33_IdentityTemplate<float>()
            : fpu::Matrix33FromAxisRotationAngle(p.mDeckAngularVelocity * (1.0f / turnRate), turnRate * dt);
    Vec3 velocity = p.mVelocity;
    mDeckTransform[0] = p.mDeckTransform;
    for (int i = 1; i < mNumFramesToTest; ++i) {
        velocity = velocity + Vec3(0.0f, -kGravity * dt, 0.0f) + lift;
        const Mat& last = mDeckTransform[i - 1];
        mDeckTransform[i] = Mat(fpu::Mult(last.xAxis, turn), fpu::Mult(last.yAxis, turn), fpu::Mult(last.zAxis, turn),
                                last.wAxis + velocity * dt);
    }
    for (int i = 0; i < mNumFramesToTest; ++i) {
        for (int c = 0; c < NUM_GRIND_AIR_CONTACTS; ++c) {
            mContactPos[i][c] = fpu::TransformPoint(mOffsetPos[c], mDeckTransform[i]);
        }
        mAngleBetweenDeckZandGrind[i] =
            BoardAngleToRail(mContactPos[i][GRIND_AIR_CONTACT_NOSE] - mContactPos[i][GRIND_AIR_CONTACT_TAIL]);
    }
}

void GrindAirAdjust::SelectContactPoint() {
    const Vec3 start = mGrindAirAdjustIn.mGrindPrimitive.mStartPoint;
    const Vec3 g = mGrindTransform.zAxis;
    const Vec3 n = mGrindVelTransform.yAxis;
    mClosestFrameToHit = float(mNumFramesToTest);
    for (int c = 0; c < NUM_GRIND_AIR_CONTACTS; ++c) {
        for (int i = 1; i < mNumFramesToTest; ++i) {
            const Vec3& now = mContactPos[i][c];
            const Vec3& before = mContactPos[i - 1][c];
            const float a = fpu::Dot(now - start, n);
            const float b = fpu::Dot(before - start, n);
            if ((a < 0.0f) == (b < 0.0f)) continue;
            const float s = std::fabs(b / (b - a));
            const Vec3 crossing = now * s + before * (1.0f - s);
            const Vec3 nearest = start + g * fpu::Dot(crossing - start, g);
            mFramesToHitGrindPlane[c] = float(i - 1) + s;
            mGrindPlaneIntersection[c] = crossing;
            mNearestPointOnGrind[c] = nearest;
            mWorldOffsetToHitGrind[c] = nearest - crossing;
            mDistanceToGrind[c] = fpu::Magnitude(mWorldOffsetToHitGrind[c]);
            mClosestFrameToHit = std::min(mClosestFrameToHit, mFramesToHitGrindPlane[c]);
            break;
        }
    }
}

int GrindAirAdjust::FrameOf(float crossing) const {
    return std::clamp(int(std::floor(crossing + 0.5f)), 0, mNumFramesToTest - 1);
}

bool GrindAirAdjust::IsThisGrindTypeWithinRange(int type) const {
    const GrindAirAdjustTargets& target = mTargets[type];
    const float frame = mFramesToHitGrindPlane[target.mContact];
    if (type == GRIND_AIR_5050) {
        // Both trucks must meet the rail at about the same time when that time is close.
        const float front = mFramesToHitGrindPlane[GRIND_AIR_CONTACT_FRONT_TRUCK];
        const float back = mFramesToHitGrindPlane[GRIND_AIR_CONTACT_BACK_TRUCK];
        if (std::min(front, back) < 4.0f && std::fabs(front - back) > 2.0f) return false;
    } else if (mClosestFrameToHit < 5.0f && frame > mClosestFrameToHit + 3.0f) {
        return false;  // another point reaches the rail well before this one
    }
    // A crossing now (frame 0) is past adjusting: the offsets divide by the crossing frame.
    if (!(frame > 0.0f)) return false;
    if (!(mDistanceToGrind[target.mContact] < target.mMaxDistance)) return false;
    const float angle = std::fabs(mAngleBetweenDeckZandGrind[FrameOf(frame)]);
    return std::fabs(target.mAngle - angle) < target.mAngleRange;
}

void GrindAirAdjust::SelectGrind() {
    int chosen = -1;
    for (int type = 0; type < NUM_GRIND_AIR_TYPES && chosen < 0; ++type) {
        if (IsThisGrindTypeWithinRange(type)) chosen = type;
    }
    const bool lastWasTipslide =
        mLastChosenGrindType == GRIND_AIR_TIPSLIDE_NOSE || mLastChosenGrindType == GRIND_AIR_TIPSLIDE_TAIL;
    if (chosen == GRIND_AIR_BOARDSLIDE && lastWasTipslide && IsThisGrindTypeWithinRange(mLastChosenGrindType)) {
        chosen = mLastChosenGrindType;
    }
    if (chosen == GRIND_AIR_5_0_FRONT || chosen == GRIND_AIR_5_0_BACK) {
        const int other = chosen == GRIND_AIR_5_0_FRONT ? GRIND_AIR_5_0_BACK : GRIND_AIR_5_0_FRONT;
        if (IsThisGrindTypeWithinRange(other) &&
            mDistanceToGrind[mTargets[other].mContact] < mDistanceToGrind[mTargets[chosen].mContact]) {
            chosen = other;
        }
    }
    if (chosen < 0) return;
    mChosenContactValid = true;
    mChosenGrindType = chosen;
    mChosenContact = mTargets[chosen].mContact;
    mChosenPredictedAngle = mAngleBetweenDeckZandGrind[FrameOf(mFramesToHitGrindPlane[mChosenContact])];
}

void GrindAirAdjust::UpdateOffset(const GrindAirAdjustTuning& t, GrindAirAdjustOut& out) {
    const float frame = mFramesToHitGrindPlane[mChosenContact];  // positive: a chosen kind crosses later
    mPosAdjustPerFrame = LimitLength(mPosAdjustPerFrame + mWorldOffsetToHitGrind[mChosenContact] * (1.0f / frame),
                                     t.mMaxOffsetPerFrame);
    mTotalAdjust = LimitLength(mTotalAdjust + mPosAdjustPerFrame, t.mMaxTotalOffset);
    out.mOffset = mTotalAdjust;
}

void GrindAirAdjust::UpdateAngle(const GrindAirAdjustTuning& t, GrindAirAdjustOut& out) {
    const Vec3 g = mGrindTransform.zAxis;
    out.mGrindDirection = g;
    const GrindAirAdjustTargets& target = mTargets[mChosenGrindType];
    const float frame = mFramesToHitGrindPlane[mChosenContact];
    const float maxStep = t.mMaxAngleStep;

    // Yaw toward the kind's angle to the rail, on the side the board is already turned to.
    const float predicted = mChosenPredictedAngle;
    const float wanted = predicted > 0.0f ? target.mAngle : -target.mAngle;
    mYAngleDist = wanted - predicted;
    const float yawStep = LimitSymmetric((wanted - predicted) / frame * target.mAngleAssistFactor, maxStep);
    mOrientAdjustPerFrame.y = LimitSymmetric(yawStep + mOrientAdjustPerFrame.y * kRadToDeg, maxStep) / kRadToDeg;

    // Roll about the rail toward the direction the kind holds the board in.
    Vec3 axis = mDeckTransform[FrameOf(frame)].zAxis;
    axis = axis - g * fpu::Dot(axis, g);
    const PossibleGrindOrientations& o = mGrindAirAdjustIn.mGrindOrientations;
    float roll = 0.0f;
    if (mChosenGrindType == GRIND_AIR_BOARDSLIDE) {
        roll = RollAbout(axis, o.mBoardslideDir, g);
        // Either end of the board may lead across the rail.
        if (roll > kHalfPi) roll -= kPi;
        else if (roll < -kHalfPi) roll += kPi;
    } else if (mChosenGrindType == GRIND_AIR_TIPSLIDE_NOSE || mChosenGrindType == GRIND_AIR_TIPSLIDE_TAIL) {
        if (mChosenGrindType == GRIND_AIR_TIPSLIDE_NOSE) axis = axis * -1.0f;
        const float toTipslide = RollAbout(axis, o.mTipslideDir, g);
        const float toBackslash = RollAbout(axis, o.mBackslashDir, g);
        roll = std::fabs(toTipslide) <= std::fabs(toBackslash) ? toTipslide : toBackslash;
    }
    mXAngleDist = roll * kRadToDeg;
    mOrientAdjustPerFrame.x = LimitSymmetric(roll / frame + mOrientAdjustPerFrame.x, maxStep / kRadToDeg);

    mOrientTotalAdjust = mOrientTotalAdjust + mOrientAdjustPerFrame;
    out.mOrientationEuler = mOrientTotalAdjust;
}

}  // namespace Vyk::Physics
