#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/abin/AbinTool.h"
#include "tools/abin/AbinWriter.h"

namespace {

namespace abin = corvalo::tools::abin;

std::string DumpText(const std::vector<uint8_t>& file, bool& ok) {
    std::FILE* f = std::tmpfile();
    ok = abin::Dump(file, f);
    std::string text(size_t(std::ftell(f)), '\0');
    std::rewind(f);
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    return text;
}

TEST(AbinToolTest, DumpListsChunksAndBones) {
    abin::AbinWriter w;
    w.SetName("Gameplay");
    abin::Hierarchy h;
    h.parents = {-1, 0};
    h.parts = {{"Body", 2, 0, true}};
    h.boneNames = {"root", "spine"};
    w.Add(h);
    abin::Clip c;
    c.name = "ollie";
    c.parts = {{0, {1, 2, 3, 4}}};
    w.Add(c);
    bool ok = false;
    const std::string text = DumpText(w.Build(), ok);
    EXPECT_TRUE(ok);
    EXPECT_NE(text.find("database GAMEPLAY"), std::string::npos) << text;
    EXPECT_NE(text.find("clip"), std::string::npos);
    EXPECT_NE(text.find("OLLIE"), std::string::npos);
    EXPECT_NE(text.find("bone 1 parent 0 mirror 1 SPINE"), std::string::npos) << text;

    std::vector<uint8_t> broken = w.Build();
    broken[48 + 4 + 3] = 12;  // the hierarchy's chunk type
    EXPECT_EQ(DumpText(broken, ok), "");
    EXPECT_FALSE(ok);
}

}  // namespace
