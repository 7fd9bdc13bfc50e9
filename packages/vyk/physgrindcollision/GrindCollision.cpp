#include "physgrindcollision/GrindCollision.h"

#include "dizov/tRGBA.h"
#include "physdata/ProcessedPhysIn.h"
#include "physsystems/PhysSystemsTuning.h"
#include "scaffold/AppStubs.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Physics {

namespace fpu = zt::math::fpu;
using Vec3 = GrindCollision::Vec3;

namespace {

constexpr float kNearbyHalfSize = 1.2f;
constexpr float kTruckDrop = 0.02f;     // the truck quads hang this far below the deck position
constexpr float kQuadDepth = 0.2f;      // truck and tip quads reach this far down
constexpr float kTipRise = 0.02f;       // the tip quads start this far above the deck position
constexpr float kTipLength = 0.215f;    // beyond the truck, towards the tip
constexpr float kTipLift = 0.03f;       // how far the tip end rises

constexpr GrindCollisionTuning kGrindCollisionDefaults{
    .mGeometryCollisionOffset = 0.2f,
    .mTruckTestHalfWidth = 0.1f,
    .mBoardTestTop = 0.05f,
    .mBoardTestBottom = 0.12f,
};

struct GrindQuad {
    Vec3 a1, b1, c1;  // first triangle
    Vec3 a2, b2, c2;  // second triangle
};

// The first primitive of the list from `from` on that pierces the quad; the first triangle's
// point when it is pierced, else the second's.
bool GrindPierce(const GrindPrimitive& p, const GrindQuad& q, Vec3& point) {
    CustomCollisionInfo first{}, second{};
    const bool hitFirst = CustomCollision::LineSegment_Triangle_Test(p.mStartPoint, p.mEndPoint, q.a1, q.b1, q.c1, &first);
    const bool hitSecond = CustomCollision::LineSegment_Triangle_Test(p.mStartPoint, p.mEndPoint, q.a2, q.b2, q.c2, &second);
    if (hitFirst) point = first.mCollisionPoint;
    else if (hitSecond) point = second.mCollisionPoint;
    return hitFirst || hitSecond;
}

void GrindRecord(GrindCollTestResult& r, const Vec3& point, int index) {
    r.mCustomCollInfo.mCollisionPoint = point;
    r.mNearbyPrimitivesIndex = index;
    r.mHit = 1;
}

}  // namespace

const GrindCollisionTuning& DefaultGrindCollisionTuning() { return kGrindCollisionDefaults; }

GrindCollisionTuning GrindCollisionTuningFromAttributes() {
    GrindCollisionTuning t = kGrindCollisionDefaults;
    const Attrib::Gen::physics_grinds a(kDefaultTuningCollectionKey, 0);
    if (!a.GetCollectionPtr()) return t;
    be<float> v;
    if (a.GeometryCollisionOffset(v)) t.mGeometryCollisionOffset = float(v);
    if (a.TruckTestHalfWidth(v)) t.mTruckTestHalfWidth = float(v);
    if (a.BoardTestTop(v)) t.mBoardTestTop = float(v);
    if (a.BoardTestBottom(v)) t.mBoardTestBottom = float(v);
    return t;
}

bool CustomCollision::LineSegment_Triangle_Test(const Vec3& p, const Vec3& q, const Vec3& a, const Vec3& b,
                                                const Vec3& c, CustomCollisionInfo* info) {
    const Vec3 e1 = b - a, e2 = c - a;
    const Vec3 n = fpu::Cross(e1, e2);
    const Vec3 d = q - p;
    const float den = -fpu::Dot(d, n);
    if (den == 0.0f) return false;
    const Vec3 w = p - a;
    const float t = fpu::Dot(w, n) / den;
    if (!(t >= 0.0f && t <= 1.0f)) return false;
    const Vec3 e = fpu::Cross(w, d);
    const float v = fpu::Dot(e2, e) / den;
    const float u = fpu::Dot(e1, e) / -den;
    if (!(u + v <= 1.0f && v >= 0.0f && u >= 0.0f)) return false;
    if (info) info->mCollisionPoint = p + d * t;
    return true;
}

GrindCollision::GrindCollision(const ProcessedPhysIn* input)
    : GrindCollision(input, GrindCollisionTuningFromAttributes()) {}

GrindCollision::GrindCollision(const ProcessedPhysIn* input, const GrindCollisionTuning& tuning)
    : mProcessedPhysIn(input), mTuning(tuning) {
    mGrindDataQueryResult.mNumResults = 0;
}

