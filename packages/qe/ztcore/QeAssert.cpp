#include "ztcore/QeAssert.h"

#include <atomic>

#include "ztcore/Assert.h"
#include "ztcore/Stdc.h"

namespace Qe::Assert {

namespace {

// Hands the failure to the engine's handler, so there is one place where assertions end up.
bool ForwardToEngineHandler(const char* expression, const char* file, int line, const char* /*function*/,
                            const char* format, va_list args) {
    char message[256];
    message[0] = '\0';
    if (format != nullptr) zt::core::stdc::Vsnprintf(message, sizeof message, format, args);
    zt::core::AssertFailed(expression, file, line, message);
    return true;
}

std::atomic<FailureCallback> gCallback{ForwardToEngineHandler};

}  // namespace

FailureCallback SetFailureCallback(FailureCallback handler) {
    return gCallback.exchange(handler ? handler : ForwardToEngineHandler);
}

FailureCallback GetFailureCallback() { return gCallback.load(); }

FailureCallback GetDefaultFailureCallback() { return ForwardToEngineHandler; }

bool Failure(const char* expression, const char* file, int line, const char* function, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool answer = gCallback.load()(expression, file, line, function, format, args);
    va_end(args);
    return answer;
}

}  // namespace Qe::Assert
