#include <cstring>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/gx/GX.h"
#include "platform/sc/SC.h"
#include "platform/vi/VI.h"
#include "vykrender/FontManager.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/ScreenGrab.h"
#include "vykrender/Deferred.h"
#include "vykrender/TextureMan.h"

template <> const char* dizov::SingletonHolder<Vyk::Render::cFontManager>::sName = "Vyk::Render::TheFontManager";
template <> const char* dizov::SingletonHolder<TextureMan>::sName = "TheTextureMan";

namespace Vyk::Render {

WiiGraphicsMan* GfxMan = nullptr;

void WiiGraphicsMan::GetRenderMode(GXRenderModeObj* out) {
    const bool progressive = SCGetProgressiveMode() == 1 && VIGetDTVStatus() == 1;
    switch (VIGetTvFormat()) {
    case VI_PAL:
        *out = SCGetEuRgb60Mode() == 1 ? (progressive ? GXEurgb60Hz480Prog : GXEurgb60Hz480IntDf) : GXPal528IntDf;
        break;
    case VI_EURGB60: *out = progressive ? GXEurgb60Hz480Prog : GXEurgb60Hz480IntDf; break;
    case VI_MPAL: *out = progressive ? GXMpal480Prog : GXMpal480IntDf; break;
    default: *out = progressive ? GXNtsc480Prog : GXNtsc480IntDf; break;
    }
}

namespace {

Qe::Allocator::ICoreAllocator* SystemAllocator() {
    return dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_System);
}

uint8_t Channel(float v) { return v <= 0.0f ? 0 : v >= 1.0f ? 255 : uint8_t(v * 255.0f + 0.5f); }

}  // namespace

void WiiGraphicsMan::Init() {
    mWideScreen = SCGetAspectRatio() == SC_ASPECT_RATIO_16x9;
    dizov::SingletonHolder<cFontManager>::Create(dizov::kMemCategory_System);
    if (!mFrameBuffers[0]) {
        GXRenderModeObj mode{};
        GetRenderMode(&mode);
        mFrameBufferSize = ((uint32_t(mode.fbWidth) + 15) & ~15u) * mode.xfbHeight * 2;
        for (void*& buffer : mFrameBuffers) buffer = SystemAllocator()->Alloc(mFrameBufferSize, "GraphicsMan XFB", 1, 32, 0);
    }
    mInitialised = true;
}

void WiiGraphicsMan::Purge() {
    for (void*& buffer : mFrameBuffers) {
        if (buffer) SystemAllocator()->Free(buffer, mFrameBufferSize);
        buffer = nullptr;
    }
}

void WiiGraphicsMan::SetClearColor(float r, float g, float b, float a) {
    mClear[0] = Channel(r);
    mClear[1] = Channel(g);
    mClear[2] = Channel(b);
    mClear[3] = Channel(a);
}

uint32_t WiiGraphicsMan::GetClearColor() const {
    return uint32_t(mClear[0]) << 24 | uint32_t(mClear[1]) << 16 | uint32_t(mClear[2]) << 8 | mClear[3];
}

void WiiGraphicsMan::BeginFrame(bool clear) {
    if (clear) GXSetCopyClear(GXColor{mClear[0], mClear[1], mClear[2], mClear[3]}, 0xFFFFFF);
}

void WiiGraphicsMan::EndFrame() {
    void* buffer = mFrameBuffers[mDrawIndex];
    if (!buffer || !mFrameBuffers[mDrawIndex ^ 1]) return;
    GXCopyDisp(buffer, GX_TRUE);
    GXDrawDone();
    VISetNextFrameBuffer(buffer);
    VIFlush();
    VIWaitForRetrace();
    mDrawIndex ^= 1;
    ++mFramesShown;
}

WiiGraphicsMan* GraphicsManCreate(const tGraphicsManParameters& params) {
    if (GfxMan) return GfxMan;
    void* p = ::operator new[](sizeof(WiiGraphicsMan), dizov::kMemCategory_System, "GraphicsMan", 1,
                               alignof(WiiGraphicsMan), 0);
    GfxMan = p ? new (p) WiiGraphicsMan(params) : nullptr;
    return GfxMan;
}

void cFontManager::Init(cVykAssetManager* assetManager, const void* vertexProgramState, const void* pixelProgram) {
    mAssetManager = assetManager;
    mVertexProgramState = vertexProgramState;
    mPixelProgram = pixelProgram;
}

void cFont::GetScale(float* x, float* y) const {
    *x = mScaleX;
    *y = mScaleY;
}

void cFont::SetScale(float x, float y) {
    mScaleX = x;
    mScaleY = y;
}

float cFont::TextExtent(const char* text) const { return text ? float(std::strlen(text)) * mScaleX * 0.5f : 0.0f; }

void cFont::Text(float x, float y, float z, const char* text) {
    mLast.x = x;
    mLast.y = y;
    mLast.z = z;
    std::strncpy(mLast.text, text ? text : "", sizeof mLast.text - 1);
    mLast.text[sizeof mLast.text - 1] = '\0';
    mLastColor = mColor;
    mLastScaleY = mScaleY;
    ++mDraws;
}

ScreenGrab::~ScreenGrab() { Release(); }

