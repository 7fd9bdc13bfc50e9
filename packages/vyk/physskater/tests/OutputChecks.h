#pragma once
// What the skater physics' scripted rides check of every step's output, on the controller rig and
// through the simulation: that the values a table row reads are never NaN or infinite, and the
// hash the sync-log digests fold with.

#include <cmath>
#include <cstdint>

#include "physout/PhysOut.h"

namespace controllertest {

using Vec3 = zt::math::fpu::Vector3Template<float>;
using Mat = zt::math::fpu::Matrix44AffineTemplate<float>;

inline bool Finite(float f) { return std::isfinite(f); }
inline bool Finite(const Vec3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
inline bool Finite(const Mat& m) { return Finite(m.xAxis) && Finite(m.yAxis) && Finite(m.zAxis) && Finite(m.wAxis); }

// The values a step's table row checks, and that must never be NaN.
inline bool OutputFinite(const Vyk::Physics::PhysOut& o) {
    return Finite(o.mSkateboardReckoning->mTransform) && Finite(o.mSkateboardReckoning->mDeckPosition) &&
           Finite(o.mSkateboardMotion->mDeckVelocity) && Finite(o.mSkateboardMotion->mDeckAngularVelocity) &&
           Finite(o.mSkateboardMotion->mDeckSpeed) && Finite(o.mSkateboardMotion->mHeadingAdjustFactor) &&
           Finite(o.mSystemReckoning->mCentreOfMass) && Finite(o.mSystemReckoning->mUpVector) &&
           Finite(o.mAir->mJumpHeight) && Finite(o.mAir->mTrajTotalTime) && Finite(o.mGround->mAntiFlipTorque) &&
           Finite(o.mGround->mLastGroundPos) && Finite(o.mAnimation->mCentreOfMassToDeck) &&
           Finite(o.mSkeleton->mSkeletonHipsPos) && Finite(o.mPhysics->mTimestep);
}

inline uint32_t Fnv(const void* bytes, uint32_t count) {
    uint32_t h = 2166136261u;
    for (uint32_t i = 0; i < count; ++i) h = (h ^ static_cast<const uint8_t*>(bytes)[i]) * 16777619u;
    return h;
}

}  // namespace controllertest
