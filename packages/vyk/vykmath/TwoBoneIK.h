#pragma once
// Analytic two-bone inverse kinematics: places the middle joint of a chain so that its end reaches
// a target, keeping the middle joint's interior angle (degrees, 180 straight) within limits.

#include "ztmath/Vector.h"

namespace Math {

enum TwoBoneIKresult { reachable = 0, unreachable = 1, invalid = 2, alloptions = 3 };

// root, middle, end are read only; midOut receives the new middle joint; target is the goal and is
// moved where the chain cannot reach it. Each unreachable goal costs one of the iterations.
TwoBoneIKresult TwoBoneIKSolve(const zt::math::fpu::Vector3Template<float>& root,
                               const zt::math::fpu::Vector3Template<float>& middle,
                               const zt::math::fpu::Vector3Template<float>& end,
                               zt::math::fpu::Vector3Template<float>* midOut,
                               zt::math::fpu::Vector3Template<float>* target, float minAngle, float maxAngle,
                               bool allowCurrentBend, unsigned iterations);
TwoBoneIKresult _TwoBoneIKSolve(const zt::math::fpu::Vector3Template<float>& root,
                                const zt::math::fpu::Vector3Template<float>& middle,
                                const zt::math::fpu::Vector3Template<float>& end,
                                zt::math::fpu::Vector3Template<float>* midOut,
                                zt::math::fpu::Vector3Template<float>* target, float& minAngle, float& maxAngle,
                                bool allowCurrentBend, unsigned iterations);

}  // namespace Math
