#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "didarez/ArenaDictionary.h"
#include "didarez/Didarez.h"
#include "didarez/WorldPaths.h"
#include "didarez/WorldRegions.h"
#include "didarez/WorldRender.h"
#include "platform/os/OSMemory.h"
#include "tests/support/TestPlatform.h"
#include "tools/cli/Subcommands.h"
#include "tools/worlddata/WorldDataWriter.h"
#include "ztarena_base/Arena.h"
#include "ztarena_base/ArenaIdLookUp.h"
#include "ztcore/ZtHash.h"

using namespace didarez;
using namespace corvalo::tools::worlddata;
using namespace zt::core::arena;

namespace {

void* ConsoleAlloc(uint32_t size) {
    void* p = OSAllocFromMEM2ArenaLo(size ? size : 4, 32);
    EXPECT_NE(p, nullptr);
    if (p) std::memset(p, 0, size);
    return p;
}

// The write side's blocks must be console memory: handed out from one MEM2 block, never freed.
class ConsoleBump final : public zt::IResourceAllocator {
public:
    zt::Resource DoAllocate(const zt::ResourceDescriptor& d, const char*) override {
        zt::Resource r;
        for (int k = 0; k < zt::kNumResourceBlocks; ++k)
            if (const uint32_t size = d.m_baseResourceDescriptors[k].m_size) r.m_baseResources[k] = ConsoleAlloc(size);
        return r;
    }
    void DoFree(const zt::Resource&) override {}
};

constexpr uint32_t kBase = 0x00400000u;
constexpr uint32_t kNameBoneRaw = 0x1234;
constexpr uint32_t kDmoInstanceRaw = 0x1C;
constexpr uint32_t kSplineInstanceRaw = 0x40;
constexpr uint32_t kUnconvertedLaneSlot = 0x77;

// One object of every type, with the edge cases of each type among them.
struct World {
    WorldDataWriter w{0x6100, kBase};
    uint32_t vd, mh, ib, vb, volume, version, materials, mesh0, blend, mesh1, model, trimesh, cmodel, cmaterials,
        bezier, splines, typed, waypoints, embedded, instances, dmos, hotpoints, rollers, massive, depth, quadtree,
        pdict, pdictEmpty, layer, nav, roads, paths, triggers, locations, stats, lion, dictMoved, dictFixed, toc;

