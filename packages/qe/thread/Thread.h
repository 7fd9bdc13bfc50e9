#pragma once
// The thread wrapper every thread of the system is started through. A Thread is one pointer to a
// shared record that both the Thread object and the running thread hold a reference to; the
// record keeps the thread's status and result until both have let go.

#include <cstddef>
#include <cstdint>

#include "thread/ThreadTypes.h"

namespace Qe::Allocator {
class ICoreAllocator;
}

namespace Qe::Thread {

inline constexpr uint32_t kDefaultStackSize = 16384;      // default ThreadParameters
inline constexpr uint32_t kMinimalStackSize = 8192;       // no parameters, or a size of 0
inline constexpr int32_t kProcessorAny = -1;
inline constexpr size_t kThreadNameSize = 32;             // 31 characters and the terminator
inline constexpr int32_t kThreadRecordPoolSize = 32;

struct ThreadParameters {
    void* mpStack = nullptr;                    // caller's stack memory, or null to have one allocated
    uint32_t mnStackSize = kDefaultStackSize;   // bytes
    int32_t mnPriority = kThreadPriorityDefault;
    int32_t mnProcessor = kProcessorAny;        // not used on this machine
    bool mbSuspended = false;                   // not used: threads always start running
    const char* mpName = "";
};

class IRunnable {
public:
    virtual ~IRunnable() = default;
    virtual int32_t Run(void* pContext) = 0;
};

using RunnableFunction = int32_t (*)(void* pContext);
// Runners through which a thread's entry is called, when one is given to Begin.
using RunnableFunctionUserWrapper = int32_t (*)(RunnableFunction pFunction, void* pContext);
using RunnableClassUserWrapper = int32_t (*)(IRunnable* pRunnable, void* pContext);

struct QeThreadDynamicData;

struct QeThreadData {
    QeThreadDynamicData* mpData = nullptr;
};

class Thread {
public:
    enum Status : int32_t { kStatusNone = 0, kStatusRunning = 1, kStatusEnded = 2 };

    Thread() = default;
    ~Thread();  // lets go of the record; a running thread keeps running
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Each starts a new thread and returns its id, or null when it cannot be started.
    ThreadId Begin(RunnableFunction pFunction, void* pContext = nullptr, const ThreadParameters* pParameters = nullptr,
                   RunnableFunctionUserWrapper pUserWrapper = nullptr);
    ThreadId Begin(IRunnable* pRunnable, void* pContext = nullptr, const ThreadParameters* pParameters = nullptr,
                   RunnableClassUserWrapper pUserWrapper = nullptr);
    // The stack comes from `pAllocator` (the default allocator when null) with the given flags.
    ThreadId BeginWithAllocator(RunnableFunction pFunction, void* pContext, const ThreadParameters* pParameters,
                                Qe::Allocator::ICoreAllocator* pAllocator, unsigned int allocationFlags,
                                RunnableFunctionUserWrapper pUserWrapper = nullptr);

    int32_t WaitForEnd(ThreadTime deadline = kTimeoutNone, int32_t* pThreadReturnValue = nullptr);  // the status
    int32_t GetStatus(int32_t* pThreadReturnValue = nullptr) const;  // fills the result once ended
    ThreadId GetId() const;                  // null when there is no thread
    bool SetPriority(int32_t priority);      // false when there is no thread
    const char* GetName() const;             // "" before the first Begin

    static RunnableFunctionUserWrapper GetGlobalRunnableFunctionUserWrapper();
    static RunnableClassUserWrapper GetGlobalRunnableClassUserWrapper();
    static RunnableFunctionUserWrapper sGlobalRunnableFunctionUserWrapper;  // null: nothing sets it
    static RunnableClassUserWrapper sGlobalRunnableClassUserWrapper;

private:
    struct Start;
    ThreadId BeginInternal(const Start& start, const ThreadParameters* pParameters);
    QeThreadDynamicData* LoadRecord() const;

    QeThreadData mThreadData;
};

static_assert(sizeof(Thread) == sizeof(void*));

// Building Thread objects in memory the caller owns.
class ThreadFactory {
public:
    static size_t GetThreadSize();
    static Thread* ConstructThread(void* pMemory);
    static void DestructThread(Thread* pThread);  // runs the destructor; the memory stays the caller's
};

// A record whose last reference goes while its thread is still finishing is kept until the OS is
// done with that thread: its control block and stack live in the record. Such records are freed by
// the next Begin, or by this call, which returns how many it freed.
int32_t ReapFinishedThreadRecords();

struct ThreadRecordCounts {
    int32_t mnPoolInUse;       // of the fixed pool, including records awaiting the reaper
    int32_t mnHeapInUse;       // records taken from the heap because the pool was full
    int32_t mnAwaitingReaper;  // released records whose thread is still finishing
};
ThreadRecordCounts GetThreadRecordCounts();

}  // namespace Qe::Thread
