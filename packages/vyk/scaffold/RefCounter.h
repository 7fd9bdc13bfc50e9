#pragma once
// Base of reference-counted objects. The count starts at 0 and changes with interrupts disabled;
// the Release that takes it from 1 to 0 deletes the object through its virtual destructor, so a
// class allocated elsewhere than the heap gives itself a matching operator delete.

#include <cstdint>

#include "thread/AtomicInt.h"

namespace Vyk {

class RefCounter {
public:
    RefCounter() : mRefCount(0) {}
    virtual ~RefCounter() = default;
    RefCounter(const RefCounter&) = delete;
    RefCounter& operator=(const RefCounter&) = delete;

    void AddRef() { mRefCount.Increment(); }
    void Release() {
        if (mRefCount.Decrement() == 0) delete this;
    }
    int32_t GetRefCount() const { return mRefCount.GetValue(); }

private:
    Qe::Thread::AtomicInt32 mRefCount;  // interrupts disabled
};

}  // namespace Vyk
