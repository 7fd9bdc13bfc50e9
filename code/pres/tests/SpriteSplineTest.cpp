// Sprites, flocks and spline paths over a vault built from the demo disc's sprite sources
// (tools/disc/db/sprites.txt) plus a few collections of this test, and over spline blocks written
// by the world-data writer and loaded as the asset layer loads them.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "code/main/vykattribsys/tests/TuningVaultTest.h"
#include "code/pres/PresentationSingletons.h"
#include "code/pres/splines/SplineManager.h"
#include "code/pres/sprites/SpriteManager.h"
#include "didarez/Didarez.h"
#include "didarez/WorldPaths.h"
#include "didarez/WorldRender.h"
#include "dizov/SingletonHolder.h"
#include "tools/worlddata/LevelArena.h"

namespace {

using namespace Vyk;
namespace wd = corvalo::tools::worlddata;

std::string DiscSprites() {
    std::ifstream in(CORVALO_DEMO_SPRITES_DB, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Collections of this test beside the disc's.
const char* const kTestSources = R"(
collection presentation_sprites test_sprites
  sprites = [sprite "spot_a" demo_sprite_colours, sprite "" demo_sprite_colours, sprite "spot_b" 0, sprite "nowhere" demo_sprite_colours, sprite "spot_c" demo_sprite_colours]
end
collection presentation_spriteflocks test_big_swarm
  num_sprites = 150
  swarm = true
  spriteTemplate = ref demo_flock_colours
  radius = 1.0
  sprite_speed_max = 0.1
  speed = 0.01
end
collection presentation_spriteflocks test_one_sprite
  num_sprites = 1
  swarm = true
  spriteTemplate = ref demo_flock_colours
  radius = 1.0
  sprite_speed_max = 0.1
  speed = 0.01
end
collection presentation_spriteflocks test_disabled
  num_sprites = 3
  swarm = true
  spriteTemplate = ref demo_flock_colours
  disabled = true
end
collection presentation_splinepaths test_nan_path
  speed = nan
  movemodel = true
end
collection presentation_splinepaths test_disabled_path
  speed = 0.5
  spriteflock = ref test_disabled
end
)";

bool TestLocation(const char* name, float out[3]) {
    static const struct {
        const char* name;
        float at[3];
    } kSpots[] = {{"spot_a", {1, 0, 2}}, {"spot_c", {-3, 0, 4}}};
    for (const auto& s : kSpots)
        if (!std::strcmp(name, s.name)) {
            for (int k = 0; k < 3; ++k) out[k] = s.at[k];
            return true;
        }
    return false;
}

class SpriteSplineTest : public corvalo::test::TuningVaultTest {
public:
    static void SetUpTestSuite() {
        const std::string disc = DiscSprites();
        ASSERT_FALSE(disc.empty()) << "the disc's sprite sources";
        LoadSuiteVault(CORVALO_ATTRIB_SCHEMA, disc + kTestSources, "sprites/data/db/");
    }

protected:
    void SetUp() override {
        TuningVaultTest::SetUp();
        if (HasFatalFailure()) return;
        sprites = dizov::SingletonHolder<cSpriteManager>::Instance();
        splines = dizov::SingletonHolder<cSplineManager>::Instance();
        cSpriteManager::SetLocationLookup(&TestLocation);
        std::srand(7);
    }
    void TearDown() override {
        cSpriteManager::SetLocationLookup(nullptr);
        dizov::SingletonHolder<cSplineManager>::Destroy();
        dizov::SingletonHolder<cSpriteManager>::Destroy();
        TuningVaultTest::TearDown();
    }

    // A block of two paths: a closed square (4 straight segments, side 4, at y 1) named like the
    // disc's loop and a straight path named like its crowd path; tails lie behind each last
    // segment, the last one on a closing segment of no spline. An instance follows the loop.
    struct Block {
        didarez::tTypedSplineData* list = nullptr;
        didarez::tInstance* follower = nullptr;
    };
    Block LoadBlock(assman::cAssetID id, const char* loopName = "demo_loop_path") {
        const std::vector<uint8_t> file = wd::BuildSplinePathArena(uint32_t(id & 0xFFFF), id, Attrib::StringToKey(loopName),
                                                                   Attrib::StringToKey("demo_crowd_path"));
        Block b;
        if (!LoadArena(id, file)) return b;
        cArena* arena = manager->GetRegistryObject<cArena>(id);
        if (!arena) return b;
        for (auto it = arena->Begin(kAssetType_TypedSplineList); it.Asset(); it.Next(kAssetType_TypedSplineList))
            b.list = static_cast<didarez::tTypedSplineData*>(it.Asset()->mAssetData);
        for (auto it = arena->Begin(kAssetType_EnviroInstance); it.Asset(); it.Next(kAssetType_EnviroInstance))
            b.follower = static_cast<didarez::tInstance*>(it.Asset()->mAssetData);
        return b;
    }

    cSprite* Placed(uint64_t templateKey, float x, float y, float z) {
        cSprite::Parameters p;
        p.spriteTemplate = templateKey;
        p.m_vPos[0] = x, p.m_vPos[1] = y, p.m_vPos[2] = z;
        return sprites->AddSprite(SC_LEVEL, p);
    }

    cSpriteManager* sprites = nullptr;
    cSplineManager* splines = nullptr;
};

const uint64_t kColours = Attrib::StringToKey("demo_sprite_colours");     // 4 x 2 at 8 a second
const uint64_t kFlockColours = Attrib::StringToKey("demo_flock_colours");  // the same, mirrored

// ---- sprites ----

TEST_F(SpriteSplineTest, AFourByTwoSheetShowsEightFramesASecondAndRepeatsEachSecond) {
    struct Case {
        uint64_t templateKey;
        bool mirror;
    };
    for (const Case& c : {Case{kColours, false}, Case{kFlockColours, true}}) {
        cSprite* s = Placed(c.templateKey, 0, 0, 0);
        s->SetTime(0.0f);
        const float camera[3] = {0, 0, -5};
        std::vector<uint32_t> frames;
        for (int i = 0; i < 64; ++i) {  // 2 s in 1/32 s steps: 4 steps a frame
            s->Update(1.0f / 32.0f, camera);
            frames.push_back(s->GetFrame());
        }
        int changes = 0;
        for (int i = 1; i < 64; ++i) changes += frames[size_t(i)] != frames[size_t(i) - 1];
        // Eight a second; played there and back, each turn (1 s, 2 s) shows its end frame twice.
        EXPECT_EQ(changes, c.mirror ? 14 : 16);
        for (int i = 0; i < 31; ++i) {
            const uint32_t forward = uint32_t(i + 1) / 4 % 8;  // after i + 1 steps
            EXPECT_EQ(frames[size_t(i)], forward) << c.mirror << " step " << i;
            EXPECT_EQ(frames[size_t(i) + 32], c.mirror ? 7 - forward : forward) << c.mirror << " step " << i + 32;
        }
    }
}

TEST_F(SpriteSplineTest, APlacedSpriteTakesItsFramesRowByRowFromTheBottomRowUp) {
    cSprite* s = Placed(kColours, 0, 0, 0);
    EXPECT_FLOAT_EQ(s->GetPosition()[1], 0.75f) << "raised by half its 1.5 m height";
    const float camera[3] = {0, 0, -5};
    struct Case {
        float time;
        float u, v;
    };
    // Frame = 8 x phase; column = frame mod 4 (u 0.25 each), row = 2 - frame / 4 - 1 (v 0.5 each).
    for (const Case& c : {Case{0.01f, 0.0f, 0.5f}, Case{0.3f, 0.5f, 0.5f}, Case{0.51f, 0.0f, 0.0f}, Case{0.9f, 0.75f, 0.0f}}) {
        s->SetTime(c.time);
        s->Update(0.0f, camera);
        EXPECT_FLOAT_EQ(s->GetCurBaseUV()[0], c.u) << c.time;
        EXPECT_FLOAT_EQ(s->GetCurBaseUV()[1], c.v) << c.time;
    }
    EXPECT_FLOAT_EQ(s->GetCameraDistance(), std::sqrt(25.0f + 0.75f * 0.75f));
}

TEST_F(SpriteSplineTest, AMovingSpriteShowsTheRowOfItsHeadingAsSeenFromTheCamera) {
    struct Case {
        float velocity[3], fromCamera[3];
        uint32_t row;
    };
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, 1}, 3},    // heading away from the camera
        {{0, 0, -1}, {0, 0, 1}, 1},   // towards it
        {{1, 0, 0}, {0, 0, 1}, 0},    // d 0, c -1: s1 < 0 < s2
        {{-1, 0, 0}, {0, 0, 1}, 2},   // c 1
        {{1, 0, 1}, {0, 0, 1}, 3},    // exactly on a diagonal: the zero sign counts as positive
        {{0, 0, 0}, {0, 0, 1}, 3},    // no heading: both signs 0
        {{0, 5, 0}, {3, 9, 0}, 3},    // only height: nothing flat to compare
    };
    for (const Case& c : cases) EXPECT_EQ(cSprite::ViewRow(c.velocity, c.fromCamera), c.row) << c.velocity[0] << " " << c.velocity[2];
    for (float x : {-2.0f, -0.0f, 0.0f, 3.0f}) EXPECT_EQ(fSign(x), x == 0 ? 0.0f : (x > 0 ? 1.0f : -1.0f)) << x;
}

