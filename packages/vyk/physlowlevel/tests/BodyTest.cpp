// The body base, the inventory's physics types and the grab-spline queries.
#include <gtest/gtest.h>

#include "code/physics/GrabSplineQueryManager.h"
#include "packages/vyk/physlowlevel/tests/JungleTestSupport.h"
#include "physinventory/PhysicsTypeInfo.h"

namespace {

using namespace jungletest;

uint64_t PhysicsFrees() { return Body::GetFreedBlocks(); }

TEST(Body, StartsEmptyAndOwningAndLeavesNoIslandItHasNot) {
    PartsBody b("Skateboard_Body", {});
    EXPECT_EQ(b.mName, Util::FastString<30>("Skateboard_Body"));
    EXPECT_EQ(b.mpOwner, nullptr);
    EXPECT_EQ(b.mIsland, nullptr);
    EXPECT_EQ(b.mID, 0u);
    EXPECT_FALSE(b.mRemainOnReset);
    EXPECT_TRUE(b.mOwnsVolume && b.mOwnsAssemblyDefinition);
    EXPECT_FALSE(b.IsDeterministic());
    EXPECT_FALSE(b.IsOnGround());
    EXPECT_FALSE(b.FilterPhantomCollision(&b));
    b.RemoveFromIsland();
    EXPECT_EQ(b.mIsland, nullptr);
}

TEST(Body, DragIsStoredAsAPerStepRate) {
    PartsBody b("three", {{worldtest::Sphere(0.1f), {0, 0, 0}}, {worldtest::Sphere(0.1f), {1, 0, 0}},
                         {worldtest::Sphere(0.1f), {2, 0, 0}}});
    b.SetLinearDrag(0.5f, -1);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(b.mAssembly->m_partList[i].m_inertia->mLinearDrag, 30.0f) << i;
    b.SetAngularDrag(0.25f, 1);
    EXPECT_FLOAT_EQ(b.mAssembly->m_partList[1].m_inertia->mAngularDrag, 15.0f);
    EXPECT_EQ(b.mAssembly->m_partList[0].m_inertia->mAngularDrag, 0.0f);
    EXPECT_EQ(b.mAssembly->m_partList[2].m_inertia->mAngularDrag, 0.0f);
}

TEST(Body, PositionsGoThroughThePartsAndWakeThemInAnIsland) {
    auto j = MakeJungle();
    PartsBody b("mover", {{worldtest::Sphere(0.1f), {0, 0, 0}}, {worldtest::Sphere(0.1f), {1, 0, 0}}});
    EXPECT_NEAR(b.GetPosition(1).wAxis.x, 1.0f, 1e-6f);
    b.SetPosition(worldtest::At(Vector3(3, 4, 5)), 0);
    EXPECT_EQ(b.GetPosition(0).wAxis.y, 4.0f);
    j->AddSkaterBody(&b, 2);
    b.Rigid(1)->mCool = 9;
    b.SetPosition(worldtest::At(Vector3(1, 2, 3)), 1);
    EXPECT_EQ(b.Rigid(1)->mCool, 0u);
    EXPECT_NEAR(b.GetPosition(1).wAxis.z, 3.0f, 1e-6f);
    b.RemoveFromIsland();
    EXPECT_EQ(b.mIsland, nullptr);
    EXPECT_EQ(j->mActorPool.mNumAssemblies, 0u);
}

TEST(Body, DestructionFreesWhatItOwnsAndASharedVolumeOnce) {
    struct Case {
        const char* what;
        bool ownsVolume, ownsDefinition;
        uint32_t frees;  // assembly, definition, distinct volumes
    };
    const Case cases[] = {
        {"owns all", true, true, 4},
        {"volumes belong elsewhere", false, true, 2},
        {"definition belongs elsewhere", true, false, 1},
    };
    for (const Case& c : cases) {
        auto* b = new PartsBody("shared", {{worldtest::Sphere(0.1f), {0, 0, 0}},
                                          {worldtest::Sphere(0.1f), {1, 0, 0}, 0},
                                          {worldtest::Box(0.1f, 0.1f, 0.1f), {2, 0, 0}, -1}});
        std::vector<void*> extra;
        if (!c.ownsVolume) extra.push_back(b->mAssemblyDefinition->m_partDef[0].m_volume),
                           extra.push_back(b->mAssemblyDefinition->m_partDef[2].m_volume);
        if (!c.ownsDefinition) {
            extra.push_back(b->mAssemblyDefinition);
            extra.push_back(b->mAssemblyDefinition->m_partDef[0].m_volume);
            extra.push_back(b->mAssemblyDefinition->m_partDef[2].m_volume);
        }
        b->mOwnsVolume = c.ownsVolume;
        b->mOwnsAssemblyDefinition = c.ownsDefinition;
        const uint32_t before = PhysicsFrees();
        delete b;
        EXPECT_EQ(PhysicsFrees() - before, c.frees) << c.what;
        for (void* p : extra) Physics()->Free(p);
    }
}

class CountingGrabs : public Vyk::Physics::GrabSplineQueryManager {
public:
    bool GetVehicleGrabSpline(int id, Vyk::Physics::GrabSpline&) override { return ++vehicle, lastId = id, true; }
    bool GetObjectGrabSpline(int id, Vyk::Physics::GrabSpline&) override { return ++object, lastId = id, true; }
    int vehicle = 0, object = 0, lastId = 0;
};

TEST(GrabSplineQueryManager, DispatchesByTypeAndFindsNothingItself) {
    CountingGrabs m;
    auto& spline = *reinterpret_cast<Vyk::Physics::GrabSpline*>(&m);
    Vyk::Physics::GrabSplineDescriptor d;
    d.mObjectID = 42;
    EXPECT_FALSE(m.GetGrabSpline(d, spline));
    EXPECT_EQ(m.vehicle + m.object, 0);
    d.mType = Vyk::Physics::eGRABBABLE_VEHICLE;
    EXPECT_TRUE(m.GetGrabSpline(d, spline));
    d.mType = Vyk::Physics::eGRABBABLE_DYNAMIC;
    EXPECT_TRUE(m.GetGrabSpline(d, spline));
    EXPECT_EQ(m.vehicle, 1);
    EXPECT_EQ(m.object, 1);
    EXPECT_EQ(m.lastId, 42);
    d.mType = Vyk::Physics::eGrabbableObjectType(7);
    EXPECT_FALSE(m.GetGrabSpline(d, spline));
    Vyk::Physics::GrabSplineQueryManager plain;
    d.mType = Vyk::Physics::eGRABBABLE_VEHICLE;
    EXPECT_FALSE(plain.GetGrabSpline(d, spline));
    EXPECT_FALSE(plain.GetObjectGrabSpline(1, spline));
}

TEST(PhysicsTypeInfo, BitTablesAreKeyedByTheirDescriptionAndFreedOnTheLastRelease) {
    EXPECT_EQ(Vyk::Physics::GetBitTableTypeInfo(), &Vyk::Physics::gBitTableTypeInfo);
    for (Vyk::IResourceTypeInfo* t : std::initializer_list<Vyk::IResourceTypeInfo*>{
             &Vyk::Physics::gVolumeTypeInfo, &Vyk::Physics::gAggregateTypeInfo,
             &Vyk::Physics::gAssemblyDefinitionTypeInfo, &Vyk::Physics::gBitTableTypeInfo}) {
        EXPECT_EQ(t->LoadResource("anything"), nullptr);
        int object = 0;
        EXPECT_TRUE(t->ReloadResource(&object, "anything"));
    }
    Qe::Allocator::ICoreAllocator* core = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
    auto* table = static_cast<zt::core::arena::BitTable*>(core->Alloc(16, "table", 0, 4));
    Vyk::Inventory inventory;
    {
        Vyk::Inventory::Ref<zt::core::arena::BitTable> ref = inventory.AddResource(table, "ragdoll_cull");
        ASSERT_EQ(ref.Get(), table);
        EXPECT_EQ(ref.GetRecord()->mTypeInfo, &Vyk::Physics::gBitTableTypeInfo);
    }
    Vyk::Inventory::Ref<zt::core::arena::BitTable> found;
    EXPECT_TRUE(inventory.FindResource("ragdoll_cull", found));
    EXPECT_EQ(found.Get(), table);
    EXPECT_FALSE(inventory.FindResource("other", found));
    // A volume resource: released, then its memory given back (clean under the sanitizers).
    void* volume = core->Alloc(sizeof(zt::collision::Volume), "volume", 0, 16);
    new (volume) zt::collision::Volume(zt::collision::VOLUMETYPESPHERE);
    Vyk::Physics::gVolumeTypeInfo.UnloadResource(volume, "volume");
}

}  // namespace
