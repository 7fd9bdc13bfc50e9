#include "ovo/OvoCXForm.h"

namespace {

OvoCXForm MakeIdentity() {
    OvoCXForm form;
    form.scale.mnVal = 0xFFFFFFFFu;
    return form;
}

}  // namespace

const OvoCXForm gIdentityCXForm = MakeIdentity();

void OvoColorHelper::CopyToFloatArray4(float out[4]) const {
    for (int c = 0; c < 4; ++c) out[c] = GetValuef(c);
}

void OvoColorHelper::CopyFromFloatArray(const float f[4]) {
    for (int c = 0; c < 4; ++c) {
        const float product = 255.0f * f[c];
        // NaN fails both tests and lands on 0, like a negative product.
        const int32_t v = product >= 255.0f ? 255 : product > 0.0f ? int32_t(product) : 0;
        SetValue(c, v);
    }
}

void OvoColorHelper::SetValue(int channel, int32_t value) {
    if (channel < 0 || channel > 3) return;
    const uint32_t v = value < 0 ? 0u : value > 255 ? 255u : uint32_t(value);
    const int shift = 24 - 8 * channel;
    mnVal = (mnVal & ~(255u << shift)) | (v << shift);
}

void OvoCXForm::OvoCXFormCopy(const OvoCXForm* from) {
    if (from) *this = *from;
}

void OvoCXForm::OvoFloatArrayCXFormCopy(const OvoFloatArrayCXForm* from) {
    if (!from) return;
    float s[4], t[4];
    for (int c = 0; c < 4; ++c) {
        s[c] = from->scale[c];
        t[c] = from->translate[c];
    }
    scale.CopyFromFloatArray(s);
    translate.CopyFromFloatArray(t);
}

void OvoCXForm::OvoUint32CXFormCopy(const OvoUint32CXForm* from) {
    if (!from) return;
    scale.mnVal = from->nScale;
    translate.mnVal = from->nBias;
}