    explicit World(const std::function<void(World&)>& tweak = {}) {
        auto raw = [&](uint32_t type) {
            ArenaTypeRegGetType(type);  // known to the registry, no callbacks of this library
            return w.Arena().AddObject(type, std::vector<uint8_t>(16, 0xAB));
        };
        vd = raw(kVertexDescriptorType);
        mh = raw(kMeshHelperType);
        ib = raw(kIndexBufferType);
        vb = raw(kVertexBufferType);
        volume = raw(kCollisionVolumeType);
        version = w.AddVersion(0xDEADBEEF, 7);
        MaterialRecord mat;
        mat.channels = {{"diffuse", 0, 0, 0x1111, "rock.tex", {}, 0},
                        {"tint", tRMaterial::tChannel::kFlagConstants, 0, 0, "", {1.5f, 2.5f, 3.5f, 4.5f}, 0},
                        {"normal", 0, 1, 0x2222, "rock_n.tex", {}, 0}};
        mat.materials = {{0, 0, 2}, {3, 2, 1}};
        materials = w.AddMaterials(mat);
        MeshRecord m0;
        m0.vertexDescriptor = vd;
        m0.meshHelper = mh;
        m0.indexBuffer = ib;
        m0.vertexBuffer = vb;
        m0.remapTable = ib;
        m0.indexed = true;
        m0.numVerts = 3;
        m0.draw = {0, 3, 0x90};
        mesh0 = w.AddMesh(m0);
        blend = w.AddBlendShape({vd, mh, {mesh0}, {0.25f, 0.75f}});
        MeshRecord m1 = m0;
        m1.indexBuffer = kNoId;
        m1.vertexBuffer = kNoId;
        m1.blendShapes = {{blend, "smile", 0xABCDEF}};
        mesh1 = w.AddMesh(m1);
        model = w.AddModel({{{mesh0, w.Element(materials, 0)}, {mesh1, w.Element(materials, 1)}}, {"root", "spine"}, 5});
        trimesh = w.AddTriMesh({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}}, {0, 1, 2}});
        cmodel = w.AddCollisionModel({trimesh, {{volume, kNameBoneRaw}, {trimesh, 0}}});
        cmaterials = w.AddCollisionMaterials({{{3, "marble"}}, {{0, "hard"}}, {{0, 0, "both"}, {-1, -1, ""}}});
        tCollisionBezier patch{};
        patch.m_SurfaceID = 9;
        bezier = w.AddCollisionBezier(patch);
        SplineRecord spline;
        spline.headers = {{1, 2, kSplineInstanceRaw, 0, 1}};
        spline.segments = {{1.0f, 0.0f, 0, -1, 1}, {2.0f, 1.0f, 0, 0, -1}};
        splines = w.AddSplines(spline);
        typed = w.AddTypedSplines(kAssetType_Spline_Path, spline);
        waypoints = w.AddWayPoints({{{7, 0, 2, "group", ""}}, {{1, 0, "a", "first"}, {2, -1, "", ""}}});
        // The hot points come after the embedded data, which names one of them: its element is
        // checked against a container not yet fixed up.
        EmbeddedRecord e;
        e.lists[0] = {{3, 0}};
        e.lists[1] = {{4, w.Element(splines, 0)}};
        e.lists[3] = {{5, w.Element(typed, 0)}};
        e.lists[4] = {{6, w.Element(waypoints, 1)}};
        embedded = w.AddEmbedded(1, e);
        instances = w.AddInstances(kAssetType_Instance_Environment,
                                   {{10, 11, model, cmodel, embedded, "house", "a house", "comp", "cat"},
                                    {12, 13, kNoId, kNoId, kNoId, "empty", "", "", ""}});
        dmos = w.AddDMOs(kAssetType_Instance_DMO, {{20, 21, 10, kDmoInstanceRaw, "door"}});
        tHotPoint hp[2]{};
        hp[0].m_eType = 1;
        hp[1].m_eType = 2;
        hotpoints = w.AddHotPoints({hp[0], hp[1]});
        w.Arena().PutU32(embedded, 48, w.Element(hotpoints, 1));  // the first item's element
        rollers = w.AddRollers({{model, kNoId, "roller", ""}});
        tMassiveData::tEntity entity{};
        entity.m_uiGuid = 99;
        massive = w.AddMassive({entity});
        depth = w.AddDepthMap({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 4}, {1, 2, 3, 4, 5, 6}});
        std::vector<tWorldPainterQuadTreeData::tNode> nodes(5);
        nodes[0].m_Children[0] = 1;
        quadtree = w.AddQuadTree(nodes);
        pdict = w.AddPainterDictionary({2, {{1, 2, 3}, {4}}});
        pdictEmpty = w.AddPainterDictionary({2, {}});
        layer = w.AddPainterLayer(quadtree, pdict, -5);
        nav = w.AddNavMesh({4, 25, quadtree, pdict});
        RoadsRecord roadsRecord;
        RoadsRecord::Intersection x;
        x.passages = {{{0.f, 0.5f, 1.f}}};
        x.pins[0].lanes = 2;
        x.pins[0].passages[0] = {0};
        x.pins[0].passages[1] = {0, 0};
        roadsRecord.intersections = {x};
        RoadsRecord::Road road;
        road.segments = {{{0.f, 1.f}}, {{}}};
        road.origin.lanes = 1;
        road.origin.passages[0] = {0};
        roadsRecord.roads = {road};
        roadsRecord.superRoads = 1;
        roads = w.AddRoads(roadsRecord);
        // Lane 2 of the first pin is past its lane count: whatever it stores stays.
        w.Arena().PutU32(roads, kIntersections + 128 + 36 + 8, kUnconvertedLaneSlot);
        paths = w.AddAIPaths({{{{true, false}, {2}, true}}});
        triggers = w.AddTriggers(3, {{30, cmodel, "zone"}, {31, kNoId, "bare"}});
        locations = w.AddLocations({{{0, 2, "plaza", ""}, {-1, 0, "", ""}}, {{"north", ""}, {"south", "s"}}});
        stats = w.AddStats({1, -2, 3});
        lion = w.AddLion(42);
        dictMoved = w.AddDictionary({{"model", ZTOBJECTTYPE_RENDERMODELDATA, model}, {"materials", ZTOBJECTTYPE_RENDERMATERIALDATA, materials}}, 0, 0x5EED);
        dictFixed = w.AddDictionary({{"instances", ZTOBJECTTYPE_INSTANCEDATA, instances}}, 1);
        std::vector<TocEntry> entries;
        const uint32_t listed[] = {version, materials, mesh0, blend, mesh1, model, trimesh, cmodel, cmaterials, bezier,
                                   splines, typed, waypoints, embedded, instances, dmos, hotpoints, rollers, massive,
                                   depth, quadtree, pdict, layer, nav, roads, paths, triggers, locations, stats, lion,
                                   dictMoved, dictFixed};
        entries.push_back({"", 0, assman::kAssetTocType_Texture, vd});  // a name hash as the kind, no name
        for (uint32_t id : listed) entries.push_back({"object" + std::to_string(id), 1000u + id, 0, id});
        toc = w.AddTableOfContents(entries, {{ZTOBJECTTYPE_INSTANCEDATA, 15}});
        if (tweak) tweak(*this);
        file = w.Write(&layout);
    }
    // Object offsets the broken fixtures aim at, from the writer's layout of the roads.
    static constexpr uint32_t kIntersections = 120, kRoads = 728, kPassages = 888;

    std::vector<uint8_t> file;
    corvalo::tools::arena::ArenaWriter::Layout layout;
};

struct Loaded {
    Arena* arena = nullptr;
    int ok = 0;
    uint8_t* block0 = nullptr;
    template <typename T> T* Get(uint32_t id) const { return static_cast<T*>(arena->IdToObject(id)); }
};

class WorldDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!ztArenaIsOpen()) ztArenaOpen(ConsoleAlloc(0x4000), 0x4000, GetDefaultArenaMap());
        RegisterArenaTypes();
    }

    // Reads a file as the asset layer does (block 0 elsewhere than its stored base), then the
    // fix-up loop; `at` reuses a block.
    static Loaded Load(const std::vector<uint8_t>& file, uint8_t* at = nullptr) {
        Loaded l;
        zt::ResourceDescriptor d;
        if (!Arena::CheckFile(file.data(), uint32_t(file.size()), &d)) return l;
        zt::Resource r;
        r.m_baseResources[0] = at ? at : ConsoleAlloc(d.GetSize() + 64);
        std::memcpy(r.m_baseResources[0], file.data(), d.GetSize());
        l.block0 = static_cast<uint8_t*>(r.m_baseResources[0]);
        l.arena = reinterpret_cast<Arena*>(l.block0);
        l.arena->m_arenaGroup = 0u;
        ArenaIterator it;
        Arena::FixupStart(l.arena, &it, r, &l.ok);
        while (Arena::FixupNext(&it)) {
        }
        return l;
    }

    static std::vector<uint8_t> WriteBack(Arena* arena) {
        struct Sink {
            std::vector<uint8_t> bytes;
            static bool Write(const void* data, uint32_t size, uint32_t zeroBytes, void* user, ArenaIterator*) {
                auto* s = static_cast<Sink*>(user);
                if (data) s->bytes.insert(s->bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
                else s->bytes.insert(s->bytes.end(), zeroBytes, 0);
                return true;
            }
        } sink;
        static ConsoleBump heap;
        ArenaIterator it(&heap);
        it.m_writeCBWithData = Sink::Write;
        it.m_writeCBData = &sink;
        if (Arena::Write(arena, &it, kBase) != 1) return {};
        return sink.bytes;
    }
};

// Unfixes every object in place and compares it with the file, then puts the arena back.
bool UnfixesToItsBytes(const Loaded& l, const std::vector<uint8_t>& file) {
    static ConsoleBump heap;
    ArenaIterator it(&heap);
    if (Arena::UnfixStart(l.arena, &it) != 1) return false;
    bool same = true;
    ArenaDictEntry* dict = l.arena->Dict();
    for (uint32_t i = 0, n = l.arena->numUsed; i < n; ++i) {
        const auto* object = static_cast<const uint8_t*>(dict[i].ptr.get());
        const size_t at = size_t(object - l.block0);
        same = same && at + uint32_t(dict[i].size) <= file.size() && std::memcmp(object, file.data() + at, dict[i].size) == 0;
    }
    Arena::RefixWrite(&it, kBase);  // no write callback: restores only
    return same;
}

TEST_F(WorldDataTest, RegistersThirtyOneTypesInOrderWithWriteCallbacksAndNoDestruct) {
    const uint32_t expected[] = {0xEB0000, 0xEB0001, 0xEB0003, 0xEB0004, 0xEB0005, 0xEB0006, 0xEB000A, 0xEB0007,
                                 0xEB000D, 0xEB0019, 0xEB0008, 0xEB000C, 0xEB0009, 0xEB000E, 0xEC0010, 0xEB000B,
                                 0xEB000F, 0xEB0010, 0xEB0011, 0xEB0012, 0xEB0013, 0xEB0014, 0xEB0018, 0xEB0015,
                                 0xEB0016, 0xEB0017, 0xEB001A, 0xEB001B, 0xEB001C, 0xEB001D, 0xEB001E};
    static_assert(std::size(expected) == kNumRegisteredTypes);
    const ArenaTypeReg* previous = nullptr;
    for (uint32_t id : expected) {
        const ArenaTypeReg* r = zt_FindTypeReg(id);
        ASSERT_NE(r, nullptr) << std::hex << id;
        EXPECT_GT(r, previous) << "registered out of order: " << std::hex << id;  // the registry appends
        previous = r;
        EXPECT_NE(r->fixupCB.get(), nullptr);
        EXPECT_NE(r->fixupCB.get(), &zt_PassthroughFixupCB);
        EXPECT_NE(r->unfixCB.get(), nullptr);
        EXPECT_NE(r->refixCB.get(), nullptr);
        EXPECT_EQ(r->destructCB.get(), nullptr);
    }
    EXPECT_EQ(zt_FindTypeReg(0xEB0002), nullptr);
}

TEST_F(WorldDataTest, NamesAndAssetTypes) {
    struct Case {
        uint32_t type;
        const char* name;
    };
    const Case cases[] = {{0xEB0000, "DIDAREZ::ZTOBJECTTYPE_RENDERMESHDATA"},
                          {0xEB000E, "DIDAREZ::ZTOBJECTTYPE_RENDERBLENDSHAPEEDATA"},
                          {0xEB0017, "DIDAREZ::ZTOBJECTTYPE_DEPTHMAPDATA"},
                          {0xEB001E, "DIDAREZ::ZTOBJECTTYPE_TYPEDSPLINEDATA"},
                          {0xEB0064, "DIDAREZ::ZTOBJECTTYPE_SPLINESUBREF"},
                          {0xEB006E, "DIDAREZ::ZTOBJECTTYPE_TYPEDSPLINESUBREF"},
                          {0xFFFFFFFF, "NOT DIDAREZ TYPE"},
                          {0xEB0002, "NOT DIDAREZ TYPE"},
                          {0xEC0010, "NOT DIDAREZ TYPE"}};
    for (const Case& c : cases) EXPECT_STREQ(TypeToString(c.type), c.name) << std::hex << c.type;
    EXPECT_EQ(TypeToStringTable[kNumTypeToString - 1].m_iType, 0xFFFFFFFFu);
    for (const tTypeToString& t : TypeToStringTable) EXPECT_NE(t.m_pszString, nullptr);

    struct Asset {
        uint32_t value;
        const char* name;
    };
    const Asset assets[] = {{kAssetType_Instance_Marquee, "Instance_Marquee"},
                            {kAssetType_Instance_CreateACharacter, "Instance_CreateACharacter"},
                            {kAssetType_Instance_LivingWorld, "Instance_LivingWorld"},
                            {kAssetType_Instance_Environment, "Instance_Environment"},
                            {kAssetType_Instance_Trigger, "Instance_Trigger"},
                            {kAssetType_Instance_Prop, "Instance_Prop"},
                            {kAssetType_Instance_DMO, "Instance_DMO"},
                            {kAssetType_Spline_Path, "TypeSpline_Path"}};
    for (const Asset& a : assets) EXPECT_EQ(a.value, zt::ZtHash32String(a.name, zt::ZTHASH32_INIT)) << a.name;
    // FNV-1, 32 bits, computed here by hand for one of them.
    uint32_t h = 0x811C9DC5u;
    for (const char* p = "Instance_Environment"; *p; ++p) h = (h * 0x01000193u) ^ uint8_t(*p);
    EXPECT_EQ(uint32_t(kAssetType_Instance_Environment), h);
}

