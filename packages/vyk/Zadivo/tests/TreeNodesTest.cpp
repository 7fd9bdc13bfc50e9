#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Zadivo/PlaybackData.h"
#include "Zadivo/TreeNodes.h"
#include "Zadivo/tests/LoadedDatabase.h"
#include "tools/abin/AbinWriter.h"

namespace {

namespace abin = corvalo::tools::abin;
using Name = Util::FastString<36>;
using Name30 = Util::FastString<30>;
using Bytes = std::vector<uint8_t>;
using namespace Zadivo;

abin::Node Phase(const std::string& name, std::vector<std::string> children, const std::string& attr = "speed") {
    return {abin::NodeKind::PhaseBlend, name, std::move(children), {}, attr, false};
}
abin::Node Seq(const std::string& name, std::vector<std::string> children, bool looping = false) {
    return {abin::NodeKind::Sequence, name, std::move(children), {}, {}, looping};
}
abin::Node Switch(const std::string& name, std::vector<std::string> children, std::vector<std::string> values) {
    return {abin::NodeKind::Switch, name, std::move(children), std::move(values), "stance", false};
}
// One simplex over all the children: a blend space needs a volume to be built.
std::vector<abin::BlendVolumeSet> Simplex(const std::vector<std::string>& children) {
    const uint32_t dims = uint32_t(children.size()) - 1;
    abin::BlendVolume v;
    for (uint32_t k = 0; k <= dims; ++k) {
        v.anims.push_back(k), v.heights.push_back(1.0f);
        v.normals.push_back(std::vector<float>(dims + 1, 0.0f));
        std::vector<float> row(dims + 1, 0.0f);
        if (k > 0) row[k - 1] = 1.0f;
        row[dims] = 1.0f;
        v.rows.push_back(row);
    }
    std::vector<std::string> axes;
    for (uint32_t j = 0; j < dims; ++j) axes.push_back("axis" + std::to_string(j));
    return {{"set", axes, {v}}};
}
abin::Node Space(const std::string& name, std::vector<std::string> children) {
    return {abin::NodeKind::BlendSpace, name, std::move(children), {}, {}, false};
}

abin::Clip ClipOf(const std::string& name, float frames, float fps) {
    abin::Clip c;
    c.name = name;
    c.frames = frames, c.fps = fps;
    c.parts.push_back({0, {1, 2, 3, 4}});
    return c;
}

// The skeleton, three clips and the given nodes.
struct Loaded : zadivo_test::LoadedDatabase {
    Loaded(DataBaseManager& manager, const std::string& name, const std::function<void(abin::AbinWriter&)>& nodes)
        : LoadedDatabase(manager, name, [&](abin::AbinWriter& w) {
              w.Add(ClipOf("walk", 31.0f, 30.0f));
              w.Add(ClipOf("run", 21.0f, 30.0f));
              w.Add(ClipOf("push", 11.0f, 20.0f));
              nodes(w);
          }) {}
};

// What a built tree looks like, written out: kind letter, then its children in brackets.
std::string Shape(const Animation* a) {
    if (!a) return "-";
    switch (a->GetKind()) {
        case NodeKind::Clip: return static_cast<const Clip*>(a)->GetHeader()->mName.Get() == Name("walk") ? "walk"
                                  : static_cast<const Clip*>(a)->GetHeader()->mName.Get() == Name("run") ? "run"
                                                                                                          : "push";
        case NodeKind::PhaseBlend: {
            auto* p = static_cast<const PhaseBlend*>(a);
            std::string s = "P(";
            for (uint32_t i = 0; i < p->GetNbChildren(); ++i) s += (i ? "," : "") + Shape(p->GetChild(i));
            return s + ")";
        }
        case NodeKind::Sequence: {
            auto* q = static_cast<const SequenceNode*>(a);
            std::string s = q->IsLooping() ? "L(" : "S(";
            for (uint32_t i = 0; i < q->GetNbChildren(); ++i) s += (i ? "," : "") + Shape(q->GetChild(i));
            return s + ")";
        }
        case NodeKind::BlendSpace: {
            auto* b = static_cast<const BlendSpace*>(a);
            std::string s = "B(";
            for (uint32_t i = 0; i < b->GetNbClips(); ++i) s += (i ? "," : "") + Shape(b->GetClip(i));
            return s + ")";
        }
        default: return "?";
    }
}

class TreeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pool.Resize(16 * 1024, 64, nullptr, 0, "tree test")); }
    DataBaseManager manager;
    AnimPool pool;
};

