#include "code/fe/VykOvoString.h"

#include "code/fe/OvoRenderingIntegration.h"

#include <cstring>
#include <new>

#include "Localizer/LocalizerManager.h"
#include "vykrender/FontManager.h"
#include "platform/gx/GX.h"
#include "vykrender/GraphicsMan.h"

namespace Vyk::FE {

namespace {

constexpr uint16_t kDontBreakAfter[] = {0x0022, 0x0024, 0x0028, 0x005B, 0x005C, 0x007B, 0x2018, 0x2035, 0x3008,
                                        0x300A, 0x300C, 0x300E, 0x3010, 0x3014, 0x301D, 0xFF3B, 0xFE59, 0xFE5B,
                                        0xFF5B, 0xFE5D, 0xFFE1, 0xFFE5, 0xFFE6, 0xFF04, 0xFF08, 0};
constexpr uint16_t kDontBreakBefore[] = {
    0x0021, 0x0022, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x005D, 0x007D, 0x00B0, 0x00B7, 0x2013,
    0x2014, 0x2019, 0x201D, 0x2022, 0x0025, 0x2026, 0x2027, 0x2030, 0x2032, 0x2033, 0x2103, 0x3001, 0x3002,
    0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x301E, 0x309C, 0xFE30, 0xFE50, 0xFE51, 0xFE52, 0xFE54,
    0xFE55, 0xFE56, 0xFE57, 0xFE5A, 0xFE5C, 0xFE5E, 0xFF01, 0xFF05, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B,
    0xFF1F, 0xFF3D, 0xFF5D, 0xFF61, 0xFF63, 0xFF64, 0xFFE0, 0};
constexpr uint16_t kDontBreakBeforeJapanese[] = {
    0x3005, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x309B, 0x309D,
    0x309E, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6,
    0x30FB, 0x30FC, 0x30FD, 0x30FE, 0xFF65, 0xFF66, 0xFF67, 0xFF68, 0xFF69, 0xFF6A, 0xFF6B, 0xFF6C, 0xFF6D,
    0xFF6E, 0xFF6F, 0xFF70, 0xFF9E, 0};

bool InList(const uint16_t* list, uint16_t c) {
    for (; *list; ++list)
        if (*list == c) return true;
    return false;
}

size_t Length(const uint16_t* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// UTF-8 to 16-bit characters; a broken sequence or a character past 0xFFFF becomes U+FFFD.
size_t Utf8ToUcs2(const char* in, uint16_t* out, size_t room) {
    size_t n = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(in);
    while (*s && n + 1 < room) {
        uint32_t c = *s++;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (c >= 0x80 && c < 0xC0) more = -1;
        if (more > 0) c &= 0x3Fu >> more;
        for (int i = 0; i < more; ++i) {
            if ((*s & 0xC0) != 0x80) {
                more = -1;
                break;
            }
            c = (c << 6) | (*s++ & 0x3Fu);
        }
        out[n++] = more < 0 || c > 0xFFFF ? 0xFFFD : uint16_t(c);
    }
    out[n] = 0;
    return n;
}

dizov::tRGBA ColourOf(uint32_t argb) {
    return dizov::tRGBA(float((argb >> 16) & 255) / 255.0f, float((argb >> 8) & 255) / 255.0f, float(argb & 255) / 255.0f,
                        float(argb >> 24) / 255.0f);
}

dizov::tRGBA Channels(const OvoColorHelper& word) {
    return dizov::tRGBA(word.GetValuef(1), word.GetValuef(2), word.GetValuef(3), word.GetValuef(0));
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

}  // namespace

bool VykOvoString::IsDontBreakAfter(uint16_t c) { return InList(kDontBreakAfter, c); }
bool VykOvoString::IsDontBreakBefore(uint16_t c) {
    return InList(kDontBreakBefore, c) || InList(kDontBreakBeforeJapanese, c);
}

VykOvoString::VykOvoString(OvoAllocateStringParameters* p, FontFace::IFont* font, float xOffset, float yOffset,
                           float lineHeightScale)
    : mpFont(font), mAlignment(p->eAlignment), mFontColour(ColourOf(p->nColour)), mFontHeight(p->fFontHeight),
      mLineHeightScale(lineHeightScale), mLineXOffset(xOffset), mLineYOffset(yOffset) {
    // A "$" text names a localised label (packed text); a label no pack holds shows as written.
    const char* text = p->szString ? p->szString : "";
    const char* localised = text[0] == '$' && text[1] ? Qe::Localizer::LocalizerManager::GetPackedString(text + 1, false) : nullptr;
    // Room for a terminator inserted after every character.
    mBufferUnits = uint32_t(std::strlen(localised ? localised : text) + 1) * 2;
    mpLineBuffer = new (std::nothrow) uint16_t[mBufferUnits]();
    if (mpLineBuffer && localised)
        Qe::Localizer::LocalizerManager::PackedToUCS2(mpLineBuffer, int(mBufferUnits / 2), localised);
    else if (mpLineBuffer)
        Utf8ToUcs2(text, mpLineBuffer, mBufferUnits / 2);
    mpLineOffsets[0] = mpLineBuffer;
    const float width = p->x1 - p->x0, height = p->y1 - p->y0;
    const float lineHeight = mFontHeight * (font ? font->GetMaxCharHeight() : 0.0f);
    float kept = 0;
    if (!mpLineBuffer || !font) {
        mMaxVisibleLines = mpLineBuffer ? 1 : 0;
    } else if (p->bMultiline) {
        WordWrap(width);
        for (int i = 0; i < mMaxVisibleLines; ++i) {
            const float w = Measure(mpLineOffsets[i]);
            kept = w > kept ? w : kept;
        }
    } else {
        kept = p->eBoxAlignment == OvoStringAlignment_None ? FixSingleLine(mpLineBuffer, width) : Measure(mpLineBuffer);
        mMaxVisibleLines = 1;
    }
    mTextPos = dizov::tRect(p->x0, p->y0, p->eBoxAlignment == OvoStringAlignment_None ? width : kept, height);
    p->nMaxScroll = (unsigned long)(mMaxVisibleLines);
    p->fTextWidth = kept;
    p->fTextHeight = lineHeight;  // one line's height; the line count goes in nMaxScroll
    p->fStrLen = kept;
    if (p->eBoxAlignment != OvoStringAlignment_None) {
        p->x1 = p->x0 + kept;
        p->y1 = p->y0 + height;
    }
}

VykOvoString::~VykOvoString() { delete[] mpLineBuffer; }

// At the scale the lines are drawn with: the field's font height times the font's base scale.
float VykOvoString::Measure(const uint16_t* text) const {
    if (!mpFont) return 0.0f;
    const FontFace::tVector2 base = mpFont->GetBaseScale();
    return mpFont->TextExtent(mFontHeight * base.x, mFontHeight * base.y, text);
}

float VykOvoString::FixSingleLine(uint16_t* text, float width) {
    float sum = 0;
    for (size_t i = 0; text[i]; ++i) {
        const float advance = mFontHeight * mpFont->CharAdvance(text[i], true);
        if (sum + advance > width) {
            text[i] = 0;
            return sum;
        }
        sum += advance;
    }
    return sum;
}

void VykOvoString::WordWrap(float width) {
    uint16_t* line = mpLineBuffer;
    mMaxVisibleLines = 1;
    size_t breakAt = 0;  // 0: none found on this line yet
    size_t i = 0;
    while (line[i]) {
        bool force = false;
        if (line[i] == u'\\' && line[i + 1] == u'n') {  // an escaped line break
            line[i] = u' ';
            breakAt = ++i;
            force = true;
        } else if (line[i] == u' ') {
            breakAt = i;
        } else if (line[i] >= 0x21 && line[i] <= 0x451) {
            // Latin, Greek and Cyrillic break only at spaces
        } else if (!IsDontBreakBefore(line[i]) && !(i > 0 && IsDontBreakAfter(line[i - 1]))) {
            // A break before i leaves line[i - 1] last on its line and puts line[i] first on
            // the next: neither may be a character that must stay with its neighbour.
            breakAt = i;
        }
        if (!force && breakAt) {
            const uint16_t next = line[i + 1];
            line[i + 1] = 0;
            force = Measure(line) > width;
            line[i + 1] = next;
        }
        if (!(force && breakAt)) {
            ++i;
            continue;
        }
        const size_t p = breakAt;
        if (line[p] == u' ' || line[p] == u'n') {
            line[p] = 0;
        } else {
            // The character at p begins the next line: the rest moves one place on.
            std::memmove(line + p + 1, line + p, (Length(line + p) + 1) * sizeof(uint16_t));
            line[p] = 0;
        }
        // The text stops at the last line the field can hold.
        if (!line[p + 1] || mMaxVisibleLines == kMaxLines) break;
        line += p + 1;
        mpLineOffsets[mMaxVisibleLines++] = line;
        breakAt = 0;
        i = 0;
    }
    mNumLines = mMaxVisibleLines;
}

void VykOvoString::Draw(const OvoMath::Mat44_t& matrix, const OvoCXForm& colour) {
    std::memcpy(mLastTransform.m, matrix.m, sizeof mLastTransform.m);
    mLastColourScale = Channels(colour.scale);
    mLastColourTranslate = Channels(colour.translate);
    Draw(-1.0f);
}

void VykOvoString::Draw(float alpha) {
    if (!mpFont || !mpLineBuffer) return;
    // The glyph corners are placed on the processor: the field's coordinates through the kept
    // matrix onto the stage, and the stage onto the screen camera as the movie's shapes go, with
    // an identity position matrix and no culling. The depth compare is the caller's.
    if (Render::GfxMan) Render::GfxMan->SetCurrentCameraIndex(Render::CAMERAIDX_ORTHO_SCREENSPACE);
    static const float kIdentity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(kIdentity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetCullMode(GX_CULL_NONE);
    const dizov::tRGBA c = mFontColour * mLastColourScale + mLastColourTranslate;
    mpFont->SetColor(dizov::tRGBA(Clamp01(c.x), Clamp01(c.y), Clamp01(c.z), alpha == -1.0f ? Clamp01(c.w) : alpha));
    const FontFace::tVector2 savedScale = mpFont->GetScale();
    mpFont->SetScale(mFontHeight, mFontHeight);
    const float (&stage)[4][4] = OvoRenderingIntegration::StageToScreen();
    FontFace::tMatrix44 onScreen;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) {
            float sum = 0;
            for (int j = 0; j < 4; ++j) sum += mLastTransform.m[r][j] * stage[j][k];
            onScreen.m[r][k] = sum;
        }
    mpFont->SetTransformationMatrix(onScreen);
    const float spacing = mLineHeightScale * mFontHeight * mpFont->GetMaxCharHeight();
    for (int k = 0; k < mMaxVisibleLines; ++k) {
        const float y = mLineYOffset * mFontHeight + mTextPos.Y + spacing * float(k);
        mpFont->SetTestDepth(true);
        mpFont->Text(LineX(k), y, kTextDepth, mpLineOffsets[k]);
        mpFont->SetTestDepth(false);
    }
    mpFont->SetScale(savedScale);
    mpFont->ClearTransformationMatrix();
    GXSetCullMode(GX_CULL_FRONT);
}

// Justified text (and any alignment the runtime should not send) is laid out as left.
float VykOvoString::LineX(int k) const {
    const float x = mTextPos.X + mLineXOffset;
    if (k < 0 || k >= mMaxVisibleLines) return x;
    switch (mAlignment) {
        case OvoStringAlignment_Right: return x + (mTextPos.W - Measure(mpLineOffsets[k]));
        case OvoStringAlignment_Center:
        case OvoStringAlignment_None: return x + (mTextPos.W - Measure(mpLineOffsets[k])) / 2;
        default: return x;
    }
}

// --- the callbacks ------------------------------------------------------------------------------

OvoStringIntegration::FontLookup OvoStringIntegration::sFontLookup = nullptr;

void OvoStringIntegration::ApplyCallbacks(OvoUserFunctions& table) {
    table.pfnAllocateString = AllocateString;
    table.pfnDeallocateString = DeallocateString;
}

void* OvoStringIntegration::AllocateString(const OvoAllocateStringParameters* parameters) {
    if (!parameters) return nullptr;
    tFontChoice choice;
    if (sFontLookup) {
        choice = sFontLookup(parameters->szFontName);
    } else if (parameters->szFontName) {
        if (auto* fonts = dizov::SingletonHolder<Vyk::Render::cFontManager>::Get())
            if (Vyk::Render::cFont* font = fonts->GetFontByOvoName(parameters->szFontName)) {
                const Vyk::Render::tFontFileMapping& m = fonts->GetFontFileMapping(font);
                choice = {font, m.offsetX, m.offsetY, m.scaleLineHeight};
            }
    }
    // The runtime hands its own block; the answers go back into it.
    auto* p = const_cast<OvoAllocateStringParameters*>(parameters);
    return new (std::nothrow) VykOvoString(p, choice.font, choice.offsetX, choice.offsetY, choice.scaleLineHeight);
}

void OvoStringIntegration::DeallocateString(void* text, unsigned) { delete static_cast<VykOvoString*>(text); }

}  // namespace Vyk::FE
