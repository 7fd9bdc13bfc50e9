#pragma once
// Integers shared between threads and interrupt handlers. Every access is one section with
// interrupts disabled, which on this machine is atomic against every thread and handler.

#include <cstdint>

#include "platform/os/OSInterrupts.h"

namespace Qe::Thread {

// Disables interrupts for its lifetime and puts the previous state back.
class InterruptsDisabled {
public:
    InterruptsDisabled() : mbWasEnabled(OSDisableInterrupts()) {}
    ~InterruptsDisabled() { OSRestoreInterrupts(mbWasEnabled); }
    InterruptsDisabled(const InterruptsDisabled&) = delete;
    InterruptsDisabled& operator=(const InterruptsDisabled&) = delete;

private:
    bool mbWasEnabled;
};

template <typename T>
class AtomicInt {
public:
    AtomicInt() = default;  // leaves the value unset (zero in static storage)
    explicit AtomicInt(T value) {
        InterruptsDisabled section;
        mValue = value;
    }
    AtomicInt(const AtomicInt&) = delete;
    AtomicInt& operator=(const AtomicInt&) = delete;

    T GetValue() const {
        InterruptsDisabled section;
        return mValue;
    }
    T SetValue(T value) {  // returns the value it replaced
        InterruptsDisabled section;
        T old = mValue;
        mValue = value;
        return old;
    }
    bool SetValueConditional(T value, T condition) {  // stores only when the value equals `condition`
        InterruptsDisabled section;
        if (mValue != condition) return false;
        mValue = value;
        return true;
    }
    T Add(T amount) {  // returns the new value
        InterruptsDisabled section;
        mValue = T(mValue + amount);
        return mValue;
    }
    T Increment() { return Add(T(1)); }
    T Decrement() { return Add(T(-1)); }

    operator T() const { return GetValue(); }
    T operator++() { return Increment(); }
    T operator--() { return Decrement(); }
    T operator++(int) { return T(Increment() - T(1)); }
    T operator--(int) { return T(Decrement() + T(1)); }
    T operator+=(T amount) { return Add(amount); }
    T operator-=(T amount) { return Add(T(-amount)); }

private:
    T mValue;  // interrupts disabled
};

using AtomicInt32 = AtomicInt<int32_t>;
using AtomicUint32 = AtomicInt<uint32_t>;
using AtomicUint64 = AtomicInt<uint64_t>;

}  // namespace Qe::Thread
