#include "VAZ/VazMaths.h"

#include <array>
#include <cmath>

namespace VAZ {

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kPi = 3.14159265359f;

std::array<uint16_t, 258> MakeATanTable() {
    std::array<uint16_t, 258> t{};
    for (int i = 0; i <= 256; ++i)
        t[i] = uint16_t(std::lround(std::atan(double(i) / 256.0) * 65536.0 / (2.0 * 3.14159265358979323846)));
    t[257] = 8192;
    return t;
}

// Levels 0..10 split [1 − 2^−k, 1 − 2^−(k+1)) into 16 sub-intervals; level 11 covers the last 32
// units one each; the closing entry is asin(1).
std::array<ASinEntry, 209> MakeASinTable() {
    std::array<ASinEntry, 209> t{};
    const double turn = 2.0 * 3.14159265358979323846;
    int n = 0;
    for (int k = 0; k <= 11; ++k) {
        const uint32_t step = 0x8000u >> k;
        const uint32_t base = 0x10000u - 2u * step;
        const uint32_t width = k < 11 ? step / 16 : 1;
        const int count = k < 11 ? 16 : 32;
        for (int i = 0; i < count; ++i) {
            const double s0 = double(base + uint32_t(i) * width) / 65536.0;
            const double s1 = double(base + uint32_t(i + 1) * width) / 65536.0;
            const double a0 = std::asin(s0), a1 = std::asin(s1);
            t[n].angle = uint16_t(std::lround(a0 * 65536.0 / turn));
            t[n].slope = float(std::round((a1 - a0) / turn / (s1 - s0) * 10000.0) / 10000.0);
            ++n;
        }
    }
    t[n] = {0x4000, 0.0f};
    return t;
}

void Rotate(Matrix4& out, const Matrix4& m, const Matrix4& r) { MulMatrix(out, m, r); }

}  // namespace

void EndianSwap32(uint32_t& word) { word = __builtin_bswap32(word); }
void EndianSwap16(uint16_t& word) { word = __builtin_bswap16(word); }

uint32_t StringHash(const char* text) {
    uint32_t h = 0xFFFFFFFFu;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) h = h * 33u + *p;
    return h;
}

// Exact on the host: no estimate is needed where the square root is a single instruction.
float Sqrt(float x) { return x <= 5e-11f ? 0.0f : std::sqrt(x); }

int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }

float Clamp(float x, float lo, float hi) {
    const float m = x > lo ? x : lo;
    return m < hi ? m : hi;
}

void Clamp(Vector3& out, const Vector3& v, const Vector3& lo, const Vector3& hi) {
    out = Vector3(Clamp(v.x, lo.x, hi.x), Clamp(v.y, lo.y, hi.y), Clamp(v.z, lo.z, hi.z));
}

int32_t SignedMod(int32_t value, int32_t modulus) {
    if (modulus <= 0) return 0;
    const int32_t r = value % modulus;
    return r < 0 ? r + modulus : r;
}

int32_t Truncate(float x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0f) return INT32_MAX;
    if (x <= -2147483648.0f) return INT32_MIN;
    return int32_t(x);
}

float Floor(float x) {
    if (!(std::fabs(x) < 8388608.0f)) return x;  // already integral (or NaN)
    const float t = float(int32_t(x));
    return t > x ? t - 1.0f : t;
}

float Round(float x) {
    const float f = Floor(x);
    return x - f >= 0.5f ? f + 1.0f : f;
}

int32_t RoundFloatToInt(float x) { return Truncate(Round(x)); }

float Sin(uint16_t angle) {
    float s, c;
    SinCos(angle, s, c);
    return s;
}

void SinCos(uint16_t angle, float& sine, float& cosine) {
    float x = float(angle) * kTwoPi / 65536.0f;
    float sign = 1.0f;
    if (x >= 1.5f * kPi) {
        x -= kTwoPi;
    } else if (x >= 0.5f * kPi) {
        x -= kPi;
        sign = -1.0f;
    }
    const float x2 = x * x;
    const float s = x * (1.0f - x2 * (0.1666667f - x2 * (0.008333334f - x2 * (0.0001984127f - x2 * 2.755732e-06f))));
    const float c =
        1.0f - x2 * (0.5f - x2 * (0.04166667f - x2 * (0.001388889f - x2 * (2.480159e-05f - x2 * 2.755732e-07f))));
    sine = sign * s;
    cosine = sign * c;
}

const uint16_t* FastATanTable() {
    static const std::array<uint16_t, 258> table = MakeATanTable();
    return table.data();
}

const ASinEntry* ASinTable() {
    static const std::array<ASinEntry, 209> table = MakeASinTable();
    return table.data();
}