TEST_F(SpriteSplineTest, OnlyEntriesWithATemplateAndAKnownLocationArePlaced) {
    sprites->AddCollectionSprites(SC_CHALLENGE, Attrib::StringToKey("test_sprites"));
    const std::vector<cSprite*>& placed = sprites->GetSprites(SC_CHALLENGE);
    ASSERT_EQ(placed.size(), 2u) << "no location, no template and an unknown location are skipped";
    EXPECT_EQ(placed[0]->GetIndex(), 0u);
    EXPECT_EQ(placed[0]->GetLocationName(), "spot_a");
    EXPECT_FLOAT_EQ(placed[0]->GetPosition()[0], 1.0f);
    EXPECT_EQ(placed[1]->GetIndex(), 4u);
    EXPECT_TRUE(placed[1]->IsFixed());
    EXPECT_TRUE(sprites->GetSprites(SC_LEVEL).empty());
    sprites->Clear(SC_CHALLENGE);
    EXPECT_TRUE(sprites->GetSprites(SC_CHALLENGE).empty());
}

TEST_F(SpriteSplineTest, SpritesAreSortedFarthestFirstForDrawing) {
    Placed(kColours, 0, 0, 2);
    Placed(kColours, 0, 0, 9);
    Placed(kColours, 0, 0, -4);
    const float camera[3] = {0, 0, 0};
    sprites->Update(camera, 1.0f / 30.0f);
    const std::vector<cSprite*>& s = sprites->GetSprites(SC_LEVEL);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_FLOAT_EQ(s[0]->GetPosition()[2], 9.0f);
    EXPECT_FLOAT_EQ(s[1]->GetPosition()[2], -4.0f);
    EXPECT_FLOAT_EQ(s[2]->GetPosition()[2], 2.0f);
}

