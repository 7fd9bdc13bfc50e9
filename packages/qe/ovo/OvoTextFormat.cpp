#include "ovo/OvoTextFormat.h"

#include <cstring>
#include <new>

#include "ovo/OvoInterpreter.h"
#include "ovo/OvoMemberIndices.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoValue.h"
#include "ovo/StringPool.h"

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

namespace {

enum TextFormatMember : int32_t {
    kTF_align = 1, kTF_blockIndent, kTF_bold, kTF_bullet, kTF_color, kTF_font, kTF_indent, kTF_italic, kTF_leading,
    kTF_leftMargin, kTF_rightMargin, kTF_tabStops, kTF_target, kTF_size, kTF_underline, kTF_url,
};

OvoValue* Or(OvoValue* v) { return v ? v : gpUndefinedValue; }
OvoValue* IntegerOr(int32_t n) { return n == -1 ? gpUndefinedValue : Or(OvoInteger::Create(n)); }

OvoValue* Style(uint32_t word, uint32_t set, uint32_t on) {
    if (!(word & set)) return gpUndefinedValue;
    return Or(OvoBoolean::Create((word & on) != 0));
}

// "true" sets the style, "false" clears it; any other text leaves bold alone, but clears the
// value of italic and underline (their set bit stays).
void SetStyle(uint32_t& word, const QeStringC& text, uint32_t set, uint32_t on, bool otherClears) {
    if (text == "true") word |= set | on;
    else if (text == "false") word = (word | set) & ~on;
    else if (otherClears) word &= ~on;
}

int StyleArgument(OvoValue* v) {
    if (!Defined(v)) return 2;
    const int32_t n = v->toInteger();
    return n == 0 || n == 1 ? n : 2;
}

}  // namespace

OvoTextFormat* OvoTextFormat::Create() {
    void* memory = OvoValueGC::NewOfKind(OvoVFT_TextFormat, sizeof(OvoTextFormat));
    return memory ? ::new (memory) OvoTextFormat() : nullptr;
}

OvoTextFormat* OvoTextFormat::CreateFromArguments(int argCount) {
    OvoTextFormat* f = Create();
    if (!f) return nullptr;
    auto arg = [&](int i) -> OvoValue* { return i < argCount ? gOvoActionInterpreter.stackAt(i) : nullptr; };
    auto number = [&](int i, float unset) { return Defined(arg(i)) ? arg(i)->toFloat() : unset; };
    auto integer = [&](int i) { return Defined(arg(i)) ? arg(i)->toInteger() : -1; };
    f->mTextFormat = TextFormat(arg(0), number(1, -1.0f), integer(2), StyleArgument(arg(3)), StyleArgument(arg(4)),
                                StyleArgument(arg(5)), 0, 0, arg(8), integer(9), integer(10), integer(11), 0);
    if (f->mTextFormat.nColor != -1) f->mTextFormat.nColor &= 0xFFFFFF;
    return f;
}

OvoValue* OvoTextFormat::objectMemberLookup(OvoValue* self, const QeStringC* name) const {
    if (!self || !name) return nullptr;
    const TextFormat& t = mTextFormat;
    switch (TextFormatMembersIndex::Code(name->c_str())) {
        case kTF_align:
            switch (t.eAlignment) {
                case OvoStringAlignment_Left: return Or(OvoString::Create("left"));
                case OvoStringAlignment_Right: return Or(OvoString::Create("right"));
                case OvoStringAlignment_Center: return Or(OvoString::Create("center"));
                default: return gpUndefinedValue;
            }
        case kTF_bold: return Style(t.nFontStyle, TextFormat::kBoldSet, TextFormat::kBold);
        case kTF_italic: return Style(t.nFontStyle, TextFormat::kItalicSet, TextFormat::kItalic);
        case kTF_underline: return Style(t.nFontStyle, TextFormat::kUnderlineSet, TextFormat::kUnderline);
        case kTF_color: return t.nColor == -1 ? gpUndefinedValue : Or(OvoInteger::Create(t.nColor & 0xFFFFFF));
        case kTF_font: return t.pFontName.GetLength() == 0 ? gpUndefinedValue : Or(OvoString::Create(t.pFontName.c_str()));
        case kTF_size: return t.fSize == -1.0f ? gpUndefinedValue : Or(OvoFloat::Create(t.fSize));
        case kTF_indent: return IntegerOr(t.nIndent);
        case kTF_leftMargin: return IntegerOr(t.nLeftMargin);
        case kTF_rightMargin: return IntegerOr(t.nRightMargin);
        default: return OvoObject::objectMemberLookup(self, name);
    }
}

int OvoTextFormat::objectMemberSet(OvoValue* self, const QeStringC* name, OvoValue* value) {
    if (!self || !name) return 0;
    const int32_t code = TextFormatMembersIndex::Code(name->c_str());
    if (code == 0) return 0;
    TextFormat& t = mTextFormat;
    QeStringC text;
    if (value) value->toString(text);
    switch (code) {
        case kTF_align:
            if (text == "left" || text == "true") t.eAlignment = OvoStringAlignment_Left;
            else if (text == "center") t.eAlignment = OvoStringAlignment_Center;
            else if (text == "right") t.eAlignment = OvoStringAlignment_Right;
            else if (text == "false" || text == "none") t.eAlignment = OvoStringAlignment_None;
            break;
        case kTF_bold: SetStyle(t.nFontStyle, text, TextFormat::kBoldSet, TextFormat::kBold, false); break;
        case kTF_italic: SetStyle(t.nFontStyle, text, TextFormat::kItalicSet, TextFormat::kItalic, true); break;
        case kTF_underline: SetStyle(t.nFontStyle, text, TextFormat::kUnderlineSet, TextFormat::kUnderline, true); break;
        case kTF_color: t.nColor = value ? value->toInteger() & 0xFFFFFF : t.nColor; break;
        case kTF_font: t.pFontName = text; break;
        case kTF_size: if (value) t.fSize = value->toFloat(); break;
        case kTF_indent: if (value) t.nIndent = value->toInteger(); break;
        case kTF_leftMargin: if (value) t.nLeftMargin = value->toInteger(); break;
        case kTF_rightMargin: if (value) t.nRightMargin = value->toInteger(); break;
        default: break;  // the members this runtime does not keep are accepted and dropped
    }
    return 1;
}
