#pragma once
// Writers of the movie library's audio tracks: the chunked container's audio header chunk (SCHl:
// a patch record and a tag stream) and audio data chunks (SCDl: the payload table of g and one
// offset per channel, then each channel's data), and our QEXA ADPCM encoder.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/audio/SampleWriter.h"

namespace corvalo::tools::movieaudio {

struct Tag {
    uint8_t type = 0;
    std::vector<uint8_t> data;
};
// A tag whose value is v in `bytes` big-endian bytes.
Tag ValueTag(uint8_t type, uint32_t v, uint32_t bytes);
// The tags, each after a 0xFC padding byte when `padding` is set; data of 255 bytes or more gets
// the 0xFF size byte and a 4-byte size. Ends with 0xFF unless `end` is 0.
std::vector<uint8_t> WriteTagStream(const std::vector<Tag>& tags, bool padding = false, uint8_t end = 0xFF);

// The audio header chunk's payload: the 8-byte patch record, then the tags.
std::vector<uint8_t> WriteAudioHeaderPayload(const std::vector<Tag>& tags, bool padding = false);
// One container chunk: tag, little-endian size counting the 8 header bytes, payload.
std::vector<uint8_t> WriteChunk(const char tag[4], const std::vector<uint8_t>& payload);
// One audio chunk's payload: g, the channel offsets (counted from the table's end), the data.
std::vector<uint8_t> WriteAudioPayload(uint32_t samples, const std::vector<std::vector<uint8_t>>& channels);

enum class MovieCodec { Qexa, QeLayer3 };
uint32_t CodecNumber(MovieCodec codec);  // the header's representation: 10 or 23

// QEXA: one packet of 28 samples (16-bit range) coded with the filter and shift of least squared
// error; prev1/prev2 are the decoder's history and come back as it will hold them.
struct QexaPacket {
    uint8_t bytes[15];
    int filter;
    int shift;
    double error;
};
QexaPacket EncodeQexaPacket(const float samples[28], float& prev1, float& prev2);
// A raw packet of the 28 samples (clipped to 16 bits); the history becomes its last two.
std::vector<uint8_t> EncodeQexaRawPacket(const float samples[28], float& prev1, float& prev2);

struct QexaChannelState {
    float prev1 = 0, prev2 = 0;
    uint32_t packets = 0;  // packets written so far on this channel
};
// `count` samples from `samples` with stride `stride` (full scale 1.0), padded with silence to
// whole packets; packets whose running index is listed in `rawPackets` are raw.
std::vector<uint8_t> EncodeQexaChannel(const float* samples, uint32_t count, uint32_t stride, QexaChannelState& state,
                                       const std::vector<uint32_t>& rawPackets = {});

// QEL3: one granule record (lead byte, the in-house granule, then the PCM block when given: V
// counted from the granule's end, K = the block's samples a channel).
std::vector<uint8_t> WriteQel3Record(const std::vector<uint8_t>& granule, const std::vector<int16_t>* pcm = nullptr,
                                     uint32_t channels = 1, int32_t v = 0);

struct MovieAudioOptions {
    MovieCodec codec = MovieCodec::Qexa;
    uint32_t chunkSamples = 0;  // per audio chunk; 0: rate / 8 rounded to whole packets or granules
    std::vector<uint32_t> rawPackets;  // QEXA
    std::vector<uint32_t> pcmGranules; // QEL3: granules replaced whole by the source (V = K = 576)
    bool padding = false;              // padding bytes in the header's tag stream
    std::vector<Tag> extraTags;        // after the standard ones
};
// A whole audio-only file: the header chunk, then the audio chunks. Empty for 0 or more than 6
// channels or no samples. QEL3 above two channels codes each channel as a mono stream.
std::vector<uint8_t> WriteMovieAudio(const audio::SampleSource& source, const MovieAudioOptions& options);

struct MovieAudioInfo {
    uint32_t codec = 0, sampleRate = 0, channels = 0, totalFrames = 0;
    uint32_t audioChunks = 0, chunkSamples = 0;  // chunks and the sum of their g
    uint32_t otherChunks = 0;
};
bool ReadMovieAudioInfo(const std::vector<uint8_t>& file, MovieAudioInfo* out, std::string* reason);

int RunMovieAudio(int argc, const char* const* argv);

}  // namespace corvalo::tools::movieaudio
