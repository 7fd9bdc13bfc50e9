#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "GameAssetTestSupport.h"
#include "assets/ProcessArenaAsset.h"
#include "didarez/Didarez.h"
#include "didarez/WorldPaths.h"
#include "didarez/WorldRegions.h"
#include "didarez/WorldRender.h"
#include "tools/worlddata/WorldDataWriter.h"
#include "ztarena_base/Arena.h"

namespace assets::test {
namespace {

using namespace corvalo::tools::worlddata;
using zt::core::arena::kIdIndexMask;
using zt::core::arena::kNullObjectId;

constexpr uint32_t kUnknownEntryType = 0x00C0FFEE;

// An arena whose table of contents lists one entry of every kind the processor handles, one of
// an unknown type and entries it must not follow. Asset ids are `base` + the offsets below.
struct World {
    enum : uint64_t {
        kTexture = 1, kTextureKind, kCubeMap, kMiniMap, kPalette, kMaterial, kEnvironmentList, kMarqueeList,
        kTriggerList, kLocations, kDMOList, kSplines, kLayer, kQuadTree, kPainterDictionary, kNavMesh, kRoads,
        kMassive, kAIPaths, kWayPoints, kDepthMap, kTypedSplines, kUnknown, kWrongType, kNullReference,
        kTextureKindOnPalette, kPaletteKindOnTexture,
        // Elements of the lists.
        kHouse = 0x100, kShed, kSign, kZone = 0x200, kGate, kDoor = 0x300,
    };
    uint64_t base;
    WorldDataWriter w;
    uint32_t texture, textureKind, cube, minimap, palette, materials, environment, marquee, triggers, locations, dmos,
        splines, layer, quadtree, pdict, nav, roads, massive, paths, waypoints, depth, typed, version, toc;
    Bytes file;
    corvalo::tools::arena::ArenaWriter::Layout layout;

