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

}  // namespace