TEST_F(TreeTest, BuildsEachNodeKindAndRefusesBrokenTrees) {
    const std::vector<std::string> eleven(11, "walk");
    Loaded d(manager, "Trees", [&](abin::AbinWriter& w) {
        w.Add(Phase("move", {"walk", "run"}));
        w.Add(Phase("lonely", {"walk"}));
        w.Add(Phase("halfmissing", {"walk", "fly"}));
        w.Add(Seq("combo", {"push", "move"}, true));
        w.Add(Seq("ten", std::vector<std::string>(10, "run")));
        w.Add(Seq("eleven", eleven));
        w.Add(Seq("gap", {"walk", "fly"}));
        w.Add(Switch("stance", {"walk", "run"}, {"regular", "goofy"}));
        w.Add(Switch("empty", {}, {}));
        w.Add(Space("space", {"walk", "fly", "run"}), Simplex({"walk", "fly", "run"}));
        w.Add(Seq("loopa", {"loopb"}));
        w.Add(Seq("loopb", {"walk", "loopa"}));
        w.Add(Switch("self", {"self"}, {""}));
        w.Add(Phase("deep", {"move", "combo"}));
    });
    ASSERT_TRUE(d.ok);
    ConstructionMap goofy, other;
    ASSERT_TRUE(goofy.Set(Name30("stance"), Name30("goofy")));
    ASSERT_TRUE(other.Set(Name30("stance"), Name30("mongo")));
    struct Case {
        const char* name;
        const ConstructionMap* map;
        std::string shape;  // "-" when the build is refused
    } cases[] = {
        {"walk", nullptr, "walk"},
        {"move", nullptr, "P(walk,run)"},
        {"lonely", nullptr, "-"},       // a phase blend needs two children
        {"halfmissing", nullptr, "-"},  // a missing child fails the whole blend
        {"combo", nullptr, "L(push,P(walk,run))"},
        {"ten", nullptr, "S(run,run,run,run,run,run,run,run,run,run)"},
        {"eleven", nullptr, "-"},
        {"gap", nullptr, "-"},
        {"stance", nullptr, "walk"},  // no map: child 0
        {"stance", &goofy, "run"},
        {"stance", &other, "walk"},   // no matching value: child 0
        {"empty", nullptr, "-"},
        {"space", nullptr, "B(walk,-,run)"},  // a missing blend-space clip stays empty
        {"loopa", nullptr, "-"},
        {"self", nullptr, "-"},
        {"deep", nullptr, "P(P(walk,run),L(push,P(walk,run)))"},
        {"nothing", nullptr, "-"},
        {"Trees", nullptr, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t before = pool.GetNbElements();
        Animation* tree = d.db.GetAnimTree(pool, Name(c.name), c.map);
        EXPECT_EQ(Shape(tree), c.shape);
        if (!tree) {
            EXPECT_EQ(pool.GetNbElements(), before);  // nothing left behind
        }
        pool.Clear();
    }
}

TEST_F(TreeTest, NodesTakeTheirValuesFromTheChunks) {
    Loaded d(manager, "Values", [](abin::AbinWriter& w) { w.Add(Phase("move", {"walk", "run"}, "gait")); });
    ASSERT_TRUE(d.ok);
    auto* move = static_cast<PhaseBlend*>(d.db.GetAnimTree(pool, Name("move"), nullptr));
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->GetAttributeName(), Name30("gait"));
    auto* walk = static_cast<Clip*>(move->GetChild(0));
    EXPECT_FLOAT_EQ(walk->GetLength(), 1.0f);  // 30 frames after the first at 30 per second
    walk->SetTime(0.5f);
    walk->SetSpeed(2.0f);
    EXPECT_FLOAT_EQ(walk->GetLength(), 0.5f);
    EXPECT_FLOAT_EQ(walk->GetTime(), 0.25f);
    move->SetSpeed(1.0f);  // coefficient 0: the blend lasts as long as its first child
    EXPECT_FLOAT_EQ(move->GetLength(), 1.0f);
}

TEST_F(TreeTest, ATreeThatDoesNotFitItsPoolLeavesItEmpty) {
    Loaded d(manager, "Big", [](abin::AbinWriter& w) { w.Add(Seq("combo", {"push", "walk", "run"})); });
    ASSERT_TRUE(d.ok);
    for (uint32_t elements : {1u, 2u, 3u}) {
        AnimPool small;
        ASSERT_TRUE(small.Resize(4096, elements, nullptr, 0, "small"));
        EXPECT_EQ(d.db.GetAnimTree(small, Name("combo"), nullptr), nullptr);
        EXPECT_EQ(small.GetNbElements(), 0u);
    }
    AnimPool enough;
    ASSERT_TRUE(enough.Resize(4096, 4, nullptr, 0, "enough"));
    EXPECT_EQ(Shape(d.db.GetAnimTree(enough, Name("combo"), nullptr)), "S(push,walk,run)");
}

TEST(ConstructionMapTest, HoldsSixKeysAndReplacesValues) {
    ConstructionMap map;
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(map.Set(Name30(std::to_string(i).c_str()), Name30("v")));
    EXPECT_FALSE(map.Set(Name30("six"), Name30("v")));
    EXPECT_TRUE(map.Set(Name30("3"), Name30("w")));
    ASSERT_NE(map.Find(Name30("3")), nullptr);
    EXPECT_EQ(*map.Find(Name30("3")), Name30("w"));
    EXPECT_EQ(map.Find(Name30("six")), nullptr);
}

TEST_F(TreeTest, PlaybackDataFallsBackToTheNextDatabase) {
    Loaded d1(manager, "D1", [](abin::AbinWriter& w) {
        w.Add(Phase("idle", {"walk", "fly"}));  // cannot be built here
        w.Add(Seq("ride", {"push"}));
    });
    Loaded d2(manager, "D2", [](abin::AbinWriter& w) {
        w.Add(Phase("idle", {"walk", "run"}));
        w.Add(Seq("ride", {"walk"}));
    });
    ASSERT_TRUE(d1.ok && d2.ok);
    PlaybackDataManager playbacks;
    PlaybackData data(&playbacks, Name("Skater"), 0);
    data.mDBList = {&d1.db, &d2.db};
    Animation* idle = data.GetAnimTree(pool, Name("idle"), nullptr);
    EXPECT_EQ(Shape(idle), "P(walk,run)");
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(static_cast<Clip*>(static_cast<PhaseBlend*>(idle)->GetChild(0))->GetHeader(), d2.db.GetClipByName(Name("walk")));
    EXPECT_EQ(pool.GetNbElements(), 3u);  // D1's failed try left nothing
    EXPECT_EQ(Shape(data.GetAnimTree(pool, Name("ride"), nullptr)), "S(push)");  // D1 first when it works
    EXPECT_EQ(data.GetAnimTree(pool, Name("none"), nullptr), nullptr);
}

}  // namespace
