#include <gtest/gtest.h>

#include <string>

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
    EXPECT_NE(dump.find("INSTANCEDATA, 1781 bytes\n    +0x00=acb31c9a +0x04=0000000b"), std::string::npos)
        << "eleven environment instances: " << dump;
    size_t models = 0;
    for (size_t at = dump.find("COLLISIONMODELDATA, 20 bytes\n    +0x00=00000000 +0x04=00000001"); at != std::string::npos;
         at = dump.find("COLLISIONMODELDATA, 20 bytes\n    +0x00=00000000 +0x04=00000001", at + 1))
        ++models;
    EXPECT_EQ(models, kSkateMeshCount) << "one model of one mesh per piece, no bounding volume";
    const std::string bytes(world.begin(), world.end());
    for (const char* piece : kSkatePieceNames)
        EXPECT_NE(bytes.find(std::string(piece) + '\0'), std::string::npos) << piece;
}

// The rail's top line, the ledge's edge and the handrail's top, one straight segment each, in one
// listed spline set.
TEST(SkateTestLevel, TheWorldArenaHoldsTheGrindSplines) {
    const std::vector<uint8_t> world = SkateTestWorldArena();
    std::string dump;
    ASSERT_TRUE(corvalo::tools::worlddata::DumpWorldData(world.data(), world.size(), dump)) << dump;
    EXPECT_NE(dump.find("SPLINEDATA, 508 bytes\n    +0x00=00000003 +0x04=00000003"), std::string::npos)
        << "three splines of one segment each: " << dump;
}

}  // namespace
