#pragma once
// A lock for very short sections: contenders yield the processor until it is free.

#include <cstdint>

#include "thread/AtomicInt.h"

namespace Qe::Thread {

class SpinLock {
public:
    SpinLock() : mAI(0) {}
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;

    void Lock();
    void Unlock() { mAI.SetValue(0); }

private:
    AtomicInt32 mAI;  // 0 free, 1 held
};

}  // namespace Qe::Thread
