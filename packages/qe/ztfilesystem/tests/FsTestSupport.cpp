#include "FsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "tests/support/TestPlatform.h"

namespace fstest {

using namespace zt::core::filesys;

namespace {

// The game never destroys its manager; the tests do at the end, so that leak checks see every
// root, device and record given back.
class ManagerEnvironment : public ::testing::Environment {
public:
    void TearDown() override { Manager::DestroyInstance(); }
};
[[maybe_unused]] ::testing::Environment* const gManagerEnvironment = ::testing::AddGlobalTestEnvironment(new ManagerEnvironment);

}  // namespace

Manager& Fs() {
    static Manager* manager = [] {
        std::vector<uint8_t> big(kBigFileSize);
        for (uint32_t i = 0; i < kBigFileSize; ++i) big[i] = PatternByte(i);
        using corvalo::test::WriteDiscFile;
        WriteDiscFile("fsdisc/data/big.bin", big);
        std::vector<uint8_t> longer(kLongFileSize);
        for (uint32_t i = 0; i < kLongFileSize; ++i) longer[i] = PatternByte(i);
        WriteDiscFile("fsdisc/long/long.bin", longer);
        WriteDiscFile("fsdisc/data/anim.abin", "anim");
        WriteDiscFile("fsdisc/data/walk.abin", "walking");
        WriteDiscFile("fsdisc/data/notes.txt", "notes");
        WriteDiscFile("fsdisc/data/sub/inner.abin", "inner");
        WriteDiscFile("fsdisc/a/x.bin", "from a");
        WriteDiscFile("fsdisc/b/x.bin", "from b");
        WriteDiscFile("fsdisc/b/only_b.bin", "only b");
        WriteDiscFile("fsdisc/small.txt", "0123456789");
        platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "fsdisc").string());
        DVDInit();
        Options options;
        options.mMaxSearchLocations = 6;
        options.mMaxSearchPathLength = 256;
        options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        Manager* m = Manager::CreateInstance(options);
        Qe::Thread::ThreadParameters params = m->GetThreadParameters();
        params.mpName = "ztfilesys_vyk";
        m->SetThreadParameters(params);
        return m;
    }();
    return *manager;
}

ScriptedDriver& Scripted() {
    static ScriptedDriver* driver = [] {
        Fs();
        auto* d = new ScriptedDriver;
        d->AddRoot("test:");
        Manager::GetInstance()->RegisterDevice(d, 0);
        return d;
    }();
    return *driver;
}

Handle* OpenScripted(uint64_t location) {
    std::string path = "test:/" + std::to_string(location);
    auto* handle = new Handle(path.c_str(), 0, Device::GetInstance(path.c_str()));
    Scripted().TakeOpens();
    return handle;
}

void* ScriptedDriver::Open(const char* path, uint32_t mode, Handle**) {
    lastMode = mode;
    std::lock_guard<std::mutex> lk(mLock);
    mOpens.push_back(path);
    for (const std::string& e : existing)
        if (e == path) return new File{0, 0, 1u << 20};
    if (std::strncmp(path, "test:/", 6) != 0) return nullptr;
    char* end = nullptr;
    uint64_t location = std::strtoull(path + 6, &end, 10);
    if (end == path + 6 || *end) return nullptr;
    return new File{location, 0, 1u << 20};
}

void ScriptedDriver::Close(void* file) { delete static_cast<File*>(file); }

uint64_t ScriptedDriver::Seek(void* file, uint64_t position, int32_t, DeviceDriver*, void*) {
    static_cast<File*>(file)->position = position;
    return position;
}

uint32_t ScriptedDriver::Read(void* handle, void* dest, uint32_t size, DeviceDriver*, void*) {
    auto* file = static_cast<File*>(handle);
    bool hold = false;
    {
        std::lock_guard<std::mutex> lk(mLock);
        mReads.push_back({file->location + file->position, size});
        if (mHoldArmed && file->location == mHoldLocation) {
            mHoldArmed = false;
            hold = true;
        }
    }
    if (hold) {
        OSSignalSemaphore(&mEntered);
        OSWaitSemaphore(&mGate);
    }
    std::memset(dest, 0x5A, size);
    file->position += size;
    return size;
}

uint32_t ScriptedDriver::Write(void* handle, const void*, uint32_t size, DeviceDriver*, void*) {
    auto* file = static_cast<File*>(handle);
    file->position += size;
    file->size = std::max(file->size, file->position);
    return size;
}

void ScriptedDriver::Hold(uint64_t location) {
    std::lock_guard<std::mutex> lk(mLock);
    if (!mSemaphoresReady) {
        OSInitSemaphore(&mEntered, 0);
        OSInitSemaphore(&mGate, 0);
        mSemaphoresReady = true;
    }
    mHoldArmed = true;
    mHoldLocation = location;
}

void ScriptedDriver::WaitUntilHeld() { OSWaitSemaphore(&mEntered); }
void ScriptedDriver::Release() { OSSignalSemaphore(&mGate); }

std::vector<std::string> ScriptedDriver::TakeOpens() {
    std::lock_guard<std::mutex> lk(mLock);
    return std::exchange(mOpens, {});
}

std::vector<ScriptedDriver::ReadLog> ScriptedDriver::TakeReads() {
    std::lock_guard<std::mutex> lk(mLock);
    return std::exchange(mReads, {});
}

}  // namespace fstest
