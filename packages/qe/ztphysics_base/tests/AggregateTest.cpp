#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "tools/collision/AggregateWriter.h"
#include "tools/collision/CollisionArenaWriter.h"
#include "ztphysics_base/collision/ClusteredMesh.h"
#include "ztphysics_base/collision/LineSegIntersect.h"
#include "ztphysics_base/collision/MappedArray.h"
#include "ztphysics_base/collision/PrimitivePair.h"
#include "ztphysics_base/collision/TriangleKDTreeProcedural.h"
#include "ztphysics_base/collision/VolumeQuery.h"
#include "ztphysics_base/tests/AggregateTestSupport.h"
#include "ztphysics_base/tests/CollisionTestSupport.h"

using namespace zt::collision;
using namespace corvalo::tools::collision;
using collisiontest::Loaded;

namespace {

class Aggregates : public ::testing::Test {
protected:
    static void SetUpTestSuite() { collisiontest::OpenArenas(); }
};

uint32_t SizeAlignForTest(uint32_t n) { return (n + 15) & ~15u; }

void ExpectBox(const AABBox& b, const Vector3& mn, const Vector3& mx) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR((&b.m_min.x)[k], (&mn.x)[k], 1e-5f) << k;
        EXPECT_NEAR((&b.m_max.x)[k], (&mx.x)[k], 1e-5f) << k;
    }
}

Volume SphereAt(const Vector3& c, float r) {
    Volume v(VOLUMETYPESPHERE);
    v.radius = r;
    v.SetRow(3, c);
    return v;
}

TEST_F(Aggregates, TablesByObjectType) {
    struct Row {
        uint32_t type, alignment, procedural;
    };
    for (const Row& r : {Row{ZTCOBJECTTYPE_SIMPLEMAPPEDARRAY, 4, 0}, Row{ZTCOBJECTTYPE_TRIANGLEKDTREEPROCEDURAL, 16, 1},
                         Row{ZTCOBJECTTYPE_KDTREEMAPPEDARRAY, 4, 0}}) {
        const Aggregate::VTable* t = Aggregate::FindVTable(r.type);
        ASSERT_NE(t, nullptr) << std::hex << r.type;
        EXPECT_EQ(t->m_type, r.type);
        EXPECT_EQ(t->m_alignment, r.alignment);
        EXPECT_EQ(t->m_isProcedural, r.procedural);
    }
    EXPECT_EQ(SimpleMappedArray::GetResourceDescriptor(3).GetBaseResourceDescriptor(0).m_size, 80u * 3 + 44);
    EXPECT_EQ(KDTreeMappedArray::GetResourceDescriptor(3, 2, AABBox()).GetBaseResourceDescriptor(0).m_size,
              SizeAlignForTest(48 + 240) + 32 * 2 + 48);
}

// A simple mapped array built in memory and one loaded from an arena answer alike; three hits
// through a buffer of two take two passes, the second resuming with the third member.
TEST_F(Aggregates, SimpleMappedArrayResumesAfterAFullBuffer) {
    const std::vector<Volume> members = {SphereAt({-2, 0, 0}, 0.5f), SphereAt({0, 0, 0}, 0.5f),
                                         SphereAt({2, 0, 0}, 0.5f)};
    const Loaded l = collisiontest::LoadAggregate(ZTCOBJECTTYPE_SIMPLEMAPPEDARRAY, SimpleMappedArrayBytes(members));
    ASSERT_TRUE(l.ok());
    EXPECT_EQ(l.agg->GetVTable()->m_GetSize(*l.agg), 80u * 3 + 44);
    ExpectBox(l.agg->GetBBox(), {-2.5f, -0.5f, -0.5f}, {2.5f, 0.5f, 0.5f});

    auto* built = SimpleMappedArray::Initialize(
        collisiontest::ConsoleResource(SimpleMappedArray::GetResourceDescriptor(3).GetBaseResourceDescriptor(0).m_size), 3);
    ASSERT_NE(built, nullptr);
    for (uint32_t i = 0; i < 3; ++i) *built->GetVolume(i) = members[i];
    built->UpdateThis();
    ExpectBox(built->GetBBox(), {-2.5f, -0.5f, -0.5f}, {2.5f, 0.5f, 0.5f});
    EXPECT_EQ(SimpleMappedArray::Initialize(zt::Resource(), 3), nullptr);
    Volume* builtVolume = AggregateVolume::Initialize(collisiontest::ConsoleResource(80), built);

    for (const Volume* input : {l.volume, static_cast<const Volume*>(builtVolume)}) {
        VolumeLineQuery* q = collisiontest::LineQuery(4, 2);
        q->InitQuery(&input, nullptr, 1, {-5, 0, 0}, {5, 0, 0}, 0);
        std::set<uint32_t> tags;
        EXPECT_EQ(q->GetIntersections(), 2u);
        for (uint32_t i = 0; i < 2; ++i) tags.insert(q->m_resBuffer[i].vRef.tag);
        EXPECT_FALSE(q->Finished());
        EXPECT_EQ(q->GetIntersections(), 1u);
        tags.insert(q->m_resBuffer[0].vRef.tag);
        EXPECT_TRUE(q->Finished());
        EXPECT_EQ(tags, (std::set<uint32_t>{1, 2, 3}));  // member i tagged i + 1

        VolumeBBoxQuery* b = collisiontest::BoxQuery(4, 2);
        b->InitQuery(&input, nullptr, 1, AABBox(-0.2f, -1, -1, 2.1f, 1, 1));
        EXPECT_EQ(b->GetOverlaps(), 2u);  // the middle and right members
        EXPECT_TRUE(b->Finished());
    }
}

// A tree of no branches hands every entry to both traversals; the line traversal still clips to
// the tree's box.
TEST_F(Aggregates, KDTreeMappedArrayWithoutBranches) {
    const std::vector<Volume> members = {SphereAt({0, 0, 0}, 0.5f), SphereAt({1, 0, 0}, 0.5f),
                                         SphereAt({2, 0, 0}, 0.5f)};
    const Loaded l = collisiontest::LoadAggregate(ZTCOBJECTTYPE_KDTREEMAPPEDARRAY, KDTreeMappedArrayBytes(members, 8));
    ASSERT_TRUE(l.ok());
    const auto& a = static_cast<const KDTreeMappedArray&>(*l.agg);
    ASSERT_EQ(uint32_t(a.m_map->m_numBranchNodes), 0u);
    EXPECT_EQ(a.GetSizeThis(), SizeAlignForTest(48 + 240) + 48);
    VolumeLineQuery* q = collisiontest::LineQuery(4, 8);
    q->InitQuery(&l.volume, nullptr, 1, {-5, 0, 0}, {5, 0, 0}, 0);
    EXPECT_EQ(q->GetIntersections(), 3u);
    q->InitQuery(&l.volume, nullptr, 1, {-5, 3, 0}, {5, 3, 0}, 0);
    EXPECT_EQ(q->GetIntersections(), 0u);
    VolumeBBoxQuery* b = collisiontest::BoxQuery(4, 8);
    b->InitQuery(&l.volume, nullptr, 1, AABBox(-1, -1, -1, 3, 1, 1));
    EXPECT_EQ(b->GetOverlaps(), 3u);
}

