#include "AnimCommandSystem/AnimLib/AnimTools.h"

#include <cmath>
#include <cstring>

namespace AnimCore {

using namespace zt::math::fpu;
using Quat = QuaternionTemplate<float>;
using V3 = Vector3Template<float>;
using V4 = Vector4Template<float>;

namespace {

// a + (b - a) * w as one fused step, so w = 0 gives a bit for bit.
inline float Lerp1(float a, float b, float w) { return std::fma(w, b - a, a); }

// A rotation blended to zero length (an operand holding the zero quaternion of a buffer nothing
// wrote) normalises to NaN, which every child bone would inherit: such a bone gets the identity.
inline Quat RotationOrIdentity(const Quat& q) { return q.w == q.w ? q : Quat(0.0f, 0.0f, 0.0f, 1.0f); }

inline void BlendOne(const Anim_Tools::SQT& a, const Anim_Tools::SQT& b, float w, Anim_Tools::SQT& out) {
    const V3 s(Lerp1(a.mScale.x, b.mScale.x, w), Lerp1(a.mScale.y, b.mScale.y, w), Lerp1(a.mScale.z, b.mScale.z, w));
    const Quat q = RotationOrIdentity(NLerp(a.mQuat, b.mQuat, w));
    const V4 t(Lerp1(a.mTrans.x, b.mTrans.x, w), Lerp1(a.mTrans.y, b.mTrans.y, w), Lerp1(a.mTrans.z, b.mTrans.z, w),
               Lerp1(a.mTrans.w, b.mTrans.w, w));
    out.mScale = s, out.mQuat = q, out.mTrans = t;
}

inline void MirrorZ(Anim_Tools::SQT& r) {
    Anim_Tools::QuatMirrorZ(r.mQuat);
    r.mTrans.z = -r.mTrans.z;
}

}  // namespace

void Anim_Tools::Blend(uint32_t n, const SQT* a, const SQT* b, float w, SQT* out) {
    for (uint32_t i = 0; i < n; ++i) BlendOne(a[i], b[i], w, out[i]);
}

void Anim_Tools::ChannelBlend(uint32_t n, const SQT* a, const SQT* b, float w, bool weightFromA, SQT* out) {
    for (uint32_t i = 0; i < n; ++i) {
        float c = w * (weightFromA ? a[i].mTrans.w : b[i].mTrans.w);
        c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
        BlendOne(a[i], b[i], c, out[i]);
    }
}

void Anim_Tools::NBlend(uint32_t n, const SQT* const* in, const float* coef, uint32_t count, SQT* out) {
    if (count == 0) return;
    for (uint32_t i = 0; i < n; ++i) {
        float acc[11];
        const float* first = reinterpret_cast<const float*>(&in[0][i]);
        for (int c = 0; c < 11; ++c) acc[c] = coef[0] * first[c];
        for (uint32_t k = 1; k < count; ++k) {
            const float* src = reinterpret_cast<const float*>(&in[k][i]);
            for (int c = 0; c < 11; ++c) acc[c] = std::fma(coef[k], src[c], acc[c]);
        }
        SQT& r = out[i];
        r.mScale = V3(acc[0], acc[1], acc[2]);
        r.mQuat = RotationOrIdentity(Normalize(Quat(acc[3], acc[4], acc[5], acc[6])));
        r.mTrans = V4(acc[7], acc[8], acc[9], acc[10]);
    }
}
static_assert(sizeof(Anim_Tools::SQT) == 11 * sizeof(float));

void Anim_Tools::AddSQT(uint32_t n, const SQT* a, const SQT* b, SQT* out, bool weightFromA) {
    for (uint32_t i = 0; i < n; ++i) {
        const SQT& A = a[i];
        const SQT& B = b[i];
        const V3 s(B.mScale.x * A.mScale.x, B.mScale.y * A.mScale.y, B.mScale.z * A.mScale.z);
        const V3 t = V3(B.mTrans.x, B.mTrans.y, B.mTrans.z) + TransformVector(A.mTrans.GetXYZ(), B.mQuat);
        const float tw = weightFromA ? A.mTrans.w : B.mTrans.w;
        const Quat q = Mult(B.mQuat, A.mQuat);
        out[i].mScale = s, out[i].mQuat = q, out[i].mTrans = V4(t, tw);
    }
}

void Anim_Tools::SwapSQTs(SQT& a, SQT& b) {
    const SQT t = a;
    a = b;
    b = t;
}

void Anim_Tools::QuatMirrorX(Quat& q) { q.y = -q.y, q.z = -q.z; }
void Anim_Tools::QuatMirrorZ(Quat& q) { q.x = -q.x, q.y = -q.y; }

void Anim_Tools::Mirror(uint32_t n, const int32_t* table, const SQT* in, SQT* out, AnimCmdSys::TrajectoryUse mode) {
    if (out != in) std::memmove(out, in, size_t(n) * sizeof(SQT));
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t p = table[n + i];
        const int32_t parent = table[i];
        if (p < int32_t(i)) continue;  // handled with its partner
        SQT& r = out[i];
        if (mode == AnimCmdSys::UseTrajectoryWithAdjtoChildren && (i == 0 || parent == 0)) {
            if (parent == 0 && i != 0) r.mQuat = Mult(r.mQuat, Quat(0.0f, 1.0f, 0.0f, 0.0f));
            QuatMirrorX(r.mQuat);
            r.mTrans.x = -r.mTrans.x;
        } else {
            MirrorZ(r);
        }
        if (p > int32_t(i)) {
            SwapSQTs(out[i], out[p]);
            MirrorZ(out[i]);
        }
    }
}

