#pragma once
// The application's first module: its load runs the application's initialisation on the load
// thread, and its first update after that starts the application, which names the front end.

#include "scaffold/AppModule.h"

namespace Vyk {

class AppInitModule : public AppModule {
public:
    int32_t GetType() override { return AppModuleType::kAppInit; }
    void Load() override;          // the application's InitApp
    bool PreUpdate(bool appReady) override { return appReady; }
    void Update() override;        // StartApp once initialised; the simulation's messages
    bool Render(float milliseconds) override;  // nothing calls it
    bool IsThreadSafe() override { return true; }
};

}  // namespace Vyk
