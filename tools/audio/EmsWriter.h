#pragma once
// The emitter data files (".ems") from and to text. A file is a big-endian signed count, then that
// many 56-byte records: identifier, game-state bits, centre, three sizes, inner radius, forward
// and the 64-bit emitter key.
//
// Text, one volume a line, `#` comments:
//   sphere    [id=N] [states=BITS] pos=X,Y,Z radius=R [inner=F] key=NAME|0xHEX|0
//   ellipsoid [id=N] [states=BITS] pos=X,Y,Z size=F,U,S forward=X,Y,Z [inner=F] key=NAME|0xHEX|0
// A key given by name is the attribute key of that aud_emitter collection's name.

#include <cstdint>
#include <string>
#include <vector>

namespace corvalo::tools::audio {

bool BuildEms(const std::string& text, std::vector<uint8_t>* out, std::string* error);
std::string DumpEms(const std::vector<uint8_t>& file);
int RunEms(int argc, const char* const* argv);

}  // namespace corvalo::tools::audio
