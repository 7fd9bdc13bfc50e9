#pragma once
// The camera mover (`DIRAzozudIdezu`): each frame it turns the playback take's current values
// into a camera: eye and look-at placed in the space each take chooses, lag, bungee and no-roll,
// dutch roll, shake (recorded shake takes or noise), collision, lens and time scale, handed to
// the game's camera plug-in.

#include <cstdint>

#include "VAZ/VazMaths.h"

namespace VAZ {

class ZUZAruz;

// The game's camera.
class RAZIroruz {
public:
    virtual ~RAZIroruz() = default;
    virtual void Reset() = 0;
    virtual void SetSimTimeMultiplier(float multiplier) = 0;
    virtual void SetFieldOfView(uint16_t angle) = 0;
    virtual uint16_t GetFieldOfView() = 0;
    virtual void SetCameraMatrix(const Matrix4& matrix, float dt) = 0;
    virtual Vector3 GetPosition() = 0;
    virtual Vector3 GetDirection() = 0;
    virtual void SetTargetDistance(float distance) = 0;
    virtual void SetFadeColor(uint32_t rgba) = 0;
    virtual void SetLetterBox(float height) = 0;
    virtual void SetDepthOfField(bool on) = 0;
    virtual void SetFocalDistance(float distance) = 0;
    virtual void SetDOFFalloff(float falloff) = 0;
    virtual void SetDOFMaxIntensity(float intensity) = 0;
};

// The player the camera follows: orientation row0 its forward, row2 its up.
class ZEDUvavudOdedaz {
public:
    virtual ~ZEDUvavudOdedaz() = default;
    virtual Matrix4 GetOrientation() = 0;
    virtual Vector3 GetPosition() = 0;
    virtual Vector3 GetVelocity() = 0;
    virtual Vector3 GetAcceleration() = 0;
};

inline constexpr int32_t kNumShakeTakes = 5;  // index = shake type

class DIRAzozudIdezu {
public:
    // The integer is not used. The anchor and camera are owned from here on.
    DIRAzozudIdezu(int32_t unused, ZEDUvavudOdedaz* anchor, ZUZAruz* take, RAZIroruz* camera);
    virtual ~DIRAzozudIdezu();
    DIRAzozudIdezu(const DIRAzozudIdezu&) = delete;
    DIRAzozudIdezu& operator=(const DIRAzozudIdezu&) = delete;

    void RegisterShakeData();  // take 0 of the first five groups of the "Shake" context
    void OnTakeChange();
    void UpdateFrameBegin(float dt);
    void UpdateFrameEnd(float dt);
    void TransformToWorld(const Vector3& in, Vector3& out, int32_t space, int32_t avatar, bool noRoll, bool lag,
                          bool bungee, float parameter);

    ZEDUvavudOdedaz* mAnchor;
    Cubic3D* mAccelOffset = nullptr;
    Cubic3D* mForward = nullptr;
    ZUZAruz* mTakePtr;
    ZUZAruz* mShakeTakes[kNumShakeTakes] = {};
    Vector3 mBungeePlayerPos;
    Vector3 mBungeePlayerFwd;
    int32_t mHardCutInterval = -1;
    float mSimTime = 1.0f;  // 0.01..1
    bool mLockToRenderObject = false;
    bool mPaused = false;  // playback frozen; nothing is pushed to the camera
    RAZIroruz* mCamera;

private:
    bool Active() const;  // a take, and no scene still queueing
    void ApplyShake(Matrix4& m);
};

// Lag of the eye and look-at behind the player's acceleration.
extern const Vector3 VazAccelLagScale;
extern const Vector3 VazAccelLagMin;
extern const Vector3 VazAccelLagMax;

}  // namespace VAZ
