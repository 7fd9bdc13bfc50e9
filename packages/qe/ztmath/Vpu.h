#pragma once
// The vector-unit types: 16-byte, four-lane values with the meaning of the fpu types, used by
// rendering, colours and the UI. Implemented lane by lane with ordinary floats.


#include "ztmath/Scalar.h"

namespace zt::math::vpu {

struct alignas(16) VecFloat {  // one value in all four lanes
    VecFloat() = default;
    explicit VecFloat(float s) : lane{s, s, s, s} {}
    float GetFloat() const { return lane[0]; }
    float lane[4];
};

struct alignas(16) Vector2 {  // lanes 0 and 1; the others are not used
    Vector2() = default;
    Vector2(float x_, float y_) : x(x_), y(y_), pad0(0.0f), pad1(0.0f) {}
    float x, y, pad0, pad1;
};

struct alignas(16) Vector3 {
    Vector3() = default;
    Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_), pad(0.0f) {}
    float x, y, z, pad;
};

struct alignas(16) Vector4 {
    Vector4() = default;
    Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    float x, y, z, w;
};

struct alignas(16) Quaternion {
    Quaternion() = default;
    Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    float x, y, z, w;
};

struct Matrix44 {  // the default constructor leaves it unset
    Vector4 xAxis, yAxis, zAxis, wAxis;
};

struct Matrix44Affine {  // 16 bytes a row, copied as 64 bytes
    Vector3 xAxis, yAxis, zAxis, wAxis;
};

static_assert(sizeof(VecFloat) == 16 && sizeof(Vector2) == 16 && sizeof(Vector3) == 16);
static_assert(sizeof(Vector4) == 16 && sizeof(Quaternion) == 16);
static_assert(sizeof(Matrix44) == 64 && sizeof(Matrix44Affine) == 64);

namespace detail {

// Lanes of any four-lane value, as the unit sees them.
template <typename V> float* Lanes(V& v) {
    static_assert(sizeof(V) == 16 && alignof(V) == 16);
    return reinterpret_cast<float*>(&v);
}

}  // namespace detail

// One lane of a four-lane value, the lane fixed in the type.
template <int Lane> class VecFloatRef {
    static_assert(Lane >= 0 && Lane < 4);

public:
    template <typename V> explicit VecFloatRef(V& v) : mpLanes(detail::Lanes(v)) {}
    void SetFloat(float s) { mpLanes[Lane] = s; }
    float GetFloat() const { return mpLanes[Lane]; }

private:
    float* mpLanes;
};

// One lane of a four-lane vector, the lane chosen at run time.
class VecFloatRefIndex {
public:
    VecFloatRefIndex(Vector4& v, int lane) : mpVector(&v), mLane(lane) {}
    float GetFloat() const { return detail::Lanes(*mpVector)[mLane]; }
    void SetFloat(float s) { detail::Lanes(*mpVector)[mLane] = s; }

private:
    Vector4* mpVector;
    int mLane;  // 0 to 3
};

template <int A, int B> VecFloat operator+(const VecFloatRef<A>& a, const VecFloatRef<B>& b) {
    return VecFloat(a.GetFloat() + b.GetFloat());
}
template <int A, int B> VecFloat operator*(const VecFloatRef<A>& a, const VecFloatRef<B>& b) {
    return VecFloat(a.GetFloat() * b.GetFloat());
}
template <int A> VecFloat operator*(const VecFloatRef<A>& a, float s) { return VecFloat(a.GetFloat() * s); }
inline VecFloat operator*(const VecFloatRefIndex& a, float s) { return VecFloat(a.GetFloat() * s); }
template <int A> bool operator<=(const VecFloatRef<A>& a, float s) { return a.GetFloat() <= s; }
inline bool operator<=(const VecFloatRefIndex& a, float s) { return a.GetFloat() <= s; }

inline Vector4& operator*=(Vector4& v, float s) {
    v.x *= s;
    v.y *= s;
    v.z *= s;
    v.w *= s;
    return v;
}

// Chosen by the sign bit of a - b, so a difference of -0 counts as negative.
inline float Max(float a, float b) { return std::signbit(a - b) ? b : a; }
inline float Min(float a, float b) { return std::signbit(a - b) ? a : b; }

namespace detail {

// The fpu square root of the replicated value in every lane: 0 wherever x <= 0.
inline VecFloat Sqrt(const VecFloat& v) { return VecFloat(fpu::detail::Sqrt(v.lane[0])); }

}  // namespace detail

}  // namespace zt::math::vpu
