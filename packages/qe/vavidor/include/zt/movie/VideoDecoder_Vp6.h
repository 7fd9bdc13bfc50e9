#pragma once
// The movie library's VP6 video decoder: the codec library (vp6::) behind IVideoDecoder, its
// memory routed to the player's allocator, each picture copied into a renderable as three
// 8-bit 4:2:0 planes, in plain rows (YV12) or in the texture unit's 8x4 tiles (YV12_TILED).

#include <cstdint>

#include "zt/movie/MovieComponents.h"

namespace vp6 {
struct Instance;
}

namespace zt::movie {

class VideoDecoder_Vp6 : public IVideoDecoder {
public:
    static const VideoDecoderDesc& GetDecoderDesc();

    explicit VideoDecoder_Vp6(ColorSpaceFormat format) : mColorSpaceFormat(format) {}
    ~VideoDecoder_Vp6() override = default;

    bool Init(Qe::Allocator::ICoreAllocator* allocator, uint32_t width, uint32_t height) override;
    void Shutdown() override;
    ColorSpaceFormat GetDecodedFormat() override { return mColorSpaceFormat; }
    bool Decode(const uint8_t* chunk, uint32_t chunkSize, int32_t frameNumber, VideoRenderable* renderable,
                VideoRenderableCallback consumed) override;
    int32_t GetCurrentFrameNumber() override { return mFrameNumber; }
    bool IsVideoContentFlipped() override { return true; }  // the codec stores pictures upside down

    // Copies a picture (plane origins, size, Y stride) into the renderable in its format.
    static void TransferYUVBuffer(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t width,
                                  uint32_t height, uint32_t yStride, VideoRenderable* renderable);
    // The plane in 8x4 tiles of 32 bytes: the tile's four rows of 8 bytes; tiles along each band
    // of 4 rows, bands in order. Columns past a multiple of 8 and rows past a multiple of 4 are
    // not copied.
    static void WiiUntileMemcopy(const uint8_t* source, uint8_t* destination, uint32_t width, uint32_t height,
                                 uint32_t sourceStride);

private:
    Qe::Allocator::ICoreAllocator* mAllocator = nullptr;
    int32_t mFrameNumber = 0;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    vp6::Instance* mVp6Instance = nullptr;
    ColorSpaceFormat mColorSpaceFormat;
};

}  // namespace zt::movie
