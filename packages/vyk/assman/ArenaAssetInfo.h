#pragma once
// An arena file's asset info, from the descriptor in its header: in one blocking call, or one
// step at a time for callers that poll.

#include <cstdint>

#include "assman/Asset.h"

namespace zt::core::filesys {
class AsyncOp;
class Handle;
}  // namespace zt::core::filesys

namespace zt::core::arena {
struct Arena;
}

namespace assman {

// False, `info` untouched, when the file does not open, cannot be sized, reads short, is under
// one arena record or is refused by the arena file check (header; blocks 0 + 1 equal to its size).
bool SyncCreateArenaAssetInfo(const char* filename, cAssetInfo& info);

// Steps of AsyncCreateArenaAssetInfo.
enum eArenaAssetInfoStep : int32_t {
    kArenaInfoStep_Failed = -1,  // the file is closed (or never was open); nothing filled
    kArenaInfoStep_Done = 0,     // the info is filled and the file closed
    kArenaInfoStep_Size = 1,     // the caller's first step (the idle value -2 does the same)
    kArenaInfoStep_Read = 2,
    kArenaInfoStep_Close = 3,
    kArenaInfoStep_CloseAfterError = 4,
    kArenaInfoStep_Idle = -2,
};

// One step over the caller's state: `op` (idle), the handle the caller opened (null when the open
// failed) and a record buffer. Returns the next step; call again until it returns 0 or -1. The
// handle belongs to the closing operation once a close has started. Steps -1, 0 and unknown
// ones do nothing and fill nothing (-1 for unknown ones).
int32_t AsyncCreateArenaAssetInfo(const char* filename, cAssetInfo& info, int32_t step, zt::core::filesys::AsyncOp* op,
                                  zt::core::filesys::Handle* handle, zt::core::arena::Arena* record);

}  // namespace assman
