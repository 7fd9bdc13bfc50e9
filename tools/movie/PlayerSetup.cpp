#include "tools/movie/PlayerSetup.h"

#include "zt/movie/ContainerParser_AVI.h"
#include "ztfilesystem/Stream.h"

namespace corvalo::tools::movie {

using namespace zt::movie;

void InstallPlayerTaps(zt::core::filesys::TapStruct* taps[kPlayerTaps], bool avi, IContainerParser::FilterContext* filter) {
    using F = zt::core::filesys::StreamFilterFunction;
    static constexpr F kChunked[kPlayerTaps] = {
        &ContainerParser_QeChunk::HeaderFilterFunc,   &ContainerParser_QeChunk::SubtitleHeaderFilterFunc,
        &ContainerParser_QeChunk::VideoFilterFunc,    &ContainerParser_QeChunk::AudioFilterFunc,
        &ContainerParser_QeChunk::SubtitleFilterFunc, &ContainerParser_QeChunk::DataFilterFunc,
        &ContainerParser_QeChunk::NULLFilterFunc};
    static constexpr F kAvi[kPlayerTaps] = {&ContainerParser_AVI::HeaderFilterFunc, nullptr,
                                            &ContainerParser_AVI::VideoFilterFunc,  &ContainerParser_AVI::AudioFilterFunc,
                                            nullptr,                                nullptr,
                                            &ContainerParser_AVI::NULLFilterFunc};
    for (int i = 1; i < kPlayerTaps; ++i) taps[i] = taps[0]->CreateTap();
    for (int i = 0; i < kPlayerTaps; ++i)
        if (const F fn = avi ? kAvi[i] : kChunked[i]) taps[0]->SetFilter(taps[i]->TapNum(), fn, filter);
}

HostRenderable::HostRenderable(uint32_t width, uint32_t height, ColorSpaceFormat format, uint32_t buffers,
                               uint8_t fill) {
    uint32_t sizes[3] = {};
    VideoRenderable::GetDataBufSizes(width, height, format, buffers, sizes);
    for (int i = 0; i < 3; ++i) {
        planes[i].assign(sizes[i], fill);
        r.mData[i] = sizes[i] ? planes[i].data() : nullptr;
    }
    r.mStride[0] = width;
    r.mStride[1] = r.mStride[2] = width / 2;
    r.mWidth = width;
    r.mHeight = height;
    r.mFormat = format;
    r.mNumBuffersUsed = buffers;
}

bool HostRenderableOperations::Prepare(VideoRenderable* r, uint32_t width, uint32_t height, ColorSpaceFormat format,
                                       uint32_t) {
    const size_t luma = size_t(width) * height;
    auto* block = new uint8_t[luma * 3 / 2]();
    r->mData[0] = block;
    r->mData[1] = block + luma;
    r->mData[2] = block + luma * 5 / 4;
    r->mStride[0] = width;
    r->mStride[1] = r->mStride[2] = width / 2;
    r->mNumBuffersUsed = 3;
    r->mWidth = width;
    r->mHeight = height;
    r->mFormat = format;
    ++live;
    return true;
}

void HostRenderableOperations::Release(VideoRenderable* r) {
    delete[] r->mData[0];
    r->mData[0] = r->mData[1] = r->mData[2] = nullptr;
    --live;
}

bool HostVideoRenderer::Init(Qe::Allocator::ICoreAllocator*, uint32_t width, uint32_t height) {
    Sized(width, height);
    return true;
}

void HostVideoRenderer::Shutdown() {
    if (mLast && mRelease) mRelease(mLast, mContext);
    mLast = nullptr;
}

void HostVideoRenderer::Render(VideoRenderable* r) {
    Shown(r);
    if (mLast && mRelease) mRelease(mLast, mContext);
    mLast = r;
}

}  // namespace corvalo::tools::movie
