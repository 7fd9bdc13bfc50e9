#include "zt/movie/SndTags.h"

#include <cstring>

#include "ztcore/QeEndian.h"

namespace zt::movie {

int32_t SNDI_getb(const uint8_t* bytes, uint32_t n) {
    if (n == 0 || n > 4) return 0;
    uint32_t v = Qe::Endian::big_get(bytes, int(n));
    if (n < 4 && (v >> (8 * n - 1)) & 1) v |= ~0u << (8 * n);
    return int32_t(v);
}

int32_t SNDI_gettag(SNDTAGINFO& c) {
    const uint8_t* p = c.ptag;
    while (p < c.pend && *p == kSndTagPadding) ++p;
    if (p >= c.pend || *p == kSndTagEnd) {
        c.ptag = p;
        return 0;
    }
    c.tagtype = *p++;
    c.tagval = 0;
    c.tagptr = nullptr;
    c.tagsize = 0;
    if (c.tagtype == kSndTagMarkerFD || c.tagtype == kSndTagHeaderEnd) {
        c.ptag = p;
        return 1;
    }
    if (p >= c.pend) {
        c.ptag = c.pend;
        return 0;
    }
    uint32_t size = *p++;
    if (size == 0xFF) {
        if (c.pend - p < 4) {
            c.ptag = c.pend;
            return 0;
        }
        size = Qe::Endian::big_get(p, 4);
        p += 4;
    }
    if (uint64_t(c.pend - p) < size) {  // a tag cut off by the header's end ends the walk
        c.ptag = c.pend;
        return 0;
    }
    c.tagptr = p;
    c.tagsize = size;
    if (size <= 4) c.tagval = SNDI_getb(p, size);
    c.ptag = p + size;
    return 1;
}

void SND_attrsetdef(SNDSAMPLEATTR& a) {
    a.detune = 0;
    a.priority = 0;
    a.vol = 127;
    a.pan = 64;
    a.fxlevel0 = 0;
    a.platformver = 2;
    std::memset(a.azimuth, 0, sizeof(a.azimuth));
    std::memset(a.ptsdata, 0, sizeof(a.ptsdata));
    std::memset(a.puserdata, 0, sizeof(a.puserdata));
    std::memset(a.userdatasize, 0, sizeof(a.userdatasize));
}

bool SNDI_patchtohdrgen(const void*, const void* header, uint32_t headerSize, SNDSAMPLEFORMAT& format,
                        SNDSAMPLEATTR& attributes, SNDSAMPLEDESC& description) {
    std::memset(&format, 0, sizeof(format));
    std::memset(&attributes, 0, sizeof(attributes));
    std::memset(&description, 0, sizeof(description));
    SND_attrsetdef(attributes);
    constexpr uint32_t kFirst = 0x80, kCount = 40;  // the tags kept as values
    int32_t values[kCount] = {};
    bool seen[kCount] = {};
    uint32_t userTags = 0;
    const bool whole = header && headerSize >= sizeof(Sndgendef::GENTAGGEDPATCH);
    if (whole) {
        SNDTAGINFO c;
        c.ptag = static_cast<const uint8_t*>(header) + sizeof(Sndgendef::GENTAGGEDPATCH);
        c.pend = static_cast<const uint8_t*>(header) + headerSize;
        while (SNDI_gettag(c) && c.tagtype != kSndTagHeaderEnd) {
            if (c.tagtype == kSndTagUserData) {
                if (userTags < 4) {  // room for four; later ones are ignored
                    attributes.puserdata[userTags] = c.tagptr;
                    attributes.userdatasize[userTags] = int32_t(c.tagsize);
                    ++userTags;
                }
            } else if (c.tagtype >= kFirst && c.tagtype < kFirst + kCount) {
                values[c.tagtype - kFirst] = c.tagval;
                seen[c.tagtype - kFirst] = true;
            }
        }
    }
    auto value = [&](uint8_t tag, int32_t fallback) { return seen[tag - kFirst] ? values[tag - kFirst] : fallback; };
    format.channels = uint8_t(value(kSndTagChannels, 1));
    format.samplerep = uint8_t(value(kSndTagSampleRep, 10));
    format.samplerate = uint16_t(value(kSndTagSampleRate, 48000));
    description.totalframes = uint32_t(value(kSndTagTotalFrames, 0));
    attributes.platformver = 2;
    return whole;
}

}  // namespace zt::movie
