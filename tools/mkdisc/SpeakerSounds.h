#pragma once
// Our writer of the HOME menu's speaker archive (platform/hbm/HBMSpeaker.h), from a text:
//
//   rate HZ                      samples a second of every sound (once, before the sounds)
//   EVENT tone HZ MS LEVEL       a sine of HZ for MS milliseconds, faded in and out over 3 ms
//   EVENT click MS LEVEL         a 3 kHz square burst dying away over MS milliseconds
//
// EVENT is open, focus, select or close, each at most once; LEVEL runs from 0 to 1 (full scale).
// Blank lines and lines starting with '#' are skipped.

#include <cstdint>
#include <string>
#include <vector>

namespace corvalo::tools::mkdisc {

// False with a reason naming the line at fault.
bool BuildSpeakerArchive(const std::string& text, std::vector<uint8_t>& out, std::string& error);

}  // namespace corvalo::tools::mkdisc
