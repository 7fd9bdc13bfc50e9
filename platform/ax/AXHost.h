#pragma once
// The host side of the audio output: where the samples the audio interface plays go (a WAV
// file, a test's sink, or nowhere). Console code never needs this header.

#include <cstdint>
#include <string>

namespace platform::ax {

// Low memory the mixer keeps its two DMA blocks in, as the console's library keeps them in its
// own data: 2 x 96 stereo samples.
inline constexpr uint32_t kMixerDmaAddress = 0xC000;
inline constexpr uint32_t kMixerDmaBlockSize = 96 * 4;

// Receives every block the DMA plays: `frames` stereo samples, left then right, host order.
// Called as an interrupt. Each block goes to every output in turn: the WAV dump, the sink set
// here (a test's) and the device sink (the speakers); none replaces another.
using OutputSink = void (*)(const int16_t* samples, uint32_t frames, void* context);
void SetOutputSink(OutputSink sink, void* context);
void SetDeviceSink(OutputSink sink, void* context);

// The Remotes' speakers, beside the TV's sound: called once a block, as an interrupt, with the
// time the block started playing and `frames` zeroed stereo samples to add the speakers' output
// to. That output goes into the device sink's copy of the block alone: the WAV dump and the sink
// above keep the TV's sound as it was.
using SpeakerSource = void (*)(int64_t blockStart, int16_t* stereo, uint32_t frames);
void SetSpeakerSource(SpeakerSource source);

// Writes what is played to a 16-bit stereo 32 kHz WAV file until StopAudioDump, which completes
// its header. False when the file cannot be written.
bool StartAudioDump(const std::string& path);
void StopAudioDump();

// Stereo samples the DMA has played since AIInit.
uint64_t SamplesPlayed();

}  // namespace platform::ax
