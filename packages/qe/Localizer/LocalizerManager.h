#pragma once
// The localiser: texts by the hash of their label, in the current language. Language packs come
// with the front end; until then the texts are the few set with SetString, and a label without
// one reads as an empty text.

#include <array>
#include <cstdint>

namespace Qe::Localizer {

class LocalizerManager {
public:
    static constexpr uint32_t kMaxStrings = 16;
    static constexpr uint32_t kMaxText = 256;  // characters with the terminator

    static LocalizerManager* Get();  // the one localiser, in static storage

    static uint32_t StringHash(const char* label);
    // Copies the label's text into `buffer`, cut to `size` - 1 characters and terminated.
    void GetPackedString(char* buffer, uint32_t size, uint32_t hash, bool packed) const;
    // The label's text with each "%s" replaced by `argument`, cut like GetPackedString. The text
    // comes from a language pack, so it is never used as a printf format.
    void FormatString(char* buffer, uint32_t size, uint32_t hash, const char* argument) const;

    // A text for a label (cut to kMaxText - 1); false when the table is full.
    bool SetString(const char* label, const char* text);
    void Clear();

private:
    struct tEntry {
        uint32_t mHash;
        char mText[kMaxText];
    };
    std::array<tEntry, kMaxStrings> mStrings{};
    uint32_t mNumStrings = 0;
};

}  // namespace Qe::Localizer
