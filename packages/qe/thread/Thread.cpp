#include "thread/Thread.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>

#include "TwMalloc/ICoreAllocator.h"
#include "platform/os/OSThread.h"
#include "thread/AtomicInt.h"

namespace Qe::Thread {

// The shared record of one started thread.
struct QeThreadDynamicData {
    OSThread mOSThread{};  // first, so that the record's address is the thread's id
    std::atomic<ThreadId> mThreadId{kThreadIdInvalid};  // null before creation and after a full join
    std::atomic<int32_t> mnStatus{Thread::kStatusNone};
    int32_t mnReturnValue = 0;  // written before mnStatus becomes ended
    union {
        RunnableFunction mpFunction;
        IRunnable* mpRunnable;
    } mpStartEntry{nullptr};
    void* mpStartContext = nullptr;
    bool mbFunctionOrRunnable = true;  // true: mpFunction
    bool mbJoined = false;             // the owner's; read by the last releaser
    bool mbOSThreadCreated = false;    // set before the thread is resumed
    void* mpStack = nullptr;
    void* mpAllocatedStack = nullptr;
    union {
        RunnableFunctionUserWrapper mpFunctionWrapper;
        RunnableClassUserWrapper mpClassWrapper;
    } mpBeginThreadUserWrapper{nullptr};
    AtomicInt32 mnRefCount{0};
    char mName[kThreadNameSize] = {};
    bool mWasCustomAllocated = false;
    Qe::Allocator::ICoreAllocator* mAllocator = nullptr;  // where mpAllocatedStack goes back to
    QeThreadDynamicData* mpNextToReap = nullptr;          // interrupts disabled

    ~QeThreadDynamicData() {
        if (mpAllocatedStack && mAllocator) mAllocator->Free(mpAllocatedStack, 0);
    }

