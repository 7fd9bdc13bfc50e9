#include "dizov/FileLoader.h"

#include <algorithm>
#include <cstring>

#include "TwMalloc/ICoreAllocator.h"
#include "thread/ThreadTypes.h"
#include "ztfilesystem/FileSystem.h"

std::atomic<bool> gMaxSizeOverrideForCAC{false};

namespace dizov {

using zt::core::filesys::AsyncOp;
using zt::core::filesys::Handle;
using zt::core::filesys::OpStatus;
using zt::core::filesys::OPSTATUS_CANCELLED;
using zt::core::filesys::OPSTATUS_COMPLETE;
using zt::core::filesys::OPSTATUS_PENDING;

FileLoader::SyncWaitHook FileLoader::sSyncWaitHook = nullptr;

namespace {

constexpr uint32_t kReadMode = 0;

// Every pass services console events and sleeps, so that on the main thread the clock moves and
// the device thread gets to run. The first look comes after a sleep too: a look at once would race
// the device thread, which may or may not have finished the operation by then depending on the
// host, and the console time of the result would follow.
OpStatus WaitFor(AsyncOp& op) {
    for (;;) {
        if (FileLoader::SyncWaitHook hook = FileLoader::GetSyncWaitHook()) hook();
        Qe::Thread::ThreadSleep(1);
        OpStatus status = op.GetStatus(Qe::Thread::kTimeoutImmediate);
        if (status != OPSTATUS_PENDING) return status;
    }
}

Handle* SyncOpen(AsyncOp& op, const char* name) {
    op.Open(name, kReadMode);
    if (WaitFor(op) != OPSTATUS_COMPLETE) return nullptr;
    return op.mFileHandle;
}

bool SyncClose(AsyncOp& op, Handle* handle) {
    op.Close(handle);
    return WaitFor(op) == OPSTATUS_COMPLETE;
}

// Reads until the whole size is in. A read that brings nothing means the file is shorter than it
// said (or the read failed): the load fails instead of asking again for ever.
bool SyncReadAll(AsyncOp& op, Handle* handle, void* buffer, uint64_t size) {
    uint64_t done = 0;
    while (done < size) {
        op.Read(handle, static_cast<uint8_t*>(buffer) + done, done, size - done);
        if (WaitFor(op) != OPSTATUS_COMPLETE) return false;
        uint64_t n = std::min(op.mTotalBytes, size - done);
        if (n == 0) return false;
        done += n;
    }
    return true;
}

}  // namespace

bool ConvertSlashes(const char* source, char* dest) {
    dest[0] = '\0';
    if (!source) return false;
    size_t n = std::strlen(source);
    if (n > kMaxLoadPathLength) return false;
    for (size_t i = 0; i < n; ++i) dest[i] = source[i] == '\\' ? '/' : source[i];
    dest[n] = '\0';
    return true;
}

// ---------------------------------------------------------------------------------------------
// ASyncLoadOp

void ASyncLoadOp::Clear() {
    mManager = nullptr;
    mFilename[0] = '\0';
    mState = kASyncLoadState_Idle;
    mMemFlags = Qe::Allocator::MEM_PERM;
    mAlign = 16;
    mLoadSize = 0;
    mUserSize = 0;
    mBytesRead = 0;
    mLoadData = nullptr;
    mUserData = nullptr;
    mOpen = mCancel = mClose = 0;
    mRelease = 0;
    mEnd.Reset();
    mPriority = 0;
    mCallback = nullptr;
}

eASyncLoadStatus ASyncLoadOp::GetStatus() const {
    const eASyncLoadState state = mState.load();
    if (state == kASyncLoadState_Complete || state == kASyncLoadState_Error || state == kASyncLoadState_Cancelled)
        if (mEnd.IsHeldBack()) return kASyncLoadStatus_Busy;
    switch (state) {
    case kASyncLoadState_Complete: return mCancel ? kASyncLoadStatus_Cancelled : kASyncLoadStatus_Complete;
    case kASyncLoadState_Error: return mCancel ? kASyncLoadStatus_Cancelled : kASyncLoadStatus_Failed;
    case kASyncLoadState_Cancelled: return kASyncLoadStatus_Cancelled;
    default: return kASyncLoadStatus_Busy;
    }
}

void ASyncLoadOp::FreeLoaderBuffer() {
    // The buffer goes back to the allocator that gave it; a caller's buffer stays the caller's.
    if (mLoadData && mLoadData != mUserData && mCoreAllocator) mCoreAllocator->Free(mLoadData);
    mLoadData = nullptr;
}

void ASyncLoadOp::Release(void** dataOut, uint32_t* sizeOut) {
    if (dataOut) *dataOut = nullptr;
    if (sizeOut) *sizeOut = 0;
    FileLoader* m = mManager;
    if (!m) return;  // not handed out, or released already

    m->mPendingASyncLoadListMutex.Lock();
    eASyncLoadState state = mState.load();
    if (state == kASyncLoadState_Pending) {
        // Never started: nothing to close, nothing counted as active.
        m->RemovePending(this);
        m->mPendingASyncLoadListMutex.Unlock();
        Clear();
        m->ReturnFreeOp(this);
        return;
    }
    mRelease = 1;
    if (state == kASyncLoadState_Busy) {
        // Its file request is still running; the end of that request finishes the release.
        mCancel = 1;
        m->mPendingASyncLoadListMutex.Unlock();
        return;
    }
    m->mPendingASyncLoadListMutex.Unlock();

    if (state == kASyncLoadState_Complete && !mCancel) {
        if (dataOut) *dataOut = mLoadData;
        else FreeLoaderBuffer();
        if (sizeOut) *sizeOut = uint32_t(mLoadSize);
    } else {
        FreeLoaderBuffer();
    }
    m->ReleaseASyncLoadOp(this);
}

// ---------------------------------------------------------------------------------------------
// FileLoader

void FileLoader::SetSyncWaitHook(SyncWaitHook hook) { sSyncWaitHook = hook; }
FileLoader::SyncWaitHook FileLoader::GetSyncWaitHook() { return sSyncWaitHook; }

FileLoader::FileLoader() {
    mPendingASyncLoadList.mPrev = mPendingASyncLoadList.mNext = &mPendingASyncLoadList;
    for (int32_t i = 0; i < kASyncLoadOpCount; ++i) mFreeASyncLoadVector[i] = &mASyncLoadOpArray[kASyncLoadOpCount - 1 - i];
    mFreeCount = kASyncLoadOpCount;
}

FileLoader::~FileLoader() {
    mPendingASyncLoadListMutex.Lock();
    while (mPendingASyncLoadList.mNext != &mPendingASyncLoadList) {
        auto* op = static_cast<ASyncLoadOp*>(mPendingASyncLoadList.mNext);
        RemovePending(op);
        op->Clear();
    }
    // A running request finishes as a release: its buffer is freed and its file closed.
    for (ASyncLoadOp& op : mASyncLoadOpArray)
        if (op.mManager && op.mState.load() == kASyncLoadState_Busy) op.mCancel = 1, op.mRelease = 1;
    mPendingASyncLoadListMutex.Unlock();
    // Finished ones their user never released.
    for (ASyncLoadOp& op : mASyncLoadOpArray) {
        if (!op.mManager || op.mRelease) continue;
        const eASyncLoadState state = op.mState.load();
        if (state != kASyncLoadState_Complete && state != kASyncLoadState_Error && state != kASyncLoadState_Cancelled) continue;
        op.mRelease = 1;
        op.FreeLoaderBuffer();
        ReleaseASyncLoadOp(&op);
    }
    for (uint32_t i = 0; i < kEndWaitSleeps; ++i) {
        mPendingASyncLoadListMutex.Lock();
        const bool busy = mActiveASyncLoads.GetValue() > 0 || mClosing.GetValue() > 0;
        mPendingASyncLoadListMutex.Unlock();
        if (!busy) break;
        if (sSyncWaitHook) sSyncWaitHook();
        Qe::Thread::ThreadSleep(1);
    }
}

int32_t FileLoader::GetFreeCount() {
    mFreeASyncLoadVectorMutex.Lock();
    int32_t n = mFreeCount;
    mFreeASyncLoadVectorMutex.Unlock();
    return n;
}

void* FileLoader::SyncLoad(const char* path, uint32_t* sizeOut, uint32_t flags, uint32_t align,
                           Qe::Allocator::ICoreAllocator* allocator) {
    if (sizeOut) *sizeOut = 0;
    char name[kMaxLoadPathLength + 1];
    if (!ConvertSlashes(path, name)) return nullptr;
    if (!allocator) allocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
    AsyncOp op;
    Handle* handle = SyncOpen(op, name);
    if (!handle) return nullptr;
    uint64_t size = handle->mLength;
    void* buffer = allocator->Alloc(size_t(size), name, flags, align, 0);
    if (!buffer) {
        SyncClose(op, handle);
        return nullptr;
    }
    bool read = SyncReadAll(op, handle, buffer, size);
    bool closed = SyncClose(op, handle);
    if (!read || !closed) {
        allocator->Free(buffer);
        return nullptr;
    }
    if (sizeOut) *sizeOut = uint32_t(size);
    return buffer;
}

void* FileLoader::SyncLoadAt(const char* path, void* buffer, uint32_t* sizeOut) {
    if (sizeOut) *sizeOut = 0;
    char name[kMaxLoadPathLength + 1];
    if (!ConvertSlashes(path, name) || !buffer) return nullptr;
    AsyncOp op;
    Handle* handle = SyncOpen(op, name);
    if (!handle) return nullptr;
    uint64_t size = handle->mLength;
    bool read = SyncReadAll(op, handle, buffer, size);
    bool closed = SyncClose(op, handle);
    if (!read || !closed) return nullptr;
    if (sizeOut) *sizeOut = uint32_t(size);
    return buffer;
}

uint32_t FileLoader::SyncSize(const char* path) {
    char name[kMaxLoadPathLength + 1];
    if (!ConvertSlashes(path, name)) return 0xFFFFFFFFu;
    AsyncOp op;
    Handle* handle = SyncOpen(op, name);
    if (!handle) return 0xFFFFFFFFu;
    uint32_t size = uint32_t(handle->mLength);
    SyncClose(op, handle);
    return size;
}

ASyncLoadOp* FileLoader::TakeFreeOp() {
    mFreeASyncLoadVectorMutex.Lock();
    ASyncLoadOp* op = mFreeCount > 0 ? mFreeASyncLoadVector[--mFreeCount] : nullptr;
    mFreeASyncLoadVectorMutex.Unlock();
    return op;
}

void FileLoader::ReturnFreeOp(ASyncLoadOp* op) {
    mFreeASyncLoadVectorMutex.Lock();
    if (mFreeCount < kASyncLoadOpCount) mFreeASyncLoadVector[mFreeCount++] = op;
    mFreeASyncLoadVectorMutex.Unlock();
}

ASyncLoadOp* FileLoader::ASyncLoad(const char* path, uint32_t flags, uint32_t align, ASyncLoadCallback* callback,
                                   Qe::Allocator::ICoreAllocator* allocator, int32_t priority) {
    ASyncLoadOp* op = TakeFreeOp();
    if (!op) return nullptr;
    op->Clear();
    ConvertSlashes(path, op->mFilename);  // a refused path stays empty and fails to open
    op->mCallback = callback;
    op->mMemFlags = flags;
    op->mAlign = align;
    op->mPriority = priority;
    op->mCoreAllocator = allocator ? allocator : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
    return Queue(op);
}

ASyncLoadOp* FileLoader::ASyncLoadAt(const char* path, void* buffer, uint32_t bufferSize, ASyncLoadCallback* callback,
                                     int32_t priority) {
    ASyncLoadOp* op = TakeFreeOp();
    if (!op) return nullptr;
    op->Clear();
    ConvertSlashes(path, op->mFilename);
    op->mCallback = callback;
    op->mPriority = priority;
    op->mUserData = buffer;
    op->mUserSize = bufferSize;
    return Queue(op);
}

ASyncLoadOp* FileLoader::Queue(ASyncLoadOp* op) {
    mPendingASyncLoadListMutex.Lock();
    op->mManager = this;
    op->mState = kASyncLoadState_Pending;
    LoadListNode* tail = mPendingASyncLoadList.mPrev;
    op->mPrev = tail;
    op->mNext = &mPendingASyncLoadList;
    tail->mNext = op;
    mPendingASyncLoadList.mPrev = op;
    StartNextLoad();
    mPendingASyncLoadListMutex.Unlock();
    return op;
}

void FileLoader::RemovePending(ASyncLoadOp* op) {
    op->mPrev->mNext = op->mNext;
    op->mNext->mPrev = op->mPrev;
    op->mPrev = op->mNext = nullptr;
}

void FileLoader::StartNextLoad() {
    while (mPendingASyncLoadList.mNext != &mPendingASyncLoadList && mActiveASyncLoads.GetValue() < kMaxActiveASyncLoads) {
        auto* op = static_cast<ASyncLoadOp*>(mPendingASyncLoadList.mNext);
        RemovePending(op);
        op->mState = kASyncLoadState_Busy;
        mActiveASyncLoads.Increment();
        Load(op);
    }
}

void FileLoader::Load(ASyncLoadOp* op) {
    if (op->mFilename[0] == '\0') {
        Finish(op, kASyncLoadState_Error);
        return;
    }
    op->mASyncOp.Open(op->mFilename, kReadMode, OpenedCallback, op, op->mPriority);
}

uint64_t FileLoader::ReadPiece(uint64_t remaining) {
    return std::min(remaining, gMaxSizeOverrideForCAC.load() ? kLoadReadSizeCAC : kLoadReadSize);
}

// Publishes the outcome and tells the user, holding the pending-list mutex so that a release
// from another thread waits until the callback is done with the operation.
void FileLoader::Finish(ASyncLoadOp* op, eASyncLoadState state) {
    FileLoader* m = op->mManager;
    m->mPendingASyncLoadListMutex.Lock();
    if (op->mRelease) {
        // Released while busy: nobody wants the outcome any more.
        op->mState = kASyncLoadState_Cancelled;
        m->mPendingASyncLoadListMutex.Unlock();
        op->FreeLoaderBuffer();
        m->ReleaseASyncLoadOp(op);
        return;
    }
    op->mEnd.Make();
    op->mState = state;
    if (op->mCallback) op->mCallback->OnComplete(op);
    m->mPendingASyncLoadListMutex.Unlock();
}

void FileLoader::OpenedCallback(AsyncOp* a) {
    auto* op = static_cast<ASyncLoadOp*>(a->mContext);
    if (!op) return;  // its loader has ended: nobody to tell
    OpStatus status = a->mStatus.load();
    if (status != OPSTATUS_COMPLETE || !a->mFileHandle) {
        Finish(op, status == OPSTATUS_CANCELLED ? kASyncLoadState_Cancelled : kASyncLoadState_Error);
        return;
    }
    op->mOpen = 1;
    Handle* handle = a->mFileHandle;
    uint64_t fileSize = handle->mLength;
    if (op->mCancel) {
        Finish(op, kASyncLoadState_Cancelled);
        return;
    }
    if (op->mUserData) {
        op->mLoadSize = std::min(fileSize, op->mUserSize);
        op->mLoadData = op->mUserData;
    } else {
        op->mLoadSize = fileSize;
        op->mLoadData = op->mCoreAllocator
                            ? op->mCoreAllocator->Alloc(size_t(fileSize), op->mFilename, op->mMemFlags, op->mAlign, 0)
                            : nullptr;
        if (!op->mLoadData) {
            Finish(op, kASyncLoadState_Error);  // no buffer, so no read
            return;
        }
    }
    if (op->mLoadSize == 0) {
        Finish(op, kASyncLoadState_Complete);
        return;
    }
    a->Read(handle, op->mLoadData, 0, ReadPiece(op->mLoadSize), LoadedCallback, op, a->mPriority);
}

void FileLoader::LoadedCallback(AsyncOp* a) {
    auto* op = static_cast<ASyncLoadOp*>(a->mContext);
    if (!op) return;
    OpStatus status = a->mStatus.load();
    if (status != OPSTATUS_COMPLETE) {
        Finish(op, status == OPSTATUS_CANCELLED ? kASyncLoadState_Cancelled : kASyncLoadState_Error);
        return;
    }
    uint64_t n = a->mTotalBytes;
    op->mBytesRead += n;
    if (op->mBytesRead >= op->mLoadSize) {
        op->mBytesRead = op->mLoadSize;
        Finish(op, kASyncLoadState_Complete);
        return;
    }
    if (op->mCancel) {
        Finish(op, kASyncLoadState_Cancelled);
        return;
    }
    if (n == 0) {
        // The file ended before its size: asking again would never finish.
        Finish(op, kASyncLoadState_Error);
        return;
    }
    uint64_t offset = op->mBytesRead;
    a->Read(a->mFileHandle, static_cast<uint8_t*>(op->mLoadData) + offset, offset, ReadPiece(op->mLoadSize - offset),
            LoadedCallback, op, a->mPriority);
}

void FileLoader::ReleaseASyncLoadOp(ASyncLoadOp* op) {
    if (op->mOpen) {
        op->mClose = 1;
        mClosing.Increment();
        op->mASyncOp.Close(op->mASyncOp.mFileHandle, ClosedCallback, op, op->mPriority);
    } else {
        op->Clear();
        ReturnFreeOp(op);
    }
    // The load stops counting last, under the mutex an ending loader waits on: once it sees no
    // load and no close, nothing here touches the loader any more.
    mPendingASyncLoadListMutex.Lock();
    mActiveASyncLoads.Decrement();
    StartNextLoad();
    mPendingASyncLoadListMutex.Unlock();
}

void FileLoader::ClosedCallback(AsyncOp* a) {
    auto* op = static_cast<ASyncLoadOp*>(a->mContext);
    FileLoader* m = op ? op->mManager : nullptr;
    if (!m) return;
    op->Clear();
    m->ReturnFreeOp(op);
    m->mClosing.Decrement();
}

}  // namespace dizov

template <> const char* dizov::SingletonHolder<dizov::FileLoader>::sName = "TheFileLoader";
