// The native subtitle renderer on outside texts: the input (after a byte for the entry's y
// position) is the held entry's 8-bit text, read as UTF-8 or, after a leading "\x", decoded as
// escapes. The laid-out text must stay terminated inside its 768 characters, with at most 7 lines
// that all start inside it; the escape decoder run directly must stop inside its buffer.
#include <cstdlib>
#include <string>

#include "code/movieplayer/SubtitleRenderer_Native.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using Vyk::GameMoviePlayer::SubtitleRenderer_Native;

void CheckLayout(const SubtitleRenderer_Native& r) {
    const uint16_t* text = r.GetText();
    if (r.GetNumLines() > SubtitleRenderer_Native::kMaxLines) std::abort();
    for (uint32_t i = 0; i < r.GetNumLines(); ++i) {
        const uint16_t* line = r.GetLine(i);
        if (!line || line < text || line >= text + SubtitleRenderer_Native::kTextChars) std::abort();
        size_t n = 0;
        while (line[n]) {
            if (line + n >= text + SubtitleRenderer_Native::kTextChars - 1) std::abort();  // unterminated
            ++n;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    corvalo::fuzz::Platform();
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    SubtitleRenderer_Native renderer;
    renderer.Init(nullptr, 320, 240);
    zt::movie::SubtitleRenderable entry;
    entry.mData = text.c_str();  // ends at the first 0 byte, as the decoder's texts do
    entry.mPosY = data[0] % 3;
    renderer.Render(&entry);
    CheckLayout(renderer);
    // The escaped form whatever the text begins with, into a buffer that ends just past it.
    const std::string escaped = "\\x" + text;
    uint16_t out[64];
    out[63] = 0xBEEF;
    SubtitleRenderer_Native::DecodeEscaped(escaped.c_str(), out, 63);
    if (out[63] != 0xBEEF) std::abort();
    bool terminated = false;
    for (uint32_t i = 0; i < 63 && !terminated; ++i) terminated = out[i] == 0;
    if (!terminated) std::abort();
    renderer.Shutdown();
    return 0;
}
