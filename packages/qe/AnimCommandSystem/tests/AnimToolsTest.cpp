#include <gtest/gtest.h>

#include <vector>

#include "AnimCommandSystem/AnimLib/AnimTools.h"
#include "AnimTestSupport.h"

namespace {

using namespace animtest;
using AnimCore::Anim_Tools;

constexpr float kPi = 3.14159265f;

void ExpectNear(const SQTExt& a, const SQTExt& b, float eps = 1e-5f) {
    const float* x = reinterpret_cast<const float*>(&a);
    const float* y = reinterpret_cast<const float*>(&b);
    for (int i = 0; i < 11; ++i) EXPECT_NEAR(x[i], y[i], eps) << "component " << i;
}
void ExpectNear(const Matrix& a, const Matrix& b, float eps = 1e-5f) {
    const float* x = reinterpret_cast<const float*>(&a);
    const float* y = reinterpret_cast<const float*>(&b);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(x[i], y[i], eps) << "entry " << i;
}

TEST(AnimToolsTest, BlendAtZeroKeepsTheFirstOperandExactly) {
    const SQTExt a[2] = {Make(1.3f, AboutZ(0.4f), 0.1f, 0.2f, 0.3f, 0.7f), Make(0.9f, AboutZ(-1.0f), 5.0f, -3.0f, 1e-7f, 0.1f)};
    const SQTExt b[2] = {Make(2.0f, AboutZ(1.4f), 9.0f, 8.0f, 7.0f, 0.2f), Make(4.0f, AboutZ(2.0f), -5.0f, 3.0f, 1.0f, 1.0f)};
    SQTExt out[2];
    Anim_Tools::Blend(2, a, b, 0.0f, out);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(SameBits(&out[i].mScale, &a[i].mScale, 12));
        EXPECT_TRUE(SameBits(&out[i].mTrans, &a[i].mTrans, 16));
        const Quat q = zt::math::fpu::NLerp(a[i].mQuat, b[i].mQuat, 0.0f);
        EXPECT_TRUE(SameBits(&out[i].mQuat, &q, 16));
    }
    Anim_Tools::Blend(2, a, b, 1.0f, out);
    for (int i = 0; i < 2; ++i) ExpectNear(out[i], b[i]);
}

// A zero quaternion (a pose buffer nothing wrote) among the operands: where the blended rotation
// has no length the bone gets the identity instead of NaN; anywhere else the other operand's
// direction wins as before.
TEST(AnimToolsTest, BlendsThroughAZeroRotationStayFinite) {
    const Quat zero(0.0f, 0.0f, 0.0f, 0.0f), id(0.0f, 0.0f, 0.0f, 1.0f), turn = AboutZ(0.8f);
    struct Case {
        Quat a, b;
        float w;
        Quat want;
    };
    const Case cases[] = {
        {zero, zero, 0.5f, id}, {zero, turn, 0.0f, id}, {turn, zero, 1.0f, id},
        {zero, turn, 0.3f, turn}, {turn, zero, 0.3f, turn},
    };
    for (const Case& c : cases) {
        const SQTExt a = Make(1.0f, c.a, 1.0f, 2.0f, 3.0f, 1.0f), b = Make(1.0f, c.b, 3.0f, 2.0f, 1.0f, 1.0f);
        SQTExt blended, channel, summed;
        Anim_Tools::Blend(1, &a, &b, c.w, &blended);
        Anim_Tools::ChannelBlend(1, &a, &b, c.w, true, &channel);
        const SQTExt* in[2] = {&a, &b};
        const float coef[2] = {1.0f - c.w, c.w};
        Anim_Tools::NBlend(1, in, coef, 2, &summed);
        for (const SQTExt* out : {&blended, &channel, &summed}) {
            EXPECT_NEAR(out->mQuat.x, c.want.x, 1e-6f) << c.w;
            EXPECT_NEAR(out->mQuat.y, c.want.y, 1e-6f) << c.w;
            EXPECT_NEAR(out->mQuat.z, c.want.z, 1e-6f) << c.w;
            EXPECT_NEAR(out->mQuat.w, c.want.w, 1e-6f) << c.w;
        }
    }
}

