#include "zt/movie/QexaDecoder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "ztcore/QeEndian.h"

namespace zt::movie::Snd {

const float xafilterf[4][2] = {{0.0f, 0.0f}, {0.9375f, 0.0f}, {1.796875f, -0.8125f}, {1.53125f, -0.859375f}};

namespace {
struct Table {
    float rows[16][16];
    constexpr Table() : rows{} {
        for (int s = 0; s < 16; ++s)
            for (int c = 0; c < 16; ++c) rows[s][c] = float((c < 8 ? c : c - 16) * 4096) / float(1 << s);
    }
};
constexpr Table kTable;

int16_t BigS16(const uint8_t* p) { return int16_t(uint16_t(p[0] << 8 | p[1])); }
}  // namespace

const float xatablef[16][16] = {
#define QEXA_ROW(s)                                                                                             \
    {kTable.rows[s][0], kTable.rows[s][1], kTable.rows[s][2], kTable.rows[s][3], kTable.rows[s][4],             \
     kTable.rows[s][5], kTable.rows[s][6], kTable.rows[s][7], kTable.rows[s][8], kTable.rows[s][9],             \
     kTable.rows[s][10], kTable.rows[s][11], kTable.rows[s][12], kTable.rows[s][13], kTable.rows[s][14],         \
     kTable.rows[s][15]}
    QEXA_ROW(0),  QEXA_ROW(1),  QEXA_ROW(2),  QEXA_ROW(3),  QEXA_ROW(4),  QEXA_ROW(5),  QEXA_ROW(6),  QEXA_ROW(7),
    QEXA_ROW(8),  QEXA_ROW(9),  QEXA_ROW(10), QEXA_ROW(11), QEXA_ROW(12), QEXA_ROW(13), QEXA_ROW(14), QEXA_ROW(15),
#undef QEXA_ROW
};

CQEXABLKDecf::CQEXABLKDecf() = default;

int32_t CQEXABLKDecf::Feed(const void* data, int32_t size, int32_t samples) {
    if (!data || xav.numsamples != 0) return -1;
    xav.numsamples = std::max(samples, 0);
    xav.sampledatasize = std::max(size, 0);
    xav.residual = 0;
    xap.psrc = static_cast<const uint8_t*>(data);
    mDataEnd = xap.psrc + xav.sampledatasize;
    return 0;
}

void CQEXABLKDecf::process_raw_block(MXAPACKETF& c, float& prev1, float& prev2) {
    const uint8_t* p = c.psrc;
    c.sample1 = BigS16(p + 1);
    c.sample2 = BigS16(p + 3);
    for (int i = 0; i < kQexaPacketSamples; ++i) c.pdst[i] = BigS16(p + 5 + 2 * i);
    prev1 = c.pdst[kQexaPacketSamples - 1];
    prev2 = c.pdst[kQexaPacketSamples - 2];
    c.pdst += kQexaPacketSamples;
    c.psrc += kQexaRawPacketBytes;
}

void CQEXABLKDecf::decodexac(MXAPACKETF& c) {
    // The previous outputs; after a raw packet its last two samples, at a call's start the history.
    float prev1 = c.sample1, prev2 = c.sample2;
    while (c.numframes > 0) {
        c.numframes -= kQexaPacketSamples;
        const std::ptrdiff_t left = mDataEnd - c.psrc;
        if (left >= 1 && c.psrc[0] == kQexaRawMarker) {
            if (left >= kQexaRawPacketBytes) {
                process_raw_block(c, prev1, prev2);
                continue;
            }
        } else if (left >= kQexaPacketBytes && (c.psrc[0] >> 4) <= 3) {
            const int f = c.psrc[0] >> 4, s = c.psrc[0] & 15;
            const float k0 = xafilterf[f][0], k1 = xafilterf[f][1];
            for (int i = 1; i < kQexaPacketBytes; ++i) {
                for (int code : {c.psrc[i] >> 4, c.psrc[i] & 15}) {
                    const float y = xatablef[s][code] + k0 * prev1 + k1 * prev2;
                    *c.pdst++ = y;
                    prev2 = prev1;
                    prev1 = y;
                }
            }
            c.psrc += kQexaPacketBytes;
            c.sample1 = prev1;
            c.sample2 = prev2;
            continue;
        }
        // Cut short or an unknown filter: silence for the packet, past its bytes (reads stop at
        // the end of the fed data).
        std::fill(c.pdst, c.pdst + kQexaPacketSamples, 0.0f);
        c.pdst += kQexaPacketSamples;
        if (left >= 1 && c.psrc[0] == kQexaRawMarker)
            c.psrc = mDataEnd;
        else
            c.psrc += std::min<std::ptrdiff_t>(std::max<std::ptrdiff_t>(left, 0), kQexaPacketBytes);
        prev1 = prev2 = c.sample1 = c.sample2 = 0.0f;
    }
}

int32_t CQEXABLKDecf::Decode(float** channels, int32_t n) {
    if (xav.numsamples <= 0 || !channels || !channels[0] || n <= 0) return 0;
    n = std::min(n, xav.numsamples);
    float* out = channels[0];
    int32_t done = 0;
    if (xav.residual > 0) {
        const int32_t c = std::min(n, xav.residual);
        std::memcpy(out, xav.presidue, sizeof(float) * size_t(c));
        xav.presidue += c;
        xav.residual -= c;
        done = c;
    }
    const int32_t rest = n - done;
    const int32_t whole = rest / kQexaPacketSamples * kQexaPacketSamples;
    if (whole > 0) {
        xap.numframes = whole;
        xap.pdst = out + done;
        decodexac(xap);
        done += whole;
    }
    const int32_t r = rest - whole;
    if (r > 0) {
        xav.xablockprev[0] = xap.sample2;
        xav.xablockprev[1] = xap.sample1;
        xap.numframes = kQexaPacketSamples;
        xap.pdst = xav.xablock;
        decodexac(xap);
        std::memcpy(out + done, xav.xablock, sizeof(float) * size_t(r));
        done += r;
        xav.presidue = xav.xablock + r;
        xav.residual = kQexaPacketSamples - r;
    }
    xav.numsamples -= done;
    if (xav.numsamples == 0) xav.residual = 0;
    return done;
}

}  // namespace zt::movie::Snd
