#pragma once
// The eleven view cameras of the graphics manager, one per fixed role. View matrices are in
// row-vector form (p x M, translation in the fourth row); projections in the graphics library's
// column-vector form, as C_MTXPerspective / C_MTXOrtho give them and GXSetProjection takes them.
// Every setter keeps mVP = mV x mP and the three transposes.

#include <cstdint>

#include "renderengine_base/Device.h"

namespace Vyk::Render {

using Matrix44 = float[4][4];

enum eCAMERA_TYPE : int32_t { CAMERA_TYPE_ORTHO = 0, CAMERA_TYPE_FE = 1, CAMERA_TYPE_CAC = 2, CAMERA_TYPE_PERSP = 3 };

enum eCAMERAIDX : int32_t {
    CAMERAIDX_ORTHO_01 = 0,
    CAMERAIDX_ORTHO_SCREENSPACE = 1,
    CAMERAIDX_ORTHO_SCREENSPACE_01DEPTH = 2,
    CAMERAIDX_DEBUGIDENTITY = 3,
    CAMERAIDX_DEBUGPERSP = 4,
    CAMERAIDX_GAMEVIEWPORT1 = 5,
    CAMERAIDX_GAMEVIEWPORT2 = 6,
    CAMERAIDX_CAC_CAMERA = 7,
    CAMERAIDX_OVO_SCREENSCAMERA = 8,
    CAMERAIDX_OVO_MOVIECAMERA = 9,
    CAMERAIDX_SHADOWMAP = 10,
    CAMERAIDX_NUMCAMERAS = 11,
};

struct Vector4 {
    float x, y, z, w;
};

// 4 x 4 row-vector matrix to the processor's 3 x 4 column form.
void ToDeviceMatrix(const Matrix44 m, float out[3][4]);

class ViewCamera {
public:
    ViewCamera();
    ViewCamera& operator=(const ViewCamera& other);

    void SetViewMatrix(const Matrix44 m);
    void SetProjectionMatrix(const Matrix44 m);
    void SetLookAt(const Vector4& target, const Vector4& eye, const Vector4& up);
    void SetPerspectiveMatrixRadians(float fov, float nearZ, float farZ, float aspect);  // aspect -1: 4:3
    void SetPerspectiveMatrixDegrees(float fov, float nearZ, float farZ, float aspect);
    void SetOrthoMatrix(float left, float right, float top, float bottom, float nearZ, float farZ);
    void SetOrthoMatrix01(float nearZ, float farZ);
    void SetOrthoMatrixScreenSpace(float nearZ, float farZ);
    // Loads the matrix as position and normal matrix 0.
    static void SetViewMatrixToDevice(const Matrix44 m);

    eCAMERA_TYPE mType = CAMERA_TYPE_ORTHO;
    bool mLocked = false;
    float mFOVRadians = 0.0f;
    float mNearPlane = 0.0f;
    float mFarPlane = 0.0f;
    Matrix44 mV, mP, mVP, mTV, mTP, mTVP;

private:
    void UpdateDerived();
};

class ViewMan {
public:
    ViewMan();
    void Init();
    void ResetView() {}
    // Selects a camera and points mVP, mP and mV at it; loads nothing.
    void SetCurrentCameraIndex(eCAMERAIDX index);

    eCAMERAIDX mCurrentCam = CAMERAIDX_ORTHO_SCREENSPACE;
    ViewCamera mCameras[CAMERAIDX_NUMCAMERAS];
    Matrix44* mVP = nullptr;
    Matrix44* mP = nullptr;
    Matrix44* mV = nullptr;
    renderengine::Device::Parameters mDeviceParameters;
    bool mIsWidescreen = true;
    bool mIsProgressive = false;
    uint32_t mTVFormat = 0;
    bool mIsHighDef = true;
};

}  // namespace Vyk::Render
