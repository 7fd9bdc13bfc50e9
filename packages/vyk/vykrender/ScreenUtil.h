#pragma once
// Quads drawn straight to the processor in screen units (camera slot 1: x 0 to 854 on 16:9 or 640
// on 4:3, y 0 at the top to 480), and one textured quad that faces the camera.
//
// A screen-space quad leaves the screen camera selected, depth testing off and culling at
// GX_CULL_FRONT; blending is whatever the caller set.

#include <cstdint>

#include "platform/gx/GX.h"
#include "vykrender/ViewMan.h"

namespace renderengine {
class Texture;
class Palette;
}  // namespace renderengine

namespace Vyk::RenderUtil {

using Vyk::Render::Matrix44;
using tColour = float[4];  // r, g, b, a from 0 to 1

// Texture times colour. Matrices are row-vector: the position matrix places the quad, the
// texture matrix maps its (0, 0)..(1, 1) coordinates.
void RenderScreenSpaceQuad(float x, float y, float width, float height, const GXTexObj& texture,
                           const tColour& colour, const Matrix44 textureMatrix, const Matrix44 positionMatrix);
// The texture with `wrap` (GX_CLAMP, GX_REPEAT or GX_MIRROR) in both directions, no mipmaps;
// a colour-indexed texture reads whatever TLUT 0 holds.
void RenderScreenSpaceQuad(float x, float y, float width, float height, const renderengine::Texture& texture,
                           GXTexWrapMode wrap, const tColour& colour, const Matrix44 textureMatrix,
                           const Matrix44 positionMatrix);
// The palette into TLUT 0 first.
void RenderScreenSpaceQuad(float x, float y, float width, float height, const renderengine::Texture& texture,
                           const renderengine::Palette& palette, GXTexWrapMode wrap, const tColour& colour,
                           const Matrix44 textureMatrix, const Matrix44 positionMatrix);
// The colour alone; the texture matrix is not used.
void RenderScreenSpaceQuad(float x, float y, float width, float height, const tColour& colour,
                           const Matrix44 textureMatrix, const Matrix44 positionMatrix);

// cameraMatrix is the camera's world matrix (row 1 its up axis, row 3 its position). The quad of
// `size` at `centre` faces the camera; its corner (−0.5, −0.5) takes the texture coordinate
// (uvOrigin.u, 1 − uvOrigin.v). Drawn in white through immediate drawing; palette may be null.
void RenderCameraAlignedQuad(const Matrix44 cameraMatrix, const float centre[3], const float size[2],
                             const float uvOrigin[2], const float uvSize[2], const renderengine::Texture* texture,
                             const renderengine::Palette* palette);

// 255 × value toward zero, low 8 bits kept, as the processor takes colour bytes.
uint8_t ColourByte(float value);

}  // namespace Vyk::RenderUtil
