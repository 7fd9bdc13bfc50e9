#pragma once
// A whole text file handed out one whitespace-separated token at a time (camera-shake files).
// Tokens are at most 255 characters; a longer one ends the reading.
//
// Open loads a file through the game's whole-file loader into the SystemMEM2 category (the
// default core allocator until the category allocator exists); Load copies text from memory
// into the default core allocator.

#include <cstdint>

namespace Qe::Allocator {
class ICoreAllocator;
}

class TokenFile {
public:
    static constexpr uint32_t kMaxTokenLength = 255;

    TokenFile() = default;
    explicit TokenFile(const char* path) { Open(path); }
    ~TokenFile() { Close(); }
    TokenFile(const TokenFile&) = delete;
    TokenFile& operator=(const TokenFile&) = delete;

    bool Open(const char* path);                 // false when the file does not load
    bool Load(const char* text, uint32_t size);  // false when out of memory
    void Close();                                // frees the text, zeroes the fields
    // The next token, or null at the end, at a NUL byte or on a token longer than 255 characters
    // (which stays unread). The pointer stays valid until the next call.
    const char* ReadStr();
    void SkipSpace();

private:
    char* mFileData = nullptr;
    uint32_t mFileSize = 0;
    uint32_t mFileIndex = 0;  // read position
    char mBuffer[kMaxTokenLength + 1] = {};
    Qe::Allocator::ICoreAllocator* mAllocator = nullptr;  // where mFileData came from
};
