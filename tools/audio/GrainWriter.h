#pragma once
// Writers of the board's recordings: the grain player's data block (the sample's offset, the
// recording's length in seconds, the sample's seek table, then the mono memory sample) and the
// spin-down recordings with their seek tables, plus the two sounds the demo disc makes of them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/audio/SampleWriter.h"

namespace corvalo::tools::audio {

// A 16-bit PCM memory sample cut into chunks of `chunkSamples`, each a restart point, and the
// seek table of those chunks (version 0, plain, no latency).
struct SeekableSample {
    std::vector<uint8_t> sample;
    std::vector<uint8_t> seekTable;
};
SeekableSample WriteSeekableSample(const SampleSource& mono, uint32_t chunkSamples = 2048);

// The grain block of a mono source: empty for a source of other than one channel or none.
std::vector<uint8_t> WriteGrainData(const SampleSource& mono, uint32_t chunkSamples = 2048);

// White noise (fixed seed) through a band-pass whose centre moves from `fromHz` to `toHz` along
// the recording, so the spectral centroid rises (or falls) with time.
// `bandwidthHz` 0: about 0.7 of the centre.
SampleSource SweptNoise(double fromHz, double toHz, double seconds, double amplitude, uint32_t rate = 32000,
                        uint32_t seed = 1, double bandwidthHz = 0.0);
// A 16-bit PCM memory sample of a source, looping whole when asked.
std::vector<uint8_t> WriteBankSample(const SampleSource& source, bool loop);
// A sine gliding from `fromHz` to `toHz` while it decays to a quarter of its amplitude.
SampleSource SpinDownTone(double fromHz, double toHz, double seconds, double amplitude, uint32_t rate = 32000);

// The recordings a ".rec.txt" source describes, one a line ('#' starts a comment):
//   grain NAME sweep FROM_HZ TO_HZ SECONDS [rate=R] [seed=S]     -> data/audio/grains/NAME
//   spindown NAME SEEKNAME tone FROM_HZ TO_HZ SECONDS [rate=R]  -> data/audio/WheelSpins/NAME, SEEKNAME
// Each file is handed to `write` with its path below data/audio; false with "line N: ..." otherwise.
using RecordingWriter = std::function<bool(const std::string& path, const std::vector<uint8_t>& bytes)>;
bool BuildRecordings(const std::string& text, const RecordingWriter& write, std::string* error);

// corvalo-tool sample grain (IN.wav | --sweep FROM TO --seconds S [--amplitude A]) [--chunk N] OUT
int RunGrain(int argc, const char* const* argv);

}  // namespace corvalo::tools::audio
