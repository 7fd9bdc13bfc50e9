#pragma once
// What the movie player sets up around the library's parts, for the tools, tests, fuzz targets
// and benchmarks that run them without a player: the stream's taps with the player's filters in
// its order, and a renderable over host buffers as the renderable operations prepare one.

#include <cstdint>
#include <vector>

#include "zt/movie/ContainerParser.h"
#include "zt/movie/MovieComponents.h"

namespace zt::core::filesys {
struct TapStruct;
}

namespace corvalo::tools::movie {

enum PlayerTap { kHeaderTap, kSubtitleHeaderTap, kVideoTap, kAudioTap, kSubtitleTap, kDataTap, kDiscardTap, kPlayerTaps };

// taps[0] is the stream's own tap; the others are created. The AVI parser has no subtitle or data
// filters, so those taps stay empty with it.
void InstallPlayerTaps(zt::core::filesys::TapStruct* taps[kPlayerTaps], bool avi,
                       zt::movie::IContainerParser::FilterContext* filter);

// Plain planes of the format's buffer sizes (strides width and width / 2), each its own block,
// filled with `fill`.
struct HostRenderable {
    HostRenderable(uint32_t width, uint32_t height, zt::movie::ColorSpaceFormat format, uint32_t buffers,
                   uint8_t fill = 0);
    zt::movie::VideoRenderable r;
    std::vector<uint8_t> planes[3];
};

}  // namespace corvalo::tools::movie
