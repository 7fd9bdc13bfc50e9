// A profiles file in a run's flash folder, built from the save builder's text: the run tests start
// the game with a player's saved settings, as the front end loads them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/save/SaveBuilder.h"

namespace corvalo::test {

// Where the game keeps its profiles under the flash folder `nand`.
inline std::filesystem::path ProfilesFileIn(const std::filesystem::path& nand) {
    return nand / "title" / "00010000" / "434f5256" / "data" / "profiles";
}

// Writes the profiles file the save builder makes from `text` under `nand`; `built` gets its bytes.
inline void WriteProfilesIn(const std::filesystem::path& nand, const std::string& text, std::vector<uint8_t>* built = nullptr) {
    const std::filesystem::path file = ProfilesFileIn(nand);
    std::filesystem::create_directories(file.parent_path());
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(corvalo::tools::save::BuildFromText(text, bytes, error)) << error;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (built) *built = bytes;
}

// The profile a run measuring the game's own sounds loads (--profile 0): the player turned the
// music down to nothing, so the song is not heard under them; the rest as a new profile has it.
inline constexpr const char* kMutedMusicProfile = "profiles\nslot 0 name \"QUIET\" fresh music 0\n";

}  // namespace corvalo::test
