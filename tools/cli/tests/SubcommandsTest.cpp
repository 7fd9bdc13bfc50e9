#include <gtest/gtest.h>

#include <string>

#include "tools/cli/Subcommands.h"

namespace {

using corvalo::tools::RunTool;

TEST(ToolCommandLine, ExitCodes) {
    struct Case {
        std::vector<const char*> args;
        int exitCode;
    };
    const Case cases[] = {
        {{"corvalo-tool"}, 2},
        {{"corvalo-tool", "--help"}, 0},
        {{"corvalo-tool", "no-such-subcommand"}, 2},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int code = RunTool(int(c.args.size()), c.args.data());
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, c.exitCode) << (c.args.size() > 1 ? c.args[1] : "(none)");
        if (code == 0) EXPECT_NE(out.find("subcommands:"), std::string::npos);
        else EXPECT_EQ(std::count(err.begin(), err.end(), '\n') >= 1, true);
    }
}

TEST(ToolCommandLine, EverySubcommandHasANameSummaryAndEntry) {
    for (const auto& s : corvalo::tools::Subcommands()) {
        EXPECT_NE(std::string_view(s.name), "");
        EXPECT_NE(std::string_view(s.summary), "");
        EXPECT_NE(s.run, nullptr);
    }
}

// Words separated by single spaces: the help's columns and wrapping taken out.
std::string Words(const std::string& text) {
    std::string words;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n';
        if (!space) words += c;
        else if (!words.empty() && words.back() != ' ') words += ' ';
    }
    return words;
}

// --help fits a terminal of kHelpColumns, and wrapping loses no word of a summary.
TEST(ToolCommandLine, HelpLinesFitTheColumnsAndKeepEverySummaryWhole) {
    testing::internal::CaptureStdout();
    const char* argv[] = {"corvalo-tool", "--help"};
    ASSERT_EQ(RunTool(2, argv), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    size_t start = 0;
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, corvalo::tools::kHelpColumns) << out.substr(start, end - start);
    const std::string words = Words(out);
    for (const auto& s : corvalo::tools::Subcommands())
        EXPECT_NE(words.find(Words(std::string(s.name) + " " + s.summary)), std::string::npos) << s.name;
}

}  // namespace
