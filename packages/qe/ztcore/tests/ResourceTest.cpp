#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

#include "ztcore/Creator.h"
#include "ztcore/MemoryFunctions.h"
#include "ztcore/Resource.h"
#include "ztcore/ResourceAllocator.h"

namespace {

using zt::BaseResourceDescriptor;
using zt::Resource;
using zt::ResourceDescriptor;

TEST(ResourceDescriptor, SizeAlignRoundsUpToPowersOfTwo) {
    struct Case {
        uint32_t value, alignment, expected;
    };
    const Case cases[] = {{13, 8, 16}, {13, 1, 13}, {13, 0, 13}, {16, 8, 16}, {0, 16, 0}, {1, 4096, 4096}};
    for (const Case& c : cases) EXPECT_EQ(zt::SizeAlign(c.value, c.alignment), c.expected) << c.value << "/" << c.alignment;
    alignas(64) char buffer[128];
    EXPECT_EQ(zt::MemAlign(buffer + 1, 32), buffer + 32);
    EXPECT_EQ(zt::MemAlign(static_cast<const char*>(buffer + 5), 1), buffer + 5);
    EXPECT_EQ(zt::MemAlign(buffer + 64, 64), buffer + 64);
}

TEST(ResourceDescriptor, AppendingAlignsEachBlockToTheAppendedOne) {
    struct Case {
        BaseResourceDescriptor a, b, expected;
    };
    const Case cases[] = {
        {{100, 4}, {10, 16}, {122, 16}},  // 100 aligned up to 112, then 10 added
        {{100, 16}, {10, 4}, {110, 16}},  // the larger alignment is kept
        {{0, 1}, {10, 32}, {10, 32}},
        {{7, 1}, {0, 1}, {7, 1}},
    };
    for (const Case& c : cases) {
        ResourceDescriptor d(c.a.m_size, c.a.m_alignment);
        d += ResourceDescriptor(c.b.m_size, c.b.m_alignment);
        EXPECT_EQ(d.GetSize(), c.expected.m_size);
        EXPECT_EQ(d.GetAlignment(), c.expected.m_alignment);
    }
    // Every block is appended on its own.
    ResourceDescriptor d;
    d.m_baseResourceDescriptors[2] = {5, 2};
    ResourceDescriptor e;
    e.m_baseResourceDescriptors[2] = {3, 8};
    e.m_baseResourceDescriptors[3] = {4, 4};
    d += e;
    EXPECT_EQ(d.GetBaseResourceDescriptor(2), BaseResourceDescriptor(11, 8));
    EXPECT_EQ(d.GetBaseResourceDescriptor(3), BaseResourceDescriptor(4, 4));
    EXPECT_EQ(d.GetBaseResourceDescriptor(1), BaseResourceDescriptor(0, 1));
}

TEST(ResourceDescriptor, ConstructorsFillBlockZeroAndLeaveTheRestEmpty) {
    const ResourceDescriptor d(zt::BaseResourceDescriptorType<0>(48, 16));
    EXPECT_EQ(d.GetSize(), 48u);
    EXPECT_EQ(d.GetAlignment(), 16u);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(d.GetBaseResourceDescriptor(i), BaseResourceDescriptor(0, 1));
}

TEST(ResourceDescriptor, EndianSwapTurnsFileOrderIntoHostOrder) {
    ResourceDescriptor d(0x01020304u, 0x10000000u);
    d.EndianSwap();
    EXPECT_EQ(d.GetSize(), 0x04030201u);
    EXPECT_EQ(d.GetAlignment(), 0x10u);
    EXPECT_EQ(d.GetBaseResourceDescriptor(1), BaseResourceDescriptor(0, 0x01000000u));
}

TEST(Resource, ConvertsToTrueWhenAnyBlockIsSet) {
    Resource r;
    EXPECT_FALSE(r);
    int x;
    r.m_baseResources[3] = &x;
    EXPECT_TRUE(r);
    EXPECT_EQ(Resource(&x).m_baseResources[0], &x);
    zt::TargetResource t;
    t.FromResource(r);
    EXPECT_EQ(t.ToResource().m_baseResources[3], &x);
    EXPECT_EQ(t.ToResource().m_baseResources[0], nullptr);
}

TEST(SystemAllocatorGeneric, AllocatesEachNonEmptyBlockAligned) {
    zt::SystemAllocatorGeneric a;
    ResourceDescriptor d;
    d.m_baseResourceDescriptors[0] = {100, 64};
    d.m_baseResourceDescriptors[2] = {8, 4096};
    const Resource r = a.DoAllocate(d, "test");
    ASSERT_NE(r.m_baseResources[0], nullptr);
    ASSERT_NE(r.m_baseResources[2], nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r.m_baseResources[0]) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r.m_baseResources[2]) % 4096, 0u);
    EXPECT_EQ(r.m_baseResources[1], nullptr);
    EXPECT_EQ(r.m_baseResources[3], nullptr);
    a.DoFree(r);

    EXPECT_FALSE(a.DoAllocate(ResourceDescriptor(), nullptr));
    void* p = a.Alloc(24, "block", 0, 32, 4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
    a.Free(p, 24);
}

