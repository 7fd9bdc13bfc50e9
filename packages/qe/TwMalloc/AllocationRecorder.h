#pragma once
// Records the allocations of a program as lines of text and plays such a recording back against
// another allocator, so that a heap's behaviour can be reproduced away from the program.
//
// One event per line, pointers as the program saw them:
//   m <result> <size> [flags]                        Malloc
//   a <result> <size> <alignment> [flags]            MallocAligned, offset 0
//   o <result> <size> <alignment> <offset> [flags]   MallocAligned
//   c <result> <count> <size> [flags]                Calloc
//   r <result> <old block> <size> [flags]            Realloc
//   f <block>                                        Free
// Malformed lines are reported and skipped.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/os/OSSync.h"

namespace Qe::Allocator {

class GeneralAllocator;
class GeneralAllocatorDebug;

class AllocationRecorder {
public:
    enum Mode : int32_t { kModeNone = 0, kModeRecord = 1, kModePlayback = 2 };
    enum PlaybackAllocatorType : int32_t {
        kPlaybackAllocatorTypeNULL = 0,
        kPlaybackAllocatorTypeMalloc = 1,
        kPlaybackAllocatorTypeNew = 2,
        kPlaybackAllocatorTypeGeneral = 3,
        kPlaybackAllocatorTypeGeneralDebug = 4,
        kPlaybackAllocatorTypeCustom = 5,
    };
    enum HookType : int32_t { kHookTypeMalloc = 0, kHookTypeMallocAligned = 1, kHookTypeCalloc = 2, kHookTypeRealloc = 3 };

    struct HookInfo {
        HookType mHookType;
        size_t mnSizeInputTotal;
        void* mpDataInput;
        size_t mnCountInput;
        size_t mnSizeInput;
        size_t mnAlignmentInput;
        size_t mnAlignmentOffsetInput;
        int mnAllocationFlags;
        void* mpDataOutput;
    };
    using HookFunction = void (*)(HookInfo* pInfo, void* pContext);  // custom playback; frees have mpDataOutput null

    static constexpr const char* kDefaultStreamName = "Allocation Recording.txt";

    AllocationRecorder();
    ~AllocationRecorder();
    AllocationRecorder(const AllocationRecorder&) = delete;
    AllocationRecorder& operator=(const AllocationRecorder&) = delete;

    // Record: the stream is created for writing. Playback: the stream is read whole. A general
    // playback allocator needs core of console memory, given here.
    bool Init(Mode mode, const char* pStreamName = nullptr, PlaybackAllocatorType type = kPlaybackAllocatorTypeGeneral,
              void* pPlaybackCore = nullptr, size_t nPlaybackCoreSize = 0);
    // Playback of a recording already in memory.
    bool InitPlayback(const char* pData, size_t nSize, PlaybackAllocatorType type, void* pPlaybackCore = nullptr,
                      size_t nPlaybackCoreSize = 0);
    void Shutdown();
    void SetHookFunction(HookFunction pFunction, void* pContext);

    // Recording: one line per event.
    void RecordMalloc(const void* pResult, size_t nSize, int flags);
    void RecordMallocAligned(const void* pResult, size_t nSize, size_t nAlignment, size_t nOffset, int flags);
    void RecordCalloc(const void* pResult, size_t nCount, size_t nSize, int flags);
    void RecordRealloc(const void* pResult, const void* pOld, size_t nSize, int flags);
    void RecordFree(const void* p);

    // Plays one event; true while events remain. A recorder not yet set up first starts playback
    // of the default stream on a general allocator (without core: its allocations then fail).
    bool PlaybackStep();
    uint32_t GetCurrentEventCount() const { return mnCurrentEventCount; }
    uint32_t GetTotalEventCount() const { return mnTotalEventCount; }  // lines of the recording played back
    Mode GetMode() const { return mMode; }
    GeneralAllocator* GetPlaybackGeneralAllocator() const { return mpPlaybackAllocator; }
    // The playback address of a recorded one, or null.
    void* GetPlaybackAddress(uint64_t recorded) const;

private:
    void Write(const char* pLine);
    void PlayLine(const char* pLine, size_t nLength);
    void* Allocate(HookInfo& info);
    void Release(void* p);
    void Report(const char* pFormat, ...);

    Mode mMode = kModeNone;
    PlaybackAllocatorType mPlaybackAllocatorType = kPlaybackAllocatorTypeNULL;
    std::string mStreamName;
    void* mpStreamHandle = nullptr;  // the recording's file while recording
    std::string mStreamData;         // the whole recording while playing back
    size_t mnStreamPosition = 0;
    uint32_t mnCurrentEventCount = 0;
    uint32_t mnTotalEventCount = 0;
    HookFunction mpHookFunction = nullptr;
    void* mpHookFunctionContext = nullptr;
    GeneralAllocator* mpPlaybackAllocator = nullptr;
    GeneralAllocatorDebug* mpPlaybackDebugAllocator = nullptr;  // the same object, for type 4
    std::unordered_map<uint64_t, void*> mHashTable;  // recorded address -> playback address
    OSMutex mMutex{};
};

}  // namespace Qe::Allocator
