#include "zt/movie/SubtitleDecoder.h"

#include <cstdio>

#include "zt/movie/ContainerParser.h"
#include "ztfilesystem/Stream.h"
#include "LittleEndianBytes.h"

namespace zt::movie {

namespace {
using detail::Le32;

bool Covers(const SubtitleRenderable& r, int32_t frame) {
    return r.mStartFrameNumber <= frame && (r.mEndFrameNumber > frame || r.mEndFrameNumber < 0);
}

SUBTITLE_JUSTIFICATION Horizontal(uint8_t c) { return c == 'C' ? CENTER : c == 'R' ? RIGHT : LEFT; }
SUBTITLE_JUSTIFICATION Vertical(uint8_t c) { return c == 'T' ? TOP : c == 'B' ? BOTTOM : CENTER; }
}  // namespace

void SubtitleDecoder::Unicode2Ascii(const uint16_t* wide, char* out, uint32_t outBytes) {
    if (!out || outBytes == 0) return;
    uint32_t n = 0;
    for (uint32_t i = 0; wide && wide[i] != 0; ++i) {
        const uint16_t u = wide[i];
        const bool escape = u >= 256 || (u == '\\' && wide[i + 1] == 'x');
        const uint32_t need = escape ? 6 : 1;
        if (n + need > outBytes - 1) break;
        if (escape) {
            std::snprintf(out + n, 7, "\\x%04x", unsigned(u));
        } else {
            out[n] = char(u);
        }
        n += need;
    }
    out[n] = 0;
}

void SubtitleDecoder::Decode(int32_t frameNumber, SubtitleRenderable* r) {
    if (!r) return;
    if (r->mDataW && r->mLength > 0) {
        if (Covers(*r, frameNumber)) {
            r->mIsReadyToRender = true;
            return;
        }
        r->mIsReadyToRender = false;
    }
    if (!mStreamTapHandle) return;
    zt::core::filesys::ChunkInfo* chunk = mStreamTapHandle->GetChunk();
    if (!chunk) return;
    // An entry shorter than its head carries nothing to show; it is released unread.
    if (chunk->pData && chunk->size >= kSubtitleEntryHeadBytes) {
        const uint8_t* e = chunk->pData;
        const uint32_t units = (chunk->size - kSubtitleEntryHeadBytes) / 2;
        const uint8_t* text = e + kSubtitleEntryHeadBytes;
        uint32_t n = 0;
        for (uint32_t i = 0; i < units && n < kWideUnits - 1; ++i) {
            const uint16_t u = uint16_t(text[2 * i] | text[2 * i + 1] << 8);
            const uint16_t next = i + 1 < units ? uint16_t(text[2 * i + 2] | text[2 * i + 3] << 8) : 0;
            if (u == '\\' && next == 'n') {
                mDecodeBufferWide[n++] = 10;
                ++i;
            } else {
                mDecodeBufferWide[n++] = u;
            }
        }
        mDecodeBufferWide[n] = 0;
        int32_t length = int32_t((n + 1) * 2);
        if (length > kMaxLength) {
            mDecodeBufferWide[1023] = 0;
            length = kMaxLength;
        }
        Unicode2Ascii(mDecodeBufferWide, mDecodeBuffer, kNarrowBytes);

        r->mStartFrameNumber = int32_t(Le32(e));
        r->mEndFrameNumber = int32_t(Le32(e + 4));
        r->mIsReadyToRender = Covers(*r, frameNumber);
        r->mPosX = int32_t(Le32(e + 8));
        r->mPosY = int32_t(Le32(e + 12));
        r->mBoundingBoxWidth = float(Le32(e + 16));
        r->mBoundingBoxHeight = float(Le32(e + 20));
        r->mColorR = e[24];
        r->mColorG = e[25];
        r->mColorB = e[26];
        r->mColorA = e[27];
        r->mJustificationX = Horizontal(e[28]);
        r->mJustificationY = Vertical(e[29]);
        r->mData = mDecodeBuffer;
        r->mDataW = mDecodeBufferWide;
        r->mLength = length;
    }
    mStreamTapHandle->ReleaseChunk(chunk);
}

}  // namespace zt::movie
