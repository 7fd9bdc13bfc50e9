#pragma once
// A result one thread makes and another polls for without a platform wait between them: the end
// of a file request, of a load, of a save command. The maker marks it as it makes it; the poller
// takes it in only once it is handed over (see platform::os::IsHandedOver), so the pass that first
// sees it is the same on any host, however the host ran the two threads. Under the real clock a
// result is handed over as it is made.
//
// The mark holds no value: the result itself (a status, a buffer, a count) lives beside it, written
// after Make and read once the mark says so. Every member may be called from any thread.

#include <atomic>
#include <cstdint>

namespace platform::os {

class HandOver {
public:
    void Reset();               // nothing made: a new request
    void Make();                // by the maker, before it publishes the result
    void MakeSeen();            // made where every look sees it at once (by the poller itself, or a wait saw it come)
    bool IsMade() const;        // made, handed over or not: for the maker, and to free what was never taken
    bool IsHandedOver() const;  // made, and any thread may take it now
    bool IsSeen() const;        // made, and the calling thread may take it now: handed over, or made on it
    bool IsHeldBack() const;    // made on another thread and not handed over yet: a look now finds it pending

private:
    // Stamp and maker are written before the flag and read after it.
    std::atomic<uint64_t> mStamp{0};  // 0: seen by every look
    std::atomic<const void*> mMaker{nullptr};
    std::atomic<bool> mMade{false};
};

}  // namespace platform::os
