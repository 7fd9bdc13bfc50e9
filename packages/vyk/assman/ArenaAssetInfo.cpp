#include "assman/ArenaAssetInfo.h"

#include "assman/AssetWait.h"
#include "ztarena_base/Arena.h"
#include "ztfilesystem/AsyncOp.h"
#include "ztfilesystem/FileSystem.h"

namespace assman {

using zt::core::arena::Arena;
using zt::core::arena::kArenaRecordSize;
using zt::core::filesys::AsyncOp;
using zt::core::filesys::Handle;
using zt::core::filesys::OpStatus;
using zt::core::filesys::OPSTATUS_COMPLETE;
using zt::core::filesys::OPSTATUS_PENDING;

namespace {

constexpr uint32_t kHeaderReadMode = 0;

// The first look comes after a pass too: the device thread works beside this one, so a look at
// once would find the request done or not depending on the host, and the console time of what
// follows would too.
OpStatus Wait(AsyncOp& op) {
    for (;;) {
        PollWaitPass();
        const OpStatus status = op.GetStatus(Qe::Thread::kTimeoutImmediate);
        if (status != OPSTATUS_PENDING) return status;
    }
}

// The size of an open file, or false when it reports an error (all ones, or beyond 32 bits) or
// cannot hold an arena record.
bool UsableSize(const Handle* handle, uint32_t* size) {
    const uint64_t n = zt::core::filesys::GetSize(handle);
    if (n > 0xFFFFFFFFull || n < kArenaRecordSize) return false;
    *size = uint32_t(n);
    return true;
}

// The record just read is whole and describes a file of exactly this size.
bool RecordFits(AsyncOp& op, const Arena& record, uint32_t fileSize, zt::ResourceDescriptor* descriptor) {
    return op.mStatus.load() == OPSTATUS_COMPLETE && op.mTotalBytes == kArenaRecordSize &&
           Arena::CheckFile(&record, fileSize, descriptor);
}

}  // namespace

bool SyncCreateArenaAssetInfo(const char* filename, cAssetInfo& info) {
    AsyncOp op;
    op.Open(filename, kHeaderReadMode);
    Wait(op);
    Handle* handle = op.mFileHandle;
    if (!handle) return false;
    uint32_t size = 0;
    zt::ResourceDescriptor descriptor;
    bool ok = UsableSize(handle, &size);
    Arena record;
    if (ok) {
        op.Read(handle, &record, 0, kArenaRecordSize);
        Wait(op);
        ok = RecordFits(op, record, size, &descriptor);
    }
    op.Close(handle);
    Wait(op);
    if (!ok) return false;
    info = cAssetInfo(kAssetType_Arena, descriptor);
    return true;
}

int32_t AsyncCreateArenaAssetInfo(const char*, cAssetInfo& info, int32_t step, AsyncOp* op, Handle* handle,
                                  Arena* record) {
    if (!op || !record) return kArenaInfoStep_Failed;
    // Starts the close and stays in the closing step until it is done: the handle is gone then.
    auto failClosing = [&] {
        op->Close(handle);
        return op->GetStatus() == OPSTATUS_PENDING ? int32_t(kArenaInfoStep_CloseAfterError) : int32_t(kArenaInfoStep_Failed);
    };
    switch (step) {
    case kArenaInfoStep_Idle:
    case kArenaInfoStep_Size: {
        if (!handle) return kArenaInfoStep_Failed;
        uint32_t size = 0;
        if (!UsableSize(handle, &size)) return failClosing();
        op->Read(handle, record, 0, kArenaRecordSize);
        return kArenaInfoStep_Read;
    }
    case kArenaInfoStep_Read: {
        if (op->GetStatus() == OPSTATUS_PENDING) return kArenaInfoStep_Read;
        uint32_t size = 0;
        if (!UsableSize(handle, &size) || !RecordFits(*op, *record, size, nullptr)) return failClosing();
        op->Close(handle);
        return kArenaInfoStep_Close;
    }
    case kArenaInfoStep_Close:
        if (op->GetStatus() == OPSTATUS_PENDING) return kArenaInfoStep_Close;
        info = cAssetInfo(kAssetType_Arena, record->m_resourceDescriptor.Get());
        return kArenaInfoStep_Done;
    case kArenaInfoStep_CloseAfterError:
        return op->GetStatus() == OPSTATUS_PENDING ? int32_t(kArenaInfoStep_CloseAfterError) : int32_t(kArenaInfoStep_Failed);
    case kArenaInfoStep_Done:
        return kArenaInfoStep_Done;
    default:
        return kArenaInfoStep_Failed;
    }
}

}  // namespace assman
