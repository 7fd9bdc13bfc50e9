// The language-pack writer: the demo disc's lists round-trip through dump, the histogram takes
// two-byte codes when one byte is not enough, and bad lists are refused; the command line writes
// the four files under the table's names.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>
#include <string>

#include "Localizer/LocalizerManager.h"
#include "tests/support/TestPlatform.h"
#include "tools/cli/Subcommands.h"
#include "tools/lang/LangTool.h"

namespace {

namespace fs = std::filesystem;
namespace lang = corvalo::tools::lang;

constexpr const char* kLanguages[] = {"english", "french", "german", "italian", "spanish", "dutch", "japanese"};

// A pack's lists as the disc maker reads them: every part file of the folder.
std::array<std::string, 3> DiscLists(const char* language) {
    std::array<std::string, 3> lists;
    std::string error;
    EXPECT_TRUE(lang::ReadSources(std::string(CORVALO_DISC_SOURCES) + "/fe/languages/" + language, lists, error)) << error;
    return lists;
}

// The labels of one list, as written (a hash stays its 0x text).
std::set<std::string> Labels(const std::string& list) {
    std::set<std::string> out;
    std::istringstream in(list);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#' && line[0] != '\r') out.insert(line.substr(0, line.find(' ')));
    return out;
}

// The game shows " " for a label its language lacks: every label of the English pack, in whatever
// part file it is written, has a text in each of the other six, in the same category.
TEST(LangTool, EveryEnglishLabelIsInTheOtherSixPacks) {
    const std::array<std::string, 3> english = DiscLists("english");
    for (const char* language : kLanguages) {
        SCOPED_TRACE(language);
        const std::array<std::string, 3> lists = DiscLists(language);
        for (int i = 0; i < 3; ++i) {
            const std::set<std::string> have = Labels(lists[i]);
            std::string missing;
            for (const std::string& label : Labels(english[i]))
                if (!have.count(label)) missing += " " + label;
            EXPECT_TRUE(missing.empty()) << lang::kCategories[i] << " lacks" << missing;
        }
        lang::Pack pack;
        std::string error;
        EXPECT_TRUE(lang::Build(lists, pack, error)) << error;
    }
}

TEST(LangTool, DumpBuildsTheSameBytes) {
    std::string wide;
    for (char16_t c = 0x400; c < 0x400 + 300; ++c) wide += char(0xC0 | (c >> 6)), wide += char(0x80 | (c & 0x3F));
    const std::array<std::string, 3> many = {"A " + wide + "\n0x73657EB6 raw hash\n", "B two\\nlines \\\\ kept\n", ""};
    std::vector<std::array<std::string, 3>> all = {many};
    for (const char* language : kLanguages) all.push_back(DiscLists(language));
    for (const std::array<std::string, 3>& lists : all) {
        lang::Pack pack, again;
        std::array<std::string, 3> dumped;
        std::string error;
        ASSERT_TRUE(lang::Build(lists, pack, error)) << error;
        ASSERT_TRUE(lang::Dump(pack, dumped, error)) << error;
        ASSERT_TRUE(lang::Build(dumped, again, error)) << error << "\n" << dumped[0];
        for (int i = 0; i < 3; ++i) EXPECT_EQ(again.categories[i], pack.categories[i]) << dumped[i];
        EXPECT_EQ(again.histogram, pack.histogram);
    }
}

TEST(LangTool, RefusesBadLists) {
    std::string tooMany;
    for (char16_t c = 0x400; c < 0x400 + 3000; ++c)
        tooMany += char(0xE0 | (c >> 12)), tooMany += char(0x80 | ((c >> 6) & 0x3F)), tooMany += char(0x80 | (c & 0x3F));
    const struct {
        std::array<std::string, 3> lists;
        const char* why;
    } cases[] = {{{"A a\nA b\n", "", ""}, "a label twice"},
                 {{"A \xc3\n", "", ""}, "not UTF-8"},
                 {{"A \xef\xbf\xbd\n", "", ""}, "from U+FF80 up"},
                 {{"A " + tooMany + "\n", "", ""}, "more characters than the histogram holds"}};
    for (const auto& c : cases) {
        lang::Pack pack;
        std::string error;
        EXPECT_FALSE(lang::Build(c.lists, pack, error)) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
    }
}

TEST(LangTool, TheCommandLineWritesTheTablesFileNames) {
    const fs::path out = corvalo::test::DiscPath() / "lang-tool";
    fs::remove_all(out);
    fs::create_directories(out);
    const std::string src = std::string(CORVALO_DISC_SOURCES) + "/fe/languages/english";
    const char* build[] = {"corvalo-tool", "lang", "build", src.c_str(), out.c_str(), "English"};
    ASSERT_EQ(corvalo::tools::RunTool(6, build), 0);
    for (const char* name : {"LANGUAGE_English_Global.BIN", "LANGUAGE_English_FrontEnd.BIN", "LANGUAGE_English_InGame.BIN",
                             "LANGUAGE_English_HISTOGRAM.BIN"})
        EXPECT_TRUE(fs::exists(out / name)) << name;
    const char* dump[] = {"corvalo-tool", "lang", "dump", out.c_str(), "English"};
    testing::internal::CaptureStdout();
    EXPECT_EQ(corvalo::tools::RunTool(5, dump), 0);
    const std::string dumped = testing::internal::GetCapturedStdout();
    EXPECT_NE(dumped.find("# FrontEnd"), std::string::npos);
    // The options' labels live in a part file of their own (FrontEnd.options.txt): the pack holds them.
    char hash[16];
    std::snprintf(hash, sizeof hash, "0x%08X ", unsigned(Qe::Localizer::LocalizerManager::StringHash("FE_OPTIONS_LANGUAGE")));
    EXPECT_NE(dumped.find(std::string(hash) + "Language\n"), std::string::npos) << dumped;
    const char* missing[] = {"corvalo-tool", "lang", "dump", out.c_str(), "French"};
    EXPECT_EQ(corvalo::tools::RunTool(5, missing), 1);
}

}  // namespace
