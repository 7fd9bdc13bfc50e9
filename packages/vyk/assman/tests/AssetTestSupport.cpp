#include "AssetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "assman/ArenaAssetInfo.h"
#include "assman/AssetWait.h"
#include "dizov/BigFile.h"
#include "dizov/XAllocator.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "tests/support/TestPlatform.h"
#include "tools/arena/ArenaWriter.h"
#include "tools/big/BigWriter.h"
#include "ztarena_base/Arena.h"
#include "ztfilesystem/AsyncOp.h"

namespace assman::test {

using zt::core::filesys::Manager;

namespace {

uint32_t Be32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The stored descriptor's blocks start at this offset of the arena record.
constexpr size_t kDescriptorOffset = 68;

Bytes Archive(bool compress, const Bytes& member) {
    corvalo::tools::big::Options o;
    o.compress = compress;
    return corvalo::tools::big::Build(o, std::vector<corvalo::tools::big::Member>{{"level.arena", member}}, nullptr)->bytes;
}

class ManagerEnvironment : public ::testing::Environment {
public:
    void TearDown() override { Manager::DestroyInstance(); }
};
[[maybe_unused]] ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new ManagerEnvironment);

}  // namespace

Bytes ArenaFile(uint32_t arenaId, uint32_t objectBytes, uint32_t payloadBytes) {
    corvalo::tools::arena::ArenaWriter w(arenaId);
    Bytes object(objectBytes), payload(payloadBytes);
    for (uint32_t i = 0; i < objectBytes; ++i) object[i] = uint8_t(i * 7 + arenaId);
    for (uint32_t i = 0; i < payloadBytes; ++i) payload[i] = uint8_t(i * 13 + 5);
    w.AddObjectWithPayloads(0x20001, object, {payload, {}, {}});
    return w.Write();
}

uint32_t Block0Size(const Bytes& arena) { return Be32(arena, kDescriptorOffset); }
uint32_t Block1Size(const Bytes& arena) { return Be32(arena, kDescriptorOffset + 8); }

// ---- MemoryDriver ----

MemoryDriver::MemoryDriver() {
    OSInitSemaphore(&mReached, 0);
    OSInitSemaphore(&mGate, 0);
}

void MemoryDriver::Put(const std::string& name, Bytes bytes, uint64_t claimed) {
    std::lock_guard<std::mutex> lk(mLock);
    const uint64_t size = claimed == kTrueSize ? bytes.size() : claimed;
    mFiles[name] = {std::move(bytes), size};
}

void MemoryDriver::Hold(const std::string& name) {
    std::lock_guard<std::mutex> lk(mLock);
    mHold = name;
}
void MemoryDriver::Reached() { OSWaitSemaphore(&mReached); }
void MemoryDriver::Release() { OSSignalSemaphore(&mGate); }

int MemoryDriver::Opens(const std::string& name) {
    std::lock_guard<std::mutex> lk(mLock);
    return mOpens[name];
}

int MemoryDriver::Closes() {
    std::lock_guard<std::mutex> lk(mLock);
    return mCloses;
}

void* MemoryDriver::Open(const char* path, uint32_t, zt::core::filesys::Handle**) {
    if (std::strncmp(path, "mem:", 4) == 0) path += 4;
    bool hold = false;
    {
        std::lock_guard<std::mutex> lk(mLock);
        ++mOpens[path];
        hold = mHold == path;
        if (hold) mHold.clear();
    }
    if (hold) {
        OSSignalSemaphore(&mReached);
        OSWaitSemaphore(&mGate);
    }
    std::lock_guard<std::mutex> lk(mLock);
    auto it = mFiles.find(path);
    if (it == mFiles.end()) return nullptr;
    return new File{it->second.first, it->second.second};
}

void MemoryDriver::Close(void* file) {
    delete static_cast<File*>(file);
    std::lock_guard<std::mutex> lk(mLock);
    ++mCloses;
}

uint32_t MemoryDriver::Read(void* handle, void* dest, uint32_t size, DeviceDriver*, void*) {
    auto* f = static_cast<File*>(handle);
    const uint64_t held = f->bytes.size();
    const uint32_t n = f->position >= held ? 0 : uint32_t(std::min<uint64_t>(size, held - f->position));
    if (n) std::memcpy(dest, f->bytes.data() + f->position, n);
    f->position += n;
    return n;
}

uint64_t MemoryDriver::Seek(void* file, uint64_t position, int32_t, DeviceDriver*, void*) {
    static_cast<File*>(file)->position = position;
    return position;
}

uint64_t MemoryDriver::GetSize(void* file) { return static_cast<File*>(file)->claimed; }

// ---- The one-time setup ----

const Bytes& LevelArena() {
    static const Bytes bytes = ArenaFile(0x51, 600, 5000);
    return bytes;
}

