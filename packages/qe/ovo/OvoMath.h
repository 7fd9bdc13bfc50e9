#pragma once
// The transform stack of the drawing walk and the 4x4 helpers it composes with. Each entry is
// the accumulated matrix and colour of the clip being drawn; the top entry is what a render
// element records. Matrices are row-major with points as row vectors (translation in elements
// 12 to 14), so a child's world matrix is its local matrix times its parent's.

#include <cstdint>

#include "ovo/OvoRenderInfo.h"

struct OvoMatrix;

namespace OvoMath {

inline float* Elements(Mat44_t& m) { return &m.m[0][0]; }
inline const float* Elements(const Mat44_t& m) { return &m.m[0][0]; }

void MatMakeIdentity(Mat44_t* m);
void MatConvert(Mat44_t* out, const OvoMatrix* m);  // rows (a b 0 0) (c d 0 0) (0 0 1 0) (tx ty 0 1)
void MatConvert(OvoMatrix* out, const Mat44_t* m);
// B applied first, then A. Only elements 0, 1, 4, 5, 12 and 13 of out are written.
void MatMul2d(Mat44_t* out, const Mat44_t* A, const Mat44_t* B);
// B applied first, then A, for columns 0 to 2; column 3 of out is not written.
void MatMul3d(Mat44_t* out, const Mat44_t* A, const Mat44_t* B);
// Only the rotation's four elements are written; callers start from the identity.
void MatRotateYAxis(Mat44_t* m, float radians);
void MatRotateXAxis(Mat44_t* m, float radians);

// The stack lives in one block from the non-collected pool, its base aligned to 16 bytes.
bool ClipStackInit(uint32_t capacity);  // false when the pool had no room
void ClipStackShutdown();
ClipTransform_t* _ClipStackGetTop();
ClipTransform_t* ClipStackMakeUnit();  // the top entry becomes the identity with all-ones multiply
// A new top entry (its contents left to the caller), or null when the stack is full or absent.
ClipTransform_t* ClipStackPush();
void ClipStackPop();
bool ClipStackFull();  // the next push would not fit
// The base for a block at `block`: itself when aligned, else the next 16-byte boundary.
uintptr_t ClipStackAlignedBase(uintptr_t block);

extern void* m_pAllocatedBase;
extern ClipTransform_t* m_pStackBase;
extern uint16_t m_nStackCapacity;
extern uint16_t m_nStackCount;

}  // namespace OvoMath
