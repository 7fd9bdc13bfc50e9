#include "vykgamecamera/DropPredictor.h"

#include <cmath>

#include "duvi/GameCameraParameters.h"
#include "scaffold/PointGraphEval.h"
#include "vykmath/GameMath.h"
#include "vykmath/Interpolator.h"

namespace Duvi {

namespace fpu = zt::math::fpu;

namespace {

constexpr float kRadiansPerDegree = 0.0174533f;

float Curve(const Vyk::PointGraphData8& c, float x) { return Vyk::PointGraphEval::Evaluate(8, c.x, c.y, x); }

}  // namespace

// ---- the drop predictor ----

DropPredictor::DropPredictor(const GameCameraParameters* parameters, ICollisionQueryServer* server)
    : mParameters(parameters), mCollisionServer(server) {
    mTrackerSmoothing.mParameters.mUmbra = 0.0f;
    mTrackerSmoothing.mParameters.mPenumbra = 0.0f;
}

void DropPredictor::Update(float dt, const Vector3& position, const Vector3& velocity, bool enabled) {
    const GameCameraParameters& p = *mParameters;
    mVelocity = Vector3(velocity.x, 0.0f, velocity.z);
    if (!std::isfinite(mVelocity.x) || !std::isfinite(mVelocity.z)) mVelocity = Vector3(0.0f, 0.0f, 0.0f);
    if (enabled) {
        const float total = fpu::Clamp(fpu::Magnitude(mVelocity) * p.mDropTotalTestTime, 0.0f, p.mMaxLookAheadDistance);
        mTestStepSize = total / float(kNumTests);
        // A position that is no point gives no probe: the probes keep what they had.
        if (std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z)) TakeProbe(position);
        mLargestDropIndex = 0;
        float deepest = 0.0f;
        for (int32_t i = 0; i < kNumTests && mDropTests[i].mIsValid; ++i)
            if (mDropTests[i].mDropDistance > deepest) deepest = mDropTests[i].mDropDistance, mLargestDropIndex = i;
    } else {
        mCurrentDropIndex = mLargestDropIndex = 0;
        for (DropTest& t : mDropTests) t.mIsValid = false, t.mDropDistance = 0.0f;
    }
    UpdateCameraValues(dt, enabled);
}

void DropPredictor::TakeProbe(const Vector3& position) {
    const GameCameraParameters& p = *mParameters;
    // A standing skater has no direction: the probes sit at the skater.
    const Vector3 d = Math::NormalizeSafe(mVelocity);
    const Vector3 ahead = position + d * (mTestStepSize * float(mCurrentDropIndex + 1));
    if (!mCollisionServer) return;
    if (mCollisionServer->TestFatLineVsWorldFast(position, ahead, 0.0f, true)) {
        // The way ahead is blocked: nothing beyond it counts, and the probes start again.
        for (int32_t i = mCurrentDropIndex; i < kNumTests; ++i) mDropTests[i].mIsValid = false, mDropTests[i].mDropDistance = 0.0f;
        mCurrentDropIndex = 0;
        return;
    }
    DropTest& t = mDropTests[mCurrentDropIndex];
    t.mIsValid = true;
    t.mDropDistance = p.mDropMaxDropDistance;
    t.start = ahead;
    t.end = ahead - Vector3(0.0f, p.mDropMaxDropDistance, 0.0f);
    const IFatLineVsWorldResult* hit = mCollisionServer->TestFatLineVsWorld(t.start, t.end, 0.1f, true);
    t.mHitFound = hit && hit->GetCollided();
    if (t.mHitFound) {
        t.end = hit->GetCollisionPosition();
        t.mDropDistance = fpu::Magnitude(t.end - t.start);
    }
    mCurrentDropIndex = (mCurrentDropIndex + 1) % kNumTests;
}

int32_t DropPredictor::CountValidTests() const {
    int32_t n = 0;
    while (n < kNumTests && mDropTests[n].mIsValid) ++n;
    return n;
}

