#include "RawDiscretize/RawDiscretize.h"

#include <cmath>

namespace ANIM_CODEC {

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kInv32767 = 1.0f / 32767.0f;
}  // namespace

int16_t RawDiscretize::Saturate16(float v) {
    if (!(v == v)) return 0;
    if (v >= 32767.0f) return 32767;
    if (v <= -32767.0f) return -32767;
    return int16_t(v);  // truncation toward zero
}

void RawDiscretize::QuatDecompress(uint32_t packed, Quat& out) {
    const uint32_t a = packed >> 21, b = (packed >> 11) & 0x3FF, c = packed & 0x7FF;
    const float phi = 2.0f * kPi * float(a) / 2047.0f - kPi;
    const float theta = kPi * float(b) / 1023.0f - 0.5f * kPi;
    const float len = float(c) / 2047.0f;
    const float ct = std::cos(theta);
    out.x = len * ct * std::cos(phi);
    out.y = len * ct * std::sin(phi);
    out.z = len * std::sin(theta);
    const float r = 1.0f - len * len;
    out.w = r > 0.0f ? std::sqrt(r) : 0.0f;
}

void RawDiscretize::QuatCompressQuantize4(const Quat& q, tQuatQuantize4& out, float k, float, float, float) {
    out.x = Saturate16(q.x * k), out.y = Saturate16(q.y * k);
    out.z = Saturate16(q.z * k), out.w = Saturate16(q.w * k);
}

void RawDiscretize::QuatDecompressQuantize4(uint32_t count, const tQuatQuantize4* in, Quat* out) {
    for (uint32_t i = 0; i < count; ++i) {
        const Quat q(float(in[i].x) * kInv32767, float(in[i].y) * kInv32767, float(in[i].z) * kInv32767,
                     float(in[i].w) * kInv32767);
        const float len = std::sqrt(zt::math::fpu::Dot(q, q));
        out[i] = len > 0.0f ? Quat(q.x / len, q.y / len, q.z / len, q.w / len) : Quat(0.0f, 0.0f, 0.0f, 1.0f);
    }
}

void RawDiscretize::QuatDecompressQuantize3(uint32_t count, const tQuatQuantize3* in, Quat* out) {
    for (uint32_t i = 0; i < count; ++i) {
        const float x = float(in[i].x) * kInv32767, y = float(in[i].y) * kInv32767, z = float(in[i].z) * kInv32767;
        const float r = 1.0f - (x * x + y * y + z * z);
        out[i] = Quat(x, y, z, r > 0.0f ? std::sqrt(r) : 0.0f);
    }
}

void RawDiscretize::TransCompress(const Vec4& t, tTransCompressed& out, float range, float k) {
    out.x = Saturate16(t.x * k / range), out.y = Saturate16(t.y * k / range), out.z = Saturate16(t.z * k / range);
}

void RawDiscretize::TransDecompress(uint32_t count, const tTransCompressed* in, Vec4* out, float range) {
    for (uint32_t i = 0; i < count; ++i)
        out[i] = Vec4(float(in[i].x) * range / 32767.0f, float(in[i].y) * range / 32767.0f,
                      float(in[i].z) * range / 32767.0f, 1.0f);
}

}  // namespace ANIM_CODEC
