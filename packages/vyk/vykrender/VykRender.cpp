#include <cstring>

#include "vykrender/FontManager.h"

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
