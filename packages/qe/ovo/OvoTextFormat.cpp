#include "ovo/OvoTextFormat.h"

#include <cstring>

#include "ovo/OvoValue.h"

namespace {

bool Defined(const OvoValue* v) { return v && v->getType() != OvoVFT_None; }

uint32_t StyleBits(int flag, uint32_t set, uint32_t on) {
    if (flag == 0) return set;
    if (flag == 1) return set | on;
    return 0;
}

}  // namespace

OvoStringAlignment OvoAlignmentOfText(const char* text) {
    if (!text) return OvoStringAlignment_None;
    if (std::strcmp(text, "left") == 0 || std::strcmp(text, "true") == 0) return OvoStringAlignment_Left;
    if (std::strcmp(text, "center") == 0) return OvoStringAlignment_Center;
    if (std::strcmp(text, "right") == 0) return OvoStringAlignment_Right;
    return OvoStringAlignment_None;
}

TextFormat::TextFormat(OvoValue* font, float size, int32_t colour, int bold, int italic, int underline, int,
                       int, OvoValue* alignment, int32_t leftMargin, int32_t rightMargin, int32_t indent, int)
    : fSize(size), nColor(colour), nIndent(indent), nLeftMargin(leftMargin), nRightMargin(rightMargin) {
    if (Defined(font)) font->toString(pFontName);
    nFontStyle = kStyleUnset | StyleBits(bold, kBoldSet, kBold) | StyleBits(italic, kItalicSet, kItalic) |
                 StyleBits(underline, kUnderlineSet, kUnderline);
    if (Defined(alignment)) {
        QeStringC text;
        alignment->toString(text);
        eAlignment = OvoAlignmentOfText(text.c_str());
    }
}

TextFormat::TextFormat(const TextFormat& other) : TextFormat() { copyTextFormatObj(other); }

void TextFormat::copyTextFormatObj(const TextFormat& other) {
    if (other.eAlignment != OvoStringAlignment_None) eAlignment = other.eAlignment;
    if (other.nColor != -1) nColor = other.nColor;
    if (other.pFontName.GetLength() > 0) pFontName = other.pFontName;
    if (other.fSize != -1.0f) fSize = other.fSize;
    if (other.nFontStyle != kStyleUnset) nFontStyle = other.nFontStyle;
    if (other.nIndent != -1) nIndent = other.nIndent;
    if (other.nLeftMargin != -1) nLeftMargin = other.nLeftMargin;
    if (other.nRightMargin != -1) nRightMargin = other.nRightMargin;
}