// The writer's trees: sibling leaves contiguous, entries a permutation, at most 31 levels even
// for input that would go deeper (many entries at a few distinct places).
TEST_F(Aggregates, BuiltTreesKeepTheirShape) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-50, 50);
    std::vector<AABBox> spread, piled;
    for (int i = 0; i < 3000; ++i) {
        const Vector3 c(u(rng), u(rng), u(rng));
        spread.push_back(AABBox(c - Vector3(0.5f, 0.5f, 0.5f), c + Vector3(0.5f, 0.5f, 0.5f)));
        const float x = float(1 << (i % 40 < 30 ? i % 40 : 0)) * 1e-9f;  // a geometric pile
        piled.push_back(AABBox(x, 0, 0, x, 0, 0));
    }
    for (const auto* boxes : {&spread, &piled}) {
        const BuiltKDTree t = BuildKDTree(*boxes, 1);
        EXPECT_LE(t.Depth(), 31u);
        std::vector<uint32_t> sorted = t.order;
        std::sort(sorted.begin(), sorted.end());
        for (uint32_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(sorted[i], i);
        for (const auto& b : t.branches) {
            if (b.content[0] != KDTree::kBranch && b.content[1] != KDTree::kBranch) {
                EXPECT_EQ(b.index[0] + b.content[0], b.index[1]);
            }
        }
        // The image passes the loader's checks.
        std::vector<uint8_t> image = t.Bytes(0);
        KDTreeLeafRule rule;
        rule.numEntries = uint32_t(boxes->size());
        EXPECT_TRUE(CheckStoredKDTree(image.data(), uint32_t(image.size()), 0, rule));
    }
}

// Flag nibbles: triangle 9 is nibble 1 of word 1.
TEST_F(Aggregates, ProceduralTriangleFlagsAndIds) {
    TriangleSoup soup;
    for (int i = 0; i < 16; ++i) {
        const float x = float(i) * 3.0f;
        const uint32_t b = uint32_t(soup.vertices.size());
        soup.vertices.insert(soup.vertices.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x, 0, 1}});
        soup.triangles.push_back({{b, b + 1, b + 2}, 7, uint16_t(100 + i)});
    }
    std::vector<uint8_t> flags(16, 0);
    flags[9] = 0xA;
    const Loaded l = collisiontest::LoadAggregate(ZTCOBJECTTYPE_TRIANGLEKDTREEPROCEDURAL,
                                                  TriangleKDTreeBytes(soup, flags, 64));
    ASSERT_TRUE(l.ok());
    const auto& t = static_cast<const TriangleKDTreeProcedural&>(*l.agg);
    EXPECT_EQ(uint32_t(t.m_flags.get()[1]), 0xA0u);
    EXPECT_EQ(t.GetTriangleFlags(9), 0xA3u);
    EXPECT_EQ(t.GetTriangleFlags(8), 0x03u);
    EXPECT_EQ(l.agg->GetVTable()->m_GetSize(*l.agg), TriangleKDTreeProcedural::DataSize(48, 16) + 48);

    // A box over triangle 9 reports it, its id in both group and surface.
    VolumeBBoxQuery* b = collisiontest::BoxQuery(4, 8);
    b->InitQuery(&l.volume, nullptr, 1, AABBox(27.2f, -1, 0.1f, 27.5f, 1, 0.2f));
    ASSERT_EQ(b->GetOverlaps(), 1u);
    const Volume* v = b->m_primVRefBuffer[0].volume;
    EXPECT_EQ(uint32_t(v->groupID), 109u);
    EXPECT_EQ(uint32_t(v->surfaceID), 109u);
    EXPECT_EQ(uint32_t(v->m_flags) & ~kVolumeFlagNormalStale, 0xA1u);
    EXPECT_EQ(b->m_primVRefBuffer[0].tag, 10u);
    EXPECT_TRUE(b->Finished());
}

// The nearest hit of a procedural aggregate is a pooled triangle; passes after the one that found
// it reuse the pool, and the answer must still describe the triangle that was hit.
TEST_F(Aggregates, NearestHitKeepsItsTriangleAcrossPasses) {
    TriangleSoup soup;
    for (int i = 0; i < 12; ++i) {
        const float z = 1.0f + float(i);
        const uint32_t b = uint32_t(soup.vertices.size());
        soup.vertices.insert(soup.vertices.end(), {{-1, -1, z}, {-1, 2, z}, {2, -1, z}});  // facing -z
        soup.triangles.push_back({{b, b + 1, b + 2}, 0, uint16_t(i)});
    }
    const Loaded l =
        collisiontest::LoadAggregate(ZTCOBJECTTYPE_TRIANGLEKDTREEPROCEDURAL, TriangleKDTreeBytes(soup, {}, 64));
    ASSERT_TRUE(l.ok());
    VolumeLineQuery* q = collisiontest::LineQuery(4, 8);
    q->InitQuery(&l.volume, nullptr, 1, {0, 0, 0}, {0, 0, 20}, 0);
    const VolumeLineSegIntersectResult* h = q->GetNearestIntersection();
    ASSERT_NE(h, nullptr);
    EXPECT_NEAR(h->lineParam, 0.05f, 1e-6f);
    EXPECT_EQ(uint32_t(h->vRef.volume->surfaceID), 0u);
    EXPECT_EQ(h->vRef.volume->GetRow(0).z, 1.0f);
    EXPECT_NEAR(h->position.z, 1.0f, 1e-5f);
    EXPECT_NEAR(h->normal.z, -1.0f, 1e-5f);
}

