#include "ztfilesystem/AsyncOp.h"

#include <algorithm>
#include <cstring>

#include "ztfilesystem/FileSystem.h"

namespace zt::core::filesys {

namespace {
constexpr uint64_t kBoundary = 0x8000;  // reads are cut so that later steps start on these
}

void* AsyncOp::operator new(size_t size) noexcept { return Manager::Allocate(uint32_t(size)); }
void AsyncOp::operator delete(void* block) noexcept { Manager::Free(block); }

AsyncOp::~AsyncOp() {
    mFileHandle = nullptr;
    mContext = nullptr;
    mData = nullptr;
    mDevice = nullptr;
}

Device* AsyncOp::Executor() const {
    Manager* m = Manager::GetInstance();
    if (!m) return nullptr;
    // Operations of virtual devices run on the null device's thread; so does an open whose path
    // names no device, which fails there and reports through its callback.
    if (!mDevice || mDevice->IsVirtual()) return m->GetNullDevice();
    return mDevice;
}

void AsyncOp::Begin(Callback callback, void* context, int32_t priority, ExecFunc exec) {
    mCancelled = false;
    mEnd.Reset();
    mStatus = OPSTATUS_PENDING;
    mTotalBytes = 0;
    mCallbackFunc = callback ? callback : DefaultAsyncOpCallback;
    mContext = context;
    mPriority = priority;
    mExecFunc = exec;
    if (Device* device = Executor()) {
        device->InsertOp(this, false);
        return;
    }
    // No manager: nothing can run the request, so it ends here.
    mStatus = exec == DoOpen ? OPSTATUS_FAILED : OPSTATUS_COMPLETE;
    if (exec == DoOpen) {
        Manager::Free(mData);
        mData = nullptr;
    }
    mCallbackFunc(this);
}

void AsyncOp::Open(const char* path, uint32_t mode, Callback callback, void* context, int32_t priority) {
    mValue = mode;
    mAmount = 0;
    mIsRead = false;
    mFileHandle = nullptr;
    mDevice = Device::GetInstance(path);
    char* copy = nullptr;
    if (path) {
        size_t length = std::strlen(path);
        copy = static_cast<char*>(Manager::Allocate(uint32_t(length + 1)));
        if (copy) std::memcpy(copy, path, length + 1);
    }
    mData = copy;
    if (Manager* m = Manager::GetInstance(); m && m->GetAsyncOpOpenCallback()) {
        // The hook may give another path (in manager memory, since it is freed as the copy) and flags.
        const char* hooked = copy;
        uint32_t flags = mode;
        m->GetAsyncOpOpenCallback()(this, &hooked, &flags);
        mData = const_cast<char*>(hooked);
        mValue = flags;
    }
    Begin(callback, context, priority, DoOpen);
}

void AsyncOp::Close(Handle* handle, Callback callback, void* context, int32_t priority) {
    mFileHandle = handle;
    mDevice = handle ? handle->mDevice : nullptr;
    mValue = 0;
    mAmount = 0;
    mData = nullptr;
    mIsRead = false;
    Begin(callback, context, priority, DoClose);
}

void AsyncOp::Read(Handle* handle, void* dest, uint64_t position, uint64_t size, Callback callback, void* context,
                   int32_t priority) {
    mIsRead = true;
    mFileHandle = handle;
    mDevice = handle ? handle->mDevice : nullptr;
    mValue = position;
    mAmount = size;
    mData = dest;
    Begin(callback, context, priority, DoRead);
}

void AsyncOp::Write(Handle* handle, const void* source, uint64_t position, uint64_t size, Callback callback,
                    void* context, int32_t priority) {
    mIsRead = false;
    mFileHandle = handle;
    mDevice = handle ? handle->mDevice : nullptr;
    mValue = position;
    mAmount = size;
    mData = const_cast<void*>(source);
    Begin(callback, context, priority, DoWrite);
}

void AsyncOp::SetPriority(int32_t priority) {
    if (priority == mPriority) return;
    if (Device* device = Executor()) device->ChangeOpPriority(this, priority);
}

OpStatus AsyncOp::GetStatus(uint64_t deadline) {
    if (deadline != 0) {
        if (Device* device = Executor()) device->Wait(this, deadline);
        const OpStatus status = mStatus.load();
        // Waited for: from here every look sees it.
        if (status != OPSTATUS_PENDING) mEnd.MakeSeen();
        return status;
    }
    const OpStatus status = mStatus.load();
    if (status != OPSTATUS_PENDING && mEnd.IsHeldBack()) return OPSTATUS_PENDING;
    return status;
}

Handle* AsyncOp::GetResultHandle() {
    GetStatus(Qe::Thread::kTimeoutNone);
    return mFileHandle;
}

uint64_t AsyncOp::GetResultSize() {
    GetStatus(Qe::Thread::kTimeoutNone);
    return mTotalBytes;
}

OpStatus AsyncOp::DoOpen(AsyncOp* op) {
    auto* path = static_cast<char*>(op->mData);
    Handle* handle = new Handle(path, uint32_t(op->mValue), op->mDevice);
    OpStatus result = OPSTATUS_COMPLETE;
    if (handle && handle->IsOpen()) {
        op->mFileHandle = handle;
    } else {
        delete handle;
        op->mFileHandle = nullptr;
        result = OPSTATUS_FAILED;
    }
    Manager::Free(path);
    op->mData = nullptr;
    return result;
}

OpStatus AsyncOp::DoClose(AsyncOp* op) {
    delete op->mFileHandle;
    op->mFileHandle = nullptr;
    return OPSTATUS_COMPLETE;
}

OpStatus AsyncOp::DoRead(AsyncOp* op) {
    Handle* h = op->mFileHandle;
    if (!h || !h->IsOpen()) return OPSTATUS_COMPLETE;  // nothing to read from: zero bytes
    Handle* parent = h->mpParentFile ? h->mpParentFile : h;
    DeviceDriver* parentDriver = parent->mDriver;
    void* parentFile = parent->mDevFileHandle;
    parent->mOffset = h->mDriver->Seek(h->mDevFileHandle, op->mValue, 0, parentDriver, parentFile);

    Manager* m = Manager::GetInstance();
    uint64_t step = std::min<uint64_t>({op->mAmount, h->mDriver->GetMaxReadSize(), m ? m->GetReadQuantumSize() : 0xFFFFFFFFu});
    uint64_t location = GetLocation(h) + op->mValue;
    if (uint64_t into = location % kBoundary; into != 0 && kBoundary - into < step) step = kBoundary - into;

    uint32_t n = h->mDriver->Read(h->mDevFileHandle, op->mData, uint32_t(step), parentDriver, parentFile);
    op->mAmount -= std::min<uint64_t>(n, op->mAmount);
    op->mValue += n;
    op->mTotalBytes += n;
    op->mData = static_cast<uint8_t*>(op->mData) + n;
    if (op->mAmount != 0 && n == step && step != 0) {
        op->Executor()->InsertOp(op, true);
        return OPSTATUS_PENDING;
    }
    return OPSTATUS_COMPLETE;
}

OpStatus AsyncOp::DoWrite(AsyncOp* op) {
    Handle* h = op->mFileHandle;
    if (!h || !h->IsOpen()) {
        op->mAmount = 0;
        return OPSTATUS_COMPLETE;
    }
    Handle* parent = h->mpParentFile ? h->mpParentFile : h;
    DeviceDriver* parentDriver = parent->mDriver;
    void* parentFile = parent->mDevFileHandle;
    parent->mOffset = h->mDriver->Seek(h->mDevFileHandle, op->mValue, 0, parentDriver, parentFile);
    uint32_t n = h->mDriver->Write(h->mDevFileHandle, op->mData, uint32_t(op->mAmount), parentDriver, parentFile);
    op->mAmount = n;
    parent->mOffset += n;
    h->mLength = h->mDriver->GetSize(h->mDevFileHandle);
    op->mTotalBytes += n;
    return OPSTATUS_COMPLETE;
}

}  // namespace zt::core::filesys
