#include "code/camera/Scenes.h"

#include "platform/os/OSReport.h"

template <> const char* dizov::SingletonHolder<User_VOZAdadiRudovid>::sName = "TheVOZAdadiRudovid";

namespace Vyk::Scene {

SceneManager::Directory& SceneManager::GetDirectory() {
    static Directory sDirectory;
    return sDirectory;
}

eSceneType SceneManager::Directory::GetSceneType(uint32_t sceneHash) const {
    for (uint32_t i = 0; i < mCount; ++i)
        if (mHashes[i] == sceneHash) return mTypes[i];
    return SCENE_TYPE_NONE;
}

bool SceneManager::Directory::SetSceneType(uint32_t sceneHash, eSceneType type) {
    for (uint32_t i = 0; i < mCount; ++i)
        if (mHashes[i] == sceneHash) {
            mTypes[i] = type;
            return true;
        }
    if (mCount == kMaxScenes) {
        if (!mReportedFull) OSReport("SceneManager: the scene directory is full; the scene is left out\n");
        mReportedFull = true;
        return false;
    }
    mHashes[mCount] = sceneHash;
    mTypes[mCount++] = type;
    return true;
}

}  // namespace Vyk::Scene
