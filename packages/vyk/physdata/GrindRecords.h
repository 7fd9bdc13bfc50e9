#pragma once
// The small grind records: a rail piece, the shape of the rail where the board meets it, the
// result of the grind search, the classification a grind's name is looked up from, and one sample
// of how the board approaches a rail. All plain, trivially copyable data.

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "physout/PhysOutTypes.h"
#include "phystypes/PhysicsStates.h"
#include "ztmath/Vector.h"

namespace didarez {
struct tSplineHeader;
}

namespace Vyk::Physics {

enum eGrindGeometryType : int32_t {
    GRIND_GEOMETRY_TYPE_THIN_RAIL = 0,
    GRIND_GEOMETRY_TYPE_FAT_RAIL = 1,
    GRIND_GEOMETRY_TYPE_LEDGE = 2,
    GRIND_GEOMETRY_TYPE_NUM = 3,
};

struct GrindSurfaceInfo {
    tAudioSurfaceType mAudioSurfaceType;
    tPhysicsSurfaceType mPhysicsSurfaceType;
};

// One straight piece of rail: the chord of one spline segment. The header identifies the rail,
// but only while its arena stays loaded; the two ids are copied from it when the primitive is
// built, so readers that outlive the arena compare those instead.
struct GrindPrimitive {
    zt::math::fpu::Vector3Template<float> mStartPoint;
    zt::math::fpu::Vector3Template<float> mEndPoint;
    const didarez::tSplineHeader* mpSplineHeader;
    uint64_t mSplineGuid;
    uint64_t mSplineGuidLocal;
};

// Shape of the rail at the grind point; all zero until the geometry analysis fills it.
struct GrindGeometry {
    GrindGeometry() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

    zt::math::fpu::Vector3Template<float> mLine1HitPos;
    zt::math::fpu::Vector3Template<float> mLine2HitPos;
    zt::math::fpu::Vector3Template<float> mUpmostNormal;
    zt::math::fpu::Vector3Template<float> mPrimitiveDir;
    zt::math::fpu::Vector3Template<float> mHighSideDir;
    float mLoNormalLimitAngle;
    float mHiNormalLimitAngle;
    eGrindGeometryType mGrindGeometryType;
    GrindSurfaceInfo mGrindSurfaceInfo;
    bool mUncertain;
    bool mIsCurb;
    bool mIsApex;
    bool mIsStair;
};

// Result of the grind search. Reset zeroes every byte, so its grind type reads 0 (50-50), not
// "none": the readers look at mIsGrindPossible first.
struct GrindInvestigation {
    GrindInvestigation() { Reset(); }
    void Reset() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

    zt::math::fpu::Vector3Template<float> mPrimitiveTangent;
    zt::math::fpu::Vector3Template<float> mPrimitiveLocation;
    zt::math::fpu::Vector3Template<float> mGrindDir;
    zt::math::fpu::Vector3Template<float> mGrindNormal;
    zt::math::fpu::Vector3Template<float> mTargetUpVector;
    zt::math::fpu::Vector3Template<float> mEngagementVelocity;
    zt::math::fpu::Vector3Template<float> mFrontPrimitiveLocation;
    zt::math::fpu::Vector3Template<float> mRearPrimitiveLocation;
    zt::math::fpu::Vector3Template<float> mHangPrimitiveLocation;
    eGrindType mGrindType;
    eGrindEntryType mGrindEntryType;
    GrindPrimitive mGrindPrimitive;
    GrindPrimitive mHangPrimitive;
    GrindGeometry mGrindGeometry;
    bool mIsGrindPossible;
    float mGrindImpactSpeed;
    float mFrictionTimeScalar;
    float mExitTiltAngleDeg;
    float mTruckGrindControlLR;
    float mTruckGrindControlUD;
    float mGravityReliefTimer;
    bool mBalanceRequestsAutoExit;
    bool mShouldGrindStateEngage;
    bool mGrindOnFront;
    bool mLooseEndMustRise;
    bool mHangPrimitiveExists;
    bool mHangPrimitiveIsBoardslide;
    bool mGrabTipslide;
};

// One sample of how the board approaches a rail, kept in the grind conditioner's history.
struct GrindApproachReckoning {
    zt::math::fpu::Vector3Template<float> mDeckSide{1.0f, 0.0f, 0.0f};
    zt::math::fpu::Vector3Template<float> mPosition{0.0f, 0.0f, 0.0f};
    zt::math::fpu::Vector3Template<float> mVelocity{0.0f, 0.0f, 0.0f};
    zt::math::fpu::Vector3Template<float> mRightFootPos{0.0f, 0.0f, 1.0f};
    zt::math::fpu::Vector3Template<float> mLeftFootPos{0.0f, 0.0f, -1.0f};
    zt::math::fpu::Vector3Template<float> mRightFootDir{1.0f, 0.0f, 0.0f};
    zt::math::fpu::Vector3Template<float> mLeftFootDir{1.0f, 0.0f, 0.0f};
};

struct GrindChromosome {
    GrindChromosome() { Reset(); }
    void Reset() {
        mGrindApproach = GRIND_APPROACH_FRONTSIDE;
        mGrindLocation = GRIND_LOCATION_NOSE;
        mGrindTwist = GRIND_TWIST_YES;
        mGrindTilt = GRIND_TILT_ABOVE;
        mGrindOrientation = GRIND_ORIENTATION_FORWARDS;
        mGrindType = GRIND_TYPE_NONE;
    }
    bool operator==(const GrindChromosome& o) const {
        return mGrindApproach == o.mGrindApproach && mGrindLocation == o.mGrindLocation &&
               mGrindTwist == o.mGrindTwist && mGrindTilt == o.mGrindTilt && mGrindOrientation == o.mGrindOrientation &&
               mGrindType == o.mGrindType;
    }
    bool operator!=(const GrindChromosome& o) const { return !(*this == o); }

    eGrindApproach mGrindApproach;
    eGrindLocation mGrindLocation;
    eGrindTwist mGrindTwist;
    eGrindTilt mGrindTilt;
    eGrindOrientation mGrindOrientation;
    eGrindType mGrindType;
};

static_assert(std::is_trivially_copyable_v<GrindInvestigation>);
static_assert(std::is_trivially_copyable_v<GrindGeometry>);

}  // namespace Vyk::Physics
