#pragma once
// Colour transforms: a multiply part and an add part of four 8-bit channels each. Channel 0 is
// alpha in the top byte, then red, green and blue; a multiply byte of 255 is 1.0. Placements,
// render items and the clip tree carry them, and the host gets one to draw with.

#include <cstdint>

#include "ovo/OvoMovieFile.h"

class OvoColorHelper {
public:
    uint32_t GetValue(int channel) const { return (mnVal >> (24 - 8 * channel)) & 255u; }
    float GetValuef(int channel) const { return float(GetValue(channel)) / 255.0f; }
    void CopyToFloatArray4(float out[4]) const;
    // 255 * f[c] truncated and clamped to 0..255, for each channel.
    void CopyFromFloatArray(const float f[4]);
    void SetValue(int channel, int32_t value);  // clamped to 0..255; the other channels kept

    uint32_t mnVal = 0;
};

// Both parts start at 0, so they differ only in what they mean.
class OvoColorHelperScale : public OvoColorHelper {};
class OvoColorHelperTranslate : public OvoColorHelper {};

// The two packed words of a placement, as the movie stores them.
struct OvoUint32CXForm {
    uint32_t nScale = 0;
    uint32_t nBias = 0;
};

struct OvoCXForm {
    OvoCXForm() = default;  // all eight channels 0, not the identity
    explicit OvoCXForm(const OvoCXForm* from) { OvoCXFormCopy(from); }
    explicit OvoCXForm(const OvoFloatArrayCXForm* from) { OvoFloatArrayCXFormCopy(from); }

    // Each copy leaves this transform as it is when there is no source.
    void OvoCXFormCopy(const OvoCXForm* from);
    void OvoFloatArrayCXFormCopy(const OvoFloatArrayCXForm* from);
    void OvoUint32CXFormCopy(const OvoUint32CXForm* from);

    bool IsIdentity() const { return scale.mnVal == 0xFFFFFFFFu && translate.mnVal == 0; }
    bool operator==(const OvoCXForm& o) const { return scale.mnVal == o.scale.mnVal && translate.mnVal == o.translate.mnVal; }

    OvoColorHelperScale scale;
    OvoColorHelperTranslate translate;
};

// Multiply 255 in every channel, add 0.
extern const OvoCXForm gIdentityCXForm;
