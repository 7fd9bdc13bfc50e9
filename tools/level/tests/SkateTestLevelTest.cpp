#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tools/level/LevelBuilder.h"
#include "tools/level/SkateTestLevel.h"
#include "tools/worlddata/WorldDataWriter.h"

namespace {

using namespace corvalo::tools::level;

TEST(SkateTestLevel, TheWorldArenaListsTheSpawnLocator) {
    const std::vector<uint8_t> world = SkateTestWorldArena();
    ASSERT_FALSE(world.empty());
    std::string dump;
    ASSERT_TRUE(corvalo::tools::worlddata::DumpWorldData(world.data(), world.size(), dump)) << dump;
    EXPECT_NE(dump.find("LOCATIONDESCDATA, 160 bytes\n    +0x00=00000001"), std::string::npos) << "one location: " << dump;
    const std::string name = std::string(kSkateSpawnLocator) + '\0';
    EXPECT_NE(std::string(world.begin(), world.end()).find(name), std::string::npos) << "its name is stored";
}

// Each piece is an environment instance of its own whose collision model lists one volume.
TEST(SkateTestLevel, TheWorldArenaPlacesEachPieceByAnInstance) {
    const std::vector<uint8_t> world = SkateTestWorldArena();
    ASSERT_FALSE(world.empty());
    std::string dump;
    ASSERT_TRUE(corvalo::tools::worlddata::DumpWorldData(world.data(), world.size(), dump)) << dump;
    EXPECT_NE(dump.find("INSTANCEDATA, 818 bytes\n    +0x00=acb31c9a +0x04=00000005"), std::string::npos)
        << "five environment instances: " << dump;
    size_t models = 0;
    for (size_t at = dump.find("COLLISIONMODELDATA, 20 bytes\n    +0x00=00000000 +0x04=00000001"); at != std::string::npos;
         at = dump.find("COLLISIONMODELDATA, 20 bytes\n    +0x00=00000000 +0x04=00000001", at + 1))
        ++models;
    EXPECT_EQ(models, kSkateMeshCount) << "one model of one mesh per piece, no bounding volume";
    const std::string bytes(world.begin(), world.end());
    for (const char* piece : kSkatePieceNames)
        EXPECT_NE(bytes.find(std::string(piece) + '\0'), std::string::npos) << piece;
}

// The rail's top line and the ledge's edge, one straight segment each, in one listed spline set.
TEST(SkateTestLevel, TheWorldArenaHoldsTheGrindSplines) {
    const std::vector<uint8_t> world = SkateTestWorldArena();
    std::string dump;
    ASSERT_TRUE(corvalo::tools::worlddata::DumpWorldData(world.data(), world.size(), dump)) << dump;
    EXPECT_NE(dump.find("SPLINEDATA, 344 bytes\n    +0x00=00000002 +0x04=00000002"), std::string::npos)
        << "two splines of one segment each: " << dump;
}

// The park level: the test level's five pieces and the park's six, each an instance of its own
// named after it, and the handrail's top line as a third spline.
TEST(SkateTestLevel, TheParkLevelAddsTheParksPiecesAndTheHandrailsSpline) {
    const std::vector<uint8_t> world = SkateParkWorldArena();
    ASSERT_FALSE(world.empty());
    std::string dump;
    ASSERT_TRUE(corvalo::tools::worlddata::DumpWorldData(world.data(), world.size(), dump)) << dump;
    EXPECT_NE(dump.find("INSTANCEDATA, 1781 bytes\n    +0x00=acb31c9a +0x04=0000000b"), std::string::npos)
        << "eleven environment instances: " << dump;
    EXPECT_NE(dump.find("SPLINEDATA, 508 bytes\n    +0x00=00000003 +0x04=00000003"), std::string::npos)
        << "three splines of one segment each: " << dump;
    const std::string bytes(world.begin(), world.end());
    for (const ParkPiece& piece : kParkPieces) EXPECT_NE(bytes.find(std::string(piece.name) + '\0'), std::string::npos) << piece.name;
}

// Each park piece's collision is built from the same text its model is: the built-in copy is the
// disc sources' file, the level builder reads it, and the piece stands in its lane, away from the
// lines the other pieces' rides take (all of them at x > -12.5).
TEST(SkateTestLevel, EachParkPieceIsTheDiscsFileAndStandsInItsLane) {
    struct Lane {
        const char* file;
        float minX, maxX, minZ, maxZ, top;  // the box it must stay in and its highest point
    };
    const Lane lanes[] = {
        {"park_kicker.obj", -17.6f, -14.3f, -10.0f, -8.0f, kParkKickerHeight},
        {"park_gap.obj", -18.7f, -13.3f, -15.25f, -12.75f, kParkGapHeight},
        {"park_manual_pad.obj", -23.4f, -14.0f, -19.75f, -18.25f, kParkPadHeight},
        {"park_stairs.obj", -21.0f, -12.3f, -26.0f, -22.0f, kParkStairsHeight},
        {"park_handrail.obj", -21.45f, -17.95f, -24.03f, -23.97f, kParkHandrail[0][1]},
        {"park_quarter_pipe.obj", -29.5f, -26.3f, kParkQuarterPipeMinZ, kParkQuarterPipeMaxZ, kParkQuarterPipeHeight},
    };
    ASSERT_EQ(std::size(lanes), kParkPieces.size());
    for (size_t i = 0; i < kParkPieces.size(); ++i) {
        const Lane& lane = lanes[i];
        SCOPED_TRACE(lane.file);
        ASSERT_STREQ(kParkPieces[i].file, lane.file);
        const char* built = ParkPieceSource(lane.file);
        ASSERT_NE(built, nullptr);
        std::ifstream in(std::string(CORVALO_DISC_SOURCES) + "/level/" + lane.file, std::ios::binary);
        std::ostringstream disc;
        disc << in.rdbuf();
        EXPECT_EQ(disc.str(), built) << "the built-in copy is stale";
        ObjMesh mesh;
        std::string error;
        ASSERT_TRUE(ReadObjMesh(built, mesh, error)) << error;
        EXPECT_GE(mesh.min[0], lane.minX - 0.01f);
        EXPECT_LE(mesh.max[0], lane.maxX + 0.01f);
        EXPECT_GE(mesh.min[2], lane.minZ - 0.01f);
        EXPECT_LE(mesh.max[2], lane.maxZ + 0.01f);
        EXPECT_NEAR(mesh.max[1], lane.top, 0.01f);
        EXPECT_GE(mesh.min[1], -0.031f) << "at most its lead-in under the ground";
    }
    EXPECT_EQ(ParkPieceSource("park_bowl.obj"), nullptr);
    EXPECT_EQ(ParkPieceSource(nullptr), nullptr);
}

}  // namespace
