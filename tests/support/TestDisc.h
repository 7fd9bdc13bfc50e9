#pragma once
// A fixture disc with the file system on it: the drive pointed at a folder below this binary's
// disc folder, the file-system manager on the default allocator and, if asked, the file loader.
// Binaries bring it up once; the first mount registers `TestDiscEnvironment`, which takes it down
// at the end (a binary may register it too: taking down twice does nothing).

#include <gtest/gtest.h>

#include <string_view>

namespace corvalo::test {

// Points the drive at DiscPath()/folder (made if missing) and brings up the drive and the
// file-system manager; `withLoader` also makes the file loader singleton. False if that fails.
// Not from a test environment's SetUp: the first mount adds an environment of its own.
bool MountTestDisc(std::string_view folder, bool withLoader = true);

// Takes down the file loader singleton (if any) and the file-system manager.
void UnmountTestDisc();

class TestDiscEnvironment : public ::testing::Environment {
public:
    void TearDown() override { UnmountTestDisc(); }
};

}  // namespace corvalo::test
