#pragma once
// The texture environment over a run of pixels: its registers and inputs as lanes of 16-bit
// values, and one stage's colour and alpha combiners applied to them.

#include <cstdint>

#include "platform/gx/GpDrawSetup.h"

namespace platform::gx::raster {

// The texture environment over a run: every register and input is an array over the run's pixels,
// one per component, grouped as the argument offsets count them, so an offset names its array.
// Every value fits 16 bits (registers are signed 11 bits), so eight pixels go through at once.
struct FilledRun {
    alignas(16) int16_t v[kRun];
    constexpr explicit FilledRun(int16_t x) : v{} {
        for (int16_t& e : v) e = x;
    }
};
inline constexpr FilledRun kOne{255}, kHalf{128}, kZero{0};

struct TevRun {
    alignas(16) int16_t lanes[7][4][kRun];  // PREV, REG0, REG1, REG2, texture, rasterised colour, konstant
    // Where each argument group's components are: the lanes above and the constants; a stage
    // points the texture, rasterised and konstant groups elsewhere as it reads them.
    const int16_t* args[10][4];
    TevRun() {
        for (int g = 0; g < 7; ++g)
            for (int k = 0; k < 4; ++k) args[g][k] = lanes[g][k];
        for (int k = 0; k < 4; ++k) args[7][k] = kOne.v, args[8][k] = kHalf.v, args[9][k] = kZero.v;
    }
    TevRun(const TevRun&) = delete;
    TevRun& operator=(const TevRun&) = delete;
};

// One stage over the run of n pixels (a multiple of 8), writing its destination registers.
// `texel` and `bump` hold the stage's texels (null: black) and bump alphas; `ras` the run's
// colour channels.
// Inputs the stage does not read are left alone.
void RunStage(const StageSetup& st, TevRun& run, int n, const uint32_t* texel, const int16_t* bump,
              const int16_t (*ras)[4][kRun]);

}  // namespace platform::gx::raster
