#include "ztcodec/CoilpackInflate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "TwMalloc/ICoreAllocator.h"
#include "ztcodec/CoilpackBuf.h"
#include "ztcodec/CoilpackFormat.h"

namespace zt::core::codec {

CoilpackInflate::CoilpackInflate(Qe::Allocator::ICoreAllocator* allocator) : ICodec(allocator, 0) { Init(0); }

CoilpackInflate::~CoilpackInflate() { End(); }

void CoilpackInflate::Init(uint32_t level) {
    if (mReady) return;
    mLevel = level;
    mNextIn = nullptr;
    mNextOut = nullptr;
    mState = GET_TYPE;
    mNextState = GET_TYPE;
    mBytesNeeded = 2;
    mOriginalLength = 0;
    mRunLength = 0;
    mControl = 0;
    mRefPtr = nullptr;
    mRefWindowPtr = nullptr;
    mNumBytesDecompressed = 0;
    mWindowSize = 0;
    mStatus = STREAM_OK;
    mOutputBytes = 0;
    mReady = true;
}

void CoilpackInflate::End() {
    if (mRefWindowBase) mAllocator->Free(mRefWindowBase, size_t(mWindowSize));
    mRefWindowBase = nullptr;
    mRefPtr = nullptr;
    mRefWindowPtr = nullptr;
    mReady = false;
}

int32_t CoilpackInflate::Exec(uint32_t) {
    if (!mReady) return STREAM_ERROR;
    if (mStatus != STREAM_OK) return mStatus;
    // When the whole stream is here and its output fits, decode it in one go without the window.
    // A stream whose input has not all arrived fails here and goes on through the state machine.
    if (mState == GET_TYPE && mBytesNeeded == 2 && mInputBytesAvailable >= 6) {
        CoilpackBuf whole;
        uint32_t size = whole.GetDecompressedSize(mInputBuffer, mInputBytesAvailable);
        if (size != 0 && size <= mOutputBytesAvailable &&
            whole.Decompress(mOutputBuffer, size, mInputBuffer, mInputBytesAvailable) == size) {
            mOutputBytes = size;
            mOutputBytesAvailable -= size;
            mOutputBuffer += size;
            return mStatus = STREAM_END;
        }
    }
    return Run();
}

// Checks a copy command before any of its bytes are taken: it must stay within the declared
// size, within the window and after the first output byte.
bool CoilpackInflate::CheckCommand(int64_t count, uint32_t literals, uint32_t length, uint32_t offset) const {
    const int64_t start = count + literals;
    return start + length <= mOriginalLength && offset <= uint32_t(mWindowSize) && offset <= start;
}

namespace {

// Copies n bytes forward within the window, byte by byte in effect: where the source trails the
// destination by less than n, the bytes just written are read again (a repeating pattern).
inline void CopyForward(uint8_t* to, const uint8_t* from, size_t n) {
    if (from > to || size_t(to - from) >= n) {
        std::memmove(to, from, n);
    } else if (to - from == 1) {
        std::memset(to, *from, n);
    } else if (size_t(to - from) >= 8) {
        size_t i = 0;
        for (; i + 8 <= n; i += 8) std::memcpy(to + i, from + i, 8);
        for (; i < n; ++i) to[i] = from[i];
    } else {
        for (size_t i = 0; i < n; ++i) to[i] = from[i];
    }
}

// The decoder's moving parts while a run of whole commands is decoded without the state machine.
struct Cursor {
    const uint8_t* in;
    uint32_t inAvail;
    uint8_t* out;
    uint32_t outAvail;
    int64_t count;       // bytes decoded into the window
    uint8_t* windowPtr;  // where the next one goes
    uint64_t produced;   // bytes moved out of the window
};

constexpr size_t kSlack = 16;      // wide copies may write this far past a command's last byte
constexpr size_t kMinPass = 2048;  // room for the longest command and its slack, with some to spare
constexpr size_t kMaxPass = 65536; // output moved ahead of decoding in one pass

// Decodes whole commands straight through while each one fits the input, the window before its
// end, the declared size and, once the window is full, the output room; stops at the first one
// that does not (or at the end command) and leaves it to the state machine, so the results are
// those of decoding byte by byte.
//
// Once the window is full, every byte decoded first pushes the oldest one out. A pass therefore
// moves the window bytes it may overwrite to the output first, in one go, and counts as output
// only as many as it decoded. The bytes after those stay as they were in the window: the wide
// copies' spill past the last command is put back from the copy in the output room.
void DecodeCommands(Cursor& c, uint8_t* const base, const int64_t windowSize, const int64_t declared) {
    uint8_t* const windowEnd = base + windowSize;
    // A copy from further back than this may read bytes that a spill has not yet been undone over.
    const uint32_t maxFastOffset = uint32_t(windowSize) - uint32_t(kSlack);
    for (;;) {
        uint8_t* const start = c.windowPtr;
        const bool full = c.count >= windowSize;
        size_t room = size_t(windowEnd - start);
        if (full) room = std::min<size_t>({room, c.outAvail, kMaxPass});
        if (room < kMinPass) return;
        if (full) std::memcpy(c.out, start, room);
        uint8_t* const limit = start + room - kSlack;
        uint8_t* w = start;
        const uint8_t* in = c.in;
        const uint8_t* const inEnd = in + c.inAvail;
        const int64_t first = c.count - int64_t(start - base);  // count = first + (w - base)
        bool atLimit = false;
        for (;;) {
            const int64_t count = first + (w - base);
            if (count == declared || inEnd - in < 4) break;
            const uint32_t b0 = in[0];
            if (b0 >= 0xE0) {
                if (b0 >= 0xFC) break;
                const uint32_t literals = ((b0 & 0x1F) + 1) * 4;
                if (inEnd - in < std::ptrdiff_t(1 + literals) || count + literals > declared) break;
                if (w + literals > limit) {
                    atLimit = true;
                    break;
                }
                ++in;
                if (inEnd - in >= std::ptrdiff_t(literals + kSlack)) {
                    for (uint32_t i = 0; i < literals; i += 16) std::memcpy(w + i, in + i, 16);
                } else {
                    std::memcpy(w, in, literals);
                }
                w += literals;
                in += literals;
                continue;
            }
            uint32_t literals, length, offset, size;
            if (b0 < 0x80) {
                literals = b0 & 3;
                length = ((b0 >> 2) & 7) + 3;
                offset = ((b0 & 0x60) << 3) + in[1] + 1;
                size = 2;
            } else if (b0 < 0xC0) {
                literals = in[1] >> 6;
                length = (b0 & 0x3F) + 4;
                offset = ((in[1] & 0x3F) << 8) + in[2] + 1;
                size = 3;
            } else {
                literals = b0 & 3;
                length = ((b0 & 0x0C) << 6) + in[3] + 5;
                offset = ((b0 & 0x10) << 12) + (in[1] << 8) + in[2] + 1;
                size = 4;
            }
            const int64_t copyStart = count + literals;
            if (inEnd - in < std::ptrdiff_t(size + literals) || copyStart + length > declared || offset > copyStart ||
                offset > maxFastOffset)
                break;
            uint8_t* const to = w + literals;
            if (to + length > limit) {
                atLimit = true;
                break;
            }
            const uint8_t* from = to - offset;
            if (from < base) {
                from += windowSize;  // behind the last wrap: contiguous up to the window end, or not taken here
                if (from + length + kSlack > windowEnd) break;
            }
            in += size;
            if (inEnd - in >= 4) std::memcpy(w, in, 4);
            else std::memcpy(w, in, literals);
            in += literals;
            if (offset >= 16) {
                for (uint32_t i = 0; i < length; i += 16) std::memcpy(to + i, from + i, 16);
            } else if (offset == 1) {
                std::memset(to, *from, length);
            } else if (offset >= 8) {
                for (uint32_t i = 0; i < length; i += 8) std::memcpy(to + i, from + i, 8);
            } else {
                for (uint32_t i = 0; i < length; ++i) to[i] = from[i];
            }
            w = to + length;
        }
        const size_t done = size_t(w - start);
        c.count += int64_t(done);
        c.inAvail -= uint32_t(in - c.in);
        c.in = in;
        c.windowPtr = w;
        if (full) {
            c.out += done;
            c.outAvail -= uint32_t(done);
            c.produced += done;
            std::memcpy(w, c.out, std::min(kSlack, room - done));
        }
        if (!atLimit) return;
    }
}

}  // namespace

CoilpackInflate::Status CoilpackInflate::Run() {
    const uint8_t* in = mInputBuffer;
    uint32_t inAvail = mInputBytesAvailable;
    uint8_t* out = mOutputBuffer;
    uint32_t outAvail = mOutputBytesAvailable;
    // The hot fields live in locals: every store through a byte pointer could alias a member.
    int64_t count = mNumBytesDecompressed;
    uint32_t run = mRunLength;
    uint8_t* windowPtr = mRefWindowPtr;
    uint8_t* refPtr = mRefPtr;
    uint64_t produced = mOutputBytes;
    int64_t windowSize = mWindowSize;
    uint8_t* windowEnd = mRefWindowBase ? mRefWindowBase + windowSize : nullptr;
    Status result = STREAM_OK;

    auto gather = [&]() {
        while (mBytesNeeded > 0) {
            if (inAvail == 0) return false;
            mControl = mControl << 8 | *in++;
            --inAvail;
            --mBytesNeeded;
        }
        return true;
    };
    auto fail = [&]() { result = STREAM_ERROR; };

    for (bool going = true; going;) {
        switch (mState) {
        case GET_TYPE: {
            if (!gather()) {
                going = false;
                break;
            }
            const uint16_t flags = uint16_t(mControl);
            if (!coilpack::HasSignature(flags)) {
                fail();
                going = false;
                break;
            }
            const int32_t width = (flags & coilpack::kFlagWideSizes) ? 4 : 3;
            mBytesNeeded = (flags & coilpack::kFlagExtraSize) ? 2 * width : width;  // extra field, then the size
            run = uint32_t(width);  // while the header is read: the width of the size field
            mWindowSize = (flags & coilpack::kFlagSmallWindow) ? int32_t(coilpack::kSmallWindow)
                                                                : int32_t(coilpack::kLargeWindow);
            mRefWindowBase = static_cast<uint8_t*>(
                mAllocator->Alloc(size_t(mWindowSize), "zt::core::codec::CoilpackInflate::Decompress::mRefWindowBase",
                                  Qe::Allocator::MEM_TEMP));
            if (!mRefWindowBase) {
                fail();
                going = false;
                break;
            }
            windowSize = mWindowSize;
            windowPtr = mRefWindowBase;
            windowEnd = mRefWindowBase + mWindowSize;
            mControl = 0;
            mState = GET_LENGTH;
            break;
        }
        case GET_LENGTH: {
            if (!gather()) {
                going = false;
                break;
            }
            // Gathering shifted the skipped extra field out; keep the size field's own bytes.
            const uint32_t size = run == 4 ? mControl : mControl & 0xFFFFFF;
            if (size > uint32_t(INT32_MAX)) {
                fail();
                going = false;
                break;
            }
            mOriginalLength = int32_t(size);
            run = 0;
            mState = GET_CONTROL_BYTE;
            break;
        }
        case GET_CONTROL_BYTE:
            if (count != mOriginalLength && inAvail >= kMinPass / 8) {
                Cursor c{in, inAvail, out, outAvail, count, windowPtr, produced};
                DecodeCommands(c, mRefWindowBase, windowSize, mOriginalLength);
                in = c.in;
                inAvail = c.inAvail;
                out = c.out;
                outAvail = c.outAvail;
                count = c.count;
                windowPtr = c.windowPtr;
                produced = c.produced;
            }
            if (count == mOriginalLength) {
                mState = SETUPFLUSH;
                break;
            }
            if (inAvail == 0) {
                going = false;
                break;
            }
            mControl = *in++;
            --inAvail;
            mState = TEST_CONTROL_BYTE;
            break;
        case TEST_CONTROL_BYTE: {
            const uint32_t b0 = mControl;
            if (b0 < 0xE0) {
                mBytesNeeded = b0 < 0x80 ? 1 : b0 < 0xC0 ? 2 : 3;
                mNextState = b0 < 0x80 ? GET_SHORT_RUN_BYTES : b0 < 0xC0 ? GET_LONG_RUN_BYTES : GET_VERY_LONG_RUN_BYTES;
                mState = GET_CONTROL_BYTES;
                break;
            }
            const bool last = b0 >= 0xFC;
            run = last ? (b0 & 3) : ((b0 & 0x1F) + 1) * 4;
            // The end command must land exactly on the declared size; a run must not pass it.
            if (last ? count + run != mOriginalLength : count + run > mOriginalLength) {
                fail();
                going = false;
                break;
            }
            mNextState = GET_CONTROL_BYTE;
            mState = COPY_LITERAL;
            break;
        }
        case GET_CONTROL_BYTES:
            if (!gather()) {
                going = false;
                break;
            }
            mState = mNextState;
            break;
        case GET_SHORT_RUN_BYTES:
        case GET_LONG_RUN_BYTES:
        case GET_VERY_LONG_RUN_BYTES:
        case GET_SHORT_REF_BYTES:
        case GET_LONG_REF_BYTES:
        case GET_VERY_LONG_REF_BYTES: {
            // mControl holds the whole command, its first byte most significant.
            uint32_t literals, length, offset;
            DecompressState refState;
            const uint32_t c = mControl;
            if (mState == GET_SHORT_RUN_BYTES || mState == GET_SHORT_REF_BYTES) {
                const uint32_t b0 = c >> 8, b1 = c & 0xFF;
                literals = b0 & 3;
                length = ((b0 >> 2) & 7) + 3;
                offset = ((b0 & 0x60) << 3) + b1 + 1;
                refState = GET_SHORT_REF_BYTES;
            } else if (mState == GET_LONG_RUN_BYTES || mState == GET_LONG_REF_BYTES) {
                const uint32_t b0 = c >> 16, b1 = (c >> 8) & 0xFF, b2 = c & 0xFF;
                literals = b1 >> 6;
                length = (b0 & 0x3F) + 4;
                offset = ((b1 & 0x3F) << 8) + b2 + 1;
                refState = GET_LONG_REF_BYTES;
            } else {
                const uint32_t b0 = c >> 24, b1 = (c >> 16) & 0xFF, b2 = (c >> 8) & 0xFF, b3 = c & 0xFF;
                literals = b0 & 3;
                length = ((b0 & 0x0C) << 6) + b3 + 5;
                offset = ((b0 & 0x10) << 12) + (b1 << 8) + b2 + 1;
                refState = GET_VERY_LONG_REF_BYTES;
            }
            if (mState != refState) {
                if (!CheckCommand(count, literals, length, offset)) {
                    fail();
                    going = false;
                    break;
                }
                run = literals;
                mNextState = refState;
                mState = literals ? COPY_LITERAL : refState;
                break;
            }
            const size_t at = size_t(windowPtr - mRefWindowBase);
            refPtr = at >= offset ? windowPtr - offset : windowPtr + (size_t(windowSize) - offset);
            run = length;
            mState = COPY_REFERENCE;
            break;
        }
        case COPY_LITERAL:
            // In chunks that stop where the window fills, wraps, or a buffer runs out. Once the
            // window is full, each byte first pushes the oldest one out to the output.
            while (run && inAvail) {
                size_t k = std::min<size_t>(run, inAvail);
                if (count < windowSize) {
                    k = std::min<size_t>(k, size_t(windowSize - count));
                } else {
                    if (outAvail == 0) break;
                    if (windowPtr == windowEnd) windowPtr = mRefWindowBase;
                    k = std::min<size_t>({k, outAvail, size_t(windowEnd - windowPtr)});
                    std::memcpy(out, windowPtr, k);
                    out += k;
                    outAvail -= uint32_t(k);
                    produced += k;
                }
                std::memcpy(windowPtr, in, k);
                windowPtr += k;
                in += k;
                inAvail -= uint32_t(k);
                count += int64_t(k);
                run -= uint32_t(k);
            }
            if (run) {
                going = false;
                break;
            }
            mState = mNextState;
            break;
        case COPY_REFERENCE:
            while (run) {
                if (refPtr == windowEnd) refPtr = mRefWindowBase;
                size_t k = std::min<size_t>(run, size_t(windowEnd - refPtr));
                if (count < windowSize) {
                    k = std::min<size_t>(k, size_t(windowSize - count));
                } else {
                    if (outAvail == 0) break;
                    if (windowPtr == windowEnd) windowPtr = mRefWindowBase;
                    k = std::min<size_t>({k, outAvail, size_t(windowEnd - windowPtr)});
                    std::memcpy(out, windowPtr, k);  // these bytes are read before the copy overwrites them
                    out += k;
                    outAvail -= uint32_t(k);
                    produced += k;
                }
                CopyForward(windowPtr, refPtr, k);
                windowPtr += k;
                refPtr += k;
                count += int64_t(k);
                run -= uint32_t(k);
            }
            if (run) {
                going = false;
                break;
            }
            mState = GET_CONTROL_BYTE;
            break;
        case SETUPFLUSH:
            // Until the window has filled, the oldest byte is at its start; after, under the write pointer.
            if (count < windowSize) windowPtr = mRefWindowBase;
            run = uint32_t(std::min(count, windowSize));
            mState = FLUSHWINDOW;
            break;
        case FLUSHWINDOW:
            while (run && outAvail) {
                if (windowPtr == windowEnd) windowPtr = mRefWindowBase;
                const size_t k = std::min<size_t>({run, outAvail, size_t(windowEnd - windowPtr)});
                std::memcpy(out, windowPtr, k);
                out += k;
                windowPtr += k;
                outAvail -= uint32_t(k);
                produced += k;
                run -= uint32_t(k);
            }
            if (run == 0) result = STREAM_END;
            going = false;
            break;
        }
        if (result == STREAM_ERROR) going = false;
    }

    mNumBytesDecompressed = count;
    mRunLength = run;
    mRefWindowPtr = windowPtr;
    mRefPtr = refPtr;
    mOutputBytes = produced;
    mNextIn = in;
    mNextOut = out;
    mInputBuffer = in;
    mInputBytesAvailable = inAvail;
    mOutputBuffer = out;
    mOutputBytesAvailable = outAvail;
    return mStatus = result;
}

}  // namespace zt::core::codec
