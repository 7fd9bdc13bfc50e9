#pragma once
// A bounded serialiser over a buffer the caller owns (save data, character parts, state-graph
// binaries). ReadBytes/WriteBytes copy raw bytes; numbers go through ReadValue/WriteValue, which
// store them big-endian, or through be<T> fields, so a stream's bytes are the same on every host.
// A string is a big-endian u32 length and that many bytes without a NUL. Any transfer that does
// not fit sets the error flag, moves nothing and returns 0; the flag stays set until Attach or
// Reset, so callers check it once after a sequence of operations.

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Vyk {

class ByteStream {
public:
    ByteStream() = default;
    ~ByteStream() { Reset(); }
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    void Attach(void* data, uint32_t size);        // position 0, error cleared
    void Attach(const void* data, uint32_t size);  // the same, for reading only: writes fail
    void Reset();                                  // detaches: every field 0

    uint32_t ReadBytes(void* destination, uint32_t n);   // n, or 0 when fewer than n bytes remain
    uint32_t WriteBytes(const void* source, uint32_t n);
    uint32_t Skip(uint32_t n);                           // n, or 0 when fewer than n bytes remain

    // Big-endian numbers (integers, enumerations, floats); sizeof(T), or 0 on failure (the
    // value is then left alone).
    template <typename T> uint32_t ReadValue(T& value);
    template <typename T> uint32_t WriteValue(T value);

    // Reads length L, keeps min(L, capacity) characters and skips the rest, so the stream stands
    // at the next field; `destination` holds capacity + 1 bytes and always ends with a NUL.
    // Returns 4 plus the characters kept (a part that failed counts 0).
    uint32_t ReadString(char* destination, uint32_t capacity);
    uint32_t WriteString(const char* text);  // a null text is written as the empty string
    // Points at the NUL-terminated text at the position and moves past its NUL; returns its length
    // with the NUL. Without a NUL before the end, fails: out is null and nothing moves.
    uint32_t ReadStringPtr(const char** out);

    uint32_t GetPos() const { return mPos; }
    bool SetPos(uint32_t pos);  // false, with the error flag, beyond the end
    uint32_t GetSize() const { return mSize; }
    uint32_t GetRemaining() const { return mSize - mPos; }
    const uint8_t* GetData() const { return mData; }
    bool GetError() const { return mError; }

private:
    bool Fits(uint32_t n) const { return mSize - mPos >= n; }
    uint32_t Fail() {
        mError = true;
        return 0;
    }

    uint8_t* mData = nullptr;
    uint32_t mSize = 0;
    uint32_t mPos = 0;  // next byte; never beyond mSize
    bool mError = false;
    bool mbReadOnly = false;
};

namespace detail_bytestream {
template <typename T> using WordOf = std::conditional_t<sizeof(T) == 1, uint8_t,
    std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
}

template <typename T> uint32_t ByteStream::ReadValue(T& value) {
    static_assert((std::is_arithmetic_v<T> || std::is_enum_v<T>) && sizeof(T) <= 8);
    static_assert(!std::is_same_v<T, bool>, "read a byte and compare it: any stored byte must be safe");
    uint8_t bytes[sizeof(T)];
    if (ReadBytes(bytes, sizeof(T)) == 0) return 0;
    detail_bytestream::WordOf<T> word = 0;
    for (uint8_t b : bytes) word = static_cast<detail_bytestream::WordOf<T>>((uint64_t(word) << 8) | b);
    std::memcpy(&value, &word, sizeof(T));
    return sizeof(T);
}

template <typename T> uint32_t ByteStream::WriteValue(T value) {
    static_assert((std::is_arithmetic_v<T> || std::is_enum_v<T>) && sizeof(T) <= 8);
    detail_bytestream::WordOf<T> word;
    std::memcpy(&word, &value, sizeof(T));
    uint8_t bytes[sizeof(T)];
    for (int i = int(sizeof(T)) - 1; i >= 0; --i) {
        bytes[i] = static_cast<uint8_t>(word);
        word = static_cast<detail_bytestream::WordOf<T>>(uint64_t(word) >> 8);
    }
    return WriteBytes(bytes, sizeof(T));
}

}  // namespace Vyk
