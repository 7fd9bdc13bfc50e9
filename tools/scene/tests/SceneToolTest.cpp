#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/scene/SceneTool.h"

namespace {

using corvalo::tools::scene::Build;
using corvalo::tools::scene::Dump;

std::string DiscList() {
    std::ifstream in(std::string(CORVALO_DISC_SOURCES) + "/scene/scenes.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SceneTool, DumpBuildsTheSameBytes) {
    for (const std::string& list : {DiscList(), std::string("scene a type=5 hash=0x10 length=1.25\nscene b\n"
                                                             "  character x category=test db=d/x.abin anim=x\n")}) {
        std::vector<uint8_t> file, again;
        std::string text, error;
        ASSERT_TRUE(Build(list, file, error)) << error;
        ASSERT_TRUE(Dump(file, text, error)) << error;
        ASSERT_TRUE(Build(text, again, error)) << error << "\n" << text;
        EXPECT_EQ(again, file) << text;
    }
}

TEST(SceneTool, RefusesBadLists) {
    const struct {
        const char* list;
        const char* why;
    } cases[] = {
        {"character c db=a anim=b\n", "before any scene"},
        {"scene s colour=red\n", "unknown scene key"},
        {"scene s type=22\n", "bad value for type"},
        {"scene s type=Nowhere\n", "bad value for type"},
        {"scene s location=1,2\n", "bad value for location"},
        {"scene s\n  character c db=a\n", "needs db= and anim="},
        {"scene s\n  character c db=../a anim=b\n", "outside the data folder"},
        {"scene s\n  character abcdefghijabcdefghijabcdefghijab db=a anim=b\n", "longer than 31"},
        {"shot s\n", "unknown record"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_FALSE(Build(c.list, file, error)) << c.list;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.list << ": " << error;
    }
}

TEST(SceneTool, DumpRefusesWhatTheGameRefuses) {
    std::vector<uint8_t> file;
    std::string text, error;
    ASSERT_TRUE(Build(DiscList(), file, error)) << error;
    file.resize(file.size() - 10);
    EXPECT_FALSE(Dump(file, text, error));
    EXPECT_NE(error.find("past the file"), std::string::npos) << error;
}

}  // namespace
