// World trigger lists: an arena accepted by the loader with the world data and collision types
// registered has every trigger instance of its lists added to a trigger volume manager, a tester
// walked across them while the "Challenge" queue is flushed, then every instance removed. A
// trigger's box or model may be anything the file says; the groups must neither crash nor keep
// a pointer to an instance after its removal.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "didarez/Didarez.h"
#include "didarez/WorldRegions.h"
#include "event/EventManager.h"
#include "eventsys/EventSys.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/arena/ArenaLoader.h"
#include "trigger/TriggerTester.h"
#include "trigger/TriggerVolumeManager.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztarena_base/Arena.h"
#include "ztphysics_base/collision/Volume.h"

using namespace zt::core::arena;

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "trigger: %s\n", what);
    std::abort();
}

class Walker : public Vyk::cTriggerTester, public Vyk::cTriggerTesterManager {
public:
    bool IsValid() const override { return true; }
    int GetID() const override { return 0; }
    zt::collision::Vector3 GetBasePosition() const override { return at; }
    zt::collision::Vector3 GetTopPosition() const override { return at + zt::collision::Vector3(0, 1.8f, 0); }
    zt::collision::Vector3 GetCentreOfMass() const override { return at + zt::collision::Vector3(0, 1, 0); }
    uint32_t GetTesterCount() const override { return 1; }
    const Vyk::cTriggerTester* GetTester(uint32_t i) const override { return i == 0 ? this : nullptr; }
    zt::collision::Vector3 at{0, 0, 0};
};

struct Runtime {
    Events::cEventManager events{Qe::Allocator::ICoreAllocator::GetDefaultAllocator()};
    Vyk::Challenge::cChallengeEventBroadcaster* broadcaster = nullptr;
};

Runtime& TheRuntime() {
    static Runtime* rt = [] {
        auto* r = new Runtime;
        if (!r->events.InitEventSystem()) Fail("no event system");
        r->broadcaster = new Vyk::Challenge::cChallengeEventBroadcaster;
        return r;
    }();
    return *rt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    zt::IResourceAllocator* storage = corvalo::tools::arena::ConsoleStorage();  // opens the arena library
    static const bool registered = [] {
        didarez::RegisterArenaTypes();
        zt::collision::Volume::RegisterArenaReadCallbacks();
        return true;
    }();
    (void)registered;
    Runtime& rt = TheRuntime();
    corvalo::tools::arena::ArenaFileLoader loader;
    if (loader.Place(data, size) || loader.Fixup()) return 0;
    Arena* arena = loader.arena();

    Walker walker;
    Vyk::cTriggerVolumeManager triggers;
    triggers.Init({0, 0, 0, 0, 0, 0}, storage, &walker, nullptr, rt.broadcaster);
    std::vector<const didarez::tTriggerInstance*> added;
    ArenaDictEntry* dict = arena->Dict();
    for (uint32_t i = 0, n = arena->numUsed; i < n; ++i) {
        if (uint32_t(dict[i].typeId) != didarez::ZTOBJECTTYPE_TRIGGERINSTANCEDATA) continue;
        const auto* list = static_cast<const didarez::tTriggerInstanceData*>(dict[i].ptr.get());
        const didarez::tTriggerInstance* instances = list ? list->m_Instances.get() : nullptr;
        for (uint32_t k = 0; instances && k < list->m_uiNumInstances; ++k) {
            triggers.AddTriggerVolume(&instances[k]);
            added.push_back(&instances[k]);
        }
    }
    for (int step = 0; step < 24; ++step) {
        walker.at = zt::collision::Vector3(-12.0f + float(step), 0.0f, float(step % 5) - 2.0f);
        triggers.Update(1.0f / 60.0f);
        rt.broadcaster->Dispatch();
    }
    for (const didarez::tTriggerInstance* t : added) triggers.RemoveTriggerVolume(t);
    rt.broadcaster->Dispatch();
    if (triggers.GetTriggerCount() != 0 || triggers.GetLocalIdCount() != 0) Fail("an instance stayed after its removal");
    triggers.DeInit(storage);
    EventSys::ClearQueues(-1);
    return 0;
}
