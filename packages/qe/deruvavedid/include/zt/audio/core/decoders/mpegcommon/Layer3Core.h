#pragma once
// The layer-3 decoding core shared by the in-house codecs ("QL30", "QL31", "L32P", "L32S") and
// standard MPEG frames ("MP30"): side information, scale factors, Huffman decoding with the 4/3
// power law, stereo, reordering, alias reduction, IMDCT with overlap, frequency inversion and the
// polyphase synthesis. Every read goes through a bit reader bounded by the bytes it was given: a
// granule that reads past them fails instead of reading on.

#include <cstdint>

namespace zt::audio::core {

namespace layer3 {

inline constexpr int32_t kGranuleSamples = 576;
inline constexpr int32_t kLatency = 1105;  // start-up samples of the filter banks (one granule + 529)

extern const int32_t kSampleRates[9];  // 44100 48000 32000 22050 24000 16000 11025 12000 8000

// MSB-first reader over [data, data + bytes). Reads past the end give zero bits and mark the
// reader; nothing outside the range is touched.
class BitReader {
public:
    BitReader() = default;
    BitReader(const uint8_t* data, uint32_t bytes) : mData(data), mBits(uint64_t(bytes) * 8) {}
    uint32_t GetBits(uint32_t n);  // n up to 32
    uint32_t Get1() { return GetBits(1); }
    uint64_t Position() const { return mPos; }
    uint64_t Size() const { return mBits; }
    void SetPosition(uint64_t pos) { mPos = pos; }
    void AlignToByte() { mPos = (mPos + 7) & ~uint64_t(7); }
    bool Overrun() const { return mPos > mBits; }

private:
    const uint8_t* mData = nullptr;
    uint64_t mBits = 0;
    uint64_t mPos = 0;
};

// What a granule's header gives: the in-house header byte or the standard frame header.
struct GranuleFormat {
    uint8_t lsf = 0;       // 1: MPEG-2 or 2.5 (one granule a frame, 9-bit scale-factor compress)
    uint8_t mpeg25 = 0;
    uint8_t rateRow = 0;   // 0-8 into kSampleRates and the band table
    uint8_t mode = 0;      // 3 = one channel; 1 = joint stereo
    uint8_t modeExt = 0;   // bit 1 mid/side, bit 0 intensity (joint stereo only)
    uint8_t channels = 1;
};

struct ChannelSideInfo {
    uint16_t part2And3Length = 0;
    uint16_t bigValues = 0;
    uint16_t scaleFacCompress = 0;
    uint8_t globalGain = 0;
    uint8_t windowSwitchingFlag = 0;
    uint8_t blockType = 0;
    uint8_t mixedBlockFlag = 0;
    uint8_t region0Count = 0;
    uint8_t region1Count = 0;
    uint8_t tableSelect[3] = {};
    uint8_t count1TableSelect = 0;
    uint8_t subBlockGain[3] = {};
    uint8_t preFlag = 0;
    uint8_t scaleFacScale = 0;
};

// One channel's side information for one granule. False for what the core refuses: window
// switching with block type 0, the unused tables 4 and 14, more than 288 big-value pairs.
bool ReadChannelSideInfo(BitReader& bits, bool lsf, ChannelSideInfo* out);

// The in-house header byte: version (3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5), rate index, mode, mode
// extension. False for version 1 or rate index 3.
bool UnpackGranuleHeader(uint8_t byte, GranuleFormat* out);

// |magnitude|^(4/3) as the core computes it: the exact value below 32 (and always when `exact`),
// else the line of the magnitude's octave.
float PowerOfFourThirds(uint32_t magnitude, bool exact);

// Entry i (0-511) of the synthesis window as the core uses it (x 32768, for 16-bit output).
float SynthesisWindow(uint32_t i);

struct CoreOptions {
    bool exactPowerLaw = false;  // false: the fitted line per octave for magnitudes of 32 and more
    bool allowMpeg25 = true;     // the six-row variant has no band rows for the MPEG-2.5 rates
    bool movieBandRows = false;  // the movie decoder's own rows 6 to 8 for the MPEG-2.5 rates
};

// One core decodes up to two channels; it keeps the overlap and synthesis histories and the
// scale factors a granule 1 may reuse.
class CMpegLayer3Base {
public:
    explicit CMpegLayer3Base(CoreOptions options = {}) : mOptions(options) {}

    void ClearSynthesis();  // a fresh stream: the synthesis history only (the overlap carries over)
    void ClearAll();

    // Decodes one granule whose main data starts at `main`'s position (channel 0 then channel 1,
    // each `part2And3Length` bits). Writes 576 samples of each of the format's channels to out[c],
    // in the 16-bit range. False when the granule is refused or its data runs past the reader's
    // end; the outputs are then silence and the histories are left as they were.
    bool DecodeGranule(const GranuleFormat& format, const ChannelSideInfo side[2], const uint8_t scfsi[2][4],
                       int32_t granule, BitReader& main, float* const out[2]);

    // One in-house granule: the header byte, the granule index bit, the selection bits (MPEG-1
    // granule 1), each channel's side information, then the main data, ending on a byte. Reads
    // stay inside [data, data + bytes). On success *size is the granule's bytes and *format what
    // its header said; out[1] may be null (a one-channel pair given a two-channel granule keeps
    // channel 0). False when the header, the side information or the data is refused.
    bool DecodeQeGranule(const uint8_t* data, uint32_t bytes, float* const out[2], GranuleFormat* format,
                         uint32_t* size);

    const CoreOptions& Options() const { return mOptions; }

private:
    struct ScaleFactors {
        uint8_t longBlock[23];
        uint8_t shortBlock[13][3];
        uint8_t longMax[23];      // MPEG-2 intensity: the illegal position of each band
        uint8_t shortMax[13];
    };
    bool ReadScaleFactors(BitReader& bits, const GranuleFormat& format, const ChannelSideInfo& side,
                          const uint8_t scfsi[4], int32_t granule, int32_t channel, ScaleFactors* sf);
    bool DecodeSpectrum(BitReader& bits, uint64_t end, const GranuleFormat& format, const ChannelSideInfo& side,
                        float* xr);
    void ApplyScaleFactors(const GranuleFormat& format, const ChannelSideInfo& side, const ScaleFactors& sf,
                           float* xr) const;
    void Stereo(const GranuleFormat& format, const ChannelSideInfo side[2], float* xr0, float* xr1) const;
    void Hybrid(const ChannelSideInfo& side, int32_t channel, float* xr);
    void Synthesize(int32_t channel, const float* xr, float* out);

    CoreOptions mOptions;
    ScaleFactors mScaleFactors[2] = {};
    float mOverlap[2][576] = {};
    float mSynth[2][1024] = {};
    int32_t mSynthOffset[2] = {};
};

}  // namespace layer3

}  // namespace zt::audio::core
