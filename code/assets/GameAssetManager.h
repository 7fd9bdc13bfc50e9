#pragma once
// The one object the game calls its asset manager: the game asset manager and the level loader
// joined, with the per-frame update of both.
#include "assets/VykAssetManager.h"
#include "code/assets/LevelLoader.h"
#include "dizov/SingletonHolder.h"

namespace assman {
class cAssetRegistry;
}

class cGameAssetManager : public cVykAssetManager, public cLevelLoader {
public:
    cGameAssetManager();  // the asset registry, broadcaster and file loader singletons
    cGameAssetManager(assman::cAssetRegistry* registry, dizov::FileLoader* loader,
                      Events::Queues::ThreadSafeSinglePortBroadcaster& sim,
                      Events::Queues::ThreadSafeSinglePortBroadcaster& pres);
    ~cGameAssetManager() override;

    // One collector pass, then the stream manager's update and at most one completion.
    void Update() override;
};

template <> const char* dizov::SingletonHolder<cGameAssetManager>::sName;
