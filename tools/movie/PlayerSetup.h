#pragma once
// What the movie player sets up around the library's parts, for the tools, tests, fuzz targets
// and benchmarks that run them without a player: the stream's taps with the player's filters in
// its order, and a renderable over host buffers as the renderable operations prepare one.

#include <cstdint>
#include <vector>

#include "zt/movie/ContainerParser.h"
#include "TwMalloc/ICoreAllocator.h"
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

// The renderable operations of a player run on the host: one block of the three planes per
// renderable (strides width and width / 2); `live` counts the blocks not yet released.
class HostRenderableOperations : public zt::movie::IVideoRenderableOperations {
public:
    bool Prepare(zt::movie::VideoRenderable* r, uint32_t width, uint32_t height, zt::movie::ColorSpaceFormat format,
                 uint32_t numBuffers) override;
    void Init(Qe::Allocator::ICoreAllocator*) override {}
    void Shutdown() override {}
    void Release(zt::movie::VideoRenderable* r) override;
    void PreModify(zt::movie::VideoRenderable*) override {}
    void PostModify(zt::movie::VideoRenderable*) override {}
    int live = 0;
};

// A video renderer that draws nothing: it hands each renderable to Shown, and gives the one
// before back to the player, as a renderer does once the next picture is up.
class HostVideoRenderer : public zt::movie::IVideoRenderer {
public:
    bool Init(Qe::Allocator::ICoreAllocator*, uint32_t width, uint32_t height) override;
    void Shutdown() override;
    uint32_t GetNumberOfVideoBuffers(zt::movie::ColorSpaceFormat) override { return 3; }
    float GetRenderingDelay() override { return 0.0f; }
    void SetReleaseRenderableCallback(ReleaseCallback callback, void* context) override {
        mRelease = callback;
        mContext = context;
    }
    void SetPositionX(float) override {}
    void SetPositionY(float) override {}
    void SetPositionZ(float) override {}
    float GetPositionX() override { return 0.0f; }
    float GetPositionY() override { return 0.0f; }
    float GetPositionZ() override { return 0.0f; }
    void SetScaleX(float) override {}
    void SetScaleY(float) override {}
    float GetScaleX() override { return 1.0f; }
    float GetScaleY() override { return 1.0f; }
    void Render(zt::movie::VideoRenderable* r) override;

protected:
    virtual void Sized(uint32_t, uint32_t) {}
    virtual void Shown(zt::movie::VideoRenderable*) {}

private:
    zt::movie::VideoRenderable* mLast = nullptr;
    ReleaseCallback mRelease = nullptr;
    void* mContext = nullptr;
};

}  // namespace corvalo::tools::movie
