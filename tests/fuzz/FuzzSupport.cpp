#include "tests/fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

#include "platform/os/Host.h"
#include "ztcore/Assert.h"

namespace corvalo::fuzz {

namespace {
void AbortOnAssertion(const char* expression, const char* file, int line, const char* message) {
    std::fprintf(stderr, "%s:%d: assertion %s %s\n", file, line, expression, message ? message : "");
    std::abort();
}
}  // namespace

void Platform() {
    static const bool up = [] {
        if (!platform::os::Init({platform::os::ClockMode::Virtual, 0})) std::abort();
        zt::core::SetAssertHandler(AbortOnAssertion);
        return true;
    }();
    (void)up;
}

}  // namespace corvalo::fuzz
