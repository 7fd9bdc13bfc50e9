#include <cstring>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/gx/GX.h"
#include "platform/os/OSCache.h"
#include "platform/os/OSReport.h"
#include "renderengine_base/Device.h"
#include "platform/sc/SC.h"
#include "platform/vi/VI.h"
#include "vykrender/FontManager.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/ScreenGrab.h"

template <> const char* dizov::SingletonHolder<Vyk::Render::cFontManager>::sName = "Vyk::Render::TheFontManager";

namespace Vyk::Render {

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

}  // namespace Vyk::Render

namespace Vyk::RenderUtil {

namespace {
const tProgramState kFontVertexProgram{"font vertex program"};
const tProgramState kPixelProgram{"screen pixel program"};
bool sInitialised = false;
constexpr uint32_t kCheckerSize = 64;
}  // namespace

const tProgramState* s_PixelProgram = nullptr;
renderengine::Texture* s_pTexture = nullptr;
zt::Resource s_texResource;
renderengine::SamplerState* s_pSamplerState = nullptr;
zt::Resource s_samplerResource;

bool CreateTexture(renderengine::Texture** out, zt::Resource* resource, uint32_t width, uint32_t height,
                   uint32_t format, bool renderTarget) {
    using renderengine::Texture;
    Texture::Parameters p;
    p.type = Texture::TYPE_2D;
    p.format = format;
    p.flags = renderTarget ? Texture::FLAG_INVALIDATE : 0;
    p.width = width;
    p.height = height;
    p.mipLevels = 1;
    *resource = renderengine::AllocateRenderResource(Texture::GetResourceDescriptor(p));
    *out = Texture::Initialize(*resource, p);
    if (!*out) {
        renderengine::FreeRenderResource(*resource);
        *resource = zt::Resource();
        return false;
    }
    if (format == renderengine::PIXELFORMAT_I8 || format == renderengine::PIXELFORMAT_Z8) return true;
    // Checkerboard of whole 32-byte tiles: set where tile column + tile row is odd.
    const uint32_t bpp = renderengine::BitsPerPixel(format);
    const uint32_t tileW = bpp == 4 ? 8 : bpp == 8 ? 8 : 4, tileH = bpp == 4 ? 8 : 4;
    const uint32_t cols = (width + tileW - 1) / tileW, rows = (height + tileH - 1) / tileH;
    const uint32_t tileBytes = bpp == 32 ? 64 : 32;  // RGBA8 tiles are two 32-byte halves
    uint8_t* px = (*out)->GetPixelData();
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < cols; ++c)
            std::memset(px + (size_t(r) * cols + c) * tileBytes, ((r + c) & 1) ? 0xFF : 0x00, tileBytes);
    DCFlushRange(px, rows * cols * tileBytes);
    return true;
}

bool CreateSampler(renderengine::SamplerState** out, zt::Resource* resource, uint32_t mipFilter, uint32_t minFilter,
                   uint32_t magFilter, uint32_t addressU, uint32_t addressV, int32_t minMip, int32_t maxMip) {
    using renderengine::SamplerState;
    SamplerState::Parameters p{};
    p.addressU = addressU, p.addressV = addressV;
    p.minFilter = minFilter, p.magFilter = magFilter, p.mipFilter = mipFilter;
    p.minMipLevel = float(minMip), p.maxMipLevel = float(maxMip), p.mipMapLodBias = 0.0f;
    p.biasClamp = 0, p.doEdgeLod = 0, p.maxAnisotropy = 0;
    *resource = renderengine::AllocateRenderResource(SamplerState::GetResourceDescriptor(p));
    *out = SamplerState::Initialize(*resource, p);
    if (!*out) {
        renderengine::FreeRenderResource(*resource);
        *resource = zt::Resource();
        return false;
    }
    return true;
}

void InitRenderUtil() {
    if (!s_pTexture && !CreateTexture(&s_pTexture, &s_texResource, kCheckerSize, kCheckerSize,
                                      renderengine::PIXELFORMAT_RGB565, false))
        OSReport("RenderUtil: no memory for the default texture\n");
    if (!s_pSamplerState &&
        !CreateSampler(&s_pSamplerState, &s_samplerResource, renderengine::FILTERMODE_LINEAR,
                       renderengine::FILTERMODE_LINEAR, renderengine::FILTERMODE_LINEAR, GX_REPEAT, GX_REPEAT, 0, 0))
        OSReport("RenderUtil: no memory for the default sampler\n");
    sInitialised = true;
    s_PixelProgram = &kPixelProgram;
}
void DeInitRenderUtil() {
    if (s_pTexture) s_pTexture->Release();
    renderengine::FreeRenderResource(s_texResource);
    renderengine::FreeRenderResource(s_samplerResource);
    s_texResource = s_samplerResource = zt::Resource();
    s_pTexture = nullptr;
    s_pSamplerState = nullptr;
    sInitialised = false;
    s_PixelProgram = nullptr;
}
bool IsRenderUtilInitialised() { return sInitialised; }

namespace {
uint32_t sSafeZoneCalls = 0;
}  // namespace

void RenderSafeZone() { ++sSafeZoneCalls; }
uint32_t GetSafeZoneCalls() { return sSafeZoneCalls; }

const tProgramState* GetFontVertexProgramState() { return sInitialised ? &kFontVertexProgram : nullptr; }

}  // namespace Vyk::RenderUtil