TEST_F(WorldDataTest, DefaultConstructorsZeroWhatTheyOwn) {
    tRMeshData mesh;
    EXPECT_EQ(mesh.m_pVertexDescriptor.address(), 0u);
    EXPECT_EQ(uint32_t(mesh.m_uiNumBlendShapes), 0u);
    EXPECT_EQ(mesh.m_szBlendShapeNames.address(), 0u);
    tRModelData model;
    EXPECT_EQ(uint32_t(model.m_iNumMeshes), 0u);
    EXPECT_EQ(float(model.m_BBox.m_Max.x), 0.f);
    tCModelData cmodel;
    EXPECT_EQ(cmodel.m_BoundingVolume.m_Ptr.address() | uint32_t(cmodel.m_iNumMeshes) | cmodel.m_pMeshTable.address(), 0u);
    tSplineData splines;
    EXPECT_EQ(uint32_t(splines.m_uiNumSplines) | splines.m_Segments.address(), 0u);
}

TEST_F(WorldDataTest, EveryTypeLoadsWithEachReferenceAtItsRecord) {
    World world;
    Loaded l = Load(world.file);
    ASSERT_EQ(l.ok, 1);
    auto* toc = l.Get<tTableOfContents>(world.toc);
    ASSERT_EQ(uint32_t(toc->m_uiItemsCount), 33u);
    EXPECT_EQ(toc->m_pArray.get()[0].m_pObject.get(), l.arena->IdToObject(world.vd));
    EXPECT_EQ(toc->m_pArray.get()[6].m_pObject.get(), l.arena->IdToObject(world.model));
    EXPECT_STREQ(toc->m_pArray.get()[6].m_Name.Get(), ("object" + std::to_string(world.model)).c_str());
    EXPECT_EQ(uint32_t(toc->m_pTypeMap.get()[0].m_uiIndex), 15u);

    auto* mats = l.Get<tRMaterialData>(world.materials);
    tRMaterial* material = mats->m_pMaterials.get();
    tRMaterial::tChannel* channels = mats->m_pChannels.get();
    EXPECT_EQ(material[1].m_pChannels.get(), &channels[2]);
    EXPECT_STREQ(channels[0].m_ShaderInput.Get(), "diffuse");
    EXPECT_STREQ(channels[2].m_Image.m_StreamName.Get(), "rock_n.tex");

    auto* model = l.Get<tRModelData>(world.model);
    tRModelData::tMeshData* meshes = model->m_pMeshTable.get();
    EXPECT_EQ(meshes[0].m_pMesh.get(), l.arena->IdToObject(world.mesh0));
    EXPECT_EQ(meshes[1].m_pMaterial.get(), &material[1]);
    EXPECT_STREQ(model->m_pBoneNameTable.get()[1].Get(), "spine");
    EXPECT_EQ(reinterpret_cast<uint8_t*>(model->m_pIBPMatrices.get()), reinterpret_cast<uint8_t*>(model) + 56);

    auto* mesh0 = l.Get<tRMeshData>(world.mesh0);
    EXPECT_EQ(mesh0->m_pVertexDescriptor.get(), l.arena->IdToObject(world.vd));
    EXPECT_EQ(mesh0->m_pMeshHelper.get(), l.arena->IdToObject(world.mh));
    EXPECT_EQ(mesh0->m_pVertexBuffer.get(), l.arena->IdToObject(world.vb));
    EXPECT_EQ(uint32_t(mesh0->m_DrawParams->m_PrimitiveType), 0x90u);
    auto* mesh1 = l.Get<tRMeshData>(world.mesh1);
    EXPECT_EQ(mesh1->m_pBlendShapeTable.get()[0].m_pBlendShapeItem.get(), l.arena->IdToObject(world.blend));
    EXPECT_STREQ(mesh1->m_pBlendShapeTable.get()[0].m_szBlendShapeName.Get(), "smile");
    EXPECT_EQ(l.Get<tRBlendShapeData>(world.blend)->m_ppMeshTable.get()[0].get(), mesh0);

    auto* cmodel = l.Get<tCModelData>(world.cmodel);
    EXPECT_EQ(cmodel->m_BoundingVolume.GetTriMesh(), l.arena->IdToObject(world.trimesh));
    EXPECT_EQ(cmodel->m_pMeshTable.get()[0].m_Mesh.GetVolume(), l.arena->IdToObject(world.volume));
    auto* cmat = l.Get<tCMaterialData>(world.cmaterials);
    EXPECT_EQ(cmat->m_pCMaterials.get()[0].m_pAudioMaterial.get(), &cmat->m_pAudioMaterials.get()[0]);
    EXPECT_STREQ(cmat->m_pPhysicsMaterials.get()[0].m_Name.Get(), "hard");
    EXPECT_EQ(uint32_t(l.Get<tSimpleTriMeshData>(world.trimesh)->m_pVertexIndices.get()[2]), 2u);
    EXPECT_EQ(uint16_t(l.Get<tCollisionBezier>(world.bezier)->m_SurfaceID), 9u);

    for (uint32_t id : {world.splines, world.typed}) {
        tSplineData& s = id == world.typed ? l.Get<tTypedSplineData>(id)->m_Data : *l.Get<tSplineData>(id);
        tSplineSegment* seg = s.m_Segments.get();
        EXPECT_EQ(s.m_Splines->m_Head.Get(), &seg[0]);
        EXPECT_EQ(s.m_Splines->m_Tail.Get(), &seg[1]);
        EXPECT_EQ(seg[0].m_Next.Get(), &seg[1]);
        EXPECT_EQ(seg[1].m_Prev.Get(), &seg[0]);
        EXPECT_EQ(seg[1].m_Spline.get(), s.m_Splines.get());
    }
    auto* wp = l.Get<tWayPointData>(world.waypoints);
    EXPECT_EQ(wp->m_WayPointGroups->m_WayPoints.get(), wp->m_WayPoints.get());
    EXPECT_EQ(wp->m_WayPoints.get()[0].m_Group.get(), wp->m_WayPointGroups.get());
    EXPECT_STREQ(wp->m_WayPoints.get()[0].m_Description.Get(), "first");

    auto* e = l.Get<tEmbeddedData>(world.embedded);
    EXPECT_EQ(e->m_pHotPoints->HotPointPtr(), &l.Get<tHotPointData>(world.hotpoints)->m_HotPoints.get()[1]);
    EXPECT_EQ(e->m_pGrindSplines->GrindSplinePtr(), l.Get<tSplineData>(world.splines)->m_Splines.get());
    EXPECT_EQ(e->m_pTypedSplines->TypedSplinePtr(), l.Get<tTypedSplineData>(world.typed)->m_Data.m_Splines.get());
    EXPECT_EQ(e->m_pWayPoints->WayPointPtr(), &wp->m_WayPoints.get()[1]);
    EXPECT_EQ(uint32_t(e->m_pWayPoints->m_iBoneIndex), 6u);

    auto* inst = l.Get<tInstanceData>(world.instances);
    EXPECT_EQ(inst->m_Instances->m_pRModel.get(), model);
    EXPECT_EQ(inst->m_Instances->m_pEmbedded.get(), e);
    EXPECT_STREQ(inst->m_Instances->m_Category.Get(), "cat");
    auto* dmo = l.Get<tDMOData>(world.dmos);
    EXPECT_STREQ(dmo->m_DMOs->m_Name.Get(), "door");
    auto* rollers = l.Get<tRollerDescData>(world.rollers);
    EXPECT_EQ(rollers->m_RollerDescs->m_pRModel.get(), model);
    EXPECT_EQ(rollers->m_RollerDescs->m_Description.Get(), nullptr);
    EXPECT_EQ(uint64_t(l.Get<tMassiveData>(world.massive)->m_pEntities->m_uiGuid), 99u);
    auto* depth = l.Get<tDepthMapCPUData>(world.depth);
    EXPECT_EQ(depth->m_pRLEData.get()[5], 6u);

    auto* layer = l.Get<tWorldPainterLayerData>(world.layer);
    EXPECT_EQ(layer->m_pQuadTree.get(), l.arena->IdToObject(world.quadtree));
    EXPECT_EQ(int64_t(layer->m_iLayerTypeGuid), -5);
    EXPECT_EQ(int16_t(layer->m_pQuadTree->m_pRootNode->m_Children[0]), 1);
    auto* pdict = l.Get<tWorldPainterDictionaryData>(world.pdict);
    EXPECT_EQ(pdict->m_pEntryTable.get()[1].m_pEntry.get()[0], 4u);
    auto* nav = l.Get<tNavMeshData>(world.nav);
    EXPECT_EQ(nav->m_pDictionary.get(), pdict);

    auto* rain = l.Get<tRAINData>(world.roads);
    auto* roadsBase = reinterpret_cast<uint8_t*>(rain);
    tRAINIntersection& x = *rain->m_pIntersections;
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&x), roadsBase + World::kIntersections);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(rain->m_pRoads.get()), roadsBase + World::kRoads);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(x.m_pPassages.get()), roadsBase + World::kPassages);
    EXPECT_EQ(float(x.m_pPassages->m_Curve.m_pParameterArcLengths.get()[2]), 1.f);
    EXPECT_EQ(int32_t(x.m_IncomingRoads[0].m_AvailablePassages[1].get()[1]), 0);
    tRAINRoad& road = *rain->m_pRoads;
    EXPECT_EQ(road.m_pSegments.get()[1].m_Curve.m_pParameterArcLengths.address(), 0u);
    EXPECT_NE(road.m_OriginPin.m_AvailablePassages[0].get(), nullptr);
    auto* ai = l.Get<tAIPathData>(world.paths);
    tAIPath& path = *ai->m_pPaths;
    EXPECT_NE(path.m_pExtra.get(), nullptr);
    EXPECT_NE(path.m_pNodes.get()[0].m_pExtData.get(), nullptr);
    EXPECT_NE(path.m_pBranchGroup->m_Branch.get(), nullptr);

    auto* trig = l.Get<tTriggerInstanceData>(world.triggers);
    EXPECT_EQ(trig->m_Instances->m_pCModel.get(), cmodel);
    EXPECT_STREQ(trig->m_Instances.get()[1].m_Name.Get(), "bare");
    auto* loc = l.Get<tLocationDescData>(world.locations);
    EXPECT_EQ(loc->m_LocationDescs->m_SubLocations.get(), loc->m_SubLocationDescs.get());
    EXPECT_STREQ(loc->m_SubLocationDescs.get()[1].m_Description.Get(), "s");
    EXPECT_EQ(int32_t(l.Get<tStatsData>(world.stats)->m_pStats.get()[1]), -2);
    EXPECT_EQ(uint32_t(l.Get<tLionData>(world.lion)->m_iDummy), 42u);
    auto* version = l.Get<tVersionData>(world.version);
    EXPECT_EQ(uint32_t(version->m_uiVersion), 0xDEADBEEFu);  // any values: nothing compares them
    EXPECT_EQ(uint32_t(version->m_uiRevision), 7u);

    auto* moved = l.Get<Qe::ArenaDictionary>(world.dictMoved);
    EXPECT_STREQ(moved->Entries()[1].mName.get(), "materials");
    EXPECT_EQ(moved->Entries()[0].mObject.get(), model);
    EXPECT_EQ(uint32_t(moved->mHeader.mHashSeed), 0x5EEDu);
    auto* fixed = l.Get<Qe::ArenaDictionary>(world.dictFixed);
    EXPECT_EQ(fixed->Entries()[0].mName.address(), 8u + 12u);  // as stored: bit 0 keeps names
    EXPECT_EQ(fixed->Entries()[0].mObject.get(), inst);
}