void GrindCollision::FindNearbyPrimitives() {
    mGrindDataQueryResult.mNumResults = 0;
    if (!mProcessedPhysIn || mProcessedPhysIn->mApplyPinningOptimizations) return;
    const Vec3 p = mProcessedPhysIn->mDeckTransform.wAxis;
    const Vec3 half(kNearbyHalfSize, kNearbyHalfSize, kNearbyHalfSize);
    if (GrindData::mpImpl) GrindData::mpImpl->BoxTest(p - half, p + half, &mGrindDataQueryResult);
    if (mGrindDataQueryResult.mNumResults == GrindDataQueryResult::kMaxResults)
        Debug::DebugOverlay::DrawText2D(500, 480, dizov::tRGBA::kRed, false, "TOO MANY PRIMITIVES ! ! !");
}

GrindCollTestResult GrindCollision::CalcBoardslideCollision() const {
    GrindCollTestResult r;
    r.mTestPerformed = 1;
    if (!mProcessedPhysIn) return r;
    const auto& m = mProcessedPhysIn->mDeckTransform;
    const Vec3 y = m.yAxis, z = m.zAxis;
    const float o = mTuning.mGeometryCollisionOffset, top = mTuning.mBoardTestTop, bottom = mTuning.mBoardTestBottom;
    const Vec3 base = m.wAxis + y * top;
    const Vec3 p1 = base + z * o, p2 = base - z * o;
    const Vec3 p3 = p1 - y * (top + bottom), p4 = p2 - y * (top + bottom);
    const GrindQuad quad{p1, p2, p3, p4, p2, p3};
    for (int i = 0; i < mGrindDataQueryResult.mNumResults; ++i) {
        Vec3 point;
        if (!GrindPierce(mGrindDataQueryResult.mPrimitives[i], quad, point)) continue;
        GrindRecord(r, point, i);
        break;
    }
    return r;
}

GrindCollTestResultPair GrindCollision::CalcTruckCollisions() const {
    GrindCollTestResultPair r;
    r.mTestPerformed = 1;
    if (!mProcessedPhysIn) return r;
    const auto& m = mProcessedPhysIn->mDeckTransform;
    const Vec3 x = m.xAxis, y = m.yAxis, z = m.zAxis;
    const float o = mTuning.mGeometryCollisionOffset, w = mTuning.mTruckTestHalfWidth;
    const Vec3 c = m.wAxis - y * kTruckDrop;
    auto quad = [&](float along) {
        const Vec3 q1 = c + z * along + x * w, q2 = c + z * along - x * w;
        const Vec3 q3 = q1 - y * kQuadDepth, q4 = q2 - y * kQuadDepth;
        return GrindQuad{q1, q2, q4, q1, q3, q4};
    };
    const GrindQuad front = quad(o), rear = quad(-o);
    for (int i = 0; i < mGrindDataQueryResult.mNumResults && !(r.mFront.mHit && r.mRear.mHit); ++i) {
        const GrindPrimitive& p = mGrindDataQueryResult.mPrimitives[i];
        Vec3 point;
        if (!r.mFront.mHit && GrindPierce(p, front, point)) GrindRecord(r.mFront, point, i);
        if (!r.mRear.mHit && GrindPierce(p, rear, point)) GrindRecord(r.mRear, point, i);
    }
    return r;
}

GrindCollTestResultPair GrindCollision::CalcTipCollisions() const {
    GrindCollTestResultPair r;
    r.mTestPerformed = 1;
    if (!mProcessedPhysIn) return r;
    const auto& m = mProcessedPhysIn->mDeckTransform;
    const Vec3 y = m.yAxis, z = m.zAxis;
    const float o = mTuning.mGeometryCollisionOffset;
    const Vec3 c = m.wAxis + y * kTipRise;
    auto quad = [&](const Vec3& along) {
        const Vec3 n1 = c + along * o, n2 = c + along * (o + kTipLength) + y * kTipLift;
        const Vec3 n3 = n1 - y * kQuadDepth, n4 = n2 - y * kQuadDepth;
        return GrindQuad{n1, n2, n4, n3, n1, n4};
    };
    const GrindQuad nose = quad(z), tail = quad(-z);
    bool testNose = true, testTail = true;
    const ePhysicsState state = mProcessedPhysIn->mPhysicsState;
    if (state == PHYSICS_STATE_GRIND_TIPSLIDE || state == PHYSICS_STATE_GRIND_BACKSLASH) {
        testNose = mProcessedPhysIn->mIsGrindOnFront;
        testTail = !testNose;
    }
    for (int i = 0; i < mGrindDataQueryResult.mNumResults; ++i) {
        const GrindPrimitive& p = mGrindDataQueryResult.mPrimitives[i];
        Vec3 point;
        if (testNose && GrindPierce(p, nose, point)) GrindRecord(r.mFront, point, i);
        if (testTail && GrindPierce(p, tail, point)) GrindRecord(r.mRear, point, i);
        if (r.mFront.mHit || r.mRear.mHit) break;
    }
    return r;
}

}  // namespace Vyk::Physics
