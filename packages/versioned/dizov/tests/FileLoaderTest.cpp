#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/FileLoader.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "platform/os/Host.h"
#include "platform/os/OSSync.h"
#include "platform/os/OSThread.h"
#include "tests/support/TestPlatform.h"
#include "thread/ThreadTypes.h"
#include "ztfilesystem/FileSystem.h"

namespace {

using namespace dizov;
using zt::core::filesys::Device;
using zt::core::filesys::Handle;
using zt::core::filesys::Manager;

uint8_t Pattern(uint64_t i) { return uint8_t(i * 13 + (i >> 9)); }

std::vector<uint8_t> Bytes(uint32_t size) {
    std::vector<uint8_t> v(size);
    for (uint32_t i = 0; i < size; ++i) v[i] = Pattern(i);
    return v;
}

bool MatchesPattern(const void* data, uint32_t size) {
    auto* p = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < size; ++i)
        if (p[i] != Pattern(i)) return false;
    return true;
}

// Files held in memory under "mem:", whose reads are logged. A file may claim more bytes than it
// holds, as one that shrank after it was opened.
class MemoryDriver : public zt::core::filesys::DeviceDriver {
public:
    struct File {
        const std::vector<uint8_t>* bytes;
        uint64_t claimed;
        uint64_t position;
        std::string name;
    };
    struct ReadLog {
        uint64_t position;
        uint32_t size;
    };

    void Put(const std::string& name, std::vector<uint8_t> bytes, uint64_t claimed = ~uint64_t(0)) {
        std::lock_guard<std::mutex> lk(mLock);
        mClaimed[name] = claimed == ~uint64_t(0) ? bytes.size() : claimed;
        mFiles[name] = std::move(bytes);
    }
    // The next read of `name` stops until Unhold(); HeldNow() waits until it has started.
    void Hold(const std::string& name) {
        std::lock_guard<std::mutex> lk(mLock);
        if (!mSemaphoresReady) {
            OSInitSemaphore(&mEntered, 0);
            OSInitSemaphore(&mGate, 0);
            mSemaphoresReady = true;
        }
        mHold = name;
    }
    // The next open of `name` stops until Unhold(), the same way.
    void HoldOpen(const std::string& name) {
        Hold("");
        std::lock_guard<std::mutex> lk(mLock);
        mHoldOpen = name;
    }
    int OpenFiles() {
        std::lock_guard<std::mutex> lk(mLock);
        return mOpenFiles;
    }
    void HeldNow() { OSWaitSemaphore(&mEntered); }
    void Unhold() { OSSignalSemaphore(&mGate); }
    std::vector<ReadLog> TakeReads() {
        std::lock_guard<std::mutex> lk(mLock);
        return std::exchange(mReads, {});
    }

    void* Open(const char* path, uint32_t, Handle**) override {
        if (std::strncmp(path, "mem:", 4) == 0) path += 4;
        bool hold = false;
        {
            std::lock_guard<std::mutex> lk(mLock);
            hold = !mHoldOpen.empty() && mHoldOpen == path;
            if (hold) mHoldOpen.clear();
        }
        if (hold) {
            OSSignalSemaphore(&mEntered);
            OSWaitSemaphore(&mGate);
        }
        std::lock_guard<std::mutex> lk(mLock);
        auto it = mFiles.find(path);
        if (it == mFiles.end()) return nullptr;
        ++mOpenFiles;
        return new File{&it->second, mClaimed[path], 0, path};
    }
    void Close(void* file) override {
        {
            std::lock_guard<std::mutex> lk(mLock);
            --mOpenFiles;
        }
        delete static_cast<File*>(file);
    }
    uint32_t Read(void* handle, void* dest, uint32_t size, DeviceDriver*, void*) override {
        auto* file = static_cast<File*>(handle);
        bool hold = false;
        {
            std::lock_guard<std::mutex> lk(mLock);
            hold = !mHold.empty() && mHold == file->name;
            if (hold) mHold.clear();
        }
        if (hold) {
            OSSignalSemaphore(&mEntered);
            OSWaitSemaphore(&mGate);
        }
        std::lock_guard<std::mutex> lk(mLock);
        mReads.push_back({file->position, size});
        uint64_t held = file->bytes->size();
        uint32_t n = file->position >= held ? 0 : uint32_t(std::min<uint64_t>(size, held - file->position));
        std::memcpy(dest, file->bytes->data() + file->position, n);
        file->position += n;
        return n;
    }
    uint64_t Seek(void* file, uint64_t position, int32_t, DeviceDriver*, void*) override {
        static_cast<File*>(file)->position = position;
        return position;
    }
    uint64_t GetSize(void* file) override { return static_cast<File*>(file)->claimed; }

private:
    std::mutex mLock;
    std::map<std::string, std::vector<uint8_t>> mFiles;
    std::map<std::string, uint64_t> mClaimed;
    std::vector<ReadLog> mReads;
    std::string mHold, mHoldOpen;
    int mOpenFiles = 0;
    OSSemaphore mEntered{}, mGate{};
    bool mSemaphoresReady = false;
};

