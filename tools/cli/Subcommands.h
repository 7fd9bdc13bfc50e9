#pragma once
// The subcommands of corvalo-tool. Each tool adds one row to the table in Subcommands.cpp.

#include <span>

namespace corvalo::tools {

struct Subcommand {
    const char* name;
    const char* summary;                       // one line for --help
    int (*run)(int argc, const char* const* argv);  // argv[0] is the subcommand's name
};

std::span<const Subcommand> Subcommands();

// Runs corvalo-tool with its arguments; returns the exit code.
int RunTool(int argc, const char* const* argv);

}  // namespace corvalo::tools
