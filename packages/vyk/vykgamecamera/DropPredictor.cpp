#include "vykgamecamera/DropPredictor.h"

namespace Duvi {

void DropPredictor::Update(float, const Vector3&, const Vector3& velocity, bool) {
    mVelocity = Vector3(velocity.x, 0.0f, velocity.z);
}

void GrindDetector::Update(const Matrix44Affine&, float, bool) {
    mGrindPosValid = false;
    mGrindPosAngle = 3.14159f;
}

}  // namespace Duvi
