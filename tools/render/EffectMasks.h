#pragma once
// Shapes of the demo disc's screen-effect textures that a test measures on the drawn frame.

#include <algorithm>

namespace corvalo::tools::render {

// The vignette mask's darkness (its grey level, 0 keeps the picture, 1 blacks it out) at texture
// coordinates (u, v), 0 ... 1. The renderer mirrors the mask over the screen's four quarters: the
// texture's (0, 0) lies at a screen corner, (1, 1) at the centre.
constexpr float kVignetteCornerDarkness = 0.6f;
inline float VignetteDarkness(float u, float v) {
    const float du = 1.0f - u, dv = 1.0f - v;
    return kVignetteCornerDarkness * std::clamp(0.5f * (du * du + dv * dv), 0.0f, 1.0f);
}

// The battery warning: opaque, a white rim two texels wide round a red body.
constexpr unsigned kBatteryRimTexels = 2;
constexpr unsigned kBatteryBody = 0xFF2020FFu;  // RGBA
constexpr unsigned kBatteryRim = 0xFFFFFFFFu;

}  // namespace corvalo::tools::render
