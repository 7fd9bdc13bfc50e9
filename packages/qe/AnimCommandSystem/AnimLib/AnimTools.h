#pragma once
// Arithmetic on SQT poses (scale, rotation, translation plus channel weight per bone) and their
// conversion to local and global matrix poses. Every operation takes the bone count and plain
// arrays and checks nothing: sizes and ranges are the caller's. Each bone's result depends only on
// that bone's inputs, so the output may be any of the inputs (Mirror reads a partner before it
// writes it).

#include <cstddef>
#include <cstdint>

#include "ztmath/Quaternion.h"

namespace AnimCmdSys {

struct SQTExt {
    zt::math::fpu::Vector3Template<float> mScale;
    zt::math::fpu::QuaternionTemplate<float> mQuat;   // x, y, z, w
    zt::math::fpu::Vector4Template<float> mTrans;     // w: the bone's channel weight
};
static_assert(sizeof(SQTExt) == 44);
static_assert(offsetof(SQTExt, mQuat) == 12 && offsetof(SQTExt, mTrans) == 28);
using SQTDataInternal = SQTExt;

using Matrix = zt::math::fpu::Matrix44AffineTemplate<float>;
static_assert(sizeof(Matrix) == 48);

enum TrajectoryUse : uint32_t {
    DoNotUseTrajectory = 0,
    UseTrajectoryWithAdjtoChildren = 1,
    UseTrajectoryWithoutAdjtoChildren = 2,
};

}  // namespace AnimCmdSys

namespace AnimCore {

struct Anim_Tools {
    using SQT = AnimCmdSys::SQTExt;
    using Matrix = AnimCmdSys::Matrix;

    static void Blend(uint32_t n, const SQT* a, const SQT* b, float w, SQT* out);
    static void ChannelBlend(uint32_t n, const SQT* a, const SQT* b, float w, bool weightFromA, SQT* out);
    // Sum of coef[k] * in[k] in input order (the first a product, then fused steps), q normalised.
    static void NBlend(uint32_t n, const SQT* const* in, const float* coef, uint32_t count, SQT* out);
    static void AddSQT(uint32_t n, const SQT* a, const SQT* b, SQT* out, bool weightFromA);
    // table: n parent indices, then n mirror-partner indices.
    static void Mirror(uint32_t n, const int32_t* table, const SQT* in, SQT* out, AnimCmdSys::TrajectoryUse mode);
    static void SwapSQTs(SQT& a, SQT& b);
    static void QuatMirrorX(zt::math::fpu::QuaternionTemplate<float>& q);
    static void QuatMirrorZ(zt::math::fpu::QuaternionTemplate<float>& q);
    static void ReplaceSQT(uint32_t n, const SQT* base, const SQT* src, bool srcIsOutput, uint32_t dstStart,
                           uint32_t srcStart, uint32_t count, SQT* out);
    static void UniformScaleSQT(uint32_t n, const int32_t* parents, uint32_t root, const SQT* in, float k,
                                bool scaleRoot, uint32_t child, SQT* out);

    static Matrix Matrix44FromScaleQuaternionTranslation(const SQT& sqt);
    static void SQTtoLocal(uint32_t n, Matrix* out, const SQT* pose);
    static void ConvertPoseToLocalMatrices(uint32_t n, Matrix* out, const SQT* pose) { SQTtoLocal(n, out, pose); }
    // Chains local matrices into global ones; children of the trajectory node are treated as roots.
    // With both extras the chain is built in extra1 and out[i] = extra2[i] * chain[i].
    static void PoseLocalToGlobal(uint32_t n, const int32_t* parents, uint32_t trajNode, const Matrix* local,
                                  Matrix* out, Matrix* extra1, const Matrix* extra2);
    static void ConvertPoseToGlobal(uint32_t n, const int32_t* parents, uint32_t trajNode, Matrix* out,
                                    const SQT* pose, Matrix* extra1, const Matrix* extra2);
    static void LocaltoGlobal(uint32_t n, const int32_t* parents, uint32_t trajNode, const Matrix* local, Matrix* out) {
        PoseLocalToGlobal(n, parents, trajNode, local, out, nullptr, nullptr);
    }
    static void Pose(uint32_t n, const int32_t* parents, uint32_t trajNode, Matrix* out, const SQT* pose) {
        ConvertPoseToGlobal(n, parents, trajNode, out, pose, nullptr, nullptr);
    }
    // out[i] = m[i] * G[i] where G, the global pose, is built in work; out may be m.
    static void PoseWithMatMult(uint32_t n, const int32_t* parents, uint32_t trajNode, Matrix* out, const SQT* pose,
                                const Matrix* m, Matrix* work) {
        ConvertPoseToGlobal(n, parents, trajNode, out, pose, work, m);
    }
};

}  // namespace AnimCore
