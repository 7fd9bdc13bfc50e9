#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "tools/cli/tests/ToolRun.h"

namespace {

using corvalo::test::Tool;

TEST(MessagesTool, PrintsEveryClassWithItsIdHomeQueueAndSize) {
    corvalo::test::ToolRun run = Tool({"messages"});
    ASSERT_EQ(run.code, 0) << run.err;
    std::istringstream lines(run.out);
    std::string line;
    std::set<std::string> names;
    std::string previous;
    while (std::getline(lines, line)) {
        std::istringstream cells(line);
        std::string name, id;
        int queue = -1;
        unsigned size = 0;
        ASSERT_TRUE(cells >> name >> id >> queue >> size) << line;
        EXPECT_EQ(id.size(), 10u) << line;
        EXPECT_EQ(id.rfind("0x", 0), 0u) << line;
        EXPECT_LT(previous, name);  // name order, each once
        previous = name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 184u);
    EXPECT_NE(run.out.find("\ncMsgRumble                           0x"), std::string::npos);
    struct Case {
        const char* name;
        const char* rest;
    };
    const Case cases[] = {
        {"cMsgTriggerExitCollision", "0xE961529A 4 32"},
        {"cMsgNISComplete", "0xC2D14440 4 16"},
        {"cMsgZoltReply", " 0 112"},
        {"cMsgRecipeLoadedPres", "0xB371DE86 2 24"},
        {"cMsgLocationAdded", "0x88A2DA98 1 32"},
    };
    for (const Case& c : cases) {
        size_t at = run.out.find(std::string(c.name) + " ");
        ASSERT_NE(at, std::string::npos) << c.name;
        std::string row = run.out.substr(at, run.out.find('\n', at) - at);
        EXPECT_NE(row.find(c.rest), std::string::npos) << row;
    }
}

TEST(MessagesTool, RefusesArguments) {
    corvalo::test::ToolRun run = Tool({"messages", "extra"});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find("usage"), std::string::npos);
}

}  // namespace
