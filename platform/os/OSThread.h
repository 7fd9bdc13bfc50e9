#pragma once
// Threads and thread queues.

#include "platform/os/OSTypes.h"

namespace platform::os::detail { struct HostThread; }

struct OSThread;

struct OSThreadQueue {
    OSThread* head;
    OSThread* tail;
};

using OSThreadFunc = void* (*)(void* param);

enum : uint16_t {
    OS_THREAD_STATE_EXITED = 0,   // never created, or joined/detached and gone
    OS_THREAD_STATE_READY = 1,    // created, not yet resumed
    OS_THREAD_STATE_RUNNING = 2,
    OS_THREAD_STATE_WAITING = 4,  // blocked in a platform wait
    OS_THREAD_STATE_MORIBUND = 8, // ended, waiting to be joined
};

enum : uint16_t { OS_THREAD_ATTR_DETACH = 0x0001 };

inline constexpr OSPriority OS_PRIORITY_MIN = 31;
inline constexpr OSPriority OS_PRIORITY_MAX = 0;

// Host threads get at least this much stack whatever the caller asked for.
inline constexpr uint32_t kOSHostMinStackSize = 512 * 1024;

// The control block lives in the caller's memory; the platform keeps its host side apart.
struct OSThread {
    platform::os::detail::HostThread* host;  // kernel lock
    OSThread* queueNext;                      // link while sleeping on a thread queue
    OSThread* queuePrev;
    OSThreadQueue* queue;                     // queue slept on, or null
    OSThreadQueue joinQueue;
    void* stackTop;                           // as given; host code runs on a host stack
    uint32_t stackSize;                       // as given (the console's 4 KiB to 64 KiB)
    OSPriority priority;
    OSPriority basePriority;
    uint16_t state;
    uint16_t attr;
    int32_t suspend;                          // resumes needed before it runs
    void* val;                                // the function's result
};

bool OSCreateThread(OSThread* thread, OSThreadFunc func, void* param, void* stackTop, uint32_t stackSize,
                    OSPriority priority, uint16_t attr);
int32_t OSResumeThread(OSThread* thread);  // returns the previous suspend count
bool OSJoinThread(OSThread* thread, void** val);  // false for a detached thread
void OSDetachThread(OSThread* thread);
bool OSIsThreadTerminated(OSThread* thread);
[[noreturn]] void OSExitThread(void* val);
OSThread* OSGetCurrentThread();
bool OSSetThreadPriority(OSThread* thread, OSPriority priority);
OSPriority OSGetThreadPriority(OSThread* thread);
void OSYieldThread();
void OSSleepTicks(OSTime ticks);

void OSInitThreadQueue(OSThreadQueue* queue);
void OSSleepThread(OSThreadQueue* queue);   // until OSWakeupThread on the queue
void OSWakeupThread(OSThreadQueue* queue);  // wakes every thread sleeping on it
