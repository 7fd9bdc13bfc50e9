#pragma once
// The font manager: the fonts the user interface draws with, loaded through the game asset
// manager. No font data exists yet, so LoadAll finds none and GetFontByOvoName answers null.

#include <cstdint>

#include "dizov/SingletonHolder.h"

class cVykAssetManager;

namespace Vyk::Render {

class cFont;

class cFontManager {
public:
    void Init(cVykAssetManager* assetManager, const void* vertexProgramState, const void* pixelProgram);
    void LoadAll() { mLoaded = true; }
    void UnloadAll() { mLoaded = false; }
    cFont* GetFontByOvoName(const char*) { return nullptr; }

    cVykAssetManager* GetAssetManager() const { return mAssetManager; }
    bool IsLoaded() const { return mLoaded; }

private:
    cVykAssetManager* mAssetManager = nullptr;
    const void* mVertexProgramState = nullptr;
    const void* mPixelProgram = nullptr;
    bool mLoaded = false;
};

}  // namespace Vyk::Render

template <> const char* dizov::SingletonHolder<Vyk::Render::cFontManager>::sName;
