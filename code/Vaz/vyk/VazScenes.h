#pragma once
// The camera-take runtime's scenes: the bridge (VEDUduzaZideze, one program-wide instance
// gVEDUduzaZideze) presents the scene that drives the camera, forwarding every question to the
// scene player by its handle; the scene plug-in (User_VOZAdadiRudovid, made by the scene
// camera's runtime set-up and owned by the runtime) answers the runtime's questions about the
// game's scenes, their contexts and their characters ("avatars"), and hears from the scene
// system when a scene takes and gives back the camera. Main thread.

#include <cstdint>

#include "VAZ/VazManager.h"
#include "VAZ/VazMaths.h"
#include "code/scene/sys/SceneTypes.h"

namespace Vyk::Scene {
class SceneManagerImpl;
class ScenePlayer;
}  // namespace Vyk::Scene

namespace Vyk {

// The scene manager the runtime's plug-ins read (set by the scene camera's set-up, cleared by its
// purge); null outside that time, when every plug-in answers as for no scene.
Scene::SceneManagerImpl* GetVazScenes();
void SetVazScenes(Scene::SceneManagerImpl* scenes);
Scene::ScenePlayer* GetVazScenePlayer();

// The game's game matrix for a scene's place: f = normalise(−o), r = normalise(n × f), u = f × r;
// rows (r.x, u.x, f.x), (r.y, u.y, f.y), (r.z, u.z, f.z), in VAZ axes (the point is not used).
::VAZ::Matrix4 VAZMatrixFromVykPointAndNormal(const Scene::SceneVector3& point, const Scene::SceneVector3& orientation,
                                              const Scene::SceneVector3& normal);

class VEDUduzaZideze final : public ::VAZ::RIDAvoru {
public:
    uint32_t GetSceneHash() override;
    int32_t GetCameraTrackNumber() override;
    void HandleCameraFinished() override;
    bool IsControllingCamera() override { return false; }
    bool IsCameraFixingElevation() override { return false; }
    float GetTimeTotalLength() override;
    float GetTimeElapsed() override;
    void SetTime(float seconds) override;
    void Pause() override;
    void UnPause() override;
    bool IsPlaying() override;
    bool IsPaused() override;
    bool IsQueueing() override;
    ::VAZ::Matrix4 GetOrientation() override;
    ::VAZ::Vector3 GetPosition() override;

    // The camera's scene: the runtime picks its take; a replay-driven scene's take runs as long
    // as the scene.
    void ConnectScene(uint32_t handle);
    // A scene created (and paused) for the runtime; true when it could be paused.
    bool ActivateRIDAvoru(uint32_t hash, const Scene::SceneVector3& location, const Scene::SceneVector3& orientation,
                          const Scene::SceneVector3& normal);
    void DeactivateRIDAvoru();  // destroys and unloads the scene it holds

    bool mIsRIDAvoruActive = false;
    uint32_t mSceneHandle = 0;
    ::VAZ::Matrix4 mSceneOrientation{};
    ::VAZ::Vector3 mScenePosition;
};

extern VEDUduzaZideze gVEDUduzaZideze;

class User_VOZAdadiRudovid final : public ::VAZ::VOZAdadiRudovid, public Scene::ISceneNotify {
public:
    enum ELoadState : int32_t {
        ELoadState_None = 0,
        ELoadState_StreamToSceneLocation = 1,
        ELoadState_SnapSceneToGround = 2,
        ELoadState_WaitForSceneLoaders = 3,
        ELoadState_StreamToCameraLocation = 4,
        ELoadState_Count = 5,
    };
    // "ReplayCamera" with its quotes is 14 characters, "Entity%d" at most 16.
    static constexpr uint32_t kAvatarNameSize = 24;

    int32_t GetMaxSceneNameLength() const { return 64; }
    int32_t GetAvatarCount();
    const char* GetAvatarName(int32_t index);  // null for a negative index
    ::VAZ::Matrix4 GetAvatarOrientation(int32_t index, bool lockToRenderObject) override;
    ::VAZ::Vector3 GetAvatarPosition(int32_t index, bool lockToRenderObject) override;
    int32_t GetSceneMarkerSlot(uint32_t) const { return -1; }
    const char* GetNameOfMarker(int32_t) const { return nullptr; }
    int32_t GetMarkerSlotCount() const { return 0; }
    int32_t GetSceneCount() override;
    uint32_t GetSceneHash(int32_t index) override;
    void GetNameOfSceneHash(uint32_t hash, char* name) override;
    ::VAZ::RIDAvoru* GetActiveScene() override;
    bool LoadScene(uint32_t hash);
    void ReleaseScene();
    int32_t GetSceneContext(uint32_t hash) override;
    void PeekCameraAnchorMatrix() {}
    void Update();  // the runtime-driven load's steps, once a frame

    void CameraControlConnect(uint32_t handle) override;
    void CameraControlDisconnect(uint32_t handle) override;

    // The runtime context of a scene type (3 "NIS_Flythrough" to 11 "NIS_Extras").
    static int32_t ContextOfSceneType(Scene::eSceneType type);

    ELoadState mLoadState = ELoadState_None;
    uint32_t mSceneHash = 0;
    bool mGroundLocationRecieved = false;
    Scene::SceneVector3 mSceneLocation{0.0f, 0.0f, 0.0f};
    Scene::SceneVector3 mSceneOrientation{0.0f, 0.0f, -1.0f};
    Scene::SceneVector3 mSceneNormal{0.0f, 1.0f, 0.0f};

private:
    char mAvatarName[kAvatarNameSize] = {};
};

// The scene plug-in while the scene camera is up (null otherwise).
extern User_VOZAdadiRudovid* gVozAdadiRudovid;

}  // namespace Vyk
