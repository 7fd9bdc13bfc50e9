#pragma once
// The localiser: texts by the hash of their label, in the current language. Language packs come
// with the front end; until then the texts are the few set with SetString, and a label without
// one reads as an empty text. Until the packs define their packed text form, packed text is
// UTF-8; the number, currency and time forms below are this build's own.

#include <array>
#include <cstdint>

namespace Qe::Localizer {

class LocalizerManager {
public:
    static constexpr uint32_t kMaxStrings = 64;
    static constexpr uint32_t kMaxText = 256;  // characters with the terminator

    static LocalizerManager* Get();  // the one localiser, in static storage

    static uint32_t StringHash(const char* label);
    // Copies the label's text into `buffer`, cut to `size` - 1 characters and terminated.
    void GetPackedString(char* buffer, uint32_t size, uint32_t hash, bool packed) const;
    // The label's text with each "%s" replaced by `argument`, cut like GetPackedString. The text
    // comes from a language pack, so it is never used as a printf format.
    void FormatString(char* buffer, uint32_t size, uint32_t hash, const char* argument) const;

    // The label's number in place of each "%d"; cut like GetPackedString.
    void FormatString(char* buffer, uint32_t size, uint32_t hash, int32_t number) const;

    bool DoesStringExist(uint32_t hash) const { return Find(hash) != nullptr; }
    // The label's packed text; "" for a missing label (reported when `reportErrors`).
    const char* GetPackedString(uint32_t hash, bool reportErrors) const;

    // Hours, minutes, seconds and hundredths as "m:ss.hh" (with "h:" in front when there are
    // hours; seconds past 59 carry into the minutes). With `addPrefix` the sign flags put "-"
    // (1) or "+" (2) in front.
    static void FormatTime(char* buffer, uint32_t size, int32_t hours, int32_t minutes, int32_t seconds, int32_t hundredths,
                           bool addPrefix, uint32_t signFlags);
    // `number` with `decimals` decimals (0-6), after `prefix` (null: none).
    static void FormatNumber(char* buffer, uint32_t size, float number, const char* prefix, int32_t decimals);
    // `number` rounded to a whole amount with thousands separated: "$1,234", "-$50".
    static void FormatCurrency(char* buffer, uint32_t size, float number, const char* prefix);

    // Conversions; each output is bounded by `size` (characters for UCS-2, bytes for packed text)
    // and terminated, and never ends in part of a character. Characters outside UCS-2 and bad
    // UTF-8 bytes become U+FFFD.
    static void PackedToUCS2(uint16_t* out, uint32_t size, const char* packed);
    static void UTF8ToUCS2(uint16_t* out, uint32_t size, const char* text) { PackedToUCS2(out, size, text); }
    static void UCS2ToPacked(char* out, uint32_t size, const uint16_t* text);

    // A text for a label (cut to kMaxText - 1); false when the table is full.
    bool SetString(const char* label, const char* text);
    void Clear();

private:
    struct tEntry {
        uint32_t mHash;
        char mText[kMaxText];
    };
    const tEntry* Find(uint32_t hash) const;
    std::array<tEntry, kMaxStrings> mStrings{};
    uint32_t mNumStrings = 0;
};

}  // namespace Qe::Localizer
