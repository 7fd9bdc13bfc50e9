// One simulation step as the game runs it: a real frame store, a level of 128 static collision
// assemblies (50 of them in the ground pool, which holds no more) and four skaters, player 0 at
// the freeskate point and players 1 to 3 spawned by command, each with its physics in the world.
// Reports microseconds per step and the share of the 16.667 ms a 60 Hz step may take.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "assets/VykAssetManager.h"
#include "assman/AssetRegistry.h"
#include "code/entity/SkaterManager.h"
#include "code/sim/Simulation.h"
#include "code/sim/world/SimWorld.h"
#include "command/Command.h"
#include "command/CommandManager.h"
#include "dataman/DataMan.h"
#include "dataman/DataSys.h"
#include "didarez/Didarez.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "event/EventManager.h"
#include "eventsys/EventSys.h"
#include "physout/PhysicsOutput.h"
#include "phystypes/IPhysical.h"
#include "platform/os/OSMemory.h"
#include "tools/worlddata/LevelArena.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztarena_base/Arena.h"
#include "ztphysics_base/collision/Volume.h"

namespace {

void StartOnce() {
    static const bool started = [] {
        using namespace zt::core::arena;
        if (!ztArenaIsOpen()) {
            void* types = OSAllocFromMEM2ArenaLo(0x4000, 32);
            std::memset(types, 0, 0x4000);
            ztArenaOpen(types, 0x4000, GetDefaultArenaMap());
        }
        dizov::XAllocator::Instance();
        didarez::RegisterArenaTypes();
        zt::collision::Volume::RegisterArenaReadCallbacks();
        static Events::cEventManager events(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
        return events.InitEventSystem();
    }();
    (void)started;
}

void BM_SimulateOneStep(benchmark::State& state) {
    StartOnce();
    DataSystem::DataSys_SetCoreAllocator(dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_DataMan));
    assman::cAssetRegistry registry;
    Vyk::SimThreadBroadcaster sim;
    Vyk::PresThreadBroadcaster pres;
    auto assets = std::make_unique<cVykAssetManager>(&registry, sim, pres);
    auto store = std::make_unique<DataSystem::DataMan>(DataSystem::DataManInitialization{});
    store->Ready();

    corvalo::tools::worlddata::LevelArenaDesc level;
    for (uint32_t i = 0; i < 128; ++i) {
        level.boxes.push_back({{1, 0.25f, 1}, {float(i % 16) * 2.5f, -0.25f, float(i / 16) * 2.5f}});
        level.instances.push_back({"block", {i}});
    }
    level.locations = {{"freeskate_spawn_locator", {2, 1, 2}}};
    const std::vector<uint8_t> file = corvalo::tools::worlddata::BuildLevelArena(0x7001, level).file;
    zt::ResourceDescriptor d;
    if (!zt::core::arena::Arena::CheckFile(file.data(), uint32_t(file.size()), &d) ||
        !assets->AddAsset(0x7001, assman::cAssetInfo(assman::kAssetType_Arena, d), file.data(), nullptr)) {
        state.SkipWithError("the level arena did not load");
        return;
    }

    Vyk::Simulation simulation;
    simulation.Init(store.get(), nullptr, 1.0f / 60.0f, &sim, &pres, assets.get());
    cMsgAssetSimRegArena reg(0x7001);
    sim.Post(reg);
    simulation.Simulate(1.0f / 60.0f);
    Vyk::SimWorld::Implementation& world = *simulation.GetSimWorld()->GetImplementation();
    for (int32_t p = 1; p < 4; ++p) {
        Vyk::PlayerSpawnData spawn;
        spawn.mPlayerIndex = p;
        spawn.mWhere.wAxis = {2.0f + 3.0f * float(p), 1.0f, 2.0f};
        simulation.GetCommandManager()->DoCommand(Vyk::Command(Vyk::kSkaterManagerReceiverID, spawn), true);
    }
    if (simulation.GetSkaterManager()->GetCount() != 4) {
        state.SkipWithError("the four skaters were not spawned");
        return;
    }
    for (int i = 0; i < 120; ++i) simulation.Simulate(1.0f / 60.0f);  // the store past its start

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) simulation.Simulate(1.0f / 60.0f);
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const double us = state.iterations() ? ns / 1000.0 / double(state.iterations()) : 0.0;
    state.counters["us_per_step"] = us;
    state.counters["share_of_16.667ms"] = us / 16667.0;
    state.counters["assemblies"] = double(world.GetAssemblyCount());
    state.counters["actors"] = double(simulation.GetSkaterManager()->GetCount());
    state.counters["physicals"] = double(world.GetPhysicalCollection().Count());
    state.counters["frameBytes"] = double(store->GetLastFrameSize());
    simulation.Purge();
    EventSys::ClearQueues(-1);
}
BENCHMARK(BM_SimulateOneStep);

}  // namespace
