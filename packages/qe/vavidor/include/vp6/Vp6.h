#pragma once
// The VP6 decoder library behind the movie library's video decoder: initialise, start a
// decoder for a size, decode a frame to YUV, read the YUV configuration, stop, de-initialise.
// The bitstream itself is decoded by libavcodec ("vp6", one decoder context per instance, one
// frame per packet): key and inter frames, golden frames, versions 6 to 8, both profiles.
//
// Memory: the instance, its packet buffer, its frame buffer and a pool of picture buffers that
// libavcodec decodes into come through vp6::Alloc, from the allocator the movie library set, once
// when the instance starts. libavcodec's own context and tables use its allocator.
//
// The frame buffer: the Y plane with a 48-pixel border on every side (row stride width + 96),
// then the U and V planes with 24-pixel borders (stride (width + 96) / 2), V a quarter of the
// Y plane's size after U. Pictures are stored upside down (the picture's top row last).

#include <cstddef>
#include <cstdint>

namespace Qe::Allocator {
class ICoreAllocator;
}

namespace vp6 {

inline constexpr uint32_t kLumaBorder = 48;
inline constexpr uint32_t kChromaBorder = 24;
inline constexpr uint32_t kMaxSide = 4080;  // 255 macroblocks: the head holds counts in a byte

enum Result : int32_t {
    kOk = 0,
    kBadArgument = -1,
    kNoMemory = -2,
    kUnsupported = -3,  // a version or a codec feature this decoder does not read
    kCorrupt = -4,      // a head that does not match the instance, or a frame the codec refused
};

void SetAllocator(Qe::Allocator::ICoreAllocator* allocator);  // null: malloc and free
void* Alloc(size_t size);  // tag "VP6", flags 1
void Free(void* block);

struct YUVConfig {
    uint32_t width = 0, height = 0;  // the picture
    uint32_t yStride = 0, uvStride = 0;
    uint8_t* frameBuffer = nullptr;  // start of the bordered Y plane
};

struct Instance;

Result Init();
Result DeInit();
Result StartDecoder(Instance** instance, uint32_t width, uint32_t height);
Result StopDecoder(Instance** instance);
Result DecodeFrameToYUV(Instance* instance, const uint8_t* data, uint32_t size, uint32_t width, uint32_t height);
Result GetYUVConfig(Instance* instance, YUVConfig* config);

}  // namespace vp6
