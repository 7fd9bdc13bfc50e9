#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "code/main/CommandLine.h"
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
                     "--dump-frames", "frames", "--dump-audio", "a.wav", "--log", "log.txt"},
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
    };
    for (const Case& c : cases) {
        CommandLine cl;
        std::string error;
        EXPECT_EQ(Parse(c.args, cl, error), CommandLine::Result::Error) << c.args[0];
        EXPECT_NE(error.find(c.reasonHas), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(CommandLine, HelpWinsAndKeepsDefaults) {
    CommandLine cl;
    cl.disc = "default";
    std::string error;
    EXPECT_EQ(Parse({"--help"}, cl, error), CommandLine::Result::Help);
    EXPECT_EQ(cl.disc, "default");
    for (const char* name : {"--disc", "--nand", "--frames", "--clock", "--input", "--dump-frames", "--dump-audio", "--log"})
        EXPECT_NE(std::string(CommandLine::Usage()).find(name), std::string::npos) << name;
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
    const Case cases[] = {
        {"--bogus --log " + log.string(), 2},
        {"--disc " + (corvalo::test::DiscPath() / "no-such-disc").string() + " --log " + log.string(), 1},
        {"--disc " + corvalo::test::DiscPath().string() + " --dump-frames " +
             (corvalo::test::DiscPath() / "no-such-folder").string() + " --log " + log.string(),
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

TEST(CorvaloExecutable, StartsThePlatformAndReportsArenasAndClock) {
    namespace fs = std::filesystem;
    fs::path disc = corvalo::test::DiscPath() / "disc";
    fs::create_directories(disc);
    fs::path log = corvalo::test::DiscPath() / "run.log";
    RunResult r = RunCorvalo("--disc " + disc.string() + " --frames 10 --log " + log.string());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("MEM1 arena"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("MEM2 arena"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("clock virtual"), std::string::npos) << r.out;
    EXPECT_EQ(corvalo::test::ReadHostFile(log), r.out);
    EXPECT_EQ(RunCorvalo("--help").exitCode, 0);
}

}  // namespace
