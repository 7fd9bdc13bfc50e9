#pragma once
// The camera managers: the debug one as the game module drives it (its update counted once a
// simulation step) and the game's, which owns the director's cameras.
#include <cstdint>

#include "cameracore/CameraFrame.h"
#include "code/camera/DebugCamera.h"
#include "code/camera/MoveableObjectCamera.h"
#include "code/main/vykattribsys/AttribSys.h"
#include "dizov/SingletonHolder.h"

namespace Duvi {
class ICameraMan;
}
namespace WorldPainter {
class LayerMan;
}
namespace StateGraph {
class Cache;
}
namespace Vyk::Physics {
class IIsland;
class Jungle;
class Predictor;
}  // namespace Vyk::Physics

namespace Vyk {

class Actor;
class SkaterManager;
namespace Camera {
class CameraAttribManager;
class CameraManager;
class GameCameraManager;
}  // namespace Camera

// The debug camera as the game module drives it, once a simulation step before the simulation
// runs: player 0's home + one cycles its mode (off, world space, orbit), then it steps on player
// 0's debug-camera actions. The camera itself is the simulation's (Camera::CameraManager owns it);
// this singleton forwards to the one of the simulation that lives now, if any.
class CameraManager {
public:
    void UpdateDebugCamera();
    uint32_t GetDebugCameraUpdates() const { return mDebugCameraUpdates; }
    // The debug camera's mode: 0 while it is off (the player drives the skater).
    int32_t GetDebugCameraMode() const;
    void SetDebugCameraMode(int32_t mode);
    // The simulation's cameras come and go with it.
    void SetGameCameras(Camera::CameraManager* cameras) { mGameCameras = cameras; }
    Camera::CameraManager* GetGameCameras() const { return mGameCameras; }

private:
    Camera::CameraManager* mGameCameras = nullptr;
    uint32_t mDebugCameraUpdates = 0;
    int32_t mDebugCameraMode = 0;  // while no simulation lives
};

namespace Camera {

// The game's cameras as the simulation drives them: built with it, started in its Init (the
// state-graph cache, the collision island, the trajectory predictor, the world for the view camera,
// the profile's camera height) and updated every active step, after which the world's view camera
// is the live camera man's frame. A camera man exists while a local skater does.
class CameraManager : public IAttributeChangedNotifiable {
public:
    struct Services {
        StateGraph::Cache* stateGraphCache = nullptr;
        Physics::IIsland* island = nullptr;
        Physics::Predictor* predictor = nullptr;
        Physics::Jungle* jungle = nullptr;  // receives the view camera; may be null
        SkaterManager* skaters = nullptr;   // player 0 for the debug camera; may be null
        const WorldPainter::LayerMan* painter = nullptr;  // the movable-object camera's area; may be null
        int32_t level = 0;                  // an eBE_LEVEL: the movable-object camera's tuning
        int32_t cameraIndex = 0;            // 0 low, 1 high
    };

    CameraManager();
    ~CameraManager() override;
    CameraManager(const CameraManager&) = delete;
    CameraManager& operator=(const CameraManager&) = delete;

    void Init() { Init(Services{}); }
    void Init(const Services& services);
    void Update(float seconds);
    // Destroys the camera men and their graphs now; the simulation does it before the state-graph
    // cache goes. A later local skater makes new ones.
    void ReleaseCameraMen();
    uint32_t GetUpdates() const { return mUpdates; }
    void SetCameraIndex(int32_t index);

    // The live view's camera man: the first one, or null while no local skater is followed.
    Duvi::ICameraMan* GetPrimaryCameraMan() const;
    GameCameraManager* GetGameCameraManager() { return mGameCameraManager; }
    CameraAttribManager* GetCameraAttribManager() { return mCameraAttribManager; }

    // Skaters as the actors report them; the camera follows the last local one.
    void OnSkaterCreated(const Actor* actor);
    void OnSkaterDestroyed(const Actor* actor);
    void OnLocalSkaterChanged(const Actor* actor);
    const Actor* GetCameraSkater() const;
    float GetCameraSkaterOpacity() const;  // 0 while no camera man exists
    uint32_t GetSkatersCreated() const { return mSkatersCreated; }
    uint32_t GetSkatersDestroyed() const { return mSkatersDestroyed; }
    MoveableObjectCamera* GetMoveableObjectCamera() { return &mMoveableObjectCamera; }
    DebugCamera* GetDebugCamera() { return &mDebugCamera; }
    // One step of the debug camera on these controls and this pad's device type; the stick is
    // reshaped by the "wiimotenunchuk" tilt collection's shape curve.
    void UpdateDebugCamera(const DebugCamera::Controls& controls, uint32_t deviceType);
    uint32_t GetDebugCameraSteps() const { return mDebugCameraSteps; }

    void OnAttributeChangedNotify(uint64_t key) override;

private:
    MoveableObjectCamera mMoveableObjectCamera;
    DebugCamera mDebugCamera;
    SkaterManager* mSkaters = nullptr;
    uint32_t mDebugCameraSteps = 0;
    CameraAttribManager* mCameraAttribManager = nullptr;
    GameCameraManager* mGameCameraManager = nullptr;
    Physics::Jungle* mJungle = nullptr;
    uint32_t mUpdates = 0;
    uint32_t mSkatersCreated = 0;
    uint32_t mSkatersDestroyed = 0;
    bool mNotified = false;  // registered with the attribute monitor
};

}  // namespace Camera

}  // namespace Vyk

template <> const char* dizov::SingletonHolder<Vyk::CameraManager>::sName;
