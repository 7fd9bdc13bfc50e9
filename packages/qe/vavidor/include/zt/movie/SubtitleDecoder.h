#pragma once
// Subtitles from the chunked format's subtitle entries: the decoder keeps one entry in the
// player's renderable, takes the next from the tap when the held one no longer covers the
// frame, and converts its UTF-16LE text into its wide and 8-bit buffers.

#include <cstdint>

#include "zt/movie/MovieComponents.h"

namespace zt::movie {

class SubtitleDecoder : public ISubtitleDecoder {
public:
    static constexpr uint32_t kNarrowBytes = 513;  // 512 characters and the terminator
    static constexpr uint32_t kWideUnits = 1026;   // 1025 units and the terminator
    static constexpr int32_t kMaxLength = 1024;    // bytes of wide text with its terminator

    ~SubtitleDecoder() override = default;
    void Init(Qe::Allocator::ICoreAllocator* allocator) override { mAllocator = allocator; }
    void Shutdown() override {}
    void SetStreamTapHandle(StreamHandle stream) override { mStreamTapHandle = stream; }
    void Decode(int32_t frameNumber, SubtitleRenderable* renderable) override;

    // The 8-bit form of a wide text: units of 256 or more, and a backslash followed by x, as
    // "\x%04x"; ends at a 0 unit or where the next unit's characters would not fit.
    static void Unicode2Ascii(const uint16_t* wide, char* out, uint32_t outBytes);

private:
    Qe::Allocator::ICoreAllocator* mAllocator = nullptr;
    StreamHandle mStreamTapHandle = nullptr;
    char mDecodeBuffer[kNarrowBytes] = {};
    uint16_t mDecodeBufferWide[kWideUnits] = {};
};

}  // namespace zt::movie
