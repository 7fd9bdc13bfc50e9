// Arena files loaded through the asset activation manager: its header read and check, then the
// asset loader, the arena processing and the activation on the simulation queue. Every load ends
// exactly once, a header that does not describe its file never loads, no file stays open, and
// what loaded unloads and is released.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/AssetList.h"
#include "assets/SimPresAssetLoader.h"
#include "assets/VykAssetManager.h"
#include "assman/AssetRegistry.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "event/EventManager.h"
#include "tests/fuzz/ArenaWorld.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTypes.h"
#include "thread/ThreadTypes.h"
#include "tools/arena/ArenaLoader.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztarena_base/Arena.h"
#include "ztfilesystem/FileSystem.h"

namespace {

constexpr const char* kPath = "mem:input.arena";

// The input as the one file under "mem:". It is replaced only between inputs, when no file is
// open; a handle is its read position.
class InputDriver : public zt::core::filesys::DeviceDriver {
public:
    void Put(const uint8_t* data, size_t size) { mBytes.assign(data, data + size); }
    int OpenFiles() const { return mOpen.load(); }

    void* Open(const char* path, uint32_t, zt::core::filesys::Handle**) override {
        if (std::strncmp(path, "mem:", 4) == 0) path += 4;
        if (std::strcmp(path, kPath + 4) != 0) return nullptr;
        ++mOpen;
        return new uint64_t(0);
    }
    void Close(void* file) override {
        delete static_cast<uint64_t*>(file);
        --mOpen;
    }
    uint32_t Read(void* file, void* dest, uint32_t size, DeviceDriver*, void*) override {
        uint64_t& at = *static_cast<uint64_t*>(file);
        if (at >= mBytes.size()) return 0;
        const size_t n = std::min<size_t>(size, mBytes.size() - at);
        std::memcpy(dest, mBytes.data() + at, n);
        at += n;
        return uint32_t(n);
    }
    uint64_t Seek(void* file, uint64_t position, int32_t, DeviceDriver*, void*) override {
        return *static_cast<uint64_t*>(file) = position;
    }
    uint64_t GetSize(void*) override { return mBytes.size(); }

private:
    std::vector<uint8_t> mBytes;
    std::atomic<int> mOpen{0};
};

// The simulation's side of the arena messages, dispatched on the fuzzing thread.
struct Simulation {
    cVykAssetManager* manager;
    void OnReg(const cMsgAssetSimRegArena& m) { (void)manager->GetRegistryObject<cArena>(m.fArenaID); }
    void OnDReg(const cMsgAssetSimDRegArena& m) { (void)manager->GetRegistryObject<cArena>(m.fArenaID); }
    void OnCallback(const cMsgAssetSimCallback& m) {
        if (m.fCallback) m.fCallback->OnComplete(m.fAssetID);
    }
};

struct Outcome : assman::cAssetRequestCallback {
    void OnComplete(assman::cAssetID) override { ++completed; }
    void OnFail(assman::cAssetID) override { ++failed; }
    int completed = 0, failed = 0;
};

struct World {
    assman::cAssetRegistry registry;
    Vyk::SimThreadBroadcaster sim;
    Vyk::PresThreadBroadcaster pres;
    InputDriver* driver = nullptr;
    cVykAssetManager* manager = nullptr;
    cSimAssetLoader* loader = nullptr;
    Simulation simulation;
};

World& Up() {
    static World* world = [] {
        corvalo::fuzz::ArenaLibraryUp(corvalo::fuzz::RegisterArenaTypes);
        zt::core::filesys::Options options;
        options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        zt::core::filesys::Manager* files = zt::core::filesys::Manager::CreateInstance(options);
        auto* w = new World;
        w->driver = new InputDriver;
        if (!files || !w->driver->AddRoot("mem:")) std::abort();
        files->RegisterDevice(w->driver, 0);
        w->manager = new cVykAssetManager(&w->registry, w->sim, w->pres);
        w->loader = new cSimAssetLoader(4, *w->manager, w->sim);
        w->simulation.manager = w->manager;
        Simulation* s = &w->simulation;
        w->sim.AddHandler<cMsgAssetSimRegArena, Simulation, Simulation>(s, &Simulation::OnReg, 0);
        w->sim.AddHandler<cMsgAssetSimDRegArena, Simulation, Simulation>(s, &Simulation::OnDReg, 0);
        w->sim.AddHandler<cMsgAssetSimCallback, Simulation, Simulation>(s, &Simulation::OnCallback, 0);
        return w;
    }();
    return *world;
}

void Fail(const char* what) {
    std::fprintf(stderr, "activation: %s\n", what);
    std::abort();
}

// The owner's frames until nothing is pending: the activation update, the simulation's queue, a
// collector pass and the deferred arena release.
void Settle(World& w) {
    for (int i = 0; i < 100000; ++i) {
        w.loader->Update();
        if (!w.loader->IsPendingRequests()) return;
        w.sim.Dispatch();
        w.manager->Update();
        w.manager->UpdateArenaRelease();
        Qe::Thread::ThreadSleep(0);
    }
    Fail("a request never ended");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = Up();
    w.driver->Put(data, size);
    const bool describesFile =
        size <= UINT32_MAX && zt::core::arena::Arena::CheckFile(data, uint32_t(size), nullptr);
    static uint64_t next = 1;
    const assman::cAssetID id = next++;  // a new id each time: nothing is known about it

    Outcome load;
    w.loader->LoadArenaAsset(kPath, id, nullptr, &load);
    Settle(w);
    if (load.completed + load.failed != 1) Fail("a load did not end exactly once");
    if (load.completed && !describesFile) Fail("a header that does not describe its file loaded");
    if (w.driver->OpenFiles() != 0) Fail("a file stayed open");
    if (load.completed) {
        Outcome unload;
        w.loader->UnloadArenaAsset(id, &unload);
        Settle(w);
        if (unload.completed != 1) Fail("an unload did not complete");
    }
    if (w.manager->GetLoadedCount(id) != 0 || w.manager->GetAssetInfo(id) || w.registry.Count() != 0 ||
        w.manager->GetDeferredArenaCount() != 0)
        Fail("something stayed loaded");
    return 0;
}
