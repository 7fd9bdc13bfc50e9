// Font headers: a refused header leaves the font empty; an accepted one measures every byte.
#include <cstdlib>
#include <string>

#include "tests/fuzz/FuzzSupport.h"
#include "vykrender/Font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    corvalo::fuzz::Platform();
    Vyk::Render::cFont font;
    font.SetBaseScale({1.0f, 1.0f});
    const bool accepted = font.ProcessHeader(reinterpret_cast<const char*>(data), uint32_t(size));
    std::string every;
    for (int c = 1; c < 256; ++c) every += char(c);
    const float width = font.TextExtent(every.c_str());
    if (!accepted && (font.GetNumGlyphs() != 0 || width != 0.0f)) std::abort();
    for (uint32_t code = 0; code < 0x10000; code += 97) (void)font.FindChar(uint16_t(code))->advance;
    return 0;
}
