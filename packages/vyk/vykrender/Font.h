#pragma once
// A bitmap font: a ".bmpFont" text header (metrics of every glyph and the character map) and one
// glyph texture from the font's texture arena ("<name>.Texture"). Text goes straight into the
// command stream as one textured quad per character, with an optional drop shadow, a scale, a
// colour and an object transform. A header that cannot be read whole leaves the font empty and
// a missing texture leaves it without one: either draws nothing, and an empty font measures 0.
#include <cstdint>
#include <unordered_map>

#include "assman/AssetID.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/QestlAllocator.h"
#include "fontface/IFont.h"

class cVykAssetManager;
namespace renderengine {
class Texture;
class VertexProgramState;
class ProgramBuffer;
}  // namespace renderengine

namespace Vyk::Render {

class cFont : public FontFace::IFont {
public:
    struct tGlyph {  // texture pixels
        float width, height, u, v, advance, xoffset, yoffset;
    };
    enum eFONTTYPE : int32_t { FONTTYPE_INVALID = 0, FONTTYPE_8BIT = 1, FONTTYPE_32BIT = 2 };
    static constexpr uint32_t kMaxBatch = 16383;  // characters a quad batch can announce (4 vertices each)

    cFont();
    ~cFont() override;
    cFont(const cFont&) = delete;
    cFont& operator=(const cFont&) = delete;

    void Init(cVykAssetManager* assets, const renderengine::VertexProgramState* state,
              const renderengine::ProgramBuffer* pixelProgram);
    bool LoadFont(const char* name);                                        // header, then texture
    bool LoadFont(const char* header, uint32_t size, const renderengine::Texture* texture);  // own text and texture
    const tGlyph* FindChar(uint16_t code) const;                            // never null
    void Purge();                                                           // glyphs and texture arena

    // Pieces of loading, public for the error screens and the tests.
    bool ReadHeader(const char* name);
    bool ProcessHeader(const char* text, uint32_t size);  // false: refused, the font left empty
    bool LoadTexture(const char* name);
    void ProcessTexture(const renderengine::Texture* texture);  // null or an empty texture: none

    int32_t GetNumGlyphs() const { return m_numGlyphs; }
    eFONTTYPE GetFontType() const { return m_fontType; }
    const renderengine::Texture* GetTexture() const { return m_texture; }
    assman::cAssetID GetArenaID() const { return mArenaID; }
    void SetOffset(float x, float y) { m_offset = {x, y}; }

