#pragma once
// Render objects live in console memory: the fixture makes the resource allocator of the
// data tools (a heap over MEM2) the default, so objects built here are reachable by console
// address like those the game builds.

#include <gtest/gtest.h>

#include "renderengine_base/Resources.h"
#include "tools/arena/ArenaLoader.h"
#include "ztcore/ResourceAllocator.h"

namespace renderengine {

// The category allocator's last MEM2 heap takes the rest of MEM2 when it is first used. A test that
// only takes packet or render-category memory would otherwise leave nothing for the console
// storage of the tests after it in the same process, so every binary with this fixture takes the
// storage before its first test.
class ConsoleStorageFirst : public testing::Environment {
public:
    void SetUp() override { ASSERT_NE(corvalo::tools::arena::ConsoleStorage(), nullptr); }
};
[[maybe_unused]] inline testing::Environment* const gConsoleStorageFirst =
    testing::AddGlobalTestEnvironment(new ConsoleStorageFirst);

class RenderTest : public testing::Test {
protected:
    void SetUp() override { zt::ResourceAllocatorRegistry::SetDefaultAllocator(corvalo::tools::arena::ConsoleStorage()); }

public:
    // An object of T built in a fresh block; it lives as long as the test process.
    template <typename T> static T* Make(const typename T::Parameters& p) {
        return T::Initialize(AllocateRenderResource(T::GetResourceDescriptor(p)), p);
    }
};

}  // namespace renderengine
