// The character subcommand as the command line runs it: a build writes every file of the recipe
// under OUTDIR, pack writes the packed form that dump reads back, and bad input stops it with an
// error and nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/character/CharacterBuilder.h"
#include "tools/cli/tests/ToolRun.h"

namespace {

namespace fs = std::filesystem;

corvalo::test::ToolRun RunCharacterTool(std::vector<std::string> args) {
    args.insert(args.begin(), "character");
    return corvalo::test::Tool(args);
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string DemoFolder() { return std::string(CORVALO_DISC_SOURCES) + "/character/"; }

TEST(CharacterTool, BuildWritesTheRecipeItsTwinAndItsArenas) {
    const fs::path out = fs::temp_directory_path() / "corvalo-character-build";
    fs::remove_all(out);
    const std::string desc = DemoFolder() + "preset5.xml";
    corvalo::test::ToolRun r = RunCharacterTool({"build", desc, out.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    corvalo::tools::character::CharacterFiles files;
    std::string error;
    ASSERT_TRUE(corvalo::tools::character::BuildCharacter(Read(desc), DemoFolder(), files, error)) << error;
    EXPECT_EQ(r.out, "preset5: " + std::to_string(files.files.size()) + " files\n");
    for (const auto& f : files.files) {
        SCOPED_TRACE(f.path);
        EXPECT_EQ(Read(out / f.path), std::string(f.bytes.begin(), f.bytes.end()));
    }
    const std::string recipe = Read(out / "content/recipe/createacharacter/preset5.xml");
    EXPECT_EQ(recipe, files.recipe);
    EXPECT_EQ(Read(out / "content_fe/recipe/createacharacter/preset5.xml"), recipe) << "the front end's twin";
    EXPECT_TRUE(fs::is_directory(out / "content/createacharacter/model/big_cac_wii_5/Rostral"));
    EXPECT_TRUE(fs::is_directory(out / "content_fe/createacharacter/texture"));
    fs::remove_all(out);
}

TEST(CharacterTool, PackWritesWhatDumpReadsBack) {
    const fs::path packed = fs::temp_directory_path() / "corvalo-character-tutorial.pack";
    const std::string desc = DemoFolder() + "tutorial_skater.xml";
    corvalo::test::ToolRun r = RunCharacterTool({"pack", desc, packed.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string bytes = Read(packed);
    EXPECT_EQ(r.out, packed.string() + ": " + std::to_string(bytes.size()) + " bytes\n");
    r = RunCharacterTool({"dump", packed.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    std::string expected;
    ASSERT_TRUE(corvalo::tools::character::DumpPacked(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected));
    EXPECT_EQ(r.out, expected);
    EXPECT_NE(r.out.find("tutorial_skater"), std::string::npos) << r.out;
    // Cut short, it holds no whole recipe.
    std::ofstream(packed, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
    r = RunCharacterTool({"dump", packed.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("holds no whole packed recipe"), std::string::npos) << r.err;
    fs::remove(packed);
}

TEST(CharacterTool, BadArgumentsAndUnsafeNamesWriteNothing) {
    EXPECT_EQ(RunCharacterTool({}).code, 2);
    EXPECT_EQ(RunCharacterTool({"build", "only-one"}).code, 2);
    EXPECT_EQ(RunCharacterTool({"dump", "a", "b"}).code, 2);
    const fs::path dir = fs::temp_directory_path() / "corvalo-character-bad";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path desc = dir / "bad.xml";
    std::ofstream(desc, std::ios::binary)
        << "<character name=\"bad\" category=\"marquee\" schema=\"bad\" version=\"1.0\">\n"
           "  <component name=\"../up\"><model id=\"0x1\" name=\"m\">\n"
           "    <lod level=\"0\" instance=\"0x2\" arena=\"0x3\" kind=\"marquee\"><box min=\"0 0 0\" max=\"1 1 1\" bone=\"Head\"/></lod>\n"
           "  </model></component>\n</character>\n";
    const fs::path out = dir / "out";
    corvalo::test::ToolRun r = RunCharacterTool({"build", desc.string(), out.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("names become folders"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
    // 21,846 triangles of their own vertices: 65,538, two past what 16-bit indices reach.
    {
        std::ofstream obj(dir / "big.obj", std::ios::binary);
        obj << "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
        for (int i = 0; i < 21846; ++i) obj << "f 1 2 3\n";
    }
    std::ofstream(desc, std::ios::binary)
        << "<character name=\"big\" category=\"marquee\" schema=\"big\" version=\"1.0\">\n"
           "  <component name=\"body\"><model id=\"0x1\" name=\"m\">\n"
           "    <lod level=\"0\" instance=\"0x2\" arena=\"0x3\" kind=\"marquee\"><mesh file=\"big.obj\"/></lod>\n"
           "  </model></component>\n</character>\n";
    r = RunCharacterTool({"build", desc.string(), out.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("more than 65536 vertices"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
    const std::string missing = (dir / "missing.xml").string();
    r = RunCharacterTool({"build", missing, out.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
    fs::remove_all(dir);
}

}  // namespace
