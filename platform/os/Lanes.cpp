// A program built with AVX2 lanes (CORVALO_LANES) stops with a message on a processor without
// them, instead of dying at the first wide instruction. This file is compiled without AVX, and
// its check runs before the program's other static constructors, which may use the lanes.

#include "platform/os/Host.h"

#include <unistd.h>

#include "platform/os/BuildLanes.h"

namespace platform::os {

bool HostHasBuildLanes() {
#if CORVALO_BUILT_WITH_AVX2
    return CorvaloCpuHasAvx2Lanes() != 0;
#else
    return true;
#endif
}

namespace {

[[gnu::constructor(101)]] void StopWithoutBuildLanes() {
    if (HostHasBuildLanes()) return;
    static const char kText[] =
        "This program was built for processors with AVX2, BMI2, POPCNT and LZCNT, and this one lacks "
        "some of them: build it here again, or configure with -DCORVALO_LANES=sse2 for any x86-64.\n";
    [[maybe_unused]] ssize_t n = write(2, kText, sizeof kText - 1);
    _exit(70);
}

}  // namespace

}  // namespace platform::os
