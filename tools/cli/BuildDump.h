#pragma once
// The two verbs most data tools have: `build SRC OUT` makes a file from its text source and
// `dump FILE` prints a file as text.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/cli/HostFiles.h"

namespace corvalo::tools {

struct BuildDumpTool {
    const char* name;   // the subcommand, in messages as "corvalo-tool NAME: ..."
    const char* usage;  // what a wrong command line is answered with
    bool (*build)(const std::string& source, std::vector<uint8_t>& out, std::string& error);
    bool (*dump)(const std::vector<uint8_t>& file, std::string& out, std::string& error);
};

// Runs the subcommand (argv[0] its name): 0 when done, 1 on a fault (said on stderr), 2 with the
// usage on a wrong command line.
inline int RunBuildDump(const BuildDumpTool& tool, int argc, const char* const* argv) {
    const auto fail = [&](const std::string& text) {
        std::fprintf(stderr, "corvalo-tool %s: %s\n", tool.name, text.c_str());
        return 1;
    };
    const std::string verb = argc >= 2 ? argv[1] : "";
    std::string error;
    if (verb == "build" && argc == 4) {
        std::string source;
        if (!ReadHostFile(argv[2], source)) return fail(std::string("cannot read ") + argv[2]);
        std::vector<uint8_t> file;
        if (!tool.build(source, file, error)) return fail(std::string(argv[2]) + ": " + error);
        if (!WriteHostFile(argv[3], file)) return fail(std::string("cannot write ") + argv[3]);
        return 0;
    }
    if (verb == "dump" && argc == 3) {
        std::vector<uint8_t> file;
        if (!ReadHostFile(argv[2], file)) return fail(std::string("cannot read ") + argv[2]);
        std::string text;
        if (!tool.dump(file, text, error)) return fail(std::string(argv[2]) + ": " + error);
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    std::fputs(tool.usage, stderr);
    return 2;
}

}  // namespace corvalo::tools
