#include "code/fe/IncomingCallManager.h"

#include <cstdlib>

namespace Vyk::FE {

eIncomingCalls IncomingCallManager::GetCallId(const char* code) {
    if (!code || *code < '0' || *code > '9') return eIncomingCalls_Unknown;
    char* end = nullptr;
    const long id = std::strtol(code, &end, 10);
    if (*end != '\0' || id < 0 || id >= eIncomingCalls_Count) return eIncomingCalls_Unknown;
    return eIncomingCalls(id);
}

void IncomingCallManager::MarkCallNotRung(eIncomingCalls call) {
    if (call >= 0 && call < eIncomingCalls_Count) sRinging.push_back(call);
}

void IncomingCallManager::StartCommenting(eIncomingCalls call, bool) { sComments.push_back(call); }

void IncomingCallManager::Reset() {
    sRinging.clear();
    sComments.clear();
}

}  // namespace Vyk::FE