class CountingAllocator : public Qe::Allocator::ICoreAllocator {
public:
    void* Alloc(size_t size, const char* name, unsigned int flags) override { return Alloc(size, name, flags, 16, 0); }
    void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int align, unsigned int) override {
        size_t a = align < 16 ? 16 : align;
        void* p = std::aligned_alloc(a, std::max<size_t>(1, (size + a - 1) / a) * a);
        if (!p) return nullptr;
        ++live;
        std::lock_guard<std::mutex> lk(mLock);
        lastName = name ? name : "";
        lastFlags = flags;
        lastAlign = align;
        lastSize = size;
        return p;
    }
    void Free(void* block, size_t) override {
        if (!block) return;
        --live;
        std::free(block);
    }
    std::atomic<int> live{0};
    std::mutex mLock;
    std::string lastName;
    unsigned lastFlags = 0, lastAlign = 0;
    size_t lastSize = 0;
};

MemoryDriver& Mem() {
    static MemoryDriver* driver = [] {
        corvalo::test::WriteDiscFile("loaderdisc/data/big.bin", Bytes(150000));
        corvalo::test::WriteDiscFile("loaderdisc/data/five.bin", Bytes(5000));
        corvalo::test::WriteDiscFile("loaderdisc/data/empty.bin", "");
        platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "loaderdisc").string());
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
        return d;
    }();
    return *driver;
}

class ManagerEnvironment : public ::testing::Environment {
public:
    void TearDown() override { Manager::DestroyInstance(); }
};
[[maybe_unused]] ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new ManagerEnvironment);

std::atomic<int> gHookCalls{0};
void CountingHook() { ++gHookCalls; }

class Recorder : public ASyncLoadCallback {
public:
    void OnComplete(ASyncLoadOp* op) override {
        status = op->GetStatus();
        thread = Qe::Thread::GetThreadId();
        ++calls;
    }
    std::atomic<int> calls{0};
    std::atomic<eASyncLoadStatus> status{kASyncLoadStatus_Busy};
    std::atomic<Qe::Thread::ThreadId> thread{nullptr};
};

// Polls as a game loop would, on the clock; bounded so a fault fails instead of hanging.
bool WaitUntil(auto done) {
    for (int i = 0; i < 200000; ++i) {
        if (done()) return true;
        Qe::Thread::ThreadSleep(1);
    }
    return done();
}

bool WaitFinished(ASyncLoadOp* op) {
    return WaitUntil([&] { return op->GetStatus() != kASyncLoadStatus_Busy; });
}

class Loader : public ::testing::Test {
protected:
    void SetUp() override {
        Mem();
        Mem().TakeReads();
        loader = std::make_unique<FileLoader>();
        gMaxSizeOverrideForCAC = false;
        FileLoader::SetSyncWaitHook(nullptr);
    }
    void TearDown() override {
        // Every operation handed out has been released and its file closed.
        EXPECT_TRUE(WaitUntil([&] { return loader->GetFreeCount() == kASyncLoadOpCount; }));
        EXPECT_EQ(loader->GetActiveCount(), 0);
        EXPECT_EQ(allocator.live.load(), 0);
        gMaxSizeOverrideForCAC = false;
        FileLoader::SetSyncWaitHook(nullptr);
    }
    std::unique_ptr<FileLoader> loader;
    CountingAllocator allocator;
};

TEST(LoaderPaths, BackslashesBecomeSlashesAndLongPathsAreRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"data\\a\\b.bin", "data/a/b.bin"}, {"dvd:\\x", "dvd:/x"}, {"plain", "plain"}, {"", ""}, {"\\\\", "//"}};
    for (auto [in, out] : cases) {
        char dest[kMaxLoadPathLength + 1];
        EXPECT_TRUE(ConvertSlashes(in, dest)) << in;
        EXPECT_STREQ(dest, out);
    }
    std::string longest(kMaxLoadPathLength, 'a');
    char dest[kMaxLoadPathLength + 1];
    EXPECT_TRUE(ConvertSlashes(longest.c_str(), dest));
    EXPECT_EQ(std::string(dest), longest);
    std::string tooLong = longest + "\\b";
    EXPECT_FALSE(ConvertSlashes(tooLong.c_str(), dest));
    EXPECT_STREQ(dest, "") << "a cut path would name another file";
}

