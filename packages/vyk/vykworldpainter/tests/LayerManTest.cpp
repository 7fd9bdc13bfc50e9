#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AttribSys/runtime/Key.h"
#include "assets/VykAssetManager.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "tools/worlddata/LevelArena.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykworldpainter/LayerMan.h"

namespace {

using corvalo::tools::worlddata::BuildLevelArena;
using corvalo::tools::worlddata::LevelArena;
using corvalo::tools::worlddata::LevelArenaDesc;
using WorldPainter::LayerMan;
using WorldPainter::Point;

constexpr int64_t kCameraGuid = 0x0000000303e38830;
constexpr int64_t kObjectGuid = 0x0000000403e38830;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

TEST(WorldPainterTileId, CornersOfTilesAndPointsWithoutOne) {
    const Point tile = LayerMan::kLookupTileSize;
    const struct {
        Point point, size;
        bool ok;
        uint32_t id;
    } cases[] = {
        {{-10, 300}, tile, true, 0x7F808100u},
        {{0, 0}, tile, true, 0x80008000u},
        {{127.9f, 127.9f}, tile, true, 0x80008000u},
        {{128, -0.5f}, tile, true, 0x80807F80u},
        {{5, 5}, {0, 128}, false, 0},
        {{5, 5}, {128, kInf}, false, 0},
        {{kNaN, 5}, tile, false, 0},
        {{5, kInf}, tile, false, 0},
        {{3e9f, 5}, tile, false, 0},
        {{-3e9f, 5}, tile, false, 0},
    };
    for (const auto& c : cases) {
        uint32_t id = 0xDEAD;
        EXPECT_EQ(LayerMan::GenTileId(c.point, c.size, id), c.ok) << c.point.x << ", " << c.point.y;
        if (c.ok) {
            EXPECT_EQ(id, c.id) << std::hex << id;
        }
        EXPECT_EQ(LayerMan::GenTileId(c.point, c.size), c.ok ? c.id : 0u);
    }
    EXPECT_EQ(LayerMan::GetLayerIDFromGUID(kCameraGuid), WorldPainter::eMO_CameraLayer);
    EXPECT_EQ(LayerMan::GetLayerIDFromGUID(0x0000000503e38830), WorldPainter::eAmbianceLayer);
    EXPECT_EQ(LayerMan::GetLayerIDFromGUID(1), -1);
}

class LayerManTest : public assets::test::GameAssetTest {
protected:
    void SetUp() override {
        GameAssetTest::SetUp();
        layers = new LayerMan;
        layers->Init(manager);
    }
    void TearDown() override {
        delete layers;
        GameAssetTest::TearDown();
    }
    void Load(uint64_t arenaId, const LevelArenaDesc& desc) {
        ASSERT_NE(LoadArena(arenaId, BuildLevelArena(uint32_t(arenaId), desc).file), nullptr);
    }
    assman::cAssetID Layer(const LevelArenaDesc& desc, uint32_t i) { return desc.idBase + LevelArena::kPainterLayers + i; }
    uint64_t At(WorldPainter::eLayerID layer, float x, float y) { return layers->GetAttribData(layer, Point(x, y)); }

