#pragma once
// The camera-take runtime's own maths, apart from the engine's: a z-up world of row vectors
// (a point p maps to p.x·row0 + p.y·row1 + p.z·row2 + row3), unsigned 16-bit binary angles
// (65536 to a turn) with table-driven inverse trigonometry, a cubic Hermite segment that can also
// run as a timed transition, value noise for procedural shake, rounding and the name hash.
// Functions write their output first; an output may alias an input.

#include <cstdint>

namespace VAZ {

struct Vector3 {
    float x, y, z;
    float pad;  // keeps the 16-byte size; the constructors zero it

    Vector3() : x(0.0f), y(0.0f), z(0.0f), pad(0.0f) {}
    Vector3(float ax, float ay, float az) : x(ax), y(ay), z(az), pad(0.0f) {}
};

struct Vector4 {
    float x, y, z, w;

    Vector4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    Vector4(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
};

struct Quat {
    float x, y, z, w;

    Quat(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
};

// In a camera matrix row0 is the viewing direction, row1 the side axis, row2 up, row3 the position.
struct Matrix4 {
    Vector4 row[4];
};

// Scalars.
void EndianSwap32(uint32_t& word);
void EndianSwap16(uint16_t& word);
uint32_t StringHash(const char* text);  // h = 0xFFFFFFFF, then h·33 + byte; "" is 0xFFFFFFFF
float Sqrt(float x);                    // 0 for x ≤ 5e-11
int32_t Min(int32_t a, int32_t b);
int32_t Max(int32_t a, int32_t b);
float Clamp(float x, float lo, float hi);
void Clamp(Vector3& out, const Vector3& v, const Vector3& lo, const Vector3& hi);
int32_t SignedMod(int32_t value, int32_t modulus);  // in [0, modulus); 0 for modulus ≤ 0
float Floor(float x);
float Round(float x);              // halves up
int32_t RoundFloatToInt(float x);  // halves up; NaN is 0, out-of-range values saturate
int32_t Truncate(float x);         // toward zero; NaN is 0, out-of-range values saturate

// Angles.
float Sin(uint16_t angle);
void SinCos(uint16_t angle, float& sine, float& cosine);
uint16_t ASin(float s);             // NaN reads as 0
uint16_t ATan(float a, float b);    // the angle of the vector (a, b): tangent b / a
uint16_t ConvertLensLengthToFovAngle(float lens);  // millimetres to a full field of view
uint16_t FovRelativeAngle(uint16_t fov, uint16_t angle);  // an angle for 60 degrees of view, rescaled

// The tables behind ATan and ASin: 258 entries of round(atan(i/256)) in binary angle (the last
// repeating 8192), and 209 sub-intervals of [0, 1] with asin at their start and the secant slope
// over them in turns per unit.
struct ASinEntry {
    uint16_t angle;
    float slope;
};
const uint16_t* FastATanTable();  // 258 entries
const ASinEntry* ASinTable();     // 209 entries

// Vectors and matrices.
void Copy(Vector3& out, const Vector3& v);
void Copy(Vector4& out, const Vector4& v);
void Copy(Matrix4& out, const Matrix4& m);
void Copy(Vector4& out, const Vector3& v, float w);
void Copy(Matrix4& out, const Matrix4& rotation, const Vector3& position);  // rows 0-2, then (position, 1)
void Identity(Matrix4& out);
void Add(Vector3& out, const Vector3& a, const Vector3& b);
void Sub(Vector3& out, const Vector3& a, const Vector3& b);
void Scale(Vector3& out, const Vector3& v, float s);
void Scale(Vector3& out, const Vector3& v, const Vector3& s);
void Scale(Vector4& out, const Vector4& v, float s);
void Scale(Vector4& out, const Vector4& v, const Vector4& s);
void ScaleAdd(Vector3& out, const Vector3& a, float s, const Vector3& b);  // a + s·b
float Dot(const Vector3& a, const Vector3& b);
void Cross(Vector3& out, const Vector3& a, const Vector3& b);
float Length(const Vector3& v);
float DistBetween(const Vector3& a, const Vector3& b);
void Normalize(Vector3& out, const Vector3& v);  // the zero vector becomes (1, 0, 0)
Vector3 Row3(const Matrix4& m, int row);          // the first three components of a row
void SetRow(Matrix4& m, int row, const Vector3& v, float w);
void MulMatrix(Vector3& out, const Matrix4& m, const Vector3& point);
void MulMatrix(Matrix4& out, const Matrix4& a, const Matrix4& b);  // b × a: b applied first, in a's frame
void RotateX(Matrix4& out, const Matrix4& m, uint16_t angle);      // R × m
void RotateY(Matrix4& out, const Matrix4& m, uint16_t angle);
void RotateZ(Matrix4& out, const Matrix4& m, uint16_t angle);
void QuatToMatrix(Matrix4& out, const Quat& q);  // the unit-quaternion formula, translation zero

// A cubic Hermite segment over t in 0..1; Update runs it as a transition of mDuration seconds
// from the current value and slope to the desired ones.
class Cubic1D {
public:
    explicit Cubic1D(uint16_t flags = 0, float duration = 1.0f);

    void SetVal(float v);
    void SetDVal(float v);
    void SetValDesired(float v);
    void SetDValDesired(float v);
    void MakeCoeffs();
    float GetVal(float t) const;
    float GetDVal(float t) const;
    void Update(float dt);
    void Snap();

    float mVal = 0.0f, mDVal = 0.0f;
    float mValDesired = 0.0f, mDValDesired = 0.0f;
    float mCoeff[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // a t³ + b t² + c t + d
    float mTime = 0.0f;                           // 0..1 through the transition
    float mDuration;                              // seconds
    uint16_t mState = 0;                          // 0 idle, 1 running, 2 target changed
    uint16_t mFlags;                              // nonzero: every update restarts from the current value
};

class Cubic3D {
public:
    Cubic3D(uint16_t flags, float duration) : x(flags, duration), y(flags, duration), z(flags, duration) {}

    void SetValDesired(const Vector3& v);
    void Update(float dt);
    Vector3 GetVal() const;

    Cubic1D x, y, z;
};

// Value noise.
float NoiseBase(int32_t n);  // in (−1, 1]
float NoiseInterpolated(float x);
float Noise(float x);  // six octaves

}  // namespace VAZ