    World(uint32_t arenaId, uint64_t idBase, const std::function<void(std::vector<TocEntry>&)>& tweak = {})
        : base(idBase), w(arenaId) {
        auto raw = [&](uint32_t type, uint8_t fill) { return w.Arena().AddObject(type, std::vector<uint8_t>(32, fill)); };
        texture = raw(kRenderTextureType, 0x11);
        textureKind = raw(kRenderTextureType, 0x12);
        cube = raw(kRenderTextureType, 0x13);
        minimap = raw(kRenderTextureType, 0x14);
        palette = raw(kRenderPaletteType, 0x15);
        version = w.AddVersion(1, 2);
        MaterialRecord mat;
        mat.channels = {{"diffuse", 0, 0, 0x1111, "rock.tex", {}, 0}};
        mat.materials = {{0, 0, 1}};
        materials = w.AddMaterials(mat);
        environment = w.AddInstances(didarez::kAssetType_Instance_Environment,
                                     {{base + kHouse, 1, kNoId, kNoId, kNoId, "house", "", "", ""},
                                      {base + kShed, 2, kNoId, kNoId, kNoId, "shed", "", "", ""}});
        marquee = w.AddInstances(didarez::kAssetType_Instance_Marquee, {{base + kSign, 3, kNoId, kNoId, kNoId, "sign", "", "", ""}});
        triggers = w.AddTriggers(3, {{0x5151, kNoId, "zone", base + kZone}, {0x5152, kNoId, "gate", base + kGate}});
        locations = w.AddLocations({{{-1, 0, "plaza", ""}}, {}});
        dmos = w.AddDMOs(didarez::kAssetType_Instance_DMO, {{base + kDoor, 21, 10, 0x1C, "door"}});
        SplineRecord spline;
        spline.headers = {{1, 2, 0x40, 0, 0}};
        spline.segments = {{1.0f, 0.0f, 0, -1, -1}};
        splines = w.AddSplines(spline);
        typed = w.AddTypedSplines(didarez::kAssetType_Spline_Path, spline);
        std::vector<didarez::tWorldPainterQuadTreeData::tNode> nodes(1);
        quadtree = w.AddQuadTree(nodes);
        pdict = w.AddPainterDictionary({2, {{1, 2}}});
        layer = w.AddPainterLayer(quadtree, pdict, -5);
        nav = w.AddNavMesh({4, 25, quadtree, pdict});
        roads = w.AddRoads({});
        didarez::tMassiveData::tEntity entity{};
        massive = w.AddMassive({entity});
        paths = w.AddAIPaths({{{{true}, {1}, false}}});
        waypoints = w.AddWayPoints({{{7, 0, 1, "group", ""}}, {{1, 0, "a", ""}}});
        depth = w.AddDepthMap({{0, 1, 2, 3, 4, 5, 6, 7}, {0}, {1, 2}});
        std::vector<TocEntry> entries = {
            {"tex", base + kTexture, kRenderTextureType, texture},
            {"texkind", base + kTextureKind, assman::kAssetTocType_Texture, textureKind},
            {"cube", base + kCubeMap, assman::kAssetTocType_CubeMapTexture, cube},
            {"mini", base + kMiniMap, assman::kAssetTocType_MiniMapTexture, minimap},
            {"pal", base + kPalette, assman::kAssetTocType_Palette, palette},
            {"mat", base + kMaterial, didarez::ZTOBJECTTYPE_RENDERMATERIALDATA, materials},
            {"env", base + kEnvironmentList, didarez::ZTOBJECTTYPE_INSTANCEDATA, environment},
            {"marquee", base + kMarqueeList, didarez::ZTOBJECTTYPE_INSTANCEDATA, marquee},
            {"triggers", base + kTriggerList, didarez::ZTOBJECTTYPE_TRIGGERINSTANCEDATA, triggers},
            {"locations", base + kLocations, didarez::ZTOBJECTTYPE_LOCATIONDESCDATA, locations},
            {"dmos", base + kDMOList, didarez::ZTOBJECTTYPE_DMODATA, dmos},
            {"splines", base + kSplines, didarez::ZTOBJECTTYPE_SPLINEDATA, splines},
            {"layer", base + kLayer, didarez::ZTOBJECTTYPE_WORLDPAINTERLAYERDATA, layer},
            {"quadtree", base + kQuadTree, didarez::ZTOBJECTTYPE_WORLDPAINTERQUADTREEDATA, quadtree},
            {"pdict", base + kPainterDictionary, didarez::ZTOBJECTTYPE_WORLDPAINTERDICTIONARYDATA, pdict},
            {"nav", base + kNavMesh, didarez::ZTOBJECTTYPE_NAVMESHDATA, nav},
            {"roads", base + kRoads, didarez::ZTOBJECTTYPE_RAINDATA, roads},
            {"massive", base + kMassive, didarez::ZTOBJECTTYPE_MASSIVEDATA, massive},
            {"paths", base + kAIPaths, didarez::ZTOBJECTTYPE_AIPATHDATA, paths},
            {"waypoints", base + kWayPoints, didarez::ZTOBJECTTYPE_WAYPOINTDATA, waypoints},
            {"depth", base + kDepthMap, didarez::ZTOBJECTTYPE_DEPTHMAPDATA, depth},
            {"typed", base + kTypedSplines, didarez::ZTOBJECTTYPE_TYPEDSPLINEDATA, typed},
            {"unknown", base + kUnknown, kUnknownEntryType, version},
            {"wrong", base + kWrongType, didarez::ZTOBJECTTYPE_RENDERMATERIALDATA, version},
            {"null", base + kNullReference, didarez::ZTOBJECTTYPE_SPLINEDATA, kNullObjectId},
            {"texonpal", base + kTextureKindOnPalette, assman::kAssetTocType_Texture, palette},
            {"palontex", base + kPaletteKindOnTexture, assman::kAssetTocType_Palette, texture},
        };
        if (tweak) tweak(entries);
        toc = w.AddTableOfContents(entries, {});
        file = w.Write(&layout);
    }
    uint32_t FileOffset(uint32_t object) const { return layout.objectOffsets.at(object & kIdIndexMask); }
};

class ArenaAsset : public GameAssetTest {
protected:
    zt::core::arena::Arena* ArenaOf(uint64_t arenaId) {
        cArena* list = manager->GetRegistryObject<cArena>(arenaId);
        return list ? list->mRwArena : nullptr;
    }
    template <typename T> T* Object(uint64_t arenaId, uint32_t object) {
        return static_cast<T*>(ArenaOf(arenaId)->IdToObject(object));
    }
    // Unloads, runs the deferred release and checks that the registry is empty again.
    void UnloadAll(std::initializer_list<uint64_t> arenas) {
        for (uint64_t id : arenas) manager->DownLoadedCount(id);
        manager->UpdateArenaRelease();
        EXPECT_EQ(registry.Count(), 0u);
    }
};

TEST_F(ArenaAsset, EveryKindIsRegisteredUnderItsOwnIdAndType) {
    World world(0x7100, 0x10000);
    const uint64_t b = world.base, arena = 0xA1;
    assman::cAsset* record = LoadArena(arena, world.file);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->mAssetType, assman::kAssetType_Arena);
    cArena* list = manager->GetRegistryObject<cArena>(arena);
    ASSERT_NE(list, nullptr);

