#include "vykrender/Font.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "assman/ArenaAssetInfo.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/gx/GX.h"
#include "platform/os/OSReport.h"
#include "renderengine_base/Device.h"
#include "renderengine_base/Resources.h"
#include "vykrender/RenderUtil.h"
#include "ztcore/Stdc.h"

namespace Vyk::Render {

namespace {

const cFont::tGlyph tMissingCharGlyph = {0, 0, 0, 0, 0, 0, 0};
constexpr const char* kDataRoot = "data\\";

// Bytes the smallest well-formed records take: nine one-digit numbers, their separators and the
// comma; two numbers, a separator and the comma.
constexpr long kMinGlyphRecord = 18, kMinCharEntry = 4;

// Reads the header's text: a terminated copy, parsed by keyword and number.
class HeaderReader {
public:
    explicit HeaderReader(const char* text) : mText(text), mAt(text) {}
    // Moves behind the first occurrence of the keyword in the whole text; it must be followed by a space.
    bool Find(const char* keyword) {
        const char* at = std::strstr(mText, keyword);
        if (!at) return false;
        mAt = at + std::strlen(keyword);
        return *mAt == ' ';
    }
    bool Float(float& out) {
        char* end = nullptr;
        out = std::strtof(mAt, &end);
        if (end == mAt) return false;
        mAt = end;
        return true;
    }
    bool Int(int32_t& out) {
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(mAt, &end, 10);
        if (end == mAt || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
        mAt = end;
        out = int32_t(v);
        return true;
    }
    bool Comma() {
        while (*mAt == ' ' || *mAt == '\t' || *mAt == '\r' || *mAt == '\n') ++mAt;
        if (*mAt != ',') return false;
        ++mAt;
        return true;
    }
    long Left() const { return long(std::strlen(mAt)); }

private:
    const char* mText;
    const char* mAt;
};

uint8_t ColourByte(float v) { return uint8_t(uint32_t(int32_t(v * 255.0f)) & 0xFF); }

// Characters up to the terminator.
template <typename Char> uint32_t Length(const Char* text) {
    uint32_t n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

// 8-bit text is sign-extended: bytes 0x80 to 0xFF name codes 0xFF80 to 0xFFFF.
uint16_t Code(char c) { return uint16_t(int16_t(int8_t(c))); }
uint16_t Code(uint16_t c) { return c; }

// The corner as a row vector times the matrix.
void Transform(const FontFace::tMatrix44& m, float x, float y, float z, float out[3]) {
    for (int c = 0; c < 3; ++c) out[c] = x * m.m[0][c] + y * m.m[1][c] + z * m.m[2][c] + m.m[3][c];
}

Qe::Allocator::ICoreAllocator* FrontEndAllocator() {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    return categories ? categories->GetCoreAllocator(dizov::kMemCategory_FE) : nullptr;
}

}  // namespace

cFont::cFont() = default;

cFont::~cFont() { Purge(); }

void cFont::Init(cVykAssetManager* assets, const renderengine::VertexProgramState* state,
                 const renderengine::ProgramBuffer* pixelProgram) {
    m_pAssetManager = assets;
    m_pVertexProgramState = state;
    m_pPixelProgramBuffer = pixelProgram;
}

bool cFont::LoadFont(const char* name) {
    const bool header = ReadHeader(name);
    return LoadTexture(name) && header;
}

bool cFont::LoadFont(const char* header, uint32_t size, const renderengine::Texture* texture) {
    const bool ok = ProcessHeader(header, size);
    ProcessTexture(texture);
    return ok && m_texture;
}

void cFont::Purge() {
    ClearGlyphs();
    m_texture = nullptr;
    m_fontType = FONTTYPE_INVALID;
    if (uint64_t(mArenaID) != uint64_t(assman::kNullAssetID) && m_pAssetManager) {
        m_pAssetManager->UnloadAsset(mArenaID);
        m_pAssetManager->RemoveAssetInfoRef(mArenaID);
    }
    mArenaID = assman::kNullAssetID;
}

const cFont::tGlyph* cFont::FindChar(uint16_t code) const {
    const auto c = m_codes.find(code);
    if (c == m_codes.end()) return &tMissingCharGlyph;
    const auto g = m_glyphs.find(c->second);
    return g == m_glyphs.end() ? &tMissingCharGlyph : g->second;
}

bool cFont::ReadHeader(const char* name) {
    char path[256];
    zt::core::stdc::Snprintf(path, sizeof path, "%sfe/fonts/%s.bmpFont", kDataRoot, name);
    dizov::FileLoader* loader = dizov::FileLoaderHolder::Get();
    Qe::Allocator::ICoreAllocator* allocator = FrontEndAllocator();
    uint32_t size = 0;
    void* buffer = loader && allocator ? loader->SyncLoad(path, &size, 1, 16, allocator) : nullptr;
    if (!buffer) {
        OSReport("Font: \"%s\" does not load\n", path);
        return false;
    }
    const bool ok = ProcessHeader(static_cast<const char*>(buffer), size);
    allocator->Free(buffer);
    return ok;
}

void cFont::ClearGlyphs() {
    for (auto& [code, glyph] : m_glyphs) dizov::Free(glyph);
    m_glyphs.clear();
    m_codes.clear();
    m_numGlyphs = 0;
}

bool cFont::ProcessHeader(const char* text, uint32_t size) {
    ClearGlyphs();
    if (!text) return false;
    // The file has no terminator of its own: the text ends at the file's size (or an earlier zero).
    char* copy = static_cast<char*>(::operator new[](size_t(size) + 1, dizov::kMemCategory_FE, "FontHeaderText", 0));
    if (!copy) return false;
    std::memcpy(copy, text, size);
    copy[size] = '\0';

    const char* why = nullptr;
    HeaderReader r(copy);
    int32_t count = 0;
    if (!r.Find("Ascent") || !r.Float(mAscent)) why = "Ascent";
    else if (!r.Find("LineHeight") || !r.Float(mLineHeight)) why = "LineHeight";
    else if (!r.Find("GlyphMetricsMap") || !r.Int(count) || count < 0 || count > r.Left() / kMinGlyphRecord)
        why = "the glyph count";
    if (!why) {
        m_numGlyphs = count;
        m_glyphs.reserve(size_t(count));
        for (int32_t i = 0; i < count && !why; ++i) {
            int32_t f[9];
            bool ok = true;
            for (int32_t& v : f) ok = ok && r.Int(v);
            if (!ok || !r.Comma()) {
                why = "a glyph record";
                break;
            }
            auto* g = new (dizov::kMemCategory_FE, "FontGlyphData", 0) tGlyph;
            if (!g) {
                why = "memory for a glyph";
                break;
            }
            // code, (ignored), cell x, cell y, width, height, x bearing, y bearing, advance
            *g = {float(f[4]), float(f[5]), float(f[2] + f[6]), float(f[3] - f[7]), float(f[8]), float(f[6]),
                  float(-f[7])};
            tGlyph*& slot = m_glyphs[f[0]];
            dizov::Free(slot);  // a repeated code replaces the earlier glyph
            slot = g;
        }
    }
    if (!why && (!r.Find("CharMapSet") || !r.Int(count) || count < 0 || count > r.Left() / kMinCharEntry))
        why = "the character map count";
    if (!why) {
        m_codes.reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            int32_t character = 0, glyph = 0;
            if (!r.Int(character) || !r.Int(glyph) || !r.Comma()) {
                why = "a character map entry";
                break;
            }
            m_codes[uint16_t(uint32_t(character) & 0xFFFF)] = glyph;
        }
    }
    dizov::Free(copy);
    if (!why) return true;
    OSReport("Font: header refused (%s)\n", why);
    ClearGlyphs();
    return false;
}

bool cFont::LoadTexture(const char* name) {
    char path[256];
    zt::core::stdc::Snprintf(path, sizeof path, "%sfe/fonts/%s%s", kDataRoot, name, ".rg2");
    ProcessTexture(nullptr);
    if (!m_pAssetManager) return false;
    const assman::cAssetID id = assman::FilenameToAssetID(path);
    if (m_pAssetManager->GetAssetInfo(id)) {
        m_pAssetManager->AddAssetInfoRef(id);
    } else {
        assman::cAssetInfo info;
        if (!assman::SyncCreateArenaAssetInfo(path, info)) {
            OSReport("Font: texture arena \"%s\" does not open\n", path);
            return false;
        }
        m_pAssetManager->AddAssetInfo(id, info);
    }
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    zt::IResourceAllocator* allocator = categories ? categories->GetResourceAllocator(dizov::kMemCategory_FE) : nullptr;
    if (!m_pAssetManager->LoadAsset(path, id, assman::kAssetType_Arena, nullptr, allocator)) {
        OSReport("Font: texture arena \"%s\" does not load\n", path);
        m_pAssetManager->RemoveAssetInfoRef(id);
        return false;
    }
    mArenaID = id;
    char textureName[256];
    zt::core::stdc::Snprintf(textureName, sizeof textureName, "%s.Texture", name);
    const tGameTextureAsset* asset = m_pAssetManager->GetRegistryObject<tGameTextureAsset>(assman::cAssetID(textureName));
    ProcessTexture(asset ? asset->mTexture.get() : nullptr);
    if (!m_texture) OSReport("Font: \"%s\" has no texture \"%s\"\n", path, textureName);
    return m_texture != nullptr;
}

void cFont::ProcessTexture(const renderengine::Texture* texture) {
    if (!texture || texture->m_width == 0 || texture->m_height == 0) {
        m_texture = nullptr;
        m_fontType = FONTTYPE_INVALID;
        return;
    }
    m_texture = texture;
    m_fontType = FONTTYPE_32BIT;
    uint32_t height = 1;
    while (height < texture->m_height) height <<= 1;
    m_UVScaleX = 1.0f / float(texture->m_width);
    m_UVScaleY = 1.0f / float(height);
}

void cFont::SetBaseScale(const FontFace::tVector2& scale) {
    m_baseScale = scale;
    ClearScale();
}

void cFont::SetScale(float sx, float sy) {
    m_scaleX = sx * m_baseScale.x;
    m_scaleY = sy * m_baseScale.y;
}

void cFont::ClearScale() {
    m_scaleX = m_baseScale.x;
    m_scaleY = m_baseScale.y;
}

FontFace::tVector2 cFont::GetScale() const { return {m_scaleX / m_baseScale.x, m_scaleY / m_baseScale.y}; }

float cFont::CharAdvance(uint16_t code, bool scaled) const {
    const float advance = FindChar(code)->advance;
    return scaled ? advance * m_baseScale.x : advance;
}

void cFont::SetTransformationMatrix(const FontFace::tMatrix44& matrix) {
    m_mat = matrix;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m_matTranspose.m[r][c] = matrix.m[c][r];
}

void cFont::ClearTransformationMatrix() { m_mat = m_matTranspose = FontFace::tMatrix44{}; }

// ---- Drawing ----

void cFont::Text(float x, float y, float z, const char* text) { DrawString(x, y, z, text); }
void cFont::Text(float x, float y, float z, const uint16_t* text) { DrawString(x, y, z, text); }

template <typename Char> void cFont::DrawString(float x, float y, float z, const Char* text) {
    x += m_scaleX * m_offset.x;
    y += m_scaleY * m_offset.y;
    // The shadow offset is in screen units: it does not follow the scale.
    if (m_drawShadow) DrawPass(x + m_shadowOffset.x, y + m_shadowOffset.y, z, text, m_shadowColor);
    DrawPass(x, y, z, text, m_color);
}

template <typename Char>
void cFont::DrawPass(float x, float y, float z, const Char* text, const dizov::tRGBA& color) {
    const uint32_t n = Length(text);
    if (n == 0 || !m_texture) return;
    using renderengine::Device;
    m_colorToUse = color;
    Device::SetResource(m_texture, 0);
    // The device programs a texture only together with a sampler.
    if (RenderUtil::s_pSamplerState) Device::SetState(RenderUtil::s_pSamplerState, 0);
    Device::SetState(m_pVertexProgramState);
    Device::SetResource(m_pPixelProgramBuffer);
    const GXColor c{ColourByte(color.x), ColourByte(color.y), ColourByte(color.z), ColourByte(color.w)};
    GXSetChanMatColor(GX_COLOR0A0, c);
    GXSetChanAmbColor(GX_COLOR0A0, c);
    GXSetChanMatColor(GX_COLOR1A1, c);
    GXSetChanAmbColor(GX_COLOR1A1, c);
    GXSetTevColor(GX_TEVREG0, c);
    GXSetTevColor(GX_TEVREG1, c);
    GXSetTevColor(GX_TEVREG2, c);
    // The texture's alpha feeds the colour and its intensity (green) the alpha.
    GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_GREEN);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    Device::DirectDraw::Parameters p;
    p.m_primType = renderengine::PRIMITIVETYPE_QUADS;
    Device::DirectDraw::BatchIterator it;
    if (Device::BeginDirectDraw(p, &it, false)) {
        // A batch announces 4 vertices a character in 16 bits: long strings go in several.
        for (uint32_t first = 0; first < n; first += kMaxBatch) {
            const uint32_t count = std::min(kMaxBatch, n - first);
            GXBegin(GX_QUADS, GX_VTXFMT0, uint16_t(4 * count));
            for (uint32_t i = first; i < first + count; ++i) {
                const tGlyph* g = FindChar(Code(text[i]));
                const float left = x + m_scaleX * g->xoffset, right = left + m_scaleX * g->width;
                const float top = y + m_scaleY * (mAscent + g->yoffset), bottom = top + m_scaleY * g->height;
                const float s0 = g->u * m_UVScaleX, t0 = g->v * m_UVScaleY;
                const float s1 = (g->u + g->width) * m_UVScaleX, t1 = (g->v + g->height) * m_UVScaleY;
                const float corners[4][4] = {{left, top, s0, t0}, {right, top, s1, t0}, {right, bottom, s1, t1},
                                             {left, bottom, s0, t1}};
                for (const auto& k : corners) {
                    float pos[3];
                    Transform(m_mat, k[0], k[1], z, pos);
                    GXPosition3f32(pos[0], pos[1], pos[2]);
                    GXTexCoord2f32(k[2], k[3]);
                }
                x += g->advance * m_scaleX;
            }
            GXEnd();
        }
    }
    EndPass();
}

void cFont::EndPass() {
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
}

// ---- Measuring ----

float cFont::TextExtent(float sx, float sy, const char* text, dizov::tRect* rect) { return Measure(sx, sy, text, rect); }
float cFont::TextExtent(float sx, float sy, const uint16_t* text) { return Measure(sx, sy, text, nullptr); }

template <typename Char> float cFont::Measure(float sx, float sy, const Char* text, dizov::tRect* rect) const {
    float pen = 0.0f, minLeft = 0.0f, maxRight = 0.0f, minTop = 0.0f, maxBottom = 0.0f;
    const uint32_t n = Length(text);
    for (uint32_t i = 0; i < n; ++i) {
        const tGlyph* g = FindChar(Code(text[i]));
        minLeft = std::min(minLeft, sx * g->xoffset + pen);
        maxRight = std::max(maxRight, sx * (g->xoffset + g->width) + pen);
        minTop = std::min(minTop, sy * g->yoffset);
        maxBottom = std::max(maxBottom, sy * (g->yoffset + g->height));
        pen += sx * g->advance;
    }
    const float width = maxRight - minLeft;
    if (rect) *rect = dizov::tRect(minLeft, minTop, width, maxBottom - minTop);
    return width;
}

// ---- Scaled, formatted, centred and right-aligned forms ----

namespace {
char sPrintfBuffer[4096];  // Printf only: single-threaded
char sVTextfBuffer[1024];  // VTextf only: single-threaded

// A formatted string of exactly the length it needs, in the front-end category (null when it cannot be had).
char* Format(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) return nullptr;
    char* out = static_cast<char*>(::operator new[](size_t(n) + 1, dizov::kMemCategory_FE, "FontText", 0));
    if (out) std::vsnprintf(out, size_t(n) + 1, format, args);
    return out;
}
}  // namespace