// Stored aggregates whose fields disagree with their object are refused whole.
TEST_F(Aggregates, CorruptImagesFailTheArena) {
    TriangleSoup soup;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-10, 10);
    for (int i = 0; i < 40; ++i) {
        const uint32_t b = uint32_t(soup.vertices.size());
        const Vector3 c(u(rng), u(rng), u(rng));
        soup.vertices.insert(soup.vertices.end(), {c, c + Vector3(1, 0, 0), c + Vector3(0, 1, 0)});
        soup.triangles.push_back({{b, b + 1, b + 2}, 0, 0});
    }
    const std::vector<uint8_t> proc = TriangleKDTreeBytes(soup, {}, 2);
    const std::vector<uint8_t> array = KDTreeMappedArrayBytes(TriangleVolumes(soup), 2);
    const std::vector<uint8_t> simple = SimpleMappedArrayBytes(TriangleVolumes(soup));
    const uint32_t procTree = collisiontest::Word(proc, 52), arrayTree = collisiontest::Word(array, 44);
    const uint32_t procBranches = collisiontest::Word(proc, procTree);
    struct Case {
        const char* what;
        uint32_t type;
        const std::vector<uint8_t>* image;
        std::function<void(std::vector<uint8_t>&)> corrupt;
    };
    using collisiontest::PutWord;
    using collisiontest::Word;
    const Case cases[] = {
        {"simple: volumes past the end", ZTCOBJECTTYPE_SIMPLEMAPPEDARRAY, &simple,
         [](auto& b) { PutWord(b, 32, Word(b, 32) + 1); }},
        {"simple: volume offset inside the record", ZTCOBJECTTYPE_SIMPLEMAPPEDARRAY, &simple,
         [](auto& b) { PutWord(b, 40, 8); }},
        {"simple: a member of type 9", ZTCOBJECTTYPE_SIMPLEMAPPEDARRAY, &simple,
         [](auto& b) { PutWord(b, 44 + 80 + 48, 9); }},
        {"simple: truncated", ZTCOBJECTTYPE_SIMPLEMAPPEDARRAY, &simple, [](auto& b) { b.resize(b.size() - 4); }},
        {"array: tree offset past the end", ZTCOBJECTTYPE_KDTREEMAPPEDARRAY, &array,
         [](auto& b) { PutWord(b, 44, uint32_t(b.size())); }},
        {"array: entry count differs", ZTCOBJECTTYPE_KDTREEMAPPEDARRAY, &array,
         [=](auto& b) { PutWord(b, arrayTree + 8, 41); }},
        {"procedural: vertex index out of range", ZTCOBJECTTYPE_TRIANGLEKDTREEPROCEDURAL, &proc,
         [](auto& b) { PutWord(b, Word(b, 44) + 16 * 5 + 4, Word(b, 40)); }},
        {"procedural: triangles past the end", ZTCOBJECTTYPE_TRIANGLEKDTREEPROCEDURAL, &proc,
         [](auto& b) { PutWord(b, 44, uint32_t(b.size()) - 16); }},
        {"procedural: flags past the end", ZTCOBJECTTYPE_TRIANGLEKDTREEPROCEDURAL, &proc,
         [](auto& b) { PutWord(b, 56, uint32_t(b.size())); }},
        {"procedural: branches past the end", ZTCOBJECTTYPE_TRIANGLEKDTREEPROCEDURAL, &proc,
         [=](auto& b) { PutWord(b, procTree + 4, Word(b, procTree + 4) + 1); }},
        {"procedural: axis 3", ZTCOBJECTTYPE_TRIANGLEKDTREEPROCEDURAL, &proc,
         [=](auto& b) { PutWord(b, procBranches + 4, 3); }},
        {"procedural: a branch that refers back to the root", ZTCOBJECTTYPE_TRIANGLEKDTREEPROCEDURAL, &proc,
         [=](auto& b) {
             const uint32_t child = Word(b, procBranches + 12);  // root's child 0 is a branch
             PutWord(b, procBranches + 32 * child + 8, KDTree::kBranch);
             PutWord(b, procBranches + 32 * child + 12, 0);
         }},
        {"procedural: both children the same branch", ZTCOBJECTTYPE_TRIANGLEKDTREEPROCEDURAL, &proc,
         [=](auto& b) {
             PutWord(b, procBranches + 16, KDTree::kBranch);
             PutWord(b, procBranches + 20, Word(b, procBranches + 12));
         }},
        {"procedural: a leaf past the entries", ZTCOBJECTTYPE_TRIANGLEKDTREEPROCEDURAL, &proc,
         [=](auto& b) {
             const uint32_t last = procBranches + 32 * (Word(b, procTree + 4) - 1);
             PutWord(b, last + 20, 40);  // child 1 of the last branch, a leaf
         }},
    };
    ASSERT_EQ(collisiontest::Word(proc, procBranches + 8), KDTree::kBranch);
    for (const Case& c : cases) {
        EXPECT_TRUE(collisiontest::LoadAggregate(c.type, *c.image).ok()) << c.what << " (unchanged)";
        std::vector<uint8_t> bad = *c.image;
        c.corrupt(bad);
        EXPECT_FALSE(collisiontest::LoadAggregate(c.type, bad).ok()) << c.what;
    }
}

// 31 levels of branches load; a 32nd does not.
TEST_F(Aggregates, TreesDeeperThan31LevelsAreRefused) {
    for (uint32_t levels : {31u, 32u}) {
        std::vector<Volume> vols(levels + 1, SphereAt({0, 0, 0}, 1));
        // A chain: branch k has a leaf of entry k and branch k + 1; the last has two leaves.
        std::vector<uint8_t> bytes = KDTreeMappedArrayBytes(vols, 64);
        const uint32_t treeAt = collisiontest::Word(bytes, 44);
        bytes.resize(treeAt + 48 + 32 * levels);
        collisiontest::PutWord(bytes, treeAt, treeAt + 48);
        collisiontest::PutWord(bytes, treeAt + 4, levels);
        for (uint32_t k = 0; k < levels; ++k) {
            const uint32_t at = treeAt + 48 + 32 * k;
            collisiontest::PutWord(bytes, at, k ? k - 1 : 0);
            collisiontest::PutWord(bytes, at + 4, 0);
            collisiontest::PutWord(bytes, at + 8, 1);
            collisiontest::PutWord(bytes, at + 12, k);
            const bool last = k + 1 == levels;
            collisiontest::PutWord(bytes, at + 16, last ? 1 : KDTree::kBranch);
            collisiontest::PutWord(bytes, at + 20, last ? k + 1 : k + 1);
        }
        EXPECT_EQ(collisiontest::LoadAggregate(ZTCOBJECTTYPE_KDTREEMAPPEDARRAY, bytes).ok(), levels <= 31) << levels;
    }
}

}  // namespace

namespace {

// ---- Random soups against brute force ----

using Key = std::array<float, 9>;

Key KeyOf(Vector3 p0, Vector3 p1, Vector3 p2) {
    std::array<Vector3, 3> p = {p0, p1, p2};
    std::sort(p.begin(), p.end(), [](const Vector3& a, const Vector3& b) {
        return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
    });
    return {p[0].x, p[0].y, p[0].z, p[1].x, p[1].y, p[1].z, p[2].x, p[2].y, p[2].z};
}
Key KeyOf(const Volume* v, const Matrix44Affine* tm = nullptr) {
    Vector3 p0, p1, p2;
    AsTriangle(*v).GetPoints(p0, p1, p2, tm);
    return KeyOf(p0, p1, p2);
}
Key KeyOf(const VolRef& r) { return KeyOf(r.volume, r.tm); }

// Triangles with corners on a 1/64 grid (so that every vertex encoding stores them exactly).
TriangleSoup RandomSoup(uint32_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> cell(-1600, 1600), step(-128, 128);
    TriangleSoup soup;
    for (uint32_t i = 0; i < count; ++i) {
        const Vector3 c(float(cell(rng)) / 64, float(cell(rng)) / 64, float(cell(rng)) / 64);
        const uint32_t b = uint32_t(soup.vertices.size());
        soup.vertices.push_back(c);
        for (int k = 0; k < 2; ++k)
            soup.vertices.push_back(c + Vector3(float(step(rng)), float(step(rng)), float(step(rng))) / 64.0f);
        soup.triangles.push_back({{b, b + 1, b + 2}, uint16_t(i % 7), uint16_t(i % 300)});
    }
    return soup;
}

struct BruteForce {
    const TriangleSoup& soup;
    std::vector<AABBox> boxes;

