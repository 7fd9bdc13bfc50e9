#pragma once
// The subcommands of corvalo-tool. Each tool adds one row to the table in Subcommands.cpp.

#include <cstddef>
#include <span>

namespace corvalo::tools {

struct Subcommand {
    const char* name;
    const char* summary;                       // for --help, wrapped there
    int (*run)(int argc, const char* const* argv);  // argv[0] is the subcommand's name
};

std::span<const Subcommand> Subcommands();

// The demo disc the executable was built with, for tools that check files against a disc by
// default (empty in tests, which name their discs).
void SetDemoDisc(const char* folder);
const char* DemoDisc();

// --help's lines are at most this wide; longer summaries wrap.
constexpr size_t kHelpColumns = 100;

// Runs corvalo-tool with its arguments; returns the exit code.
int RunTool(int argc, const char* const* argv);

}  // namespace corvalo::tools
