// The movable-object icon's three position tests over world-painter tiles our level writer builds,
// with zone heights from a vault of level tunings, and the tuning collection of each level.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "code/fe/hud2/IconHUDs.h"
#include "code/main/vykattribsys/tests/TuningVaultTest.h"
#include "tools/worlddata/LevelArena.h"
#include "vykworldpainter/LayerMan.h"

namespace {

using corvalo::tools::worlddata::BuildLevelArena;
using corvalo::tools::worlddata::LevelArena;
using corvalo::tools::worlddata::LevelArenaDesc;
using Icon = Vyk::HUD::MOIconHUD;

// Level 10's zone 0 starts at 1 m, its zone 3 at 0.5 m; the default tuning's zone 0 at 3 m; level
// 11 has a tuning without heights.
const char* const kSources = R"(
collection rendering_misc 0x93d0169b1010e337
  DMORegion0ShadowHeight = 1
  DMORegion3ShadowHeight = 0.5
end
collection rendering_misc 0xd7edbd362d7d2152
  DMORegion0ShadowHeight = 3
end
collection rendering_misc 0xd5c1c2bfbd838c7c
  FadeToBlackTime = 0.25
end
)";

// One tile over (0, 0)-(128, 128) per layer, in quadrants (x low, z low), (x low, z high), (x high,
// z low), (x high, z high). Camera layer: allowed where x is below 64. Object layer: zone 0, zone
// 3, "object_not_allowed", zone 0.
LevelArenaDesc Painted() {
    LevelArenaDesc desc;
    desc.idBase = 0x6500;
    LevelArenaDesc::PainterLayer camera;
    camera.layerGuid = corvalo::tools::worlddata::kCameraLayerGuid;
    camera.nodes = {{{1, 2, 3, 4}, 0}, {{-1, -1, -1, -1}, 1}, {{-1, -1, -1, -1}, 1}, {{-1, -1, -1, -1}, 0}, {{-1, -1, -1, -1}, 0}};
    camera.words = {5, 7};  // "camera_not_allowed", "camera_allowed"
    LevelArenaDesc::PainterLayer object;
    object.nodes = {{{1, 2, 3, 4}, 0}, {{-1, -1, -1, -1}, 0}, {{-1, -1, -1, -1}, 2}, {{-1, -1, -1, -1}, 1}, {{-1, -1, -1, -1}, 0}};
    object.words = {8, 6, 0xC};  // "object_allowed_0", "object_not_allowed", "object_allowed_3"
    desc.painterLayers = {camera, object};
    return desc;
}

class ObjectIconPainter : public corvalo::test::TuningVaultTest {
public:
    static void SetUpTestSuite() { LoadSuiteVault(CORVALO_ATTRIB_SCHEMA, kSources, "objecticon/data/db/"); }

protected:
    void SetUp() override {
        TuningVaultTest::SetUp();
        layers.Init(manager);
        const LevelArenaDesc desc = Desc();
        ASSERT_NE(LoadArena(0xA005, BuildLevelArena(0xA005, desc).file), nullptr);
        for (uint32_t i = 0; i < desc.painterLayers.size(); ++i) {
            painted.push_back(desc.idBase + LevelArena::kPainterLayers + i);
            layers.RegisterStreamedTile(painted.back());
        }
    }
    void TearDown() override {
        for (assman::cAssetID id : painted) layers.UnRegisterStreamedTile(id);
        layers.DeInit();
        TuningVaultTest::TearDown();
    }
    virtual LevelArenaDesc Desc() const { return Painted(); }
    WorldPainter::LayerMan layers;
    std::vector<assman::cAssetID> painted;
};

