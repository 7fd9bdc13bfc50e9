#pragma once
// A word of packed bit fields kept big-endian, the first field in the most significant bits.
// Recorded frames, their headers and saved replays are laid out this way, so the same bytes read
// back on every host. Widths are listed from the top of the word down and fill it exactly.

#include <array>
#include <cstddef>
#include <cstdint>

#include "ztcore/Endian.h"

namespace zt::core {

template <typename Word, unsigned... Widths> class BitFields {
    static constexpr unsigned kBits = sizeof(Word) * 8;
    static constexpr std::array<unsigned, sizeof...(Widths)> kWidths{Widths...};
    static_assert((0u + ... + Widths) == kBits, "the fields must fill the word");
    static_assert(((Widths > 0) && ...), "a field has at least one bit");

    // Bit position of the lowest bit of field `index`, counted from bit 0.
    static constexpr unsigned Shift(size_t index) {
        unsigned used = 0;
        for (size_t i = 0; i <= index; ++i) used += kWidths[i];
        return kBits - used;
    }
    static constexpr Word Mask(size_t index) {
        return kWidths[index] == kBits ? Word(~Word(0)) : Word((Word(1) << kWidths[index]) - 1);
    }

public:
    static constexpr size_t kNumFields = sizeof...(Widths);

    constexpr BitFields() { mWord.set(0); }

    template <size_t Index> Word Get() const {
        static_assert(Index < kNumFields);
        return Word(mWord.get() >> Shift(Index)) & Mask(Index);
    }
    // Bits of `value` above the field's width are dropped.
    template <size_t Index> void Set(Word value) {
        static_assert(Index < kNumFields);
        constexpr Word kPlaced = Word(Mask(Index) << Shift(Index));
        const Word rest = mWord.get() & Word(~kPlaced);
        mWord.set(Word(rest | (Word(value << Shift(Index)) & kPlaced)));
    }
    template <size_t Index> static constexpr Word Max() { return Mask(Index); }

    Word GetWord() const { return mWord.get(); }  // the whole word as a number
    void SetWord(Word word) { mWord.set(word); }

private:
    be<Word> mWord;
};

}  // namespace zt::core
