#pragma once
// What the board touches of the rails near it: once per step the primitives within 1.2 m of the
// deck are gathered, then small quads fixed to the board (one lengthwise under the deck, one
// crosswise under each truck, one lengthwise under nose and tail) are pierced by them.

#include <cstdint>

#include "physgrindcollision/GrindData.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {

struct ProcessedPhysIn;

struct CustomCollisionInfo {
    zt::math::fpu::Vector3Template<float> mCollisionPoint;
};

struct GrindCollTestResultParent {
    uint8_t mTestPerformed = 0;
};

struct GrindCollTestResult : GrindCollTestResultParent {
    CustomCollisionInfo mCustomCollInfo{{0.0f, 0.0f, 0.0f}};
    int mNearbyPrimitivesIndex = 0;  // meaningful only with mHit
    uint8_t mHit = 0;
};

struct GrindCollTestResultPair : GrindCollTestResultParent {
    GrindCollTestResult mFront;  // front truck, or nose
    GrindCollTestResult mRear;   // rear truck, or tail
};

// The quads' sizes (physics_grinds).
struct GrindCollisionTuning {
    float mGeometryCollisionOffset;  // deck centre to each truck; also the far probes' distance
    float mTruckTestHalfWidth;
    float mBoardTestTop;     // above the deck position
    float mBoardTestBottom;  // below it
};
const GrindCollisionTuning& DefaultGrindCollisionTuning();
GrindCollisionTuning GrindCollisionTuningFromAttributes();  // the vault's, ours for what it lacks

namespace CustomCollision {
// Two-sided; edges and corners count as inside. Writes the point only on a hit.
bool LineSegment_Triangle_Test(const zt::math::fpu::Vector3Template<float>& p, const zt::math::fpu::Vector3Template<float>& q,
                               const zt::math::fpu::Vector3Template<float>& a, const zt::math::fpu::Vector3Template<float>& b,
                               const zt::math::fpu::Vector3Template<float>& c, CustomCollisionInfo* info);
}  // namespace CustomCollision

class GrindCollision {
public:
    using Vec3 = zt::math::fpu::Vector3Template<float>;

    explicit GrindCollision(const ProcessedPhysIn* input);  // tuning from the vault
    GrindCollision(const ProcessedPhysIn* input, const GrindCollisionTuning& tuning);

    void FindNearbyPrimitives();
    GrindCollTestResult CalcBoardslideCollision() const;
    GrindCollTestResultPair CalcTruckCollisions() const;
    GrindCollTestResultPair CalcTipCollisions() const;

    const GrindDataQueryResult& GetNearbyPrimitives() const { return mGrindDataQueryResult; }

private:
    const ProcessedPhysIn* mProcessedPhysIn;
    GrindDataQueryResult mGrindDataQueryResult;
    GrindCollisionTuning mTuning;
};

}  // namespace Vyk::Physics
