#pragma once
// A small built-in bitmap font for the demo disc's pictures: capitals, digits and common
// punctuation, 5 x 7 pixels in cells of 6 x 9. Lower case is drawn as upper case; other
// characters are left blank.

#include <cstdint>
#include <string_view>

#include "tools/tpl/TplWriter.h"

namespace corvalo::tools::mkdisc {

inline constexpr int kGlyphWidth = 5, kGlyphHeight = 7;
inline constexpr int kCellWidth = 6, kCellHeight = 9;

// The rows of a glyph, top first, bit 4 the leftmost pixel; all zero for a blank.
const uint8_t* Glyph(char c);

// Width in pixels of a line drawn with scale (sx, sy).
int TextWidth(std::string_view text, int sx);

// Draws one line with its top-left corner at (x, y), each font pixel a sx x sy block; pixels
// outside the image are dropped.
void DrawText(tpl::Image& image, int x, int y, std::string_view text, uint32_t rgba, int sx, int sy);

}  // namespace corvalo::tools::mkdisc
