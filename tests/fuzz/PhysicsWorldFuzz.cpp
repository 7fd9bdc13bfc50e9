// Level arenas through the arena loader and into the physics world: every aggregate volume of an
// accepted arena becomes a static ground assembly, a box and a sphere are dropped onto it and
// the world runs 60 steps with ground normals and line tests. Nothing may crash or read outside
// the loaded data.
#include <cstdio>
#include <cstdlib>

#include "packages/vyk/physlowlevel/tests/JungleTestSupport.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/arena/ArenaLoader.h"
#include "ztarena_base/Arena.h"

using namespace zt::core::arena;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    corvalo::tools::arena::ConsoleStorage();  // before the physics category takes the rest
    static const bool registered = [] {
        zt::collision::Volume::RegisterArenaReadCallbacks();
        return true;
    }();
    (void)registered;
    static std::unique_ptr<jungletest::Jungle> jungle = jungletest::MakeJungle();
    corvalo::tools::arena::ArenaFileLoader loader;
    if (loader.Place(data, size) || loader.Fixup()) return 0;
    Arena* arena = loader.arena();
    worldtest::AssemblyMaker maker;
    std::vector<zt::physics::Assembly*> ground;
    for (uint32_t i = 0, n = arena->numUsed; i < n && ground.size() < 50; ++i) {
        const ArenaDictEntry* e = arena->IdToEntry(i);
        if (!e || uint32_t(e->typeId) != zt::collision::ZTCOBJECTTYPE_VOLUME) continue;
        const auto* v = static_cast<const zt::collision::Volume*>(e->ptr.get());
        if (!v || v->Type() != zt::collision::VOLUMETYPEAGGREGATE) continue;
        zt::physics::Assembly* a = maker.Ground(v);
        if (jungle->mGroundPool.InsertAssembly(a, zt::physics::STATIC_BODY)) ground.push_back(a);
    }
    {
        jungletest::PartsBody box("box", {{worldtest::Box(0.5f, 0.5f, 0.5f), {1.5f, 0.6f, 8.5f}}});
        jungletest::PartsBody ball("ball", {{worldtest::Sphere(0.3f), {-4.5f, 3.0f, 0}}});
        jungle->AddSkaterBody(&box, 1);
        jungle->AddSkaterBody(&ball, 1);
        box.RegisterParts(*jungle);
        ball.RegisterParts(*jungle);
        for (int s = 0; s < 60; ++s) {
            jungle->Step(s % 10 == 9);
            jungle->ResolveContactSpyList();
        }
        (void)jungle->GetGroundNormal(ball.GetPosition(0).wAxis, zt::physics::Vector3(1, 0, 0), 1.0f);
        (void)jungle->LineCollisionTest(zt::physics::Vector3(-8, 5, 0), zt::physics::Vector3(8, -1, 0), 0.1f);
        std::vector<const zt::collision::Volume*> found;
        jungle->BBoxWorldTestOctree(found, zt::collision::AABBox(-5, -1, -5, 5, 3, 5));
    }
    for (zt::physics::Assembly* a : ground) jungle->mGroundPool.RemoveAssembly(a);
    return 0;
}
