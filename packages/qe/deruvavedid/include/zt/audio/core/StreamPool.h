#pragma once
// File streams lent to players by priority. Pools are made once, each under its own id, and found
// again by it; a player acquires a stream while it plays and returns it. When none is free the
// holder of the lowest priority (below the request's, and below 100) loses its stream: its
// stream-lost callback runs first, on the thread that acquires, and must only mark the loss.
// Pools are created, found, acquired from and released under the system lock.

#include <cstdint>

#include "zt/audio/core/Lists.h"
#include "zt/audio/core/Timer.h"

namespace Qe::Allocator { class ICoreAllocator; }
namespace zt::core::filesys { struct TapStruct; }

namespace zt::audio::core {

class System;
struct Command;

using StreamLostCallback = void (*)(void* context);

struct StreamDesc {
    double timeStamp;  // system time at the last acquisition
    float priority;
    StreamLostCallback pStreamLostCallback;
    void* pStreamLostContext;
    zt::core::filesys::TapStruct* pZtCoreStream;
    int16_t refCount;
    uint8_t allocated;
};

class StreamPool {
public:
    static constexpr float kUnrobbablePriority = 100.0f;

    // Null (nothing left behind) when memory or a file stream cannot be had.
    static StreamPool* CreateInstance(uint32_t id, uint8_t numStreams, uint32_t bufferBytes, int32_t maxRequests,
                                      System* system, Qe::Allocator::ICoreAllocator* allocator);
    static StreamPool* GetInstance(uint32_t id);

    StreamDesc* AcquireStream(float priority, StreamLostCallback callback, void* context);  // null when none
    void ReleaseStream(StreamDesc* handle);
    bool Release();  // queued; false when the command buffer is full (try again)

    System* mpSystem = nullptr;
    StreamDesc* mpStreamDesc = nullptr;
    Qe::Allocator::ICoreAllocator* mpAllocator = nullptr;
    ListDNode mListNode;  // first member after the header fields: see NodeToPool
    TimerHandle mTimerHandle;
    uint32_t mGuid = 0;
    uint8_t mNumStreams = 0;
    uint8_t mFlags = 0;  // kReleaseRequested, kReleaseHandled

    static constexpr uint8_t kReleaseRequested = 2, kReleaseHandled = 4;

private:
    static uint32_t ReleaseHandler(Command* record);
    static void ZtacTimerClient(void* context, float period);
    static uint32_t FinishHandler(Command* record);
    bool Finish();  // kills the streams; false while a read still runs, else the pool is gone
    void AllocateStream(StreamDesc* desc, float priority, StreamLostCallback callback, void* context);
    void DestroyStreams();

    static ListDStack sInstanceList;
};

}  // namespace zt::audio::core