    explicit BruteForce(const TriangleSoup& s) : soup(s) {
        for (const SoupTriangle& t : s.triangles) {
            const Vector3 p[3] = {s.vertices[t.v[0]], s.vertices[t.v[1]], s.vertices[t.v[2]]};
            boxes.push_back(AABBox(zt::math::fpu::Min(zt::math::fpu::Min(p[0], p[1]), p[2]),
                                   zt::math::fpu::Max(zt::math::fpu::Max(p[0], p[1]), p[2])));
        }
    }
    // Every triangle hit, with its line parameter; triangles whose box the fat segment's box
    // misses cannot be hit and are skipped.
    std::map<Key, float> Hits(const Vector3& s, const Vector3& e, float fat) const {
        AABBox seg(zt::math::fpu::Min(s, e), zt::math::fpu::Max(s, e));
        seg.Grow(Vector3(fat, fat, fat) * 1.01f + Vector3(1e-4f, 1e-4f, 1e-4f));
        std::map<Key, float> out;
        for (uint32_t i = 0; i < boxes.size(); ++i) {
            if (!boxes[i].Overlaps(seg)) continue;
            const SoupTriangle& t = soup.triangles[i];
            const Vector3 &p0 = soup.vertices[t.v[0]], &p1 = soup.vertices[t.v[1]], &p2 = soup.vertices[t.v[2]];
            VolumeLineSegIntersectResult r;
            if (TriangleLineSegIntersect(r, s, e - s, p0, p1, p2, fat, 0.0f)) out[KeyOf(p0, p1, p2)] = r.lineParam;
        }
        return out;
    }
    std::set<Key> Overlapping(const AABBox& box) const {
        std::set<Key> out;
        for (uint32_t i = 0; i < boxes.size(); ++i) {
            if (!boxes[i].Overlaps(box)) continue;
            const SoupTriangle& t = soup.triangles[i];
            out.insert(KeyOf(soup.vertices[t.v[0]], soup.vertices[t.v[1]], soup.vertices[t.v[2]]));
        }
        return out;
    }
};

}  // namespace

namespace collisiontest {

// For `segments` random segments at fatness 0 and 0.05: the nearest hit matches the brute-force
// nearest, the all-hits set is the brute-force set, and box queries report every triangle whose
// box overlaps theirs.
void CompareWithBruteForce(const Volume* input, const TriangleSoup& soup, uint32_t segments, uint32_t seed) {
    const BruteForce brute(soup);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-27, 27), len(-12, 12);
    VolumeLineQuery* q = LineQuery(16, 32);
    uint32_t nearestChecked = 0;
    for (uint32_t n = 0; n < segments; ++n) {
        const Vector3 s(pos(rng), pos(rng), pos(rng));
        const Vector3 e = s + Vector3(len(rng), len(rng), len(rng));
        for (float fat : {0.0f, 0.05f}) {
            const std::map<Key, float> expected = brute.Hits(s, e, fat);
            q->InitQuery(&input, nullptr, 1, s, e, fat);
            const VolumeLineSegIntersectResult* h = q->GetNearestIntersection();
            ASSERT_EQ(h != nullptr, !expected.empty()) << n << " fat " << fat;
            if (h) {
                float best = 2.0f;
                for (const auto& [key, t] : expected) best = std::min(best, t);
                EXPECT_NEAR(h->lineParam, best, 1e-5f) << n;
                const auto it = expected.find(KeyOf(h->vRef));
                ASSERT_NE(it, expected.end()) << n;
                EXPECT_NEAR(it->second, best, 1e-5f) << n;
                ++nearestChecked;
            }
            q->InitQuery(&input, nullptr, 1, s, e, fat);
            std::set<Key> all;
            while (!q->Finished()) {
                const uint32_t got = q->GetIntersections();
                for (uint32_t i = 0; i < got; ++i) all.insert(KeyOf(q->m_resBuffer[i].vRef));
            }
            std::set<Key> want;
            for (const auto& kv : expected) want.insert(kv.first);
            ASSERT_EQ(all, want) << n << " fat " << fat;
        }
    }
    EXPECT_GT(nearestChecked, segments / 10);  // the soup is dense enough for the test to mean something

    VolumeBBoxQuery* b = BoxQuery(16, 64);
    std::uniform_real_distribution<float> size(0, 6);
    for (uint32_t n = 0; n < segments / 10; ++n) {
        const Vector3 lo(pos(rng), pos(rng), pos(rng));
        const AABBox box(lo, lo + Vector3(size(rng), size(rng), size(rng)));
        b->InitQuery(&input, nullptr, 1, box);
        std::set<Key> got;
        while (!b->Finished()) {
            const uint32_t k = b->GetOverlaps();
            for (uint32_t i = 0; i < k; ++i) got.insert(KeyOf(b->m_primVRefBuffer[i]));
        }
        for (const Key& k : brute.Overlapping(box)) ASSERT_TRUE(got.count(k)) << "box " << n;
    }
}

}  // namespace collisiontest

namespace {

TEST_F(Aggregates, ProceduralTreeMatchesBruteForce) {
    const TriangleSoup soup = RandomSoup(5000, 21);
    const Loaded l = collisiontest::LoadAggregate(ZTCOBJECTTYPE_TRIANGLEKDTREEPROCEDURAL, TriangleKDTreeBytes(soup));
    ASSERT_TRUE(l.ok());
    collisiontest::CompareWithBruteForce(l.volume, soup, 10000, 1);
}

TEST_F(Aggregates, KDTreeMappedArrayMatchesBruteForce) {
    const TriangleSoup soup = RandomSoup(2000, 22);
    const Loaded l =
        collisiontest::LoadAggregate(ZTCOBJECTTYPE_KDTREEMAPPEDARRAY, KDTreeMappedArrayBytes(TriangleVolumes(soup)));
    ASSERT_TRUE(l.ok());
    collisiontest::CompareWithBruteForce(l.volume, soup, 2000, 2);
}

}  // namespace

// ---- Clustered meshes ----