MemoryDriver& Files() {
    static MemoryDriver* driver = [] {
        dizov::XAllocator::Instance();
        corvalo::test::WriteDiscFile("assetdisc/assets/level.arena", LevelArena());
        corvalo::test::WriteDiscFile("assetdisc/raw.big", Archive(false, LevelArena()));
        corvalo::test::WriteDiscFile("assetdisc/packed.big", Archive(true, LevelArena()));
        platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "assetdisc").string());
        DVDInit();
        zt::core::filesys::Options options;
        options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        Manager* m = Manager::CreateInstance(options);
        Qe::Thread::ThreadParameters params = m->GetThreadParameters();
        params.mpName = "ztfilesys_vyk";
        m->SetThreadParameters(params);
        auto* d = new MemoryDriver;
        d->AddRoot("mem:");
        m->RegisterDevice(d, 0);
        dizov::BigFile::Create(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
        static dizov::BigFile raw("dvd:raw.big", 0), packed("dvd:packed.big", 0);
        return d;
    }();
    return *driver;
}

AsyncOutcome RunSteps(const char* name, cAssetInfo& info) {
    zt::core::filesys::AsyncOp op;
    op.Open(name, 0);
    zt::core::filesys::Handle* handle = op.GetResultHandle();
    zt::core::arena::Arena record;
    int32_t step = kArenaInfoStep_Idle;
    int steps = 0;
    do {
        step = AsyncCreateArenaAssetInfo(name, info, step, &op, handle, &record);
        if (++steps > 100000) break;
        if (step != kArenaInfoStep_Done && step != kArenaInfoStep_Failed) PollWaitPass();
    } while (step != kArenaInfoStep_Done && step != kArenaInfoStep_Failed);
    return {step, steps};
}

// ---- CountingResourceAllocator ----

zt::Resource CountingResourceAllocator::DoAllocate(const zt::ResourceDescriptor& descriptor, const char* name) {
    zt::Resource r = mInner->DoAllocate(descriptor, name);
    ++allocations;
    if (r) ++live;
    return r;
}

void CountingResourceAllocator::DoFree(const zt::Resource& resource) {
    if (!resource) return;
    --live;
    mInner->DoFree(resource);
}

// ---- RecordingManager ----

// Sizes its copies by the stored info: a test-only lookup of the info table from inside the
// loaded-asset lock (no base operation nests the two).
cAsset* RecordingManager::ProcessAsset(cAssetID id, cAssetType type, const zt::Resource& resource) {
    const cAssetInfo* info = GetAssetInfo(id);
    if (std::find(refuse.begin(), refuse.end(), uint64_t(id)) != refuse.end()) return nullptr;
    Processed p;
    p.resource = resource;
    if (info) {
        const auto& d = info->mAssetResourceDescriptor.m_baseResourceDescriptors;
        auto* b0 = static_cast<const uint8_t*>(resource.m_baseResources[0]);
        auto* b1 = static_cast<const uint8_t*>(resource.m_baseResources[1]);
        if (b0) p.block0.assign(b0, b0 + d[0].m_size);
        if (b1) p.block1.assign(b1, b1 + d[1].m_size);
        if (checkArenas && !zt::core::arena::Arena::CheckFile(b0, uint32_t(info->AssetSize()), nullptr)) return nullptr;
    }
    ++processed;
    Note("process");
    std::lock_guard<std::mutex> lk(mLock);
    mAssets[id] = std::move(p);
    return new cAsset(id, type, resource.m_baseResources[0]);
}

zt::Resource RecordingManager::UnprocessAsset(cAsset* asset) {
    zt::Resource r;
    {
        std::lock_guard<std::mutex> lk(mLock);
        auto it = mAssets.find(asset->mAssetID);
        if (it != mAssets.end()) {
            r = it->second.resource;
            mAssets.erase(it);
        }
    }
    ++unprocessed;
    Note("unprocess");
    delete asset;
    return r;
}

Bytes RecordingManager::Contents(cAssetID id) {
    std::lock_guard<std::mutex> lk(mLock);
    auto it = mAssets.find(id);
    if (it == mAssets.end()) return {};
    Bytes all = it->second.block0;
    all.insert(all.end(), it->second.block1.begin(), it->second.block1.end());
    return all;
}

void RecordingManager::DropAll() {
    std::vector<uint64_t> ids;
    {
        std::lock_guard<std::mutex> lk(mLock);
        for (const auto& [id, p] : mAssets) ids.push_back(id);
    }
    for (uint64_t id : ids)
        while (GetAsset(id)) DownLoadedCount(id);
}

std::vector<std::string> RecordingManager::Log() {
    std::lock_guard<std::mutex> lk(mLock);
    return mLog;
}

void RecordingManager::Note(const std::string& event) {
    std::lock_guard<std::mutex> lk(mLock);
    mLog.push_back(event);
}

// ---- RecordingCallback ----

void RecordingCallback::OnComplete(cAssetID id) {
    if (mLog) mLog->Note("complete");
    lastID = id;
    ++completed;
}

void RecordingCallback::OnFail(cAssetID id) {
    if (mLog) mLog->Note("fail");
    lastID = id;
    ++failed;
}

}  // namespace assman::test
