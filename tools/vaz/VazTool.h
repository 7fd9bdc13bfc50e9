#pragma once
// Camera-take files ("vaz.bin") from a readable description, and back (`corvalo-tool vaz`):
//   build DESC.xml OUT   the take file of a description
//   dump FILE            the description of a take file (groups by handle, since the file keeps
//                        only name hashes); build(dump(file)) gives the file's bytes back
//
// A description:
//   <vaz>
//     <context name="NIS_Flythrough">         a context by name, or chunk="0x80000006"
//       <group name="london_intro_nis">       the handle is the name's hash, or handle="0x..."
//         <take length="6">                   seconds
//           <channel name="MAIN">             one of the 22 channels, each at most once
//             <interval CUBIC_EYE="Yes" SPACE_EYE="World"/>
//             <interval start="0.5" key="2"/> start: the boundary (0..1, in 1/65535) of every
//                                             interval after the first; key: the first key of
//                                             every inner interval (default its number)
//             <key EYE_X="1.5" EYE_Z="2"/>    one per key, in order
// Element values are attributes named by tag: decimal or 0x numbers, or the element's value
// names ("Yes", "World"). A value left out is the element's default. Quantised values are stored
// as the nearest code, halves up, and must lie in the element's range; integers must fit their
// bits. The builder refuses unknown names, a channel with intervals and under 2 keys, a key index
// past the channel's last segment and boundaries out of order.

#include <cstdint>
#include <string>
#include <vector>

namespace corvalo::tools::vaz {

bool Build(const std::string& description, std::vector<uint8_t>& out, std::string& error);
// False (with `error`) when the bytes are not a whole take file.
bool Dump(const std::vector<uint8_t>& file, std::string& out, std::string& error);

int RunVaz(int argc, const char* const* argv);

}  // namespace corvalo::tools::vaz
