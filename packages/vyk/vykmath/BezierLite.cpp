#include "vykmath/BezierLite.h"

namespace Math {

// Constant-initialised, so they are ready before any other initialiser runs.
namespace fpu = zt::math::fpu;
using M44 = fpu::Matrix44Template<float>;
using V4 = fpu::Vector4Template<float>;

const M44 bezierBasisMat(V4(-1.0f, 3.0f, -3.0f, 1.0f), V4(3.0f, -6.0f, 3.0f, 0.0f), V4(-3.0f, 3.0f, 0.0f, 0.0f),
                             V4(1.0f, 0.0f, 0.0f, 0.0f));
const M44 hermiteBasisMat(V4(2.0f, -2.0f, 1.0f, 1.0f), V4(-3.0f, 3.0f, -2.0f, -1.0f), V4(0.0f, 0.0f, 1.0f, 0.0f),
                              V4(1.0f, 0.0f, 0.0f, 0.0f));

BezierLite::Vector4 BezierLite::Evaluate(const Matrix44& G, float t, Vector4* tangent) {
    const M44 q = bezierBasisMat * G;
    Vector4 point = Vector4(t * t * t, t * t, t, 1.0f) * q;
    point.w = 1.0f;
    if (tangent != nullptr) {
        *tangent = Vector4(3.0f * t * t, 2.0f * t, 1.0f, 0.0f) * q;
        tangent->w = 1.0f;
    }
    return point;
}

float BezierLite::EvaluateYatX(const Matrix44& G, float x) {
    constexpr float kEpsilon = 1.1920929e-7f;
    Vector4 p(0.0f, 0.0f, 0.0f, 0.0f), d(0.0f, 0.0f, 0.0f, 0.0f);
    float t = 0.5f;
    for (int evaluation = 0; evaluation < 10; ++evaluation) {
        if (evaluation > 0) {
            if (fpu::Abs(x - p.x) <= 0.01f || fpu::Abs(d.x) <= kEpsilon) break;
            t += (x - p.x) / d.x;
        }
        p = Evaluate(G, t, &d);
    }
    return p.y;
}

}  // namespace Math
