#include "tools/layer3/Layer3Writer.h"

#include <algorithm>
#include <cstdlib>

#include "zt/audio/core/decoders/mpegcommon/Layer3Tables.h"
#include "zt/audio/core/decoders/mpegcommon/MpegFrame.h"

namespace corvalo::tools::layer3 {

namespace core3 = zt::audio::core::layer3;

void BitWriter::Put(uint32_t value, uint32_t bits) {
    for (uint32_t i = 0; i < bits; ++i) {
        if ((mBits & 7) == 0) mBytes.push_back(0);
        const uint32_t bit = (value >> (bits - 1 - i)) & 1;
        mBytes.back() = uint8_t(mBytes.back() | bit << (7 - (mBits & 7)));
        ++mBits;
    }
}

void BitWriter::CopyBits(const uint8_t* src, uint64_t bitStart, uint64_t bitCount) {
    for (uint64_t i = 0; i < bitCount; ++i) {
        const uint64_t at = bitStart + i;
        Put((src[at >> 3] >> (7 - (at & 7))) & 1, 1);
    }
}

void BitWriter::AlignToByte() { mBits = (mBits + 7) & ~uint64_t(7); }

void WriteChannelSideInfo(BitWriter& out, bool lsf, const ChannelSideInfo& s) {
    out.Put(s.part2And3Length, 12);
    out.Put(s.bigValues, 9);
    out.Put(s.globalGain, 8);
    out.Put(s.scaleFacCompress, lsf ? 9 : 4);
    out.Put(s.windowSwitchingFlag, 1);
    if (s.windowSwitchingFlag) {
        out.Put(s.blockType, 2);
        out.Put(s.mixedBlockFlag, 1);
        out.Put(s.tableSelect[0], 5);
        out.Put(s.tableSelect[1], 5);
        for (uint8_t g : s.subBlockGain) out.Put(g, 3);
    } else {
        for (uint8_t t : s.tableSelect) out.Put(t, 5);
        out.Put(s.region0Count, 4);
        out.Put(s.region1Count, 3);
    }
    if (!lsf) out.Put(s.preFlag, 1);
    out.Put(s.scaleFacScale, 1);
    out.Put(s.count1TableSelect, 1);
}

uint8_t PackGranuleHeader(const GranuleFormat& f) {
    const uint32_t version = !f.lsf ? 3 : f.mpeg25 ? 0 : 2;
    const uint32_t rate = f.rateRow % 3;
    return uint8_t(version << 6 | rate << 4 | (f.mode & 3) << 2 | (f.modeExt & 3));
}

std::vector<uint8_t> WriteQeGranule(const Granule& g) {
    BitWriter out;
    out.Put(PackGranuleHeader(g.format), 8);
    out.Put(uint32_t(g.index), 1);
    if (!g.format.lsf && g.index == 1)
        for (int32_t c = 0; c < g.format.channels; ++c)
            for (uint8_t s : g.scfsi[c]) out.Put(s, 1);
    for (int32_t c = 0; c < g.format.channels; ++c) WriteChannelSideInfo(out, g.format.lsf, g.side[c]);
    out.CopyBits(g.main.data(), 0, g.mainBits);
    out.AlignToByte();
    return out.Bytes();
}

bool SplitFrames(const uint8_t* data, size_t bytes, std::vector<Granule>* out, int32_t* sampleRate) {
    std::vector<uint8_t> reservoir;
    size_t pos = 0;
    while (pos + 4 <= bytes) {
        core3::FrameHeader h;
        const uint32_t word = uint32_t(data[pos]) << 24 | uint32_t(data[pos + 1]) << 16 | uint32_t(data[pos + 2]) << 8 |
                              data[pos + 3];
        if (!core3::ParseFrameHeader(word, &h) || h.layer != 3 || pos + size_t(h.frameBytes) > bytes) return false;
        if (sampleRate) *sampleRate = h.sampleRate;
        const size_t sideStart = pos + 4 + (h.crc ? 2 : 0);
        core3::BitReader bits(data + sideStart, uint32_t(h.sideInfoBytes));
        core3::FrameSideInfo side;
        if (!core3::ReadFrameSideInfo(bits, h, &side)) return false;
        const size_t mainStart = sideStart + size_t(h.sideInfoBytes);
        if (side.mainDataBegin > reservoir.size()) return false;
        const size_t begin = reservoir.size() - side.mainDataBegin;
        reservoir.insert(reservoir.end(), data + mainStart, data + pos + size_t(h.frameBytes));
        uint64_t bit = uint64_t(begin) * 8;
        for (int32_t gr = 0; gr < h.granules; ++gr) {
            Granule g;
            g.format = h.format;
            g.index = gr;
            for (int32_t c = 0; c < 2; ++c)
                for (int32_t i = 0; i < 4; ++i) g.scfsi[c][i] = side.scfsi[c][i];
            BitWriter main;
            for (int32_t c = 0; c < h.format.channels; ++c) {
                g.side[c] = side.granule[gr][c];
                const uint64_t n = g.side[c].part2And3Length;
                if (bit + n > uint64_t(reservoir.size()) * 8) return false;
                main.CopyBits(reservoir.data(), bit, n);
                bit += n;
            }
            g.mainBits = main.Bits();
            g.main = main.Bytes();
            out->push_back(std::move(g));
        }
        pos += size_t(h.frameBytes);
    }
    return true;
}

std::vector<uint8_t> WriteFrame(const std::vector<Granule>& granules, bool crc) {
    if (granules.empty()) return {};
    const GranuleFormat& f = granules[0].format;
    const uint32_t versionBits = !f.lsf ? 3 : f.mpeg25 ? 0 : 2;
    for (uint32_t index = 1; index < 15; ++index) {
        const uint32_t word = 0xFFE00000u | versionBits << 19 | 1u << 17 | uint32_t(!crc) << 16 | index << 12 |
                              uint32_t(f.rateRow % 3) << 10 | uint32_t(f.mode) << 6 | uint32_t(f.modeExt) << 4;
        core3::FrameHeader h;
        if (!core3::ParseFrameHeader(word, &h)) continue;
        uint64_t mainBits = 0;
        for (const Granule& g : granules) mainBits += g.mainBits;
        const uint64_t room = uint64_t(h.frameBytes - 4 - (crc ? 2 : 0) - h.sideInfoBytes) * 8;
        if (mainBits > room) continue;
        BitWriter out;
        out.Put(word, 32);
        if (crc) out.Put(0, 16);  // decoders skip the check word
        out.Put(0, f.lsf ? 8 : 9);
        out.Put(0, f.lsf ? (f.channels == 1 ? 1 : 2) : (f.channels == 1 ? 5 : 3));
        if (!f.lsf)
            for (int32_t c = 0; c < f.channels; ++c)
                for (uint8_t s : granules.size() > 1 ? granules[1].scfsi[c] : granules[0].scfsi[c]) out.Put(s, 1);
        for (const Granule& g : granules)
            for (int32_t c = 0; c < f.channels; ++c) WriteChannelSideInfo(out, f.lsf, g.side[c]);
        for (const Granule& g : granules) out.CopyBits(g.main.data(), 0, g.mainBits);
        while (out.Bits() < uint64_t(h.frameBytes) * 8) out.Put(0, 1);
        return out.Bytes();
    }
    return {};
}

namespace {

// Bits of one big-value pair in a table, or a large number when it cannot code it.
uint32_t PairBits(uint32_t table, int32_t x, int32_t y) {
    const core3::HuffmanCodeTable& t = core3::kBigValueTables[table];
    uint32_t ax = uint32_t(std::abs(x)), ay = uint32_t(std::abs(y));
    if (!t.width) return (ax | ay) ? 100000 : 0;
    const uint32_t limit = t.linbits ? 15 + ((1u << t.linbits) - 1) : t.width - 1u;
    if (ax > limit || ay > limit) return 100000;
    uint32_t bits = 0;
    const uint32_t cx = std::min<uint32_t>(ax, 15), cy = std::min<uint32_t>(ay, 15);
    bits += t.lengths[cx * t.width + cy];
    if (t.linbits && cx == 15) bits += t.linbits;
    if (t.linbits && cy == 15) bits += t.linbits;
    return bits + (ax != 0) + (ay != 0);
}

void PutPair(BitWriter& out, uint32_t table, int32_t x, int32_t y) {
    const core3::HuffmanCodeTable& t = core3::kBigValueTables[table];
    if (!t.width) return;
    const uint32_t ax = uint32_t(std::abs(x)), ay = uint32_t(std::abs(y));
    const uint32_t cx = std::min<uint32_t>(ax, 15), cy = std::min<uint32_t>(ay, 15);
    out.Put(t.codes[cx * t.width + cy], t.lengths[cx * t.width + cy]);
    if (t.linbits && cx == 15) out.Put(ax - 15, t.linbits);
    if (ax) out.Put(x < 0, 1);
    if (t.linbits && cy == 15) out.Put(ay - 15, t.linbits);
    if (ay) out.Put(y < 0, 1);
}

uint32_t BestTable(const int32_t* lines, uint32_t from, uint32_t to) {
    uint32_t best = 0, bestBits = 0xFFFFFFFF;
    for (uint32_t t = 0; t < 32; ++t) {
        if (t == 4 || t == 14) continue;
        uint32_t bits = 0;
        for (uint32_t i = from; i < to && bits < bestBits; i += 2) bits += PairBits(t, lines[i], lines[i + 1]);
        if (bits < bestBits) best = t, bestBits = bits;
    }
    return best;
}

uint32_t BitsFor(uint32_t v) {
    uint32_t n = 0;
    while ((1u << n) <= v) ++n;
    return n;
}

struct BandRow {
    const int16_t* l;
};

}  // namespace

bool CodeGranule(const GranuleFormat& format, int32_t index, ChannelSideInfo side[2],
                 const QuantisedChannel channels[2], Granule* out, bool keepTables) {
    static const int16_t kLong[9][23] = {
        {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576},
        {0, 4, 8, 12, 16, 20, 24, 30, 36, 42, 50, 60, 72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576},
        {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 54, 66, 82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576},
        {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
        {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 114, 136, 162, 194, 232, 278, 332, 394, 464, 540, 576},
        {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
        {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
        {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
        {0, 12, 24, 36, 48, 60, 72, 88, 108, 132, 160, 192, 232, 280, 336, 400, 476, 566, 568, 570, 572, 574, 576},
    };
    Granule g;
    g.format = format;
    g.index = index;
    BitWriter main;
    for (int32_t c = 0; c < format.channels; ++c) {
        ChannelSideInfo& s = side[c];
        const QuantisedChannel& q = channels[c];
        const bool shortBlocks = s.windowSwitchingFlag && s.blockType == 2;
        // Scale factors with the smallest lengths that hold them.
        BitWriter part;
        if (!format.lsf) {
            uint32_t need1 = 0, need2 = 0;
            if (shortBlocks) {
                if (s.mixedBlockFlag)
                    for (int32_t b = 0; b < 8; ++b) need1 = std::max(need1, BitsFor(q.longScale[b]));
                for (int32_t b = s.mixedBlockFlag ? 3 : 0; b < 12; ++b)
                    for (int32_t w = 0; w < 3; ++w)
                        (b < 6 ? need1 : need2) = std::max(b < 6 ? need1 : need2, BitsFor(q.shortScale[b][w]));
            } else {
                for (int32_t b = 0; b < 21; ++b)
                    (b < 11 ? need1 : need2) = std::max(b < 11 ? need1 : need2, BitsFor(q.longScale[b]));
            }
            static const uint8_t kSlen1[16] = {0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4};
            static const uint8_t kSlen2[16] = {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3};
            int32_t pick = -1;
            for (int32_t i = 0; i < 16; ++i)
                if (kSlen1[i] >= need1 && kSlen2[i] >= need2 &&
                    (pick < 0 || kSlen1[i] + kSlen2[i] < kSlen1[pick] + kSlen2[pick]))
                    pick = i;
            if (pick < 0) return false;
            s.scaleFacCompress = uint16_t(pick);
            const uint32_t l1 = kSlen1[pick], l2 = kSlen2[pick];
            if (shortBlocks) {
                int32_t b = 0;
                if (s.mixedBlockFlag) {
                    for (; b < 8; ++b) part.Put(q.longScale[b], l1);
                    b = 3;
                }
                for (; b < 12; ++b)
                    for (int32_t w = 0; w < 3; ++w) part.Put(q.shortScale[b][w], b < 6 ? l1 : l2);
            } else {
                for (int32_t b = 0; b < 21; ++b) part.Put(q.longScale[b], b < 11 ? l1 : l2);
            }
        } else {
            // The first compress range of each kind: parts of up to 4, 4, 3, 3 bits, or for the
            // intensity channel up to 4, 5, 5 (the given compress value's low bit is then the
            // intensity scale). Values in reading order: long bands; short bands by window; or
            // for a mixed block long bands 0-5, then short bands from 3 by window.
            const bool intensity = c == 1 && format.mode == 1 && (format.modeExt & 1);
            static const uint8_t kCounts[2][3][4] = {{{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},
                                                     {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}}};
            const uint32_t kind = shortBlocks ? (s.mixedBlockFlag ? 2 : 1) : 0;
            const uint8_t* counts = kCounts[intensity][kind];
            const uint32_t widest[4] = {4, intensity ? 5u : 4u, intensity ? 5u : 3u, 3};
            uint8_t values[45] = {};
            uint32_t n = 0;
            if (kind == 0) {
                for (int32_t b = 0; b < 21; ++b) values[n++] = q.longScale[b];
            } else {
                int32_t b = 0;
                if (kind == 2) {
                    for (; b < 6; ++b) values[n++] = q.longScale[b];
                    b = 3;
                }
                for (; b < 12; ++b)
                    for (int32_t w = 0; w < 3; ++w) values[n++] = q.shortScale[b][w];
            }
            uint32_t need[4] = {};
            for (uint32_t p4 = 0, k = 0; p4 < 4; ++p4)
                for (uint32_t i = 0; i < counts[p4]; ++i, ++k) need[p4] = std::max(need[p4], BitsFor(values[k]));
            for (int32_t p4 = 0; p4 < 4; ++p4)
                if (need[p4] > widest[p4]) return false;
            s.scaleFacCompress = intensity ? uint16_t((need[0] * 36 + need[1] * 6 + need[2]) << 1 | (s.scaleFacCompress & 1))
                                           : uint16_t(((need[0] * 5 + need[1]) << 4) + (need[2] << 2) + need[3]);
            for (uint32_t p4 = 0, k = 0; p4 < 4; ++p4)
                for (uint32_t i = 0; i < counts[p4]; ++i, ++k) part.Put(values[k], need[p4]);
        }
        // Regions: big values up to the last line above 1, then count-1 quadruples.
        int32_t last = -1, lastBig = -1;
        for (int32_t i = 0; i < 576; ++i) {
            if (q.lines[i]) last = i;
            if (std::abs(q.lines[i]) > 1) lastBig = i;
        }
        uint32_t bigEnd = uint32_t(lastBig + 2) & ~1u;
        uint32_t quadEnd = bigEnd;
        while (int32_t(quadEnd) <= last) quadEnd += 4;
        if (quadEnd > 576) {  // the quadruples would pass the spectrum's end: code more as pairs
            bigEnd = uint32_t(last + 2) & ~1u;
            quadEnd = bigEnd;
        }
        if (!keepTables) s.bigValues = uint16_t(bigEnd / 2);
        else bigEnd = std::min<uint32_t>(2u * s.bigValues, 576);
        uint32_t r1, r2;
        if (shortBlocks) {  // MPEG-2.5: long band 6 of the row, 8 for a mixed block; else line 36
            r1 = format.mpeg25 ? uint32_t(kLong[format.rateRow][s.mixedBlockFlag ? 8 : 6]) : 36u, r2 = 576;
        } else if (s.windowSwitchingFlag) {
            r1 = uint32_t(kLong[format.rateRow][8]), r2 = 576;
        } else {
            if (!keepTables) s.region0Count = 7, s.region1Count = 7;
            r1 = uint32_t(kLong[format.rateRow][std::min(s.region0Count + 1, 22)]);
            r2 = uint32_t(kLong[format.rateRow][std::min(s.region0Count + s.region1Count + 2, 22)]);
        }
        r1 = std::min(r1, bigEnd);
        r2 = std::min(r2, bigEnd);
        const uint32_t bounds[4] = {0, r1, r2, bigEnd};
        if (!keepTables)
            for (int32_t r = 0; r < (s.windowSwitchingFlag ? 2 : 3); ++r)
                s.tableSelect[r] = uint8_t(BestTable(q.lines, bounds[r], bounds[r + 1]));
        for (int32_t r = 0; r < 3; ++r)
            for (uint32_t i = bounds[r]; i < bounds[r + 1]; i += 2) {
                if (PairBits(s.tableSelect[r], q.lines[i], q.lines[i + 1]) >= 100000) return false;
                PutPair(part, s.tableSelect[r], q.lines[i], q.lines[i + 1]);
            }
        // Count-1: the table with fewer bits.
        uint32_t bitsAB[2] = {};
        for (uint32_t t = 0; t < 2; ++t)
            for (uint32_t i = bigEnd; i < quadEnd; i += 4) {
                uint32_t v = 0;
                for (uint32_t k = 0; k < 4; ++k) v |= uint32_t(q.lines[i + k] != 0) << (3 - k);
                bitsAB[t] += core3::kCount1Tables[t].lengths[v];
            }
        if (!keepTables) s.count1TableSelect = bitsAB[1] < bitsAB[0];
        const core3::HuffmanCodeTable& quad = core3::kCount1Tables[s.count1TableSelect];
        for (uint32_t i = bigEnd; i < quadEnd; i += 4) {
            uint32_t v = 0;
            for (uint32_t k = 0; k < 4; ++k) v |= uint32_t(q.lines[i + k] != 0) << (3 - k);
            part.Put(quad.codes[v], quad.lengths[v]);
            for (uint32_t k = 0; k < 4; ++k)
                if (q.lines[i + k]) part.Put(q.lines[i + k] < 0, 1);
        }
        if (part.Bits() > 4095) return false;
        s.part2And3Length = uint16_t(part.Bits());
        main.CopyBits(part.Bytes().data(), 0, part.Bits());
        g.side[c] = s;
    }
    g.mainBits = main.Bits();
    g.main = main.Bytes();
    *out = std::move(g);
    return true;
}

namespace {

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int32_t s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}
void PutBe16(std::vector<uint8_t>& out, int32_t v) {
    out.push_back(uint8_t(uint32_t(v) >> 8));
    out.push_back(uint8_t(v));
}

void PutPlanarBlock(std::vector<uint8_t>& out, const PcmBlock& block) {
    const size_t k = block.samples[0].size();
    PutBe32(out, uint32_t(k));
    PutBe32(out, block.offset);
    for (const auto& channel : block.samples)
        for (int16_t v : channel) PutBe16(out, v);
}

}  // namespace

std::vector<uint8_t> WriteQl30Packet(const std::vector<std::vector<uint8_t>>& granules,
                                     const std::vector<const PcmBlock*>& blocks) {
    std::vector<uint8_t> out;
    out.push_back(uint8_t(granules.size()));
    for (size_t i = 0; i < granules.size(); ++i) {
        const PcmBlock* block = i < blocks.size() ? blocks[i] : nullptr;
        out.push_back(block ? 1 : 0);
        out.insert(out.end(), granules[i].begin(), granules[i].end());
        if (block) PutPlanarBlock(out, *block);
    }
    return out;
}

std::vector<uint8_t> WriteQl31Record(const std::vector<uint8_t>& granule, const PcmBlock* block) {
    std::vector<uint8_t> out;
    out.push_back(block ? 0xEE : 0x00);
    out.insert(out.end(), granule.begin(), granule.end());
    if (block) PutPlanarBlock(out, *block);
    return out;
}

std::vector<uint8_t> WriteL32Block(const std::vector<uint8_t>& granule, const L32BlockDesc& desc, const PcmBlock* block) {
    const size_t pcm = block ? block->samples[0].size() : 0;
    const bool extended = desc.extended || pcm || desc.offsetSamples || desc.mode || granule.empty();
    const int32_t channels = desc.stereo ? 2 : 1;
    const size_t size = (extended ? 6 : 2) + granule.size() + 2 * pcm * size_t(channels);
    std::vector<uint8_t> out;
    PutBe16(out, int32_t((extended ? 0x8000 : 0) | (desc.stereo ? 0x4000 : 0) | (size & 0xFFF)));
    if (extended)
        PutBe32(out, uint32_t(desc.mode & 3) << 30 | uint32_t(desc.offsetSamples & 0x3FF) << 20 |
                         uint32_t(pcm & 0x3FF) << 10 | uint32_t(granule.size() & 0x3FF));
    out.insert(out.end(), granule.begin(), granule.end());
    for (size_t i = 0; i < pcm; ++i)
        for (int32_t c = 0; c < channels; ++c) PutBe16(out, block->samples[c][i]);
    return out;
}

std::vector<uint8_t> WriteSeekEntries(const std::vector<size_t>& groupSizes, int32_t groupsPerEntry) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + size_t(groupsPerEntry) <= groupSizes.size(); i += size_t(groupsPerEntry)) {
        size_t sum = 0;
        for (int32_t k = 0; k < groupsPerEntry; ++k) sum += groupSizes[i + size_t(k)];
        PutBe16(out, int32_t(std::min<size_t>(sum, 0xFFFF)));
    }
    return out;
}

std::vector<uint8_t> RepackQl30(const std::vector<Granule>& granules, int32_t granulesPerPacket) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < granules.size(); i += size_t(granulesPerPacket)) {
        std::vector<std::vector<uint8_t>> packet;
        for (size_t k = i; k < granules.size() && k < i + size_t(granulesPerPacket); ++k)
            packet.push_back(WriteQeGranule(granules[k]));
        const auto bytes = WriteQl30Packet(packet, {});
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

std::vector<uint8_t> RepackQl31(const std::vector<Granule>& granules, std::vector<size_t>* groupSizes) {
    std::vector<uint8_t> out;
    for (const Granule& g : granules) {
        const auto record = WriteQl31Record(WriteQeGranule(g), nullptr);
        if (groupSizes) groupSizes->push_back(record.size());
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

std::vector<uint8_t> RepackL32(const std::vector<Granule>& granules, std::vector<size_t>* groupSizes) {
    std::vector<uint8_t> out;
    for (const Granule& g : granules) {
        L32BlockDesc desc;
        desc.stereo = g.format.channels == 2;
        const auto block = WriteL32Block(WriteQeGranule(g), desc, nullptr);
        if (groupSizes) groupSizes->push_back(block.size());
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

}  // namespace corvalo::tools::layer3
