#include "zt/movie/VideoDecoder_Vp6.h"

#include <cstring>
#include <new>

#include "vp6/Vp6.h"
#include "zt/movie/EventLogger.h"

namespace zt::movie {

namespace {
uint32_t GetSize() { return sizeof(VideoDecoder_Vp6); }
bool IsFormatSupported(uint32_t id) { return id == VIDEO_FORMAT_GUID_VP6; }
bool CreateInstance(void* memory, const VideoDecoderInitParams* params) {
    if (!memory || !params) return false;
    auto* d = new (memory) VideoDecoder_Vp6(params->colorSpaceFormat);
    // Init's own result: a decoder that did not start is no decoder.
    return d->Init(params->allocator, params->width, params->height);
}
constexpr VideoDecoderDesc kDesc{&GetSize, &IsFormatSupported, &CreateInstance};

Event gDecodeEvent{-1, "VP6 decode "};
Event gTransferEvent{-1, "VP6 transfer "};

void CopyRows(const uint8_t* from, uint32_t fromStride, uint8_t* to, uint32_t toStride, uint32_t width, uint32_t rows) {
    for (uint32_t r = 0; r < rows; ++r) std::memcpy(to + size_t(r) * toStride, from + size_t(r) * fromStride, width);
}
}  // namespace

const VideoDecoderDesc& VideoDecoder_Vp6::GetDecoderDesc() { return kDesc; }

bool VideoDecoder_Vp6::Init(Qe::Allocator::ICoreAllocator* allocator, uint32_t width, uint32_t height) {
    mAllocator = allocator;
    mWidth = width;
    mHeight = height;
    vp6::SetAllocator(allocator);
    if (vp6::Init() != vp6::kOk) return false;
    return vp6::StartDecoder(&mVp6Instance, width, height) == vp6::kOk;
}

void VideoDecoder_Vp6::Shutdown() {
    if (mVp6Instance) vp6::StopDecoder(&mVp6Instance);
    vp6::DeInit();
}

bool VideoDecoder_Vp6::Decode(const uint8_t* chunk, uint32_t chunkSize, int32_t frameNumber, VideoRenderable* r,
                              VideoRenderableCallback consumed) {
    mFrameNumber = frameNumber;
    if (!r) return false;
    if (chunkSize == 0) {  // a dropped frame: the previous picture again
        if (consumed) consumed(r);
        r->mFrameNumber = frameNumber;
        r->mIsReadyToRender = true;
        r->mDropFrameFlag = true;
        return true;
    }
    r->mDropFrameFlag = false;
    if (gEventLogger) gEventLogger->LogStart(&gDecodeEvent, frameNumber);
    const bool decoded = mVp6Instance && chunk &&
                         vp6::DecodeFrameToYUV(mVp6Instance, chunk, chunkSize, mWidth, mHeight) == vp6::kOk;
    if (gEventLogger) gEventLogger->LogStop(&gDecodeEvent, frameNumber);
    if (consumed) consumed(r);  // on every path: the stream chunk goes back
    if (!decoded) return false;

    vp6::YUVConfig c;
    if (vp6::GetYUVConfig(mVp6Instance, &c) != vp6::kOk) return false;
    // A renderable prepared for another size would be written past its buffers.
    if (r->mWidth != c.width || r->mHeight != c.height || !r->mData[0] ||
        (r->mNumBuffersUsed != 1 && (!r->mData[1] || !r->mData[2])))
        return false;
    const uint32_t yStride = c.yStride, uvStride = c.uvStride;
    const uint32_t yPlaneBytes = yStride * (c.height + 2 * vp6::kLumaBorder);
    const uint8_t* y = c.frameBuffer + vp6::kLumaBorder * yStride + vp6::kLumaBorder;
    const uint8_t* uPlane = c.frameBuffer + yPlaneBytes;
    const uint8_t* u = uPlane + vp6::kChromaBorder * uvStride + vp6::kChromaBorder;
    const uint8_t* v = u + yPlaneBytes / 4;
    if (gEventLogger) gEventLogger->LogStart(&gTransferEvent, frameNumber);
    TransferYUVBuffer(y, u, v, c.width, c.height, yStride, r);
    if (gEventLogger) gEventLogger->LogStop(&gTransferEvent, frameNumber);
    r->mFrameNumber = frameNumber;
    r->mIsReadyToRender = true;
    return true;
}

void VideoDecoder_Vp6::TransferYUVBuffer(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t width,
                                         uint32_t height, uint32_t yStride, VideoRenderable* r) {
    const bool three = r->mNumBuffersUsed != 1;
    uint8_t* dy = r->mData[0];
    uint8_t* du = three ? r->mData[1] : r->mData[0] + width * height;
    uint8_t* dv = three ? r->mData[2] : r->mData[0] + width * height * 5 / 4;
    const uint32_t cw = width / 2, ch = height / 2, cStride = yStride / 2;
    if (r->mFormat == COLORSPACEFORMAT_YV12) {
        CopyRows(y, yStride, dy, r->mStride[0], width, height);
        // One buffer packs the chroma planes at half the Y stride.
        CopyRows(u, cStride, du, three ? r->mStride[1] : r->mStride[0] / 2, cw, ch);
        CopyRows(v, cStride, dv, three ? r->mStride[2] : r->mStride[0] / 2, cw, ch);
    } else if (r->mFormat == COLORSPACEFORMAT_YV12_TILED) {
        WiiUntileMemcopy(y, dy, width, height, yStride);
        WiiUntileMemcopy(u, du, cw, ch, cStride);
        WiiUntileMemcopy(v, dv, cw, ch, cStride);
    }
    if (three) {
        r->mSize[0] = width * height;
        r->mSize[1] = r->mSize[2] = width * height / 4;
    } else {
        r->mSize[0] = width * height * 3 / 2;
    }
    r->mWidth = width;
    r->mHeight = height;
}

void VideoDecoder_Vp6::WiiUntileMemcopy(const uint8_t* source, uint8_t* destination, uint32_t width, uint32_t height,
                                        uint32_t sourceStride) {
    uint8_t* out = destination;
    for (uint32_t band = 0; band + 4 <= height; band += 4)
        for (uint32_t column = 0; column + 8 <= width; column += 8)
            for (uint32_t row = 0; row < 4; ++row) {
                std::memcpy(out, source + size_t(band + row) * sourceStride + column, 8);
                out += 8;
            }
}

}  // namespace zt::movie