namespace {

TEST_F(Aggregates, MeshVertexEncodingsAndEdgeCodes) {
    // Mode 1: base offsets (-5, 0, 7), steps (10, 20, 30), granularity 0.5.
    alignas(16) uint8_t bytes[16 + 12 + 6] = {};
    auto* c = reinterpret_cast<ClusteredMeshCluster*>(bytes);
    c->compressionMode = 1;
    c->vertexCount = 1;
    const int32_t base[3] = {-5, 0, 7};
    for (int a = 0; a < 3; ++a) {
        *reinterpret_cast<be<int32_t>*>(bytes + 16 + 4 * a) = base[a];
        *reinterpret_cast<be<uint16_t>*>(bytes + 28 + 2 * a) = uint16_t(10 * (a + 1));
    }
    const Vector3 v = c->GetVertex(0, 0.5f);
    EXPECT_EQ(v.x, 2.5f);
    EXPECT_EQ(v.y, 10.0f);
    EXPECT_EQ(v.z, 18.5f);
    c->compressionMode = 2;  // the same words read as three s32 steps
    EXPECT_EQ(c->GetVertex(0, 0.5f).x, -2.5f);

    EXPECT_NEAR(EdgeCosFromCode(0), 1.0f - 9.869605f / 8.0f, 1e-7f);
    EXPECT_NEAR(EdgeCosFromCode(0), -0.2337f, 1e-4f);
    EXPECT_NEAR(EdgeCosFromCode(3), 0.8458f, 1e-4f);
    EXPECT_EQ(EdgeCosFromCode(0x20 | 0x40 | 3), EdgeCosFromCode(3));  // the flag bits are not the angle

    struct FlagRow {
        uint32_t a, b, c, mesh, flags;
    };
    for (const FlagRow& r : {FlagRow{0, 0, 0, 0, 0x101}, FlagRow{0x20, 0, 0x20, 0, 0x1A1},
                             FlagRow{0x40, 0x60, 0, 0x10, 0x751}, FlagRow{0, 0, 0x40, 0x4, 0x901}})
        EXPECT_EQ(ComputeTriangleFlags(r.a, r.b, r.c, r.mesh), r.flags) << std::hex << r.a << ' ' << r.b << ' ' << r.c;

    uint32_t flag = 0;  // a flat quad: cosine 1; folded down along the diagonal: convex
    EXPECT_NEAR(ComputeEdgeCos(flag, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}), 1.0f, 1e-6f);
    const float folded = ComputeEdgeCos(flag, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, -1});
    EXPECT_LT(folded, 0.99f);
    EXPECT_EQ(flag, 0x20u);
    ComputeEdgeCos(flag, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1});
    EXPECT_EQ(flag, 0u);
    EXPECT_EQ(ComputeEdgeCos(flag, {0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}), 1.0f);  // degenerate
    EXPECT_EQ(HowManyBits(0), 0u);
    EXPECT_EQ(HowManyBits(4), 3u);
}

TriangleSoup Square(uint16_t group, uint16_t surface) {
    TriangleSoup s;
    s.vertices = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}};
    s.triangles = {{{0, 1, 2}, group, surface}, {{3, 2, 1}, group, surface}};
    return s;
}

const ClusteredMesh* LoadMesh(const TriangleSoup& soup, const MeshOptions& o, const Volume** volume = nullptr) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ClusteredMeshBytes(soup, o, bytes, error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    const Loaded l = collisiontest::LoadAggregate(ZTCOBJECTTYPE_CLUSTEREDMESH, bytes);
    if (volume) *volume = l.volume;
    return static_cast<const ClusteredMesh*>(l.agg);
}

// A coplanar pair becomes one quad: two triangle volumes of one tag; without edge codes their
// cosines are -1 and their flags 0x1E1; without ids both ids are 0.
TEST_F(Aggregates, MeshQuadUnits) {
    MeshOptions o;
    o.edgeCodes = false;
    const Volume* input = nullptr;
    const ClusteredMesh* mesh = LoadMesh(Square(0, 0), o, &input);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(uint32_t(mesh->mNumUnits), 1u);
    EXPECT_EQ(uint32_t(mesh->m_numVolumes), 2u);
    EXPECT_EQ(mesh->GetVTable(), &ClusteredMesh::sm_vTable);
    EXPECT_EQ(mesh->GetVTable()->m_GetSize(*mesh), uint32_t(mesh->mSizeOfThis));
    VolumeBBoxQuery* b = collisiontest::BoxQuery(4, 16);
    b->InitQuery(&input, nullptr, 1, AABBox(-1, -1, -1, 2, 1, 2));
    ASSERT_EQ(b->GetOverlaps(), 2u);
    EXPECT_TRUE(b->Finished());
    const VolRef& r0 = b->m_primVRefBuffer[0];
    const VolRef& r1 = b->m_primVRefBuffer[1];
    EXPECT_EQ(r0.tag, r1.tag);
    EXPECT_NE(r0.tag, 0u);
    std::set<Key> keys;
    for (const VolRef* r : {&r0, &r1}) {
        EXPECT_EQ(uint32_t(r->volume->m_flags), 0x1E1u);
        EXPECT_EQ(float(r->volume->triangleData.edgeCos1), -1.0f);
        EXPECT_EQ(uint32_t(r->volume->groupID), 0u);
        EXPECT_EQ(uint32_t(r->volume->surfaceID), 0u);
        keys.insert(KeyOf(r->volume));
    }
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_TRUE(keys.count(KeyOf({0, 0, 0}, {0, 0, 1}, {1, 0, 0})));

    // The mesh's default ids are stored but never read: a unit without ids gives 0.
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(ClusteredMeshBytes(Square(0, 0), o, bytes, error));
    bytes[76] = 0, bytes[77] = 7, bytes[78] = 0, bytes[79] = 8;
    const Loaded defaults = collisiontest::LoadAggregate(ZTCOBJECTTYPE_CLUSTEREDMESH, bytes);
    ASSERT_TRUE(defaults.ok());
    EXPECT_EQ(uint32_t(static_cast<const ClusteredMesh*>(defaults.agg)->mDefaultGroupId), 7u);
    b->InitQuery(&defaults.volume, nullptr, 1, AABBox(-1, -1, -1, 2, 1, 2));
    ASSERT_EQ(b->GetOverlaps(), 2u);
    EXPECT_EQ(uint32_t(b->m_primVRefBuffer[0].volume->groupID), 0u);
    EXPECT_EQ(uint32_t(b->m_primVRefBuffer[0].volume->surfaceID), 0u);

    // With edge codes: the diagonal is flat (cosine 1) and the open outer edges take code 0.
    const ClusteredMesh* coded = LoadMesh(Square(3, 4), MeshOptions(), &input);
    ASSERT_NE(coded, nullptr);
    Volume tris[2];
    uint32_t count = 0;
    const ClusteredMeshCluster& c = *coded->GetCluster(0);
    EXPECT_EQ(coded->GetUnitVolumes(c, 0, tris, count), 1u + 8 + 1 + 1);
    ASSERT_EQ(count, 2u);
    for (const Volume& t : tris) {
        EXPECT_NEAR(float(t.triangleData.edgeCos1), 1.0f, 1e-6f);
        EXPECT_NEAR(float(t.triangleData.edgeCos0), EdgeCosFromCode(0), 1e-6f);
        EXPECT_EQ(uint32_t(t.m_flags) & 0x1E3u, 0x1A3u);  // open edges convex, the flat diagonal not
        EXPECT_EQ(uint32_t(t.groupID), 3u);
        EXPECT_EQ(uint32_t(t.surfaceID), 4u);
    }
}