bool ScreenGrab::Init(uint32_t width, uint32_t height, uint32_t format, ScreenGrab* shared, bool allocate) {
    Release();
    mWidth = width;
    mHeight = height;
    mFormat = format;
    const uint32_t bytes = width * height * 2;
    if (shared && shared->mPixels && shared->mWidth * shared->mHeight * 2 >= bytes) {
        mPixels = shared->mPixels;
    } else if (allocate) {
        mPixels = dizov::XAllocator::Instance()
                      ->GetCoreAllocator(dizov::kMemCategory_Mem1Container_PostFX)
                      ->Alloc(bytes, "ScreenGrab", 1, 32, 0);
        mOwned = mPixels != nullptr;
    }
    return mPixels != nullptr;
}

void ScreenGrab::Update(uint32_t, uint32_t, bool, bool, uint32_t) {}

bool ScreenGrab::Capture() {
    if (!mPixels) return false;
    GXSetTexCopySrc(0, 0, uint16_t(mWidth), uint16_t(mHeight));
    GXSetTexCopyDst(uint16_t(mWidth), uint16_t(mHeight), GX_TF_RGB565, GX_FALSE);
    GXCopyTex(mPixels, GX_FALSE);
    GXDrawDone();
    ++mCaptures;
    return true;
}

void ScreenGrab::Release() {
    if (mOwned && mPixels)
        dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_Mem1Container_PostFX)->Free(mPixels, 0);
    mPixels = nullptr;
    mOwned = false;
}

}  // namespace Vyk::Render

namespace Vyk::Render::Deferred {

namespace {
ScreenGrab sRendererGrab;
void* sLayerBuffer = nullptr;
uint32_t sLayerBufferSize = 0;
}  // namespace

void DeferredMan::InitScreenGrabs() { sRendererGrab.Init(kGrabWidth, kGrabHeight, ScreenGrab::kFormatRGB565, nullptr, true); }
void DeferredMan::UnInitScreenGrabs() { sRendererGrab.Release(); }
ScreenGrab* DeferredMan::GetScreenGrab() { return &sRendererGrab; }

bool LayerMemory::InitBuffer(uint32_t bytes) {
    UninitBuffer();
    sLayerBuffer = SystemAllocator()->Alloc(bytes, "LayerMemory", 1, 32, 0);
    sLayerBufferSize = sLayerBuffer ? bytes : 0;
    m_cursor = 0;
    return sLayerBuffer != nullptr;
}

void LayerMemory::UninitBuffer() {
    if (sLayerBuffer) SystemAllocator()->Free(sLayerBuffer, sLayerBufferSize);
    sLayerBuffer = nullptr;
    sLayerBufferSize = 0;
    m_cursor = 0;
}

uint32_t LayerMemory::GetBufferSize() { return sLayerBufferSize; }

}  // namespace Vyk::Render::Deferred

namespace Vyk::RenderUtil {

namespace {
const tProgramState kFontVertexProgram{"font vertex program"};
const tProgramState kPixelProgram{"screen pixel program"};
bool sInitialised = false;
}  // namespace

const tProgramState* s_PixelProgram = nullptr;

void InitRenderUtil() {
    sInitialised = true;
    s_PixelProgram = &kPixelProgram;
}
void DeInitRenderUtil() {
    sInitialised = false;
    s_PixelProgram = nullptr;
}
bool IsRenderUtilInitialised() { return sInitialised; }

namespace {
uint32_t sSafeZoneCalls = 0;
}  // namespace

void RenderSafeZone() { ++sSafeZoneCalls; }
uint32_t GetSafeZoneCalls() { return sSafeZoneCalls; }

void RenderScreenSpaceQuad(float x0, float y0, float x1, float y1, uint32_t rgba, const GXTexObj* texture,
                           float screenWidth) {
    // Pixels to clip space with y down; depth -1 at the near plane, as the processor takes it.
    float projection[4][4] = {};
    projection[0][0] = 2.0f / screenWidth;
    projection[0][3] = -1.0f;
    projection[1][1] = -2.0f / 480.0f;
    projection[1][3] = 1.0f;
    projection[2][2] = -1.0f;
    projection[3][3] = 1.0f;
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    if (texture) {
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        GXLoadTexObj(texture, GX_TEXMAP0);
    }
    GXSetNumChans(1);
    GXSetNumTexGens(texture ? 1 : 0);
    GXSetNumTevStages(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    const GXColor colour{uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)};
    GXSetTevColor(GX_TEVREG0, colour);
    // Textured: texture times the colour; plain: the colour alone.
    if (texture) {
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_C0, GX_CC_ZERO);
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_A0, GX_CA_ZERO);
    } else {
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0);
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_A0);
    }
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevOrder(GX_TEVSTAGE0, texture ? GX_TEXCOORD0 : GX_TEXCOORD_NULL, texture ? GX_TEXMAP0 : GX_TEXMAP_NULL,
                  GX_COLOR_NULL);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(x0, y0, 0.0f);
    if (texture) GXTexCoord2f32(0, 0);
    GXPosition3f32(x1, y0, 0.0f);
    if (texture) GXTexCoord2f32(1, 0);
    GXPosition3f32(x1, y1, 0.0f);
    if (texture) GXTexCoord2f32(1, 1);
    GXPosition3f32(x0, y1, 0.0f);
    if (texture) GXTexCoord2f32(0, 1);
    GXEnd();
}
const tProgramState* GetFontVertexProgramState() { return sInitialised ? &kFontVertexProgram : nullptr; }

}  // namespace Vyk::RenderUtil

void TextureMan::Init(assman::cAssetRegistry* registry, const char* missingTextureName) {
    mRegistry = registry;
    mMissingTextureAssetID = missingTextureName ? assman::cAssetID(missingTextureName) : assman::cAssetID(0);
}
