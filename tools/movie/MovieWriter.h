#pragma once
// Writers of the movie library's containers: chunked movies (MVhd, key and other frames, the
// movie-audio writer's SCHl/SCDl chunks, data and other chunks), subtitle files ("ST00" entries)
// and AVI files (avih, strh/strf for VP60 and PCM, movi, idx1).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace corvalo::tools::movie {

// One chunk: tag, little-endian size counting the 8 header bytes, payload.
std::vector<uint8_t> WriteChunk(const char tag[4], const std::vector<uint8_t>& payload);

struct VideoHeader {
    char codec[4] = {'V', 'P', '6', '0'};
    uint16_t width = 0, height = 0;
    uint32_t frames = 0;
    uint32_t fpsNumerator = 30;
    uint16_t fpsDenominator = 1;
};
std::vector<uint8_t> WriteVideoHeader(const VideoHeader& header);  // the MVhd chunk, 32 bytes

struct ExtraChunk {
    char tag[4];
    std::vector<uint8_t> payload;
    uint32_t beforeFrame = 0;  // placed before this frame's chunk (past the last: at the end)
};

struct MovieLayout {
    VideoHeader header;
    std::vector<std::vector<uint8_t>> frames;  // frame 0 is written as a key frame (MV0K), others MV0F
    std::vector<bool> keyFrames;               // more key frames, by index
    // An audio-only track from the movie-audio writer: its header chunk follows MVhd and its data
    // chunks are interleaved, each before the first frame it plays under (less `audioLeadFrames`).
    std::vector<uint8_t> audioTrack;
    uint32_t audioSampleRate = 0;
    uint32_t audioLeadFrames = 15;
    char audioTrackCode[2] = {};  // set: SH/SD plus the code instead of SCHl/SCDl
    // A second track beside the first, under its own two-character code (SH/SD plus the code);
    // its chunks are placed by its own sample rate, after the first track's at the same frame.
    std::vector<uint8_t> secondAudioTrack;
    uint32_t secondAudioSampleRate = 0;
    char secondAudioTrackCode[2] = {'0', '1'};
    std::vector<ExtraChunk> extra;
};
std::vector<uint8_t> WriteMovie(const MovieLayout& layout);

struct SubtitleEntry {
    int32_t first = 0;
    int32_t end = -1;  // exclusive; negative: no end
    int32_t x = 0, y = 0;
    uint32_t boxWidth = 0, boxHeight = 0;
    uint8_t rgba[4] = {255, 255, 255, 255};
    char justifyX = 'C';  // L, C or R
    char justifyY = 'B';  // T, C or B
    std::u16string text;  // "\n" as the two characters backslash and n
};
std::vector<uint8_t> WriteSubtitleEntry(const SubtitleEntry& entry, const char tag[4] = "ST00");
std::vector<uint8_t> WriteSubtitleFile(const std::vector<SubtitleEntry>& entries, const char tag[4] = "ST00");

struct AviLayout {
    uint32_t width = 0, height = 0;
    uint32_t scale = 1, rate = 30;  // frames per second = rate / scale
    char compression[4] = {'V', 'P', '6', '0'};
    std::vector<std::vector<uint8_t>> frames;  // "00dc" chunks
    uint16_t audioChannels = 0;                // 0: no audio stream
    uint32_t audioRate = 0;
    std::vector<int16_t> pcm;  // interleaved, "01wb" chunks of one frame's time each
    bool index = true;         // idx1 after movi
};
std::vector<uint8_t> WriteAvi(const AviLayout& layout);

// What a chunked movie's or subtitle file's chunks say.
struct MovieInfo {
    VideoHeader header;
    bool hasVideoHeader = false;
    uint32_t keyFrames = 0, otherFrames = 0, audioHeaders = 0, audioChunks = 0, subtitles = 0, otherChunks = 0;
    uint32_t largestChunk = 0;
    std::vector<std::string> audioTracks;  // the codes of the audio headers in file order; "" uncoded
    std::vector<std::pair<std::string, uint32_t>> otherTags;  // the other chunks by tag, first seen first
};
bool ReadMovieInfo(const std::vector<uint8_t>& file, MovieInfo* out, std::string* reason);

// What an AVI's headers and stream chunks say (a ".vp6" name may hold one).
struct AviInfo {
    char compression[4] = {};
    uint32_t width = 0, height = 0, frames = 0, scale = 0, rate = 0;
    bool hasAudio = false;
    uint16_t audioFormat = 0, audioChannels = 0, audioBits = 0;
    uint32_t audioRate = 0;
    uint32_t videoChunks = 0, audioChunks = 0;
    bool index = false;
};
// True when the file begins as an AVI does ("RIFF" and "AVI "), whatever follows.
bool LooksLikeAvi(const std::vector<uint8_t>& file);
bool ReadAviInfo(const std::vector<uint8_t>& file, AviInfo* out, std::string* reason);

int RunMovie(int argc, const char* const* argv);

}  // namespace corvalo::tools::movie
