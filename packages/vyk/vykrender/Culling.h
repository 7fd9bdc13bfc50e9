#pragma once
// The view volume and the box test of the game view. A box is eight floats, two corners of
// (x, y, z, ignored); a matrix is a row-vector view-projection (element (i, j) at 4·i + j), so a
// point (x, y, z, 1) times it gives the clip coordinates (X, Y, Z, W).
//
// Culling words have one bit per half-space of clip space:
//   0 W−X ≥ 0 (right)   1 W+X ≥ 0 (left)   2 W−Y ≥ 0 (top)   3 W+Y ≥ 0 (bottom)
//   4 W−Z ≥ 0 (bounds nothing: depth lies between −W at the near plane and 0 at the far plane)
//   5 W+Z ≥ 0 (near)
// Nothing tests the far plane.

#include <cstdint>

#include "vykrender/Plane.h"

namespace Vyk::Render {
class ViewCamera;
}

namespace Vyk::RenderUtil {

enum eCullPlane : uint32_t {
    kCullRight = 0x01,
    kCullLeft = 0x02,
    kCullTop = 0x04,
    kCullBottom = 0x08,
    kCullDepthW = 0x10,
    kCullNear = 0x20,
    kCullFullyInsideMask = 0x2F,  // every half-space but 4
};

// Planes in the order near, left, right, bottom, top, far, unit normals pointing inwards; corners
// near top-left, top-right, bottom-left, bottom-right, then the same four on the far face.
void ExtractPlanes(Plane planes[6], float corners[8][3], float fovYRadians, float nearZ, float farZ, float aspect,
                   const float position[3], const float right[3], const float up[3], const float forward[3]);
// The camera's frame from the inverse of its view matrix, its field of view and clip distances,
// and always the 4:3 aspect of the game cameras' projections, on 16:9 screens too.
void ExtractPlanes(Plane planes[6], float corners[8][3], const Vyk::Render::ViewCamera& camera);

void PlaneSet3Points(Plane& out, const float p0[3], const float p1[3], const float p2[3]);
void NormalizePlane(Plane& plane);

// Returns the half-spaces the box is partly outside of and writes those it is wholly outside of.
// A negative zero counts as outside.
uint32_t CalculateCullingFlags(const float box[8], const float matrix[16], uint32_t* whollyOutside);
// False when the box is wholly outside a half-space (fullyInside is then left alone); otherwise
// fullyInside becomes 1 when the box is inside all of kCullFullyInsideMask, else 0.
bool FastFrustumCulling(const float box[8], const float matrix[16], uint32_t* fullyInside);

}  // namespace Vyk::RenderUtil
