#include "ztcodec/CoilpackBuf.h"

#include <cstddef>
#include <cstring>

namespace zt::core::codec {

using coilpack::eError;

namespace coilpack {

const char* ErrorText(eError error) {
    switch (error) {
    case eError::kNone: return "no error";
    case eError::kBadSignature: return "not a Coilpack stream (bad signature)";
    case eError::kTruncated: return "the stream is truncated";
    case eError::kTooLarge: return "the declared size does not fit the output";
    case eError::kBeforeStart: return "a copy reaches before the start of the output";
    case eError::kOverrun: return "the stream holds more bytes than its declared size";
    case eError::kEndedEarly: return "the stream ends before its declared size";
    }
    return "unknown error";
}

}  // namespace coilpack

namespace {

// Copies a match that may overlap its own output. Wide moves only where the source trails by at
// least their width, so every byte read is already final, and only up to `limit`.
inline void CopyMatch(uint8_t* out, uint32_t offset, uint32_t length, const uint8_t* limit) {
    const uint8_t* ref = out - offset;
    if (offset >= 8 && limit - out >= std::ptrdiff_t(length) + 8) {
        for (uint32_t i = 0; i < length; i += 8) std::memcpy(out + i, ref + i, 8);
    } else if (offset == 1) {
        std::memset(out, *ref, length);
    } else {
        for (uint32_t i = 0; i < length; ++i) out[i] = ref[i];
    }
}

inline void CopyLiterals(uint8_t* out, const uint8_t* in, uint32_t count, const uint8_t* outLimit,
                         const uint8_t* inLimit) {
    if (count == 0) return;
    if (outLimit - out >= std::ptrdiff_t(count) + 16 && inLimit - in >= std::ptrdiff_t(count) + 16) {
        for (uint32_t i = 0; i < count; i += 16) std::memcpy(out + i, in + i, 16);
    } else {
        std::memmove(out, in, count);  // decoding in place, the input may lie just ahead
    }
}

}  // namespace

uint32_t CoilpackBuf::Decode(void* destination, uint32_t destinationSize, const void* source, uint32_t sourceSize,
                             eError* error) {
    auto fail = [error](eError e) {
        if (error) *error = e;
        return kFailed;
    };
    if (error) *error = eError::kNone;
    if (!source) return 0;
    const auto* src = static_cast<const uint8_t*>(source);
    coilpack::Header header;
    if (eError e = coilpack::ReadHeader(src, sourceSize, header); e != eError::kNone) return fail(e);
    if (header.decompressedSize == kFailed || header.decompressedSize > destinationSize) return fail(eError::kTooLarge);

    const uint8_t* in = src + header.headerBytes;
    const uint8_t* const inEnd = src + sourceSize;
    auto* const dst = static_cast<uint8_t*>(destination);
    uint8_t* out = dst;
    uint8_t* const outEnd = dst + header.decompressedSize;  // nothing past the declared size is touched

    for (;;) {
        coilpack::Command c;
        if (!coilpack::ReadCommand(in, inEnd, c)) return fail(eError::kTruncated);
        in += c.bytes;
        const uint32_t literals = c.literals, length = c.length, offset = c.offset;
        if (length == 0) {
            // A literal run or the end command: no copy.
            if (inEnd - in < std::ptrdiff_t(literals)) return fail(eError::kTruncated);
            if (outEnd - out < std::ptrdiff_t(literals)) return fail(eError::kOverrun);
            CopyLiterals(out, in, literals, outEnd, inEnd);
            out += literals;
            in += literals;
            if (!c.last) continue;
            if (out != outEnd) return fail(eError::kEndedEarly);
            return header.decompressedSize;
        }
        if (inEnd - in < std::ptrdiff_t(literals)) return fail(eError::kTruncated);
        if (outEnd - out < std::ptrdiff_t(literals + length)) return fail(eError::kOverrun);
        if (literals) {
            if (outEnd - out >= 4 && inEnd - in >= 4) std::memcpy(out, in, 4);  // the copy overwrites the surplus
            else std::memcpy(out, in, literals);
            out += literals;
            in += literals;
        }
        if (offset > uint32_t(out - dst)) return fail(eError::kBeforeStart);
        CopyMatch(out, offset, length, outEnd);
        out += length;
    }
}

uint32_t CoilpackBuf::Decompress(void* destination, uint32_t destinationSize, const void* source,
                                 uint32_t sourceSize) {
    return Decode(destination, destinationSize, source, sourceSize, nullptr);
}

uint32_t CoilpackBuf::GetDecompressedSize(const void* source, uint32_t sourceSize) {
    if (!source) return 0;
    coilpack::Header header;
    if (coilpack::ReadHeader(static_cast<const uint8_t*>(source), sourceSize, header) != eError::kNone) return 0;
    return header.decompressedSize;
}

}  // namespace zt::core::codec
