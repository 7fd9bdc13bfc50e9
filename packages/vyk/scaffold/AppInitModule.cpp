#include "scaffold/AppInitModule.h"

#include "code/assets/GameAssetManager.h"
#include "code/main/VykAppMan.h"
#include "event/Broadcaster.h"

namespace Vyk {

void AppInitModule::Load() {
    if (VYKApp) VYKApp->InitApp();
}

void AppInitModule::Update() {
    if (VYKApp && VYKApp->IsAppInitialized() && !VYKApp->IsAppStarted()) VYKApp->StartApp();
    if (SimThreadBroadcaster* sim = dizov::SingletonHolder<SimThreadBroadcaster>::Get()) sim->Dispatch();
}

bool AppInitModule::Render(float) {
    if (!VYKApp || !VYKApp->IsAppInitialized()) return true;
    if (PresThreadBroadcaster* pres = dizov::SingletonHolder<PresThreadBroadcaster>::Get()) pres->Dispatch();
    if (cGameAssetManager* assets = GetGameAssetManager()) assets->UpdateArenaRelease();
    return true;
}

}  // namespace Vyk
