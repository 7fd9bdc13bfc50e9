#pragma once
// The demo-disc maker: builds the disc folder from the readable sources under tools/disc.
//
//   strap/straps.txt  the health-and-safety textures (every region and language pair, A and B,
//                     4:3 and wide), drawn with the built-in font
//   images.txt        the other pictures (the HOME icon, the save banner's two textures)
//   db/*.txt          the attribute collections, written with the schema as data/db/skater.vlt
//                     and its dependency files
//   data/...          files copied as they are (the input configuration)
//   fe/languages/     the language packs (`--languages` names the ones the disc holds)
//   data/fe/fonts/    the game's five fonts, from the system's Unifont glyphs, holding every
//                     character of the disc's packs
// With `eu`, the disc also holds "data/buildID.EU", which makes the game take the EU region.

#include <array>
#include <string>
#include <vector>

namespace corvalo::tools::mkdisc {

struct Options {
    std::string source;  // the tools/disc folder
    std::string out;     // the disc folder to write (created when missing)
    std::string schema;  // the attribute schema; empty: the repository's, found from `source`
    bool eu = false;
    // The folders of fe/languages/ whose packs the disc holds; empty: every one.
    std::vector<std::string> languages;
};

// False with a reason naming the file (and line) at fault; the disc may then be partly written.
bool MakeDisc(const Options& options, std::string& error);

// Only the attribute database: `source`/db/*.txt (with their handlers and the trick tables) written
// with `schema` as `out`/data/db/skater.vlt and its dependency files.
bool MakeDatabase(const std::string& source, const std::string& out, const std::string& schema, std::string& error);

// A named place of a level's simulation world (metres, y up), as the disc maker writes it.
struct LevelPlace {
    std::string name;
    std::array<float, 3> at;
};
// The named places the disc maker writes into the simulation world of `level` (the back end's
// asset name): its spawn point (alone on a level without challenges) and the challenges' sign-up
// places.
std::vector<LevelPlace> LevelPlaces(const std::string& level);

// `corvalo-tool mkdisc SOURCE OUT [--eu] [--schema FILE] [--languages NAME,...]`.
int RunMkDisc(int argc, const char* const* argv);

}  // namespace corvalo::tools::mkdisc