// Serves from the generic functions until a countdown runs out, then fails.
int gAllocationsLeft = 0;
int gFrees = 0;
void* CountdownMalloc(size_t size, size_t alignment) {
    return gAllocationsLeft-- > 0 ? zt::ZtMallocAlignedGeneric(size, alignment) : nullptr;
}
void CountingFree(void* p) {
    if (p) ++gFrees;
    zt::ZtFreeAlignedGeneric(p);
}

TEST(SystemAllocatorGeneric, AFailedBlockGivesBackTheOthersAndAnEmptyResource) {
    zt::ZtMemSetMallocAligned(CountdownMalloc);
    zt::ZtMemSetFreeAligned(CountingFree);
    gAllocationsLeft = 2;
    gFrees = 0;
    ResourceDescriptor d;
    for (auto& b : d.m_baseResourceDescriptors) b = {16, 16};
    zt::SystemAllocatorGeneric a;
    const Resource r = a.DoAllocate(d, nullptr);
    EXPECT_FALSE(r);
    EXPECT_EQ(gFrees, 2);
    zt::ZtMemSetMallocAligned(nullptr);
    zt::ZtMemSetFreeAligned(nullptr);
}

// Records what it is asked to free.
class RecordingAllocator final : public zt::IResourceAllocator {
public:
    Resource DoAllocate(const ResourceDescriptor& d, const char*) override {
        Resource r;
        for (int i = 0; i < 4; ++i)
            if (d.m_baseResourceDescriptors[i].m_size) r.m_baseResources[i] = &storage[i];
        ++allocations;
        lastDescriptor = d;
        return r;
    }
    void DoFree(const Resource& r) override { freed.push_back(r); }

    int storage[4] = {};
    int allocations = 0;
    ResourceDescriptor lastDescriptor;
    std::vector<Resource> freed;
};

TEST(IResourceAllocator, FreeingDisposablesReleasesBlocksOneAndThree) {
    RecordingAllocator a;
    ResourceDescriptor d;
    for (auto& b : d.m_baseResourceDescriptors) b = {4, 4};
    Resource r = a.DoAllocate(d, nullptr);
    a.DoFreeDisposable(r);
    ASSERT_EQ(a.freed.size(), 1u);
    const Resource& f = a.freed[0];
    EXPECT_EQ(f.m_baseResources[0], nullptr);
    EXPECT_EQ(f.m_baseResources[1], &a.storage[1]);
    EXPECT_EQ(f.m_baseResources[2], nullptr);
    EXPECT_EQ(f.m_baseResources[3], &a.storage[3]);
    EXPECT_EQ(r.m_baseResources[0], &a.storage[0]);
    EXPECT_EQ(r.m_baseResources[1], nullptr);
    EXPECT_EQ(r.m_baseResources[2], &a.storage[2]);
    EXPECT_EQ(r.m_baseResources[3], nullptr);
}

