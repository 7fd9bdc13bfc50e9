#pragma once
// Whole-file loads into memory: synchronous ones that poll on the calling thread, and queued
// asynchronous ones (at most three in flight) whose reads are cut into pieces so that other file
// requests can interleave. Completion callbacks run on the file system's device thread.

#include <atomic>
#include <cstdint>

#include "platform/os/HandOver.h"
#include "thread/AtomicInt.h"
#include "thread/Mutex.h"
#include "ztfilesystem/AsyncOp.h"

namespace Qe::Allocator {
class ICoreAllocator;
}

// Set by the character customisation code while it loads: asynchronous reads then use the large
// piece size.
extern std::atomic<bool> gMaxSizeOverrideForCAC;

namespace dizov {

class FileLoader;
class ASyncLoadOp;

enum eASyncLoadState : int32_t {
    kASyncLoadState_Idle = 0,
    kASyncLoadState_Pending = 1,
    kASyncLoadState_Busy = 2,
    kASyncLoadState_Error = 3,
    kASyncLoadState_Complete = 4,
    kASyncLoadState_Cancelled = 5,
};

enum eASyncLoadStatus : int32_t {
    kASyncLoadStatus_Busy = 0,
    kASyncLoadStatus_Failed = 1,
    kASyncLoadStatus_Complete = 2,
    kASyncLoadStatus_Cancelled = 3,
};

inline constexpr uint32_t kMaxLoadPathLength = 255;
inline constexpr int32_t kASyncLoadOpCount = 128;
inline constexpr int32_t kMaxActiveASyncLoads = 3;
inline constexpr uint64_t kLoadReadSize = 0x10000;
inline constexpr uint64_t kLoadReadSizeCAC = 0x80000;
inline constexpr int32_t kDefaultASyncLoadPriority = -2000;
// A loader that ends waits for its running file requests at most this many 1 ms sleeps.
inline constexpr uint32_t kEndWaitSleeps = 2000;

// Copies `source` into `dest` (room for kMaxLoadPathLength characters and the terminator) with
// every backslash turned into a slash. A longer path is refused rather than cut, since a cut path
// names another file: `dest` is left empty and false returned.
bool ConvertSlashes(const char* source, char* dest);

class ASyncLoadCallback {
public:
    virtual ~ASyncLoadCallback() = default;
    // The operation completed, failed or was cancelled; runs on the device thread.
    virtual void OnComplete(ASyncLoadOp* op) = 0;
};

struct LoadListNode {
    LoadListNode* mPrev = nullptr;
    LoadListNode* mNext = nullptr;
};

class ASyncLoadOp : public LoadListNode {
public:
    ASyncLoadOp() { Clear(); }
    ASyncLoadOp(const ASyncLoadOp&) = delete;
    ASyncLoadOp& operator=(const ASyncLoadOp&) = delete;

    // The outcome once it is handed over (see platform::os::IsHandedOver): the device thread ends
    // a load beside the thread that looks, so a look while it was at it would otherwise find it
    // ended or busy as the host ran the two; until then a load reads as busy, except to the thread
    // that ended it.
    eASyncLoadStatus GetStatus() const;
    // Ends the user's part: hands over (or frees) the buffer and gives the operation back to the
    // loader. Every operation handed out must be released once, whatever its outcome. An
    // operation released before it has finished is cancelled; it goes back once its file request
    // has ended.
    void Release(void** dataOut, uint32_t* sizeOut);
    void Clear();

    eASyncLoadState GetState() const { return mState.load(); }
    const char* GetFilename() const { return mFilename; }
    uint64_t GetBytesRead() const { return mBytesRead; }