uint16_t ASin(float s) {
    if (!(s == s)) s = 0.0f;
    const bool negative = s < 0.0f;
    const float a = std::fabs(s);
    if (a >= 1.0f) return negative ? 0xC000 : 0x4000;
    const uint32_t v = uint32_t(a * 65536.0f);
    uint32_t threshold = 0x8000, step = 0x8000, k = 0;
    while (v >= threshold && k < 11) {
        step >>= 1;
        ++k;
        threshold += step;
    }
    const uint32_t base = threshold - step;
    const uint32_t i = (v - base) >> (11 - k);
    const ASinEntry& e = ASinTable()[16 * k + i];
    const float start = float(base + i * (step / 16));
    const uint32_t angle = e.angle + uint32_t(Truncate(65536.0f * (a - start / 65536.0f) * e.slope));
    return uint16_t(negative ? 0x10000u - angle : angle);
}

uint16_t ATan(float a, float b) {
    if (!(a == a)) a = 0.0f;
    if (!(b == b)) b = 0.0f;
    const float fa = std::fabs(a), fb = std::fabs(b);
    uint32_t theta;
    if (fa == fb) {
        theta = fa == 0.0f ? 0 : 0x2000;
    } else {
        const float r = fa > fb ? fb / fa : fa / fb;
        const uint32_t q = uint32_t(r * 65536.0f);
        const uint32_t j = q >> 8, f = q & 0xFF;
        const uint16_t* t = FastATanTable();
        const uint32_t angle = t[j] + (((uint32_t(t[j + 1]) - t[j]) * f) >> 8);
        theta = fa > fb ? angle : 0x4000 - angle;
    }
    uint32_t out;
    if (a >= 0.0f) out = b >= 0.0f ? theta : 0x10000u - theta;
    else out = b >= 0.0f ? 0x8000u - theta : 0x8000u + theta;
    return uint16_t(out);
}

uint16_t ConvertLensLengthToFovAngle(float lens) { return uint16_t((2u * ATan(lens, 15.96f)) & 0xFFFEu); }

uint16_t FovRelativeAngle(uint16_t fov, uint16_t angle) {
    return ASin(Sin(angle) * Sin(uint16_t(fov / 2)) / Sin(0x1555));
}

void Copy(Vector3& out, const Vector3& v) { out = v; }
void Copy(Vector4& out, const Vector4& v) { out = v; }
void Copy(Matrix4& out, const Matrix4& m) { out = m; }
void Copy(Vector4& out, const Vector3& v, float w) { out = Vector4(v.x, v.y, v.z, w); }

void Copy(Matrix4& out, const Matrix4& rotation, const Vector3& position) {
    Matrix4 m = rotation;
    SetRow(m, 3, position, 1.0f);
    out = m;
}

void Identity(Matrix4& out) {
    out.row[0] = Vector4(1.0f, 0.0f, 0.0f, 0.0f);
    out.row[1] = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    out.row[2] = Vector4(0.0f, 0.0f, 1.0f, 0.0f);
    out.row[3] = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
}

void Add(Vector3& out, const Vector3& a, const Vector3& b) { out = Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
void Sub(Vector3& out, const Vector3& a, const Vector3& b) { out = Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
void Scale(Vector3& out, const Vector3& v, float s) { out = Vector3(v.x * s, v.y * s, v.z * s); }
void Scale(Vector3& out, const Vector3& v, const Vector3& s) { out = Vector3(v.x * s.x, v.y * s.y, v.z * s.z); }
void Scale(Vector4& out, const Vector4& v, float s) { out = Vector4(v.x * s, v.y * s, v.z * s, v.w * s); }
void Scale(Vector4& out, const Vector4& v, const Vector4& s) {
    out = Vector4(v.x * s.x, v.y * s.y, v.z * s.z, v.w * s.w);
}
void ScaleAdd(Vector3& out, const Vector3& a, float s, const Vector3& b) {
    out = Vector3(a.x + s * b.x, a.y + s * b.y, a.z + s * b.z);
}
float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
void Cross(Vector3& out, const Vector3& a, const Vector3& b) {
    out = Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
float Length(const Vector3& v) { return Sqrt(Dot(v, v)); }
float DistBetween(const Vector3& a, const Vector3& b) {
    Vector3 d;
    Sub(d, a, b);
    return Length(d);
}

void Normalize(Vector3& out, const Vector3& v) {
    const float l = Length(v);
    if (l == 0.0f) out = Vector3(1.0f, 0.0f, 0.0f);
    else Scale(out, v, 1.0f / l);
}

Vector3 Row3(const Matrix4& m, int row) { return Vector3(m.row[row].x, m.row[row].y, m.row[row].z); }
void SetRow(Matrix4& m, int row, const Vector3& v, float w) { m.row[row] = Vector4(v.x, v.y, v.z, w); }

void MulMatrix(Vector3& out, const Matrix4& m, const Vector3& p) {
    const Matrix4& r = m;
    out = Vector3(p.x * r.row[0].x + p.y * r.row[1].x + p.z * r.row[2].x + r.row[3].x,
                  p.x * r.row[0].y + p.y * r.row[1].y + p.z * r.row[2].y + r.row[3].y,
                  p.x * r.row[0].z + p.y * r.row[1].z + p.z * r.row[2].z + r.row[3].z);
}

void MulMatrix(Matrix4& out, const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int i = 0; i < 4; ++i) {
        const Vector4& v = b.row[i];
        r.row[i] = Vector4(v.x * a.row[0].x + v.y * a.row[1].x + v.z * a.row[2].x + v.w * a.row[3].x,
                           v.x * a.row[0].y + v.y * a.row[1].y + v.z * a.row[2].y + v.w * a.row[3].y,
                           v.x * a.row[0].z + v.y * a.row[1].z + v.z * a.row[2].z + v.w * a.row[3].z,
                           v.x * a.row[0].w + v.y * a.row[1].w + v.z * a.row[2].w + v.w * a.row[3].w);
    }
    out = r;
}

void RotateX(Matrix4& out, const Matrix4& m, uint16_t angle) {
    float s, c;
    SinCos(angle, s, c);
    Matrix4 r;
    Identity(r);
    r.row[1] = Vector4(0.0f, c, s, 0.0f);
    r.row[2] = Vector4(0.0f, -s, c, 0.0f);
    Rotate(out, m, r);
}

void RotateY(Matrix4& out, const Matrix4& m, uint16_t angle) {
    float s, c;
    SinCos(angle, s, c);
    Matrix4 r;
    Identity(r);
    r.row[0] = Vector4(c, 0.0f, -s, 0.0f);
    r.row[2] = Vector4(s, 0.0f, c, 0.0f);
    Rotate(out, m, r);
}

void RotateZ(Matrix4& out, const Matrix4& m, uint16_t angle) {
    float s, c;
    SinCos(angle, s, c);
    Matrix4 r;
    Identity(r);
    r.row[0] = Vector4(c, s, 0.0f, 0.0f);
    r.row[1] = Vector4(-s, c, 0.0f, 0.0f);
    Rotate(out, m, r);
}

void QuatToMatrix(Matrix4& out, const Quat& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    out.row[0] = Vector4(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y), 0.0f);
    out.row[1] = Vector4(2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x), 0.0f);
    out.row[2] = Vector4(2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y), 0.0f);
    out.row[3] = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
}

