#include "ztcore/Assert.h"

#include <atomic>

#include "platform/os/OSReport.h"

namespace zt::core {

namespace {

void DefaultHandler(const char* expression, const char* file, int line, const char* message) {
    OSReport("ASSERT %s:%d: %s %s\n", file, line, expression, message);
}

std::atomic<AssertHandler> gHandler{DefaultHandler};

}  // namespace

AssertHandler SetAssertHandler(AssertHandler handler) {
    return gHandler.exchange(handler ? handler : DefaultHandler);
}

void AssertFailed(const char* expression, const char* file, int line, const char* message) {
    gHandler.load()(expression, file, line, message ? message : "");
}

}  // namespace zt::core
