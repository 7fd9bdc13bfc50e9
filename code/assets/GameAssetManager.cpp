#include "code/assets/GameAssetManager.h"

#include "assman/AssetRegistry.h"
#include "dizov/FileLoader.h"
#include "event/Broadcaster.h"

template <> const char* dizov::SingletonHolder<cGameAssetManager>::sName = "Vyk::TheGameAssetManager";

cGameAssetManager::cGameAssetManager()
    : cGameAssetManager(dizov::SingletonHolder<assman::cAssetRegistry>::Instance(), dizov::FileLoaderHolder::Instance(),
                        *dizov::SingletonHolder<Vyk::SimThreadBroadcaster>::Instance(),
                        *dizov::SingletonHolder<Vyk::PresThreadBroadcaster>::Instance()) {}

cGameAssetManager::cGameAssetManager(assman::cAssetRegistry* registry, dizov::FileLoader* loader,
                                     Events::Queues::ThreadSafeSinglePortBroadcaster& sim,
                                     Events::Queues::ThreadSafeSinglePortBroadcaster& pres)
    : cVykAssetManager(registry, sim, pres), cLevelLoader(this, loader, sim, pres) {}

cGameAssetManager::~cGameAssetManager() = default;

void cGameAssetManager::Update() {
    cVykAssetManager::Update();
    UpdateAssetStreamManager();
    UpdateLevelLoader();
}
