#pragma once
// The shape of the world around a rail, from five short line tests across it: thin rail, fat
// rail or ledge, apex, stair or curb, its surface, its two side points and how far the board may
// lean about it; and, for a landing on a rail predicted in flight, the up vector to land with and
// the board directions each kind of grind would take.

#include <cstdint>

#include "physdata/GrindRecords.h"
#include "physutility/PhysicsUtility.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {

class IIsland;

struct PossibleGrindOrientations {
    eGrindGeometryType mGrindGeometryType = GRIND_GEOMETRY_TYPE_THIN_RAIL;
    uint8_t mIsGarbage = 0;  // undetermined (a vertical primitive)
    zt::math::fpu::Vector3Template<float> mBoardslideDir{0.0f, 0.0f, 0.0f};
    zt::math::fpu::Vector3Template<float> mTipslideDir{0.0f, 0.0f, 0.0f};
    zt::math::fpu::Vector3Template<float> mBackslashDir{0.0f, 0.0f, 0.0f};
    zt::math::fpu::Vector3Template<float> mHighSideDir{0.0f, 0.0f, 0.0f};
};

// The tilts the tipslide and backslash states hold the board at (they answer these).
inline constexpr float kTipslideTiltRad = 0.34906587f;    // 20 degrees
inline constexpr float kBackslashTiltRad = 0.733038306f;  // 42 degrees

class GrindGeometryAnalyzer {
public:
    using Vec3 = zt::math::fpu::Vector3Template<float>;

    struct CollResultsArray {
        PhysicsUtility::CollTestResult mResults[5];
    };

    static float GetGeometryCollisionOffset();  // physics_grinds, read at each call
    static GrindGeometry CalcGrindGeometry(const GrindPrimitive& primitive, const Vec3& point, const IIsland& island);
    // The same with the offset given (tests and callers that hold the tuning).
    static GrindGeometry CalcGrindGeometry(const GrindPrimitive& primitive, const Vec3& point, const IIsland& island,
                                           float geometryCollisionOffset);

    static void DoGeometryTest(float a, float b, float c, float d, const Vec3& centre, const Vec3& up, const Vec3& railDir,
                               const IIsland& island, CollResultsArray& results, Vec3& line1, Vec3& line2);
    static bool IsStair(const CollResultsArray& results);
    static bool IsTestAStair(const PhysicsUtility::CollTestResult& result);
    static bool IsCurb(const CollResultsArray& results, const Vec3& up, const Vec3& point, eGrindGeometryType type);
    static GrindSurfaceInfo ResolveSurfaceInfo(const CollResultsArray& results, eGrindGeometryType type, bool isCurb);
    static GrindSurfaceInfo GetSurfaceInfo(const CollResultsArray& results, int test);
};

class GrindPrediction {
public:
    using Vec3 = zt::math::fpu::Vector3Template<float>;

    static Vec3 CalcTiltedUpmostNormal(const GrindGeometry& geometry);
    // The velocity and the skater's up take no part in the answer.
    static Vec3 FindBestGrindUpVectorOnLanding(const GrindPrimitive& primitive, const Vec3& deckPos, const Vec3& railPoint,
                                               const Vec3& velocity, const Vec3& skaterUp, const IIsland& island,
                                               PossibleGrindOrientations* orientations);
    static Vec3 FindBestGrindUpVectorOnLanding(const GrindPrimitive& primitive, const Vec3& deckPos, const Vec3& railPoint,
                                               const IIsland& island, PossibleGrindOrientations* orientations,
                                               float geometryCollisionOffset);
};

}  // namespace Vyk::Physics
