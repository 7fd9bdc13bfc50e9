#pragma once
// The host text object of a UI text field: made when the runtime lays a field's text out
// (pfnAllocateString), it turns the text into 16-bit characters, breaks it into lines by word
// (and by the line-breaking rules of Chinese and Japanese punctuation) or fits it to one line,
// answers the measured size, and draws its lines through the game's bitmap fonts with the
// field's alignment and colour under the runtime's transform.

#include <cstdint>

#include "dizov/tRGBA.h"
#include "dizov/tRect.h"
#include "fontface/IFont.h"
#include "ovo/OvoCXForm.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoRenderInfo.h"
#include "ovo/OvoTextField.h"

namespace Vyk::FE {

class VykOvoString {
public:
    static constexpr int kMaxLines = 30;
    static constexpr float kTextDepth = -100.0f;  // the units' depth

    // Lays the text out and writes the answers into the parameters (width, height, length, the
    // line count and, unless the box alignment is none, the box's right and bottom edges).
    VykOvoString(OvoAllocateStringParameters* parameters, FontFace::IFont* font, float xOffset, float yOffset,
                 float lineHeightScale);
    ~VykOvoString();
    VykOvoString(const VykOvoString&) = delete;
    VykOvoString& operator=(const VykOvoString&) = delete;

    // Keeps the transform and colour, then draws (the depth arguments are not used).
    void Draw(const OvoMath::Mat44_t& matrix, const OvoCXForm& colour);
    void Draw(float alpha);  // -1: the field's own alpha

    int LineCount() const { return mMaxVisibleLines; }
    const uint16_t* Line(int i) const { return i >= 0 && i < mMaxVisibleLines ? mpLineOffsets[i] : nullptr; }
    const dizov::tRect& TextPos() const { return mTextPos; }
    float LineX(int i) const;  // where line i starts, by the field's alignment

    static bool IsDontBreakAfter(uint16_t c);
    static bool IsDontBreakBefore(uint16_t c);

private:
    void WordWrap(float width);
    float FixSingleLine(uint16_t* text, float width);  // the width kept
    float Measure(const uint16_t* text) const;

    FontFace::IFont* mpFont;
    dizov::tRect mTextPos;
    OvoStringAlignment mAlignment;
    dizov::tRGBA mFontColour;
    float mFontHeight;
    float mLineHeightScale;
    float mLineXOffset, mLineYOffset;
    int mMaxVisibleLines = 1;
    int mNumLines = 1;
    uint16_t* mpLineOffsets[kMaxLines] = {};
    uint16_t* mpLineBuffer = nullptr;
    uint32_t mBufferUnits = 0;
    FontFace::tMatrix44 mLastTransform;
    dizov::tRGBA mLastColourScale, mLastColourTranslate{0, 0, 0, 0};
};

// The runtime's text-object callbacks: fonts by the field's font name through a lookup (the
// font manager's by default), each with its file mapping's offsets and line spacing.
class OvoStringIntegration {
public:
    struct tFontChoice {
        FontFace::IFont* font = nullptr;
        float offsetX = 0, offsetY = 0, scaleLineHeight = 1;
    };
    using FontLookup = tFontChoice (*)(const char* fontName);

    virtual ~OvoStringIntegration() = default;
    static void ApplyCallbacks(OvoUserFunctions& table);
    static void* AllocateString(const OvoAllocateStringParameters* parameters);
    static void DeallocateString(void* text, unsigned flags);
    static FontLookup sFontLookup;  // null: the game's font manager
};

}  // namespace Vyk::FE