TEST_F(Loader, SyncLoadReadsTheWholeFileThroughTheGivenAllocator) {
    FileLoader::SetSyncWaitHook(CountingHook);
    gHookCalls = 0;
    uint32_t size = 0;
    void* data = loader->SyncLoad("data\\big.bin", &size, 1, 32, &allocator);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 150000u);
    EXPECT_TRUE(MatchesPattern(data, size));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 32, 0u);
    {
        std::lock_guard<std::mutex> lk(allocator.mLock);
        EXPECT_EQ(allocator.lastName, "data/big.bin") << "the converted path names the block";
        EXPECT_EQ(allocator.lastFlags, 1u);
        EXPECT_EQ(allocator.lastAlign, 32u);
        EXPECT_EQ(allocator.lastSize, 150000u);
    }
    EXPECT_GT(gHookCalls.load(), 0) << "a synchronous wait services console events";
    allocator.Free(data, 0);

    EXPECT_EQ(loader->SyncSize("data\\five.bin"), 5000u);
    EXPECT_EQ(loader->SyncSize("data/missing.bin"), 0xFFFFFFFFu);

    std::vector<uint8_t> buffer(5000 + 16, 0xEE);
    size = 1;
    EXPECT_EQ(loader->SyncLoadAt("dvd:/data/five.bin", buffer.data(), &size), buffer.data());
    EXPECT_EQ(size, 5000u);
    EXPECT_TRUE(MatchesPattern(buffer.data(), 5000));
    EXPECT_EQ(buffer[5000], 0xEE);

    size = 7;
    EXPECT_EQ(loader->SyncLoadAt("data/missing.bin", buffer.data(), &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(loader->SyncLoad("data/missing.bin", &size, 0, 16, &allocator), nullptr);
    std::string tooLong = "data/" + std::string(300, 'x');
    EXPECT_EQ(loader->SyncLoad(tooLong.c_str(), &size, 0, 16, &allocator), nullptr);
    EXPECT_EQ(loader->SyncSize(tooLong.c_str()), 0xFFFFFFFFu);

    void* fromDefault = loader->SyncLoad("data/five.bin", nullptr, 0, 16, nullptr);
    ASSERT_NE(fromDefault, nullptr);
    EXPECT_TRUE(MatchesPattern(fromDefault, 5000));
    Qe::Allocator::ICoreAllocator::GetDefaultAllocator()->Free(fromDefault);
}

TEST_F(Loader, SyncLoadOfAFileShorterThanItSaysFailsInsteadOfWaiting) {
    Mem().Put("shrunk.bin", Bytes(4000), 10000);
    EXPECT_EQ(loader->SyncSize("mem:shrunk.bin"), 10000u) << "it opens, claiming more than it holds";
    uint32_t size = 5;
    EXPECT_EQ(loader->SyncLoad("mem:shrunk.bin", &size, 0, 16, &allocator), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(allocator.live.load(), 0) << "the buffer is given back";
    std::vector<uint8_t> buffer(10000);
    EXPECT_EQ(loader->SyncLoadAt("mem:shrunk.bin", buffer.data(), &size), nullptr);
    EXPECT_EQ(size, 0u);

    ASyncLoadOp* op = loader->ASyncLoad("mem:shrunk.bin", 0, 16, nullptr, &allocator);
    ASSERT_TRUE(WaitFinished(op));
    EXPECT_EQ(op->GetStatus(), kASyncLoadStatus_Failed);
    EXPECT_EQ(op->GetBytesRead(), 4000u);
    void* data = &size;
    op->Release(&data, &size);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
}

TEST_F(Loader, AsyncReadsAreCutIntoPieces) {
    struct Case {
        uint32_t size;
        bool cac;
        std::vector<uint32_t> pieces;
    };
    const Case cases[] = {
        {150000, false, {65536, 65536, 18928}},
        {65536, false, {65536}},
        {600000, true, {524288, 75712}},
        {100, true, {100}},
    };
    for (const Case& c : cases) {
        Mem().Put("piece.bin", Bytes(c.size));
        Mem().TakeReads();
        gMaxSizeOverrideForCAC = c.cac;
        ASyncLoadOp* op = loader->ASyncLoad("mem:piece.bin", 1, 16, nullptr, &allocator);
        ASSERT_NE(op, nullptr);
        ASSERT_TRUE(WaitFinished(op));
        ASSERT_EQ(op->GetStatus(), kASyncLoadStatus_Complete);
        std::vector<uint32_t> sizes;
        uint64_t expected = 0;
        for (const MemoryDriver::ReadLog& r : Mem().TakeReads()) {
            EXPECT_EQ(r.position, expected) << "each piece follows the last";
            expected += r.size;
            sizes.push_back(r.size);
        }
        EXPECT_EQ(sizes, c.pieces) << c.size;
        void* data = nullptr;
        uint32_t size = 0;
        op->Release(&data, &size);
        EXPECT_EQ(size, c.size);
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(MatchesPattern(data, size));
        allocator.Free(data, 0);
    }
}

TEST_F(Loader, PartialLoadIntoACallerBufferCompletes) {
    std::vector<uint8_t> buffer(1016, 0xEE);
    Recorder recorder;
    ASyncLoadOp* op = loader->ASyncLoadAt("data\\five.bin", buffer.data(), 1000, &recorder);
    ASSERT_NE(op, nullptr);
    ASSERT_TRUE(WaitFinished(op));
    ASSERT_TRUE(WaitUntil([&] { return recorder.calls.load() == 1; }));
    EXPECT_EQ(recorder.status.load(), kASyncLoadStatus_Complete);
    EXPECT_EQ(recorder.thread.load(), Device::GetInstance("dvd:")->GetThreadId()) << "callbacks run on the disc's thread";
    EXPECT_STREQ(Device::GetInstance("dvd:")->GetThreadName(), "ztfilesys_vyk");
    EXPECT_TRUE(MatchesPattern(buffer.data(), 1000));
    EXPECT_EQ(buffer[1000], 0xEE) << "nothing written past the caller's capacity";
    void* data = nullptr;
    uint32_t size = 0;
    op->Release(&data, &size);
    EXPECT_EQ(data, buffer.data());
    EXPECT_EQ(size, 1000u);

    // Released without a data out: a caller's buffer is never freed (the allocator would see it).
    op = loader->ASyncLoadAt("data/five.bin", buffer.data(), 1000, nullptr);
    ASSERT_TRUE(WaitFinished(op));
    op->Release(nullptr, &size);
    EXPECT_EQ(size, 1000u);
}

TEST_F(Loader, ReleasingWithoutADataOutFreesTheLoaderBuffer) {
    ASyncLoadOp* op = loader->ASyncLoad("data/big.bin", 1, 16, nullptr, &allocator);
    ASSERT_TRUE(WaitFinished(op));
    EXPECT_EQ(allocator.live.load(), 1);
    uint32_t size = 0;
    op->Release(nullptr, &size);
    EXPECT_EQ(size, 150000u);
    EXPECT_EQ(allocator.live.load(), 0);

    op = loader->ASyncLoad("data/empty.bin", 1, 16, nullptr, &allocator);
    ASSERT_TRUE(WaitFinished(op));
    EXPECT_EQ(op->GetStatus(), kASyncLoadStatus_Complete) << "an empty file loads at once";
    void* data = nullptr;
    op->Release(&data, &size);
    EXPECT_EQ(size, 0u);
    allocator.Free(data, 0);
}

TEST_F(Loader, AFileThatDoesNotOpenFails) {
    Recorder recorder;
    std::string tooLong = "data/" + std::string(300, 'x');
    for (const char* path : {"data/missing.bin", "nodevice:/x.bin", tooLong.c_str()}) {
        recorder.calls = 0;
        ASyncLoadOp* op = loader->ASyncLoad(path, 0, 16, &recorder, &allocator);
        ASSERT_NE(op, nullptr);
        ASSERT_TRUE(WaitFinished(op)) << path;
        EXPECT_EQ(op->GetStatus(), kASyncLoadStatus_Failed) << path;
        EXPECT_EQ(op->GetState(), kASyncLoadState_Error);
        EXPECT_EQ(recorder.calls.load(), 1);
        EXPECT_EQ(recorder.status.load(), kASyncLoadStatus_Failed);
        void* data = &recorder;
        uint32_t size = 9;
        op->Release(&data, &size);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(size, 0u);
    }
}

// A load the device thread ends while the requester runs on is seen by the requester's look only
// from its next wait that found every thread waiting, whichever of the two the host ran first; the
// callback, on the thread that ended it, sees the outcome at once; the real clock hands it over
// as it ends. Each case lets the load end before the first look (the requester spins on the host
// until the callback has run), the order a fast host gives.
struct HandOverCase {
    const char* name;
    platform::os::ClockMode clock;
    const char* path;
    void (*between)();
    bool seen;
    eASyncLoadStatus status;
};

void PrintTo(const HandOverCase& c, std::ostream* os) { *os << c.name; }

void Nothing() {}
void Yield() { OSYieldThread(); }

class LoaderHandOver : public Loader, public ::testing::WithParamInterface<HandOverCase> {
protected:
    void TearDown() override {
        platform::os::SetClockMode(platform::os::ClockMode::Virtual);
        Loader::TearDown();
    }
};

TEST_P(LoaderHandOver, AnEndedLoadIsSeenFromTheSameLookOnAnyHost) {
    const HandOverCase& c = GetParam();
    Mem().Put("handed.bin", Bytes(5000));
    Mem().Put("handed-empty.bin", {});
    platform::os::SetClockMode(c.clock);
    Recorder recorder;
    ASyncLoadOp* op = loader->ASyncLoad(c.path, 1, 16, &recorder, &allocator);
    ASSERT_NE(op, nullptr);
    while (recorder.calls.load() == 0) {
    }
    EXPECT_EQ(recorder.status.load(), c.status) << c.name << ": the callback sees its own outcome";
    c.between();
    EXPECT_EQ(op->GetStatus(), c.seen ? c.status : kASyncLoadStatus_Busy) << c.name;
    OSYieldThread();
    EXPECT_EQ(op->GetStatus(), c.status) << c.name << ", after a yield";
    op->Release(nullptr, nullptr);
}

const HandOverCase kHandOverCases[] = {
    {"a load looked at before any wait", platform::os::ClockMode::Virtual, "mem:handed.bin", Nothing, false,
     kASyncLoadStatus_Complete},
    {"a load looked at after a yield", platform::os::ClockMode::Virtual, "mem:handed.bin", Yield, true,
     kASyncLoadStatus_Complete},
    {"an empty file looked at before any wait", platform::os::ClockMode::Virtual, "mem:handed-empty.bin", Nothing,
     false, kASyncLoadStatus_Complete},
    {"a missing file looked at before any wait", platform::os::ClockMode::Virtual, "mem:nothing-here.bin", Nothing,
     false, kASyncLoadStatus_Failed},
    {"the real clock, a load looked at before any wait", platform::os::ClockMode::Real, "mem:handed.bin", Nothing,
     true, kASyncLoadStatus_Complete},
};

INSTANTIATE_TEST_SUITE_P(Cases, LoaderHandOver, ::testing::ValuesIn(kHandOverCases),
                         [](const ::testing::TestParamInfo<HandOverCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST_F(Loader, AFourthLoadWaitsForARelease) {
    ASyncLoadOp* ops[3];
    for (ASyncLoadOp*& op : ops) {
        op = loader->ASyncLoad("data/five.bin", 1, 16, nullptr, &allocator);
        ASSERT_NE(op, nullptr);
    }
    for (ASyncLoadOp* op : ops) ASSERT_TRUE(WaitFinished(op));
    ASyncLoadOp* fourth = loader->ASyncLoad("data/five.bin", 1, 16, nullptr, &allocator);
    EXPECT_EQ(loader->GetActiveCount(), 3);
    Qe::Thread::ThreadSleep(500);
    EXPECT_EQ(fourth->GetState(), kASyncLoadState_Pending) << "finished but unreleased loads still count";
    EXPECT_EQ(fourth->GetStatus(), kASyncLoadStatus_Busy);

    ops[1]->Release(nullptr, nullptr);
    ASSERT_TRUE(WaitFinished(fourth));
    EXPECT_EQ(fourth->GetStatus(), kASyncLoadStatus_Complete);
    for (ASyncLoadOp* op : {ops[0], ops[2], fourth}) op->Release(nullptr, nullptr);
}

TEST_F(Loader, ReleasingABusyLoadCancelsItAndTheRecordComesBackLater) {
    Mem().Put("held.bin", Bytes(150000));
    Mem().Hold("held.bin");
    Recorder recorder;
    ASyncLoadOp* op = loader->ASyncLoad("mem:held.bin", 1, 16, &recorder, &allocator);
    Mem().HeldNow();
    EXPECT_EQ(op->GetStatus(), kASyncLoadStatus_Busy);
    void* data = &recorder;
    uint32_t size = 3;
    op->Release(&data, &size);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(loader->GetFreeCount(), kASyncLoadOpCount - 1) << "its read is still running";
    EXPECT_EQ(loader->GetActiveCount(), 1);
    Mem().Unhold();
    ASSERT_TRUE(WaitUntil([&] { return loader->GetFreeCount() == kASyncLoadOpCount; }));
    EXPECT_EQ(Mem().TakeReads().size(), 1u) << "no read after the release";
    EXPECT_EQ(recorder.calls.load(), 0) << "nobody is told about a released load";
    EXPECT_EQ(allocator.live.load(), 0);
}

// A loader that ends while a file is still opening (a run stopped in the middle of a load) waits
// for the request: its end comes to no loader that is gone, the buffer and the file go back and
// nobody is told. Another load finished but never released goes back the same way.
std::atomic<int> gEndWaits{0};
void CountEndWait() { ++gEndWaits; }

TEST(LoaderEnd, EndingWhileAFileOpensWaitsForItAndLeavesNothingBehind) {
    Mem();
    Mem().Put("opening.bin", Bytes(5000));
    Mem().Put("done.bin", Bytes(300));
    CountingAllocator allocator;
    Recorder opening, done;
    alignas(FileLoader) static unsigned char storage[sizeof(FileLoader)];
    auto* loader = new (storage) FileLoader;
    ASyncLoadOp* finished = loader->ASyncLoad("mem:done.bin", 0, 16, &done, &allocator);
    ASSERT_TRUE(WaitFinished(finished));
    ASSERT_EQ(done.calls.load(), 1);
    Mem().HoldOpen("opening.bin");
    ASyncLoadOp* op = loader->ASyncLoad("mem:opening.bin", 0, 16, &opening, &allocator);
    ASSERT_NE(op, nullptr);
    Mem().HeldNow();
    gEndWaits = 0;
    FileLoader::SetSyncWaitHook(CountEndWait);
    std::atomic<bool> ended{false};
    std::thread ender([&] {
        loader->~FileLoader();
        ended = true;
    });
    // The open goes on once the ending loader waits for it (or has ended without waiting).
    EXPECT_TRUE(WaitUntil([&] { return gEndWaits.load() > 0 || ended.load(); }));
    EXPECT_FALSE(ended.load()) << "the loader ended with its file still opening";
    Mem().Unhold();
    ender.join();
    FileLoader::SetSyncWaitHook(nullptr);
    // A later request on the same device ends after the held one did.
    FileLoader other;
    EXPECT_EQ(other.SyncSize("mem:opening.bin"), 5000u);
    EXPECT_EQ(Mem().OpenFiles(), 0) << "every file closed";
    EXPECT_EQ(allocator.live.load(), 0) << "every buffer freed";
    EXPECT_EQ(opening.calls.load(), 0) << "nobody is told at the end";
    EXPECT_EQ(done.calls.load(), 1);
}

TEST_F(Loader, OperationsAreReusedAndLimitedTo128) {
    // Many more loads than records, one after another: every release gives its record back.
    Mem().Put("small.bin", Bytes(64));
    for (int i = 0; i < 300; ++i) {
        ASyncLoadOp* op = loader->ASyncLoad("mem:small.bin", 0, 16, nullptr, &allocator);
        ASSERT_NE(op, nullptr) << i;
        ASSERT_TRUE(WaitFinished(op));
        op->Release(nullptr, nullptr);
    }
    ASSERT_TRUE(WaitUntil([&] { return loader->GetFreeCount() == kASyncLoadOpCount; }));

    std::vector<ASyncLoadOp*> ops;
    for (int i = 0; i < kASyncLoadOpCount; ++i) ops.push_back(loader->ASyncLoad("data/big.bin", 0, 16, nullptr, &allocator));
    EXPECT_EQ(std::count(ops.begin(), ops.end(), nullptr), 0);
    EXPECT_EQ(loader->ASyncLoad("data/big.bin", 0, 16, nullptr, &allocator), nullptr) << "all records in use";
    int pending = 0;
    for (ASyncLoadOp* op : ops) pending += op->GetState() == kASyncLoadState_Pending;
    EXPECT_GE(pending, kASyncLoadOpCount - kMaxActiveASyncLoads);
    // Released in every state (pending, busy, finished): none leaks its buffer or its record.
    for (ASyncLoadOp* op : ops) op->Release(nullptr, nullptr);
}

}  // namespace