void DropPredictor::UpdateCameraValues(float dt, bool enabled) {
    const GameCameraParameters& p = *mParameters;
    const float largest = GetLargestDrop();
    float dropFraction = 0.0f, distanceFraction = 0.0f;
    const float span = p.mDropMaxDropDistance - p.mDropMinDropDistance;
    if (enabled && largest > p.mDropMinDropDistance) {
        // Equal shortest and deepest drops leave no span to measure in.
        dropFraction = span > 0.0f ? (largest - p.mDropMinDropDistance) / span : 0.0f;
        if (fpu::Dot(mVelocity, mVelocity) >= p.mDropMinActorVelocity * p.mDropMinActorVelocity) {
            int32_t first = kNumTests - 1;
            for (int32_t i = 0; i < kNumTests && mDropTests[i].mIsValid; ++i)
                if (mDropTests[i].mDropDistance > p.mDropMinDropDistance) {
                    first = i;
                    break;
                }
            // The nearer the drop, the smaller the fraction; a standing step size gives none.
            distanceFraction = mTestStepSize > 0.0f ? (mTestStepSize * float(first + 1)) / (float(kNumTests) * mTestStepSize) : 0.0f;
        }
    }
    mTargetElevationOffset = p.mDropElevationOffset * kRadiansPerDegree * Curve(p.mDropElevationCurve, dropFraction);
    const int32_t n = CountValidTests();
    float target;
    if (mTargetElevationOffset > mCurrentElevationOffset || !enabled || n > mPreviousNumValidDrops) {
        target = Curve(p.mDropSmoothingCurve, distanceFraction);
        mWasUsingDropCurve = true;
    } else {
        target = Curve(p.mInclineSmoothingCurve, distanceFraction);
        mWasUsingDropCurve = false;
    }
    ScalarTracker::Parameters& t = mTrackerSmoothing.mParameters;
    t.mSpeedClamp = p.mDropTrackerSpeedClamp;
    t.mAccelerationClampMin = t.mAccelerationClampMax = p.mDropTrackerAccelerationClamp;
    t.mSmoothingMin = t.mSmoothingMax = p.mDropTrackerSmoothing;
    mTrackerSmoothing.Update(dt, target);
    mSmoothing = fpu::Clamp(mTrackerSmoothing.mOutput.mPosition, 0.0f, 1.0f);
    mPreviousNumValidDrops = n;
    mCurrentElevationOffset += (1.0f - mSmoothing) * (mTargetElevationOffset - mCurrentElevationOffset);
}

// ---- the grind detector ----

GrindDetector::GrindDetector(const GameCameraParameters* parameters) : mParameters(parameters) { Reset(); }

void GrindDetector::Reset() {
    mNearestGrindPos = Vector3(0.0f, 0.0f, 0.0f);
    mGrindPosAngle = mGrindHeading = 0.0f;
    mGrindAnticipation = mGrindAnticipationShaped = 0.0f;
    mGrindPosValid = false;
}

void GrindDetector::Update(const Matrix44Affine& frustum, float speed, bool skip) {
    const GameCameraParameters& p = *mParameters;
    mGrindPosValid = false;
    mGrindPosAngle = 3.14159f;
    if (skip) return;
    mLookaheadDistance = fpu::Min(fpu::Max(speed * p.mGrindLookaheadTime, p.mGrindMinLookaheadDistance), p.mGrindMaxLookaheadDistance);
    Matrix44Affine m = frustum;
    m.wAxis.y += p.mGrindSkateboardOffset;
    if (!FindBestGrindCandidate(m, mLookaheadDistance, p.mGrindFrustumAngleHorizontal * kRadiansPerDegree,
                                p.mGrindFrustumAngleVertical * kRadiansPerDegree, p.mGrindMaxRelativeAngle * kRadiansPerDegree))
        return;
    mGrindPosValid = true;
    const Vector3 local = fpu::TransformPoint(mNearestGrindPos, fpu::Inverse(m));
    mGrindPosAngle = -fpu::detail::Atan2F(local.x, local.z);
}

bool GrindDetector::FindBestGrindCandidate(const Matrix44Affine&, float, float, float, float) { return false; }

void GrindDetector::UpdateGrindAnticipation(float dt, const Vector3& from, const Vector3& to) {
    const GameCameraParameters& p = *mParameters;
    if (mGrindPosValid && GetCameraToGrindIsObscured(from, to, 0.3f)) mGrindAnticipation += dt * p.mGrindFadeInSpeed;
    else mGrindAnticipation -= dt * p.mGrindFadeOutSpeed;
    mGrindAnticipation = fpu::Clamp(mGrindAnticipation, 0.0f, 1.0f);
    if (!std::isfinite(mGrindAnticipation)) mGrindAnticipation = 0.0f;
    mGrindAnticipationShaped = Math::SCurveInterpolator().Interpolate(0.0f, 1.0f, mGrindAnticipation);
}

bool GrindDetector::GetCameraToGrindIsObscured(const Vector3& from, const Vector3& to, float radius) const {
    const float ax = from.x, az = from.z;
    const float bx = mNearestGrindPos.x - ax, bz = mNearestGrindPos.z - az;
    const float px = to.x - ax, pz = to.z - az;
    const float length2 = bx * bx + bz * bz;
    // A line of no length is its one point: t = 0.
    const float t = length2 > 0.0f ? (px * bx + pz * bz) / length2 : 0.0f;
    const float dx = t * bx - px, dz = t * bz - pz;
    return dx * dx + dz * dz < radius * radius;
}

}  // namespace Duvi