TEST(AnimToolsTest, BlendInPlaceOverEitherOperand) {
    const SQTExt a = Make(1.0f, AboutZ(0.0f), 0.0f, 0.0f, 0.0f, 0.0f);
    const SQTExt b = Make(3.0f, AboutZ(1.0f), 4.0f, 8.0f, 2.0f, 1.0f);
    SQTExt expected, first = a, second = b;
    Anim_Tools::Blend(1, &a, &b, 0.25f, &expected);
    Anim_Tools::Blend(1, &first, &b, 0.25f, &first);
    Anim_Tools::Blend(1, &a, &second, 0.25f, &second);
    EXPECT_TRUE(SameBits(&first, &expected, sizeof(SQTExt)));
    EXPECT_TRUE(SameBits(&second, &expected, sizeof(SQTExt)));
    EXPECT_FLOAT_EQ(expected.mTrans.x, 1.0f);
    EXPECT_FLOAT_EQ(expected.mScale.y, 1.5f);
}

TEST(AnimToolsTest, ChannelBlendClampsTheBoneWeight) {
    struct Case {
        float w, weightA, weightB;
        bool fromA;
        float effective;
    };
    const Case cases[] = {
        {2.0f, 0.75f, 0.1f, true, 1.0f},    // 1.5 clamped
        {1.0f, -0.5f, 0.1f, true, 0.0f},    // negative clamped
        {0.5f, 0.5f, 0.9f, true, 0.25f},
        {0.5f, 0.5f, 0.9f, false, 0.45f},   // weight of the second operand
        {-1.0f, 0.1f, 0.5f, false, 0.0f},
    };
    for (const Case& c : cases) {
        const SQTExt a = Make(1.0f, AboutZ(0.2f), 1.0f, 2.0f, 3.0f, c.weightA);
        const SQTExt b = Make(2.0f, AboutZ(1.2f), -4.0f, 6.0f, 0.5f, c.weightB);
        SQTExt got, want;
        Anim_Tools::ChannelBlend(1, &a, &b, c.w, c.fromA, &got);
        Anim_Tools::Blend(1, &a, &b, c.effective, &want);
        EXPECT_TRUE(SameBits(&got, &want, sizeof(SQTExt))) << "w " << c.w << " weights " << c.weightA << "/" << c.weightB;
    }
}

TEST(AnimToolsTest, NBlendSumsInOrderAndNormalises) {
    const SQTExt p0 = Make(1.0f, Quat(0.0f, 0.0f, 0.0f, 2.0f), 4.0f, 0.0f, 0.0f, 1.0f);
    const SQTExt p1 = Make(3.0f, AboutZ(kPi / 2), 0.0f, 8.0f, 0.0f, 0.0f);
    const SQTExt* in[2] = {&p0, &p1};
    const float coef[2] = {0.25f, 0.75f};
    SQTExt out;
    Anim_Tools::NBlend(1, in, coef, 2, &out);
    EXPECT_FLOAT_EQ(out.mScale.x, 2.5f);
    EXPECT_FLOAT_EQ(out.mTrans.x, 1.0f);
    EXPECT_FLOAT_EQ(out.mTrans.y, 6.0f);
    EXPECT_FLOAT_EQ(out.mTrans.w, 0.25f);
    const float len = std::sqrt(out.mQuat.x * out.mQuat.x + out.mQuat.y * out.mQuat.y + out.mQuat.z * out.mQuat.z +
                                out.mQuat.w * out.mQuat.w);
    EXPECT_NEAR(len, 1.0f, 1e-5f);
    // 0.25 * (0,0,0,2) + 0.75 * (0,0,s,c), s = c = 0.7071: no hemisphere alignment, plain sum.
    EXPECT_NEAR(out.mQuat.z / out.mQuat.w, 0.75f * 0.70710678f / (0.5f + 0.75f * 0.70710678f), 1e-5f);
}

