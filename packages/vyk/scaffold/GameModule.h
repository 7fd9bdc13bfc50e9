#pragma once
// The game module: a level being played. This is the least of it, so that the loading screen can
// name it: its type and the module operations, which do nothing yet. The level, the schedulers and
// the simulation and presentation tasks come with the game module itself.

#include "scaffold/AppModule.h"

namespace Vyk {

class GameModule : public AppModule {
public:
    int32_t GetType() override { return AppModuleType::kGame; }
    bool PreUpdate(bool) override { return false; }  // never running yet: the loop waits on ticks
};

}  // namespace Vyk
