#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "code/main/CommandLine.h"
#include "platform/sc/SC.h"
#include "tests/support/TestPlatform.h"

namespace {

using Vyk::CommandLine;

CommandLine::Result Parse(std::vector<const char*> args, CommandLine& out, std::string& error) {
    args.insert(args.begin(), "corvalo");
    return CommandLine::Parse(int(args.size()), args.data(), out, error);
}

TEST(CommandLine, ParsesEveryOption) {
    CommandLine cl;
    std::string error;
    ASSERT_EQ(Parse({"--disc", "d", "--nand=n", "--frames", "120", "--clock", "real", "--input", "in.txt",
                     "--dump-frames", "frames", "--dump-audio", "a.wav", "--log", "log.txt", "--trace-input", "t.txt",
                     "--gx-threads", "3"},
                    cl, error),
              CommandLine::Result::Run)
        << error;
    EXPECT_EQ(cl.disc, "d");
    EXPECT_EQ(cl.nand, "n");
    EXPECT_EQ(cl.frames, 120u);
    EXPECT_EQ(cl.clock, platform::os::ClockMode::Real);
    EXPECT_EQ(cl.input, "in.txt");
    EXPECT_EQ(cl.dumpFrames, "frames");
    EXPECT_EQ(cl.dumpAudio, "a.wav");
    EXPECT_EQ(cl.log, "log.txt");
    EXPECT_EQ(cl.traceInput, "t.txt");
    EXPECT_EQ(cl.gxThreads, 3u);
    EXPECT_FALSE(cl.startGame);
    EXPECT_EQ(cl.level, 10) << "the demo disc's level unless asked";
    EXPECT_EQ(cl.character, 0);
    EXPECT_EQ(cl.profile, 0);
    CommandLine game;
    ASSERT_EQ(Parse({"--level", "13", "--start-game", "--character=9", "--profile", "5", "--trace-skater", "s.txt"}, game, error),
              CommandLine::Result::Run)
        << error;
    EXPECT_TRUE(game.startGame);
    EXPECT_EQ(game.level, 13);
    EXPECT_EQ(game.character, 9);
    EXPECT_EQ(game.profile, 5);
    EXPECT_EQ(game.traceSkater, "s.txt");
    EXPECT_FALSE(game.noPictures) << "drawn unless asked";
    CommandLine unseen;
    ASSERT_EQ(Parse({"--no-pictures", "--start-game"}, unseen, error), CommandLine::Result::Run) << error;
    EXPECT_TRUE(unseen.noPictures);
    CommandLine late;
    ASSERT_EQ(Parse({"--pictures-from", "900", "--dump-frames", "f"}, late, error), CommandLine::Result::Run) << error;
    EXPECT_EQ(late.picturesFrom, 900u);
    EXPECT_EQ(game.picturesFrom, 0u) << "drawn from the start unless asked";
    // The editor opens on the profile's created skater unless a character is named.
    for (const auto& [args, character] : {std::pair<std::vector<const char*>, int32_t>{{"--start-editor"}, 1},
                                          {{"--character", "2", "--start-editor"}, 2},
                                          {{"--start-editor", "--character=0"}, 0}}) {
        CommandLine editor;
        ASSERT_EQ(Parse(args, editor, error), CommandLine::Result::Run) << error;
        EXPECT_TRUE(editor.startEditor);
        EXPECT_FALSE(editor.startGame);
        EXPECT_EQ(editor.character, character);
    }
}

TEST(CommandLine, AWindowRunsOnTheRealClockUnlessTold) {
    struct Case {
        std::vector<const char*> args;
        platform::os::ClockMode clock;
    };
    const Case cases[] = {
        {{"--window"}, platform::os::ClockMode::Real},
        {{"--window", "--clock", "virtual"}, platform::os::ClockMode::Virtual},
        {{"--clock=virtual", "--window", "--controls", "c.txt"}, platform::os::ClockMode::Virtual},
        {{"--start-game"}, platform::os::ClockMode::Virtual},
    };
    for (const Case& c : cases) {
        CommandLine cl;
        std::string error;
        ASSERT_EQ(Parse(c.args, cl, error), CommandLine::Result::Run) << error;
        EXPECT_EQ(cl.clock, c.clock) << c.args.size();
        EXPECT_EQ(cl.window, std::string(c.args[0]) != "--start-game");
    }
}

TEST(CommandLine, RejectsBadInputWithOneLineReasons) {
    struct Case {
        std::vector<const char*> args;
        const char* reasonHas;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option: --bogus"},
        {{"--disc"}, "needs a value"},
        {{"--frames", "ten"}, "whole number"},
        {{"--frames", "-1"}, "whole number"},
        {{"--frames", "99999999999"}, "whole number"},
        {{"--clock", "wall"}, "virtual or real"},
        {{"--disc="}, "needs a value"},
        {{"--language", "klingon"}, "--language wants japanese, english"},
        {{"--aspect", "21:9"}, "--aspect wants 4:3 or 16:9, not '21:9'"},
        {{"--progressive", "maybe"}, "--progressive wants on or off"},
        {{"--sound=5.1"}, "--sound wants mono, stereo or surround"},
        {{"--drive-fault", "600,4"}, "--drive-fault wants FRAME,STATUS,POLLS"},
        {{"--gx-threads", "0"}, "--gx-threads wants a whole number from 1 to 64, not '0'"},
        {{"--gx-threads=65"}, "--gx-threads wants a whole number from 1 to 64"},
        {{"--drive-fault", "600,5,10"}, "status 4, 6, 7, 11 or -1"},
        {{"--drive-fault", "600,4,0"}, "polls 1 or more"},
        {{"--drive-fault", "-1,4,10"}, "--drive-fault wants"},
        {{"--drive-fault", "600,4,10,"}, "--drive-fault wants"},
        {{"--start-game", "--level", "21"}, "--level wants a level of the game's table, 1 to 20, not '21'"},
        {{"--start-game", "--level", "0"}, "1 to 20, not '0'"},
        {{"--start-game", "--level=-3"}, "1 to 20, not '-3'"},
        {{"--start-game", "--level", "10x"}, "not '10x'"},
        {{"--start-game", "--character", "18"}, "--character wants 0 to 17, not '18'"},
        {{"--level", "13"}, "--level needs --start-game"},
        {{"--character", "2"}, "--character needs --start-game"},
        {{"--start-editor", "--start-game"}, "--start-editor and --start-game exclude each other"},
        {{"--start-editor", "--level", "3"}, "--level needs --start-game"},
        {{"--start-editor", "--character", "18"}, "--character wants 0 to 17, not '18'"},
        {{"--start-editor=1"}, "--start-editor takes no value"},
        {{"--start-game", "--profile", "6"}, "--profile wants a profile slot, 0 to 5, not '6'"},
        {{"--start-game", "--profile=-1"}, "0 to 5, not '-1'"},
        {{"--profile", "2"}, "--profile needs --start-game"},
        {{"--start-game=1"}, "--start-game takes no value"},
        {{"--trace-skater"}, "needs a value"},
        {{"--controls", "c.txt"}, "--controls needs --window"},
        {{"--event-devices", "/tmp/devices"}, "--event-devices needs --window"},
        {{"--window=yes"}, "--window takes no value"},
        {{"--no-pictures", "--dump-frames", "f"}, "--no-pictures and --dump-frames exclude each other"},
        {{"--window", "--no-pictures"}, "--no-pictures and --window exclude each other"},
        {{"--no-pictures=1"}, "--no-pictures takes no value"},
        {{"--pictures-from", "0", "--dump-frames", "f"}, "--pictures-from wants a frame number above 0, not '0'"},
        {{"--pictures-from", "x"}, "--pictures-from wants a frame number above 0, not 'x'"},
        {{"--pictures-from", "60"}, "--pictures-from needs --dump-frames"},
        {{"--pictures-from", "60", "--no-pictures"}, "--pictures-from and --no-pictures exclude each other"},
        {{"--window", "--pictures-from", "60"}, "--pictures-from and --window exclude each other"},
    };
    for (const Case& c : cases) {
        CommandLine cl;
        std::string error;
        EXPECT_EQ(Parse(c.args, cl, error), CommandLine::Result::Error) << c.args[0];
        EXPECT_NE(error.find(c.reasonHas), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(CommandLine, SystemSettingsDefaultToEnglishFourByThree) {
    CommandLine cl;
    std::string error;
    ASSERT_EQ(Parse({}, cl, error), CommandLine::Result::Run);
    EXPECT_EQ(cl.settings.language, SC_LANG_ENGLISH);
    EXPECT_EQ(cl.settings.aspectRatio, SC_ASPECT_RATIO_4x3);
    ASSERT_EQ(Parse({"--language", "french", "--aspect=16:9", "--progressive", "on", "--eurgb60", "on", "--sound", "mono"},
                    cl, error),
              CommandLine::Result::Run)
        << error;
    EXPECT_EQ(cl.settings.language, SC_LANG_FRENCH);
    EXPECT_EQ(cl.settings.aspectRatio, SC_ASPECT_RATIO_16x9);
    EXPECT_EQ(cl.settings.progressive, 1);
    EXPECT_EQ(cl.settings.euRgb60, 1);
    EXPECT_EQ(cl.settings.soundMode, SC_SOUND_MONO);
}

TEST(CommandLine, ADriveFaultNamesItsFrameStatusAndPolls) {
    const struct {
        const char* value;
        uint32_t frame;
        int32_t status, polls;
    } kCases[] = {{"600,4,200", 600, 4, 200}, {"0,-1,1", 0, -1, 1}, {"90,11,5", 90, 11, 5}};
    for (const auto& c : kCases) {
        CommandLine cl;
        std::string error;
        ASSERT_EQ(Parse({"--drive-fault", c.value}, cl, error), CommandLine::Result::Run) << error;
        EXPECT_TRUE(cl.driveFault.set);
        EXPECT_EQ(cl.driveFault.frame, c.frame) << c.value;
        EXPECT_EQ(cl.driveFault.status, c.status) << c.value;
        EXPECT_EQ(cl.driveFault.polls, c.polls) << c.value;
    }
    CommandLine none;
    std::string error;
    ASSERT_EQ(Parse({}, none, error), CommandLine::Result::Run);
    EXPECT_FALSE(none.driveFault.set);
}

TEST(CommandLine, HelpWinsAndKeepsDefaults) {
    CommandLine cl;
    cl.disc = "default";
    std::string error;
    EXPECT_EQ(Parse({"--help"}, cl, error), CommandLine::Result::Help);
    EXPECT_EQ(cl.disc, "default");
    for (const char* name : {"--disc", "--nand", "--frames", "--clock", "--input", "--trace-input", "--dump-frames",
                             "--dump-audio", "--log", "--drive-fault", "--gx-threads", "--language", "--aspect", "--progressive", "--eurgb60", "--sound",
                             "--trace-skater", "--start-game", "--level", "--character", "--profile", "tools/disc/rides/start.txt"})
        EXPECT_NE(std::string(CommandLine::Usage()).find(name), std::string::npos) << name;
}

TEST(CommandLine, HelpLinesFitAHundredColumns) {
    const std::string usage = CommandLine::Usage();
    size_t start = 0;
    for (size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 100u) << usage.substr(start, end - start);
}

// The executable itself: exit codes and what it leaves behind.
struct RunResult {
    int exitCode;
    std::string out, err;
};

RunResult RunCorvalo(const std::string& args) {
    namespace fs = std::filesystem;
    fs::path dir = corvalo::test::DiscPath() / "run";
    fs::create_directories(dir);
    fs::path out = dir / "out.txt", err = dir / "err.txt";
    std::string command = std::string(CORVALO_EXE) + " " + args + " >" + out.string() + " 2>" + err.string();
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, corvalo::test::ReadHostFile(out),
            corvalo::test::ReadHostFile(err)};
}

TEST(CorvaloExecutable, BadInputGivesOneLineAndWritesNothing) {
    namespace fs = std::filesystem;
    fs::path log = corvalo::test::DiscPath() / "never.log";
    struct Case {
        std::string args;
        int exitCode;
    };
    corvalo::test::WriteDiscFile("no-file", "a file where the flash folder would go");
    const Case cases[] = {
        {"--bogus --log " + log.string(), 2},
        {"--disc " + (corvalo::test::DiscPath() / "no-such-disc").string() + " --log " + log.string(), 1},
        {"--disc " + corvalo::test::DiscPath().string() + " --nand " + (log.parent_path() / "no-file" / "nand").string() +
             " --log " + log.string(),
         1},
        {"--disc " + corvalo::test::DiscPath().string() + " --nand " + (corvalo::test::DiscPath() / "nand").string() +
             " --dump-audio " + (log.parent_path() / "no-file" / "out.wav").string() + " --log " + log.string(),
         1},
        {"--disc " + corvalo::test::DiscPath().string() + " --dump-frames " +
             (corvalo::test::DiscPath() / "no-such-folder").string() + " --log " + log.string(),
         1},
        {"--disc " + corvalo::test::DiscPath().string() + " --trace-input " +
             (log.parent_path() / "no-file" / "trace.txt").string() + " --log " + log.string(),
         1},
    };
    for (const Case& c : cases) {
        RunResult r = RunCorvalo(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.out.empty());
        EXPECT_FALSE(fs::exists(log)) << c.args;
    }
}

// --movie is checked against the disc before anything boots: a name the disc has no file for, or a
// path, stops the run with code 2 and names what was sought.
TEST(CorvaloExecutable, AMovieTheDiscLacksStopsTheRunNamingItsFiles) {
    namespace fs = std::filesystem;
    const fs::path log = corvalo::test::DiscPath() / "movie.log";
    const std::string disc = " --disc " + corvalo::test::DiscPath().string() + " --log " + log.string();
    struct Case {
        const char* movie;
        std::vector<const char*> said;
    };
    const Case cases[] = {
        {"Nope", {"the disc has no movie Nope", "data/movieplayer/data/Nope_NTSC_4x3.vp6",
                  "data/movieplayer/data/Nope_PAL_16x9.vp6"}},
        {"../Nope", {"--movie wants a bare movie name, not '../Nope'"}},
    };
    for (const Case& c : cases) {
        RunResult r = RunCorvalo(std::string("--movie ") + c.movie + disc);
        EXPECT_EQ(r.exitCode, 2) << c.movie;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        for (const char* text : c.said) EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(log)) << "nothing booted, nothing written";
    }
}

TEST(CorvaloExecutable, AMalformedControllerScriptStopsTheRunWithItsLine) {
    namespace fs = std::filesystem;
    fs::path disc = corvalo::test::DiscPath() / "disc";
    fs::create_directories(disc);
    fs::path log = corvalo::test::DiscPath() / "script-run.log";
    fs::path bad = corvalo::test::WriteDiscFile("scripts/bad.txt", "0ms 0 connect remote\n# fine\n1s 0 press a x\n");
    RunResult r = RunCorvalo("--disc " + disc.string() + " --input " + bad.string() + " --log " + log.string());
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.err, "corvalo: " + bad.string() + ":3: unknown button 'x' (left, right, down, up, plus, 2, 1, b, a, minus, z, c, home, all)\n");
    EXPECT_TRUE(r.out.empty());
    EXPECT_FALSE(fs::exists(log));
    RunResult missing = RunCorvalo("--disc " + disc.string() + " --input " + (disc / "none.txt").string());
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;

    fs::path good = corvalo::test::WriteDiscFile("scripts/good.txt", "0ms 0 connect nunchuk\n");
    RunResult ok = RunCorvalo("--disc " + disc.string() + " --frames 1 --input " + good.string());
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_NE(ok.out.find("controllers: script " + good.string()), std::string::npos) << ok.out;
}

TEST(CorvaloExecutable, StartsThePlatformAndReportsArenasAndClock) {
    namespace fs = std::filesystem;
    fs::path disc = corvalo::test::DiscPath() / "disc";
    fs::create_directories(disc);
    fs::path log = corvalo::test::DiscPath() / "run.log";
    fs::path nand = corvalo::test::DiscPath() / "nand";
    fs::path wav = corvalo::test::DiscPath() / "run.wav";
    RunResult r = RunCorvalo("--disc " + disc.string() + " --nand " + nand.string() + " --dump-audio " + wav.string() +
                             " --frames 10 --log " + log.string());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("MEM1 arena"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("MEM2 arena"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("clock virtual"), std::string::npos) << r.out;
    EXPECT_EQ(corvalo::test::ReadHostFile(log), r.out);
    EXPECT_TRUE(fs::is_directory(nand / "title")) << "the flash folder is mounted";
    EXPECT_EQ(corvalo::test::ReadHostFile(wav).substr(0, 4), "RIFF") << "the audio dump is a WAV file";
    EXPECT_EQ(RunCorvalo("--help").exitCode, 0);
}

}  // namespace