TEST(AnimToolsTest, AddSQTComposesAdditiveOnBase) {
    const SQTExt base = Make(2.0f, AboutZ(kPi / 2), 10.0f, 0.0f, 0.0f, 0.3f);
    struct Case {
        SQTExt add;
        bool weightFromA;
        SQTExt want;
    };
    const Case cases[] = {
        // An identity additive gives the base back, weight from the chosen operand.
        {Identity(0.9f), false, base},
        {Identity(0.9f), true, Make(2.0f, AboutZ(kPi / 2), 10.0f, 0.0f, 0.0f, 0.9f)},
        // The additive translation turns with the base rotation (x goes to y), scales multiply.
        {Make(3.0f, Quat(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0.0f, 0.0f, 0.5f), false,
         Make(6.0f, AboutZ(kPi / 2), 10.0f, 1.0f, 0.0f, 0.3f)},
        {Make(1.0f, AboutZ(kPi / 2), 0.0f, 0.0f, 0.0f, 0.5f), false, Make(2.0f, AboutZ(kPi), 10.0f, 0.0f, 0.0f, 0.3f)},
    };
    for (const Case& c : cases) {
        SQTExt out;
        Anim_Tools::AddSQT(1, &c.add, &base, &out, c.weightFromA);
        ExpectNear(out, c.want);
    }
}

// Bone 0 on the mirror plane; bones 1 and 2 a left-right pair under it; bone 3 its own partner.
constexpr int32_t kMirrorTable[8] = {-1, 0, 0, 0, 0, 2, 1, 3};

std::vector<SQTExt> MirrorPose() {
    return {Make(1.0f, Quat(0.1f, 0.2f, 0.3f, 0.9f), 1.0f, 2.0f, 3.0f, 1.0f),
            Make(1.1f, Quat(0.4f, 0.1f, 0.2f, 0.8f), 4.0f, 5.0f, 6.0f, 0.5f),
            Make(1.2f, Quat(-0.2f, 0.3f, 0.1f, 0.9f), 7.0f, 8.0f, 9.0f, 0.25f),
            Make(1.3f, Quat(0.3f, -0.1f, 0.4f, 0.8f), -1.0f, -2.0f, -3.0f, 1.0f)};
}

SQTExt MirroredZ(SQTExt r) {
    r.mQuat.x = -r.mQuat.x, r.mQuat.y = -r.mQuat.y, r.mTrans.z = -r.mTrans.z;
    return r;
}

TEST(AnimToolsTest, MirrorSwapsPairsAndMirrorsSelfPartners) {
    const std::vector<SQTExt> in = MirrorPose();
    std::vector<SQTExt> out(4), inPlace = in;
    Anim_Tools::Mirror(4, kMirrorTable, in.data(), out.data(), AnimCmdSys::DoNotUseTrajectory);
    Anim_Tools::Mirror(4, kMirrorTable, inPlace.data(), inPlace.data(), AnimCmdSys::DoNotUseTrajectory);
    const SQTExt want[4] = {MirroredZ(in[0]), MirroredZ(in[2]), MirroredZ(in[1]), MirroredZ(in[3])};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(SameBits(&out[i], &want[i], sizeof(SQTExt))) << "bone " << i;
        EXPECT_TRUE(SameBits(&inPlace[i], &want[i], sizeof(SQTExt))) << "bone " << i;
    }
    // The two non-adjusting trajectory modes behave alike.
    std::vector<SQTExt> other(4);
    Anim_Tools::Mirror(4, kMirrorTable, in.data(), other.data(), AnimCmdSys::UseTrajectoryWithoutAdjtoChildren);
    EXPECT_TRUE(SameBits(other.data(), out.data(), 4 * sizeof(SQTExt)));
}

