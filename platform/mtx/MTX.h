#pragma once
// Matrix helpers in the graphics library's column-vector form: a point is the column on the
// right, so a 4 x 4 projection is what GXSetProjection takes and a 3 x 4 matrix is what
// GXLoadPosMtxImm takes. Projections map the near plane to depth -w and the far plane to 0, the
// clip range the graphics processor expects (z/w from -1 at the near plane to 0 at the far).

using Mtx = float[3][4];
using Mtx44 = float[4][4];

// Perspective from a vertical field of view in degrees and a width / height aspect.
void C_MTXPerspective(Mtx44 m, float fovYDegrees, float aspect, float nearZ, float farZ);
// Orthographic projection of the box; top maps to +1 and bottom to -1 in y.
void C_MTXOrtho(Mtx44 m, float top, float bottom, float left, float right, float nearZ, float farZ);
// View matrix (3 x 4, world to eye) of an eye at `eye` looking at `target`: z is the unit vector
// from the target to the eye, x = up x z and y = z x x, each row its axis and -(axis . eye).
// A degenerate set-up (eye on the target, up along the view) gives zero rows, never NaN.
void C_MTXLookAt(Mtx m, const float eye[3], const float up[3], const float target[3]);
// Texture projection of an orthographic box for projected lights and shadows: x from left to right
// maps to transS - scaleS .. transS + scaleS, y from bottom to top likewise with T, and the third
// row is (0, 0, 0, 1) so that the texture coordinates need no divide.
void C_MTXLightOrtho(Mtx m, float top, float bottom, float left, float right, float scaleS, float scaleT,
                     float transS, float transT);
// ab = a x b for 3 x 4 matrices (the fourth row taken as 0 0 0 1); ab may be a or b.
void PSMTXConcat(const Mtx a, const Mtx b, Mtx ab);
