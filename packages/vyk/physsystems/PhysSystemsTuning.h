#pragma once
// Small shared pieces of the skater systems: graphs made of two points stretched over eight,
// reading attribute values into our own types, and vectors in the determinism log.

#include "physout/PhysOutTuning.h"
#include "vykgenerated/attribsys/GenInstance.h"
#include "physutility/PIDFilter.h"
#include "scaffold/SyncLog.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {

inline constexpr uint64_t kDefaultTuningCollectionKey = Attrib::Gen::kDefaultCollectionKey;

// Eight points evenly from (x0, y0) to (x1, y1).
constexpr TuningCurve<8> TuningLine8(float x0, float x1, float y0, float y1) {
    TuningCurve<8> c{};
    for (int i = 0; i < 8; ++i) {
        c.mX[i] = x0 + (x1 - x0) * float(i) / 7.0f;
        c.mY[i] = y0 + (y1 - y0) * float(i) / 7.0f;
    }
    return c;
}

template <typename Record> PhysicsControllerData ControllerDataOf(const Record& r) {
    return {r.mPVal, r.mIVal, r.mDVal, r.mIntegralVal};
}

template <typename Record> zt::math::fpu::Vector3Template<float> Vector3Of(const Record& r) {
    return {float(r.x), float(r.y), float(r.z)};
}

// Three floats, 12 bytes.
inline void AddVectorToSyncLog(SyncLog& log, const zt::math::fpu::Vector3Template<float>& v) {
    DoCRC(log, v.x);
    DoCRC(log, v.y);
    DoCRC(log, v.z);
}

}  // namespace Vyk::Physics
