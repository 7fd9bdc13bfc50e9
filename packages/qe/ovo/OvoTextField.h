#pragma once
// Dynamic text fields: the binding of a field to its script variable, the exchange with the
// host that lays the text out, the field members script reads and writes, the TextFormat
// methods, and the shared character a script-made field shows. Static text needs none of this:
// it is drawn glyph by glyph by the render walk.

#include <cstdint>

#include "ovo/OvoTextFormat.h"

class OvoCIH;
class OvoValue;
class QeStringC;
struct OvoCharacter;

// What the host gets to lay a field's text out. The bounds are in and out; the last five
// fields are the host's answers (the runtime keeps the ones that changed).
struct OvoAllocateStringParameters {
    const char* szFontName = nullptr;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    OvoStringAlignment eAlignment = OvoStringAlignment_Left;
    OvoStringAlignment eBoxAlignment = OvoStringAlignment_None;
    int bMultiline = 0, bWordWrap = 0;
    uint32_t nColour = 0;
    uint32_t nBackColor = 0, nBorderColor = 0;
    int bBackground = 0, bBorder = 0;
    float fFontHeight = 0;
    unsigned long nLineOffset = 0;
    int* pnNumLines = nullptr;
    const char* szString = nullptr;
    uint32_t eFlags = 0;
    uint32_t nFontStyle = 0;
    int32_t nIndent = -1, nLeftMargin = -1, nRightMargin = -1;
    float fTextWidth = 0, fTextHeight = 0, fStrLen = 0;
    unsigned long nMaxScroll = 0;
    void* pCurrString = nullptr;
};

// State flags of a field, passed whole to the host.
enum : uint32_t {
    kOvoTextUpToDate = 0x1, kOvoTextRemake = 0x2, kOvoTextLayout = 0x4, kOvoTextAutoSizeOn = 0x8,
    kOvoTextAutoSize = 0x10, kOvoTextBackground = 0x20, kOvoTextBackColour = 0x40, kOvoTextBorder = 0x80,
    kOvoTextBorderColour = 0x100, kOvoTextContent = 0x200, kOvoTextColour = 0x400, kOvoTextWordWrap = 0x1000,
    kOvoTextHeight = 0x2000, kOvoTextWidth = 0x4000, kOvoTextFormatLook = 0x10000, kOvoTextAlignment = 0x20000,
};

// The member codes of text fields (0: not a text member).
class TextMembersIndex {
public:
    static int32_t Code(const char* text);
};

// The templates script-made clips show, made on first use from the movie at level 0.
class OvoCharacterHelper {
public:
    // A dynamic text of 4 by 4 around its origin in the first font of the level-0 movie.
    static OvoCharacter* GetOvoTextCharacter();
    static OvoCharacter* GetOvoMovieCharacter();  // a sprite without frames
    static void Shutdown();
};

// A field placed (new or revived): text and variable from the character, the variable bound.
void OvoTextPlaced(OvoCIH* field);
// The field's text from its variable at placement ("$name" shows the name; an undefined
// variable is defined with the initial text) and before each layout check.
void OvoTextSetText(OvoCIH* field);
void OvoTextUpdateText(OvoCIH* field);
// Gives back the host texts of every field at or under `root` and its later siblings, so that
// each lays its text out again (a "$label" then shows the loaded language's text).
void OvoTextFreeHostStrings(OvoCIH* root);

// Text members of a field: a lookup gives null for a name the clip members answer; a set gives
// 1 or 0 when handled and -1 when the clip members go on with the name.
OvoValue* OvoTextMemberLookup(OvoCIH* field, const QeStringC& name);
int OvoTextMemberSet(OvoCIH* field, const QeStringC& name, OvoValue* value);

// The script methods on a clip value (argument 0 on top).
OvoValue* OvoMethod_createTextField(OvoValue* self, int argCount);
OvoValue* OvoMethod_setTextFormat(OvoValue* self, int argCount);
OvoValue* OvoMethod_getTextFormat(OvoValue* self, int argCount);
OvoValue* OvoMethod_getNewTextFormat(OvoValue* self, int argCount);
