#include "physgrindcollision/GrindGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "physgrindcollision/GrindCollision.h"
#include "physlowlevel/IIsland.h"
#include "ztmath/Quaternion.h"

namespace Vyk::Physics {

namespace fpu = zt::math::fpu;
using Vec3 = GrindGeometryAnalyzer::Vec3;
using PhysicsUtility::CollTestResult;

namespace {

constexpr float kGeoPi = std::numbers::pi_v<float>;
constexpr float kLeanMargin = 0.279252708f;  // 16 degrees
constexpr float kVerticalLimit = 0.00001f;
constexpr float kNearProbeSide = 0.09f, kNearProbeReach = 0.07f, kFarProbeReachScale = 1.06f;
constexpr float kLedgeParamLimit = 0.65f;

tAudioSurfaceType AudioOf(uint32_t id) { return tAudioSurfaceType(id & 0x7Fu); }
tPhysicsSurfaceType PhysicsOf(uint32_t id) { return tPhysicsSurfaceType((id >> 7) & 0x1Fu); }

Vec3 Rotated(const Vec3& v, const Vec3& axis, float angle) {
    return fpu::TransformVector(v, fpu::QuaternionFromAxisRotationAngle(axis, angle));
}

}  // namespace

float GrindGeometryAnalyzer::GetGeometryCollisionOffset() {
    return GrindCollisionTuningFromAttributes().mGeometryCollisionOffset;
}

void GrindGeometryAnalyzer::DoGeometryTest(float a, float b, float c, float d, const Vec3& centre, const Vec3& up,
                                           const Vec3& railDir, const IIsland& island, CollResultsArray& results,
                                           Vec3& line1, Vec3& line2) {
    const Vec3 s = fpu::Cross(up, railDir);
    const Vec3 at[5] = {centre + s * a, centre - s * a, centre + s * c, centre - s * c, centre};
    const float reach[5] = {b, b, d, d, b};
    Vec3 lower[5];
    for (int i = 0; i < 5; ++i) {
        results.mResults[i] = CollTestResult{};
        lower[i] = at[i] - up * reach[i];
        PhysicsUtility::LineWorldCollisionTest(at[i] + up * reach[i], lower[i], island, &results.mResults[i]);
    }
    line1 = results.mResults[2].mHit ? results.mResults[2].mPosition : lower[2];
    line2 = results.mResults[3].mHit ? results.mResults[3].mPosition : lower[3];
}

bool GrindGeometryAnalyzer::IsTestAStair(const CollTestResult& r) {
    return r.mHit && PhysicsOf(r.mSurfaceID) == ePhysicsSurfaceType_Stair;
}

bool GrindGeometryAnalyzer::IsStair(const CollResultsArray& results) {
    return IsTestAStair(results.mResults[0]) || IsTestAStair(results.mResults[1]);
}

bool GrindGeometryAnalyzer::IsCurb(const CollResultsArray& results, const Vec3& up, const Vec3& point,
                                   eGrindGeometryType type) {
    const CollTestResult& t2 = results.mResults[2];
    const CollTestResult& t3 = results.mResults[3];
    if (type != GRIND_GEOMETRY_TYPE_LEDGE || !t2.mHit || !t3.mHit) return false;
    if (!(fpu::Dot(t2.mNormal, up) > 0.99f && fpu::Dot(t3.mNormal, up) > 0.99f)) return false;
    const float h2 = fpu::Dot(t2.mPosition - point, up), h3 = fpu::Dot(t3.mPosition - point, up);
    const float high = std::max(h2, h3), low = std::min(h2, h3);
    return high > -0.035f && high < 0.035f && low > -0.24f && low < -0.2f;
}

GrindSurfaceInfo GrindGeometryAnalyzer::GetSurfaceInfo(const CollResultsArray& results, int test) {
    const uint32_t id = results.mResults[test].mSurfaceID;
    return {AudioOf(id), PhysicsOf(id)};
}

GrindSurfaceInfo GrindGeometryAnalyzer::ResolveSurfaceInfo(const CollResultsArray& results, eGrindGeometryType type,
                                                           bool isCurb) {
    if (isCurb) return {eAudioSurfaceType_ConcreteRough, ePhysicsSurfaceType_Rough};
    if (type == GRIND_GEOMETRY_TYPE_THIN_RAIL) {
        const tAudioSurfaceType audio =
            results.mResults[4].mHit ? GetSurfaceInfo(results, 4).mAudioSurfaceType : eAudioSurfaceType_MetalSolidRound1;
        return {audio, ePhysicsSurfaceType_Slippery};
    }
    return GetSurfaceInfo(results, results.mResults[0].mHit ? 0 : 1);
}

GrindGeometry GrindGeometryAnalyzer::CalcGrindGeometry(const GrindPrimitive& primitive, const Vec3& point,
                                                       const IIsland& island) {
    return CalcGrindGeometry(primitive, point, island, GetGeometryCollisionOffset());
}

GrindGeometry GrindGeometryAnalyzer::CalcGrindGeometry(const GrindPrimitive& primitive, const Vec3& point,
                                                       const IIsland& island, float o) {
    GrindGeometry g;
    const Vec3 e = primitive.mEndPoint - primitive.mStartPoint;
    const float length = fpu::Magnitude(e);
    if (length > 0.0f) g.mPrimitiveDir = e * (1.0f / length);
    const Vec3 s0 = fpu::Cross(Vec3(0.0f, 1.0f, 0.0f), e);
    const Vec3 u0 = fpu::Cross(e, s0);
    const float upLength = fpu::Magnitude(u0);
    // A vertical (or pointlike) primitive has no side to probe: its geometry stays uncertain.
    if (!(length > 0.0f) || !(upLength > kVerticalLimit)) {
        g.mUncertain = true;
        g.mLoNormalLimitAngle = g.mHiNormalLimitAngle = 0.0f;
        g.mLine1HitPos = point + Vec3(o, 0.0f, 0.0f);
        g.mLine2HitPos = point - Vec3(o, 0.0f, 0.0f);
        g.mUpmostNormal = Vec3(0.0f, 0.0f, 1.0f);
        g.mGrindSurfaceInfo = {eAudioSurfaceType_ConcretePolished, ePhysicsSurfaceType_Smooth};
        g.mGrindGeometryType = GRIND_GEOMETRY_TYPE_THIN_RAIL;
        return g;
    }
    const Vec3 side = s0 * (1.0f / fpu::Magnitude(s0));
    const Vec3 P = primitive.mStartPoint + g.mPrimitiveDir * fpu::Dot(point - primitive.mStartPoint, g.mPrimitiveDir);
    const Vec3 U = u0 * (1.0f / upLength);
    g.mUpmostNormal = U;

    CollResultsArray r;
    Vec3 line1, line2;
    DoGeometryTest(kNearProbeSide, kNearProbeReach, o, kFarProbeReachScale * o, P, U, g.mPrimitiveDir, island, r, line1,
                   line2);
    const bool hit0 = r.mResults[0].mHit, hit1 = r.mResults[1].mHit;
    if (hit0 && hit1) {
        g.mGrindGeometryType = GRIND_GEOMETRY_TYPE_THIN_RAIL;
        g.mIsApex = true;
        g.mHighSideDir = side;
    } else if (hit0) {
        const CollTestResult& far = r.mResults[2];
        g.mGrindGeometryType = far.mHit && far.mLineParam < kLedgeParamLimit ? GRIND_GEOMETRY_TYPE_LEDGE : GRIND_GEOMETRY_TYPE_FAT_RAIL;
        g.mHighSideDir = side;
    } else if (hit1) {
        const CollTestResult& far = r.mResults[3];
        g.mGrindGeometryType = far.mHit && far.mLineParam < kLedgeParamLimit ? GRIND_GEOMETRY_TYPE_LEDGE : GRIND_GEOMETRY_TYPE_FAT_RAIL;
        g.mHighSideDir = side * -1.0f;
    } else {
        g.mGrindGeometryType = GRIND_GEOMETRY_TYPE_THIN_RAIL;
        g.mHighSideDir = side;
    }
    g.mIsStair = IsStair(r);
    g.mIsCurb = IsCurb(r, U, P, g.mGrindGeometryType);
    g.mGrindSurfaceInfo = ResolveSurfaceInfo(r, g.mGrindGeometryType, g.mIsCurb);
    g.mLine1HitPos = line1;
    g.mLine2HitPos = line2;
    auto unit = [](const Vec3& v) {
        const float l = fpu::Magnitude(v);
        return l > 0.0f ? v * (1.0f / l) : Vec3(0.0f, 0.0f, 0.0f);
    };
    const Vec3 n1 = unit(line1 - P), n2 = unit(line2 - P);
    const Vec3 down = U * -1.0f;
    g.mLoNormalLimitAngle = kGeoPi / 2 + std::acos(std::clamp(fpu::Dot(down, n1), -1.0f, 1.0f)) + kLeanMargin;
    g.mHiNormalLimitAngle = 2 * kGeoPi - std::acos(std::clamp(fpu::Dot(down, n2), -1.0f, 1.0f)) - kGeoPi / 2 - kLeanMargin;
    g.mUncertain = false;
    return g;
}

Vec3 GrindPrediction::CalcTiltedUpmostNormal(const GrindGeometry& g) {
    const float lo = g.mLoNormalLimitAngle, hi = g.mHiNormalLimitAngle;
    const Vec3 down = g.mUpmostNormal * -1.0f;
    if (lo < hi) {
        if (lo < kGeoPi && kGeoPi < hi) return g.mUpmostNormal;
        const float angle = std::fabs(lo - kGeoPi) < std::fabs(hi - kGeoPi) ? lo : hi;
        return Rotated(down, g.mPrimitiveDir, angle);
    }
    return Rotated(down, g.mPrimitiveDir, 0.5f * (lo + hi));
}

Vec3 GrindPrediction::FindBestGrindUpVectorOnLanding(const GrindPrimitive& primitive, const Vec3& deckPos,
                                                     const Vec3& railPoint, const Vec3&, const Vec3&,
                                                     const IIsland& island, PossibleGrindOrientations* orientations) {
    return FindBestGrindUpVectorOnLanding(primitive, deckPos, railPoint, island, orientations,
                                          GrindGeometryAnalyzer::GetGeometryCollisionOffset());
}

Vec3 GrindPrediction::FindBestGrindUpVectorOnLanding(const GrindPrimitive& primitive, const Vec3& deckPos,
                                                     const Vec3& railPoint, const IIsland& island,
                                                     PossibleGrindOrientations* out, float offset) {
    const GrindGeometry g = GrindGeometryAnalyzer::CalcGrindGeometry(primitive, railPoint, island, offset);
    PossibleGrindOrientations local;
    PossibleGrindOrientations& o = out ? *out : local;
    if (g.mUncertain) {
        o.mIsGarbage = 1;
        o.mGrindGeometryType = GRIND_GEOMETRY_TYPE_THIN_RAIL;
        o.mBoardslideDir = o.mTipslideDir = o.mHighSideDir = Vec3(1.0f, 0.0f, 0.0f);
        o.mBackslashDir = Vec3(-1.0f, 0.0f, 0.0f);
        return Vec3(0.0f, 1.0f, 0.0f);
    }
    const Vec3 result = CalcTiltedUpmostNormal(g);
    o.mIsGarbage = 0;
    o.mGrindGeometryType = g.mGrindGeometryType;
    o.mHighSideDir = g.mHighSideDir;
    const Vec3 U = g.mUpmostNormal, r = g.mPrimitiveDir;
    const Vec3 s = fpu::Cross(U, r);
    if (g.mGrindGeometryType == GRIND_GEOMETRY_TYPE_THIN_RAIL) {
        o.mBoardslideDir = s;
        const Vec3 v = fpu::Dot(s, deckPos - railPoint) > 0.0f ? s : s * -1.0f;
        const Vec3 k = fpu::Cross(v, U);
        o.mTipslideDir = Rotated(v, k, kTipslideTiltRad);
        o.mBackslashDir = Rotated(v, k, kGeoPi - kBackslashTiltRad);
    } else {
        const Vec3 s2 = fpu::Cross(s, U);
        o.mBoardslideDir = g.mGrindGeometryType == GRIND_GEOMETRY_TYPE_FAT_RAIL ? s : fpu::Cross(result, r);
        const float sigma = fpu::Dot(s, g.mHighSideDir) > 0.0f ? 1.0f : -1.0f;
        o.mBackslashDir = Rotated(s * sigma, s2 * sigma, kBackslashTiltRad);
        o.mTipslideDir = Rotated(s * -sigma, s2 * -sigma, kTipslideTiltRad);
    }
    return result;
}

}  // namespace Vyk::Physics
