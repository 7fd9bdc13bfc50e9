#pragma once
// Shapes of the demo disc's screen-effect textures that a test measures on the drawn frame.

#include <algorithm>
#include <cmath>

namespace corvalo::tools::render {

// The vignette mask's darkness (its grey level, 0 keeps the picture, 1 blacks it out) at texture
// coordinates (u, v), 0 ... 1. The renderer mirrors the mask over the screen's four quarters: the
// texture's (0, 0) lies at a screen corner, (1, 1) at the centre. Clear out to the middles of the
// screen's edges, it darkens towards the corners and holds its full darkness over each corner's
// last stretch, so a corner pixel shows it whatever texel it samples.
constexpr float kVignetteCornerDarkness = 0.6f;
constexpr float kVignetteClearRadius = 1.05f, kVignetteFullRadius = 1.3f;
inline float VignetteDarkness(float u, float v) {
    const float du = 1.0f - u, dv = 1.0f - v;
    const float r = std::sqrt(du * du + dv * dv);
    return kVignetteCornerDarkness *
           std::clamp((r - kVignetteClearRadius) / (kVignetteFullRadius - kVignetteClearRadius), 0.0f, 1.0f);
}

// The battery warning: opaque, a white rim two texels wide round a red body.
constexpr unsigned kBatteryRimTexels = 2;
constexpr unsigned kBatteryBody = 0xFF2020FFu;  // RGBA
constexpr unsigned kBatteryRim = 0xFFFFFFFFu;

}  // namespace corvalo::tools::render
