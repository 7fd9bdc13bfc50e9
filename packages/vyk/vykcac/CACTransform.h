#pragma once
// The editor's figure and ring transforms: 4x4 row-vector matrices (a point p becomes p * M),
// built step by step in the object's own frame, so that the step applied last acts on the
// model first.
#include "vykcac/CACMessageHandler.h"

namespace Vyk::CAC {

inline constexpr float kDegreesToRadians = 0.01745329f;

class CACTransform {
public:
    Matrix44 m = zt::math::fpu::GetMatrix44_IdentityTemplate<float>();

    CACTransform& Translate(float x, float y, float z) {
        return Apply(Matrix44(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1));
    }
    CACTransform& RotateX(float radians) {
        float s, c;
        zt::math::fpu::SinCos(radians, s, c);
        return Apply(Matrix44(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1));
    }
    CACTransform& RotateY(float radians) {
        float s, c;
        zt::math::fpu::SinCos(radians, s, c);
        return Apply(Matrix44(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1));
    }
    CACTransform& Scale(float k) { return Apply(Matrix44(k, 0, 0, 0, 0, k, 0, 0, 0, 0, k, 0, 0, 0, 0, 1)); }

private:
    CACTransform& Apply(const Matrix44& step) {
        m = zt::math::fpu::Mult(step, m);
        return *this;
    }
};

}  // namespace Vyk::CAC
