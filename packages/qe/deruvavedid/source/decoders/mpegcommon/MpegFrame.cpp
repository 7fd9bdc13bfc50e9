#include "zt/audio/core/decoders/mpegcommon/MpegFrame.h"

namespace zt::audio::core::layer3 {

namespace {

// kbit/s by [lsf][layer - 1][index].
const int16_t kBitRates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};

}  // namespace

bool ParseFrameHeader(uint32_t h, FrameHeader* out) {
    if ((h >> 21) != 0x7FF) return false;
    const uint32_t versionBits = (h >> 19) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const uint32_t layerBits = (h >> 17) & 3;
    const uint32_t bitRateIndex = (h >> 12) & 15;
    const uint32_t rateIndex = (h >> 10) & 3;
    if (versionBits == 1 || layerBits == 0 || bitRateIndex == 0 || bitRateIndex == 15 || rateIndex == 3) return false;
    FrameHeader f;
    f.format.lsf = versionBits != 3;
    f.format.mpeg25 = versionBits == 0;
    f.format.rateRow = uint8_t(rateIndex + (versionBits == 3 ? 0 : versionBits == 2 ? 3 : 6));
    f.format.mode = (h >> 6) & 3;
    f.format.modeExt = (h >> 4) & 3;
    f.format.channels = f.format.mode == 3 ? 1 : 2;
    f.layer = uint8_t(4 - layerBits);
    f.crc = ((h >> 16) & 1) == 0;
    f.padding = (h >> 9) & 1;
    f.bitRateIndex = uint8_t(bitRateIndex);
    f.bitRate = kBitRates[f.format.lsf][f.layer - 1][bitRateIndex];
    f.sampleRate = kSampleRates[f.format.rateRow];
    if (f.layer == 1) {
        f.frameBytes = (12000 * f.bitRate / f.sampleRate + f.padding) * 4;
        f.frameSamples = 384;
    } else if (f.layer == 2 || !f.format.lsf) {
        f.frameBytes = 144000 * f.bitRate / f.sampleRate + f.padding;
        f.frameSamples = 1152;
    } else {
        f.frameBytes = 72000 * f.bitRate / f.sampleRate + f.padding;
        f.frameSamples = 576;
    }
    f.granules = f.format.lsf ? 1 : 2;
    f.sideInfoBytes = f.format.lsf ? (f.format.channels == 1 ? 9 : 17) : (f.format.channels == 1 ? 17 : 32);
    *out = f;
    return true;
}

bool ReadFrameSideInfo(BitReader& bits, const FrameHeader& header, FrameSideInfo* out) {
    const bool lsf = header.format.lsf;
    const int32_t channels = header.format.channels;
    *out = FrameSideInfo{};
    out->mainDataBegin = uint16_t(bits.GetBits(lsf ? 8 : 9));
    bits.GetBits(lsf ? (channels == 1 ? 1 : 2) : (channels == 1 ? 5 : 3));  // private bits
    if (!lsf)
        for (int32_t c = 0; c < channels; ++c)
            for (uint8_t& s : out->scfsi[c]) s = uint8_t(bits.Get1());
    bool ok = true;
    for (int32_t g = 0; g < header.granules; ++g)
        for (int32_t c = 0; c < channels; ++c) {
            // Keep reading after a refused channel so later fields stay where they belong.
            const uint64_t start = bits.Position();
            if (!ReadChannelSideInfo(bits, lsf, &out->granule[g][c])) ok = false;
            const ChannelSideInfo& s = out->granule[g][c];
            const uint64_t width = 12 + 9 + 8 + (lsf ? 9 : 4) + 1 + (s.windowSwitchingFlag ? 22 : 22) + (lsf ? 0 : 1) + 2;
            bits.SetPosition(start + width);
        }
    return ok && !bits.Overrun();
}

}  // namespace zt::audio::core::layer3

#include <algorithm>
#include <cstring>

namespace zt::audio::core::layer3 {

void FrameDecoder::Reset() {
    mReservoirBytes = 0;
    mCore.ClearSynthesis();
}

bool FrameDecoder::Decode(const uint8_t* data, int32_t bytes, float* const out[2], FrameHeader* header, bool* decoded) {
    *decoded = false;
    if (bytes < 4) return false;
    FrameHeader h;
    const uint32_t word = uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3];
    if (!ParseFrameHeader(word, &h) || h.frameBytes > bytes) return false;
    *header = h;
    const int32_t channels = h.format.channels;
    for (int32_t c = 0; c < channels; ++c) std::fill(out[c], out[c] + h.frameSamples, 0.0f);
    if (h.layer != 3) return true;

    const int32_t sideStart = 4 + (h.crc ? 2 : 0);  // the check word is skipped, not verified
    const int32_t mainStart = sideStart + h.sideInfoBytes;
    const int32_t mainBytes = h.frameBytes - mainStart;
    if (mainBytes < 0) return true;
    BitReader sideBits(data + sideStart, uint32_t(h.sideInfoBytes));
    FrameSideInfo side;
    const bool sideOk = ReadFrameSideInfo(sideBits, h, &side);

    // This frame's main data joins the reservoir whether or not the frame decodes.
    const int32_t before = mReservoirBytes;
    std::memcpy(mReservoir + before, data + mainStart, size_t(mainBytes));
    const int32_t total = before + mainBytes;
    const int32_t begin = before - int32_t(side.mainDataBegin);
    // Keep at most the last 2048 bytes for the frames that follow.
    auto keep = [&] {
        const int32_t drop = std::max(0, total - kReservoirBytes);
        if (drop) std::memmove(mReservoir, mReservoir + drop, size_t(total - drop));
        mReservoirBytes = total - drop;
    };
    if (!sideOk || begin < 0) {
        keep();
        return true;
    }
    BitReader main(mReservoir + begin, uint32_t(total - begin));
    bool ok = true;
    for (int32_t g = 0; g < h.granules && ok; ++g) {
        float* granuleOut[2] = {out[0] + g * kGranuleSamples, channels == 2 ? out[1] + g * kGranuleSamples : nullptr};
        float scratch[kGranuleSamples];
        if (!granuleOut[1]) granuleOut[1] = scratch;
        ok = mCore.DecodeGranule(h.format, side.granule[g], side.scfsi, g, main, granuleOut);
    }
    if (!ok)
        for (int32_t c = 0; c < channels; ++c) std::fill(out[c], out[c] + h.frameSamples, 0.0f);
    keep();
    *decoded = ok;
    return true;
}

}  // namespace zt::audio::core::layer3
