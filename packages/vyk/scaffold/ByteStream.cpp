#include "scaffold/ByteStream.h"

namespace Vyk {

void ByteStream::Attach(void* data, uint32_t size) {
    Reset();
    mData = static_cast<uint8_t*>(data);
    mSize = data != nullptr ? size : 0;
}

void ByteStream::Attach(const void* data, uint32_t size) {
    Attach(const_cast<void*>(data), size);
    mbReadOnly = true;
}

void ByteStream::Reset() {
    mData = nullptr;
    mSize = 0;
    mPos = 0;
    mError = false;
    mbReadOnly = false;
}

uint32_t ByteStream::ReadBytes(void* destination, uint32_t n) {
    if (!Fits(n)) return Fail();
    if (n != 0) std::memcpy(destination, mData + mPos, n);
    mPos += n;
    return n;
}

uint32_t ByteStream::WriteBytes(const void* source, uint32_t n) {
    if (mbReadOnly || !Fits(n)) return Fail();
    if (n != 0) std::memcpy(mData + mPos, source, n);
    mPos += n;
    return n;
}

uint32_t ByteStream::Skip(uint32_t n) {
    if (!Fits(n)) return Fail();
    mPos += n;
    return n;
}

bool ByteStream::SetPos(uint32_t pos) {
    if (pos > mSize) return Fail() != 0;
    mPos = pos;
    return true;
}

uint32_t ByteStream::ReadString(char* destination, uint32_t capacity) {
    destination[0] = '\0';
    uint32_t length = 0;
    if (ReadValue(length) == 0) return 0;
    // The length comes from data: a string longer than what remains is refused before any copy.
    if (!Fits(length)) return 4 + Fail();
    const uint32_t kept = length < capacity ? length : capacity;
    ReadBytes(destination, kept);
    Skip(length - kept);
    destination[kept] = '\0';
    return 4 + kept;
}

uint32_t ByteStream::WriteString(const char* text) {
    const uint32_t length = text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0;
    const uint32_t head = WriteValue(length);
    return head + WriteBytes(text, length);
}

uint32_t ByteStream::ReadStringPtr(const char** out) {
    const uint8_t* start = mData + mPos;
    const void* nul = mPos < mSize ? std::memchr(start, 0, mSize - mPos) : nullptr;
    if (nul == nullptr) {
        *out = nullptr;
        return Fail();
    }
    const uint32_t n = static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - start) + 1;
    *out = reinterpret_cast<const char*>(start);
    mPos += n;
    return n;
}

}  // namespace Vyk
