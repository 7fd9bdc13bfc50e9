// The cac subcommand as the command line runs it: a build writes the catalogue files into both
// content folders with the master recipe, dump reads them back, and bad input stops it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tools/cli/tests/ToolRun.h"

namespace {

namespace fs = std::filesystem;

corvalo::test::ToolRun RunCACTool(std::vector<std::string> args) {
    args.insert(args.begin(), "cac");
    return corvalo::test::Tool(args);
}

TEST(CACTool, BuildWritesTheCatalogueAndItsMasterAndDumpReadsThem) {
    const fs::path out = fs::temp_directory_path() / "corvalo-cac-build";
    fs::remove_all(out);
    corvalo::test::ToolRun r = RunCACTool({"build", std::string(CORVALO_DISC_SOURCES) + "/cac/catalogue.xml", out.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("big_cac_wii_5: 192 parts, ", 0), 0u) << r.out;
    for (const char* content : {"content", "content_fe"}) {
        const fs::path stem = out / content / "recipe" / "createacharacter" / "big_cac_wii_5";
        EXPECT_TRUE(fs::exists(stem.string() + ".parts")) << content;
        EXPECT_TRUE(fs::exists(stem.string() + ".strings")) << content;
        EXPECT_TRUE(fs::exists(stem.string() + ".xml")) << content;
    }
    const std::string parts = (out / "content" / "recipe" / "createacharacter" / "big_cac_wii_5.parts").string();
    r = RunCACTool({"dump", parts});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("parts: 192\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Hat: 7 from "), std::string::npos) << r.out;
    r = RunCACTool({"dump", (out / "content" / "recipe" / "createacharacter" / "big_cac_wii_5.strings").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\"hat_beanie\""), std::string::npos) << r.out;

    // A cut file: the game's refusal, exit 1.
    fs::resize_file(parts, fs::file_size(parts) - 1);
    r = RunCACTool({"dump", parts});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("refused: its records run past the end"), std::string::npos) << r.err;
    fs::remove_all(out);
}

TEST(CACTool, BadDescriptionsStopTheBuild) {
    const fs::path folder = fs::temp_directory_path() / "corvalo-cac-bad";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const struct {
        const char* text;
        const char* error;
    } cases[] = {{"<catalogue><part slot=\"Tail\" model=\"1\" material=\"1\"/></catalogue>", "a part without a known slot"},
                 {"<catalogue><part slot=\"Hat\" model=\"1\"/></catalogue>", "a part needs model and material ids"},
                 {"<catalogue><part slot=\"Hat\" model=\"1\" material=\"1\" gender=\"300\"/></catalogue>", "gender wants a byte"},
                 {"<catalogue><part slot=\"Hat\" model=\"1\" material=\"1\" colour2=\"1\"/></catalogue>", "unknown part attribute colour2"},
                 {"<catalogue master=\"../x.xml\"/>", "outside the catalogue's folder"},
                 {"<catalogue><part slot=\"Hat\" model=\"1\" material=\"1\" brand=\"CAS_NOPE\"/></catalogue>", "unknown brand CAS_NOPE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(folder / "c.xml") << c.text;
        corvalo::test::ToolRun r = RunCACTool({"build", (folder / "c.xml").string(), (folder / "out").string()});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(folder / "out"));
    }
    fs::remove_all(folder);
}

}  // namespace
