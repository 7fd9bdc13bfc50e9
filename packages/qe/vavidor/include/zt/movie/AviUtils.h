#pragma once
// Readers of the standard RIFF and AVI structures. Codes are kept as a little-endian word reads
// them: the first character in the least significant byte. Each reader takes a read position
// and the bytes remaining by reference, fails when fewer remain than its structure needs, and
// otherwise converts the structure's little-endian fields and advances both.

#include <cstdint>

namespace zt::movie {

struct CCUtils {
    static constexpr uint32_t MakeFOURCC(char a, char b, char c, char d) {
        return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
    }
    static constexpr uint16_t MakeTWOCC(char a, char b) { return uint16_t(uint8_t(a) | uint8_t(b) << 8); }
};

struct RIFFUtils {
    struct RIFFChunkHeader {
        uint32_t id = 0;
        uint32_t size = 0;
    };
    static bool ReadRIFFChunkHeader(const uint8_t*& p, uint32_t& remaining, RIFFChunkHeader& out);
    static bool ReadFOURCC(const uint8_t*& p, uint32_t& remaining, uint32_t& out);
};

struct AVIUtils {
    static constexpr uint32_t FCC_RIFF = CCUtils::MakeFOURCC('R', 'I', 'F', 'F');
    static constexpr uint32_t FCC_AVI = CCUtils::MakeFOURCC('A', 'V', 'I', ' ');
    static constexpr uint32_t FCC_AVIX = CCUtils::MakeFOURCC('A', 'V', 'I', 'X');
    static constexpr uint32_t FCC_LIST = CCUtils::MakeFOURCC('L', 'I', 'S', 'T');
    static constexpr uint32_t FCC_hdrl = CCUtils::MakeFOURCC('h', 'd', 'r', 'l');
    static constexpr uint32_t FCC_avih = CCUtils::MakeFOURCC('a', 'v', 'i', 'h');
    static constexpr uint32_t FCC_strl = CCUtils::MakeFOURCC('s', 't', 'r', 'l');
    static constexpr uint32_t FCC_strh = CCUtils::MakeFOURCC('s', 't', 'r', 'h');
    static constexpr uint32_t FCC_strf = CCUtils::MakeFOURCC('s', 't', 'r', 'f');
    static constexpr uint32_t FCC_JUNK = CCUtils::MakeFOURCC('J', 'U', 'N', 'K');
    static constexpr uint32_t FCC_movi = CCUtils::MakeFOURCC('m', 'o', 'v', 'i');
    static constexpr uint32_t FCC_vids = CCUtils::MakeFOURCC('v', 'i', 'd', 's');
    static constexpr uint32_t FCC_auds = CCUtils::MakeFOURCC('a', 'u', 'd', 's');
    static constexpr uint32_t FCC_txts = CCUtils::MakeFOURCC('t', 'x', 't', 's');
    static constexpr uint32_t FCC_idx1 = CCUtils::MakeFOURCC('i', 'd', 'x', '1');
    // The last two characters of a stream data chunk's code.
    static constexpr uint16_t TCC_chunkTypeDIBbits = CCUtils::MakeTWOCC('d', 'b');
    static constexpr uint16_t TCC_chunkTypeDIBcompressed = CCUtils::MakeTWOCC('d', 'c');
    static constexpr uint16_t TCC_chunkTypePALchange = CCUtils::MakeTWOCC('p', 'c');
    static constexpr uint16_t TCC_chunkTypeWAVEbytes = CCUtils::MakeTWOCC('w', 'b');

    static constexpr uint32_t kWaveExtraBytes = 64;  // extra format bytes kept

    struct AVIHeader {  // 56 bytes in the file
        uint32_t microsecondsPerFrame, maxBytesPerSecond, paddingGranularity, flags, totalFrames, initialFrames,
            streams, suggestedBufferSize, width, height;
        uint32_t reserved[4];
    };
    struct AVIStreamHeader {  // 56 bytes
        uint32_t fccType, fccHandler, flags;
        uint16_t priority, language;
        uint32_t initialFrames, scale, rate, start, length, suggestedBufferSize, quality, sampleSize;
        uint16_t frame[4];
    };
    struct BitmapInfoHeader {  // 40 bytes
        uint32_t size, width, height;
        uint16_t planes, bitsPerPixel;
        uint32_t compression, sizeImage, xPelsPerMeter, yPelsPerMeter, colorsUsed, colorsImportant;
    };
    struct WaveFormatEx {
        uint16_t formatTag, channels;
        uint32_t samplesPerSec, averageBytesPerSec;
        uint16_t blockAlign, bitsPerSample;
        uint16_t extendedSize;  // 0 unless the format chunk has more than 17 bytes
        uint8_t extra[kWaveExtraBytes];
    };

    static bool ReadAVIHeader(const uint8_t*& p, uint32_t& remaining, AVIHeader& out);
    static bool ReadAVIStreamHeader(const uint8_t*& p, uint32_t& remaining, AVIStreamHeader& out);
    static bool ReadBitmapInfoHeader(const uint8_t*& p, uint32_t& remaining, BitmapInfoHeader& out);
    // `chunkSize` is the format chunk's size: it decides whether extendedSize is present.
    static bool ReadWaveFormatEx(const uint8_t*& p, uint32_t& remaining, uint32_t chunkSize, WaveFormatEx& out);
};

}  // namespace zt::movie
