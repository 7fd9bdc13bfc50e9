#include "code/movieplayer/VideoRenderer_Native.h"

#include <algorithm>

#include "TwMalloc/ICoreAllocator.h"
#include "platform/gx/GX.h"
#include "platform/mtx/MTX.h"
#include "platform/os/OSCache.h"
#include "renderengine_base/Device.h"
#include "thread/ThreadTypes.h"
#include "vykrender/GraphicsMan.h"

namespace Vyk::GameMoviePlayer {

namespace {
using zt::movie::VideoRenderable;

using renderengine::Device;

void CurrentFrame(uint16_t* width, uint16_t* height) {
    GXRenderModeObj mode{};
    Render::WiiGraphicsMan::GetRenderMode(&mode);
    *width = mode.fbWidth ? mode.fbWidth : 640;
    *height = mode.efbHeight ? mode.efbHeight : 480;
}

// Full-range YUV to RGB in the texture combiner: stage 0 reads U (map 1), stage 1 V (map 2),
// stage 2 adds Y (map 0), stage 3 moves green from the alpha lane.
void Yuv2RgbSetup(uint16_t fbWidth, uint16_t efbHeight) {
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    Mtx44 projection;
    C_MTXOrtho(projection, 0.0f, float(efbHeight), 0.0f, float(fbWidth), 0.0f, -1.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_FALSE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetColorUpdate(GX_TRUE);
    GXSetAlphaUpdate(GX_FALSE);
    GXSetDispCopyGamma(GX_GM_1_0);
    GXSetNumChans(0);
    GXSetNumTexGens(2);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumIndStages(0);
    GXSetNumTevStages(4);

    GXSetTevColorS10(GX_TEVREG0, GXColorS10{-90, 0, -114, 135});
    GXSetTevKColor(GX_KCOLOR0, GXColor{0, 0, 226, 88});
    GXSetTevKColor(GX_KCOLOR1, GXColor{179, 0, 0, 182});
    GXSetTevKColor(GX_KCOLOR2, GXColor{255, 0, 255, 128});

    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR_NULL);
    GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_KONST, GX_CC_TEXC, GX_CC_C0);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_KONST, GX_CA_TEXA, GX_CA_A0);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);

    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD1, GX_TEXMAP2, GX_COLOR_NULL);
    GXSetTevKColorSel(GX_TEVSTAGE1, GX_TEV_KCSEL_K1);
    GXSetTevKAlphaSel(GX_TEVSTAGE1, GX_TEV_KASEL_K1_A);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_KONST, GX_CC_TEXC, GX_CC_CPREV);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, GX_FALSE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_KONST, GX_CA_TEXA, GX_CA_APREV);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);

    GXSetTevOrder(GX_TEVSTAGE2, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE2, GX_CC_TEXC, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    GXSetTevColorOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE2, GX_CA_TEXA, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevAlphaOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);

    GXSetTevOrder(GX_TEVSTAGE3, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevKColorSel(GX_TEVSTAGE3, GX_TEV_KCSEL_K2);
    GXSetTevColorIn(GX_TEVSTAGE3, GX_CC_APREV, GX_CC_CPREV, GX_CC_KONST, GX_CC_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE3, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE3, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevAlphaOp(GX_TEVSTAGE3, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
}

void LoadPlane(GXTexObj* obj, const void* plane, uint32_t width, uint32_t height, GXTexMapID map) {
    GXInitTexObj(obj, plane, uint16_t(width), uint16_t(height), GX_TF_I8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(obj, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(obj, map);
}

void Yuv2RgbDraw(int16_t x, int16_t y, int16_t w, int16_t h, const VideoRenderable& r) {
    GXTexObj planes[3];
    LoadPlane(&planes[0], r.mData[0], r.mWidth, r.mHeight, GX_TEXMAP0);
    LoadPlane(&planes[1], r.mData[1], r.mWidth / 2, r.mHeight / 2, GX_TEXMAP1);
    LoadPlane(&planes[2], r.mData[2], r.mWidth / 2, r.mHeight / 2, GX_TEXMAP2);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_POS, GX_POS_XYZ, GX_S16, 0);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_TEX0, GX_TEX_ST, GX_S16, 0);
    const int16_t top = r.mFlipFlag ? 1 : 0;
    const int16_t bottom = int16_t(1 - top);
    GXBegin(GX_QUADS, GX_VTXFMT7, 4);
    GXPosition3s16(x, y, 0);
    GXTexCoord2s16(0, top);
    GXPosition3s16(int16_t(x + w), y, 0);
    GXTexCoord2s16(1, top);
    GXPosition3s16(int16_t(x + w), int16_t(y + h), 0);
    GXTexCoord2s16(1, bottom);
    GXPosition3s16(x, int16_t(y + h), 0);
    GXTexCoord2s16(0, bottom);
    GXEnd();
}

}  // namespace

bool VideoRenderer_Native::Init(Qe::Allocator::ICoreAllocator* allocator, uint32_t width, uint32_t height) {
    mAllocator = allocator;
    mWidth = width;
    mHeight = height;
    mLastRenderable = nullptr;
    mGPUFence = Device::TokenGetCurrent();
    Device::TokenSendNew();
    mScaleX = mScaleY = 1.0f;
    if (width > 640 || height > 480) mScaleX = mScaleY = std::min(kScreenWidth / float(width), kScreenHeight / float(height));
    mPositionX = (kScreenWidth - float(width) * mScaleX) * 0.5f;
    mPositionY = (kScreenHeight - float(height) * mScaleY) * 0.5f;
    return true;
}

void VideoRenderer_Native::ReleaseLast() {
    if (mLastRenderable && mReleaseFunc) mReleaseFunc(mLastRenderable, mReleaseFuncContext);
}

void VideoRenderer_Native::Shutdown() {
    ReleaseLast();
    mLastRenderable = nullptr;
}

void VideoRenderer_Native::Render(VideoRenderable* renderable) {
    if (!renderable || !renderable->mData[0] || !renderable->mData[1] || !renderable->mData[2]) return;
    const uint32_t lumaBytes = renderable->mWidth * renderable->mHeight;
    DCFlushRange(renderable->mData[0], lumaBytes);
    DCFlushRange(renderable->mData[1], lumaBytes / 4);
    DCFlushRange(renderable->mData[2], lumaBytes / 4);
    uint16_t fbWidth = 0;
    uint16_t efbHeight = 0;
    CurrentFrame(&fbWidth, &efbHeight);

    // The previous picture's planes must be out of the processor before it may be recycled. The
    // wait is bounded so a processor that never reports cannot hang the game.
    if (mGPUFence == Device::TokenGetCurrent()) Device::TokenSendNew();
    for (uint32_t polls = 0; !Device::TokenQueryDone(mGPUFence) && polls < 100000; ++polls) Qe::Thread::ThreadSleep(0);

    Yuv2RgbSetup(fbWidth, efbHeight);
    Yuv2RgbDraw(int16_t(GetPositionX()), int16_t(GetPositionY()), int16_t(float(mWidth) * mScaleX),
                int16_t(float(mHeight) * mScaleY), *renderable);
    mGPUFence = Device::TokenGetCurrent();
    Device::TokenSendNew();
    ReleaseLast();
    mLastRenderable = renderable;
}

bool VideoRenderableOperations_Native::Prepare(VideoRenderable* r, uint32_t width, uint32_t height,
                                               zt::movie::ColorSpaceFormat format, uint32_t numBuffers) {
    if (!mAllocator || width == 0 || height == 0 || numBuffers == 0 || numBuffers > 3) return false;
    const uint32_t bytes = width * height * 3 / 2;
    auto* buffer = static_cast<uint8_t*>(mAllocator->Alloc(bytes, "Renderable YUV buffer", 0, 32));
    if (!buffer) return false;
    r->mNumBuffersUsed = numBuffers;
    r->mData[0] = buffer;
    r->mData[1] = buffer + width * height;
    r->mData[2] = buffer + width * height * 5 / 4;
    r->mStride[0] = width;
    r->mStride[1] = r->mStride[2] = width / 2;
    uint32_t sizes[3] = {};
    VideoRenderable::GetDataBufSizes(width, height, format, numBuffers, sizes);
    for (uint32_t i = 0; i < 3; ++i) r->mSize[i] = i < numBuffers ? sizes[i] : 0;
    r->mWidth = width;
    r->mHeight = height;
    r->mFormat = format;
    return true;
}

void VideoRenderableOperations_Native::Release(VideoRenderable* r) {
    if (r->mData[0] && mAllocator) mAllocator->Free(r->mData[0]);
    for (uint32_t i = 0; i < 3; ++i) {
        r->mData[i] = nullptr;
        r->mSize[i] = 0;
        r->mStride[i] = 0;
        r->mContext[i] = nullptr;
    }
    r->mWidth = r->mHeight = 0;
    r->mFormat = zt::movie::COLORSPACEFORMAT_INVALID;
}

}  // namespace Vyk::GameMoviePlayer