TEST_F(Aggregates, MeshTwoByteIdsLowByteFirst) {
    MeshOptions o;
    o.quads = false;
    const ClusteredMesh* mesh = LoadMesh(Square(0x1234, 7), o);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->mClusterParams.mGroupIdSize, 2u);
    EXPECT_EQ(mesh->mClusterParams.mSurfaceIdSize, 1u);
    const ClusteredMeshCluster& c = *mesh->GetCluster(0);
    const uint8_t* unit = c.UnitData();
    EXPECT_EQ(unit[0], 0x01 | 0x20 | 0x40 | 0x80);
    EXPECT_EQ(unit[7], 0x34);
    EXPECT_EQ(unit[8], 0x12);
    EXPECT_EQ(c.GetUnitSize(0, mesh->mClusterParams), 1u + 6 + 2 + 1);
    Volume tri[2];
    uint32_t count;
    mesh->GetUnitVolumes(c, 0, tri, count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(uint32_t(tri[0].groupID), 0x1234u);
    EXPECT_EQ(uint32_t(tri[0].surfaceID), 7u);
}

// A strip of 300 separate triangles needs more than one cluster (255 vertices each); with one
// leaf of every unit the walks cross cluster ends, and small buffers make them resume mid-run.
TEST_F(Aggregates, MeshRunsCrossClustersAndResume) {
    TriangleSoup soup;
    for (int i = 0; i < 300; ++i) {
        const float x = float(i);
        const uint32_t b = uint32_t(soup.vertices.size());
        soup.vertices.insert(soup.vertices.end(), {{x, 0, 0}, {x, 1, 0}, {x + 0.5f, 0, 0}});  // facing -z
        soup.triangles.push_back({{b, b + 1, b + 2}, 0, uint16_t(i)});
    }
    MeshOptions o;
    o.leafSize = 1000;
    const Volume* input = nullptr;
    const ClusteredMesh* mesh = LoadMesh(soup, o, &input);
    ASSERT_NE(mesh, nullptr);
    ASSERT_GE(uint32_t(mesh->mNumClusters), 4u);
    ASSERT_EQ(uint32_t(mesh->mKDTree->m_numBranchNodes), 0u);

    VolumeBBoxQuery* b = collisiontest::BoxQuery(4, 3);
    b->InitQuery(&input, nullptr, 1, AABBox(-1, -1, -1, 301, 2, 1));
    std::set<uint32_t> surfaces, tags;
    while (!b->Finished()) {
        const uint32_t n = b->GetOverlaps();
        for (uint32_t i = 0; i < n; ++i)
            surfaces.insert(b->m_primVRefBuffer[i].volume->surfaceID), tags.insert(b->m_primVRefBuffer[i].tag);
    }
    EXPECT_EQ(surfaces.size(), 300u);
    EXPECT_EQ(tags.size(), 300u);  // unit tags tell units of different clusters apart

    VolumeLineQuery* q = collisiontest::LineQuery(4, 1);
    q->InitQuery(&input, nullptr, 1, {-1, 0.25f, -0.1f}, {301, 0.25f, -0.1f}, 0.3f);  // along the strip
    surfaces.clear();
    uint32_t passes = 0;
    while (!q->Finished()) {
        if (q->GetIntersections()) surfaces.insert(q->m_resBuffer[0].vRef.volume->surfaceID);
        ++passes;
    }
    EXPECT_EQ(surfaces.size(), 300u);
    EXPECT_GE(passes, surfaces.size());
}

// A strip unit (kind 3) is sized and counted but makes no volumes.
TEST_F(Aggregates, MeshStripUnitsMakeNoVolumes) {
    MeshOptions o;
    o.edgeCodes = false;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(ClusteredMeshBytes(Square(0, 0), o, bytes, error));
    const uint32_t cluster = collisiontest::Word(bytes, collisiontest::Word(bytes, 44));
    const uint32_t unitAt = cluster + 16 + 16 * (uint32_t(bytes[cluster + 4]) << 8 | bytes[cluster + 5]);
    ASSERT_EQ(bytes[unitAt], 0x02);  // the quad: flags, four indices
    bytes[unitAt] = 0x03;            // a strip of one triangle: flags, count, three indices
    bytes[unitAt + 1] = 1;
    EXPECT_FALSE(collisiontest::LoadAggregate(ZTCOBJECTTYPE_CLUSTEREDMESH, bytes).ok());  // volumes miscounted
    collisiontest::PutWord(bytes, 32, 1);
    const Loaded l = collisiontest::LoadAggregate(ZTCOBJECTTYPE_CLUSTEREDMESH, bytes);
    ASSERT_TRUE(l.ok());
    const auto* mesh = static_cast<const ClusteredMesh*>(l.agg);
    EXPECT_EQ(mesh->NumVolumesInUnit(*mesh->GetCluster(0), 0), 1u);
    EXPECT_EQ(mesh->GetCluster(0)->GetUnitSize(0, mesh->mClusterParams), 5u);
    VolumeBBoxQuery* b = collisiontest::BoxQuery(4, 16);
    b->InitQuery(&l.volume, nullptr, 1, AABBox(-1, -1, -1, 2, 1, 2));
    EXPECT_EQ(b->GetOverlaps(), 0u);
    EXPECT_TRUE(b->Finished());
    VolumeLineQuery* q = collisiontest::LineQuery(4, 4);
    q->InitQuery(&l.volume, nullptr, 1, {0.2f, 1, 0.2f}, {0.2f, -1, 0.2f}, 0);
    EXPECT_EQ(q->GetIntersections(), 0u);
}

TEST_F(Aggregates, CorruptMeshesFailTheArena) {
    const TriangleSoup soup = RandomSoup(600, 31);
    MeshOptions o;
    o.compressionMode = 1;
    o.granularity = 1.0f / 64;
    o.leafSize = 2;
    std::vector<uint8_t> mesh;
    std::string error;
    ASSERT_TRUE(ClusteredMeshBytes(soup, o, mesh, error)) << error;
    using collisiontest::PutWord;
    using collisiontest::Word;
    const uint32_t tree = Word(mesh, 40), table = Word(mesh, 44), branches = Word(mesh, tree);
    const uint32_t cluster0 = Word(mesh, table), cluster1 = Word(mesh, table + 4);
    ASSERT_GT(Word(mesh, 56), 1u);
    ASSERT_EQ(Word(mesh, branches + 8), KDTree::kBranch);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> corrupt;
    };
    const Case cases[] = {
        {"size beyond the object", [](auto& b) { PutWord(b, 72, uint32_t(b.size()) + 16); }},
        {"truncated", [](auto& b) { b.resize(b.size() - 16); }},
        {"more clusters than room", [](auto& b) { PutWord(b, 60, Word(b, 56) - 1); }},
        {"more units than counted", [](auto& b) { PutWord(b, 64, Word(b, 64) + 1), PutWord(b, 68, Word(b, 64)); }},
        {"group id size 3", [](auto& b) { b[54] = 3; }},
        {"tag bits below the cluster bits", [](auto& b) { PutWord(b, 28, 1); }},
        {"cluster table past the end", [](auto& b) { PutWord(b, 44, uint32_t(b.size()) - 4); }},
        {"cluster offset inside the record", [=](auto& b) { PutWord(b, table + 4, 16); }},
        {"cluster past the end", [=](auto& b) { b[cluster1 + 8] = 0xFF, b[cluster1 + 9] = 0xF0; }},
        {"compression mode 3", [=](auto& b) { b[cluster0 + 12] = 3; }},
        {"unit count differs", [=](auto& b) { b[cluster0 + 1] ^= 1; }},
        {"unit data past the cluster", [=](auto& b) { b[cluster0 + 2] = 0x7F; }},
        {"vertex index past the cluster's vertices",
         [=](auto& b) { b[cluster0 + 16 + 16 * (b[cluster0 + 4] << 8 | b[cluster0 + 5]) + 1] = 0xFF; }},
        {"unit kind 5", [=](auto& b) { b[cluster0 + 16 + 16 * (b[cluster0 + 4] << 8 | b[cluster0 + 5])] = 0x25; }},
        {"a leaf starting inside a unit", [=](auto& b) {
             const uint32_t last = branches + 32 * (Word(b, tree + 4) - 1);
             PutWord(b, last + 20, Word(b, last + 20) + 1);
         }},
        {"a leaf past the last cluster", [=](auto& b) {
             const uint32_t last = branches + 32 * (Word(b, tree + 4) - 1);
             PutWord(b, last + 16, 100000);
         }},
        {"a leaf in a cluster that does not exist", [=](auto& b) {
             const uint32_t last = branches + 32 * (Word(b, tree + 4) - 1);
             PutWord(b, last + 20, Word(b, 56) << 16);
         }},
        {"branch axis 7", [=](auto& b) { PutWord(b, branches + 4, 7); }},
    };
    ASSERT_TRUE(collisiontest::LoadAggregate(ZTCOBJECTTYPE_CLUSTEREDMESH, mesh).ok());
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = mesh;
        c.corrupt(bad);
        EXPECT_FALSE(collisiontest::LoadAggregate(ZTCOBJECTTYPE_CLUSTEREDMESH, bad).ok()) << c.what;
    }
}