TEST_F(SpriteSplineTest, LevelAndArenaNamesAreBounded) {
    char name[28];
    EXPECT_TRUE(cSpriteManager::LevelSpritesName("DIST_corvalo_London", name, sizeof name));
    EXPECT_STREQ(name, "dist_corvalo_london_sprites");
    EXPECT_FALSE(cSpriteManager::LevelSpritesName("DIST_corvalo_Londonx", name, sizeof name)) << "does not fit";
    EXPECT_STREQ(name, "");
    char path[40];
    EXPECT_TRUE(cSpriteManager::SpriteArenaPath("a_sprites.rg2", path, sizeof path));
    EXPECT_STREQ(path, "data\\content\\sprites\\a_sprites.rg2");
    EXPECT_FALSE(cSpriteManager::SpriteArenaPath(std::string(30, 'x').c_str(), path, sizeof path));
    EXPECT_FALSE(cSpriteManager::SpriteArenaPath("", path, sizeof path));
}

// ---- flocks ----

TEST_F(SpriteSplineTest, FlocksComeFromTheirSplinesAndStayFiniteAndBounded) {
    const Block b = LoadBlock(0x7A01);
    ASSERT_NE(b.list, nullptr);
    ASSERT_TRUE(splines->AddSpline(b.list));
    const std::vector<cSpriteFlock*>& flocks = sprites->GetFlocks(SC_LEVEL);
    ASSERT_EQ(flocks.size(), 2u) << "the loop's swarm and the crowd path's crowd";
    EXPECT_EQ(flocks[0]->GetType(), cSpriteFlock::ESPRITEFLOCK_SWARMSPLINE);
    EXPECT_EQ(flocks[0]->GetSprites().size(), 8u);
    EXPECT_EQ(flocks[1]->GetType(), cSpriteFlock::ESPRITEFLOCK_CROWDSPLINE);
    EXPECT_EQ(flocks[1]->GetSprites().size(), 4u);
    EXPECT_EQ(sprites->GetSprites(SC_LEVEL).size(), 12u);

    // A challenge asks for its flocks by reference; the big one is clamped, the lone one has no
    // neighbours to average over.
    const didarez::tSplineSegment* loop = nullptr;
    uint32_t n = 0;
    ASSERT_TRUE(cSplineManager::SegmentsOf(b.list->m_Data.m_Splines.get()[0], &loop, &n));
    EXPECT_EQ(n, 4u);
    for (const char* name : {"test_big_swarm", "test_one_sprite"}) {
        cSpriteFlock::Parameters p;
        p.flockCollection = Attrib::StringToKey(name);
        p.segments = loop;
        p.numSegments = n;
        sprites->AddSpriteFlock(SC_CHALLENGE, p);
    }
    const std::vector<cSpriteFlock*>& challenge = sprites->GetFlocks(SC_CHALLENGE);
    ASSERT_EQ(challenge.size(), 2u);
    EXPECT_EQ(challenge[0]->GetNumSprites(), cSpriteFlock::kMaxSprites);
    EXPECT_EQ(challenge[0]->GetSprites().size(), 100u);
    EXPECT_EQ(challenge[1]->GetSprites().size(), 1u);
    float c[3], a[3];
    challenge[1]->Cohesion(0, c);
    challenge[1]->Alignment(0, a);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(c[k] + a[k], 0.0f);

    const float camera[3] = {0, 1, -10};
    for (int i = 0; i < 300; ++i) sprites->Update(camera, 1.0f / 30.0f);
    for (int cat : {SC_LEVEL, SC_CHALLENGE})
        for (const cSprite* s : sprites->GetSprites(cat))
            for (int k = 0; k < 3; ++k) ASSERT_TRUE(std::isfinite(s->GetPosition()[k])) << cat;
    for (const cSprite* s : flocks[0]->GetSprites()) {
        const float* v = s->GetVelocity();
        EXPECT_LE(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 0.08f + 1e-5f) << "the flock's top speed";
        // The swarm stays about the loop (0..4 in x and z): its radius and a few steps around it.
        EXPECT_GT(s->GetPosition()[0], -2.0f);
        EXPECT_LT(s->GetPosition()[0], 6.0f);
        EXPECT_GT(s->GetPosition()[2], -2.0f);
        EXPECT_LT(s->GetPosition()[2], 6.0f);
    }
    for (const cSprite* s : flocks[1]->GetSprites()) {
        EXPECT_NEAR(s->GetPosition()[2], 10.0f, 1e-4f) << "the crowd walks its path";
        EXPECT_NEAR(s->GetPosition()[1], 0.2f, 1e-4f) << "raised by half its 0.4 m height";
    }
    sprites->Clear();
    EXPECT_TRUE(sprites->GetFlocks(SC_LEVEL).empty());
}

