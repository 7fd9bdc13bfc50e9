#pragma once
// The scene manager: the facade the game holds (a singleton made at boot, its Init in the boot
// phase) over the scene system's parts. Init makes, in order, the scene directory (which reads
// data/scene/scene.bin at once), the scene chooser, the scene loader (every scene's loaders at
// once, so after the directory), the scene player and the scene character manager (whose models
// the presentation will provide; until then characters are refused and scenes play without
// them); UpdateFrameBegin, from the presentation's first stage, runs the loader's and the
// player's updates. The scene camera, the saver and the cutscene requests come with the
// cutscenes; until then the one scene that plays is the one asked for on the command line
// (PlaySceneOnBoot), loaded and played once through the loader and the player. Main thread.

#include <cstdint>

#include "code/scene/sys/SceneTypes.h"
#include "dizov/SingletonHolder.h"

namespace Vyk {
class SimRequests;
}

namespace Vyk::Scene {

class SceneBinDirectory;
class SceneCharacterManager;
class SceneChooser;
class SceneGameAssets;
class SceneLoader;
class ScenePlayer;

class SceneManagerImpl {
public:
    SceneManagerImpl() = default;
    ~SceneManagerImpl();
    SceneManagerImpl(const SceneManagerImpl&) = delete;
    SceneManagerImpl& operator=(const SceneManagerImpl&) = delete;

    void Init(const void* image = nullptr, uint32_t size = 0);
    void UpdateFrameBegin(float dt);

    SceneBinDirectory* mSceneDirectory = nullptr;
    SceneChooser* mSceneChooser = nullptr;
    SceneLoader* mSceneLoader = nullptr;
    ScenePlayer* mScenePlayer = nullptr;
    SceneCharacterManager* mSceneCharacterManager = nullptr;
    SceneGameAssets* mAssets = nullptr;  // what the loader asks of the game's asset managers
    uint32_t mFrameBegins = 0;
    float mFrameBeginDelta = 0.0f;

    // The scene asked for on the command line: loaded, played once at its place, then destroyed
    // and unloaded, each step reported.
    enum class Asked { kNone, kLoad, kLoading, kPlaying, kUnloading, kDone };
    void StepAskedScene();
    Asked mAsked = Asked::kNone;
    uint32_t mAskedHash = 0;
    uint32_t mAskedHandle = 0;
    char mAskedName[32] = {};
};

class SceneManager {
public:
    SceneManager() = default;
    virtual ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    void Init();
    // Init over a directory image the caller keeps alive, instead of the disc's (tools and tests).
    void InitFromImage(const void* image, uint32_t size);
    bool IsInitialized() const { return mSceneManagerImpl != nullptr; }
    void UpdateFrameBegin(float dt);
    // The scene (by its name in the directory) the first frames of the game load and play once.
    static void PlaySceneOnBoot(const char* name);
    // The presentation's other two calls each frame: a new input was sampled (the scene camera
    // and the cutscene skip read it), and the frame's restore is over (the scene camera's frame
    // end). They come with the scene camera and the cutscene requests; until then they are
    // counted.
    void UpdateInput();
    void UpdateFrameEnd();
    uint32_t GetInputUpdates() const { return mInputUpdates; }
    uint32_t GetFrameEnds() const { return mFrameEnds; }
    // The presentation's answers to the simulation's cutscene, fade and movable-object requests,
    // registered on the two thread broadcasters while the presentation lives. Until cutscenes
    // play, a cutscene ends as soon as it has loaded (at the next frame begin) and a fade is over
    // at once (SimRequests). A second call changes nothing; without the broadcasters nothing is
    // registered.
    void AddEventHandlers();
    void ReleaseEventHandlers();
    SimRequests* GetSimRequests() const { return mSimRequests; }

    // Null before Init.
    SceneBinDirectory* Directory() const { return mSceneManagerImpl ? mSceneManagerImpl->mSceneDirectory : nullptr; }
    SceneChooser* Chooser() const { return mSceneManagerImpl ? mSceneManagerImpl->mSceneChooser : nullptr; }
    SceneLoader* Loader() const { return mSceneManagerImpl ? mSceneManagerImpl->mSceneLoader : nullptr; }
    ScenePlayer* Player() const { return mSceneManagerImpl ? mSceneManagerImpl->mScenePlayer : nullptr; }
    SceneCharacterManager* Characters() const { return mSceneManagerImpl ? mSceneManagerImpl->mSceneCharacterManager : nullptr; }
    uint32_t GetFrameBegins() const { return mSceneManagerImpl ? mSceneManagerImpl->mFrameBegins : 0; }

    // The type of a scene in the game's directory: SCENE_TYPE_NONE without a scene manager or
    // for a scene it does not hold.
    static eSceneType GetSceneType(uint32_t sceneHash);

private:
    SceneManagerImpl* mSceneManagerImpl = nullptr;
    uint32_t mInputUpdates = 0, mFrameEnds = 0;
    SimRequests* mSimRequests = nullptr;
    bool mReportedCutscene = false;
};

}  // namespace Vyk::Scene

template <> const char* dizov::SingletonHolder<Vyk::Scene::SceneManager>::sName;
