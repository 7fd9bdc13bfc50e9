#pragma once
// What the game brings up before it builds a simulation, for the simulation's test fixtures: the
// back-end manager with fresh back ends, the pause state cleared, a career game, and a data
// manager that is ready (the caller deletes it after purging the simulation).

#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "dataman/DataMan.h"
#include "dizov/SingletonHolder.h"
#include "scaffold/PauseMan.h"

namespace simtest {

inline DataSystem::DataMan* BringUpSimulationServices() {
    dizov::SingletonHolder<Vyk::BE::BackEndManager>::Instance();
    Vyk::BE::BackEndManager::Initialize();
    dizov::SingletonHolder<Vyk::PauseMan>::Instance()->Clear();
    Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Career;
    auto* dataMan = new DataSystem::DataMan(DataSystem::DataManInitialization());
    dataMan->Ready();
    return dataMan;
}

}  // namespace simtest
