#pragma once
// The scene manager: the facade the game holds (a singleton made at boot, its Init in the boot
// phase) over the scene system's parts. Init makes, in order, the scene directory (which reads
// data/scene/scene.bin at once) and the scene chooser; UpdateFrameBegin runs in the presentation's
// first stage. The loader, player, scene camera, character manager and saver come with the
// cutscenes; until then UpdateFrameBegin only counts frames. Main thread.

#include <cstdint>

#include "code/scene/sys/SceneTypes.h"
#include "dizov/SingletonHolder.h"

namespace Vyk::Scene {

class SceneBinDirectory;
class SceneChooser;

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
    uint32_t mFrameBegins = 0;
    float mFrameBeginDelta = 0.0f;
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

    // Null before Init.
    SceneBinDirectory* Directory() const { return mSceneManagerImpl ? mSceneManagerImpl->mSceneDirectory : nullptr; }
    SceneChooser* Chooser() const { return mSceneManagerImpl ? mSceneManagerImpl->mSceneChooser : nullptr; }
    uint32_t GetFrameBegins() const { return mSceneManagerImpl ? mSceneManagerImpl->mFrameBegins : 0; }

    // The type of a scene in the game's directory: SCENE_TYPE_NONE without a scene manager or
    // for a scene it does not hold.
    static eSceneType GetSceneType(uint32_t sceneHash);

private:
    SceneManagerImpl* mSceneManagerImpl = nullptr;
};

}  // namespace Vyk::Scene

template <> const char* dizov::SingletonHolder<Vyk::Scene::SceneManager>::sName;