    LayerMan* layers = nullptr;
};

// Tile (0, 0): a camera layer whose root is a leaf on word 7 and an object layer of two levels.
// Tile (256, 256): a layer of no known type.
LevelArenaDesc TwoTiles() {
    LevelArenaDesc desc;
    LevelArenaDesc::PainterLayer camera;
    camera.layerGuid = kCameraGuid;
    camera.words = {7};
    LevelArenaDesc::PainterLayer object;
    object.layerGuid = kObjectGuid;
    object.nodes = {{{1, 2, 3, 4}, 0}, {{-1, -1, -1, -1}, 0}, {{-1, -1, -1, -1}, 1}, {{-1, -1, -1, -1}, 9}, {{1, 1, 1, 99}, 0}};
    object.words = {6, 8, 5};
    LevelArenaDesc::PainterLayer unknown;
    unknown.layerGuid = 0x1234;
    unknown.centre = {320, 320};
    desc.painterLayers = {camera, object, unknown};
    return desc;
}

TEST_F(LayerManTest, LookupsFollowTheQuadTreeToThePalette) {
    const LevelArenaDesc desc = TwoTiles();
    Load(0x800, desc);
    for (uint32_t i = 0; i < 3; ++i) layers->RegisterStreamedTile(Layer(desc, i));
    EXPECT_EQ(layers->GetTileCount(), 2u) << "the unknown layer still makes its tile";
    using WorldPainter::eMO_CameraLayer;
    using WorldPainter::eMO_ObjectLayer;
    const struct {
        WorldPainter::eLayerID layer;
        float x, y;
        const char* name;  // null: nothing painted
    } cases[] = {
        {eMO_CameraLayer, 10, 10, "camera_allowed"},        // a root leaf answers everywhere inside
        {eMO_CameraLayer, 127.5f, 0.5f, "camera_allowed"},
        {eMO_CameraLayer, 0, 10, nullptr},                   // on the root cell's border
        {eMO_ObjectLayer, 10, 10, "object_not_allowed"},     // quadrant (-, -)
        {eMO_ObjectLayer, 10, 100, "object_allowed_0"},      // (-, +)
        {eMO_ObjectLayer, 100, 10, nullptr},                 // (+, -): index past the table
        {eMO_ObjectLayer, 70, 70, "object_not_allowed"},     // (+, +) then (-, -): two levels
        {eMO_ObjectLayer, 100, 100, nullptr},                // (+, +) then (+, +): a child past the nodes
        {eMO_ObjectLayer, 64, 10, nullptr},                  // between two quadrants
        {eMO_ObjectLayer, 10, 64, nullptr},
        {WorldPainter::eAmbianceLayer, 10, 10, nullptr},     // no data for the layer
        {eMO_CameraLayer, 300, 300, nullptr},                // the unknown layer filled no slot
        {eMO_CameraLayer, -10, 10, nullptr},                 // no tile
        {eMO_CameraLayer, kNaN, 10, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(At(c.layer, c.x, c.y), c.name ? Attrib::StringToKey(c.name) : 0u) << c.layer << " " << c.x << ", " << c.y;
    EXPECT_NE(layers->GetTileHandle(Point(300, 300)), nullptr);
    EXPECT_EQ(layers->GetTileHandle(Point(300, 300))->offset.x, 256.0f);

    layers->UnRegisterStreamedTile(Layer(desc, 0));
    EXPECT_EQ(layers->GetTileCount(), 2u) << "the object layer keeps the tile";
    EXPECT_EQ(At(eMO_CameraLayer, 10, 10), 0u);
    EXPECT_EQ(At(eMO_ObjectLayer, 10, 10), Attrib::StringToKey("object_not_allowed"));
    layers->UnRegisterStreamedTile(Layer(desc, 1));
    EXPECT_EQ(layers->GetTileCount(), 1u);
    EXPECT_EQ(layers->GetTileHandle(Point(10, 10)), nullptr);
    layers->UnRegisterStreamedTile(Layer(desc, 1));  // again: nothing there
    EXPECT_EQ(layers->GetTileCount(), 1u);
    // The unknown layer's tile never had a slot filled: its unregistration removes it.
    layers->UnRegisterStreamedTile(Layer(desc, 2));
    EXPECT_EQ(layers->GetTileCount(), 0u);
}

TEST_F(LayerManTest, DamagedTreesGiveNoPaint) {
    LevelArenaDesc desc;
    LevelArenaDesc::PainterLayer cycle;  // node 0 is its own child: bounded by depth
    cycle.nodes = {{{0, 0, 0, 0}, 0}};
    LevelArenaDesc::PainterLayer zeroSize;
    zeroSize.centre = {500, 500};
    zeroSize.half = {0, 0};
    LevelArenaDesc::PainterLayer noNodes;
    noNodes.centre = {1000, 1000};
    noNodes.nodes.clear();
    desc.painterLayers = {cycle, zeroSize, noNodes};
    Load(0x801, desc);
    for (uint32_t i = 0; i < 3; ++i) layers->RegisterStreamedTile(Layer(desc, i));
    EXPECT_EQ(layers->GetTileCount(), 2u) << "a zero-sized tree has no tile";
    for (float p : {10.0f, 0.001f, 63.9f, 100.0f}) EXPECT_EQ(At(WorldPainter::eMO_ObjectLayer, p, p), 0u) << p;
    EXPECT_EQ(At(WorldPainter::eMO_ObjectLayer, 1000, 1000), 0u);
    layers->RegisterStreamedTile(0x9999);  // nothing registered under the id
    EXPECT_EQ(layers->GetTileCount(), 2u);
}

TEST_F(LayerManTest, The129thTileIsRefusedAndTilesLeftAreReleased) {
    LevelArenaDesc desc;
    for (int i = 0; i < 129; ++i) {
        LevelArenaDesc::PainterLayer layer;
        layer.centre = {64.0f + 128.0f * float(i), 64};
        desc.painterLayers.push_back(layer);
    }
    Load(0x802, desc);
    for (uint32_t i = 0; i < 129; ++i) layers->RegisterStreamedTile(Layer(desc, i));
    EXPECT_EQ(layers->GetTileCount(), LayerMan::kMaxTiles);
    EXPECT_EQ(At(WorldPainter::eMO_ObjectLayer, 10 + 128 * 127, 10), Attrib::StringToKey("object_allowed_0"));
    EXPECT_EQ(At(WorldPainter::eMO_ObjectLayer, 10 + 128 * 128, 10), 0u);
    layers->UnRegisterStreamedTile(Layer(desc, 128));  // never registered
    EXPECT_EQ(layers->GetTileCount(), LayerMan::kMaxTiles);
    for (uint32_t i = 0; i < 64; ++i) layers->UnRegisterStreamedTile(Layer(desc, i));
    EXPECT_EQ(layers->GetTileCount(), 64u);
    // TearDown destroys the manager with 64 tiles still registered.
}

TEST_F(LayerManTest, TileCompletionsMoveTilesBetweenTheLoadLists) {
    LevelArenaDesc desc = TwoTiles();
    Load(0x803, desc);
    WorldPainter::TileHandle tile(layers, Point(0, 0));
    ASSERT_TRUE(layers->AddLoadInProgress(&tile));
    tile.OnComplete(0x803);
    EXPECT_NE(tile.pLayer[WorldPainter::eMO_CameraLayer], nullptr);
    EXPECT_NE(tile.pLayer[WorldPainter::eMO_ObjectLayer], nullptr);
    EXPECT_EQ(tile.pLayer[WorldPainter::eAmbianceLayer], nullptr);
    EXPECT_EQ(layers->GetTileListCount(), 3u) << "once per layer asset of the arena";
    tile.OnComplete(0x12345);  // no such arena
    EXPECT_EQ(layers->GetTileListCount(), 3u);
}

}  // namespace
