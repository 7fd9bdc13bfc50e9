#include "eventsys/EventSys.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "eventsys/Postrel.h"
#include "eventsys/EventData.h"
#include "eventsys/EventSequencer.h"
#include "ztcore/Stdc.h"

namespace EventSys {

namespace {

IAllocator* gAllocator = nullptr;
bool gInitialised = false;
PrintSink gPrintSink = nullptr;
// Set by Allocate and read by the constructor that follows at once. Per thread, because threads
// post to different queues at the same time under their own broadcasters' locks.
thread_local uint32_t gLastBlockSize = 0;
constexpr const char* kQueueName = "EventSys::Internal::Queue";

uint8_t* AlignUp16(uint8_t* p) {
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + 15u) & ~uintptr_t(15));
}

}  // namespace

namespace Internal {

Queue* Queues[kNumQueues] = {};

Queue::Queue(uint32_t bufferSize, const char* name, int32_t id)
    : mEventBufferSize(bufferSize), mName(name), mQueueID(id) {
    mMemoryBuffer = static_cast<uint8_t*>(gAllocator->Alloc(bufferSize, name));
    Reset();
}

void Queue::Reset() {
    mCreationPoint = mDeletionPoint = AlignUp16(mMemoryBuffer);
}

bool Queue::Fits(uint32_t roundedSize) const {
    // A block ending exactly at the end of the buffer is refused: the creation point always stays
    // inside the buffer.
    if (!mMemoryBuffer) return false;
    uintptr_t end = reinterpret_cast<uintptr_t>(mMemoryBuffer) + mEventBufferSize;
    uintptr_t at = reinterpret_cast<uintptr_t>(mCreationPoint);
    return at + roundedSize < end;
}

void Queue::ReportOverflow() const {
    EventSysUserNulPrint("Event Queue Memory Overflow. Queue #%d:\n", mQueueID);
    Print();
}

void* Queue::New(uint32_t size) {
    uint32_t rounded = RoundUp16(size);
    if (!Fits(rounded)) {
        ReportOverflow();
        return nullptr;
    }
    void* block = mCreationPoint;
    mCreationPoint += rounded;
    return block;
}

void* Queue::EmbedField(Event* event, const void* data, uint32_t size) {
    if (!event || !data || size == 0) return nullptr;
    uint32_t rounded = RoundUp16(size);
    if (!Fits(rounded)) {
        ReportOverflow();
        return nullptr;
    }
    void* copy = mCreationPoint;
    std::memcpy(copy, data, size);
    mCreationPoint += rounded;
    event->fEventSize += rounded;
    return copy;
}

int32_t Queue::Pop() {
    if (mDependant && mDependant->Pop()) return 1;
    if (mDeletionPoint >= mCreationPoint) return 0;
    Event* event = reinterpret_cast<Event*>(mDeletionPoint);
    mCurrentEvent = event;
    uint32_t size = event->fEventSize;  // the destructor ends the object's lifetime
    event->~Event();
    mDeletionPoint += size;
    mCurrentEvent = nullptr;
    if (mDeletionPoint == mCreationPoint) Reset();
    return 1;
}

void Queue::Print() const {
    EventSysUserNulPrint("Events int queue #%d:\n", mQueueID);
    const uint8_t* at = mDeletionPoint;
    while (at < mCreationPoint) {
        const Event* event = reinterpret_cast<const Event*>(at);
        const uint8_t* next = reinterpret_cast<const uint8_t*>(event->Print());
        if (next <= at) break;  // a corrupt size must not loop for ever
        at = next;
    }
}

}  // namespace Internal

Event::Event() : fEventSize(gLastBlockSize) {}

const Event* Event::Print() const {
    EventSysUserNulPrint("  %s (%u bytes)\n", GetEventName(), fEventSize);
    return reinterpret_cast<const Event*>(reinterpret_cast<const uint8_t*>(this) + fEventSize);
}

const char* Event::GetEventName() const { return "EventSys::Event"; }

void* Event::Allocate(uint32_t size, int32_t queue) {
    if (size == 0 || queue < 0 || queue >= kNumQueues || !Internal::Queues[queue]) return nullptr;
    void* block = Internal::Queues[queue]->New(size);
    if (block) gLastBlockSize = Internal::RoundUp16(size);
    return block;
}

bool Init(const InitParameters* parameters) {
    if (gInitialised || !parameters || !parameters->allocator) return false;
    gAllocator = parameters->allocator;
    for (int i = 0; i < kNumQueues; ++i) {
        void* memory = gAllocator->Alloc(sizeof(Internal::Queue), kQueueName);
        if (!memory) return false;
        auto* queue = new (memory) Internal::Queue(parameters->event_pool_sizes[i], kQueueName, i);
        if (!queue->mMemoryBuffer) return false;
        Internal::Queues[i] = queue;
    }
    ClearQueues(-1);
    Data::Init();
    if (parameters->sequencer_limit >= 1 &&
        !EventSequencer::Init(parameters->sequencer_limit, !parameters->disable_dictionary))
        return false;
    if (parameters->allow_messages && !Postrel::Init()) return false;
    gInitialised = true;
    return true;
}

bool IsInitialised() { return gInitialised; }
IAllocator* GetAllocator() { return gAllocator; }

int32_t Pop(int32_t queue) {
    if (queue < 0 || queue >= kNumQueues || !Internal::Queues[queue]) return 0;
    return Internal::Queues[queue]->Pop();
}

int32_t Flush(int32_t queue) {
    int32_t delivered = 0;
    while (Pop(queue)) ++delivered;
    return delivered;
}

void ClearQueues(int32_t queue) {
    for (int i = 0; i < kNumQueues; ++i) {
        if ((queue < 0 || queue == i) && Internal::Queues[i]) Internal::Queues[i]->Reset();
    }
}

void SetPrintSink(PrintSink sink) { gPrintSink = sink; }

void EventSysUserNulPrint(const char* format, ...) {
    if (!gPrintSink) return;
    char text[256];
    va_list args;
    va_start(args, format);
    zt::core::stdc::Vsnprintf(text, sizeof text, format, args);
    va_end(args);
    gPrintSink(text);
}

}  // namespace EventSys
