#include "ztmath/Quaternion.h"

namespace zt::math::fpu {

template <typename T> QuaternionTemplate<T> QuaternionFromMatrix33(const Matrix33Template<T>& m, T threshold) {
    const T m00 = m.xAxis.x, m01 = m.xAxis.y, m02 = m.xAxis.z;
    const T m10 = m.yAxis.x, m11 = m.yAxis.y, m12 = m.yAxis.z;
    const T m20 = m.zAxis.x, m21 = m.zAxis.y, m22 = m.zAxis.z;
    const T trace = m00 + m11 + m22;
    // Strict comparisons: ties go to the later branch.
    if (trace > threshold) {
        const T s = detail::Sqrt(T(1) + trace), f = T(0.5) / s;
        return {(m12 - m21) * f, (m20 - m02) * f, (m01 - m10) * f, T(0.5) * s};
    }
    if (m00 > m11 && m00 > m22) {
        const T s = detail::Sqrt(T(1) + (m00 - (m11 + m22))), f = T(0.5) / s;
        return {T(0.5) * s, (m01 + m10) * f, (m02 + m20) * f, (m12 - m21) * f};
    }
    if (m11 > m22) {
        const T s = detail::Sqrt(T(1) + (m11 - (m22 + m00))), f = T(0.5) / s;
        return {(m10 + m01) * f, T(0.5) * s, (m21 + m12) * f, (m20 - m02) * f};
    }
    const T s = detail::Sqrt(T(1) + (m22 - (m00 + m11))), f = T(0.5) / s;
    return {(m02 + m20) * f, (m21 + m12) * f, T(0.5) * s, (m01 - m10) * f};
}

template <typename T>
QuaternionTemplate<T> SLerp(const QuaternionTemplate<T>& q0, const QuaternionTemplate<T>& q1, T t) {
    // The first quaternion is the one negated, so SLerp(q, -q, t) is -q for every t.
    QuaternionTemplate<T> a = q0;
    T d = Dot(a, q1);
    if (d < T(0)) a = -a, d = -d;
    static const T kNearlyParallel = static_cast<T>(std::cos(0.0872664675));  // 5 degrees
    if (d > kNearlyParallel) return NLerp(a, q1, t);
    const T theta = detail::AcosF(d);
    const T s = detail::SinF(theta);
    return Mult(a, detail::SinF((T(1) - t) * theta) / s) + Mult(q1, detail::SinF(t * theta) / s);
}

template QuaternionTemplate<float> QuaternionFromMatrix33(const Matrix33Template<float>&, float);
template QuaternionTemplate<float> SLerp(const QuaternionTemplate<float>&, const QuaternionTemplate<float>&, float);

}  // namespace zt::math::fpu