// The same soup in each vertex encoding.
void MeshAgainstBruteForce(uint32_t mode, uint32_t segments) {
    static const TriangleSoup soup = RandomSoup(5000, 41);
    MeshOptions o;
    o.compressionMode = mode;
    o.granularity = 1.0f / 64;
    const Volume* input = nullptr;
    ASSERT_NE(LoadMesh(soup, o, &input), nullptr) << mode;
    collisiontest::CompareWithBruteForce(input, soup, segments, 50 + mode);
}

TEST_F(Aggregates, MeshOfFloatVerticesMatchesBruteForce) { MeshAgainstBruteForce(0, 10000); }
TEST_F(Aggregates, MeshOfOffsetVerticesMatchesBruteForce) { MeshAgainstBruteForce(1, 5000); }
TEST_F(Aggregates, MeshOfGridVerticesMatchesBruteForce) { MeshAgainstBruteForce(2, 5000); }

// A terrain of flat and sloped cells: coplanar pairs become quads, whose two triangles must
// answer exactly like the source triangles.
TEST_F(Aggregates, MeshOfQuadsMatchesBruteForce) {
    TriangleSoup soup;
    const int n = 40;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
            soup.vertices.push_back({float(x) - 20, float(((x / 5) + (z / 3)) % 4) * 0.5f, float(z) - 20});
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const uint32_t a = uint32_t(z * (n + 1) + x), b = a + 1, c = a + uint32_t(n + 1), d = c + 1;
            soup.triangles.push_back({{a, c, b}, 1, 2});
            soup.triangles.push_back({{b, c, d}, 1, 2});
        }
    MeshOptions o;
    o.compressionMode = 2;
    o.granularity = 0.5f;
    const Volume* input = nullptr;
    const ClusteredMesh* mesh = LoadMesh(soup, o, &input);
    ASSERT_NE(mesh, nullptr);
    EXPECT_LT(uint32_t(mesh->mNumUnits), uint32_t(soup.triangles.size()) * 3 / 4);  // many quads
    collisiontest::CompareWithBruteForce(input, soup, 2000, 60);
}

}  // namespace

namespace collisiontest {

// A line and a box query over every aggregate volume of a loaded arena, to the end.
void QueryEveryAggregate(zt::core::arena::Arena* arena) {
    static VolumeLineQuery* q = LineQuery(8, 4);
    static VolumeBBoxQuery* b = BoxQuery(8, 16);
    for (uint32_t i = 0, n = arena->numUsed; i < n; ++i) {
        const auto* e = arena->IdToEntry(i);
        if (!e || uint32_t(e->typeId) != ZTCOBJECTTYPE_VOLUME) continue;
        const auto* v = static_cast<const Volume*>(e->ptr.get());
        q->InitQuery(&v, nullptr, 1, {-30, -20, -25}, {30, 25, 20}, 0.1f);
        while (!q->Finished()) q->GetIntersections();
        q->InitQuery(&v, nullptr, 1, {-30, 1, 0}, {30, 1, 0}, 0.0f);
        (void)q->GetNearestIntersection();
        b->InitQuery(&v, nullptr, 1, AABBox(-10, -10, -10, 10, 10, 10));
        while (!b->Finished()) b->GetOverlaps();
    }
}

}  // namespace collisiontest

namespace {

// Writer-built arenas of every aggregate type, cut short and with bytes flipped: a fix-up either
// refuses the arena or leaves aggregates that queries can walk (clean under the sanitizers).
TEST_F(Aggregates, DamagedArenasNeverBreakQueries) {
    const TriangleSoup soup = RandomSoup(120, 71);
    std::vector<std::vector<uint8_t>> images;
    images.push_back(collisiontest::AggregateArena(ZTCOBJECTTYPE_SIMPLEMAPPEDARRAY,
                                                   SimpleMappedArrayBytes(TriangleVolumes(soup))));
    images.push_back(collisiontest::AggregateArena(ZTCOBJECTTYPE_KDTREEMAPPEDARRAY,
                                                   KDTreeMappedArrayBytes(TriangleVolumes(soup), 2)));
    images.push_back(collisiontest::AggregateArena(ZTCOBJECTTYPE_TRIANGLEKDTREEPROCEDURAL, TriangleKDTreeBytes(soup, {}, 2)));
    for (uint32_t mode : {0u, 1u, 2u}) {
        MeshOptions o;
        o.compressionMode = mode;
        o.granularity = 1.0f / 64;
        o.leafSize = 2;
        std::vector<uint8_t> mesh;
        std::string error;
        ASSERT_TRUE(ClusteredMeshBytes(soup, o, mesh, error)) << error;
        images.push_back(collisiontest::AggregateArena(ZTCOBJECTTYPE_CLUSTEREDMESH, mesh));
    }
    uint32_t capacity = 0;
    for (const auto& image : images) capacity = std::max<uint32_t>(capacity, uint32_t(image.size()) + 64);
    void* block = collisiontest::ConsoleAlloc(capacity, 32);
    std::mt19937 rng(3);
    uint32_t loaded = 0, refused = 0;
    for (const auto& image : images) {
        auto attempt = [&](const std::vector<uint8_t>& bytes) {
            const auto l = collisiontest::LoadArena(bytes, block, capacity);
            if (!l.ok) return void(++refused);
            ++loaded;
            collisiontest::QueryEveryAggregate(l.arena);
        };
        attempt(image);
        for (uint32_t cut = 0; cut < image.size(); cut += 1 + uint32_t(image.size()) / 97)
            attempt(std::vector<uint8_t>(image.begin(), image.begin() + cut));
        for (int n = 0; n < 400; ++n) {
            std::vector<uint8_t> bytes = image;
            std::uniform_int_distribution<uint32_t> at(0, uint32_t(bytes.size()) - 1);
            for (int k = 0, flips = 1 + n % 4; k < flips; ++k) bytes[at(rng)] ^= uint8_t(1u << (rng() % 8));
            attempt(bytes);
        }
    }
    EXPECT_GT(loaded, 0u);
    EXPECT_GT(refused, 0u);
}

}  // namespace