TEST(IResourceAllocator, BlockCallsAreOneBlockResources) {
    RecordingAllocator a;
    EXPECT_EQ(a.Alloc(40, "x", 0), &a.storage[0]);
    EXPECT_EQ(a.lastDescriptor, ResourceDescriptor(40, 1));
    EXPECT_EQ(a.Alloc(40, "x", 0, 128, 8), &a.storage[0]);
    EXPECT_EQ(a.lastDescriptor, ResourceDescriptor(40, 128));
    EXPECT_EQ(a.Alloc(size_t(1) << 32, "huge", 0), nullptr);  // not cut to a 32-bit size
    EXPECT_EQ(a.allocations, 2);
    int block;
    a.Free(&block, 40);
    ASSERT_EQ(a.freed.size(), 1u);
    EXPECT_EQ(a.freed[0].m_baseResources[0], &block);
    EXPECT_EQ(a.freed[0].m_baseResources[1], nullptr);
}

TEST(IResourceAllocator, ObjectsLiveInTheDefaultCoreAllocator) {
    zt::IResourceAllocator* a = new RecordingAllocator;
    ASSERT_NE(a, nullptr);
    delete a;
}

TEST(ResourceAllocatorRegistry, FallsBackToTheSystemAllocator) {
    zt::IResourceAllocator* system = zt::ResourceAllocatorRegistry::GetDefaultAllocator();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(zt::GetDefaultAllocator(), system);
    RecordingAllocator boot;
    zt::ResourceAllocatorRegistry::SetDefaultAllocator(&boot);
    EXPECT_EQ(zt::GetDefaultAllocator(), &boot);
    zt::ResourceAllocatorRegistry::SetDefaultAllocator(nullptr);
    EXPECT_EQ(zt::GetDefaultAllocator(), system);
    // The fallback really allocates.
    void* p = system->Alloc(8, nullptr, 0, 16);
    ASSERT_NE(p, nullptr);
    system->Free(p);
}

// A type that builds itself in a block of `count` ints; count 0 makes Initialize fail.
struct Counted {
    int count;
    static ResourceDescriptor GetResourceDescriptor(int count) { return ResourceDescriptor(uint32_t(count) * 4 + 4, 4); }
    static Counted* Initialize(const Resource& r, int count) {
        if (count == 0) return nullptr;
        return new (r.m_baseResources[0]) Counted{count};
    }
};

TEST(Creator, BuildsTheObjectInItsResource) {
    RecordingAllocator a;
    zt::Creator<Counted> creator(a);
    const zt::AllocatedResource<Counted> made = creator.New(3);
    ASSERT_NE(made.m_ptr, nullptr);
    EXPECT_EQ(made.m_ptr->count, 3);
    EXPECT_EQ(static_cast<void*>(made.m_ptr), made.m_resource.m_baseResources[0]);
    EXPECT_EQ(made.m_resourceDescriptor, ResourceDescriptor(16, 4));
    EXPECT_EQ(made.m_allocator, &a);
    EXPECT_TRUE(a.freed.empty());
}

TEST(Creator, AFailedInitializeFreesTheResourceAtOnce) {
    RecordingAllocator a;
    const zt::AllocatedResource<Counted> made = zt::Creator<Counted>(a).New(0);
    EXPECT_EQ(made.m_ptr, nullptr);
    ASSERT_EQ(a.freed.size(), 1u);
    EXPECT_EQ(a.freed[0].m_baseResources[0], &a.storage[0]);
    EXPECT_FALSE(made.m_resource);
}

// Gives nothing: creation must not reach Initialize with missing blocks.
class EmptyAllocator final : public zt::IResourceAllocator {
public:
    Resource DoAllocate(const ResourceDescriptor&, const char*) override { return Resource(); }
    void DoFree(const Resource&) override {}
};

TEST(Creator, OutOfMemoryNeverReachesInitialize) {
    EmptyAllocator a;
    EXPECT_EQ(zt::Creator<Counted>(a).New(2).m_ptr, nullptr);
}

}  // namespace
