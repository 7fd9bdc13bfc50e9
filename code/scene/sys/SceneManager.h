#pragma once
// The scene manager singleton. Scenes come with the cameras and cinematics; until then Init is
// reported on the call trace.

#include "dizov/SingletonHolder.h"

namespace Vyk::Scene {

class SceneManager {
public:
    void Init();
    bool IsInitialized() const { return mInitialized; }

private:
    bool mInitialized = false;
};

}  // namespace Vyk::Scene

template <> const char* dizov::SingletonHolder<Vyk::Scene::SceneManager>::sName;
