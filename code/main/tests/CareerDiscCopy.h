#pragma once
// A copy of the demo disc for a career run test: its career table rebuilt from the disc's source
// by the progression writer with the named challenges open from the start (their chapter, the
// hero points and rank they ask for and what opening them does taken out; names the table lacks
// are added as records of their own), so that a free skate on their level offers them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code/main/tests/RunSupport.h"
#include "tools/progression/ProgressionTool.h"

namespace corvalo::test {

inline std::string CareerOpenedFromTheStart(const std::string& source, const std::vector<std::string>& names) {
    std::istringstream in(source);
    std::string out, record;
    bool ours = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "record") ours = false;
        for (const std::string& name : names)
            if (line == "  name = \"" + name + "\"") ours = true;
        record += line + "\n";
        if (line != "end") continue;
        if (ours) {
            std::istringstream kept(record);
            record.clear();
            for (std::string l; std::getline(kept, l);)
                if (l.rfind("  chapter =", 0) != 0 && l.rfind("  required_hero =", 0) != 0 && l.rfind("  rank =", 0) != 0 &&
                    l.rfind("  onopen =", 0) != 0)
                    record += l + "\n";
        }
        out += record;
        record.clear();
    }
    return out + record;
}

// The copy under `dir`/disc; its path, empty (with a failure added) when it could not be made.
inline std::filesystem::path DiscWithCareerChallengesOpen(const std::filesystem::path& dir,
                                                          const std::vector<std::string>& names) {
    namespace fs = std::filesystem;
    const fs::path disc = dir / "disc";
    fs::remove_all(disc);
    fs::copy(CORVALO_DEMO_DISC, disc, fs::copy_options::recursive);
    std::string source = CareerOpenedFromTheStart(
        ReadHostFile(fs::path(CORVALO_DISC_SOURCES) / "progression" / "wii_progress.txt"), names);
    EXPECT_FALSE(source.empty());
    for (const std::string& name : names)
        if (source.find("name = \"" + name + "\"") == std::string::npos) source += "record\n  name = \"" + name + "\"\nend\n";
    std::vector<uint8_t> bytes;
    std::vector<std::string> warnings;
    std::string error;
    if (!corvalo::tools::progression::Build(source, bytes, warnings, error)) {
        ADD_FAILURE() << error;
        return {};
    }
    std::ofstream(disc / "data" / "progression" / "wii_progress.sp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return disc;
}

}  // namespace corvalo::test
