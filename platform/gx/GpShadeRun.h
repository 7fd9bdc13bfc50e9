#pragma once
// Shading a run of covered pixels of one triangle: depth, colours and texels interpolated from
// the triangle's planes, the texture environment, the alpha and depth tests, fog and blending.

#include <cstdint>

#include "platform/gx/GpDrawSetup.h"

namespace platform::gx::raster {

// What a triangle interpolates: the plane equations of z, 1/w and every attribute divided by w,
// and the divisions that the triangle makes constant.
struct TriangleSetup {
    Plane z, w;
    Plane colors[2][4];
    Plane tex[8][3];
    int texGens;
    bool constW;        // orthographic: w is the same everywhere
    float wConst;
    bool constQ[8];     // 2x4 texture matrices: q is the same everywhere
    float iqConst[8];
    // Each stage's lookup over this triangle: the draw's, or settled from a level of detail the
    // same over the triangle.
    struct StageFetch {
        StageSetup::Fetch kind;
        bool linear;
        LevelView level, next;  // kTwoLevels: level mixed with next by weight / 256
        int32_t weight;
    } fetch[16];
    bool perPixelFetch;
};

// The level of detail FetchTexelsPerPixel works out, for a coordinate whose q is constant over
// the triangle: the derivatives of s/q and t/q are then the same at every pixel.
float ConstantLod(const TriangleSetup& tri, int coord, const MapSetup& m);
// Sample's choice of levels and filter for a level of detail the same over the triangle.
// Returns false for a level of detail that is not a number.
bool SettleLod(const MapSetup& m, float lod, TriangleSetup::StageFetch* f);

// q != 0 ? 1 / q : 0 for each of n pixels (a multiple of 4; iq may be q), four at a time with
// the same division, so the same floats.
void Reciprocals(const float* q, float* iq, int n);

// A run of covered pixels x0..x0+n-1 of one row, with `color` and `depth` at the frame buffer's
// pixel for x0. Returns the pixels written. Each step works on all the run's pixels, rounded up
// to a multiple of 8; the pixels past n are worked out on the planes' values there and dropped.
uint32_t ShadeRun(const DrawSetup& d, const TriangleSetup& tri, int x0, int n, float py, uint32_t* color,
                  uint32_t* depth);

// The depths of pixels x0..x0+n-1 of a row as ShadeRun tests them (`z`, with the bits the frame
// buffer drops cleared) and as fog reads them (`zFull`), each for n rounded up to a multiple of 4.
void RunDepths(const DrawSetup& d, const TriangleSetup& tri, int x0, int n, float py, uint32_t* z, uint32_t* zFull);

// One triangle's step of a band's walk through a batch with depths alone, over pixels x0..x0+n-1
// of a row, with the depths RunDepths gives: `depth` the depth buffer as the triangles before
// leave it where `known` (1) says it follows from depths, `replacedBy` the last triangle that
// surely replaces each pixel; `self` is this triangle's number. `alphas` (null where the draw's
// alpha compare passes every alpha or is not worked out) holds each pixel's alpha compare result
// (1: passes), as AlphaRun gives it: what the draw does to a pixel then follows from it.
void FollowDepths(const DrawSetup& d, const TriangleSetup& tri, int x0, int n, float py, uint32_t* depth, uint8_t* known,
                  uint8_t* replacedBy, uint8_t self, const uint8_t* alphas);

// ShadeRun for pixels whose colour a later triangle replaces before anything reads it, or that
// fail the alpha compare: only the depth test and write. `alphas` as for FollowDepths (null: a
// draw whose alpha compare passes every alpha). Returns the pixels ShadeRun would have written.
uint32_t DepthRun(const DrawSetup& d, const TriangleSetup& tri, int x0, int n, float py, uint32_t* depth,
                  const uint8_t* alphas);

// The alpha compare's result (1: passes) at pixels x0..x0+n-1 of a row (n at most kRun), with
// the draw's alpha-only setup (DrawSetup::alphaOnly): what ShadeRun's compare finds there.
void AlphaRun(const DrawSetup& a, const TriangleSetup& tri, int x0, int n, float py, uint8_t* passes);

}  // namespace platform::gx::raster