    struct Row {
        uint64_t id;
        assman::cAssetType type;
        uint32_t object;  // the arena object the record names (0: an element, checked below)
    };
    const Row objects[] = {
        {b + World::kMaterial, kAssetType_Material, world.materials},
        {b + World::kLocations, kAssetType_LocationList, world.locations},
        {b + World::kSplines, kAssetType_SplineList, world.splines},
        {b + World::kLayer, kAssetType_WorldPainterLayer, world.layer},
        {b + World::kQuadTree, kAssetType_WorldPainterLayer, world.quadtree},
        {b + World::kPainterDictionary, kAssetType_WorldPainterLayer, world.pdict},
        {b + World::kNavMesh, kAssetType_NavMesh, world.nav},
        {b + World::kRoads, kAssetType_RAINData, world.roads},
        {b + World::kMassive, kAssetType_MassiveData, world.massive},
        {b + World::kAIPaths, kAssetType_AIPathData, world.paths},
        {b + World::kWayPoints, kAssetType_WaypointData, world.waypoints},
        {b + World::kDepthMap, kAssetType_DepthMapData, world.depth},
        {b + World::kTypedSplines, kAssetType_TypedSplineList, world.typed},
        {b + World::kPalette, kAssetType_Palette, world.palette},
    };
    for (const Row& row : objects) {
        assman::cAsset* a = registry.GetAsset(row.id);
        ASSERT_NE(a, nullptr) << std::hex << row.id;
        EXPECT_EQ(a->mAssetType, row.type) << std::hex << row.id;
        EXPECT_EQ(a->mAssetData, Object<void>(arena, row.object)) << std::hex << row.id;
    }
    const Row textures[] = {
        {b + World::kTexture, kAssetType_Texture, world.texture},
        {b + World::kTextureKind, kAssetType_Texture, world.textureKind},
        {b + World::kCubeMap, kAssetType_Texture, world.cube},  // cube maps are plain textures
        {b + World::kMiniMap, kAssetType_MiniMapTexture, world.minimap},
    };
    for (const Row& row : textures) {
        assman::cAsset* a = registry.GetAsset(row.id);
        ASSERT_NE(a, nullptr) << std::hex << row.id;
        EXPECT_EQ(a->mAssetType, row.type);
        auto* t = manager->GetRegistryObject<tGameTextureAsset>(row.id);
        EXPECT_EQ(static_cast<void*>(t->mTexture.get()), Object<void>(arena, row.object));
        EXPECT_EQ(t->mMassiveAssetId, 0u);
    }
    auto* env = Object<didarez::tInstanceData>(arena, world.environment);
    auto* sign = Object<didarez::tInstanceData>(arena, world.marquee);
    auto* trig = Object<didarez::tTriggerInstanceData>(arena, world.triggers);
    auto* dmo = Object<didarez::tDMOData>(arena, world.dmos);
    const struct {
        uint64_t id;
        assman::cAssetType type;
        const void* record;
    } elements[] = {
        {b + World::kHouse, kAssetType_EnviroInstance, &env->m_Instances.get()[0]},
        {b + World::kShed, kAssetType_EnviroInstance, &env->m_Instances.get()[1]},
        {b + World::kSign, kAssetType_MarqueeInstance, &sign->m_Instances.get()[0]},
        {b + World::kZone, kAssetType_WorldTriggerFull, &trig->m_Instances.get()[0]},  // by local id
        {b + World::kGate, kAssetType_WorldTriggerFull, &trig->m_Instances.get()[1]},
        {b + World::kDoor, kAssetType_DMO, &dmo->m_DMOs.get()[0]},
    };
    for (const auto& e : elements) {
        assman::cAsset* a = registry.GetAsset(e.id);
        ASSERT_NE(a, nullptr) << std::hex << e.id;
        EXPECT_EQ(a->mAssetType, e.type);
        EXPECT_EQ(a->mAssetData, e.record);
    }
    EXPECT_EQ(manager->GetRegistryObject<didarez::tInstance>(b + World::kHouse)->m_uiGuidLocal, 1u);
    EXPECT_EQ(registry.GetAsset(0x5151), nullptr) << "triggers are not registered by their global id";
    for (uint64_t skipped : {World::kUnknown, World::kWrongType, World::kNullReference, World::kTextureKindOnPalette,
                             World::kPaletteKindOnTexture, World::kEnvironmentList, World::kTriggerList, World::kDMOList})
        EXPECT_EQ(registry.GetAsset(b + skipped), nullptr) << std::hex << skipped;
    const size_t contents = std::size(objects) + std::size(textures) + std::size(elements);
    EXPECT_EQ(list->size(), contents);
    EXPECT_EQ(registry.Count(), contents + 1);
    EXPECT_EQ(manager->GetProcessArenaAsset()->GetSkippedEntryCount(), 4) << "wrong, null and two mismatched kinds";
    int environment = 0;
    for (cAssetList::cTypeIterator it = list->Begin(kAssetType_EnviroInstance); it.Asset(); it.Next(kAssetType_EnviroInstance))
        ++environment;
    EXPECT_EQ(environment, 2);

