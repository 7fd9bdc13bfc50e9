#include "ztfilesystem/FileSystem.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "TwMalloc/ICoreAllocator.h"
#include "ztfilesystem/AsyncOp.h"
#include "ztfilesystem/DvdDriver.h"
#include "ztfilesystem/NullDriver.h"

namespace zt::core::filesys {

Manager* Manager::sInstance = nullptr;
Qe::Allocator::ICoreAllocator* Manager::sAllocator = nullptr;
Manager::IdleFunction* Manager::sIdleFunction = nullptr;

namespace {

bool IsSlash(char c) { return c == '/' || c == '\\'; }

const char* SkipDotSlash(const char* path) { return path[0] == '.' && IsSlash(path[1]) ? path + 2 : path; }

// Appends `text` to `out` (holding `used` characters); false when it would not fit in `size`.
bool Append(char* out, size_t size, size_t& used, const char* text, size_t n) {
    if (used + n + 1 > size) return false;
    std::memcpy(out + used, text, n);
    used += n;
    out[used] = '\0';
    return true;
}

}  // namespace

int32_t StringNoCaseCompare(const char* a, const char* b) {
    for (;; ++a, ++b) {
        uint8_t x = uint8_t(*a), y = uint8_t(*b);
        if (x >= 'A' && x <= 'Z' && y >= 'a' && y <= 'z') x = uint8_t(x + ('a' - 'A'));
        else if (x >= 'a' && x <= 'z' && y >= 'A' && y <= 'Z') x = uint8_t(x - ('a' - 'A'));
        if (x != y) return int32_t(x) - int32_t(y);
        if (x == 0) return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// DeviceDriver

void DeviceDriver::Restore() {
    if (!Manager::GetInstance()) return;
    while (DeviceRoot* root = mRootList.Pop()) {
        root->~DeviceRoot();
        Manager::Free(root);
    }
}

bool DeviceDriver::AddRoot(const char* name) {
    if (!name || std::strlen(name) > kMaxRootNameLength) return false;
    void* memory = Manager::Allocate(sizeof(DeviceRoot));
    if (!memory) return false;
    auto* root = new (memory) DeviceRoot;
    std::strcpy(root->name, name);
    mRootList.Append(root);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Manager

void* Manager::Allocate(uint32_t size) {
    if (!sAllocator) return nullptr;
    // Host records hold 64-bit pointers and counts, so they need more than the console's 4.
    return sAllocator->Alloc(size, "zt::core::filesystem::Manager::Allocate", 0, 16);
}

void Manager::Free(void* block) {
    if (block && sAllocator) sAllocator->Free(block);
}

Manager::Manager(const Options& options)
    : mMaxSearchPathLength(options.mMaxSearchPathLength), mMaxSearchLocations(options.mMaxSearchLocations) {
    mThreadParams.mnPriority = Qe::Thread::kThreadPriorityDefault + 2;
}

Manager::~Manager() {
    Free(mSearchPath);
    Free(mSearchPathInfo);
}

Manager* Manager::CreateInstance(const Options& options) {
    if (sInstance || !options.mAllocator) return sInstance;
    sAllocator = options.mAllocator;
    void* memory = Allocate(sizeof(Manager));
    if (!memory) return nullptr;
    auto* manager = new (memory) Manager(options);
    sInstance = manager;
    if (!manager->Init()) {
        DestroyInstance();
        return nullptr;
    }
    return manager;
}

bool Manager::Init() {
    mSearchPath = static_cast<char*>(Allocate(mMaxSearchPathLength ? mMaxSearchPathLength : 1));
    mSearchPathInfo = static_cast<SearchPathInfo*>(Allocate(uint32_t(sizeof(SearchPathInfo)) * (mMaxSearchLocations + 1)));
    if (!mSearchPath || !mSearchPathInfo) return false;
    std::memset(mSearchPath, 0, mMaxSearchPathLength ? mMaxSearchPathLength : 1);
    std::memset(mSearchPathInfo, 0, sizeof(SearchPathInfo) * (mMaxSearchLocations + 1));
    if (!NullFileDriverInst.AddRoot("null:") || !gDeviceDriverImpl.AddRoot("dvd:")) return false;
    mNullDevice = AddDevice(&NullFileDriverInst, false);
    if (!mNullDevice || !AddDevice(&gDeviceDriverImpl, false)) return false;
    mCurrDir = "dvd:";
    SetSearchPath("dvd:");
    return true;
}

void Manager::DestroyInstance() {
    Manager* m = sInstance;
    if (!m) return;
    for (Device* d = m->mDeviceList.Head(); d; d = static_cast<Device*>(d->next)) {
        if (d->mIsVirtual || !d->mRunning.load()) continue;
        d->mMutex.Lock();
        d->mTerminate = true;
        d->mMutex.Unlock();
        d->mOpAdded.Signal();
        d->mThread.WaitForEnd();
    }
    while (Device* d = m->mDeviceList.Pop()) {
        DeviceDriver* driver = d->mDriver;
        d->~Device();
        Free(d);
        if (driver) driver->Restore();
    }
    m->~Manager();
    Free(m);
    sInstance = nullptr;
}

Device* Manager::AddDevice(DeviceDriver* driver, bool isVirtual) {
    if (!driver) return nullptr;
    void* memory = Allocate(sizeof(Device));
    if (!memory) return nullptr;
    auto* device = new (memory) Device(driver, isVirtual);
    mDeviceList.Append(device);
    return device;
}

Device* Manager::RegisterDevice(DeviceDriver* driver, uint32_t virtualFlag) { return AddDevice(driver, (virtualFlag & 1) != 0); }

bool Manager::SetSearchPath(const char* text) {
    if (!text || !mSearchPath) return false;
    size_t length = std::strlen(text);
    if (length + 1 > mMaxSearchPathLength) return false;
    uint32_t locations = 1;
    for (const char* p = text; *p; ++p) locations += *p == ';';
    if (locations > mMaxSearchLocations) return false;

    std::memset(mSearchPath, 0, mMaxSearchPathLength);
    std::memset(mSearchPathInfo, 0, sizeof(SearchPathInfo) * (mMaxSearchLocations + 1));
    std::memcpy(mSearchPath, text, length);
    char* start = mSearchPath;
    uint32_t index = 0;
    for (char* p = mSearchPath;; ++p) {
        if (*p != ';' && *p != '\0') continue;
        bool last = *p == '\0';
        *p = '\0';
        if (p > start && IsSlash(p[-1])) p[-1] = '\0';
        mSearchPathInfo[index].mPath = start;
        mSearchPathInfo[index].mDevice = Device::GetInstance(start);
        ++index;
        if (last) break;
        start = p + 1;
    }
    return true;
}

bool Manager::AddSearchLocation(const char* location, uint32_t atFront) {
    if (!location) return false;
    char* text = static_cast<char*>(Allocate(mMaxSearchPathLength ? mMaxSearchPathLength : 1));
    if (!text) return false;
    size_t used = 0;
    text[0] = '\0';
    bool fits = true;
    auto add = [&](const char* s) { fits = fits && Append(text, mMaxSearchPathLength, used, s, std::strlen(s)); };
    if (atFront) add(location);
    for (uint32_t i = 0; i < mMaxSearchLocations && mSearchPathInfo[i].mPath; ++i) {
        if (used) add(";");
        add(mSearchPathInfo[i].mPath);
    }
    if (!atFront) {
        if (used) add(";");
        add(location);
    }
    bool set = fits && SetSearchPath(text);
    Free(text);
    return set;
}

void Manager::Idle() {
    if (sIdleFunction) sIdleFunction->Idle(0);
}

// ---------------------------------------------------------------------------------------------
// Device

Device::Device(DeviceDriver* driver, bool isVirtual) : mIsVirtual(isVirtual), mDriver(driver) {}

Device::~Device() = default;

Device* Device::GetInstance(const char* path, char* fullPath, size_t fullPathSize) {
    Manager* m = Manager::GetInstance();
    if (!path || !m) return nullptr;
    const char* resolved = path;
    if (fullPath) {
        if (fullPathSize == 0) return nullptr;
        fullPath[0] = '\0';
        size_t used = 0;
        bool fits;
        if (std::strchr(path, ':')) {
            fits = Append(fullPath, fullPathSize, used, path, std::strlen(path));
        } else {
            const char* cwd = m->mCurrDir ? m->mCurrDir : "";
            const char* rest = SkipDotSlash(path);
            if (IsSlash(rest[0])) {
                const char* colon = std::strchr(cwd, ':');
                fits = Append(fullPath, fullPathSize, used, cwd, colon ? size_t(colon - cwd + 1) : std::strlen(cwd));
            } else {
                fits = Append(fullPath, fullPathSize, used, cwd, std::strlen(cwd)) && Append(fullPath, fullPathSize, used, "/", 1);
            }
            fits = fits && Append(fullPath, fullPathSize, used, rest, std::strlen(rest));
        }
        if (!fits) {
            fullPath[0] = '\0';
            return nullptr;
        }
        resolved = fullPath;
    }
    const char* colon = std::strchr(resolved, ':');
    if (!colon) return m->mNullDevice;
    size_t n = size_t(colon - resolved) + 1;
    if (n > kMaxPrefixLength) return nullptr;
    char prefix[kMaxPrefixLength + 1];
    std::memcpy(prefix, resolved, n);
    prefix[n] = '\0';
    for (Device* d = m->mDeviceList.Head(); d; d = static_cast<Device*>(d->next))
        for (DeviceRoot* r = d->mDriver->Roots().Head(); r; r = static_cast<DeviceRoot*>(r->next))
            if (StringNoCaseCompare(r->name, prefix) == 0) return d;
    return nullptr;
}

void Device::Start() {
    if (mDriver) mDriver->Init();
    if (mIsVirtual) {
        mRunning = true;
        return;
    }
    Manager* m = Manager::GetInstance();
    Qe::Thread::ThreadParameters params = m ? m->mThreadParams : Qe::Thread::ThreadParameters{};
    if (!mThread.Begin(ThreadEntry, this, &params, Qe::Thread::Thread::GetGlobalRunnableFunctionUserWrapper())) return;
    // The first look comes after a sleep: the new thread runs beside this one, so whether it is
    // already up at once depends on the host, and the console time this start ends at would too.
    // After the sleep it always is, since the clock moves on only once the new thread waits.
    do Qe::Thread::ThreadSleep(1);
    while (!mRunning.load());
}

void Device::EnsureStarted() {
    mMutex.Lock();
    if (!mRunning.load()) Start();
    mMutex.Unlock();
}

uint64_t Device::ReadLocation(AsyncOp* op) { return GetLocation(op->mFileHandle) + op->mValue; }

void Device::InsertOp(AsyncOp* op, bool atFront) {
    mMutex.Lock();
    if (!mRunning.load()) Start();
    Manager* m = Manager::GetInstance();
    bool sorted = m && m->mReadSchedulePolicy == READ_SCHEDULE_POLICY_SORTED;
    uint64_t location = op->mIsRead ? ReadLocation(op) : 0;
    if (op->mTrackDeviceIdleTime) mLastOpTime = 0;
    AsyncOp* after = nullptr;
    for (AsyncOp* q = mAsyncOpList.Head(); q; after = q, q = static_cast<AsyncOp*>(q->next)) {
        if (q->mPriority < op->mPriority) break;
        if (q->mPriority != op->mPriority) continue;
        if (sorted && op->mIsRead && q->mIsRead) {
            if (ReadLocation(q) > location) break;
        } else if (atFront) {
            break;
        }
    }
    mAsyncOpList.InsertAfter(after, op);
    mMutex.Unlock();
    mOpAdded.Signal();
}

void Device::ChangeOpPriority(AsyncOp* op, int32_t priority) {
    mMutex.Lock();
    if (mAsyncOpList.Remove(op)) {
        op->mPriority = priority;
        InsertOp(op, false);
    }
    mMutex.Unlock();
}

void Device::Wait(AsyncOp* op, uint64_t deadline) {
    while (op->mStatus.load() == OPSTATUS_PENDING && Qe::Thread::GetThreadTime() < deadline)
        mOpCompleted.Wait(deadline);
}

AsyncOp* Device::CheckForOptimalReadOp(AsyncOp* op) {
    Manager* m = Manager::GetInstance();
    if (!op->mIsRead || !m || m->mReadSchedulePolicy != READ_SCHEDULE_POLICY_SORTED) return op;
    AsyncOp* run = op;
    uint64_t location = ReadLocation(op);
    if (mLastReadLoc != 0 && location < mLastReadLoc) {
        AsyncOp* before = nullptr;
        for (AsyncOp* q = mAsyncOpList.Head(); q && q->mIsRead && q->mPriority == op->mPriority;
             before = q, q = static_cast<AsyncOp*>(q->next)) {
            if (ReadLocation(q) > mLastReadLoc) {
                mAsyncOpList.Remove(q, before);
                mAsyncOpList.Push(op);
                run = q;
                break;
            }
        }
    }
    mLastReadLoc = run == op ? location : ReadLocation(run);
    return run;
}

int32_t Device::ThreadEntry(void* context) {
    auto* d = static_cast<Device*>(context);
    d->mLastOpTime = 0;
    d->mRunning = true;
    d->mMutex.Lock();
    while (!d->mTerminate.load()) {
        AsyncOp* op = d->mAsyncOpList.Pop();
        if (!op) {
            if (d->mOpAdded.Wait(&d->mMutex) < 0) break;
            continue;
        }
        op = d->CheckForOptimalReadOp(op);
        d->mMutex.Unlock();
        OpStatus result = op->mExecFunc ? op->mExecFunc(op) : OPSTATUS_FAILED;
        if (result != OPSTATUS_PENDING) {
            // Take the callback before publishing the result: a waiter may end the record's life
            // (a stack record going out of scope) as soon as it sees the status change.
            AsyncOp::Callback callback = op->mCallbackFunc ? op->mCallbackFunc : AsyncOp::DefaultAsyncOpCallback;
            op->mEnd.Make();
            op->mStatus = result;
            callback(op);  // may start the record's next request, or free it
            Manager* m = Manager::GetInstance();
            d->mOpCompleted.Post(m ? int32_t(m->GetDeviceCount()) : 1);
        }
        d->mMutex.Lock();
    }
    d->mMutex.Unlock();
    d->mRunning = false;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Handle

void* Handle::operator new(size_t size) noexcept { return Manager::Allocate(uint32_t(size)); }
void Handle::operator delete(void* block) noexcept { Manager::Free(block); }

Handle::Handle(const char* path, uint32_t mode, Device* device) : mDevice(device), mDriver(device ? device->GetDriver() : nullptr) {
    Manager* m = Manager::GetInstance();
    if (!path || !device || !m) return;
    path = SkipDotSlash(path);
    if (device == m->GetNullDevice()) {
        for (uint32_t i = 0; i < m->GetMaxSearchLocations(); ++i) {
            const SearchPathInfo& location = m->GetSearchLocation(i);
            if (!location.mPath) break;
            if (!location.mDevice) continue;  // a location whose prefix names no device
            location.mDevice->EnsureStarted();
            char candidate[kMaxCandidateLength + 1];
            int n = IsSlash(path[0]) ? std::snprintf(candidate, sizeof candidate, "%s", path)
                                     : std::snprintf(candidate, sizeof candidate, "%s/%s", location.mPath, path);
            if (n < 0 || size_t(n) > kMaxCandidateLength) continue;  // too long to try
            if (TryOpen(candidate, mode, location.mDevice)) return;
        }
        return;
    }
    TryOpen(path, mode, device);
}

bool Handle::TryOpen(const char* path, uint32_t mode, Device* device) {
    DeviceDriver* driver = device->GetDriver();
    if (!driver) return false;
    Handle* parent = nullptr;
    void* file = driver->Open(path, mode, &parent);
    if (!file) return false;
    mDevFileHandle = file;
    mDevice = device;
    mDriver = driver;
    mLength = driver->GetSize(file);
    mpParentFile = this;
    if (parent) {
        mpParentFile = parent;
        mDevice = parent->mDevice;
    }
    return true;
}

Handle::~Handle() {
    if (mDevFileHandle && mDriver) mDriver->Close(mDevFileHandle);
    mDevFileHandle = nullptr;
    mpParentFile = nullptr;
    mDevice = nullptr;
    mDriver = nullptr;
}

bool Exists(const char* path) {
    Handle handle(path, 0, Device::GetInstance(path));
    return handle.IsOpen();
}

uint64_t GetSize(const char* path) {
    Handle handle(path, 0, Device::GetInstance(path));
    return handle.IsOpen() ? handle.mLength : 0;
}

uint64_t GetSize(const Handle* handle) { return handle ? handle->mLength : 0; }

uint64_t GetLocation(const Handle* handle) {
    if (!handle || !handle->mDriver || !handle->mDevFileHandle) return 0;
    return handle->mDriver->QueryLocation(handle->mDevFileHandle);
}

}  // namespace zt::core::filesys
