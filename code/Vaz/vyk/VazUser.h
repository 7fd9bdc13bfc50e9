#pragma once
// The game's side of the camera-take runtime: the axis conversions between the runtime's z-up
// world and the game's y-up one, and the small plug-ins through which the runtime drives the
// presentation's camera, follows the recorded local skater, reads its clock, keeps the camera out
// of walls and names generic camera groups. They are made by the scene camera's runtime set-up
// and owned by the runtime from then on. Main thread.
//
// Axes: VAZ (x, y, z) = game (z, x, y), game (x, y, z) = VAZ (y, z, x); a matrix has the same
// permutation applied to its rows and its columns.

#include <cstdint>

#include "VAZ/VazCameraMover.h"
#include "VAZ/VazManager.h"
#include "VAZ/VazMaths.h"
#include "ztmath/Matrix.h"
#include "ztmath/Vector.h"

namespace Duvi {
class ICollisionQueryServer;
}

namespace Vyk {
class CameraRestoreable;
class SkaterRestoreable;
}  // namespace Vyk

namespace VAZ::User {

using GameVector3 = zt::math::fpu::Vector3Template<float>;
using GameMatrix = zt::math::fpu::Matrix44AffineTemplate<float>;

void ConvertVectorType(Vector3* out, const GameVector3* in);  // the same x, y, z
void ConvertToVazVector(Vector4* out, const Vector4* in);     // (z, x, y, w); out may be in
void ConvertToVykVector(Vector4* out, const Vector4* in);     // (y, z, x, w); out may be in
void MakeVAZFromVyk(Matrix4& out, const GameMatrix& in);      // rows and columns permuted
void ConvertMatrix4ToVyk(Matrix4* out, const Matrix4* in);    // nothing when either is null
void ConvertMatrix4Type(GameMatrix* out, const Matrix4* in);  // drops w; nothing when either is null

// Points and directions of one world in the other's axes.
Vector3 ToVaz(const GameVector3& v);
GameVector3 ToVyk(const Vector3& v);
// A runtime matrix as the game's affine matrix (ConvertMatrix4ToVyk, then ConvertMatrix4Type).
GameMatrix ToVykMatrix(const Matrix4& m);

}  // namespace VAZ::User

namespace Vyk {

// The presentation camera restoreable as the runtime's camera: every write goes to it, and the
// presentation shows it while its mRAZIroruzActive is set.
class User_RAZIroruz final : public ::VAZ::RAZIroruz {
public:
    explicit User_RAZIroruz(CameraRestoreable* camera) : mCamRestoreable(camera) {}

    void Reset() override {}
    void SetSimTimeMultiplier(float multiplier) override;  // the scene player's scene-time factor
    void SetFieldOfView(uint16_t angle) override;           // degrees = angle × 360 / 65536
    uint16_t GetFieldOfView() override;                     // the restoreable's degrees × 65536 / 360
    void SetCameraMatrix(const ::VAZ::Matrix4& matrix, float dt) override;
    ::VAZ::Vector3 GetPosition() override;
    // The viewing direction of the restoreable's camera matrix (its z axis: the game's cameras
    // look along +z), in VAZ axes.
    ::VAZ::Vector3 GetDirection() override;
    void SetTargetDistance(float) override {}
    void SetFadeColor(uint32_t) override {}
    void SetLetterBox(float height) override;
    void SetDepthOfField(bool) override {}
    void SetFocalDistance(float) override {}
    void SetDOFFalloff(float) override {}
    void SetDOFMaxIntensity(float) override {}

    CameraRestoreable* mCamRestoreable;
};

// The anchor: the local player's recorded frame (hips while wiping out, else the root).
class User_ZEDUvavudOdedaz final : public ::VAZ::ZEDUvavudOdedaz {
public:
    explicit User_ZEDUvavudOdedaz(SkaterRestoreable* skater) : mSkaterRestoreable(skater) {}

    ::VAZ::Matrix4 GetOrientation() override;
    ::VAZ::Vector3 GetPosition() override;
    ::VAZ::Vector3 GetVelocity() override { return {}; }
    ::VAZ::Vector3 GetAcceleration() override { return {}; }

    SkaterRestoreable* mSkaterRestoreable;
};

// The timer: the scene camera sets the frame's scaled time.
class User_ZEZEzaro final : public ::VAZ::ZEZEzaro {
public:
    float GetTimeElapsed() override { return mElapsedTime; }
    float GetFrameRate() override { return mFrameRate; }
    void Update() override {}
    void SetTimeElapsed(float seconds) { mElapsedTime = seconds; }

    float mElapsedTime = 0.0f;
    float mFrameRate = 0.0f;
};

// The world: keeps the camera in front of what lies between it and the skater's hips.
class User_ZAZUdozoDudezez final : public ::VAZ::ZAZUdozoDudezez {
public:
    static constexpr float kRadius = 0.2f;

    explicit User_ZAZUdozoDudezez(SkaterRestoreable* skater) : mSkaterRestoreable(skater) {}

    void Reset() override {}
    void ResetEffects() override {}
    bool SegmentCollideWithWorld(const ::VAZ::Vector3&, const ::VAZ::Vector3&) override { return false; }
    void ResolveAgainstStaticObjects(::VAZ::Matrix4& camera, const ::VAZ::Vector3& anchor) override { Resolve(camera, anchor); }
    void ResolveAgainstDynamicObjects(::VAZ::Matrix4&, const ::VAZ::Vector3&, const ::VAZ::Vector3&) override {}
    float GetGroundElevation(const ::VAZ::Vector3&, float) override { return 0.0f; }

    // A fat line of radius 0.2 from the hips to the camera; on a hit the camera moves to 0.4
    // short of it (or onto it when nearer). False, the matrix unchanged, without a hit or a
    // collision server.
    bool Resolve(::VAZ::Matrix4& camera, const ::VAZ::Vector3& ignored);
    // The primary camera man's collision server, unless one is given (tests).
    Duvi::ICollisionQueryServer* GetServer() const;

    SkaterRestoreable* mSkaterRestoreable;
    Duvi::ICollisionQueryServer* mServer = nullptr;
};

// Generic camera groups: only "Debug" has a name.
class User_VEZUrovudaRoradaz final : public ::VAZ::VEZUrovudaRoradaz {
public:
    void InitCameraGroups() override {}
    void GetNameOfSceneHash(uint32_t hash, char* name) override;
};

}  // namespace Vyk
