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
#include "vykrender/ScreenGrab.h"
#include "vykrender/Deferred.h"
#include "vykrender/TextureMan.h"

template <> const char* dizov::SingletonHolder<Vyk::Render::cFontManager>::sName = "Vyk::Render::TheFontManager";
template <> const char* dizov::SingletonHolder<TextureMan>::sName = "TheTextureMan";

namespace Vyk::Render {

namespace {

Qe::Allocator::ICoreAllocator* SystemAllocator() {
    return dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_System);
}

}  // namespace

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

namespace Vyk::Render::Deferred {

namespace {
void* sLayerBuffer = nullptr;
uint32_t sLayerBufferSize = 0;
}  // namespace

ScreenGrab DeferredMan::s_DepthScreenGrabFull;

void DeferredMan::InitScreenGrabs() {
    s_DepthScreenGrabFull.Init(kGrabWidth, kGrabHeight, renderengine::PIXELFORMAT_Z16, nullptr, true);
}
void DeferredMan::UnInitScreenGrabs() { s_DepthScreenGrabFull.Release(); }
ScreenGrab* DeferredMan::GetScreenGrab() { return &s_DepthScreenGrabFull; }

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

void TextureMan::Init(assman::cAssetRegistry* registry, const char* missingTextureName) {
    mRegistry = registry;
    mMissingTextureAssetID = missingTextureName ? assman::cAssetID(missingTextureName) : assman::cAssetID(0);
}
