#pragma once
// The camera manager as the game module drives it: the debug camera's update once a simulation
// step. The cameras come with their subsystem; until then the update is counted and reported.
#include <cstdint>

#include "cameracore/CameraFrame.h"
#include "dizov/SingletonHolder.h"

namespace Vyk {

class Actor;

class CameraManager {
public:
    void UpdateDebugCamera();
    uint32_t GetDebugCameraUpdates() const { return mDebugCameraUpdates; }
    // The debug camera's mode: 0 while it is off (the player drives the skater).
    int32_t GetDebugCameraMode() const { return mDebugCameraMode; }
    void SetDebugCameraMode(int32_t mode) { mDebugCameraMode = mode; }

private:
    uint32_t mDebugCameraUpdates = 0;
    int32_t mDebugCameraMode = 0;
};

namespace Camera {

// The camera of the movable-object mode: it looks at the level from above the skater and may pan.
// It comes with the cameras; until then its transform is whatever SetTransform gave (rows right,
// up, at, position; identity at the origin at first), and its calls are counted.
class MoveableObjectCamera {
public:
    struct Row {
        float x, y, z;
    };
    struct Transform {
        Row right{1, 0, 0}, up{0, 1, 0}, at{0, 0, 1}, position{0, 0, 0};
    };
    const Transform& GetTransform() const { return mTransform; }
    void SetTransform(const Transform& t) { mTransform = t; }
    void CenterCameraOnCharacter() { ++mCentred; }
    void SetPanningAllowed(bool allowed) { mPanningAllowed = allowed; }
    void Update() { ++mUpdates; }
    bool IsPanningAllowed() const { return mPanningAllowed; }
    uint32_t GetCentred() const { return mCentred; }
    uint32_t GetUpdates() const { return mUpdates; }

private:
    Transform mTransform;
    bool mPanningAllowed = true;
    uint32_t mCentred = 0, mUpdates = 0;
};

// The game's cameras as the simulation drives them: built with it, started in its Init and
// updated every active step. The cameras come with their subsystem; until then each call is
// counted and named on the call trace.
class CameraManager {
public:
    // The live view's camera man; until the cameras come it holds the frame it was last given.
    class PrimaryCameraMan : public Duvi::ICameraMan {
    public:
        const CameraCore::CameraFrame& GetFrame() const override { return mFrame; }
        void SetFrame(const CameraCore::CameraFrame& frame) { mFrame = frame; }

    private:
        CameraCore::CameraFrame mFrame;
    };

    CameraManager();
    void Init();
    void Update(float seconds);
    uint32_t GetUpdates() const { return mUpdates; }
    PrimaryCameraMan* GetPrimaryCameraMan() { return &mPrimaryCameraMan; }

    // Skaters as the actors report them; the camera follows the last local one.
    void OnSkaterCreated(const Actor*) { ++mSkatersCreated; }
    void OnSkaterDestroyed(const Actor* actor) {
        ++mSkatersDestroyed;
        if (mCameraSkater == actor) mCameraSkater = nullptr;
    }
    void OnLocalSkaterChanged(const Actor* actor) { mCameraSkater = actor; }
    const Actor* GetCameraSkater() const { return mCameraSkater; }
    float GetCameraSkaterOpacity() const { return mCameraSkaterOpacity; }  // 1 until the cameras fade it
    uint32_t GetSkatersCreated() const { return mSkatersCreated; }
    uint32_t GetSkatersDestroyed() const { return mSkatersDestroyed; }
    MoveableObjectCamera* GetMoveableObjectCamera() { return &mMoveableObjectCamera; }

private:
    MoveableObjectCamera mMoveableObjectCamera;
    PrimaryCameraMan mPrimaryCameraMan;
    uint32_t mUpdates = 0;
    const Actor* mCameraSkater = nullptr;
    float mCameraSkaterOpacity = 1.0f;
    uint32_t mSkatersCreated = 0;
    uint32_t mSkatersDestroyed = 0;
};

}  // namespace Camera

}  // namespace Vyk

template <> const char* dizov::SingletonHolder<Vyk::CameraManager>::sName;
