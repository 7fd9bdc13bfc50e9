#include "GameAssetTestSupport.h"

#include <cstring>

#include "didarez/Didarez.h"
#include "dizov/XAllocator.h"
#include "event/EventManager.h"
#include "eventsys/EventSys.h"
#include "platform/os/OSMemory.h"
#include "assets/ProcessArenaAsset.h"
#include "ztarena_base/Arena.h"

namespace assets::test {

void StartOnce() {
    static const bool started = [] {
        using namespace zt::core::arena;
        if (!ztArenaIsOpen()) {
            void* registry = OSAllocFromMEM2ArenaLo(0x4000, 32);
            std::memset(registry, 0, 0x4000);
            ztArenaOpen(registry, 0x4000, GetDefaultArenaMap());
        }
        dizov::XAllocator::Instance();  // takes the rest of console memory: the type registry first
        didarez::RegisterArenaTypes();
        ArenaTypeRegGetType(kRenderTextureType);
        ArenaTypeRegGetType(kRenderPaletteType);
        static Events::cEventManager events(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
        return events.InitEventSystem();
    }();
    ASSERT_TRUE(started);
}

void GameAssetTest::SetUp() {
    StartOnce();
    EventSys::ClearQueues(-1);
    manager = new cVykAssetManager(&registry, sim, pres);
}

void GameAssetTest::TearDown() {
    EventSys::ClearQueues(-1);
    delete manager;
}

assman::cAsset* GameAssetTest::LoadArena(assman::cAssetID id, const Bytes& file) {
    zt::ResourceDescriptor d;
    if (!zt::core::arena::Arena::CheckFile(file.data(), uint32_t(file.size()), &d)) return nullptr;
    return manager->AddAsset(id, assman::cAssetInfo(assman::kAssetType_Arena, d), file.data(), nullptr);
}

assman::cAsset* GameAssetTest::LoadPlain(assman::cAssetID id, assman::cAssetType type, uint32_t size) {
    Bytes data(size);
    for (uint32_t i = 0; i < size; ++i) data[i] = uint8_t(i * 13 + uint32_t(id));
    return manager->AddAsset(id, assman::cAssetInfo(type, zt::ResourceDescriptor(size, 32)), data.data(), nullptr);
}

}  // namespace assets::test
