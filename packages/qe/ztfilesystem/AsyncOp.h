#pragma once
// One asynchronous file request: open, close, read or write. The caller owns the record; a
// device thread executes it and calls the completion callback there. Waiting for the result is
// optional.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/os/HandOver.h"
#include "thread/ThreadTypes.h"
#include "ztfilesystem/ListSingle.h"

namespace zt::core::filesys {

class Device;
class Handle;

enum OpStatus : int32_t {
    OPSTATUS_NEW = -3,
    OPSTATUS_FAILED = -2,
    OPSTATUS_CANCELLED = -1,  // not produced by this layer
    OPSTATUS_PENDING = 0,
    OPSTATUS_COMPLETE = 1,
};

class AsyncOp : public detail::ListNodeS {
public:
    using Callback = void (*)(AsyncOp* op);
    using ExecFunc = OpStatus (*)(AsyncOp* op);

    AsyncOp() = default;
    ~AsyncOp();
    AsyncOp(const AsyncOp&) = delete;
    AsyncOp& operator=(const AsyncOp&) = delete;

    // Records made with new come from the file-system manager's memory.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;
    static void* operator new(size_t, void* where) noexcept { return where; }

    // A record must not get a new request while it is pending.
    void Open(const char* path, uint32_t mode, Callback callback = nullptr, void* context = nullptr, int32_t priority = 0);
    void Close(Handle* handle, Callback callback = nullptr, void* context = nullptr, int32_t priority = 0);
    void Read(Handle* handle, void* dest, uint64_t position, uint64_t size, Callback callback = nullptr,
              void* context = nullptr, int32_t priority = 0);
    void Write(Handle* handle, const void* source, uint64_t position, uint64_t size, Callback callback = nullptr,
               void* context = nullptr, int32_t priority = 0);

    void SetPriority(int32_t priority);
    // With a non-zero deadline (thread clock, ms) waits until the request has left PENDING or the
    // deadline has passed. Never call a waiting query on the thread that executes the request.
    // A look without a deadline sees an ended request only once it is handed over (see
    // platform::os::IsHandedOver), except on the thread that ended it: the device thread works
    // beside the looker, so a look that came while it was still at it would otherwise find it done
    // or not as the host ran the two.
    OpStatus GetStatus(uint64_t deadline = 0);
    Handle* GetResultHandle();
    uint64_t GetResultSize();

    static void DefaultAsyncOpCallback(AsyncOp*) {}

    std::atomic<OpStatus> mStatus{OPSTATUS_NEW};
    // The request's end, marked before mStatus by the thread that ended it (which sees it at once,
    // as the callbacks do); made seen for an end the requester saw come (its own thread ended it,
    // or it waited for it).
    platform::os::HandOver mEnd;
    bool mCancelled = false;
    bool mIsRead = false;
    int32_t mPriority = 0;
    Handle* mFileHandle = nullptr;
    void* mContext = nullptr;
    Callback mCallbackFunc = DefaultAsyncOpCallback;
    uint64_t mValue = 0;
    uint64_t mAmount = 0;
    void* mData = nullptr;
    uint64_t mTotalBytes = 0;
    Device* mDevice = nullptr;
    ExecFunc mExecFunc = nullptr;
    bool mTrackDeviceIdleTime = true;

private:
    void Begin(Callback callback, void* context, int32_t priority, ExecFunc exec);
    Device* Executor() const;  // the thread's device: the null device for virtual or missing ones

    static OpStatus DoOpen(AsyncOp* op);
    static OpStatus DoClose(AsyncOp* op);
    static OpStatus DoRead(AsyncOp* op);
    static OpStatus DoWrite(AsyncOp* op);

    friend class Device;
};

}  // namespace zt::core::filesys
