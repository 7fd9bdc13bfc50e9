#pragma once
// The cutscenes' subtitle file ("subtitle.bin") from a readable list, and back
// (`corvalo-tool subtitle`):
//   build SRC OUT   the file of a list
//   dump FILE       the list of a file; build(dump(file)) gives the file's bytes back
//
// A list ('#' starts a comment):
//   cutscene NAME        (or its hash as 0x and eight hex digits)
//   TIME LABEL           from TIME seconds (tenths at most, below 6553.5) show LABEL's text;
//                        the label NULL clears the subtitle; a label may be given as 0x hash
// Key frames belong to the cutscene above them and must not go back in time. Every list ends
// in the file with a key frame at 0xFFFF, which the reader takes as its end.

#include <cstdint>
#include <string>
#include <vector>

namespace corvalo::tools::subtitle {

bool Build(const std::string& list, std::vector<uint8_t>& out, std::string& error);
bool Dump(const std::vector<uint8_t>& file, std::string& out, std::string& error);

int RunSubtitle(int argc, const char* const* argv);

}  // namespace corvalo::tools::subtitle
