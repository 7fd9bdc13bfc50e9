#pragma once
// The text format of the script class TextFormat and of text fields. Every field has an unset
// value; copying one format onto another takes only the fields that are set.

#include <cstdint>

#include "ovo/OvoObjects.h"
#include "ovo/QeStringC.h"

class OvoValue;

enum OvoStringAlignment : uint32_t {
    OvoStringAlignment_Left = 0,
    OvoStringAlignment_Right = 1,
    OvoStringAlignment_Center = 2,
    OvoStringAlignment_None = 3,
    OvoStringAlignment_Justify = 4,
};

class TextFormat {
public:
    static constexpr uint32_t kBold = 0x00001, kItalic = 0x00010, kUnderline = 0x00100;
    static constexpr uint32_t kBoldSet = 0x10000, kItalicSet = 0x100000, kUnderlineSet = 0x1000000;
    static constexpr uint32_t kStyleUnset = 2;

    TextFormat() = default;  // every field unset
    // bold, italic, underline: 0 sets the style off, 1 on, anything else leaves it unspecified.
    TextFormat(OvoValue* font, float size, int32_t colour, int bold, int italic, int underline, int unused1,
               int unused2, OvoValue* alignment, int32_t leftMargin, int32_t rightMargin, int32_t indent,
               int unused3);
    TextFormat(const TextFormat& other);
    TextFormat& operator=(const TextFormat& other) = default;
    void copyTextFormatObj(const TextFormat& other);  // the set fields of other

    QeStringC pFontName;  // empty: unset
    float fSize = -1.0f;
    int32_t nColor = -1;
    OvoStringAlignment eAlignment = OvoStringAlignment_None;
    uint32_t nFontStyle = kStyleUnset;
    int32_t nIndent = -1;
    int32_t nLeftMargin = -1;
    int32_t nRightMargin = -1;
};

// "left" or "true" Left, "center" Center, "right" Right (exact letters); anything else None.
OvoStringAlignment OvoAlignmentOfText(const char* text);

// The script TextFormat object: a TextFormat record read and written through the TextFormat
// member names; other names live in its member table.
class OvoTextFormat : public OvoObject {
public:
    OvoTextFormat() : OvoObject(OvoVFT_TextFormat, 8) {}
    static OvoTextFormat* Create();  // every field unset; null when the pool is out
    // From a constructor call's arguments (argument 0 on top): font, size, color, bold, italic,
    // underline, url, target, align, leftMargin, rightMargin, indent, leading.
    static OvoTextFormat* CreateFromArguments(int argCount);
    OvoValue* objectMemberLookup(OvoValue* self, const QeStringC* name) const override;
    int objectMemberSet(OvoValue* self, const QeStringC* name, OvoValue* value) override;

    TextFormat mTextFormat;
};

// The script Color class has no behaviour of its own; nothing in the runtime makes one.
class OvoScriptColour : public OvoObject {
public:
    OvoScriptColour() : OvoObject(OvoVFT_ScriptColour, 8) {}
};
