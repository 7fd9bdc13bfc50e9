#include "code/camera/MoveableObjectCamera.h"

#include <algorithm>
#include <cmath>

#include "AttribSys/runtime/Key.h"
#include "code/entity/Actor.h"
#include "code/entity/SkaterManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "duvi/CameraAngle.h"
#include "input/InputVYK.h"
#include "platform/os/OSReport.h"
#include "scaffold/PointGraphEval.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykworldpainter/LayerMan.h"
#include "ztmath/Matrix.h"

namespace Vyk::Camera {

namespace fpu = zt::math::fpu;
using Vector3 = MoveableObjectCamera::Vector3;

namespace {

float Clamp1(float v) { return std::clamp(v, -1.0f, 1.0f); }

Vector3 SafeNormal(const Vector3& v) {
    const float length = fpu::Magnitude(v);
    return length > 1.19209e-07f ? v * (1.0f / length) : Vector3(0.0f, 0.0f, 0.0f);
}

MoveableObjectCamera::Row RowOf(const Vector3& v) { return {v.x, v.y, v.z}; }

}  // namespace

const char* MoveableObjectCamera::CollectionName(int32_t level) {
    if (level < kFirstOwnLevel || level > kLastOwnLevel) return "default";
    return BE::kLevelName[size_t(level)];
}

uint64_t MoveableObjectCamera::CameraAreaKey() {
    static const uint64_t key = Attrib::StringToKey("camera_allowed");
    return key;
}

void MoveableObjectCamera::BindTuning(int32_t level) {
    const char* name = CollectionName(level);
    const Attrib::Gen::movableobjects_camera a(Attrib::StringToKey(name), 0);
    Tuning t;
    t.pitch = a.Pitch(), t.zoomMin = a.ZoomMin(), t.zoomMax = a.ZoomMax(), t.zoomSpeed = a.ZoomSpeed();
    t.startDistance = a.StartDistance(), t.panSpeed = a.PanSpeed();
    const Attrib::Gen::PointGraph8& curve = a.PanCurve();
    for (int i = 0; i < 8; ++i) t.panCurveX[i] = curve.mX[i], t.panCurveY[i] = curve.mY[i];
    SetTuning(t);
    OSReport("Camera: movable-object camera on \"%s\", pitch %.1f, distance %.2f\n", name, double(t.pitch),
             double(mDistance));
}

void MoveableObjectCamera::SetTuning(const Tuning& tuning) {
    mTuning = tuning;
    mDistance = tuning.startDistance;
}

void MoveableObjectCamera::Update(const Input::InputVYK& in, bool nunchukScheme) {
    Controls c;
    c.zoomIn = in.State(Input::kIS_MovableObjectZoomIn), c.zoomOut = in.State(Input::kIS_MovableObjectZoomOut);
    c.nunchukZoomIn = in.State(Input::kIS_MovableObjectNunchuckZoomIn);
    c.nunchukZoomOut = in.State(Input::kIS_MovableObjectNunchuckZoomOut);
    c.nunchukScheme = nunchukScheme;
    c.pointerValid = in.getMovableObjectDPDValidValue();
    c.pointerX = in.getMovableObjectDPDXValue(), c.pointerY = in.getMovableObjectDPDYValue();
    c.stickX = in.getMovableObjectNunchuckPanXValue(), c.stickY = in.getMovableObjectNunchuckPanYValue();
    Update(c);
}

void MoveableObjectCamera::Update(const Controls& c) {
    ++mUpdates;
    if (mPanningAllowed) Pan(c);
    Zoom(c);
    UpdateMatrix();
}

void MoveableObjectCamera::Pan(const Controls& c) {
    float px = mLastDPDX, py = mLastDPDY;  // a lost pointer keeps its last raw values
    if (c.pointerValid >= 1.0f) {
        mLastDPDX = px = -c.pointerX;
        mLastDPDY = py = -c.pointerY;
        auto shape = [this](float v) {
            const float y = PointGraphEval::Evaluate(8, mTuning.panCurveX, mTuning.panCurveY, std::fabs(Clamp1(v)));
            return v < 0.0f ? -y : y;
        };
        px = shape(px), py = shape(py);
    }
    if (c.nunchukScheme && (std::fabs(c.stickX) > kStickDeadZone || std::fabs(c.stickY) > kStickDeadZone))
        px = Clamp1(c.stickX), py = Clamp1(c.stickY);
    const Vector3 right(mMatrix.right.x, mMatrix.right.y, mMatrix.right.z), up(mMatrix.up.x, mMatrix.up.y, mMatrix.up.z);
    Vector3 move = right * px + up * py;
    move.y = 0.0f;
    const Vector3 candidate = mFocusPoint + move * mTuning.panSpeed;
    // Outside the area the focus stays where it is: it does not slide along the edge.
    if (IsInCameraArea(candidate.x, candidate.z)) mFocusPoint = candidate;
}

void MoveableObjectCamera::Zoom(const Controls& c) {
    const bool in = c.zoomIn || (c.nunchukScheme && c.nunchukZoomIn);
    const bool out = c.zoomOut || (c.nunchukScheme && c.nunchukZoomOut);
    // The limit is tested before the step, so a step may pass it.
    if (in) {
        if (mDistance > mTuning.zoomMin) mDistance -= mTuning.zoomSpeed;
    } else if (out) {
        if (mDistance < mTuning.zoomMax) mDistance += mTuning.zoomSpeed;
    }
}

void MoveableObjectCamera::UpdateMatrix() {
    const float pitch = Duvi::CameraAngle::Normalize(mTuning.pitch * 2.0f * 3.14159265f / 360.0f);
    const fpu::Matrix44AffineTemplate<float> arm = fpu::Matrix44AffineFromEulerXYZ(Vector3(-pitch, -mHeading, 0.0f));
    const Vector3 eye = mFocusPoint + fpu::TransformVector(Vector3(0.0f, 0.0f, mDistance), arm);
    const Vector3 at = SafeNormal(mFocusPoint - eye);
    const Vector3 right = SafeNormal(fpu::Cross(Vector3(0.0f, 1.0f, 0.0f), at));
    const Vector3 up = SafeNormal(fpu::Cross(at, right));
    mMatrix.right = RowOf(right), mMatrix.up = RowOf(up), mMatrix.at = RowOf(at), mMatrix.position = RowOf(eye);
}

void MoveableObjectCamera::CenterCameraOnCharacter() {
    if (const Actor* skater = mSkaters ? mSkaters->GetLocal() : nullptr) mFocusPoint = skater->GetEffectiveTransform().wAxis;
}

bool MoveableObjectCamera::IsInCameraArea(float x, float z) const {
    return mPainter && mPainter->GetAttribData(WorldPainter::eMO_CameraLayer, WorldPainter::Point(x, z)) == CameraAreaKey();
}

}  // namespace Vyk::Camera
