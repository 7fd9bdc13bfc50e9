// World streams: the input is the parts {map, table, data file}. The stream is opened through
// the stream manager, the first collections it lists are loaded through the streamer and the
// game asset manager, then everything is unloaded and the stream closed. Whatever the bytes,
// every request must end, and once the collector has run nothing may stay registered.
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "assets/AssetStreamManager.h"
#include "assets/ProcessArenaAsset.h"
#include "assets/VykAssetManager.h"
#include "assman/AssetRegistry.h"
#include "assman/AssetStreamer.h"
#include "didarez/Didarez.h"
#include "dizov/FileLoader.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "event/EventManager.h"
#include "eventsys/EventSys.h"
#include "platform/os/OSMemory.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/ReaderInputs.h"
#include "thread/ThreadTypes.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztarena_base/Arena.h"
#include "ztfilesystem/FileSystem.h"

namespace {

using Span = std::span<const uint8_t>;

// "fuzz:NAME.wsm", ".wst" and any ".wsf" name, served from the current input.
class InputFiles : public zt::core::filesys::DeviceDriver {
public:
    InputFiles() { AddRoot("fuzz:"); }
    void Set(Span map, Span table, Span data) {
        std::lock_guard<std::mutex> lk(mLock);
        mMap = map, mTable = table, mData = data;
    }
    void* Open(const char* path, uint32_t, zt::core::filesys::Handle**) override {
        const size_t n = std::strlen(path);
        if (n < 4) return nullptr;
        const char* extension = path + n - 4;
        std::lock_guard<std::mutex> lk(mLock);
        Span s = std::strcmp(extension, ".wsm") == 0 ? mMap
                 : std::strcmp(extension, ".wst") == 0 ? mTable
                 : std::strcmp(extension, ".wsf") == 0 ? mData
                                                       : Span();
        if (std::strcmp(extension, ".wsm") != 0 && std::strcmp(extension, ".wst") != 0 && std::strcmp(extension, ".wsf") != 0)
            return nullptr;
        return new File{std::vector<uint8_t>(s.begin(), s.end()), 0};
    }
    void Close(void* file) override { delete static_cast<File*>(file); }
    uint32_t Read(void* handle, void* dest, uint32_t size, DeviceDriver*, void*) override {
        auto* f = static_cast<File*>(handle);
        const uint64_t left = f->position < f->bytes.size() ? f->bytes.size() - f->position : 0;
        const uint32_t n = uint32_t(left < size ? left : size);
        if (n) std::memcpy(dest, f->bytes.data() + f->position, n);
        f->position += n;
        return n;
    }
    uint64_t Seek(void* file, uint64_t position, int32_t, DeviceDriver*, void*) override {
        return static_cast<File*>(file)->position = position;
    }
    uint64_t GetSize(void* file) override { return static_cast<File*>(file)->bytes.size(); }

private:
    // A copy: a read the stream started ahead may still be served after the input has gone.
    struct File {
        std::vector<uint8_t> bytes;
        uint64_t position;
    };
    std::mutex mLock;
    Span mMap, mTable, mData;
};

class Count : public assman::cAssetRequestCallback {
public:
    void OnComplete(assman::cAssetID) override { ++ended; }
    void OnFail(assman::cAssetID) override { ++ended; }
    int ended = 0;
};

// The two threads' side of an announcement, reduced to what gives references back: each
// callback message calls its callback.
struct Receivers {
    void OnSimCallback(const cMsgAssetSimCallback& m) {
        if (m.fCallback) m.fCallback->OnComplete(m.fAssetID);
    }
    void OnPresCollection(const cMsgAssetPresCollection& m) {
        if (m.fHighCallback) m.fHighCallback->OnComplete(m.fHighID);
    }
};

struct World {
    Receivers receivers;
    InputFiles* files;
    dizov::FileLoader loader;
    assman::cAssetRegistry registry;
    Vyk::SimThreadBroadcaster sim;
    Vyk::PresThreadBroadcaster pres;
    cVykAssetManager* manager;
    assman::cAssetStreamer* streamer;
    cAssetStreamManager* streams;
};

World& Up() {
    static World* world = [] {
        corvalo::fuzz::Platform();
        using namespace zt::core::arena;
        void* types = OSAllocFromMEM2ArenaLo(0x4000, 32);
        std::memset(types, 0, 0x4000);
        ztArenaOpen(types, 0x4000, GetDefaultArenaMap());
        dizov::XAllocator::Instance();
        didarez::RegisterArenaTypes();
        ArenaTypeRegGetType(kRenderTextureType);
        ArenaTypeRegGetType(kRenderPaletteType);
        static Events::cEventManager events(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
        if (!events.InitEventSystem()) std::abort();
        zt::core::filesys::Options options;
        options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        zt::core::filesys::Manager* fs = zt::core::filesys::Manager::CreateInstance(options);
        auto* w = new World;
        w->files = new InputFiles;
        fs->RegisterDevice(w->files, 0);
        w->sim.AddHandler<cMsgAssetSimCallback, Receivers, Receivers>(&w->receivers, &Receivers::OnSimCallback, 0);
        w->pres.AddHandler<cMsgAssetPresCollection, Receivers, Receivers>(&w->receivers, &Receivers::OnPresCollection, 0);
        w->manager = new cVykAssetManager(&w->registry, w->sim, w->pres);
        w->streamer = new assman::cAssetStreamer(w->manager, 0x20000, 0x4000);
        w->streams = new cAssetStreamManager(w->streamer, &w->loader, w->sim, w->pres);
        return w;
    }();
    return *world;
}

template <typename F> void Pump(World& w, F done) {
    for (int i = 0; i < 5000; ++i) {
        if (done()) return;
        w.streams->Update();
        w.sim.Dispatch();
        w.pres.Dispatch();
        Qe::Thread::ThreadSleep(1);
    }
    if (!done()) std::abort();  // a request that never ends
}

constexpr size_t kCollectionsLoaded = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = Up();
    const std::vector<Span> parts = corvalo::fuzz::SplitParts(Span(data, size));
    w.files->Set(parts.size() > 0 ? parts[0] : Span(), parts.size() > 1 ? parts[1] : Span(), parts.size() > 2 ? parts[2] : Span());
    const assman::cHashedID id = w.streams->LoadStream("fuzz:", "fuzz:w");
    Pump(w, [&] { return w.streams->IsStreamLoaded(id) || w.streams->IsStreamFailed(id); });
    const cGameStream::tCollectionVector collections = w.streams->GetCollectionVector(id);
    const size_t n = collections.size() < kCollectionsLoaded ? collections.size() : kCollectionsLoaded;
    Count loads, unloads;
    for (size_t i = 0; i < n; ++i) w.streams->LoadCollection(collections[i].mID, &loads);
    Pump(w, [&] { return loads.ended == int(n) && w.streamer->IsIdle(); });
    for (size_t i = 0; i < n; ++i) w.streams->UnloadCollection(collections[i].mID, &unloads);
    Pump(w, [&] { return unloads.ended == int(n) && w.streamer->IsIdle(); });
    w.streams->UnloadStream(id);
    Pump(w, [&] { return w.streams->IsStreamUnloaded(id) && w.streamer->IsIdle(); });
    for (int i = 0; i < 3; ++i) w.manager->Update();
    w.manager->UpdateArenaRelease();
    if (w.registry.Count() != 0) std::abort();  // something made was never given back
    // Lending the buffer out destroys the stream, which waits for its reads and closes its file.
    w.streamer->DeInitializeInternal();
    w.streamer->InitializeInternal();
    return 0;
}
