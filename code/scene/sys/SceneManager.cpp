#include "code/scene/sys/SceneManager.h"

#include "scaffold/CallTrace.h"

template <> const char* dizov::SingletonHolder<Vyk::Scene::SceneManager>::sName = "Vyk::Scene::TheSceneManager";

namespace Vyk::Scene {

void SceneManager::Init() {
    CallTrace("SceneManager::Init");
    mInitialized = true;
}

}  // namespace Vyk::Scene
