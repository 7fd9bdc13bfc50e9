#pragma once
// corvalo-tool save: "save dump FOLDER [--png DIR]" prints a flash folder's save files (sizes,
// versions, CRCs, names, counts, each profile's settings, the replays' contexts and frame
// streams) and, with --png, writes each named picture and its thumbnail as PNG files in DIR;
// "save check FOLDER [--disc DIR]" runs the game's own checks over them and exits 1
// with one line per fault (the banner against the one a game booted from DIR writes; by default
// the demo disc this tool was built with). FOLDER is a flash folder (as mounted) or the game's home folder in it.

#include <cstdint>
#include <string>
#include <vector>

namespace corvalo::tools::save {

// The faults the game's checks find in the files of `homeFolder`, one line each; the banner is
// checked against the one a game booted from `disc` writes (empty: with the pictures this process
// has loaded, none in a tool).
std::vector<std::string> CheckSaveFolder(const std::string& homeFolder, const std::string& disc = "");
// The dump text of the files of `homeFolder`; with a `pngFolder`, the named pictures go there.
std::string DumpSaveFolder(const std::string& homeFolder, const std::string& pngFolder = "", const std::string& disc = "");

int RunSave(int argc, const char* const* argv);

}  // namespace corvalo::tools::save
