#pragma once
// The front end's incoming calls as the career uses them: a call's id from its code, queueing a
// call to ring, and the cameraman's comment at the end of a run of completion actions. The calls'
// table, ringing and the comment screens come with the front end; until then a code is its call
// id written in decimal (0-94, anything else is unknown), a call marked not rung waits in a queue,
// and each ask is kept for the callers that check it. Main thread.

#include <cstdint>
#include <vector>

namespace Vyk::FE {

enum eIncomingCalls : int32_t {
    eIncomingCalls_BoardSponsor = 26,
    eIncomingCalls_ShoeSponsor = 50,
    eIncomingCalls_Count = 95,
    eIncomingCalls_Unknown = 96,
};

class IncomingCallManager {
public:
    static eIncomingCalls GetCallId(const char* code);  // eIncomingCalls_Unknown for a code it does not know
    static void MarkCallNotRung(eIncomingCalls call);   // queues it to ring
    static void StartCommenting(eIncomingCalls call, bool forced);
    static bool HasPendingCall() { return !sRinging.empty(); }
    static bool HasCallToListen() { return false; }
    static void Reset();  // no call queued, no comment asked

    static inline std::vector<eIncomingCalls> sRinging;   // the queue, oldest first
    static inline std::vector<eIncomingCalls> sComments;  // the comments asked
};

}  // namespace Vyk::FE
