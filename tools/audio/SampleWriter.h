#pragma once
// Writers of the audio engine's sample files and seek tables, from the layouts the player reads:
// a bit-packed header, then chunks of coded audio (format 0: size word with a last-chunk bit and
// a sample count; format 1: typed chunks 'H', 'E', 'U' and data).

#include <cstdint>
#include <string>
#include <vector>

namespace corvalo::tools::audio {

enum class PcmLayout { P6B0, P6L0, P2B0, P2L0, P8S0, P8U0, PFN0 };

// Interleaved samples of full scale 1.0 in one layout (floats in the host's byte order for PFN0).
std::vector<uint8_t> EncodePcm(PcmLayout layout, const std::vector<float>& interleaved);
bool ParsePcmLayout(const std::string& name, PcmLayout* layout);  // "p6b0" ... "pfn0", any case
uint32_t PcmWidth(PcmLayout layout);

// The sample file's codec ids the writer encodes.
inline constexpr uint8_t kCodecP6B0 = 2;
inline constexpr uint8_t kCodecXas1 = 4;
inline constexpr uint8_t kCodecQl31 = 5;  // layer 3 with our encoder (tools/layer3), 128 kbit/s a pair
inline constexpr uint8_t kCodecL32P = 6;
inline constexpr uint8_t kCodecL32S = 7;
inline constexpr uint8_t kCodecGcAdpcm = 8;  // the hardware player's; memory only

struct SampleHeaderDesc {
    bool prefix = false;           // a leading 'H' chunk header
    uint8_t formatVersion = 1;     // 0 or 1
    uint8_t codec = kCodecP6B0;    // or kCodecXas1, kCodecGcAdpcm
    uint8_t channels = 1;          // 1 to 64
    uint32_t sampleRate = 32000;   // 18 bits
    uint8_t playType = 0;          // 0 memory, 1 streamed, 2 memory head and streamed tail
    bool loop = false;
    uint32_t numSamples = 0;       // 29 bits
    uint32_t loopStart = 0;
    uint32_t samplesInMemory = 0;  // play type 2
    uint32_t loopStartStreamOffset = 0;
};

// True when the header carries the loop-start stream offset word.
bool HasLoopStreamOffset(const SampleHeaderDesc& desc);
std::vector<uint8_t> WriteSampleHeader(const SampleHeaderDesc& desc);

// One data chunk: format 0 (last flag in bit 31 of the size word) or format 1 (type byte 'D').
std::vector<uint8_t> WriteDataChunk(uint8_t formatVersion, uint32_t numSamples, const std::vector<uint8_t>& coded,
                                    bool last = false);
std::vector<uint8_t> WriteTypedChunk(char type, const std::vector<uint8_t>& body);  // 'H', 'E', 'U'

// A whole sample in 16-bit PCM, "Xas1" or layer 3 (by the header's codec): the header (with the memory part after it) and the stream part.
// GC ADPCM samples are memory samples (play type 0) of one data block, see WriteGcAdpcmBlock.
// Chunks hold `chunkSamples` each and are cut at the loop start and the memory head's end, so a
// loop always starts a chunk.
struct SampleFile {
    std::vector<uint8_t> memory;  // header, then the memory-resident chunks (play types 0 and 2)
    std::vector<uint8_t> stream;  // the streamed chunks (play types 1 and 2), from byte 0
    SampleHeaderDesc header;
    // Layer-3 samples: a seek table (version 0, plain) whose chunk offsets count from the first
    // data chunk; its latency is what the player drops on top of the codec's own skipping.
    std::vector<uint8_t> seekTable;
};
struct SampleSource {
    uint8_t channels = 1;
    uint32_t sampleRate = 32000;
    std::vector<float> interleaved;
};
// Layer-3 samples: one stream coded whole, cut into chunks of whole granule groups
// (chunkSamples / 576 each); the start-up delay is taken out by the codec's latency (codec 5), by
// offset-mode blocks (7), or covered by PCM blocks holding the first 1105 samples (6), each the
// way that codec's skipping counts groups ("L32S" opens every chunk so, repeating two granules).
// Loops and the memory head are not written for them: such a
// request gives an empty file (no header).
SampleFile WriteSample(SampleHeaderDesc header, const SampleSource& source, uint32_t chunkSamples,
                       bool withUnusedChunk = false);

// Standard layer-3 frames (an ID3v2 tag in front is skipped) repacked into a "QL31", "L32P" or
// "L32S" sample (the header's codec) with every granule unchanged, one record or block each, in
// chunks of whole groups: "L32P" and "L32S" decode sample for sample as the frames do, "QL31"
// from 1105 samples on (its start-up drop). No loop, memory head or seek table. An empty file,
// with a reason, when the frames do not split into granules.
SampleFile RepackLayer3Sample(SampleHeaderDesc header, const std::vector<uint8_t>& frames, uint32_t chunkSamples,
                              std::string* reason);

// A sample file decoded by the engine's decoder for its codec, fed its chunks in file order
// (memory part, then stream) as the player feeds a play from the start; or standard layer-3
// frames decoded by "MP30". Samples of full scale 1.0, not clipped. False with a reason.
bool DecodeSample(const std::vector<uint8_t>& bytes, SampleSource* out, std::string* reason);
// A 16-bit PCM WAV file (samples rounded and clipped to the 16-bit range).
std::vector<uint8_t> WriteWav16(const SampleSource& source);

// The hardware player's data block: an 8-byte chunk header, the data offset, loop-start and end
// nibbles, the distance between channels, one 40-byte record per channel (coefficients, initial
// predictor and scale, loop context), then each channel's ADPCM frames on 8-byte boundaries of
// a file whose header takes `headerSize` bytes before the block.
std::vector<uint8_t> WriteGcAdpcmBlock(const SampleSource& source, bool loop, uint32_t loopStart, uint32_t headerSize);

// Seek tables. Each chunk: bytes in the stream, bytes of its seek data, samples, restart flag.
struct SeekChunk {
    int32_t chunkSize, seekDataSize, samples, isNewFeed;
};
std::vector<uint8_t> WriteSeekTable(uint8_t version, bool packed, uint16_t latency, const std::vector<SeekChunk>& chunks,
                                    const std::vector<uint8_t>& seekData, const std::vector<uint8_t>& headerData = {});
void PackInt32(std::vector<uint8_t>& out, int32_t value);

// WAV files of 8-, 16-, 24-bit PCM or 32-bit floats, read into floats; false with a reason.
bool ReadWav(const std::vector<uint8_t>& bytes, SampleSource* out, std::string* reason);

int RunSample(int argc, const char* const* argv);

// A sample made from nothing (`corvalo-tool sample synth`): kind 's' a sine of `hz`, 'n' white
// noise from a fixed seed, 'c' a full-scale click each tenth of a second, the same on each of
// `channels` channels.
std::vector<uint8_t> SynthSample(char kind, double hz, double seconds, double amplitude, uint32_t rate = 32000,
                                 uint8_t codec = kCodecP6B0, uint8_t channels = 1);

}  // namespace corvalo::tools::audio
