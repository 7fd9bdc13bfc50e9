#include "ovo/OvoMath.h"

#include <cmath>
#include <cstring>
#include <new>

#include "ovo/OvoRenderItem.h"
#include "ovo/ZADUD_PoolManager.h"

namespace OvoMath {

void* m_pAllocatedBase = nullptr;
ClipTransform_t* m_pStackBase = nullptr;
uint16_t m_nStackCapacity = 0;
uint16_t m_nStackCount = 0;

void MatMakeIdentity(Mat44_t* m) {
    float* e = Elements(*m);
    for (int i = 0; i < 16; ++i) e[i] = 0.0f;
    e[0] = e[5] = e[10] = e[15] = 1.0f;
}

void MatConvert(Mat44_t* out, const OvoMatrix* m) {
    MatMakeIdentity(out);
    float* e = Elements(*out);
    e[0] = m->a;
    e[1] = m->b;
    e[4] = m->c;
    e[5] = m->d;
    e[12] = m->tx;
    e[13] = m->ty;
}

void MatConvert(OvoMatrix* out, const Mat44_t* m) {
    const float* e = Elements(*m);
    *out = OvoMatrix{e[0], e[1], e[4], e[5], e[12], e[13]};
}

void MatMul2d(Mat44_t* out, const Mat44_t* A, const Mat44_t* B) {
    const Mat44_t a = *A, b = *B;  // out may be either operand
    const float* x = Elements(a);
    const float* y = Elements(b);
    float* o = Elements(*out);
    o[0] = y[0] * x[0] + y[1] * x[4];
    o[1] = y[0] * x[1] + y[1] * x[5];
    o[4] = y[4] * x[0] + y[5] * x[4];
    o[5] = y[4] * x[1] + y[5] * x[5];
    o[12] = y[12] * x[0] + y[13] * x[4] + x[12];
    o[13] = y[12] * x[1] + y[13] * x[5] + x[13];
}

void MatMul3d(Mat44_t* out, const Mat44_t* A, const Mat44_t* B) {
    const Mat44_t a = *A, b = *B;
    const float* x = Elements(a);
    const float* y = Elements(b);
    float* o = Elements(*out);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += y[4 * r + k] * x[4 * k + c];
            o[4 * r + c] = s;
        }
}

void MatRotateYAxis(Mat44_t* m, float radians) {
    float* e = Elements(*m);
    const float c = std::cos(radians), s = std::sin(radians);
    e[0] = e[10] = c;
    e[8] = s;
    e[2] = -s;
}

void MatRotateXAxis(Mat44_t* m, float radians) {
    float* e = Elements(*m);
    const float c = std::cos(radians), s = std::sin(radians);
    e[5] = e[10] = c;
    e[6] = s;
    e[9] = -s;
}

uintptr_t ClipStackAlignedBase(uintptr_t block) { return (block & 15u) == 0 ? block : (block + 16) & ~uintptr_t(15); }

bool ClipStackInit(uint32_t capacity) {
    ClipStackShutdown();
    if (!gpNonGCPoolManager || capacity == 0 || capacity > 0xFFFF) return false;
    m_pAllocatedBase = gpNonGCPoolManager->Allocate(uint32_t(capacity * sizeof(ClipTransform_t) + 16));
    if (!m_pAllocatedBase) return false;
    m_pStackBase = reinterpret_cast<ClipTransform_t*>(ClipStackAlignedBase(reinterpret_cast<uintptr_t>(m_pAllocatedBase)));
    for (uint32_t i = 0; i < capacity; ++i) new (&m_pStackBase[i]) ClipTransform_t();
    m_nStackCapacity = uint16_t(capacity);
    m_nStackCount = 0;
    ClipStackMakeUnit();
    return true;
}

void ClipStackShutdown() {
    if (m_pAllocatedBase && gpNonGCPoolManager)
        gpNonGCPoolManager->Deallocate(m_pAllocatedBase, uint32_t(m_nStackCapacity * sizeof(ClipTransform_t) + 16));
    m_pAllocatedBase = nullptr;
    m_pStackBase = nullptr;
    m_nStackCapacity = 0;
    m_nStackCount = 0;
}

ClipTransform_t* _ClipStackGetTop() { return m_pStackBase ? &m_pStackBase[m_nStackCount] : nullptr; }

ClipTransform_t* ClipStackMakeUnit() {
    ClipTransform_t* top = _ClipStackGetTop();
    if (!top) return nullptr;
    MatMakeIdentity(&top->Pos44);
    top->vColorMul4 = 0xFFFFFFFFu;
    top->vColorAdd4 = 0;
    return top;
}

bool ClipStackFull() { return !m_pStackBase || uint32_t(m_nStackCount) + 1 >= m_nStackCapacity; }

ClipTransform_t* ClipStackPush() {
    if (ClipStackFull()) return nullptr;
    ++m_nStackCount;
    return _ClipStackGetTop();
}

void ClipStackPop() {
    if (m_nStackCount > 0) --m_nStackCount;
}

}  // namespace OvoMath
