#pragma once
// The scene directory ("scene.bin") from a readable list, and back (`corvalo-tool scene`):
//   build SRC OUT   the directory of a list
//   dump FILE       the list of a directory; build(dump(file)) gives the file's bytes back
//
// A list, one record a line ('#' starts a comment):
//   scene NAME [type=T] [track=N] [replay=0|1] [ingame=0|1] [length=S] [location=X,Y,Z]
//              [orientation=X,Y,Z] [hash=0x...]
//   character SCHEMA [category=C] db=PATH anim=NAME
// A character belongs to the scene above it. T is a type number (0-21) or its name ("Flythrough");
// the hash is the name's unless given; the orientation defaults to (0,0,-1). The builder refuses
// unknown keys, a character before any scene, a text too long for its field (names 63, schema 31,
// category 15, database 63, animation 35 characters) and a database path outside the data folder.

#include <cstdint>
#include <string>
#include <vector>

namespace corvalo::tools::scene {

bool Build(const std::string& list, std::vector<uint8_t>& out, std::string& error);
// False (with `error`) when the bytes are not a directory the game accepts.
bool Dump(const std::vector<uint8_t>& file, std::string& out, std::string& error);

int RunScene(int argc, const char* const* argv);

}  // namespace corvalo::tools::scene