Cubic1D::Cubic1D(uint16_t flags, float duration) : mDuration(duration), mFlags(flags) {}

void Cubic1D::SetVal(float v) {
    mVal = v;
    if (mVal != mValDesired) mState = 2;
}
void Cubic1D::SetDVal(float v) {
    mDVal = v;
    if (mDVal != mDValDesired) mState = 2;
}
void Cubic1D::SetValDesired(float v) {
    mValDesired = v;
    if (mVal != mValDesired) mState = 2;
}
void Cubic1D::SetDValDesired(float v) {
    mDValDesired = v;
    if (mDVal != mDValDesired) mState = 2;
}

void Cubic1D::MakeCoeffs() {
    const float p0 = mVal, m0 = mDVal, p1 = mValDesired, m1 = mDValDesired;
    const float d = p1 - p0;
    mCoeff[0] = m0 + m1 - 2.0f * d;
    mCoeff[1] = 3.0f * d - 2.0f * m0 - m1;
    mCoeff[2] = m0;
    mCoeff[3] = p0;
}

float Cubic1D::GetVal(float t) const { return ((mCoeff[0] * t + mCoeff[1]) * t + mCoeff[2]) * t + mCoeff[3]; }
float Cubic1D::GetDVal(float t) const { return (3.0f * mCoeff[0] * t + 2.0f * mCoeff[1]) * t + mCoeff[2]; }

void Cubic1D::Update(float dt) {
    if (mState == 0) return;
    if (mState == 2) {
        mTime = 0.0f;
        if (mFlags == 0) mState = 1;
        MakeCoeffs();
    }
    if (mDuration > 0.001f) mTime += dt / mDuration;
    else mTime = 1.0f;
    if (mTime >= 1.0f) {
        Snap();
    } else {
        mVal = GetVal(mTime);
        mDVal = GetDVal(mTime);
    }
}

void Cubic1D::Snap() {
    mVal = mValDesired;
    mDVal = mDValDesired;
    mState = 0;
}

void Cubic3D::SetValDesired(const Vector3& v) {
    x.SetValDesired(v.x);
    y.SetValDesired(v.y);
    z.SetValDesired(v.z);
}

void Cubic3D::Update(float dt) {
    x.Update(dt);
    y.Update(dt);
    z.Update(dt);
}

Vector3 Cubic3D::GetVal() const { return Vector3(x.mVal, y.mVal, z.mVal); }

float NoiseBase(int32_t n) {
    uint32_t u = uint32_t(n);
    u = (u << 13) ^ u;
    const uint32_t v = (u * (u * u * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
    return 1.0f - float(v) / 1073741824.0f;
}

float NoiseInterpolated(float x) {
    const float f = Floor(x);
    const int32_t i = Truncate(f);
    const float a = NoiseBase(i), b = NoiseBase(int32_t(uint32_t(i) + 1u));
    return a + (b - a) * (x - f);
}

float Noise(float x) {
    float sum = 0.0f, weight = 1.0f, scale = 1.0f;
    for (int k = 0; k < 6; ++k) {
        sum += weight * NoiseInterpolated(x * scale);
        weight *= 0.5f;
        scale *= 2.0f;
    }
    return sum;
}

}  // namespace VAZ
