#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TestPlatform.h"
#include "tools/cli/Subcommands.h"
#include "tools/cli/tests/ToolRun.h"

namespace {

using Result = corvalo::test::ToolRun;

Result RunLuaTool(const std::vector<const char*>& args) {
    std::vector<std::string> words = {"lua"};
    words.insert(words.end(), args.begin(), args.end());
    return corvalo::test::Tool(words);
}

std::string WriteScript(const char* name, const char* text) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / (std::string("corvalo-lua-") + name);
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

TEST(LuaTool, RunsScriptsAsTheGameWouldAndReportsFailures) {
    corvalo::test::WriteDiscFile("luatool/data/script/table.txt", "row one\nrow two\n");
    const std::string disc = (corvalo::test::DiscPath() / "luatool").string();
    const std::string good = WriteScript("good.lua", "print('sum', 1 + 2)\nfor l in io.lines('script/table.txt') do print(l) end\n");
    const std::string broken = WriteScript("broken.lua", "local a = 1\nerror('stopped here')\n");
    const std::string host = WriteScript("host.lua", "print('before')\nos.execute('echo hacked')\n");
    const std::string syntax = WriteScript("syntax.lua", "x = = 1\n");

    Result r = RunLuaTool({"run", "--disc", disc.c_str(), good.c_str()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "sum\t3\nrow one\nrow two\n");

    struct Case {
        const std::string* file;
        const char* errorHas;
        const char* outIs;
    };
    const Case failures[] = {
        {&broken, "broken.lua:2: stopped here", ""},
        {&host, "host.lua:2:", "before\n"},
        {&syntax, "syntax.lua:1:", ""},
    };
    for (const Case& c : failures) {
        r = RunLuaTool({"run", "--disc", disc.c_str(), c.file->c_str()});
        EXPECT_EQ(r.code, 1) << *c.file;
        EXPECT_NE(r.err.find(c.errorHas), std::string::npos) << r.err;
        // What ran before the error was printed (the report channel may follow it).
        EXPECT_EQ(r.out.rfind(c.outIs, 0), 0u) << r.out;
    }

    const std::vector<std::vector<const char*>> misuse = {{}, {"walk", good.c_str()}, {"run"}, {"run", "--disc"},
                                                          {"run", "--bogus", good.c_str()}};
    for (const auto& args : misuse) EXPECT_EQ(RunLuaTool(args).code, 2);
    EXPECT_EQ(RunLuaTool({"run", "/no/such/file.lua"}).code, 1);
}

}  // namespace
