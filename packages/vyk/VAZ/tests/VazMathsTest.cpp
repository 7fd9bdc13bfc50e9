#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VAZ/VazList.h"
#include "VAZ/VazMaths.h"

namespace {

using namespace VAZ;

TEST(VazMaths, StringHashStartsAllOnesAndMultipliesBy33) {
    EXPECT_EQ(StringHash(""), 0xFFFFFFFFu);
    EXPECT_EQ(StringHash("a"), 0xFFFFFFFFu * 33u + 'a');
    EXPECT_EQ(StringHash("\xE9"), 0xFFFFFFFFu * 33u + 0xE9u);  // bytes are unsigned
}

TEST(VazMaths, BinaryAngleEdgeValues) {
    struct Case {
        float a, b;
        uint16_t angle;
    };
    const Case atans[] = {{0, 0, 0}, {1, 1, 0x2000}, {-1, 0, 0x8000}, {0, 1, 0x4000}, {0, -1, 0xC000},
                          {-1, -1, 0xA000}, {1, -1, 0xE000}, {1, 0, 0}};
    for (const Case& c : atans) EXPECT_EQ(ATan(c.a, c.b), c.angle) << c.a << ", " << c.b;
    EXPECT_EQ(ASin(1.0f), 0x4000);
    EXPECT_EQ(ASin(-1.0f), 0xC000);
    EXPECT_EQ(ASin(0.0f), 0);
    EXPECT_EQ(ASin(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(ConvertLensLengthToFovAngle(15.96f), 0x4000);
    EXPECT_EQ(ConvertLensLengthToFovAngle(24.0f) & 1, 0);
}

TEST(VazMaths, TablesAndInverseFunctionsFollowTheLibrary) {
    const uint16_t* t = FastATanTable();
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[256], 8192);
    EXPECT_EQ(t[257], 8192);
    EXPECT_EQ(t[128], uint16_t(std::lround(std::atan(0.5) * 65536.0 / (2.0 * M_PI))));
    const ASinEntry* s = ASinTable();
    EXPECT_FLOAT_EQ(s[0].slope, 0.1592f);
    EXPECT_EQ(s[0].angle, 0);
    EXPECT_EQ(s[208].angle, 0x4000);
    for (float x = -0.999f; x < 1.0f; x += 0.0137f) {
        const double expected = std::asin(x) * 65536.0 / (2.0 * M_PI);
        EXPECT_NEAR(int16_t(ASin(x)), expected, 3.0) << x;
        const double at = std::atan2(x, 0.7) * 65536.0 / (2.0 * M_PI);
        EXPECT_NEAR(int16_t(ATan(0.7f, x)), at, 2.0) << x;
    }
    for (uint32_t a = 0; a < 65536; a += 97) {
        float sn, cs;
        SinCos(uint16_t(a), sn, cs);
        EXPECT_NEAR(sn, std::sin(a * 2.0 * M_PI / 65536.0), 2e-4) << a;
        EXPECT_NEAR(cs, std::cos(a * 2.0 * M_PI / 65536.0), 2e-4) << a;
    }
}

TEST(VazMaths, RoundingAndModulo) {
    struct Case {
        float x;
        int32_t round, floor;
    };
    const Case cases[] = {{2.5f, 3, 2}, {-2.5f, -2, -3}, {-0.5f, 0, -1}, {1.49f, 1, 1}, {-3.0f, -3, -3}};
    for (const Case& c : cases) {
        EXPECT_EQ(RoundFloatToInt(c.x), c.round) << c.x;
        EXPECT_EQ(Floor(c.x), float(c.floor)) << c.x;
    }
    EXPECT_EQ(RoundFloatToInt(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(RoundFloatToInt(1e20f), INT32_MAX);
    EXPECT_EQ(Truncate(-1e20f), INT32_MIN);
    EXPECT_EQ(SignedMod(-1, 5), 4);
    EXPECT_EQ(SignedMod(12, 5), 2);
    EXPECT_EQ(SignedMod(7, 0), 0);
    EXPECT_EQ(SignedMod(7, -3), 0);
    EXPECT_EQ(Sqrt(4e-11f), 0.0f);
    EXPECT_EQ(Sqrt(16.0f), 4.0f);
}

TEST(VazMaths, VectorsAndRowMatrices) {
    Vector3 n;
    Normalize(n, Vector3());
    EXPECT_EQ(n.x, 1.0f);
    EXPECT_EQ(n.y, 0.0f);
    Vector3 c;
    Cross(c, Vector3(1, 0, 0), Vector3(0, 1, 0));
    EXPECT_EQ(c.z, 1.0f);

    // A translation after a quarter turn about z: points are row vectors, row3 the translation.
    Matrix4 m;
    Identity(m);
    RotateZ(m, m, 0x4000);
    SetRow(m, 3, Vector3(10, 0, 0), 1.0f);
    Vector3 p;
    MulMatrix(p, m, Vector3(1, 0, 0));
    EXPECT_NEAR(p.x, 10.0f, 1e-5f);
    EXPECT_NEAR(p.y, 1.0f, 1e-5f);

    // MulMatrix(a, b) applies b first, in a's frame.
    Matrix4 shift;
    Identity(shift);
    SetRow(shift, 3, Vector3(0, 0, 5), 1.0f);
    Matrix4 both;
    MulMatrix(both, m, shift);
    MulMatrix(p, both, Vector3());
    EXPECT_NEAR(p.x, 10.0f, 1e-5f);
    EXPECT_NEAR(p.z, 5.0f, 1e-5f);

    Matrix4 q;
    QuatToMatrix(q, Quat(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)));  // a quarter turn about z
    EXPECT_NEAR(q.row[0].y, 1.0f, 1e-6f);
    EXPECT_NEAR(q.row[1].x, -1.0f, 1e-6f);
    EXPECT_EQ(q.row[3].w, 1.0f);
}

TEST(VazMaths, CubicRunsAsTransitionAndSnapsWhenTooShort) {
    Cubic1D quick(0, 0.001f);
    quick.SetValDesired(5.0f);
    EXPECT_EQ(quick.mState, 2);
    quick.Update(0.0001f);
    EXPECT_EQ(quick.mVal, 5.0f);
    EXPECT_EQ(quick.mState, 0);

    Cubic1D slow(0, 1.0f);
    slow.SetValDesired(1.0f);
    slow.Update(0.5f);
    EXPECT_EQ(slow.mState, 1);
    EXPECT_NEAR(slow.mVal, 0.5f, 1e-6f);  // Hermite with zero slopes is symmetric
    slow.Update(0.5f);
    EXPECT_EQ(slow.mVal, 1.0f);
    EXPECT_EQ(slow.mState, 0);

    Cubic1D segment;
    segment.mVal = 1.0f, segment.mValDesired = 3.0f, segment.mDVal = 2.0f, segment.mDValDesired = 2.0f;
    segment.MakeCoeffs();  // a straight line
    EXPECT_FLOAT_EQ(segment.GetVal(0.25f), 1.5f);
    EXPECT_FLOAT_EQ(segment.GetDVal(0.7f), 2.0f);
}

TEST(VazMaths, NoiseIsBoundedAndRepeatable) {
    EXPECT_EQ(NoiseBase(0), 1.0f - float(1376312589u & 0x7FFFFFFFu) / 1073741824.0f);
    for (float x = -50.0f; x < 50.0f; x += 0.37f) {
        const float v = Noise(x);
        EXPECT_LE(std::fabs(v), 2.0f);
        EXPECT_EQ(v, Noise(x));
    }
    EXPECT_EQ(NoiseInterpolated(3.0f), NoiseBase(3));
}

struct Counted : ICETNode {
    explicit Counted(int* alive) : mAlive(alive) { ++*mAlive; }
    ~Counted() { --*mAlive; }
    int* mAlive;
};

TEST(VazList, NodesAppendAtTheTailAndTheTypedListDestroysItsElements) {
    int alive = 0;
    {
        ICETList<Counted> list;
        EXPECT_TRUE(list.IsEmpty());
        for (int i = 0; i < 3; ++i) list.AddTail(New<Counted>("Counted", &alive));
        EXPECT_EQ(alive, 3);
        Counted* second = list.GetNode(1);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(list.GetNode(3), nullptr);  // past the end: the head
        second->Remove();
        Delete(second);
        EXPECT_EQ(alive, 2);
        EXPECT_EQ(list.GetNode(2), nullptr);
    }
    EXPECT_EQ(alive, 0);
}

}  // namespace
