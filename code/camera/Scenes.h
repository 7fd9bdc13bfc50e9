#pragma once
// The cinematics' scene manager as the simulation asks it: the scene that plays, if any, and the
// type the scene directory gives a scene. The scenes come with the cinematics; until then a scene
// is only its hash, made active with SetActiveScene, and the directory holds the types it is
// told (at most kMaxScenes; more are refused, reported once). Main thread.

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
};

}  // namespace Vyk::Scene

// The scene bridge of one playing scene.
class VEDUduzaZideze {
public:
    explicit VEDUduzaZideze(uint32_t sceneHash) : mSceneHash(sceneHash) {}
    uint32_t GetSceneHash() const { return mSceneHash; }

private:
    uint32_t mSceneHash;
};

// The scene manager of the cinematics ("TheVOZAdadiRudovid").
class User_VOZAdadiRudovid {
public:
    VEDUduzaZideze* GetActiveScene() { return mActive ? &mScene : nullptr; }
    void SetActiveScene(uint32_t sceneHash) {
        mScene = VEDUduzaZideze(sceneHash);
        mActive = true;
    }
    void ClearActiveScene() { mActive = false; }

private:
    VEDUduzaZideze mScene{0};
    bool mActive = false;
};

template <> const char* dizov::SingletonHolder<User_VOZAdadiRudovid>::sName;
