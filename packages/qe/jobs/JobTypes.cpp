#include "jobs/JobTypes.h"

#include <atomic>
#include <cstring>

#include "TwMalloc/ICoreAllocator.h"
#include "jobs/SchedulerBackend.h"
#include "platform/os/OSTime.h"
#include "thread/AtomicInt.h"

namespace Qe::Jobs {

namespace {
std::atomic<Qe::Allocator::ICoreAllocator*> gpAllocator{nullptr};
std::atomic<TimeoutCallback> gTimeoutCallback{nullptr};
constexpr float kWaitTimeoutSeconds = 8.0f;
}  // namespace

void SetAllocator(Qe::Allocator::ICoreAllocator* pAllocator) { gpAllocator.store(pAllocator); }

Qe::Allocator::ICoreAllocator* GetAllocator() {
    Qe::Allocator::ICoreAllocator* allocator = gpAllocator.load();
    return allocator ? allocator : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
}

void SetTimeoutCallback(TimeoutCallback callback) { gTimeoutCallback.store(callback); }
TimeoutCallback GetTimeoutCallback() { return gTimeoutCallback.load(); }

EntryPoint::EntryPoint() { SetDefaultSettings(); }

EntryPoint::EntryPoint(JobEnvironment environment, LocalJobFunction code, uint32_t) {
    SetDefaultSettings();
    SetCode(environment, code);
}

EntryPoint::EntryPoint(LocalJobFunction job) {
    SetDefaultSettings();
    SetCode(JOB_ENVIRONMENT_LOCAL, job);
}

void EntryPoint::SetDefaultSettings() {
    std::memset(mName, 0, sizeof mName);
    mPriority = JOB_PRIORITY_MEDIUM;
    mAffinity = JOB_AFFINITY_ANY;
    mEnvironment = JOB_ENVIRONMENT_LOCAL;
    mKernelSwap = SWAP_DEFAULT;
    mCodeRecycle = CODE_RECYCLE_DEFAULT;
    mBreakOnEntry = false;
    mAllowSleepOn = false;
    mLocalJob = nullptr;
}

void EntryPoint::SetCode(JobEnvironment environment, LocalJobFunction code) {
    mEnvironment = environment;
    if (environment == JOB_ENVIRONMENT_LOCAL) mLocalJob = code;
}

void EntryPoint::SetName(const char* pName) {
    std::memset(mName, 0, sizeof mName);
    if (!pName) return;
    std::strncpy(mName, pName, kEntryPointNameSize - 1);
}

Event Event::WriteValue(uint32_t* pLocation, uint32_t value, uint32_t* pDecrementer) {
    Event e;
    e.mType = kTypeWriteValue;
    e.mWriteValue = value;
    e.mWriteLocation = pLocation;
    e.mDecrementerLocation = pDecrementer;
    return e;
}

Event Event::WritePtrValue(uintptr_t* pLocation, uintptr_t value, uint32_t* pDecrementer) {
    Event e;
    e.mType = kTypeWritePtrValue;
    e.mWritePtrValue = value;
    e.mWritePtrLocation = pLocation;
    e.mDecrementerLocation = pDecrementer;
    return e;
}

Event Event::Call(Callback callback, void* pContext, uint32_t* pDecrementer) {
    Event e;
    e.mType = kTypeCallback;
    e.mCallback = callback;
    e.mContext = pContext;
    e.mDecrementerLocation = pDecrementer;
    return e;
}

void Event::Run() const {
    if (mDecrementerLocation) {
        Qe::Thread::InterruptsDisabled section;
        if (--*mDecrementerLocation != 0) return;
    }
    switch (mType) {
        case kTypeWriteValue:
            if (mWriteLocation) std::atomic_ref<uint32_t>(*mWriteLocation).store(mWriteValue);
            break;
        case kTypeCallback:
            if (mCallback) mCallback(mContext);
            break;
        case kTypeWritePtrValue:
            if (mWritePtrLocation) std::atomic_ref<uintptr_t>(*mWritePtrLocation).store(mWritePtrValue);
            break;
        default:
            break;
    }
}

bool JobInstanceHandle::AddEvent(const Event& event, When when) const {
    if (!mSchedulerBackend) {
        event.Run();  // no job to wait for
        return true;
    }
    return mSchedulerBackend->AddEvent(*this, event, when);
}

Event JobInstanceHandle::AddBarrier() const {
    if (!Valid()) return Event();
    return mSchedulerBackend->AddBarrier(*this);
}

bool JobInstanceHandle::WaitOn(WaitFunction pWaitFunction, void* pContext, int32_t sleepMs) const {
    uint64_t start = uint64_t(OSGetTime());
    while (Valid()) {
        if (mSchedulerBackend->IsDone(*this)) return true;
        if (mSchedulerBackend->GetCallingThreadMayRunJobsDeferred()) mSchedulerBackend->RunSingleJob(JOB_AFFINITY_ANY);
        if (!Detail::WaitOnYieldHelper(pWaitFunction, pContext, sleepMs, start, false)) return false;
    }
    return true;
}

namespace Detail {

float SecondsSince(uint64_t startTicks) {
    return float(double(uint64_t(OSGetTime()) - startTicks) * (1.0 / double(kOSTimerClock)));
}

bool WaitOnYieldHelper(WaitFunction pWaitFunction, void* pContext, int32_t sleepMs, uint64_t startTicks,
                       bool bSuppressTimeout) {
    WaitOnControl control = pWaitFunction ? pWaitFunction(pContext) : WAIT_ON_YIELD_THEN_CONTINUE;
    if (control == WAIT_ON_CANCEL) return false;
    if (sleepMs >= 0) Qe::Thread::ThreadSleep(Qe::Thread::ThreadTime(sleepMs));
    if (control == WAIT_ON_YIELD_THEN_CONTINUE) Qe::Thread::ThreadSleep(0);
    if (!bSuppressTimeout) {
        TimeoutCallback timeout = GetTimeoutCallback();
        float elapsed = SecondsSince(startTicks);
        if (elapsed > kWaitTimeoutSeconds && timeout && !timeout(elapsed)) return false;
    }
    return true;
}

}  // namespace Detail

}  // namespace Qe::Jobs
