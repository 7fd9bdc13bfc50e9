#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

#include "ztphysics_base/tests/CollisionTestSupport.h"
#include "tools/collision/AggregateWriter.h"
#include "tools/collision/CollisionArenaWriter.h"
#include "ztarena_base/Arena.h"
#include "ztphysics_base/collision/Aggregate.h"
#include "ztphysics_base/collision/LineResult.h"

using namespace zt::collision;
using collisiontest::ConsoleResource;
using corvalo::tools::collision::CollisionArenaWriter;

namespace {

void ExpectVec(const Vector3& a, const Vector3& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(CollisionVolume, EdgeCases) {
    struct Case {
        const char* name;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"fresh volume is enabled, plain and at the identity",
         [] {
             Volume v(VOLUMETYPEBOX);
             EXPECT_TRUE(v.IsEnabled());
             EXPECT_EQ(float(v.radius), 0.0f);
             EXPECT_EQ(uint32_t(v.groupID), 0u);
             EXPECT_EQ(uint32_t(v.surfaceID), 0u);
             EXPECT_EQ(uint32_t(v.m_flags), kVolumeFlagEnabled);
             const Matrix44Affine m = v.GetTransform();
             ExpectVec(m.xAxis, {1, 0, 0});
             ExpectVec(m.yAxis, {0, 1, 0});
             ExpectVec(m.zAxis, {0, 0, 1});
             ExpectVec(m.wAxis, {0, 0, 0});
         }},
        {"disabled volume's line test reports nothing",
         [] {
             Volume v(VOLUMETYPESPHERE);
             v.radius = 1.0f;
             VolumeLineSegIntersectResult r{};
             EXPECT_TRUE(v.LineSegIntersect({-5, 0, 0}, {5, 0, 0}, nullptr, r, 0.0f));
             v.SetEnabled(0);
             r.lineParam = -7.0f;
             EXPECT_FALSE(v.LineSegIntersect({-5, 0, 0}, {5, 0, 0}, nullptr, r, 0.0f));
             EXPECT_EQ(r.lineParam, -7.0f);
             v.SetEnabled(1);
             EXPECT_TRUE(v.IsEnabled());
         }},
        {"normal is computed once after SetPoints, then read from row 3",
         [] {
             TriangleVolume t;
             static_cast<Volume&>(t) = Volume(VOLUMETYPETRIANGLE);
             t.SetPoints({0, 0, 0}, {2, 0, 0}, {0, 3, 0});
             EXPECT_TRUE(uint32_t(t.m_flags) & kVolumeFlagNormalStale);
             Vector3 n;
             t.GetNormal(n, nullptr);
             ExpectVec(n, {0, 0, 1}, 1e-3f);
             EXPECT_FALSE(uint32_t(t.m_flags) & kVolumeFlagNormalStale);
             t.SetRow(3, {5, 6, 7});  // a cached value is not recomputed
             t.GetNormal(n, nullptr);
             ExpectVec(n, {5, 6, 7});
             const Matrix44Affine rotZ(0, 1, 0, -1, 0, 0, 0, 0, 1, 9, 9, 9);
             t.SetPoints({0, 0, 0}, {0, 2, 0}, {0, 0, 2});
             t.GetNormal(n, &rotZ);
             ExpectVec(n, {0, 1, 0}, 1e-3f);  // (1,0,0) rotated; no translation
         }},
        {"degenerate triangle keeps its near-zero cross product",
         [] {
             TriangleVolume t;
             static_cast<Volume&>(t) = Volume(VOLUMETYPETRIANGLE);
             t.SetPoints({0, 0, 0}, {1e-4f, 0, 0}, {0, 1e-4f, 0});
             Vector3 n;
             t.GetNormal(n, nullptr);
             ExpectVec(n, {0, 0, 1e-8f}, 1e-12f);
         }},
        {"cylinder boxes: loose cube and tight along world y",
         [] {
             Volume c(VOLUMETYPECYLINDER);
             c.cylinderData.innerRadius = 1.0f, c.cylinderData.hh = 2.0f, c.radius = 0.5f;
             c.SetRow(0, {1, 0, 0}), c.SetRow(1, {0, 0, -1}), c.SetRow(2, {0, 1, 0}), c.SetRow(3, {10, 0, 0});
             AABBox b;
             ASSERT_TRUE(c.GetBBox(nullptr, 0, b));
             const float e = std::sqrt(2.5f * 2.5f + 1.5f * 1.5f);
             ExpectVec(b.m_min, {10 - e, -e, -e}, 1e-4f);
             ExpectVec(b.m_max, {10 + e, e, e}, 1e-4f);
             ASSERT_TRUE(c.GetBBox(nullptr, 1, b));
             ExpectVec(b.m_min, {8.5f, -2.5f, -1.5f}, 1e-4f);
             ExpectVec(b.m_max, {11.5f, 2.5f, 1.5f}, 1e-4f);
         }},
        {"tag bits for 0, 1 and 7 volumes",
         [] {
             EXPECT_EQ(Aggregate(0, nullptr).m_numTagBits, 1u);
             EXPECT_EQ(Aggregate(1, nullptr).m_numTagBits, 2u);
             EXPECT_EQ(Aggregate(7, nullptr).m_numTagBits, 4u);
             EXPECT_EQ(TagBitsFor(3), 3u);
             EXPECT_EQ(TagBitsFor(4), 3u);
         }},
        {"boxes sharing only a face overlap",
         [] {
             const AABBox a(0, 0, 0, 1, 1, 1), b(1, 0, 0, 2, 1, 1), c(1.0001f, 0, 0, 2, 1, 1);
             EXPECT_TRUE(a.Overlaps(b));
             EXPECT_TRUE(b.Overlaps(a));
             EXPECT_FALSE(a.Overlaps(c));
             EXPECT_TRUE(a.Contains(Vector3(1, 1, 0)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST(CollisionVolume, BoxesAndDiagonalsPerType) {
    const Matrix44Affine parent(0, 1, 0, -1, 0, 0, 0, 0, 1, 1, 2, 3);  // 90 degrees about z, moved
    struct Case {
        VolumeType type;
        float a, b, c, radius;
        Vector3 min, max;  // box under the parent
        Vector3 diag;
    };
    const Case cases[] = {
        {VOLUMETYPESPHERE, 0, 0, 0, 2, {-1, 0, 1}, {3, 4, 5}, {4, 4, 4}},
        {VOLUMETYPECAPSULE, 3, 0, 0, 1, {0, 1, -1}, {2, 3, 7}, {2, 2, 8}},
        {VOLUMETYPEBOX, 1, 2, 3, 0.5f, {-1.5f, 0.5f, -0.5f}, {3.5f, 3.5f, 6.5f}, {3, 5, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        Volume v(c.type);
        v.radius = c.radius;
        v.reserved[0] = std::bit_cast<uint32_t>(c.a);
        v.reserved[1] = std::bit_cast<uint32_t>(c.b);
        v.reserved[2] = std::bit_cast<uint32_t>(c.c);
        AABBox box;
        ASSERT_TRUE(v.GetBBox(&parent, 0, box));
        ExpectVec(box.m_min, c.min);
        ExpectVec(box.m_max, c.max);
        ExpectVec(v.GetBBoxDiag(), c.diag);
    }
    TriangleVolume t;
    static_cast<Volume&>(t) = Volume(VOLUMETYPETRIANGLE);
    t.SetPoints({0, 0, 0}, {1, 0, 0}, {0, 2, 0});
    t.radius = 0.25f;
    t.SetRow(3, {100, 100, 100});  // a triangle's own transform is never applied
    AABBox box;
    ASSERT_TRUE(t.GetBBox(&parent, 0, box));
    ExpectVec(box.m_min, {-1.25f, 1.75f, 2.75f});
    ExpectVec(box.m_max, {1.25f, 3.25f, 3.25f});
    ExpectVec(t.GetBBoxDiag(), {1.5f, 2.5f, 0.5f});
}

TEST(CollisionVolume, BoxTransformScaleAndUnion) {
    const AABBox b(-1, -2, -3, 1, 2, 3);
    const Matrix44Affine rot(0, 1, 0, -1, 0, 0, 0, 0, 1, 5, 0, 0);
    const AABBox t = b.Transform(rot);
    ExpectVec(t.m_min, {3, -1, -3});
    ExpectVec(t.m_max, {7, 1, 3});
    AABBox s = b;
    s.Scale(2.0f);
    ExpectVec(s.m_min, {-2, -4, -6});
    const AABBox u = Union(AABBox(0, 0, 0, 1, 1, 1), AABBox(-1, 0.5f, 0, 0.5f, 2, 0.5f));
    ExpectVec(u.m_min, {-1, 0, 0});
    ExpectVec(u.m_max, {1, 2, 1});
    EXPECT_TRUE(b.Contains(AABBox(-1, -2, -3, 0, 0, 0)));
    EXPECT_FALSE(b.Contains(AABBox(-1.1f, -2, -3, 0, 0, 0)));
}

TEST(CollisionVolume, InitializeBuildsInCallerMemoryOrNothing) {
    const zt::Resource none;
    EXPECT_EQ(SphereVolume::Initialize(none, 1.0f), nullptr);
    EXPECT_EQ(SphereVolume::GetResourceDescriptor(3.0f).GetBaseResourceDescriptor(0).m_size, 80u);
    CylinderVolume* c = CylinderVolume::Initialize(ConsoleResource(80), 1.5f, 2.5f, 0.25f);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Type(), VOLUMETYPECYLINDER);
    EXPECT_EQ(float(c->cylinderData.innerRadius), 1.5f);
    EXPECT_EQ(float(c->cylinderData.hh), 2.5f);
    EXPECT_EQ(float(c->radius), 0.25f);
    EXPECT_STREQ(c->GetVTable()->name, "CylinderVolume");
    auto* agg = static_cast<Aggregate*>(collisiontest::ConsoleAlloc(sizeof(Aggregate)));
    AggregateVolume* a = AggregateVolume::Initialize(ConsoleResource(80), agg);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetAggregate(), agg);
    VolumeLineSegIntersectResult r{};
    EXPECT_FALSE(a->LineSegIntersect({-5, 0, 0}, {5, 0, 0}, nullptr, r, 1.0f));  // aggregates go through queries
}

// ---- Arenas ----

class CollisionArena : public ::testing::Test {
protected:
    static void SetUpTestSuite() { collisiontest::OpenArenas(); }

    // One volume of each type, a box and an aggregate object the aggregate volume names.
    static std::vector<uint8_t> EveryType(uint32_t* firstVolume = nullptr) {
        CollisionArenaWriter w(0x00C01234u);
        std::vector<Volume> members(3, Volume(VOLUMETYPESPHERE));
        for (Volume& m : members) m.radius = 1.0f;
        const uint32_t aggId = w.Arena().AddObject(ZTCOBJECTTYPE_SIMPLEMAPPEDARRAY,
                                                   corvalo::tools::collision::SimpleMappedArrayBytes(members));
        uint32_t first = 0;
        for (uint32_t t = VOLUMETYPESPHERE; t <= VOLUMETYPECYLINDER; ++t) {
            Volume v{VolumeType(t)};
            v.radius = 0.5f * float(t);
            v.groupID = 10 + t;
            v.SetRow(3, {float(t), 0, 0});
            v.reserved[0] = std::bit_cast<uint32_t>(1.0f);
            v.reserved[1] = std::bit_cast<uint32_t>(2.0f);
            v.reserved[2] = std::bit_cast<uint32_t>(3.0f);
            const uint32_t id = w.AddVolume(v);
            if (t == VOLUMETYPESPHERE) first = id;
        }
        w.AddAggregateVolume(Volume(VOLUMETYPEAGGREGATE), aggId);
        w.AddBox(AABBox(-1, -2, -3, 4, 5, 6));
        if (firstVolume) *firstVolume = first;
        return w.Write();
    }
    static std::vector<uint8_t> OneVolume(const Volume& v) {
        CollisionArenaWriter w(0x00C01235u);
        w.AddVolume(v);
        return w.Write();
    }
};

TEST_F(CollisionArena, EveryTypeLoadsThroughTheArenaLoader) {
    uint32_t first = 0;
    const auto image = EveryType(&first);
    const auto loaded = collisiontest::LoadArena(image);
    ASSERT_TRUE(loaded.ok);
    auto* arena = loaded.arena;
    for (uint32_t t = VOLUMETYPESPHERE; t <= VOLUMETYPECYLINDER; ++t) {
        const auto* v = static_cast<const Volume*>(arena->IdToObject(first + t - 1));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->Type(), VolumeType(t));
        EXPECT_EQ(uint32_t(v->groupID), 10 + t);
        EXPECT_EQ(v->GetRow(3).x, float(t));
        AABBox b;
        EXPECT_TRUE(v->GetBBox(nullptr, 0, b));
    }
    const auto* av = static_cast<const AggregateVolume*>(arena->IdToObject(first + 5));
    ASSERT_NE(av, nullptr);
    ASSERT_EQ(av->Type(), VOLUMETYPEAGGREGATE);
    ASSERT_NE(av->GetAggregate(), nullptr);
    EXPECT_EQ(av->GetAggregate(), arena->IdToObject(0));
    AABBox b;
    ASSERT_TRUE(av->GetBBox(nullptr, 0, b));
    ExpectVec(b.m_max, {1, 1, 1});
    const auto* box = static_cast<const StoredAABBox*>(arena->IdToObject(first + 6));
    ASSERT_NE(box, nullptr);
    ExpectVec(box->Get().m_max, {4, 5, 6});

    std::string text;
    ASSERT_TRUE(corvalo::tools::collision::DumpCollisionArena(image.data(), image.size(), text));
    EXPECT_NE(text.find("volume type 5 (cylinder)"), std::string::npos) << text;
    EXPECT_NE(text.find("aggregate: id 0x00000000"), std::string::npos) << text;
    EXPECT_NE(text.find("box min (-1, -2, -3) max (4, 5, 6)"), std::string::npos) << text;
}

TEST_F(CollisionArena, DumpCommandReadsAFileAndRefusesOthers) {
    const std::string path = ::testing::TempDir() + "collision_every_type.arena";
    const auto image = EveryType();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
    const char* ok[] = {"collision", "dump", path.c_str()};
    EXPECT_EQ(corvalo::tools::collision::RunCollision(3, ok), 0);
    const char* usage[] = {"collision", "show", path.c_str()};
    EXPECT_EQ(corvalo::tools::collision::RunCollision(3, usage), 2);
    const std::string missing = path + ".missing";
    const char* absent[] = {"collision", "dump", missing.c_str()};
    EXPECT_EQ(corvalo::tools::collision::RunCollision(3, absent), 1);
    std::string text;
    EXPECT_FALSE(corvalo::tools::collision::DumpCollisionArena(image.data(), 40, text));
    std::remove(path.c_str());
}

TEST_F(CollisionArena, FixupRefusesBadTypesAggregatesAndShortObjects) {
    for (uint32_t type : {0u, 7u, 0x80000001u}) {
        Volume v(VOLUMETYPESPHERE);
        v.vTable = type;
        EXPECT_FALSE(collisiontest::LoadArena(OneVolume(v)).ok) << type;
    }
    {  // an aggregate slot naming a volume, not an aggregate
        CollisionArenaWriter w(0x00C01236u);
        const uint32_t sphere = w.AddVolume(Volume(VOLUMETYPESPHERE));
        w.AddAggregateVolume(Volume(VOLUMETYPEAGGREGATE), sphere);
        EXPECT_FALSE(collisiontest::LoadArena(w.Write()).ok);
    }
    {  // an aggregate slot naming nothing
        CollisionArenaWriter w(0x00C01237u);
        w.AddAggregateVolume(Volume(VOLUMETYPEAGGREGATE), 55);
        EXPECT_FALSE(collisiontest::LoadArena(w.Write()).ok);
    }
    {  // shorter than a volume
        CollisionArenaWriter w(0x00C01238u);
        auto bytes = CollisionArenaWriter::VolumeBytes(Volume(VOLUMETYPESPHERE));
        bytes.resize(76);
        w.Arena().AddObject(ZTCOBJECTTYPE_VOLUME, bytes);
        EXPECT_FALSE(collisiontest::LoadArena(w.Write()).ok);
    }
    {  // a short box
        CollisionArenaWriter w(0x00C01239u);
        w.Arena().AddObject(ZTCOBJECTTYPE_BBOX, std::vector<uint8_t>(20));
        EXPECT_FALSE(collisiontest::LoadArena(w.Write()).ok);
    }
}

// Truncations and flipped bytes of a volume arena: every load either fails or leaves volumes
// whose type numbers index the tables and whose aggregate slots point at aggregate objects.
TEST_F(CollisionArena, TruncatedAndFlippedImagesNeverCrash) {
    const auto good = EveryType();
    const uint32_t capacity = uint32_t(good.size()) + 64;
    void* block0 = collisiontest::ConsoleAlloc(capacity, 32);
    std::mt19937 rng(54);
    auto checkLoaded = [](const collisiontest::LoadedArena& l) {
        if (!l.ok) return;
        for (uint32_t i = 0, n = l.arena->numUsed; i < n; ++i) {
            const auto* e = l.arena->IdToEntry(i);
            if (!e || uint32_t(e->typeId) != ZTCOBJECTTYPE_VOLUME) continue;
            const auto* v = static_cast<const Volume*>(e->ptr.get());
            ASSERT_NE(v->GetVTable(), nullptr);
            AABBox b;
            v->GetBBox(nullptr, 1, b);
            if (v->Type() == VOLUMETYPEAGGREGATE) {
                ASSERT_NE(static_cast<const AggregateVolume*>(v)->GetAggregate(), nullptr);
            }
        }
    };
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        std::vector<uint8_t> image(good.begin(), good.begin() + cut);
        checkLoaded(collisiontest::LoadArena(image, block0, capacity));
    }
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> image = good;
        const int flips = 1 + int(rng() % 4);
        for (int f = 0; f < flips; ++f) image[rng() % image.size()] ^= uint8_t(1u << (rng() % 8));
        checkLoaded(collisiontest::LoadArena(image, block0, capacity));
    }
}

}  // namespace

namespace {

// A volume placed off its 4-byte alignment (after a 25-byte box, at alignment 1) is refused, not
// read through a misaligned overlay; the same volume aligned loads.
TEST(CollisionArenaAlignment, MisalignedVolumesAreRefused) {
    collisiontest::OpenArenas();
    for (uint32_t align : {4u, 1u}) {
        CollisionArenaWriter w(0x00C01236u);
        StoredAABBox box;
        box.Set(AABBox(0, 0, 0, 1, 1, 1));
        std::vector<uint8_t> boxBytes(25, 0);
        std::memcpy(boxBytes.data(), &box, sizeof box);
        w.Arena().AddObject(ZTCOBJECTTYPE_BBOX, boxBytes, 4);
        Volume v(VOLUMETYPESPHERE);
        v.radius = 1.0f;
        w.Arena().AddObject(ZTCOBJECTTYPE_VOLUME, CollisionArenaWriter::VolumeBytes(v), align);
        EXPECT_EQ(collisiontest::LoadArena(w.Write()).ok != 0, align == 4) << align;
    }
}

}  // namespace