    void SetBaseScale(const FontFace::tVector2& scale) override;
    FontFace::tVector2 GetBaseScale() const override { return m_baseScale; }
    void SetScale(float sx, float sy) override;
    void SetScale(const FontFace::tVector2& scale) override { SetScale(scale.x, scale.y); }
    void ClearScale() override;
    FontFace::tVector2 GetScale() const override;
    void SetColor(const dizov::tRGBA& color) override { m_color = color; }
    const dizov::tRGBA& GetColor() const override { return m_color; }
    void SetDrawShadow(bool on) override { m_drawShadow = on; }
    void SetShadowColor(const dizov::tRGBA& color) override { m_shadowColor = color; }
    const dizov::tRGBA& GetShadowColour() const override { return m_shadowColor; }
    void SetShadowOffset(const FontFace::tVector2& offset) override { m_shadowOffset = offset; }
    void ClearShadowOffset() override { m_shadowOffset = {0.0f, 0.0f}; }
    FontFace::tVector2 GetShadowOffset() const override { return m_shadowOffset; }
    void SetTestDepth(bool on) override { m_testDepth = on; }
    bool GetTestDepth() const override { return m_testDepth; }
    float GetMaxCharHeight() const override { return mAscent * m_baseScale.y; }
    float GetLineHeight() const override { return mLineHeight * m_baseScale.y; }
    float CharAdvance(uint16_t code, bool scaled) const override;
    void Print(float x, float y, const char* text) override { Text(x, y, 0.0f, text); }
    void Printf(float x, float y, const char* format, ...) override CORVALO_FONT_FORMAT(4, 5);
    void Text(float x, float y, float z, const char* text) override;
    void Text(float x, float y, float z, const uint16_t* text) override;
    void VTextf(float x, float y, const char* format, va_list args) override;
    void CenterText(float x, float y, const char* text) override { CenterText(x, y, 0.0f, text); }
    void CenterText(float x, float y, float z, const char* text) override;
    void VCenterTextf(float x, float y, const char* format, va_list args) override;
    void RightText(float x, float y, const char* text) override;
    void VRightTextf(float x, float y, const char* format, va_list args) override;
    // The scaled and formatted conveniences are the interface's.
    using IFont::Text;
    using IFont::VTextf;
    using IFont::CenterText;
    using IFont::VCenterTextf;
    using IFont::RightText;
    using IFont::VRightTextf;
    float TextExtentf(const char* format, ...) override CORVALO_FONT_FORMAT(2, 3);
    float TextExtent(const char* text) override { return TextExtent(m_scaleX, m_scaleY, text, nullptr); }
    float TextExtent(const uint16_t* text) override { return TextExtent(m_scaleX, m_scaleY, text); }
    float TextExtent(const char* text, dizov::tRect* rect) override { return TextExtent(m_scaleX, m_scaleY, text, rect); }
    using IFont::TextExtent;
    float TextExtent(float sx, float sy, const char* text) override { return TextExtent(sx, sy, text, nullptr); }
    float TextExtent(float sx, float sy, const uint16_t* text) override;
    float TextExtent(float sx, float sy, const char* text, dizov::tRect* rect) override;
    void SetTransformationMatrix(const FontFace::tMatrix44& matrix) override;
    const FontFace::tMatrix44& GetTransformationMatrix() const override { return m_mat; }
    void ClearTransformationMatrix() override;

private:
    template <typename Char> void DrawString(float x, float y, float z, const Char* text);
    template <typename Char> void DrawPass(float x, float y, float z, const Char* text, const dizov::tRGBA& color);
    template <typename Char> float Measure(float sx, float sy, const Char* text, dizov::tRect* rect) const;
    void EndPass();
    void AlignedText(float x, float y, float z, const char* text, float share);  // share of the width left of x
    void VAlignedTextf(float x, float y, float share, const char* format, va_list args);
    void ClearGlyphs();

    using tGlyphMap = std::unordered_map<int32_t, tGlyph*, std::hash<int32_t>, std::equal_to<int32_t>,
                                         dizov::qestl_allocator<dizov::kMemCategory_FE.mCatId, 0,
                                                                std::pair<const int32_t, tGlyph*>>>;
    using tCodeMap = std::unordered_map<uint16_t, int32_t, std::hash<uint16_t>, std::equal_to<uint16_t>,
                                        dizov::qestl_allocator<dizov::kMemCategory_FE.mCatId, 0,
                                                               std::pair<const uint16_t, int32_t>>>;

    int32_t m_numGlyphs = 0;
    tGlyphMap m_glyphs;
    tCodeMap m_codes;
    FontFace::tVector2 m_offset{0.0f, 0.0f};
    float m_UVScaleX = 0.0f, m_UVScaleY = 0.0f;
    bool m_drawShadow = false;
    bool m_testDepth = false;
    FontFace::tVector2 m_shadowOffset{2.0f, 2.0f};
    FontFace::tVector2 m_baseScale{2.0f, 2.0f};
    float m_scaleX = 2.0f, m_scaleY = 2.0f;
    dizov::tRGBA m_color{1.0f, 1.0f, 1.0f, 1.0f};
    dizov::tRGBA m_shadowColor{0.0f, 0.0f, 0.0f, 1.0f};
    dizov::tRGBA m_colorToUse{0.0f, 0.0f, 0.0f, 1.0f};
    FontFace::tMatrix44 m_mat;
    FontFace::tMatrix44 m_matTranspose;
    eFONTTYPE m_fontType = FONTTYPE_INVALID;
    float mAscent = 0.0f;
    float mLineHeight = 0.0f;
    cVykAssetManager* m_pAssetManager = nullptr;
    const renderengine::VertexProgramState* m_pVertexProgramState = nullptr;
    const renderengine::ProgramBuffer* m_pPixelProgramBuffer = nullptr;
    const renderengine::Texture* m_texture = nullptr;
    assman::cAssetID mArenaID = assman::kNullAssetID;
};

}  // namespace Vyk::Render
