#pragma once
// The scene manager singleton: Init is reported on the call trace, and the scene directory gives
// the type of a scene by its hash (at most kMaxScenes; more are refused, reported once). Scenes
// themselves come with the cameras and cinematics.

#include <cstdint>

#include "dizov/SingletonHolder.h"

namespace Vyk::Scene {

enum eSceneType : int32_t {
    SCENE_TYPE_NONE = 0,
    SCENE_TYPE_TUTORIAL_INTRO = 18,
};

class SceneManager {
public:
    static constexpr uint32_t kMaxScenes = 64;

    class Directory {
    public:
        eSceneType GetSceneType(uint32_t sceneHash) const;  // SCENE_TYPE_NONE for one it does not know
        bool SetSceneType(uint32_t sceneHash, eSceneType type);
        void Clear() { mCount = 0; }

    private:
        uint32_t mHashes[kMaxScenes] = {};
        eSceneType mTypes[kMaxScenes] = {};
        uint32_t mCount = 0;
        bool mReportedFull = false;
    };

    static Directory& GetDirectory();

    void Init();
    bool IsInitialized() const { return mInitialized; }

private:
    bool mInitialized = false;
};

}  // namespace Vyk::Scene

template <> const char* dizov::SingletonHolder<Vyk::Scene::SceneManager>::sName;
