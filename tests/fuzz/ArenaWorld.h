#pragma once
// What the targets over a whole level arena share: the game asset manager over a registry of its
// own with the two threads' broadcasters, the input added as an arena and removed again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "assman/AssetRegistry.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "event/EventManager.h"
#include "eventsys/EventSys.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/arena/ArenaLoader.h"
#include "ztarena_base/Arena.h"

namespace corvalo::fuzz {

// Once per process: the platform, the arena library (before the category allocator), the
// allocator, the arena types `registerTypes` registers, and the event system; aborts when the
// events cannot start.
template <class RegisterTypes>
void ArenaLibraryUp(RegisterTypes registerTypes) {
    Platform();
    tools::arena::ConsoleStorage();
    dizov::XAllocator::Instance();
    registerTypes();
    static Events::cEventManager events(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
    if (!events.InitEventSystem()) std::abort();
}

struct ArenaWorld {
    assman::cAssetRegistry registry;
    Vyk::SimThreadBroadcaster sim;
    Vyk::PresThreadBroadcaster pres;
    cVykAssetManager* manager = nullptr;
};

// The input added as arena `id` when the arena check and the manager accept it; null when either
// refuses it. An accepted arena the registry does not hold aborts, named after `target`.
inline cArena* AddInputArena(ArenaWorld& w, const uint8_t* data, size_t size, assman::cAssetID id, const char* target) {
    zt::ResourceDescriptor d;
    if (size > UINT32_MAX || !zt::core::arena::Arena::CheckFile(data, uint32_t(size), &d)) return nullptr;
    if (!w.manager->AddAsset(id, assman::cAssetInfo(assman::kAssetType_Arena, d), data, nullptr)) return nullptr;
    cArena* arena = w.manager->GetRegistryObject<cArena>(id);
    if (!arena) {
        std::fprintf(stderr, "%s: an accepted arena is not registered\n", target);
        std::abort();
    }
    return arena;
}

// Arena `id` removed, its release run and the event queues emptied.
inline void RemoveArena(ArenaWorld& w, assman::cAssetID id) {
    w.manager->RemAsset(id);
    w.manager->Update();
    w.manager->UpdateArenaRelease();
    EventSys::ClearQueues(-1);
}

}  // namespace corvalo::fuzz
