// The grind rail database over spline sets and movable objects our level writer lays out,
// loaded through the game asset manager as the simulation loads a level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "assets/AssetList.h"
#include "didarez/WorldPaths.h"
#include "didarez/WorldRender.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "physgrindcollision/GrindData.h"
#include "tools/worlddata/LevelArena.h"
#include "ztmath/Matrix.h"

namespace {

using corvalo::tools::worlddata::BuildLevelArena;
using corvalo::tools::worlddata::LevelArena;
using corvalo::tools::worlddata::LevelArenaDesc;
using Vyk::Physics::GrindData;
using Vyk::Physics::GrindDataQueryResult;
using Vec = zt::math::fpu::Vector3Template<float>;
using Mat = zt::math::fpu::Matrix44AffineTemplate<float>;
using Points = std::vector<std::array<float, 3>>;

Mat Identity() { return zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>(); }
Mat At(float x, float y, float z) {
    Mat m = Identity();
    m.wAxis = Vec(x, y, z);
    return m;
}

class GrindDataTest : public assets::test::GameAssetTest {
protected:
    void SetUp() override {
        GameAssetTest::SetUp();
        GrindData::Init();
        GrindData::sGameAssetManager = manager;
    }
    void TearDown() override {
        GrindData::ShutDown();
        GameAssetTest::TearDown();
    }

    // Loads a level of static rails as arena `arena` and adds its spline set; its id.
    assman::cAssetID LoadRails(uint32_t arena, uint64_t idBase, const std::vector<Points>& rails) {
        LevelArenaDesc desc;
        desc.idBase = idBase;
        desc.rails = rails;
        Load(arena, desc);
        const assman::cAssetID id = idBase + LevelArena::kSplineList;
        GrindData::AddSplineData(id, Arena(arena));
        return id;
    }
    void Load(uint32_t arena, const LevelArenaDesc& desc) {
        const LevelArena level = BuildLevelArena(arena, desc);
        ASSERT_FALSE(level.file.empty()) << level.error;
        ASSERT_NE(LoadArena(arena, level.file), nullptr);
    }
    zt::core::arena::Arena* Arena(uint32_t arena) {
        cArena* list = manager->GetRegistryObject<cArena>(arena);
        return list ? list->mRwArena : nullptr;
    }
    didarez::tSplineData* Set(assman::cAssetID id) { return manager->GetRegistryObject<didarez::tSplineData>(id); }

    static GrindDataQueryResult Query(const Vec& min, const Vec& max) {
        GrindDataQueryResult r;
        r.mNumResults = -7;
        GrindData::mpImpl->BoxTest(min, max, &r);
        return r;
    }
    static GrindDataQueryResult Around(const Vec& p, float half) {
        return Query(p - Vec(half, half, half), p + Vec(half, half, half));
    }
};

TEST_F(GrindDataTest, StaticRailsBecomeChordsWithTheirSplineIds) {
    const assman::cAssetID id = LoadRails(0xA101, 0x7100, {{{0, 1, 0}, {2, 1, 0}, {4, 1, 1}}, {{0, 0.5f, 5}, {0, 0.5f, 8}}});
    EXPECT_EQ(GrindData::GetSplineDataCount(), 1u);
    EXPECT_EQ(GrindData::GetPrimitiveCount(id), 3);
    const GrindDataQueryResult r = Around({3, 1, 0.5f}, 0.1f);
    ASSERT_EQ(r.mNumResults, 1);
    EXPECT_EQ(r.mPrimitives[0].mStartPoint, Vec(2, 1, 0));
    EXPECT_EQ(r.mPrimitives[0].mEndPoint, Vec(4, 1, 1));
    EXPECT_EQ(r.mPrimitives[0].mSplineGuid, LevelArenaDesc::kRailGuid + 0);
    EXPECT_EQ(r.mPrimitives[0].mSplineGuidLocal, 1u);
    ASSERT_NE(r.mPrimitives[0].mpSplineHeader, nullptr);
    EXPECT_EQ(uint64_t(r.mPrimitives[0].mpSplineHeader->m_uiGuid), r.mPrimitives[0].mSplineGuid);
    EXPECT_EQ(Around({0, 0.5f, 6}, 0.1f).mPrimitives[0].mSplineGuid, LevelArenaDesc::kRailGuid + 1);

    // Adding again changes nothing; a box far away finds nothing (and says so).
    GrindData::AddSplineData(id, Arena(0xA101));
    EXPECT_EQ(GrindData::GetSplineDataCount(), 1u);
    const GrindDataQueryResult none = Around({20, 20, 20}, 1);
    EXPECT_EQ(none.mNumResults, 0);
    GrindData::RemoveSplineData(id);
    EXPECT_EQ(Around({3, 1, 0.5f}, 0.1f).mNumResults, 0);
    GrindData::RemoveSplineData(id);  // absent: no change
}

TEST_F(GrindDataTest, SteepAndZeroLengthPiecesAreSkipped) {
    struct Case {
        float y;
        bool kept;
    };
    const Case cases[] = {{0.906f, false}, {0.905f, true}, {-0.906f, false}, {0.0f, true}, {1.0f, false}};
    std::vector<Points> rails;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const float x = 10.0f * float(i), y = cases[i].y;
        rails.push_back({{x, 0, 0}, {x + std::sqrt(1 - y * y), y, 0}});
    }
    rails.push_back({{50, 1, 1}, {50, 1, 1}});  // no length: no direction
    const assman::cAssetID id = LoadRails(0xA102, 0x7200, rails);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Around({10.0f * float(i), 0, 0}, 0.05f).mNumResults, cases[i].kept ? 1 : 0) << "y " << cases[i].y;
    EXPECT_EQ(Around({50, 1, 1}, 0.5f).mNumResults, 0);
    EXPECT_EQ(GrindData::GetPrimitiveCount(id), 2);
}

