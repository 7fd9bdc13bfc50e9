#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/desktop/HostLeaks.h"

namespace corvalo::test {
void RegisterPlatformEnvironment();
}

extern "C" const char* __lsan_default_suppressions() { return platform::desktop::kHostLibraryLeaks; }

int main(int argc, char** argv) {
    // Under ctest every binary has a scratch folder in the build: temporary files and folders go
    // there too, so a run leaves nothing behind in the system's temporary folder.
    if (const char* scratch = std::getenv("TEST_TMPDIR"); scratch && *scratch) setenv("TMPDIR", scratch, 1);
    ::testing::InitGoogleTest(&argc, argv);
    corvalo::test::RegisterPlatformEnvironment();
    return RUN_ALL_TESTS();
}
