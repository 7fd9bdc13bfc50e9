#include <gtest/gtest.h>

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

}  // namespace
