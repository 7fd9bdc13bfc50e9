#pragma once
// Facts of the Coilpack stream shared by the decoders and the compressor.
//
// A stream is a 2-byte big-endian flag word, an optional extra size field (skipped), the
// decompressed size (3 or 4 bytes, big-endian) and commands up to the end command:
//   0x00-0x7F  2 bytes: 0-3 literals, copy of 3-10 bytes from 1-1,024 back
//   0x80-0xBF  3 bytes: 0-3 literals, copy of 4-67 bytes from 1-16,384 back
//   0xC0-0xDF  4 bytes: 0-3 literals, copy of 5-1,028 bytes from 1-131,072 back
//   0xE0-0xFB  1 byte: 4-112 literals
//   0xFC-0xFF  1 byte: 0-3 literals, then the stream ends
// The literals follow the command's own bytes and are output before its copy.

#include <cstdint>

namespace zt::core::codec::coilpack {

constexpr uint16_t kSignatureMask = 0x3EFF;
constexpr uint16_t kSignature = 0x10FB;
constexpr uint16_t kFlagWideSizes = 0x8000;   // size fields of 4 bytes instead of 3
constexpr uint16_t kFlagSmallWindow = 0x4000; // copies reach at most 16 KiB back
constexpr uint16_t kFlagExtraSize = 0x0100;   // an extra size field precedes the size

constexpr uint32_t kLargeWindow = 0x20000;
constexpr uint32_t kSmallWindow = 0x4000;
constexpr uint32_t kMaxCopyLength = 1028;
constexpr uint32_t kMaxLiteralRun = 112;

enum class eError : uint8_t {
    kNone,
    kBadSignature,   // the flag word is not Coilpack's
    kTruncated,      // the input ends inside the header or a command
    kTooLarge,       // the declared size does not fit the destination
    kBeforeStart,    // a copy reaches back before the first output byte
    kOverrun,        // the commands carry more bytes than the declared size
    kEndedEarly,     // the end command comes before the declared size is reached
};

const char* ErrorText(eError error);  // one line, no full stop

struct Header {
    uint32_t headerBytes;     // flag word and size fields
    uint32_t decompressedSize;
    uint16_t flags;
};

inline bool HasSignature(uint16_t flags) { return (flags & kSignatureMask) == kSignature; }

// Reads the header of the n bytes at data; kNone, kBadSignature or kTruncated.
inline eError ReadHeader(const uint8_t* data, uint32_t n, Header& header) {
    if (n < 2) return eError::kTruncated;
    uint16_t flags = uint16_t(data[0] << 8 | data[1]);
    if (!HasSignature(flags)) return eError::kBadSignature;
    uint32_t width = (flags & kFlagWideSizes) ? 4 : 3;
    uint32_t at = 2 + ((flags & kFlagExtraSize) ? width : 0);
    if (n < at + width) return eError::kTruncated;
    uint32_t size = 0;
    for (uint32_t i = 0; i < width; ++i) size = size << 8 | data[at + i];
    header = {at + width, size, flags};
    return eError::kNone;
}

// One command as read from its own bytes; its literals follow it in the stream.
struct Command {
    uint32_t bytes;     // the command's own bytes: 1 to 4
    uint32_t literals;  // bytes copied from the stream to the output first
    uint32_t length;    // then bytes copied from `offset` back in the output; 0 for none
    uint32_t offset;
    bool last;          // the end command
};

// Reads the command at `in`; false when the input ends inside the command's own bytes.
inline bool ReadCommand(const uint8_t* in, const uint8_t* inEnd, Command& c) {
    if (in == inEnd) return false;
    const uint32_t b0 = in[0];
    if (b0 < 0x80) {
        if (inEnd - in < 2) return false;
        c = {2, b0 & 3, ((b0 >> 2) & 7) + 3, ((b0 & 0x60) << 3) + in[1] + 1, false};
    } else if (b0 < 0xC0) {
        if (inEnd - in < 3) return false;
        c = {3, uint32_t(in[1] >> 6), (b0 & 0x3F) + 4, ((in[1] & 0x3Fu) << 8) + in[2] + 1, false};
    } else if (b0 < 0xE0) {
        if (inEnd - in < 4) return false;
        c = {4, b0 & 3, ((b0 & 0x0C) << 6) + in[3] + 5, ((b0 & 0x10) << 12) + (uint32_t(in[1]) << 8) + in[2] + 1,
             false};
    } else if (b0 < 0xFC) {
        c = {1, ((b0 & 0x1F) + 1) * 4, 0, 0, false};
    } else {
        c = {1, b0 & 3, 0, 0, true};
    }
    return true;
}

}  // namespace zt::core::codec::coilpack
