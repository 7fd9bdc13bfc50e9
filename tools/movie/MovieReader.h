#pragma once
// Reads a chunked movie the way the player does: a buffered stream of the chunked parser with
// the header tap, the video tap and a discard tap, each frame decoded by the movie library's
// VP6 decoder into a renderable of three plain planes.

#include <cstdint>
#include <functional>
#include <string>

#include "tools/movie/Vp6Encoder.h"

namespace corvalo::tools::movie {

inline constexpr uint32_t kMovieStreamBuffer = 0x7D000;  // the game's movie stream buffer

struct StreamedMovie {
    uint32_t width = 0, height = 0;
    float fps = 0.0f;
    int32_t numFrames = 0;
    bool hasAudio = false;
    uint32_t audioGuid = 0;
    uint32_t framesDecoded = 0;
};

// A decoded frame, turned the right way up. Called for every frame; false stops the read.
using FrameVisitor = std::function<bool(int32_t frame, const YuvPicture& picture)>;

// From a file on the mounted disc. False with a reason when the stream, the header or a frame
// fails.
bool StreamMovie(const char* discPath, const FrameVisitor& visit, StreamedMovie* out, std::string* reason);

}  // namespace corvalo::tools::movie
