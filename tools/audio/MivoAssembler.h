#pragma once
// Writers of the sound-event formats: interface files (".csi") and module banks (".abk") from a
// small text language, and their dumps. Format: docs/architecture/sound-events.md.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvalo::tools::audio {

struct Assembled {
    std::vector<uint8_t> image;
    std::string error;  // empty on success; "line N: ..." otherwise
};

// Interface file: one "system NAME [CRC]" line, then "function|class NAME [CRC]" and
// "global NAME [CRC] [value=V]" lines. A missing checksum is the project's name checksum.
Assembled BuildCsi(const std::string& text);
std::string DumpCsi(const std::vector<uint8_t>& file);

// Module bank. `loadSample` gives the bytes of a sample file a "sample" line names.
using SampleLoader = std::function<bool(const std::string& path, std::vector<uint8_t>* out)>;
Assembled BuildMivoBank(const std::string& text, const SampleLoader& loadSample);
std::string DumpMivoBank(const std::vector<uint8_t>& image);

// The sample loader of `mivo build` and mkdisc: "synth:sine:HZ:SECONDS:AMPLITUDE" (or
// "synth:noise:..."/"synth:click:...", without HZ) makes a sample, any other name is a sample file
// relative to `folder`. A sine may end in ":loop" (a looping sample of whole periods; a length
// that holds none is rounded, and the rounding goes to `note`, or to stderr without one) or in
// ":ATTACK_MS:RELEASE_MS" (a one-shot that fades in and out); "synth:band:LOW:HIGH:SECONDS:AMPLITUDE[:loop]"
// is noise between two frequencies; "synth:thud:FROM_HZ:TO_HZ:SECONDS:AMPLITUDE" an impact's one-shot
// tone gliding from one frequency to the other, held over its first 40% and faded out after.
bool LoadBankSample(const std::string& folder, const std::string& name, std::vector<uint8_t>* out, std::string* note = nullptr);

// `corvalo-tool NAME build IN.txt OUT | NAME dump FILE`: `build` assembles the text read from IN
// (with IN's folder), `dump` prints the file.
int RunBuildDump(const char* name, const char* usage, int argc, const char* const* argv,
                 const std::function<Assembled(const std::string& text, const std::string& folder)>& build,
                 const std::function<std::string(const std::vector<uint8_t>&)>& dump);

int RunCsi(int argc, const char* const* argv);
int RunMivo(int argc, const char* const* argv);

}  // namespace corvalo::tools::audio
