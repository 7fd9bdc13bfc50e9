#pragma once
// The core runtime's colour: red, green, blue and alpha (0 to 1) in the lanes x, y, z, w of one
// 16-byte vector-unit value, with the named colours the game uses.

#include "ztmath/Vpu.h"

namespace dizov {

struct tRGBA : zt::math::vpu::Vector4 {
    tRGBA() : Vector4(1.0f, 1.0f, 1.0f, 1.0f) {}  // opaque white
    tRGBA(float r, float g, float b, float a) : Vector4(r, g, b, a) {}

    float R() const { return x; }
    float G() const { return y; }
    float B() const { return z; }
    float A() const { return w; }

    static const tRGBA kRed, kBlue, kYellow, kPurple, kGreen, kOrange, kBlack, kWhite, kGray, kTransparent,
        kMagenta, kCyan;
};
static_assert(sizeof(tRGBA) == 16 && alignof(tRGBA) == 16);

inline tRGBA operator+(const tRGBA& a, const tRGBA& b) { return tRGBA(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline tRGBA operator*(const tRGBA& a, const tRGBA& b) { return tRGBA(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w); }
inline bool operator==(const tRGBA& a, const tRGBA& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

inline const tRGBA tRGBA::kRed{1.0f, 0.0f, 0.0f, 1.0f};
inline const tRGBA tRGBA::kBlue{0.0f, 0.0f, 1.0f, 1.0f};
inline const tRGBA tRGBA::kYellow{1.0f, 1.0f, 0.0f, 1.0f};
inline const tRGBA tRGBA::kPurple{1.0f, 0.0f, 1.0f, 1.0f};
inline const tRGBA tRGBA::kGreen{0.0f, 1.0f, 0.0f, 1.0f};
inline const tRGBA tRGBA::kOrange{1.0f, 0.5f, 0.0f, 1.0f};
inline const tRGBA tRGBA::kBlack{0.0f, 0.0f, 0.0f, 1.0f};
inline const tRGBA tRGBA::kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline const tRGBA tRGBA::kGray{0.25f, 0.25f, 0.25f, 1.0f};
inline const tRGBA tRGBA::kTransparent{0.0f, 0.0f, 0.0f, 0.0f};
inline const tRGBA tRGBA::kMagenta{1.0f, 0.0f, 1.0f, 1.0f};
inline const tRGBA tRGBA::kCyan{0.0f, 1.0f, 1.0f, 1.0f};

}  // namespace dizov
