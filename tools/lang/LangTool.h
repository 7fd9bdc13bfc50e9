#pragma once
// Language packs from readable lists, and back (`corvalo-tool lang`):
//   build SRC OUT LANGUAGE   SRC/{Global,FrontEnd,InGame}.txt (and their parts, ReadSources) to
//                            OUT/LANGUAGE_<LANGUAGE>_*.BIN (the three string categories and the
//                            HISTOGRAM file)
//   dump DIR LANGUAGE        the three lists of those files; build(dump) gives the same bytes
//
// A list, one text a line ('#' at a line's start is a comment): a label, or its hash as 0x and
// eight hex digits, a space, then the text in UTF-8 ("\n" a new line, "\\" a backslash). The
// histogram holds every character from 0x80 up that the texts use, one-byte codes first, then
// two-byte codes behind escape bytes. The builder refuses a label given twice and a character
// past what the histogram can hold.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace corvalo::tools::lang {

inline constexpr const char* kCategories[3] = {"Global", "FrontEnd", "InGame"};

struct Pack {
    std::array<std::vector<uint8_t>, 3> categories;  // in kCategories' order
    std::vector<uint8_t> histogram;
};

// A pack's sources: FOLDER/<category>.txt, each followed by FOLDER/<category>.<part>.txt in name
// order, so that one part of the game keeps its texts in a file of its own. False, naming the
// file, when a category's main list cannot be read.
bool ReadSources(const std::string& folder, std::array<std::string, 3>& lists, std::string& error);

// `lists` in kCategories' order.
bool Build(const std::array<std::string, 3>& lists, Pack& out, std::string& error);
bool Dump(const Pack& pack, std::array<std::string, 3>& lists, std::string& error);
// The file names of a language ("English"): LANGUAGE_English_Global.BIN ... _HISTOGRAM.BIN.
std::string FileName(const std::string& language, int file);

int RunLang(int argc, const char* const* argv);

}  // namespace corvalo::tools::lang