TEST(AnimToolsTest, MirrorWithTrajectoryAdjustsBoneZeroAndItsChildren) {
    const std::vector<SQTExt> in = MirrorPose();
    std::vector<SQTExt> out(4);
    Anim_Tools::Mirror(4, kMirrorTable, in.data(), out.data(), AnimCmdSys::UseTrajectoryWithAdjtoChildren);
    SQTExt root = in[0];
    root.mQuat.y = -root.mQuat.y, root.mQuat.z = -root.mQuat.z, root.mTrans.x = -root.mTrans.x;
    EXPECT_TRUE(SameBits(&out[0], &root, sizeof(SQTExt)));
    // Bone 3 (parent 0, own partner): half turn about y on the right, then mirrored in x.
    SQTExt child = in[3];
    child.mQuat = zt::math::fpu::Mult(child.mQuat, Quat(0.0f, 1.0f, 0.0f, 0.0f));
    child.mQuat.y = -child.mQuat.y, child.mQuat.z = -child.mQuat.z, child.mTrans.x = -child.mTrans.x;
    EXPECT_TRUE(SameBits(&out[3], &child, sizeof(SQTExt)));
}

TEST(AnimToolsTest, ReplaceSQTTakesTheRangeFromTheSource) {
    constexpr uint32_t n = 6;
    std::vector<SQTExt> base(n), src(n);
    for (uint32_t i = 0; i < n; ++i) base[i] = Make(1.0f, Quat(0, 0, 0, 1), float(i), 0, 0, 1), src[i] = Make(2.0f, Quat(0, 0, 0, 1), float(100 + i), 0, 0, 1);
    struct Case {
        bool srcIsOutput;
        uint32_t dstStart, srcStart, count;
        int outIs;  // 0 separate, 1 base, 2 src
    };
    const Case cases[] = {{false, 2, 0, 3, 0}, {false, 2, 3, 3, 1}, {true, 1, 4, 2, 0}, {true, 0, 0, 4, 2}, {true, 4, 1, 2, 0}};
    for (const Case& c : cases) {
        std::vector<SQTExt> b = base, s = src, sep(n);
        SQTExt* out = c.outIs == 1 ? b.data() : c.outIs == 2 ? s.data() : sep.data();
        Anim_Tools::ReplaceSQT(n, b.data(), s.data(), c.srcIsOutput, c.dstStart, c.srcStart, c.count, out);
        for (uint32_t i = 0; i < n; ++i) {
            const bool inRange = i >= c.dstStart && i < c.dstStart + c.count;
            const float want = inRange ? float(100 + c.srcStart + (i - c.dstStart)) : float(i);
            EXPECT_EQ(out[i].mTrans.x, want) << "bone " << i << " range at " << c.dstStart;
        }
    }
}

TEST(AnimToolsTest, UniformScaleSQTScalesChildAndItsChildren) {
    const int32_t parents[4] = {-1, 0, 1, 1};
    std::vector<SQTExt> in(4, Make(1.0f, Quat(0, 0, 0, 1), 1.0f, 2.0f, 3.0f, 0.5f)), out(4);
    Anim_Tools::UniformScaleSQT(4, parents, 0, in.data(), 2.0f, true, 1, out.data());
    EXPECT_EQ(out[0].mTrans.y, 4.0f);  // root, scaleRoot set
    EXPECT_EQ(out[0].mScale.x, 1.0f);
    EXPECT_EQ(out[1].mTrans.z, 6.0f);  // the child: translation only
    EXPECT_EQ(out[1].mScale.x, 1.0f);
    for (int i : {2, 3}) {
        EXPECT_EQ(out[i].mScale.y, 2.0f);
        EXPECT_EQ(out[i].mTrans.w, 1.0f);
    }
    Anim_Tools::UniformScaleSQT(4, parents, 0, in.data(), 2.0f, false, 1, in.data());
    EXPECT_EQ(in[0].mTrans.y, 2.0f);
    EXPECT_EQ(in[1].mTrans.y, 4.0f);
}

