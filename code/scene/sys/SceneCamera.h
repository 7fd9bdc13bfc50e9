#pragma once
// The scene camera: the scene system's owner of the camera-take runtime. Init brings the runtime
// up with the game's plug-ins and user channels over the presentation's camera and skater
// restoreables and loads the takes of data\scene/vaz.bin; each presentation frame it drives the
// runtime with the frame's time scaled by the scene player's time factor (0 while a scene is
// frozen), and the camera mover while the presentation camera follows a take. It also answers
// questions about a scene's take: the camera at time zero, the photo-shot times, the overlays.
// Main thread.

#include <cstdint>

#include "code/scene/sys/SceneTypes.h"

namespace VAZ {
class ZUZAruz;
struct VARAravIdud;
}  // namespace VAZ

namespace Vyk {
class CameraRestoreable;
class SkaterRestoreable;
class User_ZEZEzaro;
}  // namespace Vyk

namespace Vyk::Challenge {
struct tCameraPanInfo {
    struct {
        float X = 0.0f, Y = 0.0f, Z = 0.0f;
    } Position, Direction;
    float FOV = 0.0f;  // radians
};
}  // namespace Vyk::Challenge

namespace Vyk::Scene {

class SceneManagerImpl;

struct SceneOverlayUsage_t {
    static constexpr uint32_t kMaxOverlays = 15;
    uint8_t numOverlays = 0;
    uint8_t overlayIDs[kMaxOverlays] = {};
};

class ISceneCamera {
public:
    virtual ~ISceneCamera() = default;
    virtual void Init(CameraRestoreable* camRestore, SkaterRestoreable* skaterRestore) = 0;
    virtual void Purge() = 0;
    virtual bool GetCameraComponentsAtTimeZero(uint32_t sceneHash, SceneVector3& position, SceneVector3& target,
                                               SceneVector3& direction, float& fov) = 0;
    virtual void GetCameraAtTimeZero(uint32_t sceneHash, Challenge::tCameraPanInfo* out) = 0;
    virtual float GetTimeAtPhotoShot(uint32_t sceneHash, uint32_t photoIndex) = 0;
    virtual bool GetListOfOverlays(uint32_t sceneHash, SceneOverlayUsage_t& usage) = 0;
};

class SceneCamera final : public ISceneCamera {
public:
    explicit SceneCamera(SceneManagerImpl& scenes) : mScenes(scenes) {}
    ~SceneCamera() override;
    SceneCamera(const SceneCamera&) = delete;
    SceneCamera& operator=(const SceneCamera&) = delete;

    // Without the runtime (made at program start) nothing is brought up and it stays uninitialised.
    void Init(CameraRestoreable* camRestore, SkaterRestoreable* skaterRestore) override;
    void Purge() override;  // every plug-in, channel and the take file freed
    void UpdateInput() {}
    void UpdateFrameBegin(float dt);
    void UpdateFrameEnd(float dt);
    bool IsInitialized() const { return mSceneCameraInitialized; }

    // False when the scene has no take (no runtime, group or take), or its take puts a point in
    // a space outside 0-3. The lens is clamped to element 9's range (a NaN lens is the minimum).
    bool GetCameraComponentsAtTimeZero(uint32_t sceneHash, SceneVector3& position, SceneVector3& target,
                                       SceneVector3& direction, float& fov) override;
    void GetCameraAtTimeZero(uint32_t sceneHash, Challenge::tCameraPanInfo* out) override;
    float GetTimeAtPhotoShot(uint32_t sceneHash, uint32_t photoIndex) override;
    bool GetListOfOverlays(uint32_t sceneHash, SceneOverlayUsage_t& usage) override;

    // True while the runtime plays a take for the scene of this player handle (its camera track
    // reports the scene's end then).
    bool IsPlayingTakeOf(uint32_t handle) const;

    CameraRestoreable* mCamRestore = nullptr;
    SkaterRestoreable* mSkaterRestore = nullptr;

private:
    // The take of a scene's camera track, and whether its group has an assembly for the track.
    const ::VAZ::VARAravIdud* FindTake(uint32_t sceneHash, bool* assembly = nullptr, const void** group = nullptr) const;

    SceneManagerImpl& mScenes;
    bool mSceneCameraInitialized = false;
    ::VAZ::ZUZAruz* mEval = nullptr;  // the queries' take evaluator
};

}  // namespace Vyk::Scene

// The runtime's binding (one for the program): its set-up over the two restoreables, its user
// channels and the take file.
namespace Vyk::VAZ {

inline constexpr const char* kTakeFile = "data\\scene/vaz.bin";

bool Init(Scene::SceneManagerImpl& scenes, CameraRestoreable* camRestore, SkaterRestoreable* skaterRestore);
void RegisterChannels();
bool Load();    // false when the file is missing or unreadable (no takes then)
// Files the takes of an image the caller keeps alive and frees (tools, tests, fuzzing) in place
// of the file's; Unload releases it without freeing it.
bool LoadImage(const uint8_t* image, uint32_t size);
void Unload();  // nothing without a loaded file
void Purge();
User_ZEZEzaro* GetTimer();
const uint8_t* GetData();
uint32_t GetDataSize();

}  // namespace Vyk::VAZ
