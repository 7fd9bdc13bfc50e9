// A saved profile outlives the runs of the game on the demo disc: a free skate started from the
// main menu plays the profile the boot loaded, so its autosave keeps the career; a first run names
// its new profile, so the options saved in it are found again; a profiles file whose header has a
// flipped bit is asked about and left as it is until the player answers.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "code/main/tests/RunSupport.h"
#include "code/main/tests/SavedProfiles.h"
#include "tests/support/TestPlatform.h"
#include "tools/save/SaveTool.h"

namespace {

namespace fs = std::filesystem;
using corvalo::test::At;
using corvalo::test::Crop;
using corvalo::test::Image;
using corvalo::test::Orange;

std::string HomeOf(const fs::path& nand) { return corvalo::test::ProfilesFileIn(nand).parent_path().string(); }

// The warning screen's A, then the boot screen's A (the save check), in the main menu from frame 400.
const char kToMainMenu[] = "0ms 0 connect nunchuk\n100f 0 press a\n+100ms 0 release a\n400f 0 press a\n+100ms 0 release a\n";
// FREE SKATE, the menu's first item.
const char kFreeSkate[] = "500f 0 press a\n+100ms 0 release a\n";
// OPTIONS, the menu's second item.
const char kOptions[] = "500f 0 press down\n+50ms 0 release down\n560f 0 press a\n+100ms 0 release a\n";

void RunGame(const fs::path& dir, const std::string& script, int frames, std::string& log, std::vector<Image>* shown = nullptr) {
    corvalo::test::RunOnDemoDisc(dir, dir / "nand", "--frames " + std::to_string(frames), script, log, shown);
}

// What the dump says of slot 0: its header line on.
std::string Slot0(const fs::path& nand) {
    const std::string dump = corvalo::tools::save::DumpSaveFolder(HomeOf(nand));
    const size_t at = dump.find("  slot 0: ");
    const size_t end = dump.find("  slot 1: ");
    return at == std::string::npos ? dump : dump.substr(at, end - at);
}

TEST(CorvaloProfileKept, FreeSkateFromTheMainMenuAutosavesTheLoadedProfileAndTheNextBootLoadsItAgain) {
    const fs::path dir = corvalo::test::DiscPath() / "kept-free-skate";
    fs::remove_all(dir);
    corvalo::test::WriteProfilesIn(dir / "nand", "profiles\nslot 0 name \"SKATER\" fresh unlocks 50 music 0.3\n");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    std::string log;
    // The intro movie's end closes the level's intro challenge, which autosaves.
    RunGame(dir, std::string(kToMainMenu) + kFreeSkate, 1000, log);
    for (const char* line : {"FrontEnd: profile 0's load posted", "profiles: slot 0 loaded: 50 unlocks, music 30", "profiles: slot 0 saved"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_LT(log.find("profiles: slot 0 loaded"), log.find("Game: LoadModule(true)")) << "loaded before the game starts";
    EXPECT_EQ(log.find("its save is refused"), std::string::npos) << log;
    const std::string slot = Slot0(dir / "nand");
    EXPECT_NE(slot.find("name \"SKATER\""), std::string::npos) << slot;
    EXPECT_NE(slot.find("unlocks 50,"), std::string::npos) << slot;
    EXPECT_NE(slot.find("settings: music 30,"), std::string::npos) << slot;

    RunGame(dir, kToMainMenu, 520, log);
    EXPECT_NE(log.find("profiles: slot 0 loaded: 50 unlocks, music 30"), std::string::npos) << log;
}

// The options screen's row: the bar behind it and the percentage at its right end.
bool ShowsOptions(const Image& f) {
    if (!Orange(At(f, 176, 222))) return false;
    for (uint32_t y = 200; y < 236; ++y)
        for (uint32_t x = 420; x < 466; ++x) {
            const corvalo::test::Rgb c = At(f, x, y);
            if (c.r > 200 && c.g > 200 && c.b > 150) return true;
        }
    return false;
}
Image Percentage(const Image& f) { return Crop(f, 400, 196, 70, 44); }

TEST(CorvaloProfileKept, AFirstRunNamesItsNewProfileSoTheVolumeSavedInTheOptionsLoadsInTheNextRun) {
    const fs::path dir = corvalo::test::DiscPath() / "kept-first-run";
    fs::remove_all(dir);
    std::string lefts;
    for (int i = 0; i < 5; ++i) lefts += std::to_string(660 + 20 * i) + "f 0 press left\n+50ms 0 release left\n";
    std::string log;
    std::vector<Image> first, second;
    RunGame(dir, std::string(kToMainMenu) + kOptions + lefts + "800f 0 press a\n+100ms 0 release a\n", 900, log, &first);
    EXPECT_NE(log.find("profiles: slot 0 is empty; it loads as a new profile"), std::string::npos) << log;
    EXPECT_NE(log.find("FrontEnd: the new profile 0 is named \"PLAYER 1\" and saved"), std::string::npos) << log;
    const std::string slot = Slot0(dir / "nand");
    EXPECT_NE(slot.find("name \"PLAYER 1\""), std::string::npos) << slot;
    EXPECT_NE(slot.find("settings: music 75,"), std::string::npos) << slot;
    Image at75;
    for (const Image& f : first)
        if (ShowsOptions(f)) at75 = Percentage(f);
    ASSERT_FALSE(at75.rgba.empty()) << "no frame shows the options screen";

    RunGame(dir, std::string(kToMainMenu) + kOptions, 700, log, &second);
    EXPECT_NE(log.find("profiles: slot 0 loaded: 28 unlocks, music 75"), std::string::npos) << log;
    ASSERT_FALSE(second.empty());
    ASSERT_TRUE(ShowsOptions(second.back()));
    EXPECT_EQ(Percentage(second.back()).rgba, at75.rgba) << "75 again";
}

// Two saved profiles, and the file with one bit of its header flipped (in slot 1's name, so the
// header's CRC no longer matches): the boot check refuses it (-43).
std::vector<uint8_t> DamagedProfiles(const fs::path& nand) {
    std::vector<uint8_t> bytes;
    corvalo::test::WriteProfilesIn(nand, "profiles\nslot 0 name \"SKATER\" fresh unlocks 50 music 0.3\nslot 2 name \"TWO\" unlocks 7\n",
                                   &bytes);
    bytes[12 + 32 + 5] ^= 0x10;
    std::ofstream(corvalo::test::ProfilesFileIn(nand), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return corvalo::test::ReadBytes(corvalo::test::ProfilesFileIn(nand));
}

// The question's box over the menu: its orange frame, with the dark inside, where the menu's
// panel is blue.
bool ShowsQuestion(const Image& f) {
    const corvalo::test::Rgb inside = At(f, 300, 260);
    return Orange(At(f, 161, 240)) && inside.r < 40 && inside.g < 40 && inside.b < 60;
}

// The boot of the menus: the question shows once the press that started the check is up, and
// waits. No answer and the file stays as it was, byte for byte; "Play on" plays a free skate
// whose autosave writes nothing; "Reset" makes the files again and names a new profile 0.
TEST(CorvaloProfileKept, ADamagedHeaderAsksThePlayerAndNothingIsWrittenBeforeTheAnswer) {
    const struct {
        const char* name;
        const char* answer;  // after the main menu's frame 400
        int frames;
        const char* answered;  // the log line of the answer; null: none
        bool fileKept;
        bool gameStarts;  // FREE SKATE is chosen; never by the press that answers
    } cases[] = {
        {"no answer", "", 700, nullptr, true, false},
        {"play on", "560f 0 press a\n+100ms 0 release a\n700f 0 press a\n+100ms 0 release a\n", 1000,
         "FrontEnd: the player plays without saving", true, true},
        {"reset", "560f 0 press left\n+50ms 0 release left\n620f 0 press a\n+100ms 0 release a\n", 760,
         "FrontEnd: the player resets the save data", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = std::string("kept-damaged-") + c.name;
        std::replace(folder.begin(), folder.end(), ' ', '-');
        const fs::path dir = corvalo::test::DiscPath() / folder;
        fs::remove_all(dir);
        const std::vector<uint8_t> damaged = DamagedProfiles(dir / "nand");
        std::string log;
        std::vector<Image> shown;
        RunGame(dir, std::string(kToMainMenu) + c.answer, c.frames, log, &shown);
        EXPECT_NE(log.find("FrontEnd: the save file \"profiles\" is damaged (-43)"), std::string::npos) << log;
        EXPECT_NE(log.find("FrontEnd: the player is asked: \"The file profiles is corrupted. Reset it, or play on without saving?\""),
                  std::string::npos)
            << log;
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), ShowsQuestion)) << "no frame shows the question";
        EXPECT_EQ(log.find("Game: LoadModule(true)") != std::string::npos, c.gameStarts);
        const std::vector<uint8_t> after = corvalo::test::ReadBytes(corvalo::test::ProfilesFileIn(dir / "nand"));
        if (!c.answered) {
            ASSERT_FALSE(shown.empty());
            EXPECT_TRUE(ShowsQuestion(shown.back())) << "the question waits";
        } else {
            EXPECT_NE(log.find(c.answered), std::string::npos) << log;
        }
        if (c.fileKept) {
            EXPECT_TRUE(after == damaged) << "the profiles file is written";
            continue;
        }
        const std::string slot = Slot0(dir / "nand");
        EXPECT_NE(slot.find("name \"PLAYER 1\""), std::string::npos) << slot;
        std::vector<std::string> faults;
        for (const std::string& fault : corvalo::tools::save::CheckSaveFolder(HomeOf(dir / "nand")))
            if (fault.rfind("profiles", 0) == 0) faults.push_back(fault);
        EXPECT_EQ(faults, std::vector<std::string>{}) << "a whole new profiles file";
    }
    // The free skate after "Play on" reached its autosave, which wrote nothing.
    std::string log = corvalo::test::ReadHostFile(corvalo::test::DiscPath() / "kept-damaged-play-on" / "log.txt");
    EXPECT_NE(log.find("Game: LoadModule(true)"), std::string::npos) << log;
    EXPECT_NE(log.find("CACBackEnd: skater saved", log.find("GameMoviePlayer: movie ended")), std::string::npos) << log;
}

// The start goes straight into the game, where a question would take the ride's buttons: the
// ride plays, nothing is written, and the question waits for the menus.
TEST(CorvaloProfileKept, ARideOnADamagedHeaderWritesNothing) {
    const fs::path dir = corvalo::test::DiscPath() / "kept-damaged-ride";
    fs::remove_all(dir);
    const std::vector<uint8_t> damaged = DamagedProfiles(dir / "nand");
    std::string log;
    corvalo::test::RunOnDemoDisc(dir, dir / "nand",
                                 "--start-game --frames 1000 --input " + std::string(CORVALO_RIDES) + "/push_ollie.txt", "", log,
                                 nullptr);
    EXPECT_NE(log.find("nothing is written until the player chooses"), std::string::npos) << log;
    EXPECT_NE(log.find("FrontEnd: starting free skate"), std::string::npos) << log;
    EXPECT_EQ(log.find("the player is asked"), std::string::npos);
    EXPECT_NE(log.find("held back by the failed boot check"), std::string::npos) << "the autosave was asked for";
    EXPECT_TRUE(corvalo::test::ReadBytes(corvalo::test::ProfilesFileIn(dir / "nand")) == damaged) << "the profiles file is written";
}

}  // namespace
