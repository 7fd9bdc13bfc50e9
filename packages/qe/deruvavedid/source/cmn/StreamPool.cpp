#include "zt/audio/core/StreamPool.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "TwMalloc/ICoreAllocator.h"
#include "zt/audio/core/System.h"
#include "ztfilesystem/Stream.h"

namespace zt::audio::core {

ListDStack StreamPool::sInstanceList;

namespace {

constexpr uint32_t AlignUp(uint32_t n, uint32_t alignment) { return (n + alignment - 1) & ~(alignment - 1); }

StreamPool* PoolOf(ListDNode* node) {
    return reinterpret_cast<StreamPool*>(reinterpret_cast<uint8_t*>(node) - offsetof(StreamPool, mListNode));
}

}  // namespace

StreamPool* StreamPool::CreateInstance(uint32_t id, uint8_t numStreams, uint32_t bufferBytes, int32_t maxRequests,
                                       System* system, Qe::Allocator::ICoreAllocator* allocator) {
    if (!system || !allocator || numStreams == 0 || bufferBytes == 0 || bufferBytes > 0x7FFFFFFFu) return nullptr;
    const uint32_t descOffset = AlignUp(sizeof(StreamPool), 8);
    const uint32_t buffersOffset = AlignUp(descOffset + uint32_t(sizeof(StreamDesc)) * numStreams, 16);
    const uint64_t size = uint64_t(buffersOffset) + uint64_t(bufferBytes) * numStreams;
    if (size > 0xFFFFFFFFu) return nullptr;
    void* block = allocator->Alloc(size_t(size), "zt::audio::core::StreamPool", 1, 16, 0);
    if (!block) return nullptr;
    auto* pool = new (block) StreamPool();
    auto* bytes = static_cast<uint8_t*>(block);
    pool->mpSystem = system;
    pool->mpAllocator = allocator;
    pool->mGuid = id;
    pool->mNumStreams = numStreams;
    pool->mpStreamDesc = reinterpret_cast<StreamDesc*>(bytes + descOffset);
    for (uint32_t i = 0; i < numStreams; ++i) pool->mpStreamDesc[i] = StreamDesc{};
    for (uint32_t i = 0; i < numStreams; ++i) {
        StreamDesc& desc = pool->mpStreamDesc[i];
        desc.pZtCoreStream = zt::core::filesys::Stream::Create(maxRequests + 3, bytes + buffersOffset + i * bufferBytes,
                                                             int32_t(bufferBytes), 0, nullptr, nullptr, 0);
        if (!desc.pZtCoreStream) {
            pool->DestroyStreams();
            pool->~StreamPool();
            allocator->Free(block, 0);
            return nullptr;
        }
    }
    sInstanceList.Push(&pool->mListNode);
    return pool;
}

StreamPool* StreamPool::GetInstance(uint32_t id) {
    for (ListDNode* node = sInstanceList.Head(); node; node = node->pnext)
        if (PoolOf(node)->mGuid == id) return PoolOf(node);
    return nullptr;
}

void StreamPool::AllocateStream(StreamDesc* desc, float priority, StreamLostCallback callback, void* context) {
    ++desc->refCount;
    desc->allocated = 1;
    desc->priority = priority;
    desc->pStreamLostCallback = callback;
    desc->pStreamLostContext = context;
    desc->timeStamp = mpSystem->mSystemTime;
}

StreamDesc* StreamPool::AcquireStream(float priority, StreamLostCallback callback, void* context) {
    if (mFlags) return nullptr;  // being released
    if (context)
        for (uint32_t i = 0; i < mNumStreams; ++i)
            if (mpStreamDesc[i].allocated && mpStreamDesc[i].pStreamLostContext == context) {
                ++mpStreamDesc[i].refCount;
                return &mpStreamDesc[i];
            }
    for (uint32_t i = 0; i < mNumStreams; ++i)
        if (!mpStreamDesc[i].allocated) {
            AllocateStream(&mpStreamDesc[i], priority, callback, context);
            return &mpStreamDesc[i];
        }
    // The victim: the lowest priority below the request; among equals, the earliest acquired.
    StreamDesc* victim = nullptr;
    float lowest = priority;
    double earliest = 0.0;
    for (uint32_t i = 0; i < mNumStreams; ++i) {
        StreamDesc& d = mpStreamDesc[i];
        if (d.priority < lowest || (victim && d.priority == lowest && d.timeStamp < earliest)) {
            victim = &d;
            lowest = d.priority;
            earliest = d.timeStamp;
        }
    }
    if (!victim || victim->priority >= kUnrobbablePriority) return nullptr;
    if (victim->pStreamLostCallback) victim->pStreamLostCallback(victim->pStreamLostContext);
    victim->refCount = 0;
    victim->pZtCoreStream->Kill();
    AllocateStream(victim, priority, callback, context);
    return victim;
}

void StreamPool::ReleaseStream(StreamDesc* handle) {
    if (!handle || handle->refCount <= 0) return;
    if (--handle->refCount == 0) {
        handle->pZtCoreStream->Kill();
        handle->allocated = 0;
    }
}

bool StreamPool::Release() {
    auto* record = static_cast<Command*>(mpSystem->GetCommandSlot(sizeof(Command)));
    if (!record) return false;
    mFlags |= kReleaseRequested;
    *record = Command{&ReleaseHandler, this};
    return true;
}

uint32_t StreamPool::ReleaseHandler(Command* record) {
    auto* pool = static_cast<StreamPool*>(record->pObject);
    if (pool->mFlags & kReleaseHandled) return sizeof(Command);
    for (uint32_t i = 0; i < pool->mNumStreams; ++i) {
        StreamDesc& d = pool->mpStreamDesc[i];
        if (d.allocated && d.pStreamLostCallback) d.pStreamLostCallback(d.pStreamLostContext);
    }
    pool->mpSystem->AddRef();
    pool->mFlags |= kReleaseHandled;
    // Without room for the timer the pool finishes from the command buffer instead: the system
    // keeps its reference until then, so its own release waits for the pool either way.
    if (pool->mpSystem->mTimerManager.AddTimer(&pool->mTimerHandle, &ZtacTimerClient, pool, "StreamPool Release",
                                               TIMERSTAGE_BEFOREMIXER, TIMERVISIBILITY_HIDDEN) != 0)
        FinishHandler(record);
    return sizeof(Command);
}

uint32_t StreamPool::FinishHandler(Command* record) {
    auto* pool = static_cast<StreamPool*>(record->pObject);
    if (!pool->Finish()) {
        // A read still runs: asked again next pass (a record reserved during the walk runs then).
        if (auto* again = static_cast<Command*>(pool->mpSystem->GetCommandSlot(sizeof(Command))))
            *again = Command{&FinishHandler, pool};
    }
    return sizeof(Command);
}

void StreamPool::DestroyStreams() {
    for (uint32_t i = 0; i < mNumStreams; ++i)
        if (mpStreamDesc[i].pZtCoreStream) {
            mpStreamDesc[i].pZtCoreStream->Destroy();
            mpStreamDesc[i].pZtCoreStream = nullptr;
        }
}

void StreamPool::ZtacTimerClient(void* context, float) { static_cast<StreamPool*>(context)->Finish(); }

bool StreamPool::Finish() {
    for (uint32_t i = 0; i < mNumStreams; ++i) {
        mpStreamDesc[i].pZtCoreStream->Kill();
        if (mpStreamDesc[i].pZtCoreStream->GetState() != 0) return false;  // a read still runs
    }
    System* system = mpSystem;
    Qe::Allocator::ICoreAllocator* allocator = mpAllocator;
    DestroyStreams();
    sInstanceList.Remove(&mListNode);
    system->mTimerManager.RemoveTimer(&mTimerHandle);  // deferred when this is the running timer; none: nothing
    system->DecRef();
    this->~StreamPool();
    allocator->Free(this, 0);
    return true;
}

}  // namespace zt::audio::core