    // Unloading removes every record at once; the blocks stay until the deferred release.
    manager->DownLoadedCount(arena);
    EXPECT_EQ(registry.Count(), 0u);
    EXPECT_EQ(manager->GetDeferredArenaCount(), 1u);
    manager->UpdateArenaRelease();
    EXPECT_EQ(manager->GetDeferredArenaCount(), 0u);
}

TEST_F(ArenaAsset, AnArenaWithoutTableOfContentsRegistersAnEmptyList) {
    WorldDataWriter w(0x7200);
    w.AddVersion(1, 1);
    const Bytes file = w.Write();
    ASSERT_NE(LoadArena(0xA2, file), nullptr);
    cArena* list = manager->GetRegistryObject<cArena>(0xA2);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->empty());
    EXPECT_NE(list->mRwArena, nullptr);
    UnloadAll({0xA2});
}

TEST_F(ArenaAsset, OnlyTheFirstTableOfContentsIsRead) {
    // A second table listing a texture: not read.
    World both(0x7302, 0x40000, [](std::vector<TocEntry>& e) { e.resize(1); });
    both.w.AddTableOfContents({{"late", 0x49999, kRenderTextureType, both.texture}}, {});
    both.file = both.w.Write();
    ASSERT_NE(LoadArena(0xA3, both.file), nullptr);
    EXPECT_NE(registry.GetAsset(0x40000 + World::kTexture), nullptr);
    EXPECT_EQ(registry.GetAsset(0x49999), nullptr);
    UnloadAll({0xA3});
}

