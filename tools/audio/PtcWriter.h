#pragma once
// Our writer and reader of ".ptc" voice-patch files, from and to a small text language:
//
//   patch "NAME"
//   param f|d|i|s|p "PARAMETER" VALUE      interface parameters, storage laid out in order
//   voice "NAME" [stage N] [priority 1|2 "PARAMETER"]
//     plugin FOURCC COUNT|keep|param "PARAMETER"   output channels: 0-253, 255 or 254
//       ctor f|d|i|s|p "PARAMETER" INDEX   the plug-in's constructor parameter INDEX
//       input "PARAMETER" ATTRIBUTE        pushed to the attribute on every update (float)
//       output f|d "PARAMETER" ATTRIBUTE   read back on every update
//       send "SUBMIX"                      this plug-in (a Send) feeds the named sub-mix voice
//   snapshots "SELECTOR" [max N]
//     snapshot "NAME" ["FADE-TIME PARAMETER"]
//       map f|d|i|s|p FADE-IN-TYPE "INPUT" "OUTPUT"
//
// Offsets, sizes and counts are computed. `dump` prints a file in the same language.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/audio/MivoAssembler.h"

namespace corvalo::tools::audio {

Assembled BuildPtc(const std::string& text);
std::string DumpPtc(const std::vector<uint8_t>& bytes);

int RunPtc(int argc, const char* const* argv);

}  // namespace corvalo::tools::audio