void Anim_Tools::ReplaceSQT(uint32_t n, const SQT* base, const SQT* src, bool srcIsOutput, uint32_t dstStart,
                            uint32_t srcStart, uint32_t count, SQT* out) {
    const size_t rec = sizeof(SQT);
    if (!srcIsOutput) {
        if (out != base) std::memmove(out, base, n * rec);
        std::memmove(out + dstStart, src + srcStart, count * rec);
        return;
    }
    if (out != src) std::memmove(out + dstStart, src + srcStart, count * rec);
    if (out != base) {
        std::memmove(out, base, dstStart * rec);
        const uint32_t end = dstStart + count;
        if (end < n) std::memmove(out + end, base + end, (n - end) * rec);
    }
}

void Anim_Tools::UniformScaleSQT(uint32_t n, const int32_t* parents, uint32_t root, const SQT* in, float k,
                                 bool scaleRoot, uint32_t child, SQT* out) {
    if (out != in) std::memmove(out, in, n * sizeof(SQT));
    for (uint32_t i = 0; i < n; ++i) {
        if ((i == root && scaleRoot) || (i == child && i != root)) {
            out[i].mTrans = in[i].mTrans * k;
        } else if (parents[i] == int32_t(child)) {
            out[i].mScale = in[i].mScale * k;
            out[i].mTrans = in[i].mTrans * k;
        }
    }
}

Anim_Tools::Matrix Anim_Tools::Matrix44FromScaleQuaternionTranslation(const SQT& r) {
    const Matrix33Template<float> m = Matrix33FromQuaternion(r.mQuat);
    return Matrix(m.xAxis * r.mScale.x, m.yAxis * r.mScale.y, m.zAxis * r.mScale.z,
                  V3(r.mTrans.x, r.mTrans.y, r.mTrans.z));
}

void Anim_Tools::SQTtoLocal(uint32_t n, Matrix* out, const SQT* pose) {
    for (uint32_t i = 0; i < n; ++i) out[i] = Matrix44FromScaleQuaternionTranslation(pose[i]);
}

void Anim_Tools::PoseLocalToGlobal(uint32_t n, const int32_t* parents, uint32_t trajNode, const Matrix* local,
                                   Matrix* out, Matrix* extra1, const Matrix* extra2) {
    if (n == 0) return;
    Matrix* p = (extra1 && extra2) ? extra1 : out;
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t parent = parents[i];
        if (parent < 0 || uint32_t(parent) == trajNode) p[i] = local[i];
        else p[i] = Mult(local[i], p[parent]);
    }
    if (extra2)
        for (uint32_t i = 0; i < n; ++i) out[i] = Mult(extra2[i], p[i]);
}

void Anim_Tools::ConvertPoseToGlobal(uint32_t n, const int32_t* parents, uint32_t trajNode, Matrix* out,
                                     const SQT* pose, Matrix* extra1, const Matrix* extra2) {
    Matrix* local = extra1 ? extra1 : out;
    SQTtoLocal(n, local, pose);
    PoseLocalToGlobal(n, parents, trajNode, local, out, extra1, extra2);
}

}  // namespace AnimCore
