#pragma once
// corvalo-tool save: "save dump FOLDER [--png DIR]" prints a flash folder's save files (sizes,
// versions, CRCs, names, counts, each profile's settings, the replays' contexts and frame
// streams) and, with --png, writes each named picture and its thumbnail as PNG files in DIR;
// "save check FOLDER" runs the game's own checks over them and exits 1
// with one line per fault. FOLDER is a flash folder (as mounted) or the game's home folder in it.

#include <cstdint>
#include <string>
#include <vector>

namespace corvalo::tools::save {

// The faults the game's checks find in the files of `homeFolder`, one line each.
std::vector<std::string> CheckSaveFolder(const std::string& homeFolder);
// The dump text of the files of `homeFolder`; with a `pngFolder`, the named pictures go there.
std::string DumpSaveFolder(const std::string& homeFolder, const std::string& pngFolder = "");

int RunSave(int argc, const char* const* argv);

}  // namespace corvalo::tools::save
