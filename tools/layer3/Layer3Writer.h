#pragma once
// Writers of layer-3 streams for fixtures and sample files: a bit writer, the in-house granule
// (from side information and main-data bits, or from quantised lines coded here), standard frames
// split into self-contained granules, and the three in-house framings ("QL30" packets, "QL31"
// records, "L32P"/"L32S" blocks) with their seek entries.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zt/audio/core/decoders/mpegcommon/Layer3Core.h"

namespace corvalo::tools::layer3 {

using zt::audio::core::layer3::ChannelSideInfo;
using zt::audio::core::layer3::GranuleFormat;

class BitWriter {
public:
    void Put(uint32_t value, uint32_t bits);  // MSB first, bits up to 32
    void CopyBits(const uint8_t* src, uint64_t bitStart, uint64_t bitCount);
    void AlignToByte();
    uint64_t Bits() const { return mBits; }
    const std::vector<uint8_t>& Bytes() const { return mBytes; }

private:
    std::vector<uint8_t> mBytes;
    uint64_t mBits = 0;
};

void WriteChannelSideInfo(BitWriter& out, bool lsf, const ChannelSideInfo& side);
uint8_t PackGranuleHeader(const GranuleFormat& format);  // the in-house header byte

// One granule's parts: its main data is each channel's `part2And3Length` bits, channel 0 first.
struct Granule {
    GranuleFormat format;
    int32_t index = 0;            // 0 or 1 (MPEG-1 only)
    uint8_t scfsi[2][4] = {};
    ChannelSideInfo side[2];
    std::vector<uint8_t> main;    // the main-data bits, MSB first
    uint64_t mainBits = 0;
};
std::vector<uint8_t> WriteQeGranule(const Granule& granule);

// Standard frames split into granules (each one's main data taken out of the reservoir). False
// when a frame does not parse or points at main data before the stream's start.
bool SplitFrames(const uint8_t* data, size_t bytes, std::vector<Granule>* out, int32_t* sampleRate = nullptr);

// One standard frame without reservoir (main data begins at 0) holding the frame's granules (two
// for MPEG-1, one for MPEG-2 and 2.5), at the smallest bit rate whose frame holds them; the rest
// is padding. Empty when no bit rate is large enough.
std::vector<uint8_t> WriteFrame(const std::vector<Granule>& granules, bool crc = false);

// Quantised lines (signed magnitudes, 576 a channel) coded into a granule's main data with the
// given side information; the big-value count, region tables, count-1 table and part lengths are
// chosen here unless `keepTables`. Scale factors are the given long (22) or short (12 x 3) ones,
// written with the smallest lengths that hold them (MPEG-1: the compress index chosen here).
struct QuantisedChannel {
    int32_t lines[576] = {};
    uint8_t longScale[22] = {};
    uint8_t shortScale[13][3] = {};
};
bool CodeGranule(const GranuleFormat& format, int32_t index, ChannelSideInfo side[2],
                 const QuantisedChannel channels[2], Granule* out, bool keepTables = false);

// A PCM block overlaid on a granule's output: K samples a channel at offset P.
struct PcmBlock {
    uint32_t offset = 0;
    std::vector<int16_t> samples[2];  // one vector per channel, equal lengths
};

// "QL30": one packet of `granules` records for one channel pair (N, then flag, granule, block).
std::vector<uint8_t> WriteQl30Packet(const std::vector<std::vector<uint8_t>>& granules,
                                     const std::vector<const PcmBlock*>& blocks);
// "QL31": one record (marker 0xEE with a block).
std::vector<uint8_t> WriteQl31Record(const std::vector<uint8_t>& granule, const PcmBlock* block);
// "L32P"/"L32S": one block. An empty granule makes a PCM-only block; PCM is interleaved.
struct L32BlockDesc {
    int32_t mode = 0;            // 0 ignore, 1 preserve, 2 mute
    int32_t offsetSamples = 0;
    bool stereo = false;
    bool extended = false;       // forced on by PCM, an offset or a mode
};
std::vector<uint8_t> WriteL32Block(const std::vector<uint8_t>& granule, const L32BlockDesc& desc, const PcmBlock* block);

// Seek entries (big-endian 16-bit): the byte size of each `groupsPerEntry` consecutive groups.
std::vector<uint8_t> WriteSeekEntries(const std::vector<size_t>& groupSizes, int32_t groupsPerEntry);

// Whole streams from standard frames (one channel pair): each granule a packet of its own
// (`granulesPerPacket` 1 or 2), a record, or a block.
std::vector<uint8_t> RepackQl30(const std::vector<Granule>& granules, int32_t granulesPerPacket);
std::vector<uint8_t> RepackQl31(const std::vector<Granule>& granules, std::vector<size_t>* groupSizes = nullptr);
std::vector<uint8_t> RepackL32(const std::vector<Granule>& granules, std::vector<size_t>* groupSizes = nullptr);

}  // namespace corvalo::tools::layer3
