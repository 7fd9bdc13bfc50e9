// The languages as a player meets them: each of the six menu languages chosen on the options
// screen's language row, then the main menu in it; and a disc made with the Japanese pack alone,
// which boots in Japanese.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "code/main/tests/RunSupport.h"
#include "tests/support/Golden.h"
#include "tools/cli/tests/ToolRun.h"

namespace {

namespace fs = std::filesystem;
using corvalo::test::Image;

// Runs the game on `disc` with the script and gives the last frame it dumped and its log. Only that
// frame is looked at: the run draws its last 100 frames alone.
Image RunAndTakeLastFrame(const fs::path& dir, const std::string& disc, const std::string& script, int frames,
                          std::string& log) {
    fs::create_directories(dir / "frames");
    std::ofstream(dir / "in.txt") << script;
    const std::string options = " --frames " + std::to_string(frames) + " --pictures-from " + std::to_string(frames - 100);
    const std::string command = corvalo::test::CorvaloCommand(dir / "nand", disc) + options + " --input " + (dir / "in.txt").string() +
                                " --log " + (dir / "log.txt").string() + " --dump-frames " + (dir / "frames").string();
    EXPECT_TRUE(corvalo::test::RunsClean(command + " >/dev/null 2>" + (dir / "err.txt").string(), dir / "err.txt"));
    log = corvalo::test::ReadHostFile(dir / "log.txt");
    corvalo::test::ExpectPicturesWhole(options, log);
    fs::path last;
    for (const fs::directory_entry& e : fs::directory_iterator(dir / "frames"))
        if (last.empty() || e.path() > last) last = e.path();
    Image image;
    std::string error;
    EXPECT_FALSE(last.empty()) << "no frame";
    if (!last.empty()) {
        EXPECT_TRUE(corvalo::tools::tpl::ReadPng(last.string(), image, error)) << error;
    }
    return image;
}

// The warning screen and the boot screen passed: the main menu.
const char kToMenu[] = "0ms 0 connect remote\n100f 0 press a\n+100ms 0 release a\n400f 0 press a\n+100ms 0 release a\n";

// OPTIONS, down to the language row, right `steps` times, then select back to the main menu.
// Looked at: "Freies Fahren" ... "Wettbewerb" in German, "Skate libero" in Italian, "Patinaje
// libre" in Spanish, "Vrij skaten" in Dutch, each on the menu's orange bar with its five other items.
TEST(CorvaloLanguages, EachLanguageChosenInOptionsShowsTheMainMenuInIt) {
    const struct {
        const char* name;  // the language manager's name of it
        int steps;
    } languages[] = {{"ENGLISH", 0}, {"FRENCH", 1}, {"GERMAN", 2}, {"ITALIAN", 3}, {"SPANISH", 4}, {"DUTCH", 5}};
    std::vector<uint32_t> seen;
    for (const auto& l : languages) {
        SCOPED_TRACE(l.name);
        std::string script = std::string(kToMenu) + "500f 0 press down\n+50ms 0 release down\n560f 0 press a\n+100ms 0 release a\n"
                                                    "640f 0 press down\n+50ms 0 release down\n";
        int at = 680;
        for (int i = 0; i < l.steps; ++i, at += 40) script += std::to_string(at) + "f 0 press right\n+50ms 0 release right\n";
        script += std::to_string(at + 20) + "f 0 press a\n+100ms 0 release a\n";
        const fs::path dir = corvalo::test::DiscPath() / (std::string("language-") + l.name);
        fs::remove_all(dir);
        std::string log;
        const Image menu = RunAndTakeLastFrame(dir, CORVALO_DEMO_DISC, script, at + 160, log);
        if (menu.rgba.empty()) continue;
        // The last language loaded is the chosen one (English: the boot's, none loaded after).
        const size_t loaded = log.rfind(" loaded with 3 string categories");
        ASSERT_NE(loaded, std::string::npos) << log;
        const size_t start = log.rfind("LanguageManager: ", loaded);
        EXPECT_EQ(log.substr(start + 17, loaded - start - 17), l.name) << log;
        // The menu, not the options screen: its bar is back on the first item.
        EXPECT_TRUE(corvalo::test::Orange(corvalo::test::At(menu, 180, 194))) << "the bar on the menu's first item";
        std::string lower = l.name;
        for (char& c : lower) c = char(c - 'A' + 'a');
        corvalo::test::ExpectGolden(CORVALO_MAIN_GOLDEN_DIR, "fe_main_menu_" + lower, menu, 2);
    }
}

// A copy of the demo disc remade with `--languages japanese`: only the Japanese pack and archive on
// it, the game boots in Japanese, the options' language row keeps it (the other languages are not
// on the disc), and back in the main menu it shows the Japanese items (looked at:
// "フリースケート" on the bar, "オプション", "クレジット", "ボード", "スケーター作成", "コンテスト"
// below, every character drawn from the fonts, none the missing glyph's box).
TEST(CorvaloLanguages, TheJapaneseDiscBootsInJapanese) {
    const fs::path dir = corvalo::test::DiscPath() / "language-japanese";
    fs::remove_all(dir);
    const fs::path disc = dir / "disc";
    fs::create_directories(dir);
    fs::copy(CORVALO_DEMO_DISC, disc, fs::copy_options::recursive);
    const corvalo::test::ToolRun made =
        corvalo::test::Tool({"mkdisc", CORVALO_DISC_SOURCES, disc.string(), "--schema", CORVALO_SCHEMA, "--languages", "japanese"});
    ASSERT_EQ(made.code, 0) << made.err;
    EXPECT_FALSE(fs::exists(disc / "data/big/english.big"));
    ASSERT_TRUE(fs::exists(disc / "data/big/japanese.big"));
    // On its options screen the language row's step to French is refused: no French pack here.
    const std::string script = std::string(kToMenu) + "500f 0 press down\n+50ms 0 release down\n560f 0 press a\n+100ms 0 release a\n"
                                                      "640f 0 press down\n+50ms 0 release down\n680f 0 press right\n+50ms 0 release right\n"
                                                      "720f 0 press a\n+100ms 0 release a\n";
    std::string log;
    const Image menu = RunAndTakeLastFrame(dir, disc.string(), script, 860, log);
    EXPECT_NE(log.find("LanguageManager: language JAPANESE"), std::string::npos) << log;
    EXPECT_EQ(corvalo::test::Count(log, " loaded with 3 string categories"), 1u) << log;
    EXPECT_NE(log.find("LanguageManager: JAPANESE loaded with 3 string categories"), std::string::npos) << log;
    EXPECT_NE(log.find("GameCmdTranslator: FRENCH is not on this disc; the language stays JAPANESE"), std::string::npos) << log;
    if (menu.rgba.empty()) return;
    corvalo::test::ExpectGolden(CORVALO_MAIN_GOLDEN_DIR, "fe_main_menu_japanese", menu, 2);
}

}  // namespace
