#pragma once
// The event system: eight queues of deferred events, each a fixed byte budget taken once at
// start-up. An event is an object written into a queue's buffer, optionally followed by a copy of
// some data; delivering it means running its destructor in place, after which its bytes are
// skipped. Work moves from the posting thread to the flushing one without any heap allocation.

#include <cstdint>

namespace EventSys {

class IAllocator {
public:
    virtual void* Alloc(uint32_t size, const char* tag) = 0;
    virtual void Free(void* block, uint32_t size, const char* tag) = 0;
    virtual ~IAllocator() = default;
};

class IComms {
public:
    virtual ~IComms() = default;
};

constexpr int kNumQueues = 8;

struct InitParameters {
    IAllocator* allocator = nullptr;
    IComms* comms = nullptr;
    uint32_t event_pool_sizes[kNumQueues] = {};
    int32_t sequencer_limit = 0;
    bool allow_messages = false;
    bool disable_dictionary = false;
};

// Base of everything queued. `fEventSize` is the distance in queue bytes to the next event: this
// event's rounded size plus the rounded size of anything embedded after it.
class Event {
public:
    virtual ~Event() = default;  // performs the event; the bytes belong to the queue
    virtual const Event* Print() const;
    virtual const char* GetEventName() const;

    // Memory for an event in queue `queue` (0 to 7), or null. Construct the event there at once.
    static void* Allocate(uint32_t size, int32_t queue);

    uint32_t fEventSize = 0;

protected:
    // Takes the rounded size of the block that Allocate handed out last.
    Event();
};

namespace Internal {

class Queue {
public:
    Queue(uint32_t bufferSize, const char* name, int32_t id);

    void* New(uint32_t size);  // null, after the overflow report, when it does not fit
    void* EmbedField(Event* event, const void* data, uint32_t size);
    bool Fits(uint32_t roundedSize) const;
    int32_t Pop();
    void Reset();
    void Print() const;
    void ReportOverflow() const;

    uint8_t* mMemoryBuffer = nullptr;
    uint8_t* mCreationPoint = nullptr;
    uint8_t* mDeletionPoint = nullptr;
    uint32_t mEventBufferSize = 0;
    const char* mName = nullptr;
    Event* mCurrentEvent = nullptr;
    Queue* mDependant = nullptr;
    int32_t mQueueID = 0;
};

extern Queue* Queues[kNumQueues];

constexpr uint32_t RoundUp16(uint32_t n) { return (n + 15u) & ~15u; }

}  // namespace Internal

// Starts the event system once; the queues, their buffers and the bus live for the program.
// False when an allocation failed (the system cannot run then).
bool Init(const InitParameters* parameters);
bool IsInitialised();
IAllocator* GetAllocator();

int32_t Pop(int32_t queue);    // 1 when an event was delivered, 0 when the queue was empty
int32_t Flush(int32_t queue);  // number of events delivered
void ClearQueues(int32_t queue);  // negative: all eight; pending events are dropped undelivered

// Every report of the event system goes through the print hook. The default discards the text;
// a sink may be installed (tests capture the overflow report with it). It must not block.
using PrintSink = void (*)(const char* text);
void SetPrintSink(PrintSink sink);
void EventSysUserNulPrint(const char* format, ...);

}  // namespace EventSys
