#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/os/Kernel.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSThread.h"

using namespace platform::os::detail;

namespace {

std::atomic<uint32_t> gStartLagMicroseconds{0};

struct ThreadExit {
    void* val;
};

void* ThreadStart(void* arg) {
    auto* h = static_cast<HostThread*>(arg);
    SetCurrent(h);
    {
        std::unique_lock<std::mutex> lk(K().lock);
        while (h->os->suspend > 0) h->cv.wait(lk);
        MarkRunLocked(h);
    }
    if (const uint32_t lag = gStartLagMicroseconds.load()) std::this_thread::sleep_for(std::chrono::microseconds(lag));
    void* result = nullptr;
    try {
        result = h->func(h->param);
    } catch (const ThreadExit& e) {
        result = e.val;
    }
    std::lock_guard<std::mutex> lk(K().lock);
    Kernel& k = K();
    OSThread* t = h->os;
    t->val = result;
    h->finished = true;
    --k.running;
    ++k.progress;
    ClearOverdueLocked(h);
    SettleLocked(h);
    NotifyMainIfIdleLocked();
    UnlinkThreadLocked(h);
    if (h->detachedHost) {
        // Nobody will join: the record goes now, and the control block is never touched again.
        t->state = OS_THREAD_STATE_EXITED;
        t->host = nullptr;
        delete h;
    } else {
        t->state = OS_THREAD_STATE_MORIBUND;
        WakeQueueLocked(&t->joinQueue);
    }
    SetCurrent(nullptr);
    return nullptr;
}

}  // namespace

namespace platform::os {
void SetThreadStartLag(uint32_t microseconds) { gStartLagMicroseconds.store(microseconds); }
}  // namespace platform::os

bool OSCreateThread(OSThread* thread, OSThreadFunc func, void* param, void* stackTop, uint32_t stackSize,
                    OSPriority priority, uint16_t attr) {
    if (!thread || !func || priority < OS_PRIORITY_MAX || priority > OS_PRIORITY_MIN) return false;
    *thread = OSThread{};
    thread->stackTop = stackTop;
    thread->stackSize = stackSize;
    thread->priority = thread->basePriority = priority;
    thread->attr = attr;
    thread->suspend = 1;
    thread->state = OS_THREAD_STATE_READY;
    OSInitThreadQueue(&thread->joinQueue);

    auto* h = new HostThread;
    h->os = thread;
    h->counted = true;
    h->blocked = true;  // until resumed
    h->func = func;
    h->param = param;

    pthread_attr_t pattr;
    pthread_attr_init(&pattr);
    size_t hostStack = std::max<size_t>(kOSHostMinStackSize, (size_t(stackSize) + 4095) & ~size_t(4095));
    pthread_attr_setstacksize(&pattr, hostStack);
    std::lock_guard<std::mutex> lk(K().lock);
    int rc = pthread_create(&h->handle, &pattr, ThreadStart, h);
    pthread_attr_destroy(&pattr);
    if (rc != 0) {
        delete h;
        thread->state = OS_THREAD_STATE_EXITED;
        return false;
    }
    if (attr & OS_THREAD_ATTR_DETACH) {
        pthread_detach(h->handle);
        h->detachedHost = true;
    }
    thread->host = h;
    LinkThreadLocked(h);
    return true;
}

int32_t OSResumeThread(OSThread* thread) {
    std::lock_guard<std::mutex> lk(K().lock);
    HostThread* h = thread->host;
    int32_t previous = thread->suspend;
    if (!h || previous <= 0) return previous;
    if (--thread->suspend == 0 && thread->state == OS_THREAD_STATE_READY) {
        thread->state = OS_THREAD_STATE_RUNNING;
        MakeRunnableLocked(h);
    }
    return previous;
}

bool OSJoinThread(OSThread* thread, void** val) {
    KernelCall call;
    for (;;) {
        HostThread* h = thread->host;
        if (!h || h->detachedHost) return false;
        if (thread->state == OS_THREAD_STATE_MORIBUND) {
            thread->host = nullptr;
            thread->state = OS_THREAD_STATE_EXITED;
            if (val) *val = thread->val;
            call.lock().unlock();
            pthread_join(h->handle, nullptr);
            delete h;
            return true;
        }
        BlockLocked(call.lock(), call.self(), &thread->joinQueue, kNoDeadline);
    }
}

void OSDetachThread(OSThread* thread) {
    std::unique_lock<std::mutex> lk(K().lock);
    HostThread* h = thread->host;
    if (!h || h->detachedHost) return;
    thread->attr |= OS_THREAD_ATTR_DETACH;
    if (thread->state == OS_THREAD_STATE_MORIBUND) {
        thread->host = nullptr;
        thread->state = OS_THREAD_STATE_EXITED;
        lk.unlock();
        pthread_join(h->handle, nullptr);
        delete h;
        return;
    }
    pthread_detach(h->handle);
    h->detachedHost = true;
}

bool OSIsThreadTerminated(OSThread* thread) {
    std::lock_guard<std::mutex> lk(K().lock);
    return thread->state == OS_THREAD_STATE_MORIBUND || thread->state == OS_THREAD_STATE_EXITED;
}

void OSExitThread(void* val) {
    HostThread* self = Current();
    if (!self->counted || !self->func)
        OSPanic(__FILE__, __LINE__, "OSExitThread on a thread the platform did not start");
    throw ThreadExit{val};
}

OSThread* OSGetCurrentThread() { return Current()->os; }

bool OSSetThreadPriority(OSThread* thread, OSPriority priority) {
    if (priority < OS_PRIORITY_MAX || priority > OS_PRIORITY_MIN) return false;
    std::lock_guard<std::mutex> lk(K().lock);
    // Recorded only: host threads run in parallel whatever their priority.
    thread->priority = thread->basePriority = priority;
    return true;
}

OSPriority OSGetThreadPriority(OSThread* thread) {
    std::lock_guard<std::mutex> lk(K().lock);
    return thread->priority;
}

void OSYieldThread() { YieldCurrent(); }

void OSSleepTicks(OSTime ticks) {
    if (ticks <= 0) {
        YieldCurrent();
        return;
    }
    KernelCall call;
    BlockLocked(call.lock(), call.self(), nullptr, NowLocked() + ticks);
}

void OSInitThreadQueue(OSThreadQueue* queue) { queue->head = queue->tail = nullptr; }

void OSSleepThread(OSThreadQueue* queue) {
    KernelCall call;
    BlockLocked(call.lock(), call.self(), queue, kNoDeadline);
}

void OSWakeupThread(OSThreadQueue* queue) {
    std::lock_guard<std::mutex> lk(K().lock);
    WakeQueueLocked(queue);
}
