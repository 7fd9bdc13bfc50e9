#include "code/camera/DebugCamera.h"

#include <cmath>

#include "code/entity/Actor.h"
#include "code/entity/SkaterManager.h"
#include "duvi/CameraAngle.h"
#include "duvi/GameCameraParameters.h"
#include "scaffold/PointGraphEval.h"

namespace Vyk::Camera {

namespace fpu = zt::math::fpu;

namespace {

// sign(v) x curve(|v|); no curve leaves the value.
float Reshape(float v, const PointGraphData8* shape) {
    if (!shape) return v;
    const float y = PointGraphEval::Evaluate(8, shape->x, shape->y, std::fabs(v));
    return v < 0.0f ? -y : y;
}

}  // namespace

void DebugCamera::Update(const Controls& c, uint32_t deviceType, const PointGraphData8* shape, SkaterManager* skaters) {
    if (deviceType != kDeviceType) return;
    // Box-normalised: a full diagonal moves each axis as fast as a full straight push.
    float sx = c.right - c.left, sy = c.up - c.down;
    if (!std::isfinite(sx) || !std::isfinite(sy)) sx = sy = 0.0f;
    const float ax = std::fabs(sx), ay = std::fabs(sy), big = ax > ay ? ax : ay;
    if (big > 0.0f) {
        const float k = (ax + ay) / big;
        sx *= k, sy *= k;
    }
    if (mMode == eMode_WorldSpace) UpdateWorldSpace(sx, sy, c, shape, skaters);
    else if (mMode == eMode_Orbit) UpdateOrbit(sx, sy, c, shape, skaters);
}

void DebugCamera::UpdateWorldSpace(float sx, float sy, const Controls& c, const PointGraphData8* shape, SkaterManager* skaters) {
    if (c.translation) {
        const Vector3 d(sx, 0.0f, sy);
        const float length = fpu::Magnitude(d);
        if (length == 0.0f) mSpeed = 0.0f;
        else mSpeed = fpu::Clamp(mSpeed + 0.01f * length, 0.1f, 2.0f);
        mPosition = mPosition + fpu::TransformVector(d * mSpeed, mMatrix);
    } else {
        mSpeed = 0.0f;
        mHeading += 0.05f * Reshape(sx, shape);
        mPitch -= 0.025f * Reshape(sy, shape);
    }
    mHeading = Duvi::CameraAngle::Normalize(mHeading);
    mPitch = fpu::Clamp(mPitch, -kPitchLimit, kPitchLimit);
    mMatrix = fpu::Matrix44AffineFromEulerXYZ(Vector3(-mPitch, mHeading, 0.0f));
    mMatrix.wAxis = mPosition;
    if (c.teleport && skaters)
        if (const Actor* skater = skaters->FindByIndex(0)) {
            Matrix where = mMatrix;
            where.wAxis = where.wAxis + where.zAxis * 2.0f;
            skaters->TeleportPlayer(0, where, skater->GetFootForwardWithFakie());
        }
}

void DebugCamera::UpdateOrbit(float sx, float sy, const Controls& c, const PointGraphData8* shape, SkaterManager* skaters) {
    if (c.translation) {
        mDistance -= 0.05f * sy;
    } else {
        mHeading += 0.05f * Reshape(sx, shape);
        mPitch += 0.025f * Reshape(sy, shape);
    }
    mHeading = Duvi::CameraAngle::Normalize(mHeading);
    mPitch = fpu::Clamp(mPitch, -kPitchLimit, kPitchLimit);
    mDistance = fpu::Clamp(mDistance, 1.0f, 5.0f);

    // The skater's frame, levelled: its facing flattened, up straight up.
    Matrix frame = fpu::GetMatrix44Affine_IdentityTemplate<float>();
    if (const Actor* skater = skaters ? skaters->FindByIndex(0) : nullptr) {
        const Matrix t = skater->GetEffectiveTransform();
        const Vector3 at(t.zAxis.x, 0.0f, t.zAxis.z);
        const float length = fpu::Magnitude(at);
        if (length > 1.19209e-07f) {
            frame.zAxis = at * (1.0f / length);
            frame.yAxis = Vector3(0.0f, 1.0f, 0.0f);
            frame.xAxis = fpu::Cross(frame.yAxis, frame.zAxis);
            frame.wAxis = skater->GetPosition();
        }
    }
    const Matrix arm = fpu::Matrix44AffineFromEulerXYZ(Vector3(-mPitch, -mHeading, 0.0f));
    Vector3 eye = fpu::TransformPoint(fpu::TransformVector(Vector3(0.0f, 0.0f, mDistance), arm), frame);
    const Vector3 look = frame.wAxis - eye;
    const float length = fpu::Magnitude(look);
    const Vector3 at = length > 0.0f ? look * (1.0f / length) : Vector3(0.0f, 0.0f, 1.0f);
    eye.y += 0.75f;
    mMatrix.zAxis = at;
    mMatrix.yAxis = Vector3(0.0f, 1.0f, 0.0f);
    mMatrix.xAxis = fpu::Cross(mMatrix.yAxis, at);
    mMatrix.yAxis = fpu::Cross(at, mMatrix.xAxis);
    mMatrix.wAxis = eye;
}

}  // namespace Vyk::Camera
