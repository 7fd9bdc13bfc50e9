#include "vykrender/ViewMan.h"

#include <cmath>
#include <cstring>

#include "platform/gx/GX.h"
#include "platform/mtx/MTX.h"
#include "vykrender/GraphicsMan.h"

namespace Vyk::Render {

namespace {

constexpr float kPi = 3.14159265358979323846f;

void Identity(Matrix44 m) {
    std::memset(m, 0, sizeof(Matrix44));
    for (int i = 0; i < 4; ++i) m[i][i] = 1.0f;
}

void Transpose(const Matrix44 m, Matrix44 out) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[c][r] = m[r][c];
}

void Multiply(const Matrix44 a, const Matrix44 b, Matrix44 out) {
    Matrix44 t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + a[r][3] * b[3][c];
    std::memcpy(out, t, sizeof(Matrix44));
}

Vector4 Normalise(Vector4 v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len > 0.0f) v.x /= len, v.y /= len, v.z /= len;
    v.w = 0.0f;
    return v;
}

Vector4 Cross(const Vector4& a, const Vector4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

float Dot(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

void ToDeviceMatrix(const Matrix44 m, float out[3][4]) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) out[r][c] = m[c][r];
        out[r][3] = m[3][r];
    }
}

ViewCamera::ViewCamera() {
    Identity(mV);
    Identity(mP);
    UpdateDerived();
}

ViewCamera& ViewCamera::operator=(const ViewCamera& o) {
    mType = o.mType;
    mLocked = o.mLocked;
    mFOVRadians = o.mFOVRadians;
    mNearPlane = o.mNearPlane;
    mFarPlane = o.mFarPlane;
    std::memcpy(mV, o.mV, sizeof mV);
    std::memcpy(mP, o.mP, sizeof mP);
    std::memcpy(mVP, o.mVP, sizeof mVP);
    std::memcpy(mTV, o.mTV, sizeof mTV);
    std::memcpy(mTP, o.mTP, sizeof mTP);
    std::memcpy(mTVP, o.mTVP, sizeof mTVP);
    return *this;
}

void ViewCamera::UpdateDerived() {
    Multiply(mV, mP, mVP);
    Transpose(mV, mTV);
    Transpose(mP, mTP);
    Transpose(mVP, mTVP);
}

void ViewCamera::SetViewMatrix(const Matrix44 m) {
    std::memmove(mV, m, sizeof mV);
    UpdateDerived();
    SetViewMatrixToDevice(mV);
}

void ViewCamera::SetProjectionMatrix(const Matrix44 m) {
    std::memmove(mP, m, sizeof mP);
    UpdateDerived();
}

void ViewCamera::SetLookAt(const Vector4& target, const Vector4& eye, const Vector4& up) {
    const Vector4 f = Normalise({eye.x - target.x, eye.y - target.y, eye.z - target.z, 0.0f});
    const Vector4 s = Normalise(Cross(up, f));
    const Vector4 u = Cross(f, s);
    const float cols[3][3] = {{s.x, s.y, s.z}, {u.x, u.y, u.z}, {f.x, f.y, f.z}};
    for (int i = 0; i < 3; ++i) {
        for (int c = 0; c < 3; ++c) mV[i][c] = cols[c][i];
        mV[i][3] = 0.0f;
    }
    mV[3][0] = -Dot(s, eye);
    mV[3][1] = -Dot(u, eye);
    mV[3][2] = -Dot(f, eye);
    mV[3][3] = 1.0f;
    UpdateDerived();
    SetViewMatrixToDevice(mV);
}

void ViewCamera::SetPerspectiveMatrixRadians(float fov, float nearZ, float farZ, float aspect) {
    if (aspect == -1.0f) aspect = 1.33333f;
    C_MTXPerspective(mP, fov * 180.0f / kPi, aspect, nearZ, farZ);
    UpdateDerived();
    mFOVRadians = fov;
    mNearPlane = nearZ;
    mFarPlane = farZ;
}

void ViewCamera::SetPerspectiveMatrixDegrees(float fov, float nearZ, float farZ, float aspect) {
    SetPerspectiveMatrixRadians(2.0f * kPi * fov / 360.0f, nearZ, farZ, aspect);
}

void ViewCamera::SetOrthoMatrix(float left, float right, float top, float bottom, float nearZ, float farZ) {
    mNearPlane = nearZ;
    mFarPlane = farZ;
    C_MTXOrtho(mP, top, bottom, left, right, nearZ, farZ);
    UpdateDerived();
}

void ViewCamera::SetOrthoMatrix01(float nearZ, float farZ) { SetOrthoMatrix(0, 1, 0, 1, nearZ, farZ); }
void ViewCamera::SetOrthoMatrixScreenSpace(float nearZ, float farZ) { SetOrthoMatrix(0, 640, 0, 480, nearZ, farZ); }

