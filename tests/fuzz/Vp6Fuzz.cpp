// The VP6 decoder on outside bytes: bytes 0 and 1 give the picture's size in 8-pixel steps
// (8 to 256 by 8 to 256), byte 2 the renderable's format and buffer count; with its bit 2 clear
// the rest is one chunk, decoded twice, with it set the rest is chunks each after a 16-bit
// big-endian size (a key frame and the inter frames after it). Decode must answer, release each
// chunk exactly once, and write only the renderable's buffers (each a block of its own, so the
// sanitizers see a write past them).
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"
#include "tools/movie/PlayerSetup.h"
#include "zt/movie/VideoDecoder_Vp6.h"

namespace {
int gReleased = 0;
void Released(zt::movie::VideoRenderable*) { ++gReleased; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zt::movie;
    if (size < 3) return 0;
    const uint32_t w = 8 * (1 + data[0] % 32), h = 8 * (1 + data[1] % 32);
    const ColorSpaceFormat format = data[2] & 1 ? COLORSPACEFORMAT_YV12_TILED : COLORSPACEFORMAT_YV12;
    const uint32_t buffers = data[2] & 2 ? 1 : 3;
    const VideoDecoderDesc& desc = VideoDecoder_Vp6::GetDecoderDesc();
    std::vector<uint64_t> memory(desc.GetSize() / 8 + 1);
    const VideoDecoderInitParams params{nullptr, w, h, format};
    if (!desc.CreateInstance(memory.data(), &params)) std::abort();
    auto* decoder = reinterpret_cast<IVideoDecoder*>(memory.data());

    corvalo::tools::movie::HostRenderable host(w, h, format, buffers);
    VideoRenderable& r = host.r;
    auto decode = [&](const uint8_t* bytes, size_t n, int32_t frame) {
        // The chunk in a block of its own.
        std::unique_ptr<uint8_t[]> chunk(new uint8_t[n ? n : 1]);
        std::copy(bytes, bytes + n, chunk.get());
        gReleased = 0;
        const bool ok = decoder->Decode(chunk.get(), uint32_t(n), frame, &r, &Released);
        if (gReleased != 1) std::abort();
        if (ok != r.mIsReadyToRender && ok) std::abort();
        r.mIsReadyToRender = false;
    };
    if (!(data[2] & 4)) {
        for (int frame = 0; frame < 2; ++frame) decode(data + 3, size - 3, frame);
    } else {
        int32_t frame = 0;
        for (size_t at = 3; at + 2 <= size;) {
            const size_t n = std::min<size_t>(size_t(data[at]) << 8 | data[at + 1], size - at - 2);
            decode(data + at + 2, n, frame++);
            at += 2 + n;
        }
    }
    decoder->Shutdown();
    decoder->~IVideoDecoder();
    return 0;
}
