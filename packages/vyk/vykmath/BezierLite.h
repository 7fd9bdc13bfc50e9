#pragma once
// Cubic Bezier curves held as a Matrix44 whose rows are the control points P0 to P3.

#include "ztmath/Matrix.h"

namespace Math {

extern const zt::math::fpu::Matrix44Template<float> bezierBasisMat;
extern const zt::math::fpu::Matrix44Template<float> hermiteBasisMat;

class BezierLite {
public:
    using Vector4 = zt::math::fpu::Vector4Template<float>;
    using Matrix44 = zt::math::fpu::Matrix44Template<float>;

    // The point at t (w = 1); tangent, when given, receives d/dt (w = 1).
    static Vector4 Evaluate(const Matrix44& G, float t, Vector4* tangent);
    // The curve's y where its x equals x, by at most ten Newton evaluations; t is not clamped.
    static float EvaluateYatX(const Matrix44& G, float x);
};

}  // namespace Math
