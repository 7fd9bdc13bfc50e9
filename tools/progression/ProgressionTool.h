#pragma once
// The career's progression tables from a readable source, and back (`corvalo-tool progression`):
//   build SRC OUT    the table file of a source
//   dump FILE        the source of a table file (the table kind from the file's name or size,
//                    or --table career|tutorial|unlock)
//
// A source names its table, then one block per record, each field on its own line:
//   table career                      (or tutorial, or unlock)
//   record
//     name = "demo_score_contest"     challenge tables: name, chapter, onopen, action (up to
//     chapter = "11"                  four, in order), rank, required_hero, reward_hero,
//     onopen = "p=reward_demo"        reward_antihero, type, key
//     action = "u:u=p:reward_demo"
//     rank = 0
//   end
//   record                            unlock table: package, points_type, points
//     package = "reward_default"
//     points_type = 0
//     points = 0
//   end
// Texts are in double quotes with \" \\ and \xHH escapes; numbers are decimal or 0x hex. Lines
// starting with # are comments. A missing field is 0 or empty. The builder refuses a text that
// does not fit its slot with its terminator, a fifth action, more than 180 career or 32 tutorial
// records and unknown fields, and warns on action and token letters the game ignores. Dump prints
// every field, so build(dump(file)) gives the file's bytes back.

#include <cstdint>
#include <string>
#include <vector>

namespace corvalo::tools::progression {

enum class TableKind { Career, Tutorial, Unlock };

bool Build(const std::string& source, std::vector<uint8_t>& out, std::vector<std::string>& warnings, std::string& error);
// The source of a table; false (with `error`) when the bytes are not a whole table of that kind.
bool Dump(const std::vector<uint8_t>& bytes, TableKind kind, std::string& out, std::string& error);
// The kind a file's name or size suggests: "unlock" or "tutorial" in the name, else by size.
TableKind GuessKind(const std::string& path, size_t size);

int RunProgression(int argc, const char* const* argv);

}  // namespace corvalo::tools::progression
