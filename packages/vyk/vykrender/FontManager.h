#pragma once
// The font manager: the fonts the user interface draws with, loaded through the game asset
// manager. No font data exists yet: while loaded, every name answers one placeholder font that
// measures each character as half its height wide and keeps the last text it was asked to draw.

#include <cstdint>

#include "dizov/SingletonHolder.h"
#include "dizov/tRGBA.h"

class cVykAssetManager;

namespace Vyk::Render {

class cFont {
public:
    struct tDrawn {
        float x, y, z;
        char text[128];  // cut to 127 characters
    };

    void GetScale(float* x, float* y) const;
    void SetScale(float x, float y);
    const dizov::tRGBA& GetColor() const { return mColor; }
    void SetColor(const dizov::tRGBA& color) { mColor = color; }
    float TextExtent(const char* text) const;  // width in pixels at the current scale
    void Text(float x, float y, float z, const char* text);

    const tDrawn& GetLastDrawn() const { return mLast; }
    uint32_t GetDrawCount() const { return mDraws; }
    const dizov::tRGBA& GetLastDrawnColor() const { return mLastColor; }
    float GetLastDrawnScaleY() const { return mLastScaleY; }

private:
    float mScaleX = 1.0f, mScaleY = 1.0f;
    dizov::tRGBA mColor;
    tDrawn mLast{};
    dizov::tRGBA mLastColor;
    float mLastScaleY = 0.0f;
    uint32_t mDraws = 0;
};

class cFontManager {
public:
    void Init(cVykAssetManager* assetManager, const void* vertexProgramState, const void* pixelProgram);
    void LoadAll() { mLoaded = true; }
    void UnloadAll() { mLoaded = false; }
    cFont* GetFontByOvoName(const char*) { return mLoaded ? &mPlaceholder : nullptr; }

    cVykAssetManager* GetAssetManager() const { return mAssetManager; }
    bool IsLoaded() const { return mLoaded; }

private:
    cVykAssetManager* mAssetManager = nullptr;
    const void* mVertexProgramState = nullptr;
    const void* mPixelProgram = nullptr;
    bool mLoaded = false;
    cFont mPlaceholder;
};

}  // namespace Vyk::Render

template <> const char* dizov::SingletonHolder<Vyk::Render::cFontManager>::sName;
