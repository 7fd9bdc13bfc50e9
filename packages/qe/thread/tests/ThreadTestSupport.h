#pragma once
// Helpers the thread library's tests share.

#include <gtest/gtest.h>

#include <atomic>

#include "platform/os/OSThread.h"
#include "thread/ThreadTypes.h"

namespace qethread_test {

// Waits (polling the thread clock) until the thread sits in a platform wait, so that a test can
// act while it is known to be blocked. False if that does not happen within a generous bound.
inline bool WaitUntilBlocked(Qe::Thread::ThreadId id) {
    for (int i = 0; i < 5000; ++i) {
        uint16_t state = std::atomic_ref<uint16_t>(id->state).load();
        if (state == OS_THREAD_STATE_WAITING) return true;
        Qe::Thread::ThreadSleep(1);
    }
    return false;
}

// Polls until `done()` holds, with the same bound.
template <typename F>
bool WaitUntil(F done) {
    for (int i = 0; i < 5000; ++i) {
        if (done()) return true;
        Qe::Thread::ThreadSleep(1);
    }
    return done();
}

}  // namespace qethread_test
