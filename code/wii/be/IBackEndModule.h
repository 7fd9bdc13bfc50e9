#pragma once
// The base of every back-end module: its slot number and the thread that built it. The manager
// calls Init and Purge; the modules that take messages register their handlers in InitHandlers,
// once each time a simulation starts.
//
// Indices that reach a module from the front end, scripts, messages or saves are checked: a bad
// one is refused (a setter writes nothing), reported once per module, and a getter answers the
// field's reset value.

#include <atomic>
#include <cstdint>

#include "thread/ThreadTypes.h"

namespace Vyk::BE {

enum eBE_MODULE : int32_t {
    eBE_MODULE_Game = 0,
    eBE_MODULE_Players = 1,
    eBE_MODULE_Tricks = 2,
    eBE_MODULE_Unlockables = 3,
    eBE_MODULE_Empty4 = 4,  // always null
    eBE_MODULE_CAC = 5,
    eBE_MODULE_Profile = 6,
    eBE_MODULE_Empty7 = 7,  // always null
    eBE_MODULE_Replay = 8,
    eBE_MODULE_LogBook = 9,
    eBE_MODULE_Stats = 10,
    eBE_MODULE_Wipeout = 11,
    eBE_MODULE_Movable = 12,
    eBE_MODULE_Screenshot = 13,
    eBE_MODULE_Total = 14,
};

// True when lo <= value <= hi. Otherwise reports `what` with the value, the first time only for
// this `reported` flag, and answers false.
bool IndexInRange(int32_t value, int32_t lo, int32_t hi, const char* what, std::atomic<bool>& reported);

class IBackEndModule {
public:
    explicit IBackEndModule(uint32_t interfaceIndex)
        : mInterfaceIndex(interfaceIndex), mLastThreadId(Qe::Thread::GetThreadId()) {}
    virtual ~IBackEndModule() = default;
    IBackEndModule(const IBackEndModule&) = delete;
    IBackEndModule& operator=(const IBackEndModule&) = delete;

    virtual void Init() = 0;
    virtual void Purge() = 0;
    virtual void SimUpdate() {}
    virtual void RenderUpdate() {}
    virtual void InitHandlers() {}

    uint32_t mInterfaceIndex;
    Qe::Thread::ThreadId mLastThreadId;

protected:
    // IndexInRange with this module's one report flag.
    bool CheckIndex(int32_t value, int32_t lo, int32_t hi, const char* what) const {
        return IndexInRange(value, lo, hi, what, mReportedBadIndex);
    }

private:
    mutable std::atomic<bool> mReportedBadIndex{false};  // any thread may report
};

}  // namespace Vyk::BE
