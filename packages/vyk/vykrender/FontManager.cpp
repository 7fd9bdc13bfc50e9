#include "vykrender/FontManager.h"

#include <cctype>

#include "dizov/XAllocator.h"

template <> const char* dizov::SingletonHolder<Vyk::Render::cFontManager>::sName = "Vyk::Render::TheFontManager";

namespace Vyk::Render {

namespace {
bool SameIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(uint8_t(*a)) != std::tolower(uint8_t(*b))) return false;
    return *a == *b;
}
}  // namespace

const tFontFileMapping cFontManager::m_fileMapping[kNumFonts] = {
    {"tradebld", "NOT FOR USE IN OVO", 0.03625f, 0.03625f, 3.0f, 0.33f, 1.5f},
    {"FloodStd", "Flood Std", 0.03635f, 0.03635f, 0.0f, 0.25f, 1.5f},
    {"TempoStd-HeavyCondensed", "Tempo Std Heavy Condensed", 0.06525f, 0.06525f, 3.0f, 0.33f, 1.5f},
    {"CopalStd-Outline", "Copal Std Outline", 0.0736f, 0.0736f, 2.0f, 0.2f, 1.0f},
    {"CopalStd-Solid", "Copal Std Solid", 0.0745f, 0.0745f, 2.0f, 0.2f, 1.0f},
};

void cFontManager::Init(cVykAssetManager* assets, const renderengine::VertexProgramState* state,
                        const renderengine::ProgramBuffer* pixelProgram) {
    m_pAssetManager = assets;
    m_pVertexProgramState = state;
    m_pPixelProgramBuffer = pixelProgram;
    UnloadAll();
    m_debugFont = GetFont(0);
}

void cFontManager::LoadAll() {
    for (int32_t id = 0; id < kNumFonts; ++id) GetFont(id);
}

void cFontManager::UnloadAll() {
    for (cFont*& font : m_fonts) {
        dizov::Delete(font);
        font = nullptr;
    }
    m_debugFont = nullptr;
}

cFont* cFontManager::GetFont(int32_t id) {
    if (id < 0 || id >= kNumFonts) return nullptr;
    const int32_t slot = id == 1 ? 2 : id;
    if (!m_fonts[slot]) {
        cFont* font = new (dizov::kMemCategory_FE, "cFont", 0) cFont;
        if (!font) return nullptr;
        font->Init(m_pAssetManager, m_pVertexProgramState, m_pPixelProgramBuffer);
        const tFontFileMapping& row = m_fileMapping[slot];
        font->LoadFont(row.fileName);
        font->SetBaseScale({row.scaleX, row.scaleY});
        m_fonts[slot] = font;
    }
    return m_fonts[slot];
}

cFont* cFontManager::GetFontByOvoName(const char* name) {
    for (int32_t id = 0; name && id < kNumFonts; ++id)
        if (SameIgnoringCase(m_fileMapping[id].flashName, name)) return GetFont(id);
    return GetFont(0);
}

int32_t cFontManager::GetFontID(const cFont* font) const {
    for (int32_t slot = 0; slot < kNumFonts; ++slot)
        if (font && m_fonts[slot] == font) return slot;
    return 0;
}

}  // namespace Vyk::Render
