#pragma once
// The file layer: one manager owning devices named by prefixes ("dvd:", "null:", "big:"), each
// served by a driver and (unless virtual) by one worker thread that runs queued operations in
// priority order. Unprefixed names are found through the search path.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "thread/Condition.h"
#include "thread/Mutex.h"
#include "thread/Semaphore.h"
#include "thread/Thread.h"
#include "ztfilesystem/ListSingle.h"

namespace Qe::Allocator {
class ICoreAllocator;
}

namespace zt::core::filesys {

class AsyncOp;
class Device;
class DeviceDriver;
class Handle;

inline constexpr size_t kMaxPrefixLength = 15;     // characters of a device prefix, colon included
inline constexpr size_t kMaxRootNameLength = 15;   // characters of a driver root name
inline constexpr size_t kMaxCandidateLength = 255; // characters of a path tried on a search location
inline constexpr size_t kMaxPathLength = 255;      // characters of a resolved full path

enum ReadSchedulePolicy : int32_t { READ_SCHEDULE_POLICY_FCFS = 0, READ_SCHEDULE_POLICY_SORTED = 1 };

// Case-insensitive for ASCII letters only; every other byte compares as it is.
int32_t StringNoCaseCompare(const char* a, const char* b);

struct DeviceRoot : detail::ListNodeS {
    char name[kMaxRootNameLength + 1] = {};
};

class DeviceDriver {
public:
    struct FindData {
        uint32_t mFlags;  // 1 a file, 3 a directory
        uint64_t mCreationTime;
        uint64_t mAccessTime;
        uint64_t mModificationTime;
        uint64_t mSize;
        char mName[256];
    };

    DeviceDriver() = default;
    explicit DeviceDriver(const char* rootName) { AddRoot(rootName); }
    DeviceDriver(const DeviceDriver&) = delete;
    DeviceDriver& operator=(const DeviceDriver&) = delete;
    virtual ~DeviceDriver() = default;  // the list lets go of the roots without freeing them

    virtual bool Init() { return true; }
    virtual void Restore();  // frees every root
    virtual void* Open(const char* path, uint32_t mode, Handle** parent) = 0;
    virtual void Close(void* file) = 0;
    virtual uint32_t Read(void* file, void* dest, uint32_t size, DeviceDriver* parentDriver, void* parentFile) = 0;
    virtual uint32_t Write(void*, const void*, uint32_t, DeviceDriver*, void*) { return 0; }
    virtual uint64_t Seek(void* file, uint64_t position, int32_t origin, DeviceDriver* parentDriver, void* parentFile) = 0;
    virtual uint64_t GetSize(void* file) = 0;
    virtual bool Resize(void*, uint64_t) { return false; }
    virtual uint64_t QueryLocation(void*) { return 0; }
    virtual uint32_t GetMaxReadSize() { return 0xFFFFFFFFu; }
    virtual bool Delete(const char*) { return false; }
    virtual bool Move(const char*, const char*) { return false; }
    virtual void* FindBegin(const char*, FindData*) { return nullptr; }
    virtual bool FindNext(void*, FindData*) { return false; }
    virtual bool FindEnd(void*) { return false; }
    virtual bool DirectoryCreate(const char*) { return false; }
    virtual bool DirectoryRemove(const char*) { return false; }

    // Adds a root name; false when it is longer than 15 characters or memory is short.
    bool AddRoot(const char* name);
    const detail::ListSingle<DeviceRoot>& Roots() const { return mRootList; }

protected:
    detail::ListSingle<DeviceRoot> mRootList;
};

struct Options {
    uint32_t mMaxSearchLocations = 4;
    uint32_t mMaxSearchPathLength = 1024;
    Qe::Allocator::ICoreAllocator* mAllocator = nullptr;
};

struct SearchPathInfo {
    const char* mPath;  // into the manager's search-path text; null after the last location
    Device* mDevice;
};

class Device : public detail::ListNodeS {
public:
    Device(DeviceDriver* driver, bool isVirtual);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // The device of a path: the null device for a name without prefix, null for a prefix no
    // driver carries or one longer than 15 characters. With `fullPath`, the path completed
    // against the current directory is written there (empty, and null returned, when it does not
    // fit in `fullPathSize`).
    static Device* GetInstance(const char* path, char* fullPath = nullptr, size_t fullPathSize = kMaxPathLength + 1);

    void Start();  // the device must not be running
    void EnsureStarted();
    void InsertOp(AsyncOp* op, bool atFront);
    void ChangeOpPriority(AsyncOp* op, int32_t priority);
    void Wait(AsyncOp* op, uint64_t deadline);

    bool IsRunning() const { return mRunning.load(); }
    bool IsVirtual() const { return mIsVirtual; }
    DeviceDriver* GetDriver() const { return mDriver; }
    const char* GetThreadName() const { return mThread.GetName(); }
    Qe::Thread::ThreadId GetThreadId() const { return mThread.GetId(); }

private:
    friend class Manager;
    static int32_t ThreadEntry(void* context);
    AsyncOp* CheckForOptimalReadOp(AsyncOp* op);
    static uint64_t ReadLocation(AsyncOp* op);

