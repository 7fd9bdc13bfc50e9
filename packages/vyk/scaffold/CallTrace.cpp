#include "scaffold/CallTrace.h"

#include <atomic>

namespace Vyk {

namespace {
std::atomic<CallTraceFunction> sTrace{nullptr};
}  // namespace

void SetCallTrace(CallTraceFunction trace) { sTrace.store(trace); }

void CallTrace(const char* call) {
    if (CallTraceFunction trace = sTrace.load()) trace(call);
}

}  // namespace Vyk