namespace {

// Units straight into generic instances: only the triangles whose box overlaps, placed by M,
// tagged with the ids, cosines 0 and flags without the enabled bit when the unit has no codes.
TEST_F(Aggregates, MeshUnitsAsGenericInstances) {
    MeshOptions o;
    o.edgeCodes = false;
    TriangleSoup soup;  // a parallelogram: the two triangles' boxes differ
    soup.vertices = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 2}};
    soup.triangles = {{{0, 1, 2}, 5, 9}, {{3, 2, 1}, 5, 9}};
    const ClusteredMesh* mesh = LoadMesh(soup, o);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(uint32_t(mesh->mNumUnits), 1u);
    const ClusteredMeshCluster& c = *mesh->GetCluster(0);
    const Matrix44Affine moved(1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0);
    GPInstance out[2];
    uint32_t count = 0;
    c.UnitGetOverlappingGPInstances(0, AABBox(-1, -1, -1, 2, 1, 3), &moved, out, count, mesh->mClusterParams);
    ASSERT_EQ(count, 2u);
    // Only the first triangle reaches below z = 0.5.
    c.UnitGetOverlappingGPInstances(0, AABBox(-1, -1, -1, 2, 1, 0.5f), &moved, out, count, mesh->mClusterParams);
    ASSERT_EQ(count, 1u);
    const GPInstance& t = out[0];
    EXPECT_EQ(t.mVolumeType, VOLUMETYPETRIANGLE);
    EXPECT_EQ(t.mVolumeTag, nullptr);
    EXPECT_EQ(t.mUserTag, 5u | 9u << 16);
    EXPECT_EQ(t.mFlags, 0x1E0u);
    EXPECT_EQ(t.mEdgeData[0], 0.0f);
    EXPECT_EQ(t.mFatness, 0.0f);
    EXPECT_NEAR(t.mPos.x, 10.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(t.mFaceNormals[0].y), 1.0f, 1e-6f);
    // A ball resting on it touches it.
    GPInstance ball;
    const Volume sphere = SphereAt({10.2f, 0.4f, 0.2f}, 0.5f);
    ASSERT_TRUE(createGPInstance(ball, sphere, nullptr));
    GPInstance::ContactPoints cp;
    ASSERT_TRUE(ComputeContactPoints(t, ball, 0.0f, cp, false, 1.0f, 0.0f));
    EXPECT_EQ(cp.userTag1, 5u | 9u << 16);
    EXPECT_EQ(cp.numPoints, 1u);
    EXPECT_NEAR(std::fabs(cp.normal.y), 1.0f, 1e-5f);
}

}  // namespace

namespace {

// Aggregates placed by their volume's transform: the walks bring the query into the aggregate's
// frame and the results back out. The turn and shift are exact in floats, so the brute force over
// the moved soup sees the very same triangles.
TEST_F(Aggregates, PlacedAggregatesMatchBruteForce) {
    const Matrix44Affine placed(0, 0, -1, 0, 1, 0, 1, 0, 0, 3, -2, 5);
    const TriangleSoup soup = RandomSoup(1500, 81);
    TriangleSoup moved = soup;
    for (Vector3& v : moved.vertices) v = zt::math::fpu::TransformPoint(v, placed);
    MeshOptions o;
    o.compressionMode = 1;
    o.granularity = 1.0f / 64;
    std::vector<uint8_t> mesh;
    std::string error;
    ASSERT_TRUE(ClusteredMeshBytes(soup, o, mesh, error)) << error;
    struct Row {
        const char* what;
        uint32_t type;
        std::vector<uint8_t> bytes;
    };
    const Row rows[] = {
        {"procedural", ZTCOBJECTTYPE_TRIANGLEKDTREEPROCEDURAL, TriangleKDTreeBytes(soup)},
        {"KD-tree array", ZTCOBJECTTYPE_KDTREEMAPPEDARRAY, KDTreeMappedArrayBytes(TriangleVolumes(soup))},
        {"mesh", ZTCOBJECTTYPE_CLUSTEREDMESH, mesh},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const Loaded l = collisiontest::LoadAggregate(r.type, r.bytes);
        ASSERT_TRUE(l.ok());
        auto* volume = static_cast<Volume*>(collisiontest::ConsoleAlloc(sizeof(Volume), 16));
        *volume = *l.volume;
        volume->SetTransform(placed);
        collisiontest::CompareWithBruteForce(volume, moved, 1500, 90);
    }
}

}  // namespace

namespace {

// Mapped arrays may hold aggregates that come earlier in their arena; one naming itself or a
// later array (which could name it back) is refused.
TEST_F(Aggregates, MappedArraysNameOnlyEarlierAggregates) {
    for (uint32_t named : {0u, 1u, 2u}) {
        CollisionArenaWriter w(0x00C04100u);
        const uint32_t inner = w.Arena().AddObject(ZTCOBJECTTYPE_SIMPLEMAPPEDARRAY,
                                                   SimpleMappedArrayBytes({SphereAt({0, 0, 0}, 0.5f)}), 16);
        Volume member(VOLUMETYPEAGGREGATE);
        member.aggregateData.agg.setAddress(named);
        const uint32_t outer = w.Arena().AddObject(ZTCOBJECTTYPE_SIMPLEMAPPEDARRAY,
                                                   SimpleMappedArrayBytes({member, SphereAt({3, 0, 0}, 0.5f)}), 16);
        const uint32_t later = w.Arena().AddObject(ZTCOBJECTTYPE_SIMPLEMAPPEDARRAY,
                                                   SimpleMappedArrayBytes({SphereAt({6, 0, 0}, 0.5f)}), 16);
        ASSERT_EQ(inner, 0u);
        ASSERT_EQ(later, 2u);
        w.AddAggregateVolume(Volume(VOLUMETYPEAGGREGATE), outer);
        const auto l = collisiontest::LoadArena(w.Write());
        EXPECT_EQ(l.ok != 0, named == inner) << named;
        if (!l.ok) continue;
        const auto* v = static_cast<const Volume*>(l.arena->IdToObject(3));
        VolumeLineQuery* q = collisiontest::LineQuery(8, 8);
        q->InitQuery(&v, nullptr, 1, {-5, 0, 0}, {10, 0, 0}, 0);
        EXPECT_EQ(q->GetIntersections(), 2u);  // the inner sphere through the nested array, and the outer one
    }
}

}  // namespace