    std::atomic<bool> mRunning{false};
    std::atomic<bool> mTerminate{false};
    bool mIsVirtual;
    detail::ListSingle<AsyncOp> mAsyncOpList;
    Qe::Thread::Mutex mMutex;
    Qe::Thread::Condition mOpAdded;
    Qe::Thread::Thread mThread;
    Qe::Thread::Semaphore mOpCompleted{0};
    uint32_t mLastOpTime = 0;
    DeviceDriver* mDriver;
    uint64_t mLastReadLoc = 0;
};

class Manager {
public:
    using ErrorHandler = int32_t (*)(int32_t error, DeviceDriver* driver, const char* text);
    using AsyncOpOpenCallback = void (*)(AsyncOp* op, const char** path, uint32_t* flags);
    class IdleFunction {
    public:
        virtual ~IdleFunction() = default;
        virtual void Idle(int32_t) = 0;
    };

    // Null when the allocator is missing or short of memory.
    static Manager* CreateInstance(const Options& options);
    static Manager* GetInstance() { return sInstance; }
    // Ends the device threads, frees every device, root and the manager. Open handles must be
    // closed first. Not used by the game (the manager lives for the whole run); tests use it.
    static void DestroyInstance();

    static void* Allocate(uint32_t size);
    static void Free(void* block);

    Device* RegisterDevice(DeviceDriver* driver, uint32_t virtualFlag);
    // False (the search path left as it was) when the text does not fit in the buffer or names
    // more locations than the options allow.
    bool SetSearchPath(const char* text);
    bool AddSearchLocation(const char* location, uint32_t atFront);
    void SetCWD(const char* dir) { mCurrDir = dir; }
    const char* GetCWD() const { return mCurrDir; }
    void Idle();

    Device* GetNullDevice() const { return mNullDevice; }
    const SearchPathInfo& GetSearchLocation(uint32_t i) const { return mSearchPathInfo[i]; }
    uint32_t GetMaxSearchLocations() const { return mMaxSearchLocations; }
    uint32_t GetDeviceCount() const { return mDeviceList.Count(); }
    Device* GetDevice(uint32_t index) const { return mDeviceList.GetNode(index); }

    Qe::Thread::ThreadParameters GetThreadParameters() const { return mThreadParams; }
    void SetThreadParameters(const Qe::Thread::ThreadParameters& params) { mThreadParams = params; }
    uint32_t GetReadQuantumSize() const { return mReadQuantumSize; }
    ReadSchedulePolicy GetReadSchedulePolicy() const { return mReadSchedulePolicy; }
    void SetReadSchedulePolicy(ReadSchedulePolicy policy) { mReadSchedulePolicy = policy; }
    void SetErrorHandler(ErrorHandler handler) { mErrorHandler = handler; }
    ErrorHandler GetErrorHandler() const { return mErrorHandler; }
    void SetAsyncOpOpenCallback(AsyncOpOpenCallback callback) { mAsyncOpOpenCallback = callback; }
    AsyncOpOpenCallback GetAsyncOpOpenCallback() const { return mAsyncOpOpenCallback; }

    static int32_t DefaultErrorHandler(int32_t, DeviceDriver*, const char*) { return 1; }
    static IdleFunction* sIdleFunction;

private:
    friend class Device;
    explicit Manager(const Options& options);
    ~Manager();
    bool Init();
    Device* AddDevice(DeviceDriver* driver, bool isVirtual);

    detail::ListSingle<Device> mDeviceList;
    Qe::Thread::ThreadParameters mThreadParams;
    uint32_t mReadQuantumSize = 0xFFFFFFFFu;
    Device* mNullDevice = nullptr;
    char* mSearchPath = nullptr;
    const char* mCurrDir = "dvd:";
    uint32_t mMaxSearchPathLength;
    uint32_t mMaxSearchLocations;
    SearchPathInfo* mSearchPathInfo = nullptr;
    ReadSchedulePolicy mReadSchedulePolicy = READ_SCHEDULE_POLICY_FCFS;
    ErrorHandler mErrorHandler = DefaultErrorHandler;
    AsyncOpOpenCallback mAsyncOpOpenCallback = nullptr;

    static Manager* sInstance;
    static Qe::Allocator::ICoreAllocator* sAllocator;
};

class Handle : public detail::ListNodeS {
public:
    // Opens the file on `device` (the device that Device::GetInstance gave for the path); a null
    // device opens nothing.
    Handle(const char* path, uint32_t mode, Device* device);
    ~Handle();  // closes the file
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    // Handles made with new come from the manager's memory.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;
    static void* operator new(size_t, void* where) noexcept { return where; }

    bool IsOpen() const { return mDevFileHandle != nullptr; }

    Handle* mpParentFile = nullptr;
    void* mDevFileHandle = nullptr;
    Device* mDevice = nullptr;
    DeviceDriver* mDriver = nullptr;
    uint64_t mLength = 0;
    uint64_t mOffset = 0;

private:
    bool TryOpen(const char* path, uint32_t mode, Device* device);
};

bool Exists(const char* path);
uint64_t GetSize(const char* path);
uint64_t GetSize(const Handle* handle);
uint64_t GetLocation(const Handle* handle);

}  // namespace zt::core::filesys