void ViewCamera::SetViewMatrixToDevice(const Matrix44 m) {
    float d[3][4];
    ToDeviceMatrix(m, d);
    GXLoadPosMtxImm(d, GX_PNMTX0);
    GXLoadNrmMtxImm(d, GX_PNMTX0);
}

ViewMan::ViewMan() {
    mDeviceParameters.Initialize(renderengine::Device::DISPLAY_AUTO);
    SetCurrentCameraIndex(CAMERAIDX_ORTHO_SCREENSPACE);
}

void ViewMan::SetCurrentCameraIndex(eCAMERAIDX index) {
    if (uint32_t(index) >= CAMERAIDX_NUMCAMERAS) return;  // a slot that does not exist selects nothing
    mCurrentCam = index;
    mVP = &mCameras[index].mVP;
    mP = &mCameras[index].mP;
    mV = &mCameras[index].mV;
}

void ViewMan::Init() {
    Matrix44 identity;
    Identity(identity);
    ViewCamera* c = mCameras;

    c[CAMERAIDX_DEBUGIDENTITY].mType = CAMERA_TYPE_ORTHO;
    c[CAMERAIDX_DEBUGIDENTITY].SetViewMatrix(identity);
    c[CAMERAIDX_DEBUGIDENTITY].SetProjectionMatrix(identity);

    c[CAMERAIDX_ORTHO_01].mType = CAMERA_TYPE_ORTHO;
    c[CAMERAIDX_ORTHO_01].SetViewMatrix(identity);
    c[CAMERAIDX_ORTHO_01].SetOrthoMatrix01(0.0f, 10000.0f);

    c[CAMERAIDX_ORTHO_SCREENSPACE].mType = CAMERA_TYPE_ORTHO;
    c[CAMERAIDX_ORTHO_SCREENSPACE].SetViewMatrix(identity);
    c[CAMERAIDX_ORTHO_SCREENSPACE].SetOrthoMatrixScreenSpace(0.0f, 10000.0f);

    c[CAMERAIDX_ORTHO_SCREENSPACE_01DEPTH].mType = CAMERA_TYPE_ORTHO;
    c[CAMERAIDX_ORTHO_SCREENSPACE_01DEPTH].SetViewMatrix(identity);
    c[CAMERAIDX_ORTHO_SCREENSPACE_01DEPTH].SetOrthoMatrixScreenSpace(0.0f, 1.0f);

    c[CAMERAIDX_DEBUGPERSP].mType = CAMERA_TYPE_PERSP;
    c[CAMERAIDX_DEBUGPERSP].SetLookAt({0, 0, 0, 1}, {0, 0, -40, 1}, {0, 1, 0, 0});
    c[CAMERAIDX_DEBUGPERSP].SetPerspectiveMatrixDegrees(73.74f, 0.1f, 1000.0f, -1.0f);
    c[CAMERAIDX_GAMEVIEWPORT2] = c[CAMERAIDX_DEBUGPERSP];
    c[CAMERAIDX_GAMEVIEWPORT1] = c[CAMERAIDX_GAMEVIEWPORT2];

    c[CAMERAIDX_SHADOWMAP].mType = CAMERA_TYPE_ORTHO;
    c[CAMERAIDX_SHADOWMAP].SetViewMatrix(identity);
    c[CAMERAIDX_SHADOWMAP].SetProjectionMatrix(identity);

    const bool wide = GfxMan ? GfxMan->mIsWidescreen : mIsWidescreen;
    c[CAMERAIDX_CAC_CAMERA].mType = CAMERA_TYPE_CAC;
    c[CAMERAIDX_CAC_CAMERA].SetLookAt({0, 0, 0, 1}, {0, 0, -2.5f, 1}, {0, 1, 0, 0});
    c[CAMERAIDX_CAC_CAMERA].SetPerspectiveMatrixDegrees(60.0f, 0.1f, 2000.0f, wide ? 427.0f / 480.0f : 320.0f / 480.0f);

    c[CAMERAIDX_OVO_SCREENSCAMERA].mType = CAMERA_TYPE_FE;
    c[CAMERAIDX_OVO_SCREENSCAMERA].SetLookAt({320, 240, -100, 1}, {320, 240, -340, 1}, {0, -1, 0, 0});
    c[CAMERAIDX_OVO_SCREENSCAMERA].SetPerspectiveMatrixDegrees(90.0f, -110.0f, 0.0f, wide ? 16.0f / 9.0f : 4.0f / 3.0f);

    // Loaded as a screen-space camera like the other orthographic slots.
    c[CAMERAIDX_OVO_MOVIECAMERA].mType = CAMERA_TYPE_ORTHO;
    c[CAMERAIDX_OVO_MOVIECAMERA].SetViewMatrix(identity);
    c[CAMERAIDX_OVO_MOVIECAMERA].SetOrthoMatrixScreenSpace(0.0f, 10000.0f);

    SetCurrentCameraIndex(CAMERAIDX_ORTHO_SCREENSPACE);
}

}  // namespace Vyk::Render