    void AddRef() { mnRefCount.Increment(); }
    void Release();
};

static_assert(offsetof(QeThreadDynamicData, mOSThread) == 0);

RunnableFunctionUserWrapper Thread::sGlobalRunnableFunctionUserWrapper = nullptr;
RunnableClassUserWrapper Thread::sGlobalRunnableClassUserWrapper = nullptr;

namespace {

alignas(QeThreadDynamicData) unsigned char gThreadDynamicData[kThreadRecordPoolSize][sizeof(QeThreadDynamicData)];
AtomicInt32 gThreadDynamicDataAllocated[kThreadRecordPoolSize];  // 0 free, 1 taken; zero in static storage
AtomicInt32 gHeapRecordCount;
QeThreadDynamicData* gRecordsToReap = nullptr;  // interrupts disabled

int32_t PoolIndexOf(const QeThreadDynamicData* record) {
    auto p = reinterpret_cast<const unsigned char*>(record);
    // The pool as one run of bytes, so that its end is formed within the array.
    const auto* begin = reinterpret_cast<const unsigned char*>(gThreadDynamicData);
    if (p < begin || p >= begin + sizeof gThreadDynamicData) return -1;
    return int32_t((p - begin) / sizeof(QeThreadDynamicData));
}

QeThreadDynamicData* AllocateRecord() {
    for (int32_t i = 0; i < kThreadRecordPoolSize; ++i)
        if (gThreadDynamicDataAllocated[i].SetValueConditional(1, 0)) return new (gThreadDynamicData[i]) QeThreadDynamicData;
    auto* record = new (std::nothrow) QeThreadDynamicData;
    if (record) gHeapRecordCount.Increment();
    return record;
}

void FreeRecord(QeThreadDynamicData* record) {
    int32_t index = PoolIndexOf(record);
    if (index >= 0) {
        record->~QeThreadDynamicData();
        gThreadDynamicDataAllocated[index].SetValue(0);
    } else {
        delete record;
        gHeapRecordCount.Decrement();
    }
}

void* RunnableFunctionInternal(void* pArgument) {
    auto* record = static_cast<QeThreadDynamicData*>(pArgument);
    record->mnStatus.store(Thread::kStatusRunning);
    void* context = record->mpStartContext;
    int32_t result;
    if (record->mbFunctionOrRunnable) {
        RunnableFunction function = record->mpStartEntry.mpFunction;
        RunnableFunctionUserWrapper wrapper = record->mpBeginThreadUserWrapper.mpFunctionWrapper;
        result = wrapper ? wrapper(function, context) : function(context);
    } else {
        IRunnable* runnable = record->mpStartEntry.mpRunnable;
        RunnableClassUserWrapper wrapper = record->mpBeginThreadUserWrapper.mpClassWrapper;
        result = wrapper ? wrapper(runnable, context) : runnable->Run(context);
    }
    record->mnReturnValue = result;
    record->mnStatus.store(Thread::kStatusEnded);
    record->Release();
    return reinterpret_cast<void*>(intptr_t(result));
}

}  // namespace

void QeThreadDynamicData::Release() {
    if (mnRefCount.Decrement() != 0) return;
    if (mbOSThreadCreated && !mbJoined) {
        OSDetachThread(&mOSThread);
        // The OS may still be finishing the thread inside this record (and, when the last
        // reference was the thread's own, running it): the reaper frees it once the OS is done.
        if (!OSIsThreadTerminated(&mOSThread)) {
            InterruptsDisabled section;
            mpNextToReap = gRecordsToReap;
            gRecordsToReap = this;
            return;
        }
    }
    FreeRecord(this);
}

int32_t ReapFinishedThreadRecords() {
    QeThreadDynamicData* finished = nullptr;
    {
        InterruptsDisabled section;
        for (QeThreadDynamicData** link = &gRecordsToReap; *link;) {
            QeThreadDynamicData* record = *link;
            if (OSIsThreadTerminated(&record->mOSThread)) {
                *link = record->mpNextToReap;
                record->mpNextToReap = finished;
                finished = record;
            } else {
                link = &record->mpNextToReap;
            }
        }
    }
    int32_t freed = 0;
    while (finished) {
        QeThreadDynamicData* next = finished->mpNextToReap;
        FreeRecord(finished);
        finished = next;
        ++freed;
    }
    return freed;
}

ThreadRecordCounts GetThreadRecordCounts() {
    ThreadRecordCounts counts{};
    for (auto& flag : gThreadDynamicDataAllocated) counts.mnPoolInUse += flag.GetValue();
    counts.mnHeapInUse = gHeapRecordCount.GetValue();
    InterruptsDisabled section;
    for (QeThreadDynamicData* r = gRecordsToReap; r; r = r->mpNextToReap) ++counts.mnAwaitingReaper;
    return counts;
}

struct Thread::Start {
    RunnableFunction mpFunction = nullptr;
    IRunnable* mpRunnable = nullptr;
    void* mpContext = nullptr;
    RunnableFunctionUserWrapper mpFunctionWrapper = nullptr;
    RunnableClassUserWrapper mpClassWrapper = nullptr;
    bool mbCustomAllocator = false;
    Qe::Allocator::ICoreAllocator* mpAllocator = nullptr;
    unsigned int mnAllocationFlags = 0;
};

Thread::~Thread() {
    if (mThreadData.mpData) mThreadData.mpData->Release();
}

QeThreadDynamicData* Thread::LoadRecord() const {
    // Another thread may be beginning this one while WaitForEnd polls for it.
    return std::atomic_ref<QeThreadDynamicData*>(const_cast<QeThreadDynamicData*&>(mThreadData.mpData)).load();
}

ThreadId Thread::Begin(RunnableFunction pFunction, void* pContext, const ThreadParameters* pParameters,
                       RunnableFunctionUserWrapper pUserWrapper) {
    Start start;
    start.mpFunction = pFunction;
    start.mpContext = pContext;
    start.mpFunctionWrapper = pUserWrapper;
    return BeginInternal(start, pParameters);
}

ThreadId Thread::Begin(IRunnable* pRunnable, void* pContext, const ThreadParameters* pParameters,
                       RunnableClassUserWrapper pUserWrapper) {
    Start start;
    start.mpRunnable = pRunnable;
    start.mpContext = pContext;
    start.mpClassWrapper = pUserWrapper;
    return BeginInternal(start, pParameters);
}

ThreadId Thread::BeginWithAllocator(RunnableFunction pFunction, void* pContext, const ThreadParameters* pParameters,
                                    Qe::Allocator::ICoreAllocator* pAllocator, unsigned int allocationFlags,
                                    RunnableFunctionUserWrapper pUserWrapper) {
    Start start;
    start.mpFunction = pFunction;
    start.mpContext = pContext;
    start.mpFunctionWrapper = pUserWrapper;
    start.mbCustomAllocator = true;
    start.mpAllocator = pAllocator;
    start.mnAllocationFlags = pAllocator ? allocationFlags : 0;
    return BeginInternal(start, pParameters);
}

ThreadId Thread::BeginInternal(const Start& start, const ThreadParameters* pParameters) {
    if (QeThreadDynamicData* old = LoadRecord()) {
        std::atomic_ref<QeThreadDynamicData*>(mThreadData.mpData).store(nullptr);
        old->Release();
    }
    ReapFinishedThreadRecords();
    if (!start.mpFunction && !start.mpRunnable) return kThreadIdInvalid;

    QeThreadDynamicData* record = AllocateRecord();
    if (!record) return kThreadIdInvalid;
    record->AddRef();  // the Thread object's
    record->AddRef();  // the running thread's

    record->mbFunctionOrRunnable = start.mpFunction != nullptr;
    if (record->mbFunctionOrRunnable) {
        record->mpStartEntry.mpFunction = start.mpFunction;
        record->mpBeginThreadUserWrapper.mpFunctionWrapper = start.mpFunctionWrapper;
    } else {
        record->mpStartEntry.mpRunnable = start.mpRunnable;
        record->mpBeginThreadUserWrapper.mpClassWrapper = start.mpClassWrapper;
    }
    record->mpStartContext = start.mpContext;
    if (pParameters && pParameters->mpName) {
        std::strncpy(record->mName, pParameters->mpName, kThreadNameSize - 1);
        record->mName[kThreadNameSize - 1] = '\0';
    }

    uint32_t stackSize = pParameters ? pParameters->mnStackSize : 0;
    if (stackSize == 0 || int32_t(stackSize) < 0) stackSize = kMinimalStackSize;

    auto fail = [&] {
        record->Release();
        record->Release();
        return kThreadIdInvalid;
    };

    uint8_t* base;
    if (pParameters && pParameters->mpStack) {
        base = static_cast<uint8_t*>(pParameters->mpStack);  // the caller's: never freed here
    } else {
        Qe::Allocator::ICoreAllocator* allocator = start.mpAllocator;
        if (!allocator) allocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        base = static_cast<uint8_t*>(allocator->Alloc(size_t(stackSize) + 16, "ThreadStack", start.mnAllocationFlags));
        if (!base) return fail();
        record->mpAllocatedStack = base;
        record->mWasCustomAllocated = start.mbCustomAllocator;
        record->mAllocator = allocator;
    }
    record->mpStack = base;

    // The OS takes the top of the stack, 16-byte aligned.
    uintptr_t end = reinterpret_cast<uintptr_t>(base) + stackSize;
    void* top = reinterpret_cast<void*>(end & ~uintptr_t(15));
    uint32_t usableSize = stackSize - uint32_t(end % 16);
    OSPriority priority = pParameters ? ToOSPriority(pParameters->mnPriority) : OS_PRIORITY_MAX;

    if (!OSCreateThread(&record->mOSThread, RunnableFunctionInternal, record, top, usableSize, priority, 0))
        return fail();
    record->mbOSThreadCreated = true;
    ThreadId id = &record->mOSThread;
    record->mThreadId.store(id);
    std::atomic_ref<QeThreadDynamicData*>(mThreadData.mpData).store(record);
    OSResumeThread(&record->mOSThread);
    return id;
}

int32_t Thread::WaitForEnd(ThreadTime deadline, int32_t* pThreadReturnValue) {
    QeThreadDynamicData* record = LoadRecord();
    if (!record) {
        // Never begun: another thread may begin it while we wait.
        for (;;) {
            record = LoadRecord();
            if (record && record->mThreadId.load() != kThreadIdInvalid) break;
            if (deadline == kTimeoutImmediate || GetThreadTime() >= deadline) break;
            ThreadSleep(1);
        }
        return record ? WaitForEnd(deadline, nullptr) : int32_t(kStatusNone);
    }

    if (record->mThreadId.load() == kThreadIdInvalid) {
        if (pThreadReturnValue) *pThreadReturnValue = record->mnReturnValue;
        return kStatusEnded;
    }

    if (deadline == kTimeoutNone) {
        if (!record->mbJoined) {
            OSJoinThread(&record->mOSThread, nullptr);
            record->mbJoined = true;
        }
        record->mThreadId.store(kThreadIdInvalid);
        record->mnStatus.store(kStatusEnded);
        if (pThreadReturnValue) *pThreadReturnValue = record->mnReturnValue;
        return kStatusEnded;
    }

    int32_t status = GetStatus();
    while (status != kStatusEnded && deadline != kTimeoutImmediate && GetThreadTime() < deadline) {
        ThreadSleep(1);
        status = GetStatus();
    }
    if (status == kStatusEnded && !record->mbJoined) {
        OSJoinThread(&record->mOSThread, nullptr);
        record->mbJoined = true;
    }
    return status;
}

int32_t Thread::GetStatus(int32_t* pThreadReturnValue) const {
    QeThreadDynamicData* record = LoadRecord();
    if (!record) return kStatusNone;
    if (record->mThreadId.load() != kThreadIdInvalid && record->mnStatus.load() != kStatusEnded &&
        OSIsThreadTerminated(&record->mOSThread))
        record->mnStatus.store(kStatusEnded);
    int32_t status = record->mnStatus.load();
    if (pThreadReturnValue && status == kStatusEnded) *pThreadReturnValue = record->mnReturnValue;
    return status;
}

ThreadId Thread::GetId() const {
    QeThreadDynamicData* record = LoadRecord();
    return record ? record->mThreadId.load() : kThreadIdInvalid;
}

bool Thread::SetPriority(int32_t priority) {
    ThreadId id = GetId();
    return id != kThreadIdInvalid && OSSetThreadPriority(id, ToOSPriority(priority));
}

const char* Thread::GetName() const {
    QeThreadDynamicData* record = LoadRecord();
    return record ? record->mName : "";
}

RunnableFunctionUserWrapper Thread::GetGlobalRunnableFunctionUserWrapper() { return sGlobalRunnableFunctionUserWrapper; }
RunnableClassUserWrapper Thread::GetGlobalRunnableClassUserWrapper() { return sGlobalRunnableClassUserWrapper; }

size_t ThreadFactory::GetThreadSize() { return sizeof(Thread); }
Thread* ThreadFactory::ConstructThread(void* pMemory) { return new (pMemory) Thread; }
void ThreadFactory::DestructThread(Thread* pThread) { pThread->~Thread(); }

}  // namespace Qe::Thread
