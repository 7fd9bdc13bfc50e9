#pragma once
// Render objects live in console memory: the fixture makes the resource allocator of the
// data tools (a heap over MEM2) the default, so objects built here are reachable by console
// address like those the game builds.

#include <gtest/gtest.h>

#include "renderengine_base/Resources.h"
#include "tools/arena/ArenaLoader.h"
#include "ztcore/ResourceAllocator.h"

namespace renderengine {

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
