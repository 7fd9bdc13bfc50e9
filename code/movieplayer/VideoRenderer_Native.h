#pragma once
// The game's movie picture path: every renderable gets one buffer holding its three 8-bit planes,
// and the renderer draws a renderable as one quad on the graphics processor, turning YUV into RGB
// in four texture-combiner stages, centred in a 640 x 480 frame (larger pictures scaled down to
// fit). A renderable goes back to the player only once the next picture is drawn and the
// processor has passed the previous draw's token.

#include <cstdint>

#include "zt/movie/MovieComponents.h"

namespace Vyk::GameMoviePlayer {

class VideoRenderer_Native : public zt::movie::IVideoRenderer {
public:
    static constexpr float kScreenWidth = 640.0f;
    static constexpr float kScreenHeight = 480.0f;

    bool Init(Qe::Allocator::ICoreAllocator* allocator, uint32_t width, uint32_t height) override;
    void Shutdown() override;
    uint32_t GetNumberOfVideoBuffers(zt::movie::ColorSpaceFormat) override { return 3; }
    float GetRenderingDelay() override { return 0.0f; }
    void SetReleaseRenderableCallback(ReleaseCallback callback, void* context) override {
        mReleaseFunc = callback;
        mReleaseFuncContext = context;
    }
    void SetPositionX(float x) override { mPositionX = x; }
    void SetPositionY(float y) override { mPositionY = y; }
    void SetPositionZ(float z) override { mPositionZ = z; }
    float GetPositionX() override { return mPositionX; }
    float GetPositionY() override { return mPositionY; }
    float GetPositionZ() override { return mPositionZ; }
    void SetScaleX(float x) override { mScaleX = x; }
    void SetScaleY(float y) override { mScaleY = y; }
    float GetScaleX() override { return mScaleX; }
    float GetScaleY() override { return mScaleY; }
    void Render(zt::movie::VideoRenderable* renderable) override;

    zt::movie::VideoRenderable* GetLastRenderable() const { return mLastRenderable; }

private:
    void ReleaseLast();

    Qe::Allocator::ICoreAllocator* mAllocator = nullptr;
    zt::movie::VideoRenderable* mLastRenderable = nullptr;
    ReleaseCallback mReleaseFunc = nullptr;
    void* mReleaseFuncContext = nullptr;
    float mPositionX = 0.0f;
    float mPositionY = 0.0f;
    float mPositionZ = 1.0f;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint16_t mGPUFence = 0;
};

class VideoRenderableOperations_Native : public zt::movie::IVideoRenderableOperations {
public:
    bool Prepare(zt::movie::VideoRenderable* renderable, uint32_t width, uint32_t height,
                 zt::movie::ColorSpaceFormat format, uint32_t numBuffers) override;
    void Init(Qe::Allocator::ICoreAllocator* allocator) override { mAllocator = allocator; }
    void Shutdown() override {}
    void Release(zt::movie::VideoRenderable* renderable) override;
    void PreModify(zt::movie::VideoRenderable*) override {}
    void PostModify(zt::movie::VideoRenderable*) override {}

private:
    Qe::Allocator::ICoreAllocator* mAllocator = nullptr;
};

}  // namespace Vyk::GameMoviePlayer