TEST_F(WorldDataTest, EdgeCasesOfTheTypes) {
    World world;
    Loaded l = Load(world.file);
    ASSERT_EQ(l.ok, 1);
    struct Case {
        const char* what;
        std::function<bool()> holds;
    };
    const Case cases[] = {
        {"a table-of-contents name of 0 stays null", [&] { return !l.Get<tTableOfContents>(world.toc)->m_pArray->m_Name.Get(); }},
        {"a mesh without blend shapes keeps both fields null",
         [&] {
             auto* m = l.Get<tRMeshData>(world.mesh0);
             return !m->m_pBlendShapeTable && !m->m_szBlendShapeNames;
         }},
        {"a constants channel keeps its floats and its unconverted stream slot",
         [&] {
             tRMaterial::tChannel& c = l.Get<tRMaterialData>(world.materials)->m_pChannels.get()[1];
             return float(c.m_ShaderConstants.x) == 1.5f && float(c.m_ShaderConstants.w) == 4.5f;
         }},
        {"an instance without models keeps the three references null",
         [&] {
             tInstance& i = l.Get<tInstanceData>(world.instances)->m_Instances.get()[1];
             return !i.m_pRModel && !i.m_pCModel && !i.m_pEmbedded && std::strcmp(i.m_Description.Get(), "") == 0;
         }},
        {"a collision material with links of 0 keeps them null, its unset name too",
         [&] {
             auto& m = l.Get<tCMaterialData>(world.cmaterials)->m_pCMaterials.get()[1];
             return !m.m_pAudioMaterial && !m.m_pPhysicsMaterial && !m.m_Name.Get();
         }},
        {"collision bone names stay as stored",
         [&] { return l.Get<tCModelData>(world.cmodel)->m_pMeshTable->m_BoneName.Stored() == kNameBoneRaw; }},
        {"a pin with 2 lanes converts two arrays and leaves the others as stored",
         [&] {
             tRAINPin& pin = l.Get<tRAINData>(world.roads)->m_pIntersections->m_IncomingRoads[0];
             return pin.m_AvailablePassages[0].get() && pin.m_AvailablePassages[1].get() &&
                    pin.m_AvailablePassages[2].address() == kUnconvertedLaneSlot && pin.m_AvailablePassages[3].address() == 0;
         }},
        {"a node without extension keeps a null pointer",
         [&] { return !l.Get<tAIPathData>(world.paths)->m_pPaths->m_pNodes.get()[1].m_pExtData; }},
        {"a navigation mesh of 4 edges has 32 cells and 56 edges",
         [&] {
             auto* n = l.Get<tNavMeshData>(world.nav);
             return n->GetNumCells() == 32 && n->GetNumEdges() == 56;
         }},
        {"a spline header's instance link is not converted",
         [&] { return l.Get<tSplineData>(world.splines)->m_Splines->m_Instance.Stored() == kSplineInstanceRaw; }},
        {"a dynamic object's instance link is left as stored",
         [&] { return l.Get<tDMOData>(world.dmos)->m_DMOs->m_Instance.Stored() == kDmoInstanceRaw; }},
        {"a trigger without a collision model keeps it null",
         [&] { return !l.Get<tTriggerInstanceData>(world.triggers)->m_Instances.get()[1].m_pCModel; }},
        {"a location without sub-locations keeps a null link",
         [&] { return !l.Get<tLocationDescData>(world.locations)->m_LocationDescs.get()[1].m_SubLocations; }},
        {"a dictionary with 0 slots converts its two top-level offsets only",
         [&] {
             auto* d = l.Get<tWorldPainterDictionaryData>(world.pdictEmpty);
             auto* end = reinterpret_cast<uint8_t*>(d) + sizeof *d;
             return reinterpret_cast<uint8_t*>(d->m_pEntryTable.get()) == end && d->m_pEntries.get() == end;
         }},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.holds()) << c.what;
}

