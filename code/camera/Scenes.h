#pragma once
// The cinematics' scene manager as the simulation asks it: the scene that plays, if any, and the
// type the scene directory (Vyk::Scene::SceneManager::GetSceneType) gives a scene. The scenes come with the
// cinematics; until then a scene is only its hash, made active with SetActiveScene. Main thread.

#include <cstdint>

#include "code/scene/sys/SceneManager.h"
#include "dizov/SingletonHolder.h"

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
