#pragma once
// Blends between two values at a parameter t; t is not clamped.

namespace Math {

class IInterpolator {
public:
    virtual float Interpolate(float from, float to, float t) const = 0;
    virtual ~IInterpolator() = default;
};

class LinearInterpolator : public IInterpolator {
public:
    float Interpolate(float from, float to, float t) const override;  // from + t*(to - from)
};

class SCurveInterpolator : public IInterpolator {
public:
    float Interpolate(float from, float to, float t) const override;  // eased by a half sine wave
};

}  // namespace Math