// ---- splines ----

TEST_F(SpriteSplineTest, ABoundModelGoesRoundItsLoopInTwoSecondsAtSpeedHalf) {
    const Block b = LoadBlock(0x7A02);
    ASSERT_NE(b.follower, nullptr);
    ASSERT_TRUE(cSplineManager::IsTypedSplineInstance(b.follower));
    ASSERT_TRUE(splines->AddInstance(b.follower));
    ASSERT_TRUE(splines->AddSpline(b.list));
    const cSplineManager::cSplinedInstanceData& bound = splines->GetSplinedInstances()[0];
    const auto at = [&](int k) { return bound.m_mTransform[3][k]; };
    EXPECT_EQ(at(0), 7.0f) << "its own placement until the first update";
    std::vector<std::array<float, 3>> path;
    for (int i = 0; i < 121; ++i) {
        splines->Update(1.0f / 60.0f);
        path.push_back({at(0), at(1), at(2)});
    }
    // The pivot (the box's centre in x and z, its floor in y) rides the path: at 1/60 s on the
    // first side, at 1 s on the opposite corner, at 2 s where it was 2 s before.
    EXPECT_NEAR(path[0][0], 4.0f / 30.0f, 1e-3f);
    EXPECT_NEAR(path[0][1], 1.0f, 1e-4f);
    EXPECT_NEAR(path[59][0], 4.0f, 2e-3f);
    EXPECT_NEAR(path[59][2], 4.0f, 2e-3f);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(path[120][k], path[0][k], 2e-3f) << k;
    EXPECT_TRUE(bound.m_Attributes.movemodel());
    EXPECT_LT(bound.m_fT, 1.0f);

    // Without its block the reference matches nothing: the transform stays.
    splines->RemoveSpline(b.list);
    const float kept[3] = {at(0), at(1), at(2)};
    splines->Update(0.25f);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(at(k), kept[k]);
    EXPECT_TRUE(splines->RemoveInstance(b.follower));
    EXPECT_FALSE(splines->RemoveInstance(b.follower));
}