TEST_F(ArenaAsset, AnArenaRefusedByItsFixUpRegistersNothing) {
    World world(0x7400, 0x50000);
    Bytes broken = world.file;
    // The environment list's record count far past its object.
    const uint32_t at = world.FileOffset(world.environment) + 4;
    broken[at] = 0x7F;
    EXPECT_EQ(LoadArena(0xA4, broken), nullptr);
    EXPECT_EQ(registry.Count(), 0u);
    EXPECT_EQ(manager->GetLoadedCount(0xA4), 0);
    EXPECT_EQ(manager->GetProcessArenaAsset()->GetRefusedArenaCount(), 1);
    ASSERT_NE(LoadArena(0xA4, world.file), nullptr) << "the sound file still loads afterwards";
    UnloadAll({0xA4});
}

// Two arenas listing the same ids: each unloads exactly its own records, in either order.
TEST_F(ArenaAsset, ArenasSharingIdsLoadAndUnloadInEitherOrder) {
    for (bool firstOutFirst : {true, false}) {
        SCOPED_TRACE(firstOutFirst ? "first unloaded first" : "second unloaded first");
        World one(0x7500, 0x60000), two(0x7501, 0x60000);
        ASSERT_NE(LoadArena(0xB1, one.file), nullptr);
        const size_t afterOne = registry.Count();
        ASSERT_NE(LoadArena(0xB2, two.file), nullptr);
        EXPECT_EQ(registry.Count(), afterOne + 1) << "only the second arena's own record is new";
        EXPECT_TRUE(manager->GetRegistryObject<cArena>(0xB2)->size() <
                    manager->GetRegistryObject<cArena>(0xB1)->size())
            << "the painter layers another arena registered are not appended";
        const uint64_t layer = 0x60000 + World::kLayer, house = 0x60000 + World::kHouse;
        EXPECT_EQ(registry.GetAsset(layer)->mAssetData, Object<void>(0xB1, one.layer)) << "the first registration stays";
        if (firstOutFirst) {
            manager->DownLoadedCount(0xB1);
            EXPECT_EQ(registry.GetAsset(layer), nullptr);
            EXPECT_EQ(registry.GetAsset(house), nullptr);
            EXPECT_EQ(registry.Count(), 1u) << "the second arena's record alone";
            manager->DownLoadedCount(0xB2);
        } else {
            manager->DownLoadedCount(0xB2);
            EXPECT_EQ(registry.Count(), afterOne) << "the first arena's records are untouched";
            EXPECT_EQ(registry.GetAsset(layer)->mAssetData, Object<void>(0xB1, one.layer));
            EXPECT_EQ(registry.GetAsset(house)->mAssetData,
                      &Object<didarez::tInstanceData>(0xB1, one.environment)->m_Instances.get()[0]);
            manager->DownLoadedCount(0xB1);
        }
        manager->UpdateArenaRelease();
        EXPECT_EQ(registry.Count(), 0u);
    }
}

TEST_F(ArenaAsset, TheBlocksStayUntilTheDeferredReleaseAndTheCollectorTimesIt) {
    World world(0x7600, 0x70000);
    ASSERT_NE(LoadArena(0xA6, world.file), nullptr);
    cArena* list = manager->GetRegistryObject<cArena>(0xA6);
    auto* texture = static_cast<uint8_t*>(list->mRwArena->IdToObject(world.texture));
    manager->GarbageCollectAsset(0xA6);
    manager->DownLoadedCount(0xA6);
    manager->Update();
    EXPECT_NE(manager->GetRegistryObject<cArena>(0xA6), nullptr);
    manager->Update();
    EXPECT_EQ(manager->GetRegistryObject<cArena>(0xA6), nullptr);
    EXPECT_EQ(registry.Count(), 0u);
    EXPECT_EQ(texture[0], 0x11) << "still readable: not released yet";
    EXPECT_EQ(manager->GetDeferredArenaCount(), 1u);
    manager->UpdateArenaRelease();
    EXPECT_EQ(manager->GetGarbageReleaseIndex(), manager->GetGarbageCollectIndex());
}

