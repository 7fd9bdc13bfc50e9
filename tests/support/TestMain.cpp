#include <gtest/gtest.h>

namespace corvalo::test {
void RegisterPlatformEnvironment();
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    corvalo::test::RegisterPlatformEnvironment();
    return RUN_ALL_TESTS();
}
