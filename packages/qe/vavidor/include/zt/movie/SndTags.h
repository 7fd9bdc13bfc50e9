#pragma once
// The tagged header at the start of a movie's audio stream: an 8-byte patch record, then a tag
// stream (0xFC padding, 0xFF end, 0xFD/0xFE bare markers, else type, size byte - 0xFF: a 4-byte
// big-endian size follows - and data). SNDI_patchtohdrgen turns it into the three records.

#include <cstdint>

namespace zt::movie {

namespace Sndgendef {
struct GENTAGGEDPATCH {
    uint8_t id[4];
    uint8_t MajorVersion;
    uint8_t MinorVersion;
    uint8_t PatchVersion;
    uint8_t pad;
};
}  // namespace Sndgendef

inline constexpr uint8_t kSndTagPadding = 0xFC;
inline constexpr uint8_t kSndTagEnd = 0xFF;
inline constexpr uint8_t kSndTagMarkerFD = 0xFD;
inline constexpr uint8_t kSndTagHeaderEnd = 0xFE;
inline constexpr uint8_t kSndTagUserData = 0x14;
inline constexpr uint8_t kSndTagChannels = 0x82;
inline constexpr uint8_t kSndTagSampleRate = 0x84;
inline constexpr uint8_t kSndTagTotalFrames = 0x85;
inline constexpr uint8_t kSndTagSampleRep = 0xA0;

struct SNDTAGINFO {
    const uint8_t* ptag = nullptr;
    const uint8_t* pend = nullptr;  // the tag stream's end: a tag never reads past it
    uint32_t tagtype = 0;
    int32_t tagval = 0;
    const uint8_t* tagptr = nullptr;
    uint32_t tagsize = 0;
};

struct SNDSAMPLEFORMAT {
    uint16_t samplerate;
    uint8_t channels;
    uint8_t samplerep;
};

struct SNDSAMPLEATTR {
    int16_t detune;
    int8_t priority;
    int8_t vol;
    int8_t pan;
    int8_t fxlevel0;
    uint8_t platformver;
    uint8_t pad;
    uint16_t azimuth[6];
    const void* ptsdata[6];
    int32_t tsdatasize[6];
    const void* puserdata[4];
    int32_t userdatasize[4];
};

struct SNDSAMPLEDESC {
    uint32_t totalframes;
    const void* psamples[6];
};

// Big-endian integer of n bytes; 1 to 3 bytes are sign-extended, 4 taken unchanged.
int32_t SNDI_getb(const uint8_t* bytes, uint32_t n);
// Skips padding and reads the next tag into the cursor: 0 at the end marker or the stream's end
// (also for a tag whose data would pass it), else 1.
int32_t SNDI_gettag(SNDTAGINFO& cursor);
void SND_attrsetdef(SNDSAMPLEATTR& attributes);
// Fills the records from `header` of `headerSize` bytes (the patch record and its tags); the tag
// walk stops at the header's end. False when the header is shorter than its patch record.
bool SNDI_patchtohdrgen(const void* unused, const void* header, uint32_t headerSize, SNDSAMPLEFORMAT& format,
                        SNDSAMPLEATTR& attributes, SNDSAMPLEDESC& description);

}  // namespace zt::movie
