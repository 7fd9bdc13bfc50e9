#pragma once
// The game's five fonts, by font id, loaded through the game asset manager from
// "data/fe/fonts/", and the names the UI movies use for them. Id 1 is served by the font of id 2.

#include <cstdint>

#include "dizov/SingletonHolder.h"
#include "vykrender/Font.h"

class cVykAssetManager;

namespace Vyk::Render {

struct tFontFileMapping {
    const char* fileName;
    const char* flashName;  // the UI movies' font name
    float scaleX, scaleY;   // the font's base scale
    float offsetX, offsetY;
    float scaleLineHeight;  // for the UI text layout
};

class cFontManager {
public:
    static constexpr int32_t kNumFonts = 5;
    static const tFontFileMapping m_fileMapping[kNumFonts];

    cFontManager() = default;
    ~cFontManager() { UnloadAll(); }
    cFontManager(const cFontManager&) = delete;
    cFontManager& operator=(const cFontManager&) = delete;

    void Init(cVykAssetManager* assets, const renderengine::VertexProgramState* state,
              const renderengine::ProgramBuffer* pixelProgram);  // empties the slots, loads font 0
    void LoadAll();                                   // fonts 0 to 4 (id 1 shares slot 2)
    void UnloadAll();                                 // every font destroyed
    cFont* GetFont(int32_t id);                       // loaded on first use; null for ids outside 0-4
    cFont* GetFontByOvoName(const char* name);        // ignoring case; font 0 for an unknown name
    int32_t GetFontID(const cFont* font) const;       // 0 when no slot holds it
    const tFontFileMapping& GetFontFileMapping(const cFont* font) const { return m_fileMapping[GetFontID(font)]; }

    cVykAssetManager* GetAssetManager() const { return m_pAssetManager; }
    cFont* GetDebugFont() const { return m_debugFont; }
    bool IsLoaded(int32_t slot) const { return slot >= 0 && slot < kNumFonts && m_fonts[slot]; }

private:
    cFont* m_fonts[kNumFonts] = {};
    cFont* m_debugFont = nullptr;
    cVykAssetManager* m_pAssetManager = nullptr;
    const renderengine::VertexProgramState* m_pVertexProgramState = nullptr;
    const renderengine::ProgramBuffer* m_pPixelProgramBuffer = nullptr;
};

}  // namespace Vyk::Render

template <> const char* dizov::SingletonHolder<Vyk::Render::cFontManager>::sName;