TEST_F(GrindDataTest, TinyBoxesAndFullListsAndAscendingAssets) {
    // 13 rails in the later asset id, 12 in the earlier, all through the same point.
    auto fan = [](int n, float z) {
        std::vector<Points> rails;
        for (int i = 0; i < n; ++i) {
            const float a = float(i) * 0.2f;
            rails.push_back({{-std::cos(a), z, -std::sin(a)}, {std::cos(a), z, std::sin(a)}});
        }
        return rails;
    };
    const assman::cAssetID late = LoadRails(0xA103, 0x7400, fan(13, 0.0f));
    const assman::cAssetID early = LoadRails(0xA104, 0x7300, fan(12, 0.01f));
    ASSERT_LT(early, late);
    GrindDataQueryResult r = Around({0, 0, 0}, 0.1f);
    EXPECT_EQ(r.mNumResults, 20);
    int fromEarly = 0;
    for (int i = 0; i < r.mNumResults; ++i) fromEarly += r.mPrimitives[i].mStartPoint.y == 0.01f;
    EXPECT_EQ(fromEarly, 12) << "the earlier asset id is visited first";
    for (int i = 0; i < 12; ++i) EXPECT_EQ(r.mPrimitives[i].mStartPoint.y, 0.01f) << i;

    const float side = 1.0f / 256.0f;  // a diagonal of 2^-8 along one axis
    r = Query({0, 0, 0}, {side, 0, 0});
    EXPECT_FALSE(GrindData::mpImpl->BoxTest({0, 0, 0}, {side, 0, 0}, &r));
    EXPECT_EQ(r.mNumResults, 0);
    EXPECT_TRUE(GrindData::mpImpl->BoxTest({0, 0, 0}, {2 * side, 0, 0}, &r));
    EXPECT_FALSE(GrindData::mpImpl->BoxTest({0, 0, 0}, {1, 1, 1}, nullptr));
}

TEST_F(GrindDataTest, TrajectoryQueryDropsTheFarOneOfADoubledRail) {
    struct Case {
        const char* what;
        Vec offset;  // of the second rail from the first
        int kept;
    };
    const Case cases[] = {
        {"0.1 apart", {0, 0, 0.1f}, 2},
        {"0.05 apart", {0, 0, 0.05f}, 1},
        {"collinear", {0.5f, 0, 0}, 2},
        {"0.005 apart", {0, 0, 0.005f}, 2},
    };
    uint32_t arena = 0xA110;
    uint64_t base = 0x8000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Points a = {{0, 1, 0}, {2, 1, 0}};
        const Points b = {{c.offset.x, 1 + c.offset.y, c.offset.z}, {2 + c.offset.x, 1 + c.offset.y, c.offset.z}};
        const assman::cAssetID id = LoadRails(arena++, base += 0x100, {a, b});
        GrindDataQueryResult r;
        const bool found = GrindData::TrajectoryBoxTest({-1, 0, -1}, {3, 2, 1}, &r, {1, 1, -3});
        EXPECT_TRUE(found);
        EXPECT_EQ(r.mNumResults, c.kept);
        if (c.kept == 1) {
            EXPECT_EQ(r.mPrimitives[0].mStartPoint.z, 0.0f);
        }
        // From the other side the nearer one is the second.
        GrindData::TrajectoryBoxTest({-1, 0, -1}, {3, 2, 1}, &r, {1, 1, 3});
        EXPECT_EQ(r.mNumResults, c.kept);
        if (c.kept == 1) {
            EXPECT_EQ(r.mPrimitives[0].mStartPoint.z, c.offset.z);
        }
        GrindData::RemoveSplineData(id);
    }
    GrindDataQueryResult r;
    EXPECT_FALSE(GrindData::TrajectoryBoxTest({-1, 0, -1}, {3, 2, 1}, &r, {0, 0, 0}));
    EXPECT_EQ(r.mNumResults, 0);
}

