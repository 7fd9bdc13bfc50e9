#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstring>
#include <vector>

#include "code/sim/world/StaticAssembly.h"
#include "didarez/Didarez.h"
#include "didarez/WorldRender.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "tests/support/Poison.h"
#include "tools/worlddata/LevelArena.h"
#include "tools/worlddata/WorldDataWriter.h"
#include "ztarena_base/Arena.h"
#include "ztphysics_base/collision/Volume.h"

namespace {

using namespace corvalo::tools::worlddata;

constexpr uint32_t kTail = 64;  // bytes behind the arena's block, poisoned under AddressSanitizer

// Ids are dictionary indexes in add order; the collision model names the last object before it
// is added, so that object really is the arena's last.
struct MeshWorld {
    std::vector<uint8_t> file;
    uint32_t box = 0, denseTriangles = 0, emptyTriangles = 0, instances = 0;
    MeshWorld() {
        WorldDataWriter w(0x6200);
        w.Arena().AddUnusedEntry();  // id 0 reads as "none" in the instance's model slot
        box = w.Arena().AddObject(didarez::kCollisionVolumeType, BoxVolumeBytes({1, 1, 1}, {2, 0, 0}));
        // Byte 48 of this triangle mesh is the third position's x: the bits of a box's type number.
        TriMeshRecord dense;
        dense.positions = {{0, 0, 0}, {1, 0, 0}, {std::bit_cast<float>(4u), 0, 1}};
        dense.indices = {0, 1, 2};
        denseTriangles = w.AddTriMesh(dense);
        CollisionModelRecord model;
        model.meshes = {{box, 0}, {denseTriangles, 0}, {denseTriangles + 3, 0}};
        InstanceRecord placed;
        placed.cmodel = w.AddCollisionModel(model);
        placed.name = "ramp";
        instances = w.AddInstances(uint32_t(didarez::kAssetType_Instance_Environment), {placed});
        emptyTriangles = w.AddTriMesh({});
        file = w.Write();
    }
};

zt::IResourceAllocator* Physics() { return dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Physics); }

// Loads an image into console memory (`block`) with nothing but the poisoned tail behind it.
zt::core::arena::Arena* LoadGuarded(const std::vector<uint8_t>& image, uint8_t*& block, uint8_t*& end) {
    using namespace zt::core::arena;
    zt::ResourceDescriptor d;
    if (!Arena::CheckFile(image.data(), uint32_t(image.size()), &d)) return nullptr;
    const uint32_t size = d.GetSize();
    block = static_cast<uint8_t*>(Physics()->Alloc(size + kTail, "guarded arena", 0, 32));
    if (!block) return nullptr;
    std::memcpy(block, image.data(), size);
    end = block + size;
    corvalo::test::Poison(end, kTail);
    zt::Resource resource;
    resource.m_baseResources[0] = block;
    auto* arena = reinterpret_cast<Arena*>(block);
    arena->m_arenaGroup = 0u;
    ArenaIterator it;
    int ok = 0;
    Arena::FixupStart(arena, &it, resource, &ok);
    while (Arena::FixupNext(&it)) {
    }
    return ok ? arena : nullptr;
}

TEST(StaticAssembly, OnlyVolumeEntriesOfTheModelBecomeVolumes) {
    assets::test::StartOnce();
    static const bool volumes = (zt::collision::Volume::RegisterArenaReadCallbacks(), true);
    (void)volumes;
    const MeshWorld world;
    uint8_t *block = nullptr, *end = nullptr;
    zt::core::arena::Arena* arena = LoadGuarded(world.file, block, end);
    ASSERT_NE(arena, nullptr);
    ASSERT_GE(static_cast<uint8_t*>(arena->IdToObject(world.emptyTriangles)) + offsetof(zt::collision::Volume, vTable), end)
        << "a volume's type number would lie past the arena's block";
    const auto* list = static_cast<const didarez::tInstanceData*>(arena->IdToObject(world.instances));
    ASSERT_NE(list, nullptr);
    const didarez::tInstance* placed = list->m_Instances.get();
    ASSERT_EQ(Vyk::CollisionMeshCount(placed), 3u);

    const struct {
        uint32_t mesh;
        void* volume;
        const char* what;
    } cases[] = {
        {0, arena->IdToObject(world.box), "a box volume"},
        {1, nullptr, "a triangle mesh whose vertex data reads like a volume type"},
        {2, nullptr, "an empty triangle mesh at the end of the arena"},
        {3, nullptr, "past the mesh table"},
    };
    for (const auto& c : cases) EXPECT_EQ(Vyk::CollisionMeshVolume(arena, placed, c.mesh), c.volume) << c.what;
    EXPECT_EQ(Vyk::CollisionMeshVolume(nullptr, placed, 0), nullptr) << "no arena to say what the slot names";
    corvalo::test::Unpoison(end, kTail);
    Physics()->Free(block);
}

}  // namespace