TEST_F(ObjectIconPainter, TheCameraObjectAndSkaterTestsReadThePaintedLayersAndTheLevelsHeights) {
    struct Case {
        const char* what;
        float x, z, height;
        int32_t level;
        bool camera, object, skater;
    };
    const Case cases[] = {
        {"zone 0 above its 1 m", 20, 20, 1.5f, 10, true, true, true},
        {"zone 0 at exactly its 1 m", 20, 20, 1.0f, 10, true, true, false},
        {"zone 3 above its 0.5 m", 20, 100, 0.6f, 10, true, true, true},
        {"zone 3 below it", 20, 100, 0.4f, 10, true, true, false},
        {"no objects, no camera", 100, 20, 5.0f, 10, false, false, false},
        {"zone 0, no camera", 100, 100, 5.0f, 10, false, true, true},
        {"the default tuning's 3 m", 20, 20, 1.5f, 5, true, true, false},
        {"above the default's 3 m", 20, 20, 3.5f, 21, true, true, true},
        {"a tuning without heights: above 0", 20, 100, 0.1f, 11, true, true, true},
        {"and below 0", 20, 100, -0.1f, 11, true, true, false},
        {"unpainted ground: no zone, no camera", -50, -50, 5.0f, 10, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Icon::Point at(c.x, c.z);
        EXPECT_EQ(Icon::CameraPermitted(&layers, at), c.camera);
        EXPECT_EQ(Icon::ObjectPermitted(&layers, at), c.object);
        EXPECT_EQ(Icon::SkaterPermitted(&layers, at, c.height, c.level), c.skater);
    }
    EXPECT_FALSE(Icon::CameraPermitted(nullptr, {20, 20})) << "without a painter nothing is permitted";
    EXPECT_FALSE(Icon::ObjectPermitted(nullptr, {20, 20}));
    EXPECT_FALSE(Icon::SkaterPermitted(nullptr, {20, 20}, 9.0f, 10));
    // The keys the layers read are the palette names' attribute keys.
    EXPECT_EQ(Icon::kCameraAllowed, Attrib::StringToKey("camera_allowed"));
    EXPECT_EQ(Icon::kObjectNotAllowed, Attrib::StringToKey("object_not_allowed"));
}

// A level painted as the demo disc paints its corner for movable objects: the camera's 64 m
// square about the origin and, on the object layer, the 16 m cell from (-32, 16) to (-16, 32), its
// tile's other ground "object_not_allowed" and no object layer on the other tiles.
class ObjectGroundPainter : public ObjectIconPainter {
protected:
    LevelArenaDesc Desc() const override {
        LevelArenaDesc desc;
        desc.idBase = 0x6600;
        desc.painterLayers = corvalo::tools::worlddata::CameraAreaLayers(32.0f);
        for (const LevelArenaDesc::PainterLayer& layer : corvalo::tools::worlddata::ObjectAreaLayers({-32.0f, 16.0f}, 16.0f))
            desc.painterLayers.push_back(layer);
        return desc;
    }
};

TEST_F(ObjectGroundPainter, TheIconShowsOnlyOverThePaintedCell) {
    struct Case {
        const char* what;
        float x, z, height;
        bool object, skater;
    };
    // Level 10's tuning: the cell's ground ("object_allowed_0", zone 0) starts at 1 m.
    const Case cases[] = {
        {"the cell's middle", -24, 24, 1.5f, true, true},
        {"below the zone's height", -24, 24, 0.5f, true, false},
        {"the cell's low corner", -31.9f, 16.1f, 1.5f, true, true},
        {"its high corner", -16.1f, 31.9f, 1.5f, true, true},
        {"just past its x side", -15.9f, 24, 1.5f, false, false},
        {"just short of its z side", -24, 15.9f, 1.5f, false, false},
        {"the spawn, another tile", 0.5f, -10, 1.5f, true, false},
        {"the tile's other ground", -8, 8, 1.5f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Icon::Point at(c.x, c.z);
        EXPECT_TRUE(Icon::CameraPermitted(&layers, at)) << "the camera's square covers the plane";
        EXPECT_EQ(Icon::ObjectPermitted(&layers, at), c.object);
        EXPECT_EQ(Icon::SkaterPermitted(&layers, at, c.height, 10), c.skater);
    }
}

// Only the grid's cells can be painted: a size that is not 128 halved, a corner off the grid.
TEST(ObjectGround, AnAreaThatIsNotACellOfTheTilesIsRefused) {
    using corvalo::tools::worlddata::ObjectAreaLayers;
    const struct {
        const char* what;
        std::array<float, 2> min;
        float size;
        size_t tiles;
    } cases[] = {
        {"a 16 m cell", {-32, 16}, 16, 1},
        {"a whole tile", {-128, -128}, 128, 1},
        {"the smallest, 2 m", {6, 10}, 2, 1},
        {"1 m, deeper than the tiles go", {6, 10}, 1, 0},
        {"20 m", {0, 0}, 20, 0},
        {"no size", {0, 0}, 0, 0},
        {"a corner off the grid", {-30, 16}, 16, 0},
        {"larger than a tile", {0, 0}, 256, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ObjectAreaLayers(c.min, c.size).size(), c.tiles) << c.what;
    const std::vector<LevelArenaDesc::PainterLayer> tile = ObjectAreaLayers({-128, -128}, 128);
    ASSERT_EQ(tile.size(), 1u);
    EXPECT_EQ(tile[0].nodes.size(), 1u) << "a whole tile is its root alone";
    EXPECT_EQ(tile[0].nodes[0].lookup, 1u) << "painted";
}

TEST(ObjectIconTuning, EachLevelFromSixToTwentyHasItsOwnCollectionAndTheOthersTheDefault) {
    const struct {
        int32_t level;
        uint64_t key;
    } cases[] = {
        {6, 0xf946232439fcdebaull},  {7, 0x9b0b36744c81830cull},  {8, 0xd929432d9869e4b9ull},  {9, 0x876aec68ac8fe053ull},
        {10, 0x93d0169b1010e337ull}, {11, 0xd5c1c2bfbd838c7cull}, {12, 0x4075d58bf7a48ec0ull}, {13, 0x61b96bb0f048c8ccull},
        {14, 0x29c4e67d3455a694ull}, {15, 0xb9a39d5124a5faa6ull}, {16, 0x34f732f8ed85211eull}, {17, 0xc8fa9bae84be741full},
        {18, 0x482a6a79a715cdf1ull}, {19, 0x98f4e734b7462988ull}, {20, 0xda87a965b57486f4ull}, {5, 0xd7edbd362d7d2152ull},
        {0, 0xd7edbd362d7d2152ull},  {21, 0xd7edbd362d7d2152ull}, {-1, 0xd7edbd362d7d2152ull},
    };
    for (const auto& c : cases) EXPECT_EQ(Icon::TuningCollectionKey(c.level), c.key) << c.level;
    float height = 7.0f;
    EXPECT_FALSE(Icon::ZoneMinimumHeight(Attrib::StringToKey("object_not_allowed"), 10, height)) << "no zone";
    EXPECT_EQ(height, 7.0f);
}

}  // namespace
