#pragma once
// An angle in radians kept in [-pi, pi).

namespace Duvi {

struct CameraAngle {
    static float Normalize(float a);  // by the floating remainder of a turn; pi gives -pi
    // Turns the shorter way toward target by the fraction t, then wraps.
    CameraAngle& InterpolateTo(float target, float t);

    float mAngle = 0.0f;
};

}  // namespace Duvi
