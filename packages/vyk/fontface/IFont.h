#pragma once
// The font interface that text callers draw through (UI strings, the loading screen, subtitles,
// immediate-mode text, the error screens). The order of the operations is the interface's slot
// order and stays fixed. A font implements the primitives (pure); the convenience calls have
// bodies here (IFont.cpp) over them: a scaled call sets the scale, calls the unscaled primitive
// and clears the scale again; a formatted call hands its arguments to the list variant.
#include <cstdarg>
#include <cstdint>

#include "dizov/tRGBA.h"
#include "dizov/tRect.h"

namespace FontFace {

struct tVector2 {
    float x = 0.0f, y = 0.0f;
};
struct tMatrix44 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

#define CORVALO_FONT_FORMAT(f, a) __attribute__((format(printf, f, a)))

class IFont {
public:
    virtual ~IFont() = default;                                             // 1
    virtual void SetBaseScale(const tVector2& scale) = 0;                   // 2: then ClearScale
    virtual tVector2 GetBaseScale() const = 0;                              // 3
    virtual void SetScale(float sx, float sy) = 0;                          // 4: times the base scale
    virtual void SetScale(const tVector2& scale) = 0;                       // 5
    virtual void ClearScale() = 0;                                          // 6: back to the base scale
    virtual tVector2 GetScale() const = 0;                                  // 7: relative to the base
    virtual void SetColor(const dizov::tRGBA& color) = 0;                   // 8
    virtual const dizov::tRGBA& GetColor() const = 0;                       // 9
    virtual void SetDrawShadow(bool on) = 0;                                // 10
    virtual void SetShadowColor(const dizov::tRGBA& color) = 0;             // 11
    virtual const dizov::tRGBA& GetShadowColour() const = 0;                // 12
    virtual void SetShadowOffset(const tVector2& offset) = 0;               // 13: screen units
    virtual void ClearShadowOffset() = 0;                                   // 14: (0, 0)
    virtual tVector2 GetShadowOffset() const = 0;                           // 15
    virtual void SetTestDepth(bool on) = 0;                                 // 16
    virtual bool GetTestDepth() const = 0;                                  // 17
    virtual float GetMaxCharHeight() const = 0;                             // 18: ascent at the base scale
    virtual float GetLineHeight() const = 0;                                // 19
    virtual float CharAdvance(uint16_t code, bool scaled) const = 0;        // 20
    virtual void Print(float x, float y, const char* text) = 0;             // 21
    virtual void Printf(float x, float y, const char* format, ...) CORVALO_FONT_FORMAT(4, 5) = 0;  // 22: 4095 chars
    virtual void Text(float x, float y, float z, const char* text) = 0;     // 23: y is the line's top
    virtual void Text(float x, float y, float z, const uint16_t* text) = 0; // 24
    virtual void Text(float x, float y, const char* text);                  // 25: at z 1
    virtual void Textf(float x, float y, const char* format, ...) CORVALO_FONT_FORMAT(4, 5);        // 26
    virtual void VTextf(float x, float y, const char* format, va_list args) = 0;                    // 27: 1023 chars
    virtual void Text(float x, float y, float sx, float sy, const char* text);                      // 28
    virtual void Textf(float x, float y, float sx, float sy, const char* format, ...) CORVALO_FONT_FORMAT(6, 7);  // 29
    virtual void VTextf(float x, float y, float sx, float sy, const char* format, va_list args);    // 30
    virtual void Text(float x, float y, const tVector2& scale, const char* text);                   // 31
    virtual void Textf(float x, float y, const tVector2& scale, const char* format, ...) CORVALO_FONT_FORMAT(5, 6);  // 32
    virtual void VTextf(float x, float y, const tVector2& scale, const char* format, va_list args); // 33
    virtual void CenterText(float x, float y, const char* text) = 0;                                // 34
    virtual void CenterText(float x, float y, float z, const char* text) = 0;                       // 35
    virtual void CenterTextf(float x, float y, const char* format, ...) CORVALO_FONT_FORMAT(4, 5);  // 36
    virtual void VCenterTextf(float x, float y, const char* format, va_list args) = 0;              // 37
    virtual void CenterText(float x, float y, float sx, float sy, const char* text);                // 38
    virtual void CenterTextf(float x, float y, float sx, float sy, const char* format, ...) CORVALO_FONT_FORMAT(6, 7);  // 39
    virtual void VCenterTextf(float x, float y, float sx, float sy, const char* format, va_list args);                 // 40
    virtual void CenterText(float x, float y, const tVector2& scale, const char* text);                                // 41
    virtual void CenterTextf(float x, float y, const tVector2& scale, const char* format, ...) CORVALO_FONT_FORMAT(5, 6);  // 42
    virtual void VCenterTextf(float x, float y, const tVector2& scale, const char* format, va_list args);              // 43
    virtual void RightText(float x, float y, const char* text) = 0;                                 // 44
    virtual void RightTextf(float x, float y, const char* format, ...) CORVALO_FONT_FORMAT(4, 5);   // 45
    virtual void VRightTextf(float x, float y, const char* format, va_list args) = 0;               // 46
    virtual void RightText(float x, float y, float sx, float sy, const char* text);                 // 47
    virtual void RightTextf(float x, float y, float sx, float sy, const char* format, ...) CORVALO_FONT_FORMAT(6, 7);  // 48
    virtual void VRightTextf(float x, float y, float sx, float sy, const char* format, va_list args);                 // 49
    virtual void RightText(float x, float y, const tVector2& scale, const char* text);                                // 50
    virtual void RightTextf(float x, float y, const tVector2& scale, const char* format, ...) CORVALO_FONT_FORMAT(5, 6);  // 51
    virtual void VRightTextf(float x, float y, const tVector2& scale, const char* format, va_list args);              // 52
    virtual float TextExtentf(const char* format, ...) CORVALO_FONT_FORMAT(2, 3) = 0;               // 53
    virtual float TextExtent(const char* text) = 0;                                                 // 54
    virtual float TextExtent(const uint16_t* text) = 0;                                             // 55
    virtual float TextExtent(const char* text, dizov::tRect* rect) = 0;                             // 56
    virtual float TextExtent(const tVector2& scale, const char* text, dizov::tRect* rect);          // 57
    virtual float TextExtent(float sx, float sy, const char* text) = 0;                             // 58
    virtual float TextExtent(float sx, float sy, const uint16_t* text) = 0;                         // 59
    virtual float TextExtent(float sx, float sy, const char* text, dizov::tRect* rect) = 0;         // 60
    virtual void SetTransformationMatrix(const tMatrix44& matrix) = 0;                              // 61
    virtual const tMatrix44& GetTransformationMatrix() const = 0;                                   // 62
    virtual void ClearTransformationMatrix() = 0;                                                   // 63
};

}  // namespace FontFace
