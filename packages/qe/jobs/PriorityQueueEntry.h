#pragma once
// A queue slot's state in one 64-bit word, and the reference count that lets sleepers keep a
// finished slot from being collected. Every change is a compare-and-set with interrupts disabled.

#include <atomic>
#include <cstdint>

#include "jobs/JobTypes.h"
#include "thread/AtomicInt.h"

namespace Qe::Jobs::Detail {

struct PriorityQueueEntry {
    enum Status : uint64_t {
        kStatusReady = 0,
        kStatusRunning = 1,
        kStatusNotReady = 2,  // barriers still closed
        kStatusDone = 3,      // kept for waiters or profiling
        kStatusCollecting = 4,
    };
    static constexpr uint64_t kFree = ~uint64_t(0);
    static constexpr int kStatusShift = 61;
    static constexpr int kAffinityShift = 55;  // stored inverted: a set bit is a class not allowed
    static constexpr int kPriorityShift = 47;
    static constexpr uint64_t kIdMask = (uint64_t(1) << kPriorityShift) - 1;
    static constexpr uint64_t kStatusMask = uint64_t(7) << kStatusShift;
    static constexpr uint64_t kAffinityMask = uint64_t(63) << kAffinityShift;

    uint64_t mValue = kFree;  // only through Load and CompareAndSet

    static uint64_t Make(uint64_t status, uint32_t priority, uint32_t affinity, uint64_t id) {
        return (status << kStatusShift) | (uint64_t(~affinity & 63) << kAffinityShift) |
               (uint64_t(priority & 0xFF) << kPriorityShift) | (id & kIdMask);
    }
    static uint64_t StatusOf(uint64_t value) { return value >> kStatusShift; }
    static uint64_t WithStatus(uint64_t value, uint64_t status) {
        return (value & ~kStatusMask) | (status << kStatusShift);
    }
    static uint32_t AffinityOf(uint64_t value) { return uint32_t(~(value >> kAffinityShift) & 63); }
    static bool HoldsId(uint64_t value, uint64_t id) { return value != kFree && (value & kIdMask) == (id & kIdMask); }

    uint64_t Load() const { return std::atomic_ref<const uint64_t>(mValue).load(); }
    bool CompareAndSet(uint64_t expected, uint64_t desired) {
        Qe::Thread::InterruptsDisabled section;
        return std::atomic_ref<uint64_t>(mValue).compare_exchange_strong(expected, desired);
    }
};

struct ReferenceCount {
    uint32_t mCount = 0;  // only through the operations below

    uint32_t Get() const { return std::atomic_ref<const uint32_t>(mCount).load(); }
    void Set(uint32_t count) { std::atomic_ref<uint32_t>(mCount).store(count); }
    bool CompareAndSet(uint32_t expected, uint32_t desired) {
        Qe::Thread::InterruptsDisabled section;
        return std::atomic_ref<uint32_t>(mCount).compare_exchange_strong(expected, desired);
    }
    bool Increment() {  // fails once the count has reached 0: the slot is being collected
        for (;;) {
            uint32_t count = Get();
            if (count == 0) return false;
            if (CompareAndSet(count, count + 1)) return true;
        }
    }
    bool Decrement() {  // never takes the count below 1; the collector takes it from 1 to 0
        for (;;) {
            uint32_t count = Get();
            if (count <= 1) return false;
            if (CompareAndSet(count, count - 1)) return true;
        }
    }

    class AutoScope {
    public:
        explicit AutoScope(ReferenceCount& count) : mCount(count), mValid(count.Increment()) {}
        ~AutoScope() {
            if (mValid) mCount.Decrement();
        }
        AutoScope(const AutoScope&) = delete;
        AutoScope& operator=(const AutoScope&) = delete;
        bool Valid() const { return mValid; }

    private:
        ReferenceCount& mCount;
        bool mValid;
    };
};

}  // namespace Qe::Jobs::Detail
