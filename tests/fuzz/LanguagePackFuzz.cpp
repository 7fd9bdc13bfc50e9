// Language packs: the input is a string category and a histogram file (a 4-byte little-endian
// length of the first, then the second). Whatever their counts and offsets say, each is refused
// whole or attached, and every lookup, unpacking, packing and format stays inside its buffers.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Localizer/LocalizerManager.h"
#include "tests/fuzz/FuzzSupport.h"

using Qe::Localizer::FormatArg;
using Qe::Localizer::LocalizerManager;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    static const bool up = LocalizerManager::Initialize(4);
    if (!up || size < 4 || size > (1u << 20)) return 0;
    uint32_t first = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    data += 4, size -= 4;
    if (first > size) first = uint32_t(size);
    // Word-aligned copies, as the loader's buffers are.
    std::vector<uint32_t> category((first + 3) / 4 + 1), histogram((size - first + 3) / 4 + 1);
    std::memcpy(category.data(), data, first);
    std::memcpy(histogram.data(), data + first, size - first);
    LocalizerManager::RemoveAllDatabases();
    const long id = LocalizerManager::AddDatabase(0, -1);
    LocalizerManager::AddCategory(category.data(), first, id);
    LocalizerManager::SetHistogram(histogram.data(), uint32_t(size - first), id);

    // Look up every word of the input as a hash, and unpack what is found.
    uint16_t wide[300];
    char packed[300];
    volatile uint32_t sum = 0;
    for (size_t at = 0; at + 4 <= size && at < 4096; at += 4) {
        uint32_t hash;
        std::memcpy(&hash, data + at, 4);
        if (const char* text = LocalizerManager::GetPackedString(hash, true)) {
            LocalizerManager::PackedToUCS2(wide, 300, text);
            for (const uint16_t* c = wide; *c; ++c) sum = sum + *c;
            LocalizerManager::UCS2ToPacked(packed, 300, wide);
        }
    }
    // The input's bytes as packed text, as UTF-8 and as a format text.
    std::vector<char> text(data, data + (size < 2048 ? size : 2048));
    text.push_back('\0');
    const Qe::Localizer::LocalizerHistogram* h = LocalizerManager::FrontHistogram();
    LocalizerManager::UnpackString(h, wide, 300, text.data());
    LocalizerManager::PackString(h, packed, 300, wide);
    LocalizerManager::UTF8ToUCS2(wide, 300, text.data());
    const FormatArg args[] = {FormatArg(7), FormatArg(2.5), FormatArg("x"), FormatArg(-3), FormatArg(1e30)};
    for (uint32_t count = 0; count <= 5; ++count) LocalizerManager::FormatStringExplicit(packed, 300, text.data(), args, count);
    char small[4];
    LocalizerManager::FormatStringExplicit(small, sizeof small, text.data(), args, 3);
    LocalizerManager::CopyPackedString(small, sizeof small, text.data());
    return 0;
}