class GrindObjectTest : public GrindDataTest {
public:
    // One object at the origin with a rail along its local x at height 1 (boxed 0.1 deep in z)
    // and a second rail after it.
    void SetUp() override {
        GrindDataTest::SetUp();
        LoadCrate(0xA201, 0x9100);
    }
    void LoadCrate(uint32_t arenaId, uint64_t idBase) {
        arena = arenaId;
        LevelArenaDesc desc;
        desc.idBase = idBase;
        LevelArenaDesc::DMO crate("crate");
        crate.rails = {{{-1, 1, 0}, {1, 1, 0}}, {{-1, 1, 2}, {0, 1, 2}, {1, 1, 2}}};
        desc.dmos = {crate};
        Load(arenaId, desc);
        id = desc.idBase + LevelArena::kDMOs;
        auto* placed = manager->GetRegistryObject<didarez::tInstance>(desc.idBase + LevelArena::kDMOInstances);
        ASSERT_NE(placed, nullptr);
        embedded = placed->m_pEmbedded.get();
        ASSERT_NE(embedded, nullptr);
        ASSERT_EQ(int32_t(embedded->m_iNumGrindSplines), 2);
    }
    didarez::tSplineHeader* Header(int k) { return embedded->m_pGrindSplines.get()[k].GrindSplinePtr(); }

    uint32_t arena = 0;
    assman::cAssetID id = 0;
    didarez::tEmbeddedData* embedded = nullptr;
};

TEST_F(GrindObjectTest, AnObjectsRailsFollowItsTransform) {
    const Mat here = At(10, 0, 10);
    GrindData::AddDynamicSplineData(id, &here, Arena(arena));
    EXPECT_EQ(GrindData::GetDynamicSplineDataCount(), 1u);
    EXPECT_EQ(GrindData::GetPrimitiveCount(id), 3);
    EXPECT_EQ(Around({10, 1, 10}, 0.1f).mNumResults, 1);
    EXPECT_EQ(Around({10.5f, 1, 12}, 0.1f).mNumResults, 1);

    // A move is a removal and a new add.
    const Mat there = At(-20, 0, 5);
    GrindData::RemoveDynamicSplineData(id);
    GrindData::AddDynamicSplineData(id, &there, Arena(arena));
    EXPECT_EQ(Around({10, 1, 10}, 0.5f).mNumResults, 0);
    const GrindDataQueryResult r = Around({-20, 1, 5}, 0.1f);
    ASSERT_EQ(r.mNumResults, 1);
    EXPECT_EQ(r.mPrimitives[0].mStartPoint, Vec(-21, 1, 5));
    Mat kept;
    ASSERT_TRUE(GrindData::GetDynamicSplineTransform(id, kept));
    EXPECT_EQ(kept.wAxis, there.wAxis);
}

TEST_F(GrindObjectTest, ATurnedObjectIsFoundByABoxAroundItsRail) {
    // Turned 45 degrees about y, the rail's far end lies at (0.707, 1, -0.707) (row vectors).
    const float c = std::numbers::sqrt2_v<float> / 2;
    Mat turned(c, 0, -c, 0, 1, 0, c, 0, c, 0, 0, 0);
    // The rails' boxes have no depth; give the first segment some, as a round rail has.
    didarez::tSplineSegment* first = Header(0)->m_Head.Get();
    first->m_BBox.m_Min.z = -0.1f, first->m_BBox.m_Max.z = 0.1f;
    first->m_BBox.m_Min.y = 0.9f, first->m_BBox.m_Max.y = 1.1f;
    GrindData::AddDynamicSplineData(id, &turned, Arena(arena));
    const Vec end = zt::math::fpu::TransformPoint(Vec(1, 1, 0), turned);
    const GrindDataQueryResult r = Around(end, 0.02f);
    ASSERT_GE(r.mNumResults, 1) << "eight corners hold the turned rail";
    EXPECT_NEAR(r.mPrimitives[0].mEndPoint.x, end.x, 1e-5f);
    EXPECT_NEAR(r.mPrimitives[0].mEndPoint.z, end.z, 1e-5f);
}