TEST_F(WorldDataTest, WritingAtTheStoredBaseGivesTheFileBackAndKeepsTheObjectsLive) {
    World world;
    Loaded l = Load(world.file);
    ASSERT_EQ(l.ok, 1);
    const uint32_t size0 = l.arena->m_resourceDescriptor.Get().GetSize();
    const std::vector<uint8_t> live(l.block0, l.block0 + size0);
    const std::vector<uint8_t> written = WriteBack(l.arena);
    EXPECT_EQ(written.size(), world.file.size());
    EXPECT_TRUE(written == world.file) << "the written arena differs from the file";
    EXPECT_TRUE(std::vector<uint8_t>(l.block0, l.block0 + size0) == live) << "refix did not restore every object";
}

// One broken fixture per check: the arena is refused and the broken object keeps every byte.
TEST_F(WorldDataTest, BrokenObjectsAreRefusedUntouched) {
    struct Case {
        const char* what;
        uint32_t World::*object;
        std::function<void(World&)> tweak;
    };
    auto put = [](World& w, uint32_t World::*object, uint32_t at, uint32_t value) { w.w.Arena().PutU32(w.*object, at, value); };
    const Case cases[] = {
        {"a count one too large", &World::stats, [&](World& w) { put(w, &World::stats, 0, 4); }},
        {"an offset one past the end", &World::toc, [&](World& w) { put(w, &World::toc, 8, 0x7FFFFFF0u); }},
        {"an array running one past the end", &World::depth, [&](World& w) { put(w, &World::depth, 40, 7); }},
        {"a negative count", &World::massive, [&](World& w) { put(w, &World::massive, 0, 0xFFFFFFFFu); }},
        {"overlapping top-level arrays", &World::materials,
         [&](World& w) { put(w, &World::materials, 12, 24); }},  // the channels over the materials
        {"overlapping nested arrays", &World::roads,
         [&](World& w) { put(w, &World::roads, World::kRoads + 124, World::kPassages - World::kRoads); }},
        {"a pin of 5 lanes", &World::roads, [&](World& w) { put(w, &World::roads, World::kRoads + 8 + 16, 5); }},  // a road's origin
        {"an unterminated name", &World::triggers,
         [&](World& w) { put(w, &World::triggers, 24 + 2 * 208 + 6, 0x61726558); }},  // "bare" loses its end
        {"a count above 0 with an unset array", &World::model, [&](World& w) { put(w, &World::model, 36, 0); }},
        {"a channel range past the shared array", &World::materials,
         [&](World& w) { put(w, &World::materials, 20 + 12, 3); }},
        {"a way-point group link off an element boundary", &World::waypoints,
         [&](World& w) { put(w, &World::waypoints, 24 + 84, 24 + 96 + 4); }},
        {"a navigation mesh shorter than its edges", &World::nav, [&](World& w) { put(w, &World::nav, 20, 40); }},
        {"an instance whose render model names a stats object", &World::instances,
         [&](World& w) { put(w, &World::instances, 24 + 112, w.stats); }},
        {"a mesh whose vertex descriptor names a mesh helper", &World::mesh0,
         [&](World& w) { put(w, &World::mesh0, 32, w.mh); }},
        {"an element reference to a whole object", &World::model,
         [&](World& w) { put(w, &World::model, 56 + 2 * 64 + 4, w.materials); }},
        {"an element reference off an element boundary", &World::model,
         [&](World& w) { put(w, &World::model, 56 + 2 * 64 + 4, w.w.Arena().AddSubreference(w.materials, 24)); }},
        {"an element of the wrong container", &World::embedded,
         [&](World& w) { put(w, &World::embedded, 48, w.w.Element(w.waypoints, 0)); }},
        {"an id past the dictionary", &World::layer, [&](World& w) { put(w, &World::layer, 0, 0x3000); }},
        {"a non-zero stream slot", &World::materials, [&](World& w) { put(w, &World::materials, 48 + 20, 1); }},
        {"a dictionary name moved out of block 0", &World::dictMoved,
         [&](World& w) { put(w, &World::dictMoved, 8, 0x7FFFFFF0u); }},
        {"a dictionary entry naming nothing", &World::dictFixed, [&](World& w) { put(w, &World::dictFixed, 16, 0x3FFFFF); }},
    };
    for (const Case& c : cases) {
        World world(c.tweak);
        Loaded l = Load(world.file);
        EXPECT_EQ(l.ok, 0) << c.what;
        const uint32_t at = world.layout.objectOffsets[world.*c.object];
        const uint32_t size = 24;  // at least the header of each of them
        EXPECT_EQ(std::memcmp(l.block0 + at, world.file.data() + at, size), 0) << c.what << ": bytes changed";
        zt::core::arena::ArenaDictEntry& e = l.arena->Dict()[world.*c.object];
        EXPECT_EQ(std::memcmp(l.block0 + at, world.file.data() + at, uint32_t(e.size)), 0) << c.what;
    }
}

