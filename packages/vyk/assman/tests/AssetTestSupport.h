#pragma once
// What the asset tests share: the category allocator made first, a file system with a test
// disc, archives and an in-memory device whose files can be held mid-read or lie about their
// size, counting allocators, a recording asset manager and callbacks.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "assman/AssetManager.h"
#include "assman/AssetRequestCallback.h"
#include "platform/os/OSSync.h"
#include "ztcore/ResourceAllocator.h"
#include "ztfilesystem/FileSystem.h"

namespace assman::test {

using Bytes = std::vector<uint8_t>;

// An arena file from our writer: a block-0 object of `objectBytes` and, when `payloadBytes` is
// not zero, a block-1 payload of that many bytes.
Bytes ArenaFile(uint32_t arenaId, uint32_t objectBytes, uint32_t payloadBytes);
// Blocks 0 and 1 of the arena's stored descriptor.
uint32_t Block0Size(const Bytes& arena);
uint32_t Block1Size(const Bytes& arena);

// Files in memory under "mem:". A file may claim any size (all ones: it cannot be sized).
class MemoryDriver : public zt::core::filesys::DeviceDriver {
public:
    MemoryDriver();
    void Put(const std::string& name, Bytes bytes, uint64_t claimed = kTrueSize);
    // The next open of `name` stops until Release(); Reached() waits until it has stopped there.
    void Hold(const std::string& name);
    void Reached();
    void Release();
    int Opens(const std::string& name);
    int Closes();

    static constexpr uint64_t kTrueSize = ~uint64_t(0) - 1;

    void* Open(const char* path, uint32_t mode, zt::core::filesys::Handle** parent) override;
    void Close(void* file) override;
    uint32_t Read(void* file, void* dest, uint32_t size, DeviceDriver*, void*) override;
    uint64_t Seek(void* file, uint64_t position, int32_t, DeviceDriver*, void*) override;
    uint64_t GetSize(void* file) override;

private:
    struct File {
        Bytes bytes;  // a copy: Put may replace the name meanwhile
        uint64_t claimed;
        uint64_t position = 0;
    };
    std::mutex mLock;
    std::map<std::string, std::pair<Bytes, uint64_t>> mFiles;
    std::map<std::string, int> mOpens;
    int mCloses = 0;
    std::string mHold;
    OSSemaphore mReached{}, mGate{};
};

// Brings the category allocator, the file system, the archive device and the fixtures up once.
// Disc: "dvd:assets/level.arena" (two blocks), archives "dvd:raw.big" and "dvd:packed.big"
// holding "level.arena" stored raw and compressed.
MemoryDriver& Files();
const Bytes& LevelArena();

// Counts live resources; its blocks come from the resource allocator that was the default when
// it was made. While one is installed as the default (Install) it also sees what the manager
// frees through the default.
class CountingResourceAllocator : public zt::IResourceAllocator {
public:
    CountingResourceAllocator() : mInner(zt::GetDefaultAllocator()) {}
    void Install() { zt::ResourceAllocatorRegistry::SetDefaultAllocator(this); }
    void Uninstall() { zt::ResourceAllocatorRegistry::SetDefaultAllocator(mInner); }
    zt::Resource DoAllocate(const zt::ResourceDescriptor& descriptor, const char* name) override;
    void DoFree(const zt::Resource& resource) override;
    std::atomic<int> live{0};
    std::atomic<int> allocations{0};

private:
    zt::IResourceAllocator* mInner;
};

// A manager whose processed assets copy blocks 0 and 1. It refuses ids listed in `refuse`, and
// with `checkArenas` any data whose block 0 is not a sound arena header for blocks 0 + 1.
class RecordingManager : public cAssetManager {
public:
    struct Processed {
        Bytes block0, block1;
        zt::Resource resource;
    };
    cAsset* ProcessAsset(cAssetID id, cAssetType type, const zt::Resource& resource) override;
    zt::Resource UnprocessAsset(cAsset* asset) override;

    Bytes Contents(cAssetID id);  // block 0 then block 1 of the loaded asset; empty when absent
    std::vector<std::string> Log();
    void DropAll();  // unloads whatever is still loaded
    void Note(const std::string& event);

    std::atomic<int> processed{0}, unprocessed{0};
    std::vector<uint64_t> refuse;
    bool checkArenas = false;

private:
    std::mutex mLock;
    std::map<uint64_t, Processed> mAssets;
    std::vector<std::string> mLog;
};

// Counts outcomes; optionally notes them in a manager's log.
class RecordingCallback : public cAssetRequestCallback {
public:
    explicit RecordingCallback(RecordingManager* log = nullptr) : mLog(log) {}
    void OnComplete(cAssetID id) override;
    void OnFail(cAssetID id) override;
    std::atomic<int> completed{0}, failed{0};
    std::atomic<uint64_t> lastID{0};

private:
    RecordingManager* mLog;
};

// Opens the file as a caller of the step machine does, then runs its steps to the end (0 or -1),
// sleeping between polls. `steps` counts the calls.
struct AsyncOutcome {
    int32_t result;
    int steps;
};
AsyncOutcome RunSteps(const char* name, cAssetInfo& info);

// Polls on the clock until done; bounded so that a fault fails instead of hanging.
template <typename F> bool WaitUntil(F done) {
    for (int i = 0; i < 100000; ++i) {
        if (done()) return true;
        Qe::Thread::ThreadSleep(1);
    }
    return done();
}

}  // namespace assman::test
