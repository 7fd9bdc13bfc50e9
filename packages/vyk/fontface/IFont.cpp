#include "fontface/IFont.h"

namespace FontFace {

void IFont::Text(float x, float y, const char* text) { Text(x, y, 1.0f, text); }

void IFont::Textf(float x, float y, const char* format, ...) {
    va_list args;
    va_start(args, format);
    VTextf(x, y, format, args);
    va_end(args);
}

void IFont::Text(float x, float y, float sx, float sy, const char* text) {
    SetScale(sx, sy);
    Text(x, y, text);
    ClearScale();
}

void IFont::Textf(float x, float y, float sx, float sy, const char* format, ...) {
    va_list args;
    va_start(args, format);
    VTextf(x, y, sx, sy, format, args);
    va_end(args);
}

void IFont::VTextf(float x, float y, float sx, float sy, const char* format, va_list args) {
    SetScale(sx, sy);
    VTextf(x, y, format, args);
    ClearScale();
}

void IFont::Text(float x, float y, const tVector2& scale, const char* text) {
    SetScale(scale);
    Text(x, y, text);
    ClearScale();
}

void IFont::Textf(float x, float y, const tVector2& scale, const char* format, ...) {
    va_list args;
    va_start(args, format);
    VTextf(x, y, scale, format, args);
    va_end(args);
}

void IFont::VTextf(float x, float y, const tVector2& scale, const char* format, va_list args) {
    SetScale(scale);
    VTextf(x, y, format, args);
    ClearScale();
}

void IFont::CenterTextf(float x, float y, const char* format, ...) {
    va_list args;
    va_start(args, format);
    VCenterTextf(x, y, format, args);
    va_end(args);
}

void IFont::CenterText(float x, float y, float sx, float sy, const char* text) {
    SetScale(sx, sy);
    CenterText(x, y, text);
    ClearScale();
}

void IFont::CenterTextf(float x, float y, float sx, float sy, const char* format, ...) {
    va_list args;
    va_start(args, format);
    VCenterTextf(x, y, sx, sy, format, args);
    va_end(args);
}

void IFont::VCenterTextf(float x, float y, float sx, float sy, const char* format, va_list args) {
    SetScale(sx, sy);
    VCenterTextf(x, y, format, args);
    ClearScale();
}

void IFont::CenterText(float x, float y, const tVector2& scale, const char* text) {
    SetScale(scale);
    CenterText(x, y, text);
    ClearScale();
}

void IFont::CenterTextf(float x, float y, const tVector2& scale, const char* format, ...) {
    va_list args;
    va_start(args, format);
    VCenterTextf(x, y, scale, format, args);
    va_end(args);
}

void IFont::VCenterTextf(float x, float y, const tVector2& scale, const char* format, va_list args) {
    SetScale(scale);
    VCenterTextf(x, y, format, args);
    ClearScale();
}

void IFont::RightTextf(float x, float y, const char* format, ...) {
    va_list args;
    va_start(args, format);
    VRightTextf(x, y, format, args);
    va_end(args);
}

void IFont::RightText(float x, float y, float sx, float sy, const char* text) {
    SetScale(sx, sy);
    RightText(x, y, text);
    ClearScale();
}

void IFont::RightTextf(float x, float y, float sx, float sy, const char* format, ...) {
    va_list args;
    va_start(args, format);
    VRightTextf(x, y, sx, sy, format, args);
    va_end(args);
}

void IFont::VRightTextf(float x, float y, float sx, float sy, const char* format, va_list args) {
    SetScale(sx, sy);
    VRightTextf(x, y, format, args);
    ClearScale();
}

void IFont::RightText(float x, float y, const tVector2& scale, const char* text) {
    SetScale(scale);
    RightText(x, y, text);
    ClearScale();
}

void IFont::RightTextf(float x, float y, const tVector2& scale, const char* format, ...) {
    va_list args;
    va_start(args, format);
    VRightTextf(x, y, scale, format, args);
    va_end(args);
}

void IFont::VRightTextf(float x, float y, const tVector2& scale, const char* format, va_list args) {
    SetScale(scale);
    VRightTextf(x, y, format, args);
    ClearScale();
}

float IFont::TextExtent(const tVector2& scale, const char* text, dizov::tRect* rect) {
    return TextExtent(scale.x, scale.y, text, rect);
}

}  // namespace FontFace
