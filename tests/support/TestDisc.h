#pragma once
// A fixture disc with the file system on it: the drive pointed at a folder below this binary's
// disc folder, the file-system manager on the default allocator and, if asked, the file loader.
// Binaries bring it up once and register `TestDiscEnvironment` to take it down at the end.

#include <gtest/gtest.h>

#include <string_view>

namespace corvalo::test {

// Points the drive at DiscPath()/folder (made if missing) and brings up the drive and the
// file-system manager; `withLoader` also makes the file loader singleton. False if that fails.
bool MountTestDisc(std::string_view folder, bool withLoader = true);

// Takes down the file loader singleton (if any) and the file-system manager.
void UnmountTestDisc();

class TestDiscEnvironment : public ::testing::Environment {
public:
    void TearDown() override { UnmountTestDisc(); }
};

}  // namespace corvalo::test