// A level arena listing a texture that lies in another loaded arena: the texture's type is
// checked in that arena's dictionary.
TEST_F(ArenaAsset, EntriesNamingObjectsOfAnotherLoadedArenaAreChecked) {
    constexpr uint32_t kTextures = 0x7800;
    WorldDataWriter shared(kTextures);
    const uint32_t texture = shared.Arena().AddObject(kRenderTextureType, std::vector<uint8_t>(32, 0x31));
    const uint32_t version = shared.AddVersion(3, 4);
    ASSERT_NE(LoadArena(0xC1, shared.Write()), nullptr);
    zt::core::arena::Arena* texturesArena = ArenaOf(0xC1);
    ASSERT_TRUE(zt::core::arena::GetGlobalArenaGroup()->AddArena(texturesArena));

    WorldDataWriter level(0x7801);
    const uint32_t slot = level.Arena().AddExternalArena(kTextures);
    auto external = [&](uint32_t object) { return (slot << zt::core::arena::kIdSlotShift) | object; };
    level.AddTableOfContents({{"shared", 0xD1, assman::kAssetTocType_Texture, external(texture)},
                              {"notatexture", 0xD2, assman::kAssetTocType_Texture, external(version)}},
                             {});
    ASSERT_NE(LoadArena(0xC2, level.Write()), nullptr);
    auto* t = manager->GetRegistryObject<tGameTextureAsset>(0xD1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(static_cast<void*>(t->mTexture.get()), texturesArena->IdToObject(texture));
    EXPECT_EQ(registry.GetAsset(0xD2), nullptr);
    manager->DownLoadedCount(0xC2);
    EXPECT_EQ(registry.GetAsset(0xD1), nullptr);
    zt::core::arena::GetGlobalArenaGroup()->RemoveArena(texturesArena);
    UnloadAll({0xC1});
}

// Damaged arenas: each is refused or processed, and unloading always leaves an empty registry.
TEST_F(ArenaAsset, DamagedArenasNeverCrashAndAlwaysUnloadCleanly) {
    const World world(0x7700, 0x80000);
    const uint32_t counts[] = {world.FileOffset(world.toc), world.FileOffset(world.environment) + 4,
                               world.FileOffset(world.triggers) + 4, world.FileOffset(world.dmos) + 4};
    std::mt19937 rng(0x5EED34);
    int processed = 0, refused = 0;
    for (int round = 0; round < 300; ++round) {
        Bytes file = world.file;
        switch (round % 3) {
            case 0:  // flips
                for (int i = 0, n = 1 + int(rng() % 8); i < n; ++i) file[rng() % file.size()] ^= uint8_t(1u << (rng() % 8));
                break;
            case 1:  // truncated
                file.resize(rng() % file.size());
                break;
            default: {  // an inflated count
                const uint32_t at = counts[rng() % std::size(counts)];
                const uint32_t value = 1u + rng() % 64;
                file[at + 3] = uint8_t(file[at + 3] + value);
                break;
            }
        }
        const uint64_t id = 0xF000 + round;
        if (LoadArena(id, file)) {
            ++processed;
            manager->DownLoadedCount(id);
        } else {
            ++refused;
        }
        manager->UpdateArenaRelease();
        ASSERT_EQ(registry.Count(), 0u) << "round " << round;
    }
    EXPECT_GT(processed, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace assets::test
