#pragma once
// Names packed case-insensitively into 32-bit words, six base-38 digits a word (0 end, 1-10
// "0"-"9", 11-36 "A"-"Z", 37 "_"), first character most significant. A name of capacity N is
// exactly N/6 words, first six characters first, so equality is N/6 word compares and the hash
// is their sum. Data files store the words big-endian: read them with Read or StoredFastString.

#include <cstdint>

#include "ztcore/Endian.h"

namespace Util {

template <int N> class FastString;

namespace detail_faststring {

constexpr uint32_t kTopWeight = 79235168u;  // 38^5

constexpr uint32_t ByteSwap32(uint32_t v) { return __builtin_bswap32(v); }

// The digit of one character, by the same arithmetic for any byte: characters outside the
// alphabet give codes outside 0-37 and still pack deterministically.
constexpr int32_t CharCode(char c) {
    const int32_t ch = static_cast<int8_t>(c);
    if (ch >= 97) return ch - 86;
    if (ch <= 57) return ch - 47;
    if (ch > 90) return ch - 58;
    return ch - 54;
}

constexpr char DigitChar(uint32_t d) {
    if (d == 0) return '\0';
    if (d <= 10) return static_cast<char>(d + 47);
    if (d <= 36) return static_cast<char>(d + 54);
    return static_cast<char>(d + 58);
}

}  // namespace detail_faststring

// Six characters in one word.
template <> class FastString<6> {
public:
    static constexpr int kCapacity = 6;

    constexpr FastString() : mHead(0) {}
    constexpr FastString(const char* text) : mHead(0) { Assign(text); }
    explicit constexpr FastString(uint32_t word) : mHead(word) {}
    template <int M> explicit constexpr FastString(const FastString<M>& o) : mHead(o.Word(0)) {}

    constexpr FastString& operator=(const char* text) { Assign(text); return *this; }
    constexpr FastString& operator=(uint32_t word) { mHead = word; return *this; }

    // Packs up to six characters; true when the text ended within them (the next one is NUL).
    // A null text is the empty name.
    constexpr bool Assign(const char* text) {
        mHead = 0;
        if (text == nullptr) return true;
        uint32_t weight = detail_faststring::kTopWeight;
        int i = 0;
        for (; i < 6 && text[i] != '\0'; ++i) {
            mHead += static_cast<uint32_t>(detail_faststring::CharCode(text[i])) * weight;
            weight /= 38;
        }
        return text[i] == '\0';
    }
    constexpr void SetZero() { mHead = 0; }

    constexpr bool operator==(const FastString& o) const { return mHead == o.mHead; }
    constexpr bool operator!=(const FastString& o) const { return mHead != o.mHead; }
    constexpr bool operator<(const FastString& o) const { return mHead < o.mHead; }
    constexpr int StringCompare(const FastString& o) const {
        return mHead < o.mHead ? -1 : (mHead > o.mHead ? 1 : 0);
    }
    constexpr uint32_t GetHash() const { return mHead; }

    // Writes six characters at dest[0..5] and a NUL at dest[6].
    void ToUpperString(char* dest) const {
        uint32_t word = mHead;
        for (int i = 5; i >= 0; --i) {
            dest[i] = detail_faststring::DigitChar(word % 38);
            word /= 38;
        }
        dest[6] = '\0';
    }

    // Loads from stored words (`capacity` characters of them); `swap` byte-reverses each word.
    void Read(const be<uint32_t>* words, int capacity, bool swap) { ReadWords(words, capacity, swap); }

    template <typename Word> constexpr void ReadWords(const Word* words, int /*capacity*/, bool swap) {
        const uint32_t w = words[0];
        mHead = swap ? detail_faststring::ByteSwap32(w) : w;
    }
    constexpr uint32_t Word(int) const { return mHead; }
    constexpr void SetWord(int, uint32_t w) { mHead = w; }

    struct Hash {
        uint32_t operator()(const FastString& s) const { return s.GetHash(); }
    };

    uint32_t mHead;
};

template <int N> class FastString {
    static_assert(N % 6 == 0 && N >= 12 && N <= 60, "capacities are multiples of 6 up to 60");

public:
    static constexpr int kCapacity = N;

    constexpr FastString() = default;
    constexpr FastString(const char* text) { Assign(text); }
    explicit constexpr FastString(uint32_t word) : mHead(word) {}
    // Another capacity's name: cut to this capacity, or padded with empty words.
    template <int M> explicit constexpr FastString(const FastString<M>& o) {
        for (int i = 0; i < N / 6; ++i) SetWord(i, i < M / 6 ? o.Word(i) : 0u);
    }

    constexpr FastString& operator=(const char* text) { Assign(text); return *this; }
    constexpr FastString& operator=(uint32_t word) {
        mHead = word;
        mTail.SetZero();
        return *this;
    }

    // Six characters a word, first word first; a text longer than N characters is cut to N.
    // True when the text ended within the N characters.
    constexpr bool Assign(const char* text) {
        SetZero();
        if (text == nullptr) return true;
        constexpr uint32_t kWeights[6] = {79235168u, 2085136u, 54872u, 1444u, 38u, 1u};
        int i = 0;
        for (; i < N && text[i] != '\0'; ++i) {
            const uint32_t digit = static_cast<uint32_t>(detail_faststring::CharCode(text[i])) * kWeights[i % 6];
            SetWord(i / 6, Word(i / 6) + digit);
        }
        return text[i] == '\0';
    }
    constexpr void SetZero() {
        mHead.SetZero();
        mTail.SetZero();
    }

    constexpr bool operator==(const FastString& o) const { return mHead == o.mHead && mTail == o.mTail; }
    constexpr bool operator!=(const FastString& o) const { return !(*this == o); }
    constexpr bool operator<(const FastString& o) const {
        if (mHead != o.mHead) return mHead < o.mHead;
        return mTail < o.mTail;
    }
    constexpr int StringCompare(const FastString& o) const {
        const int c = mHead.StringCompare(o.mHead);
        return c != 0 ? c : mTail.StringCompare(o.mTail);
    }
    constexpr uint32_t GetHash() const { return mHead.GetHash() + mTail.GetHash(); }

    // dest holds at least N + 1 characters; the result ends at the first empty digit or at N.
    void ToUpperString(char* dest) const {
        mHead.ToUpperString(dest);
        mTail.ToUpperString(dest + 6);
    }
    template <int M> void ToUpperString(char (&dest)[M]) const {
        static_assert(M >= N + 1, "the destination holds the name and its NUL");
        ToUpperString(static_cast<char*>(dest));
    }

    // Loads min(N, capacity)/6 stored words and zeroes the rest; `swap` byte-reverses each word.
    void Read(const be<uint32_t>* words, int capacity, bool swap) { ReadWords(words, capacity, swap); }

    template <typename Word> constexpr void ReadWords(const Word* words, int capacity, bool swap) {
        mHead.ReadWords(words, capacity, swap);
        if (capacity - 6 > 0) mTail.ReadWords(words + 1, capacity - 6, swap);
        else mTail.SetZero();
    }
    constexpr uint32_t Word(int i) const { return i == 0 ? mHead.mHead : mTail.Word(i - 1); }
    constexpr void SetWord(int i, uint32_t w) {
        if (i == 0) mHead.mHead = w;
        else mTail.SetWord(i - 1, w);
    }

    // Hash functor for maps keyed by names.
    struct Hash {
        uint32_t operator()(const FastString& s) const { return s.GetHash(); }
    };

    FastString<6> mHead;
    FastString<N - 6> mTail;
};

// The stored form inside loaded records: N/6 big-endian words.
template <int N> struct StoredFastString {
    be<uint32_t> mWords[N / 6];

    FastString<N> Get() const {
        FastString<N> s;
        s.Read(mWords, N, false);
        return s;
    }
    void Set(const FastString<N>& s) {
        for (int i = 0; i < N / 6; ++i) mWords[i] = s.Word(i);
    }
};

static_assert(sizeof(FastString<6>) == 4 && sizeof(FastString<30>) == 20 && sizeof(FastString<60>) == 40);
static_assert(sizeof(StoredFastString<36>) == 24);

}  // namespace Util