TEST(AnimToolsTest, LocalMatrixFollowsScaleRotationTranslation) {
    const SQTExt r{{2.0f, 3.0f, 4.0f}, AboutZ(kPi / 2), {5.0f, 6.0f, 7.0f, 0.0f}};
    const Matrix m = Anim_Tools::Matrix44FromScaleQuaternionTranslation(r);
    ExpectNear(m, Matrix(0, 2, 0, -3, 0, 0, 0, 0, 4, 5, 6, 7));
    // The rotation is used as given, not normalised.
    const SQTExt doubled{{1, 1, 1}, {0, 0, 0, 2}, {0, 0, 0, 1}};
    EXPECT_FLOAT_EQ(Anim_Tools::Matrix44FromScaleQuaternionTranslation(doubled).xAxis.x, 1.0f);
    const SQTExt zx{{1, 1, 1}, {0, 0, 1, 1}, {0, 0, 0, 1}};
    EXPECT_FLOAT_EQ(Anim_Tools::Matrix44FromScaleQuaternionTranslation(zx).xAxis.x, -1.0f);
}

TEST(AnimToolsTest, ChainingTreatsChildrenOfTheTrajectoryNodeAsRoots) {
    const int32_t parents[4] = {-1, 0, 1, 2};
    const SQTExt pose[4] = {Make(1, AboutZ(kPi / 2), 10, 0, 0, 1), Make(1, AboutZ(kPi / 2), 1, 0, 0, 1),
                            Make(2, AboutZ(0), 1, 0, 0, 1), Make(1, AboutZ(0), 0, 1, 0, 1)};
    Matrix local[4], global[4];
    Anim_Tools::SQTtoLocal(4, local, pose);
    Anim_Tools::LocaltoGlobal(4, parents, 0, local, global);
    EXPECT_TRUE(SameBits(&global[0], &local[0], sizeof(Matrix)));
    EXPECT_TRUE(SameBits(&global[1], &local[1], sizeof(Matrix)));  // parent is the trajectory node
    const Matrix g2 = zt::math::fpu::Mult(local[2], global[1]);
    ExpectNear(global[2], g2);
    ExpectNear(global[2], Matrix(0, 2, 0, -2, 0, 0, 0, 0, 2, 1, 1, 0));
    ExpectNear(global[3], zt::math::fpu::Mult(local[3], g2));

    // Pose builds the same in one call; with no trajectory node in range bone 1 inherits bone 0.
    Matrix viaPose[4];
    Anim_Tools::Pose(4, parents, 0, viaPose, pose);
    EXPECT_TRUE(SameBits(viaPose, global, sizeof(global)));
    Anim_Tools::Pose(4, parents, 99, viaPose, pose);
    ExpectNear(viaPose[1], zt::math::fpu::Mult(local[1], local[0]));

    // Identities chain into identities.
    const SQTExt ids[4] = {Identity(), Identity(), Identity(), Identity()};
    Anim_Tools::Pose(4, parents, 99, viaPose, ids);
    for (const Matrix& m : viaPose) ExpectNear(m, Matrix(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0), 0.0f);
}

TEST(AnimToolsTest, PoseWithMatMultPremultipliesEachBone) {
    const int32_t parents[2] = {-1, 0};
    const SQTExt pose[2] = {Make(1, AboutZ(0.3f), 1, 2, 3, 1), Make(1, AboutZ(0.2f), 0, 1, 0, 1)};
    Matrix global[2], work[2], m[2], out[2];
    Anim_Tools::Pose(2, parents, 5, global, pose);
    m[0] = Matrix(2, 0, 0, 0, 2, 0, 0, 0, 2, 1, 1, 1);
    m[1] = Matrix(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 9);
    Anim_Tools::PoseWithMatMult(2, parents, 5, out, pose, m, work);
    for (int i = 0; i < 2; ++i) ExpectNear(out[i], zt::math::fpu::Mult(m[i], global[i]));
    Anim_Tools::PoseWithMatMult(2, parents, 5, m, pose, m, work);  // in place over the matrices
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(SameBits(&m[i], &out[i], sizeof(Matrix)));
}

}  // namespace
