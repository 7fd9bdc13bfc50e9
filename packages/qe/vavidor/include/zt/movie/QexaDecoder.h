#pragma once
// One channel of the movies' QEXA ADPCM tracks: 15-byte packets of 28 samples (filter and shift
// byte, 28 four-bit codes, high nibble first) predicted with the four second-order filters, or
// 61-byte raw packets (0xEE, two history values, 28 samples, all signed 16-bit big-endian).

#include <cstdint>

namespace zt::movie::Snd {

inline constexpr int kQexaPacketSamples = 28;
inline constexpr int kQexaPacketBytes = 15;
inline constexpr int kQexaRawPacketBytes = 61;
inline constexpr uint8_t kQexaRawMarker = 0xEE;

// Filter coefficients of filters 0 to 3 (K0 for the previous output, K1 for the one before).
extern const float xafilterf[4][2];
// Row s, column c: c as a signed four-bit number x 4096 / 2^s.
extern const float xatablef[16][16];

struct MXAPACKETF {
    int32_t numframes = 0;
    float sample1 = 0;  // newest history sample
    float sample2 = 0;
    const uint8_t* psrc = nullptr;
    float* pdst = nullptr;
};

struct QEXAVARSF {
    int32_t residual = 0;        // held samples of a partly delivered packet
    int32_t numsamples = 0;      // fed samples not yet delivered
    int32_t sampledatasize = 0;  // bytes fed
    const float* presidue = nullptr;
    float xablockprev[2] = {};
    float xablock[kQexaPacketSamples] = {};  // follows xablockprev: history, then one packet
};

class CQEXABLKDecf {
public:
    CQEXABLKDecf();

    // -1 for null data or while fed samples remain; else 0.
    int32_t Feed(const void* data, int32_t size, int32_t samples);
    // Up to n samples into channels[0]; the count delivered.
    int32_t Decode(float** channels, int32_t n);

    // Decodes cursor.numframes / 28 packets from cursor.psrc to cursor.pdst. Packets that do not
    // fit in the fed bytes, and packets of an unknown filter, come out as silence.
    void decodexac(MXAPACKETF& cursor);
    void process_raw_block(MXAPACKETF& cursor, float& prev1, float& prev2);

    QEXAVARSF xav;
    MXAPACKETF xap;

private:
    const uint8_t* mDataEnd = nullptr;
};

}  // namespace zt::movie::Snd
