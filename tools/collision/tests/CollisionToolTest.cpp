#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/cli/tests/ToolRun.h"
#include "tools/collision/AggregateWriter.h"
#include "ztphysics_base/collision/ClusteredMesh.h"
#include "ztphysics_base/collision/VolumeQuery.h"
#include "ztphysics_base/tests/AggregateTestSupport.h"

namespace {

namespace fs = std::filesystem;
using corvalo::test::Tool;
using namespace corvalo::tools::collision;

fs::path Temp(const std::string& name) { return fs::temp_directory_path() / ("corvalo-collision-" + name); }

std::string WriteText(const std::string& name, const std::string& text) {
    const fs::path p = Temp(name);
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A floor of two triangles (one face, a quad to the mesh builder), a ramp and a wall.
const char kLevel[] =
    "# floor\n"
    "usemtl g1_s3\n"
    "v -4 0 -4\nv 4 0 -4\nv -4 0 4\nv 4 0 4\n"
    "f 1 3 2\nf 2/1 3/2 4/3\n"
    "usemtl g2_s300\n"
    "v 0 0 0\nv 2 1.5 0\nv 2 1.5 2\nv 0 0 2\n"
    "f -4 -1 -2 -3\n";

TEST(CollisionTool, ObjReaderAndItsErrors) {
    TriangleSoup soup;
    std::string error;
    ASSERT_TRUE(ReadObj(kLevel, soup, error)) << error;
    ASSERT_EQ(soup.vertices.size(), 8u);
    ASSERT_EQ(soup.triangles.size(), 4u);  // the ramp's quad is a fan of two
    EXPECT_EQ(soup.triangles[1].v[0], 1u);
    EXPECT_EQ(soup.triangles[2].v[0], 4u);  // negative indices count back from the last vertex
    EXPECT_EQ(soup.triangles[2].v[1], 7u);
    EXPECT_EQ(soup.triangles[3].surface, 300u);
    EXPECT_EQ(soup.triangles[0].group, 1u);
    struct Bad {
        const char* text;
        const char* why;
    };
    for (const Bad& b : {Bad{"v 1 2\n", "line 1"}, Bad{"v 0 0 0\nf 1 2 3\n", "out of range"},
                         Bad{"v 0 0 0\nv 1 0 0\nf 1 2\n", "three vertices"}, Bad{"usemtl wood\n", "usemtl"},
                         Bad{"v 0 0 0\nf 0 1 1\n", "bad face index"}}) {
        TriangleSoup s;
        std::string e;
        EXPECT_FALSE(ReadObj(b.text, s, e)) << b.text;
        EXPECT_NE(e.find(b.why), std::string::npos) << e;
    }
}

TEST(CollisionTool, BuildWritesLoadableArenasOfEachKind) {
    collisiontest::OpenArenas();
    const std::string obj = WriteText("level.obj", kLevel);
    struct Row {
        std::vector<std::string> options;
        uint32_t type;
        const char* dumped;
    };
    const Row rows[] = {
        {{"--kind", "mesh", "--mode", "1", "--granularity", "0.125"}, zt::collision::ZTCOBJECTTYPE_CLUSTEREDMESH,
         "clustered mesh, 4 volumes"},
        {{"--mode", "2"}, zt::collision::ZTCOBJECTTYPE_CLUSTEREDMESH, "2 quads"},
        {{"--kind", "procedural"}, zt::collision::ZTCOBJECTTYPE_TRIANGLEKDTREEPROCEDURAL, "procedural triangle tree"},
        {{"--kind", "array"}, zt::collision::ZTCOBJECTTYPE_KDTREEMAPPEDARRAY, "KD-tree mapped array, 4 volumes"},
        {{"--kind", "simple"}, zt::collision::ZTCOBJECTTYPE_SIMPLEMAPPEDARRAY, "simple mapped array, 4 volumes"},
    };
    for (const Row& r : rows) {
        const std::string out = Temp("level.arena").string();
        std::vector<std::string> args = {"collision", "build"};
        args.insert(args.end(), r.options.begin(), r.options.end());
        args.insert(args.end(), {obj, out});
        const auto run = Tool(args);
        ASSERT_EQ(run.code, 0) << run.err;
        const auto loaded = collisiontest::LoadArena(ReadBytes(out));
        ASSERT_TRUE(loaded.ok) << r.dumped;
        const auto* entry = loaded.arena->IdToEntry(0);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(uint32_t(entry->typeId), r.type);
        // A ray straight down onto the floor and one onto the ramp.
        const auto* volume = static_cast<const zt::collision::Volume*>(loaded.arena->IdToObject(1));
        zt::collision::VolumeLineQuery* q = collisiontest::LineQuery(8, 8);
        q->InitQuery(&volume, nullptr, 1, {-2, 5, -2}, {-2, -5, -2}, 0);
        const auto* floor = q->GetNearestIntersection();
        ASSERT_NE(floor, nullptr) << r.dumped;
        EXPECT_NEAR(floor->position.y, 0.0f, 1e-5f);
        q->InitQuery(&volume, nullptr, 1, {1, 5, 1}, {1, -5, 1}, 0);
        const auto* ramp = q->GetNearestIntersection();
        ASSERT_NE(ramp, nullptr) << r.dumped;
        EXPECT_NEAR(ramp->position.y, 0.75f, 1e-5f);
        const auto dump = Tool({"collision", "dump", out});
        EXPECT_EQ(dump.code, 0);
        EXPECT_NE(dump.out.find(r.dumped), std::string::npos) << dump.out;
    }
    struct Refused {
        std::vector<std::string> args;
        int code;
    };
    for (const Refused& r : {Refused{{"collision", "build", obj}, 2},
                             Refused{{"collision", "build", "--kind", "octree", obj, "x"}, 2},
                             Refused{{"collision", "build", "--mode", "3", obj, "x"}, 2},
                             Refused{{"collision", "build", "--granularity", "-1", obj, "x"}, 2},
                             Refused{{"collision", "build", Temp("missing.obj").string(), "x"}, 1},
                             Refused{{"collision", "build", WriteText("bad.obj", "f 1 2 3\n"), "x"}, 1}}) {
        const auto run = Tool(r.args);
        EXPECT_EQ(run.code, r.code) << r.args.back();
        EXPECT_FALSE(run.err.empty());
    }
}

}  // namespace

namespace {

// The demo disc's level collision: built by the disc's rules, loaded like any arena.
TEST(CollisionTool, DemoLevelCollisionLoads) {
    collisiontest::OpenArenas();
    const auto loaded = collisiontest::LoadArena(ReadBytes(std::string(CORVALO_DEMO_DISC) + "/data/level/collision.arena"));
    ASSERT_TRUE(loaded.ok);
    const auto* volume = static_cast<const zt::collision::Volume*>(loaded.arena->IdToObject(1));
    zt::collision::VolumeLineQuery* q = collisiontest::LineQuery(8, 8);
    struct Probe {
        float x, z, height;
        uint32_t surface;
    };
    for (const Probe& p : {Probe{0, -15, 0, 1}, Probe{0, 5, 1, 2}, Probe{-7, -5.5f, 0.5f, 4}}) {
        q->InitQuery(&volume, nullptr, 1, {p.x, 10, p.z}, {p.x, -10, p.z}, 0);
        const auto* hit = q->GetNearestIntersection();
        ASSERT_NE(hit, nullptr) << p.x << ' ' << p.z;
        EXPECT_NEAR(hit->position.y, p.height, 1e-4f);
        EXPECT_EQ(uint32_t(hit->vRef.volume->surfaceID), p.surface);
    }
    q->InitQuery(&volume, nullptr, 1, {0, 1, 0}, {20, 1, 0}, 0);  // into the wall
    const auto* wall = q->GetNearestIntersection();
    ASSERT_NE(wall, nullptr);
    EXPECT_NEAR(wall->position.x, 15.0f, 1e-4f);
}

}  // namespace