void cFont::Printf(float x, float y, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(sPrintfBuffer, sizeof sPrintfBuffer, format, args);
    va_end(args);
    Text(x, y, 0.0f, sPrintfBuffer);
}

void cFont::VTextf(float x, float y, const char* format, va_list args) {
    std::vsnprintf(sVTextfBuffer, sizeof sVTextfBuffer, format, args);
    Text(x, y, 0.0f, sVTextfBuffer);
}

// Centred text starts half its width left of x, right-aligned text its whole width.
void cFont::AlignedText(float x, float y, float z, const char* text, float share) {
    Text(x - share * TextExtent(text), y, z, text);
}

void cFont::VAlignedTextf(float x, float y, float share, const char* format, va_list args) {
    char* text = Format(format, args);
    if (!text) return;
    AlignedText(x, y, 0.0f, text, share);
    dizov::Free(text);
}

void cFont::CenterText(float x, float y, float z, const char* text) { AlignedText(x, y, z, text, 0.5f); }
void cFont::VCenterTextf(float x, float y, const char* format, va_list args) { VAlignedTextf(x, y, 0.5f, format, args); }
void cFont::RightText(float x, float y, const char* text) { AlignedText(x, y, 0.0f, text, 1.0f); }
void cFont::VRightTextf(float x, float y, const char* format, va_list args) { VAlignedTextf(x, y, 1.0f, format, args); }

float cFont::TextExtentf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char* text = Format(format, args);
    va_end(args);
    if (!text) return 0.0f;
    const float width = TextExtent(text);
    dizov::Free(text);
    return width;
}

}  // namespace Vyk::Render
