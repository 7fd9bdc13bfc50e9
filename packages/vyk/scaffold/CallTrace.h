#pragma once
// One channel on which the application's services name the calls made on them, as
// "Class::Operation". Services that exist only as stand-ins report every call here, so that tests
// can follow the order in which the application drives them. No trace is installed in a run.
//
// Calls come from the main, load and timer threads: the installed function must be thread-safe.

namespace Vyk {

using CallTraceFunction = void (*)(const char* call);

void SetCallTrace(CallTraceFunction trace);  // null stops the trace
void CallTrace(const char* call);            // passes the call on when a trace is installed

}  // namespace Vyk