    FileLoader* mManager;
    char mFilename[kMaxLoadPathLength + 1];
    std::atomic<eASyncLoadState> mState;
    // The end, marked before mState by the thread that ended it (which sees it at once, as its
    // callback does).
    platform::os::HandOver mEnd;
    Qe::Allocator::ICoreAllocator* mCoreAllocator = nullptr;
    uint32_t mMemFlags;
    uint32_t mAlign;
    uint64_t mLoadSize;
    uint64_t mUserSize;
    uint64_t mBytesRead;
    void* mLoadData;
    void* mUserData;
    uint8_t mOpen, mCancel, mClose;
    std::atomic<uint8_t> mRelease;
    int32_t mPriority;
    ASyncLoadCallback* mCallback;
    zt::core::filesys::AsyncOp mASyncOp;

private:
    friend class FileLoader;
    void FreeLoaderBuffer();
};

class FileLoader {
public:
    // Called on every pass of a synchronous wait. The application installs one that services
    // console events (reset, power, disc errors); without one a wait only sleeps.
    using SyncWaitHook = void (*)();
    static void SetSyncWaitHook(SyncWaitHook hook);
    static SyncWaitHook GetSyncWaitHook();

    FileLoader();
    // Ending with loads under way (a run stopped in the middle of one): nothing queued starts,
    // running file requests are cancelled and awaited (at most about two seconds), and every
    // operation's buffer and file go back, so that no request ends on a loader that is gone.
    ~FileLoader();
    FileLoader(const FileLoader&) = delete;
    FileLoader& operator=(const FileLoader&) = delete;

    // The whole file in a buffer from `allocator` (the default when null); null on failure.
    void* SyncLoad(const char* path, uint32_t* sizeOut, uint32_t flags = 1, uint32_t align = 16,
                   Qe::Allocator::ICoreAllocator* allocator = nullptr);
    // The whole file into `buffer`, which must hold it (see SyncSize); `buffer` or null.
    void* SyncLoadAt(const char* path, void* buffer, uint32_t* sizeOut);
    // The file's size, or 0xFFFFFFFF when it cannot be opened.
    uint32_t SyncSize(const char* path);

    // Null only when all operations are in use. A path too long to convert fails like a file that
    // does not open, with the callback running on the calling thread.
    ASyncLoadOp* ASyncLoad(const char* path, uint32_t flags, uint32_t align, ASyncLoadCallback* callback,
                           Qe::Allocator::ICoreAllocator* allocator = nullptr,
                           int32_t priority = kDefaultASyncLoadPriority);
    // Loads at most `bufferSize` bytes of the file into the caller's buffer.
    ASyncLoadOp* ASyncLoadAt(const char* path, void* buffer, uint32_t bufferSize, ASyncLoadCallback* callback,
                             int32_t priority = kDefaultASyncLoadPriority);

    void ReleaseASyncLoadOp(ASyncLoadOp* op);

    int32_t GetActiveCount() const { return mActiveASyncLoads.GetValue(); }
    int32_t GetFreeCount();

private:
    friend class ASyncLoadOp;
    ASyncLoadOp* TakeFreeOp();
    void ReturnFreeOp(ASyncLoadOp* op);
    ASyncLoadOp* Queue(ASyncLoadOp* op);
    void StartNextLoad();  // pending-list mutex held
    void Load(ASyncLoadOp* op);
    void RemovePending(ASyncLoadOp* op);  // pending-list mutex held
    static void Finish(ASyncLoadOp* op, eASyncLoadState state);
    static uint64_t ReadPiece(uint64_t remaining);
    static void OpenedCallback(zt::core::filesys::AsyncOp* a);
    static void LoadedCallback(zt::core::filesys::AsyncOp* a);
    static void ClosedCallback(zt::core::filesys::AsyncOp* a);

    ASyncLoadOp mASyncLoadOpArray[kASyncLoadOpCount];
    ASyncLoadOp* mFreeASyncLoadVector[kASyncLoadOpCount];
    int32_t mFreeCount = 0;
    LoadListNode mPendingASyncLoadList;  // sentinel of a circular list
    Qe::Thread::Mutex mFreeASyncLoadVectorMutex;
    Qe::Thread::Mutex mPendingASyncLoadListMutex;
    Qe::Thread::AtomicInt32 mActiveASyncLoads{0};
    Qe::Thread::AtomicInt32 mClosing{0};  // file closes asked for and not yet ended

    static SyncWaitHook sSyncWaitHook;
};

}  // namespace dizov

// The game's one loader, made by the boot code; code that loads by path alone uses it.
#include "dizov/SingletonHolder.h"
namespace dizov {
using FileLoaderHolder = SingletonHolder<FileLoader>;
template <> const char* SingletonHolder<FileLoader>::sName;
}  // namespace dizov