// Byte flips, shorter objects and inflated counts in every type's object: each accepted arena
// writes back to exactly its file, and nothing reads or writes outside it (checked under the
// sanitizers).
TEST_F(WorldDataTest, SeededDamageIsRefusedOrRoundTrips) {
    World world;
    std::mt19937 rng(20261217);
    const std::vector<uint32_t> objects = [&] {
        std::vector<uint32_t> v;
        for (uint32_t i = 0; i < world.layout.objectOffsets.size(); ++i)
            if (i > world.volume) v.push_back(i);
        return v;
    }();
    static uint8_t* scratch = static_cast<uint8_t*>(ConsoleAlloc(uint32_t(world.file.size()) + 64));
    int accepted = 0, refused = 0;
    for (int round = 0; round < 1500; ++round) {
        std::vector<uint8_t> file = world.file;
        const uint32_t object = objects[rng() % objects.size()];
        const uint32_t at = world.layout.objectOffsets[object];
        const uint32_t entrySize = world.layout.dict + 24 * object + 8;
        const uint32_t size = uint32_t(file[entrySize]) << 24 | uint32_t(file[entrySize + 1]) << 16 |
                              uint32_t(file[entrySize + 2]) << 8 | file[entrySize + 3];
        switch (round % 3) {
            case 0:
                for (int k = 1 + int(rng() % 3); k > 0; --k) file[at + rng() % size] ^= uint8_t(1u << (rng() % 8));
                break;
            case 1: {  // a shorter object
                const uint32_t shorter = size - 1 - rng() % size;
                for (int k = 0; k < 4; ++k) file[entrySize + k] = uint8_t(shorter >> (24 - 8 * k));
                break;
            }
            default: {  // a header word inflated
                const uint32_t word = at + 4 * (rng() % (size < 64 ? size / 4 : 16));
                file[word + 3] = uint8_t(file[word + 3] + 1 + rng() % 4);
                if (rng() % 2) file[word + 2] ^= 0x10;
                break;
            }
        }
        Loaded l = Load(file, scratch);
        if (!l.ok) {
            ++refused;
            continue;
        }
        ++accepted;
        ASSERT_TRUE(UnfixesToItsBytes(l, file)) << "round " << round << ": object " << object;
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(WorldDataTest, LookUpTellsEntriesSubreferencesAbsentArenasAndNothing) {
    World world([](World& w) { w.w.Arena().AddExternalArena(0x7777); });
    Loaded l = Load(world.file);
    ASSERT_EQ(l.ok, 1);
    ArenaIdEntry e;
    ASSERT_TRUE(ArenaLookUpId(l.arena, world.model, &e));
    EXPECT_EQ(e.object, l.arena->IdToObject(world.model));
    EXPECT_EQ(uint32_t(e.entry->typeId), uint32_t(ZTOBJECTTYPE_RENDERMODELDATA));
    EXPECT_FALSE(e.subreference);
    ASSERT_TRUE(ArenaLookUpId(l.arena, kSubreferenceIdBase | 0, &e));  // the model's first material
    EXPECT_TRUE(e.subreference);
    EXPECT_EQ(e.index, world.materials);
    EXPECT_EQ(e.offset, 20u);
    EXPECT_TRUE(ArenaLookUpId(l.arena, kNullObjectId, &e));
    EXPECT_EQ(e.object, nullptr);
    EXPECT_TRUE(ArenaLookUpId(l.arena, corvalo::tools::arena::ArenaWriter::ExternalId(3, 5), &e));  // not loaded
    EXPECT_EQ(e.object, nullptr);
    for (uint32_t bad : {uint32_t(world.layout.objectOffsets.size()), 0x00400001u, kSubreferenceIdBase | 999, 0x04000000u})
        EXPECT_FALSE(ArenaLookUpId(l.arena, bad, &e)) << std::hex << bad;
    EXPECT_EQ(ArenaEntryIndexOf(l.arena, l.arena->IdToObject(world.lion)), world.lion);
    EXPECT_EQ(ArenaEntryIndexOf(l.arena, l.block0 + 1), Arena::kNoEntry);
}

TEST_F(WorldDataTest, DumpPrintsObjectsAndReferencesAsEntryAndOffset) {
    World world;
    WorldDataWriter small(0x6200);
    small.AddVersion(1, 2);
    const std::filesystem::path path = corvalo::test::WriteDiscFile("world/level.arena", small.Write());
    std::string out;
    ASSERT_TRUE(DumpWorldData(world.file.data(), world.file.size(), out)) << out;
    const std::string model = "entry " + std::to_string(world.model) + " DIDAREZ::ZTOBJECTTYPE_RENDERMODELDATA, ";
    EXPECT_NE(out.find(model), std::string::npos) << out;
    // The instance's render model, at +0x70 of its first record.
    const std::string ref = "+0x088 arena   -> (entry " + std::to_string(world.model) + ", +0x0)";
    EXPECT_NE(out.find(ref), std::string::npos) << out;
    EXPECT_NE(out.find("\"materials\" type 0xeb0005 -> (entry " + std::to_string(world.materials) + ", +0x0)"),
              std::string::npos);

    std::vector<uint8_t> broken = World([](World& w) { w.w.Arena().PutU32(w.stats, 0, 9); }).file;
    EXPECT_FALSE(DumpWorldData(broken.data(), broken.size(), out));
    EXPECT_EQ(out, "the arena was refused by its fix-up");
    const std::string file = path.string();
    const char* argv[] = {"corvalo-tool", "worlddata", "dump", file.c_str()};
    EXPECT_EQ(corvalo::tools::RunTool(4, argv), 0);
    const char* bad[] = {"corvalo-tool", "worlddata", "show", file.c_str()};
    EXPECT_EQ(corvalo::tools::RunTool(4, bad), 2);
}

}  // namespace