TEST_F(SpriteSplineTest, ASpeedThatIsNoNumberStandsStillAndTJustBelowOneStaysOnTheLastSegment) {
    const Block b = LoadBlock(0x7A03, "test_nan_path");
    ASSERT_TRUE(splines->AddInstance(b.follower));
    ASSERT_TRUE(splines->AddSpline(b.list));
    splines->Update(0.5f);
    const cSplineManager::cSplinedInstanceData& bound = splines->GetSplinedInstances()[0];
    EXPECT_EQ(bound.m_fT, 0.0f);
    EXPECT_NEAR(bound.m_mTransform[3][0], 0.0f, 1e-5f) << "at the path's start";

    const didarez::tSplineSegment* loop = nullptr;
    uint32_t n = 0;
    ASSERT_TRUE(cSplineManager::SegmentsOf(b.list->m_Data.m_Splines.get()[0], &loop, &n));
    struct Case {
        float t;
        float x, z;
    };
    const Case cases[] = {{0.0f, 0, 0}, {0.25f, 4, 0}, {0.5f, 4, 4}, {std::nextafter(1.0f, 0.0f), 0, 0}, {1.0f, 0, 0},
                          {NAN, 0, 0}};
    for (const Case& c : cases) {
        float p[3] = {9, 9, 9}, tangent[3];
        cSplineManager::GetSplinePositionAndTangent(loop, n, c.t, p, tangent);
        EXPECT_NEAR(p[0], c.x, 1e-4f) << c.t;
        EXPECT_NEAR(p[2], c.z, 1e-4f) << c.t;
    }
    float p[3] = {9, 9, 9}, tangent[3];
    cSplineManager::GetSplinePositionAndTangent(loop, n, std::nextafter(1.0f, 0.0f), p, tangent);
    EXPECT_NEAR(tangent[2], 1.0f, 1e-4f) << "the last side runs along -z; the tangent points back along it";
    float untouched[3] = {9, 9, 9};
    cSplineManager::GetSplinePositionAndTangent(loop, 0, 0.5f, untouched, tangent);
    EXPECT_EQ(untouched[0], 9.0f) << "no segments: nothing written";
}

TEST_F(SpriteSplineTest, TheEleventhBlockAndBlocksWithHeadersOutsideTheirSegmentsAreRefused) {
    const Block b = LoadBlock(0x7A04);
    ASSERT_NE(b.list, nullptr);
    EXPECT_FALSE(splines->AddSpline(nullptr));
    didarez::tSplineHeader* headers = b.list->m_Data.m_Splines.get();
    const uint32_t head = headers[0].m_Head.m_Ptr.address(), tail = headers[0].m_Tail.m_Ptr.address();
    struct Case {
        const char* what;
        uint32_t head, tail;
    };
    const Case bad[] = {
        {"tail before head", tail, head},
        {"head between segments", head + 4, tail},
        {"tail past the block", head, tail + 3 * 132},
        {"head before the block", head - 132, tail},
        {"only a head", head, 0},
    };
    for (const Case& c : bad) {
        headers[0].m_Head.m_Ptr.setAddress(c.head);
        headers[0].m_Tail.m_Ptr.setAddress(c.tail);
        EXPECT_FALSE(splines->AddSpline(b.list)) << c.what;
    }
    headers[0].m_Head.m_Ptr.setAddress(head);
    headers[0].m_Tail.m_Ptr.setAddress(tail);
    for (uint32_t i = 0; i < cSplineManager::kMaxTypedSplines; ++i) EXPECT_TRUE(splines->AddSpline(b.list)) << i;
    EXPECT_FALSE(splines->AddSpline(b.list)) << "the eleventh";
    EXPECT_EQ(splines->GetNumTypedSplines(), 10u);
}

TEST_F(SpriteSplineTest, TheEleventhBoundInstanceIsRefusedAndADisabledFlockIsNotMade) {
    const Block b = LoadBlock(0x7A05, "test_disabled_path");
    for (uint32_t i = 0; i < cSplineManager::kMaxSplinedInstances; ++i) EXPECT_TRUE(splines->AddInstance(b.follower));
    EXPECT_FALSE(splines->AddInstance(b.follower));
    didarez::tInstance plain{};
    EXPECT_FALSE(cSplineManager::IsTypedSplineInstance(&plain));
    EXPECT_FALSE(splines->AddInstance(&plain));
    ASSERT_TRUE(splines->AddSpline(b.list));
    EXPECT_EQ(sprites->GetFlocks(SC_LEVEL).size(), 1u) << "only the crowd path's flock";
    splines->AddSpriteFlock(Attrib::StringToKey("demo_crowd"));
    EXPECT_EQ(sprites->GetFlocks(SC_CHALLENGE).size(), 1u) << "a challenge's flock on the path naming it";
}

}  // namespace