TEST_F(GrindObjectTest, MalformedRunsAddNoRails) {
    struct Case {
        const char* what;
        void (*spoil)(GrindObjectTest&);
    };
    const Case cases[] = {
        {"tail before head", [](GrindObjectTest& t) { std::swap(t.Header(1)->m_Head, t.Header(1)->m_Tail); }},
        {"tail off the stride",
         [](GrindObjectTest& t) { t.Header(1)->m_Tail.m_Ptr.setAddress(t.Header(1)->m_Tail.m_Ptr.address() + 4); }},
        {"headers apart", [](GrindObjectTest& t) { t.embedded->m_pGrindSplines.get()[1] = t.embedded->m_pGrindSplines.get()[0]; }},
        {"a gap in the run", [](GrindObjectTest& t) { t.Header(1)->m_Head.m_Ptr = t.Header(1)->m_Tail.Get(); }},
        {"run past the arena",
         [](GrindObjectTest& t) { t.Header(1)->m_Tail.m_Ptr.setAddress(t.Header(1)->m_Tail.m_Ptr.address() + 132 * 400); }},
        {"negative count", [](GrindObjectTest& t) { t.embedded->m_iNumGrindSplines = -3; }},
        {"count past the list", [](GrindObjectTest& t) { t.embedded->m_iNumGrindSplines = 4000; }},
        {"header pointer into nowhere", [](GrindObjectTest& t) { t.embedded->m_pGrindSplines.get()[0].m_Ptr.setAddress(0x7FFFFFF0u); }},
    };
    uint32_t refused = 0, next = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case spoils a fresh copy of the level.
        ++next;
        LoadCrate(0xA210 + next, 0x9100 + 0x1000 * next);
        c.spoil(*this);
        const Mat here = At(0, 0, 0);
        GrindData::AddDynamicSplineData(id, &here, Arena(arena));
        EXPECT_EQ(GrindData::GetPrimitiveCount(id), -1);
        EXPECT_EQ(Around({0, 1, 0}, 3).mNumResults, 0);
        EXPECT_EQ(GrindData::GetRefusedCount(), ++refused);
    }
}

TEST_F(GrindDataTest, MalformedSplineSetsAddNoRails) {
    struct Case {
        const char* what;
        void (*spoil)(didarez::tSplineData&);
    };
    const Case cases[] = {
        {"more segments than stored", [](didarez::tSplineData& s) { s.m_uiNumSegments = s.m_uiNumSegments + 1; }},
        {"more splines than stored", [](didarez::tSplineData& s) { s.m_uiNumSplines = 50; }},
        {"segments off the array", [](didarez::tSplineData& s) { s.m_Segments.setAddress(s.m_Segments.address() + 2); }},
        {"segments elsewhere", [](didarez::tSplineData& s) { s.m_Segments.setAddress(0x7FFFFF00u); }},
        {"a segment naming no header",
         [](didarez::tSplineData& s) { s.m_Segments.get()[1].m_Spline.setAddress(s.m_Splines.address() + 8); }},
    };
    uint32_t arena = 0xA300;
    uint64_t base = 0xB000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelArenaDesc desc;
        desc.idBase = base += 0x100;
        desc.rails = {{{0, 1, 0}, {1, 1, 0}, {2, 1, 0}}};
        Load(arena, desc);
        const assman::cAssetID id = desc.idBase + LevelArena::kSplineList;
        ASSERT_NE(Set(id), nullptr);
        c.spoil(*Set(id));
        const uint32_t before = GrindData::GetRefusedCount();
        GrindData::AddSplineData(id, Arena(arena++));
        EXPECT_EQ(GrindData::GetPrimitiveCount(id), -1);
        EXPECT_EQ(GrindData::GetRefusedCount(), before + 1);
    }
}

TEST_F(GrindDataTest, EitherRemovalTakesAnyRecord) {
    const assman::cAssetID id = LoadRails(0xA401, 0x7500, {{{0, 1, 0}, {1, 1, 0}}});
    EXPECT_EQ(Around({0.5f, 1, 0}, 0.1f).mNumResults, 1);
    GrindData::RemoveDynamicSplineData(id);
    EXPECT_EQ(Around({0.5f, 1, 0}, 0.1f).mNumResults, 0);
    EXPECT_EQ(GrindData::GetSplineDataCount(), 0u);
    GrindData::AddSplineData(0x123456);  // nothing registered under the id
    EXPECT_EQ(GrindData::GetSplineDataCount(), 0u);
    EXPECT_EQ(GrindData::GetRefusedCount(), 0u);
}

}  // namespace
