#include "qestasissolver/StasisSolver.h"

#include "ztphysics_base/physics/Constraint.h"
#include "ztmath/Quaternion.h"
#include "ztmath/Simd.h"

namespace Qe::StasisSolver {

using zt::math::fpu::Cross;
using zt::math::fpu::Dot;
using V3 = zt::physics::Vector3;
using Quat = zt::physics::Quaternion;

float GuardedReciprocal(float x) {
    if (x == 0.0f) return 0.0f;
    return simd::Reciprocal(simd::Float<0, 0, 0, 0>(x, x)).m.ps0;
}
float GuardedRSqrt(float x) { return simd::RSqrtAllValid(simd::Float<0, 0, 0, 0>(x, x)).m.ps0; }

namespace {

constexpr float kUnbounded = 9.99999968e+37f;

float Clamp(float x, float lo, float hi) { return zt::math::fpu::Min(hi, zt::math::fpu::Max(lo, x)); }
float Min(float a, float b) { return zt::math::fpu::Min(a, b); }

template <typename S> V3 LoadV(const S& s, uint32_t lane, uint32_t k) {
    return {s.F(lane, k), s.F(lane, k + 1), s.F(lane, k + 2)};
}
template <typename S> void StoreV(const S& s, uint32_t lane, uint32_t k, const V3& v) {
    s.F(lane, k) = v.x, s.F(lane, k + 1) = v.y, s.F(lane, k + 2) = v.z;
}
template <typename S> Quat LoadQ(const S& s, uint32_t lane, uint32_t k) {  // stored w, x, y, z
    return {s.F(lane, k + 1), s.F(lane, k + 2), s.F(lane, k + 3), s.F(lane, k)};
}

// A symmetric matrix by its entries 00 01 02 11 12 22.
struct Sym {
    float e[6];
    V3 operator*(const V3& v) const {
        return {e[0] * v.x + e[1] * v.y + e[2] * v.z, e[1] * v.x + e[3] * v.y + e[4] * v.z,
                e[2] * v.x + e[4] * v.y + e[5] * v.z};
    }
    float Quadratic(const V3& a) const { return Dot(a, *this * a); }
};
template <typename S> Sym LoadSym(const S& s, uint32_t lane, uint32_t k) {
    Sym m;
    for (int i = 0; i < 6; ++i) m.e[i] = s.F(lane, k + i);
    return m;
}
Sym operator+(const Sym& a, const Sym& b) {
    Sym m;
    for (int i = 0; i < 6; ++i) m.e[i] = a.e[i] + b.e[i];
    return m;
}

struct M3 {
    float m[3][3];
    V3 operator*(const V3& v) const {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
};
M3 Full(const Sym& s) { return {{{s.e[0], s.e[1], s.e[2]}, {s.e[1], s.e[3], s.e[4]}, {s.e[2], s.e[4], s.e[5]}}}; }
M3 Mul(const M3& a, const M3& b) {
    M3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}
M3 CrossMatrix(const V3& r) { return {{{0, -r.z, r.y}, {r.z, 0, -r.x}, {-r.y, r.x, 0}}}; }

// (mA + mB) I - [rA]x IA [rA]x - [rB]x IB [rB]x
M3 PointMatrix(float mA, const Sym& IA, const V3& rA, float mB, const Sym& IB, const V3& rB) {
    const M3 cA = CrossMatrix(rA), cB = CrossMatrix(rB);
    const M3 tA = Mul(Mul(cA, Full(IA)), cA), tB = Mul(Mul(cB, Full(IB)), cB);
    M3 k;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) k.m[i][j] = (i == j ? mA + mB : 0.0f) - tA.m[i][j] - tB.m[i][j];
    return k;
}
float Quadratic(const M3& k, const V3& a) { return Dot(a, k * a); }

struct BodyData {
    V3 c, w, v, alpha, acc;
    Quat q;
    float invm;
    Sym I;
};
BodyData ReadBody(const BodyIterator& bodies, const BodyAccelerationIterator& acc, const BodyInertiaIterator& inertia,
                  uint32_t i) {
    BodyData b;
    b.q = LoadQ(bodies, i, lane::kQw);
    b.c = LoadV(bodies, i, lane::kPos);
    b.w = LoadV(bodies, i, lane::kOmega);
    b.v = LoadV(bodies, i, lane::kVel);
    b.alpha = LoadV(acc, i, lane::kAlpha);
    b.acc = LoadV(acc, i, lane::kAcc);
    b.invm = inertia.F(i, lane::kInvMass);
    b.I = LoadSym(inertia, i, lane::kI);
    return b;
}

// Writes one lane record of N words.
template <uint32_t N> struct Record {
    uint32_t w[N] = {};
    void F(uint32_t k, float v) { w[k] = zt::physics::Bits(v); }
    void V(uint32_t k, const V3& v) { F(k, v.x), F(k + 1, v.y), F(k + 2, v.z); }
    void S(uint32_t k, const Sym& s) {
        for (int i = 0; i < 6; ++i) F(k + i, s.e[i]);
    }
    void Axes(uint32_t k, const V3 (&a)[3]) {  // columns are the axes, stored row by row
        for (int c = 0; c < 3; ++c) F(k + c, a[c].x), F(k + 3 + c, a[c].y), F(k + 6 + c, a[c].z);
    }
};
// The body side of a compiled lane: stream index, offset, inverse mass and inverse inertia.
template <uint32_t N>
void PutSide(Record<N>& rec, uint32_t index, uint32_t r, uint32_t m, uint32_t I, uint32_t streamIndex, const V3& offset,
             const BodyData& b) {
    rec.w[index] = streamIndex;
    rec.V(r, offset);
    rec.F(m, b.invm);
    rec.S(I, b.I);
}
// A compiled lane and its zero impulse: impulses never carry over from one step to the next.
template <typename C, typename I, uint32_t N> void PushLane(C& constraints, I& impulses, const Record<N>& rec) {
    constraints.Push(rec.w);
    const uint32_t zero[I::kLaneWords] = {};
    impulses.Push(zero);
}

template <typename S> void LoadAxes(const S& s, uint32_t lane, uint32_t k, V3 (&a)[3]) {
    for (int c = 0; c < 3; ++c) a[c] = V3(s.F(lane, k + c), s.F(lane, k + 3 + c), s.F(lane, k + 6 + c));
}

V3 Rotate(const V3& v, const Quat& q) { return zt::math::fpu::TransformVector(v, q); }
void FrameAxes(const Quat& q, V3 (&axes)[3]) {
    const auto m = zt::math::fpu::Matrix33FromQuaternion(q);
    axes[0] = m.xAxis, axes[1] = m.yAxis, axes[2] = m.zAxis;
}
V3 PointMotion(const V3& lin, const V3& ang, const V3& r) { return lin + Cross(ang, r); }

// The two sides of a constraint lane and what the solve steps need of them.
struct Side {
    uint32_t index;
    V3 r;
    float invm;
    Sym I;
};
template <typename S> Side LoadSide(const S& s, uint32_t lane, uint32_t index, uint32_t r, uint32_t m, uint32_t I) {
    return {s.U(lane, index), LoadV(s, lane, r), s.F(lane, m), LoadSym(s, lane, I)};
}
V3 DisplacementAt(const DisplacementIterator& d, const Side& s) {
    return PointMotion(LoadV(d, s.index, lane::kX), LoadV(d, s.index, lane::kTheta), s.r);
}
// Impulse j at the side's point with sign sigma.
void ApplyImpulse(DisplacementIterator& d, const Side& s, const V3& j, float sigma) {
    StoreV(d, s.index, lane::kX, LoadV(d, s.index, lane::kX) + j * (sigma * s.invm));
    StoreV(d, s.index, lane::kTheta, LoadV(d, s.index, lane::kTheta) + (s.I * Cross(s.r, j)) * sigma);
}
// Torque tau plus force F at the point.
void ApplyRows(DisplacementIterator& d, const Side& s, const V3& tau, const V3& f, float sigma) {
    StoreV(d, s.index, lane::kX, LoadV(d, s.index, lane::kX) + f * (sigma * s.invm));
    StoreV(d, s.index, lane::kTheta, LoadV(d, s.index, lane::kTheta) + (s.I * (tau + Cross(s.r, f))) * sigma);
}

// Gradients of the relative rotation's x, y and z components under a small world rotation of B.
void RotationGradients(const Quat& qAw, const Quat& xi, V3 (&g)[3]) {
    g[0] = Rotate(V3(xi.w, xi.z, -xi.y), qAw) * 0.5f;
    g[1] = Rotate(V3(-xi.z, xi.w, xi.x), qAw) * 0.5f;
    g[2] = Rotate(V3(xi.y, -xi.x, xi.w), qAw) * 0.5f;
}

// Slots pushed past the end of an overflowed stream were never written.
uint32_t ScheduledLanes(const SchedulingIterator& s) {
    const uint32_t capacity = s.CapacityBlocks() * 2;
    return s.Lanes() < capacity ? s.Lanes() : capacity;
}

// A scheduled slot: the constraint, the stream indices of its bodies and their state.
struct Slot {
    uint32_t c, ia, ib;
    BodyData A, B;
};
Slot ReadSlot(const SchedulingIterator& schedule, uint32_t l, const BodyIterator& bodies,
              const BodyAccelerationIterator& accelerations, const BodyInertiaIterator& inertias) {
    const uint32_t ia = schedule.U(l, lane::kBodyA), ib = schedule.U(l, lane::kBodyB);
    return {schedule.U(l, lane::kConstraint), ia, ib, ReadBody(bodies, accelerations, inertias, ia),
            ReadBody(bodies, accelerations, inertias, ib)};
}

}  // namespace

// ---- Contacts

void Deprecated_CompileContactTwoBodyMacro(Deprecated_ContactConstraintTwoBodyIterator& constraints,
                                           Deprecated_ContactImpulseIterator& impulses, const ContactIterator& contacts,
                                           const ContactCoefficientIterator& coefficients, const BodyIterator& bodies,
                                           const BodyAccelerationIterator& accelerations,
                                           const BodyInertiaIterator& inertias, const SchedulingIterator& schedule,
                                           float h, const ContactLines* lines) {
    if (lines)
        for (uint32_t c = 0; c < lines->count; ++c) lines->lane[c] = kNoContact;
    const uint32_t lanes = ScheduledLanes(schedule);
    for (uint32_t l = 0; l < lanes; ++l) {
        const auto [c, ia, ib, A, B] = ReadSlot(schedule, l, bodies, accelerations, inertias);
        // Padding slots read contact 0 between world and world; they are nobody's lane.
        if (lines && (ia != 0 || ib != 0) && c < lines->count) lines->lane[c] = l;
        const V3 n = LoadV(contacts, c, lane::kNormal);
        const V3 pA = LoadV(contacts, c, lane::kPointA), pB = LoadV(contacts, c, lane::kPointB);
        const float mus = coefficients.F(c, lane::kMus), mud = coefficients.F(c, lane::kMud);
        const float res = coefficients.F(c, lane::kRes);
        const V3 rA = pA - A.c, rB = pB - B.c;

        // Normal and tangent plane decoupled, the normal term kept, then inverted by cofactors.
        const M3 k = PointMatrix(A.invm, A.I, rA, B.invm, B.I, rB);
        const float nn[3] = {n.x, n.y, n.z};
        M3 p;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) p.m[i][j] = (i == j ? 1.0f : 0.0f) - nn[i] * nn[j];
        M3 kt = Mul(Mul(p, k), p);
        const float knn = Quadratic(k, n);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) kt.m[i][j] += knn * nn[i] * nn[j];
        const auto& m = kt.m;
        const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1], c01 = m[0][2] * m[2][1] - m[0][1] * m[2][2];
        const float c02 = m[0][1] * m[1][2] - m[0][2] * m[1][1], c11 = m[0][0] * m[2][2] - m[0][2] * m[2][0];
        const float c12 = m[0][2] * m[1][0] - m[0][0] * m[1][2], c22 = m[0][0] * m[1][1] - m[0][1] * m[1][0];
        const float det = m[0][0] * c00 + m[1][0] * c01 + m[2][0] * c02;
        const float inv = GuardedReciprocal(det);
        const Sym W{{c00 * inv, c01 * inv, c02 * inv, c11 * inv, c12 * inv, c22 * inv}};

        const V3 dv = PointMotion(B.v, B.w, rB) - PointMotion(A.v, A.w, rA);
        const V3 da = PointMotion(B.acc, B.alpha, rB) - PointMotion(A.acc, A.alpha, rA);
        const V3 s = (pB - pA) + dv * h + da * (h * h);
        const float g = Dot(n, pB - pA);
        const float rho = res * Dot(n, dv);
        const float t = rho > 0.0f && Dot(n, s) >= 0.0f ? Min(g, 0.0f) - h * rho : 0.0f;

        Record<lane::kContactCWords> rec;
        rec.S(lane::kW, W);
        rec.V(lane::kB, s - n * t);
        rec.F(lane::kGap, g);
        rec.F(lane::kFric, mus * mus * GuardedReciprocal(1.0f + mus * mus));
        rec.F(lane::kCMud, mud);
        rec.V(lane::kCN, n);
        PutSide(rec, lane::kCBodyA, lane::kCRA, lane::kCMA, lane::kCIA, ia, rA, A);
        PutSide(rec, lane::kCBodyB, lane::kCRB, lane::kCMB, lane::kCIB, ib, rB, B);
        rec.w[lane::kCIndex] = c;
        PushLane(constraints, impulses, rec);
    }
    constraints.Flush();
    impulses.Flush();
}

namespace {

// One lane's new impulses, from the displacements and corrections as they stand.
struct ContactImpulse {
    V3 lambda;
    float lambdaC;
};
ContactImpulse SolveContactLane(const Deprecated_ContactConstraintTwoBodyIterator& constraints,
                                const Deprecated_ContactImpulseIterator& impulses,
                                const DisplacementIterator& displacements, const Deprecated_CorrectionIterator& corrections,
                                uint32_t l, float omega) {
    const Side A = LoadSide(constraints, l, lane::kCBodyA, lane::kCRA, lane::kCMA, lane::kCIA);
    const Side B = LoadSide(constraints, l, lane::kCBodyB, lane::kCRB, lane::kCMB, lane::kCIB);
    const Sym W = LoadSym(constraints, l, lane::kW);
    const V3 n = LoadV(constraints, l, lane::kCN);
    const float f = constraints.F(l, lane::kFric), mud = constraints.F(l, lane::kCMud);
    const V3 lambda = LoadV(impulses, l, lane::kLambda);
    const float lambdaC = impulses.F(l, lane::kLambdaC);

    const V3 kA = DisplacementAt(corrections, A), kB = DisplacementAt(corrections, B);
    const V3 e = LoadV(constraints, l, lane::kB) - ((DisplacementAt(displacements, A) + kA) -
                                                    (DisplacementAt(displacements, B) + kB));
    const V3 trial = lambda + (W * e) * omega;
    const float ln = Dot(trial, n);
    const float total = Dot(trial, trial);
    const float tangential = total - ln * ln;
    float scale = 1.0f;
    if (tangential - f * total >= 0.0f) scale = tangential <= 0.0f ? 0.0f : mud * ln * GuardedRSqrt(tangential);
    const V3 normalPart = n * ln;
    const V3 next = ln >= 0.0f ? normalPart + (trial - normalPart) * scale : V3(0, 0, 0);

    const V3 q = n * constraints.F(l, lane::kGap) + (kB - kA);
    const float nextC = zt::math::fpu::Max(lambdaC + Dot(n, W * q) * omega, 0.0f);
    return {next, nextC};
}

// Moves both bodies of lane l by the change from its stored impulses to `to`, and stores `to`.
void ApplyContactLane(const Deprecated_ContactConstraintTwoBodyIterator& constraints,
                      Deprecated_ContactImpulseIterator& impulses, DisplacementIterator& displacements,
                      Deprecated_CorrectionIterator& corrections, uint32_t l, const ContactImpulse& to) {
    const Side A = LoadSide(constraints, l, lane::kCBodyA, lane::kCRA, lane::kCMA, lane::kCIA);
    const Side B = LoadSide(constraints, l, lane::kCBodyB, lane::kCRB, lane::kCMB, lane::kCIB);
    const V3 n = LoadV(constraints, l, lane::kCN);
    const V3 dl = to.lambda - LoadV(impulses, l, lane::kLambda);
    ApplyImpulse(displacements, A, dl, 1.0f);
    ApplyImpulse(displacements, B, dl, -1.0f);
    const V3 dc = n * (to.lambdaC - impulses.F(l, lane::kLambdaC));
    ApplyImpulse(corrections, A, dc, 1.0f);
    ApplyImpulse(corrections, B, dc, -1.0f);
    StoreV(impulses, l, lane::kLambda, to.lambda);
    impulses.F(l, lane::kLambdaC) = to.lambdaC;
}

// A body's displacement and correction, kept while a line's two ends are tried in both orders.
struct BodyMotion {
    V3 x, theta, kx, ktheta;
};
BodyMotion SaveMotion(const DisplacementIterator& d, const Deprecated_CorrectionIterator& k, uint32_t body) {
    return {LoadV(d, body, lane::kX), LoadV(d, body, lane::kTheta), LoadV(k, body, lane::kX),
            LoadV(k, body, lane::kTheta)};
}
void RestoreMotion(DisplacementIterator& d, Deprecated_CorrectionIterator& k, uint32_t body, const BodyMotion& m) {
    StoreV(d, body, lane::kX, m.x), StoreV(d, body, lane::kTheta, m.theta);
    StoreV(k, body, lane::kX, m.kx), StoreV(k, body, lane::kTheta, m.ktheta);
}
ContactImpulse StoredImpulse(const Deprecated_ContactImpulseIterator& impulses, uint32_t l) {
    return {LoadV(impulses, l, lane::kLambda), impulses.F(l, lane::kLambdaC)};
}
void StoreImpulse(Deprecated_ContactImpulseIterator& impulses, uint32_t l, const ContactImpulse& i) {
    StoreV(impulses, l, lane::kLambda, i.lambda);
    impulses.F(l, lane::kLambdaC) = i.lambdaC;
}

// The change of one side's motion that an impulse j at the side's point gives, with sign sigma.
struct MotionChange {
    V3 x, theta;
};
MotionChange ChangeOf(const Side& s, const V3& j, float sigma) {
    return {j * (sigma * s.invm), (s.I * Cross(s.r, j)) * sigma};
}

// The lane solving the other end of lane l's line, or kNoContact; it is taken with l when l
// comes first.
uint32_t LinePartnerLane(const Deprecated_ContactConstraintTwoBodyIterator& constraints, uint32_t lanes, uint32_t l,
                         const ContactLines* lines) {
    if (!lines) return kNoContact;
    const uint32_t c = constraints.U(l, lane::kCIndex);
    if (c >= lines->count || lines->lane[c] != l) return kNoContact;
    const uint32_t p = lines->partner[c];
    if (p >= lines->count) return kNoContact;
    const uint32_t pl = lines->lane[p];
    if (pl >= lanes || constraints.U(pl, lane::kCIndex) != p) return kNoContact;
    // The two ends move the same two bodies; anything else is not one line.
    if (constraints.U(l, lane::kCBodyA) == constraints.U(l, lane::kCBodyB) ||
        constraints.U(pl, lane::kCBodyA) != constraints.U(l, lane::kCBodyA) ||
        constraints.U(pl, lane::kCBodyB) != constraints.U(l, lane::kCBodyB))
        return kNoContact;
    return pl;
}

// Both ends of one line: each order from the same start, then the mean of the two impulses of
// each end applied at once, the two ends' changes summed before they reach the bodies so that
// the result is the same whichever end is called first.
void SolveContactLine(const Deprecated_ContactConstraintTwoBodyIterator& constraints,
                      Deprecated_ContactImpulseIterator& impulses, DisplacementIterator& displacements,
                      Deprecated_CorrectionIterator& corrections, const uint32_t (&ends)[2], float omega) {
    const uint32_t ia = constraints.U(ends[0], lane::kCBodyA), ib = constraints.U(ends[0], lane::kCBodyB);
    const BodyMotion startA = SaveMotion(displacements, corrections, ia);
    const BodyMotion startB = SaveMotion(displacements, corrections, ib);
    const ContactImpulse start[2] = {StoredImpulse(impulses, ends[0]), StoredImpulse(impulses, ends[1])};
    ContactImpulse tried[2][2];  // [order][end]
    for (int order = 0; order < 2; ++order) {
        for (int k = 0; k < 2; ++k) {
            const int e = order == 0 ? k : 1 - k;
            tried[order][e] = SolveContactLane(constraints, impulses, displacements, corrections, ends[e], omega);
            ApplyContactLane(constraints, impulses, displacements, corrections, ends[e], tried[order][e]);
        }
        RestoreMotion(displacements, corrections, ib, startB);
        RestoreMotion(displacements, corrections, ia, startA);
        for (int e = 0; e < 2; ++e) StoreImpulse(impulses, ends[e], start[e]);
    }
    MotionChange move[2][2], correct[2][2];  // [end][side A, B]
    for (int e = 0; e < 2; ++e) {
        const ContactImpulse mean{(tried[0][e].lambda + tried[1][e].lambda) * 0.5f,
                                  (tried[0][e].lambdaC + tried[1][e].lambdaC) * 0.5f};
        const uint32_t l = ends[e];
        const Side A = LoadSide(constraints, l, lane::kCBodyA, lane::kCRA, lane::kCMA, lane::kCIA);
        const Side B = LoadSide(constraints, l, lane::kCBodyB, lane::kCRB, lane::kCMB, lane::kCIB);
        const V3 dl = mean.lambda - start[e].lambda;
        const V3 dc = LoadV(constraints, l, lane::kCN) * (mean.lambdaC - start[e].lambdaC);
        move[e][0] = ChangeOf(A, dl, 1.0f), move[e][1] = ChangeOf(B, dl, -1.0f);
        correct[e][0] = ChangeOf(A, dc, 1.0f), correct[e][1] = ChangeOf(B, dc, -1.0f);
        StoreImpulse(impulses, l, mean);
    }
    const uint32_t body[2] = {ia, ib};
    const BodyMotion from[2] = {startA, startB};
    for (int side = 1; side >= 0; --side) {
        const BodyMotion& m = from[side];
        const BodyMotion to{m.x + (move[0][side].x + move[1][side].x), m.theta + (move[0][side].theta + move[1][side].theta),
                            m.kx + (correct[0][side].x + correct[1][side].x),
                            m.ktheta + (correct[0][side].theta + correct[1][side].theta)};
        RestoreMotion(displacements, corrections, body[side], to);
    }
}

}  // namespace

void Deprecated_SolveContactTwoBodyMacro(const Deprecated_ContactConstraintTwoBodyIterator& constraints,
                                         Deprecated_ContactImpulseIterator& impulses, DisplacementIterator& displacements,
                                         Deprecated_CorrectionIterator& corrections, float omega,
                                         const ContactLines* lines) {
    const uint32_t lanes = constraints.Lanes();
    for (uint32_t l = 0; l < lanes; ++l) {
        const uint32_t partner = LinePartnerLane(constraints, lanes, l, lines);
        if (partner == kNoContact) {
            ApplyContactLane(constraints, impulses, displacements, corrections, l,
                             SolveContactLane(constraints, impulses, displacements, corrections, l, omega));
            continue;
        }
        if (partner < l) continue;  // solved with the end that came first
        const uint32_t ends[2] = {l, partner};
        SolveContactLine(constraints, impulses, displacements, corrections, ends, omega);
    }
}

void Deprecated_SpyContactTwoBody(ContactSpyIterator& spies, const Deprecated_ContactConstraintTwoBodyIterator& constraints,
                                  const Deprecated_ContactImpulseIterator& impulses, float h) {
    spies.Clear();
    const float invH2 = GuardedReciprocal(h * h);
    for (uint32_t l = 0; l < constraints.Lanes(); ++l) {
        const V3 n = LoadV(constraints, l, lane::kCN);
        const V3 lambda = LoadV(impulses, l, lane::kLambda);
        const float d = Dot(n, lambda);
        if (!(d >= 0.0f)) continue;
        const V3 normalForce = n * (d * invH2);
        Record<lane::kContactSpyWords> rec;
        rec.V(lane::kSN, n);
        rec.V(lane::kSNimp, normalForce);
        rec.V(lane::kSFric, lambda * invH2 - normalForce);
        rec.V(lane::kSRA, LoadV(constraints, l, lane::kCRA));
        rec.V(lane::kSRB, LoadV(constraints, l, lane::kCRB));
        rec.w[lane::kSIndex] = constraints.U(l, lane::kCIndex);
        spies.Push(rec.w);
    }
    spies.Flush();
}

// ---- Joints

void CompileJointTwoBodyMacro(JointConstraintTwoBodyIterator& constraints, JointImpulseIterator& impulses,
                              const JointIterator& joints, const BodyIterator& bodies,
                              const BodyAccelerationIterator& accelerations, const BodyInertiaIterator& inertias,
                              const SchedulingIterator& schedule, float h) {
    const uint32_t lanes = ScheduledLanes(schedule);
    for (uint32_t l = 0; l < lanes; ++l) {
        const auto [c, ia, ib, A, B] = ReadSlot(schedule, l, bodies, accelerations, inertias);
        const uint32_t swing = joints.U(c, lane::kSwing), twist = joints.U(c, lane::kTwist);
        const Quat qAw = zt::math::fpu::Mult(A.q, LoadQ(joints, c, lane::kJQA));
        const Quat qBw = zt::math::fpu::Mult(B.q, LoadQ(joints, c, lane::kJQB));
        const Quat xi = zt::math::fpu::Mult(zt::math::fpu::Conj(qAw), qBw);
        V3 ax[3], bx[3], grad[3];
        FrameAxes(qAw, ax);
        FrameAxes(qBw, bx);
        RotationGradients(qAw, xi, grad);
        const float cosTheta = 1.0f - 2.0f * (xi.y * xi.y + xi.z * xi.z);
        const float s1 = 2.0f * (xi.w * xi.y + xi.x * xi.z), s2 = 2.0f * (xi.x * xi.y - xi.w * xi.z);
        const float cs = joints.F(c, lane::kCosSwing), ct = joints.F(c, lane::kCosTwist);

        V3 axis[3];
        float lo[3], hi[3];
        auto unbounded = [&](int r) { lo[r] = -kUnbounded, hi[r] = kUnbounded; };
        auto fixed = [&](int r, float v) { lo[r] = hi[r] = v; };
        // One-sided window: the bound on the side the sign of `side` names.
        auto oneSided = [&](int r, float side, float bound) {
            if (side > 0.0f) lo[r] = -kUnbounded, hi[r] = bound;
            else if (side < 0.0f) lo[r] = bound, hi[r] = kUnbounded;
            else unbounded(r);
        };
        switch (twist) {
        case TWIST_LOCKED: axis[0] = grad[0], fixed(0, -xi.x); break;
        case TWIST_ARC: {
            axis[0] = ax[0];
            const float wx = xi.w * xi.x;
            const float delta = wx == 0.0f ? 0.0f
                                           : ((Dot(ax[1], bx[1]) + Dot(ax[2], bx[2])) - ct * (1.0f + cosTheta)) *
                                                 GuardedReciprocal(4.0f * wx);
            oneSided(0, wx, delta);
            break;
        }
        default: axis[0] = bx[0], unbounded(0); break;
        }
        const V3 coneRaw = Cross(ax[0], bx[0]);
        const V3 cone = coneRaw * GuardedRSqrt(Dot(coneRaw, coneRaw));
        switch (swing) {
        case SWING_LOCKED: axis[1] = grad[1], fixed(1, -xi.y); break;
        case SWING_CONE:
            axis[1] = cone;
            if (cosTheta >= 0.999989986f) unbounded(1);
            else lo[1] = -kUnbounded, hi[1] = (cosTheta - cs) * GuardedRSqrt(s1 * s1 + s2 * s2);
            break;
        case SWING_HINGE: axis[1] = bx[1], oneSided(1, s1, (cosTheta - cs) * GuardedReciprocal(s1)); break;
        default: axis[1] = bx[1], unbounded(1); break;
        }
        switch (swing) {
        case SWING_LOCKED: axis[2] = grad[2], fixed(2, -xi.z); break;
        case SWING_HINGE:
        case SWING_AXLE:
            if (twist == TWIST_LOCKED) axis[2] = grad[2], fixed(2, -xi.z);
            else axis[2] = Cross(ax[0], bx[1]), fixed(2, s2);
            break;
        case SWING_CONE: {
            const V3 v = Cross(cone, ax[0]);
            axis[2] = v * GuardedRSqrt(Dot(v, v));
            unbounded(2);
            break;
        }
        default: axis[2] = bx[2], unbounded(2); break;
        }

        Record<lane::kJointCWords> rec;
        const Sym Isum = A.I + B.I;
        const V3 dw = B.w - A.w, dalpha = B.alpha - A.alpha;
        for (int r = 0; r < 3; ++r) {
            const float v = h * (r == 0 ? joints.F(c, lane::kVtwist) : joints.F(c, lane::kVswing));
            const float rawLo = Clamp(-v, lo[r], hi[r]), rawHi = Clamp(v, lo[r], hi[r]);
            const float m = 0.5f * GuardedReciprocal(Isum.Quadratic(axis[r]));
            const float pred = -Dot(axis[r], dw * h + dalpha * (h * h));
            rec.F(lane::kJMass + r, m);
            rec.F(lane::kJLo + r, m * (rawLo + pred));
            rec.F(lane::kJHi + r, m * (rawHi + pred));
        }
        rec.Axes(lane::kJAng, axis);

        const V3 rA = Rotate(LoadV(joints, c, lane::kJPA), A.q), rB = Rotate(LoadV(joints, c, lane::kJPB), B.q);
        const V3 E = (B.c + rB) - (A.c + rA);
        const V3 dv = PointMotion(B.v, B.w, rB) - PointMotion(A.v, A.w, rA);
        const V3 da = PointMotion(B.acc, B.alpha, rB) - PointMotion(A.acc, A.alpha, rA);
        const V3 predicted = E + dv * h + da * (h * h);
        const M3 k = PointMatrix(A.invm, A.I, rA, B.invm, B.I, rB);
        V3 lin[3];
        FrameAxes(zt::math::fpu::Mult(B.q, LoadQ(joints, c, lane::kJQL)), lin);
        const V3 pp = LoadV(joints, c, lane::kPprism), vp = LoadV(joints, c, lane::kVprism);
        const float pj[3] = {pp.x, pp.y, pp.z}, vj[3] = {vp.x, vp.y, vp.z};
        for (int j = 0; j < 3; ++j) {
            const float e = Dot(lin[j], E);
            const float rawLo = Clamp(e - h * vj[j], -pj[j], pj[j]), rawHi = Clamp(e + h * vj[j], -pj[j], pj[j]);
            const float p = Dot(lin[j], predicted);
            const float m = GuardedReciprocal(Quadratic(k, lin[j]));
            rec.F(lane::kJMass + 3 + j, m);
            rec.F(lane::kJLo + 3 + j, m * (rawLo - p));
            rec.F(lane::kJHi + 3 + j, m * (rawHi - p));
        }
        rec.Axes(lane::kJLin, lin);
        PutSide(rec, lane::kJBodyA, lane::kJRA, lane::kJMA, lane::kJIA, ia, rA, A);
        PutSide(rec, lane::kJBodyB, lane::kJRB, lane::kJMB, lane::kJIB, ib, rB, B);
        PushLane(constraints, impulses, rec);
    }
    constraints.Flush();
    impulses.Flush();
}

namespace {
// Relative displacement (A minus B) along each angular and linear row, from the displacements on entry.
template <typename S>
void RowMotion(const S& constraints, uint32_t l, const DisplacementIterator& d, const Side& A, const Side& B,
               uint32_t angAxes, uint32_t linAxes, V3 (&ang)[3], V3 (&lin)[3], float (&rel)[6]) {
    LoadAxes(constraints, l, angAxes, ang);
    LoadAxes(constraints, l, linAxes, lin);
    const V3 dTheta = LoadV(d, A.index, lane::kTheta) - LoadV(d, B.index, lane::kTheta);
    const V3 dPoint = DisplacementAt(d, A) - DisplacementAt(d, B);
    for (int r = 0; r < 3; ++r) rel[r] = Dot(ang[r], dTheta), rel[3 + r] = Dot(lin[r], dPoint);
}
void ApplyRowImpulses(DisplacementIterator& d, const Side& A, const Side& B, const V3 (&ang)[3], const V3 (&lin)[3],
                      const float (&delta)[6]) {
    V3 tau(0, 0, 0), f(0, 0, 0);
    for (int r = 0; r < 3; ++r) tau += ang[r] * delta[r], f += lin[r] * delta[3 + r];
    ApplyRows(d, A, tau, f, 1.0f);
    ApplyRows(d, B, tau, f, -1.0f);
}
}  // namespace

void SolveJointTwoBodyMacro(const JointConstraintTwoBodyIterator& constraints, JointImpulseIterator& impulses,
                            DisplacementIterator& displacements, float omega) {
    for (uint32_t l = 0; l < constraints.Lanes(); ++l) {
        const Side A = LoadSide(constraints, l, lane::kJBodyA, lane::kJRA, lane::kJMA, lane::kJIA);
        const Side B = LoadSide(constraints, l, lane::kJBodyB, lane::kJRB, lane::kJMB, lane::kJIB);
        V3 ang[3], lin[3];
        float rel[6], delta[6];
        RowMotion(constraints, l, displacements, A, B, lane::kJAng, lane::kJLin, ang, lin, rel);
        for (int r = 0; r < 6; ++r) {
            const float lambda = impulses.F(l, r);
            const float x = lambda + omega * constraints.F(l, lane::kJMass + r) * -rel[r];
            const float next = x - Clamp(x, constraints.F(l, lane::kJLo + r), constraints.F(l, lane::kJHi + r));
            delta[r] = next - lambda;
            impulses.F(l, r) = next;
        }
        ApplyRowImpulses(displacements, A, B, ang, lin, delta);
    }
}

// ---- Drives

void CompileDriveTwoBodyMacro(DriveConstraintTwoBodyIterator& constraints, DriveImpulseIterator& impulses,
                              const DriveIterator& drives, const BodyIterator& bodies,
                              const BodyAccelerationIterator& accelerations, const BodyInertiaIterator& inertias,
                              const SchedulingIterator& schedule, float h) {
    const uint32_t lanes = ScheduledLanes(schedule);
    for (uint32_t l = 0; l < lanes; ++l) {
        const auto [c, ia, ib, A, B] = ReadSlot(schedule, l, bodies, accelerations, inertias);
        const Quat qAw = zt::math::fpu::Mult(A.q, LoadQ(drives, c, lane::kDQA));
        const Quat qBw = zt::math::fpu::Mult(B.q, LoadQ(drives, c, lane::kDQB));
        const Quat xi = zt::math::fpu::Mult(zt::math::fpu::Conj(qAw), qBw);
        V3 grad[3], ang[3], lin[3];
        RotationGradients(qAw, xi, grad);
        const float comp[3] = {xi.x, xi.y, xi.z};
        float angErr[3];
        const Sym Isum = A.I + B.I;
        Record<lane::kDriveCWords> rec;
        for (int k = 0; k < 3; ++k) {
            const float inv = GuardedRSqrt(1.0f - comp[k] * comp[k]);  // 0 at +-1: the row vanishes
            ang[k] = grad[k] * (2.0f * inv);
            angErr[k] = 2.0f * comp[k] * inv;
            rec.F(lane::kDMass + k, GuardedReciprocal(Isum.Quadratic(ang[k])));
        }
        const V3 rA = Rotate(LoadV(drives, c, lane::kDPA), A.q), rB = Rotate(LoadV(drives, c, lane::kDPB), B.q);
        const V3 E = (B.c + rB) - (A.c + rA);
        FrameAxes(qBw, lin);
        const M3 kpt = PointMatrix(A.invm, A.I, rA, B.invm, B.I, rB);
        for (int j = 0; j < 3; ++j) rec.F(lane::kDMass + 3 + j, GuardedReciprocal(Quadratic(kpt, lin[j])));

        // Decay, velocity factor and spring factor of one part.
        struct Dyn {
            float d, phi, psi;
        };
        auto dynamics = [h](float flag, float soft, float hard, float damping, float errSquared) {
            if (flag < 0.0f) {
                const float gamma = GuardedReciprocal(1.0f + h * damping + h * h * soft);
                return Dyn{1.0f - gamma, gamma * h * damping, gamma * h * h * soft};
            }
            const float psi = Min(h * hard * GuardedRSqrt(errSquared), 1.0f) * GuardedReciprocal(1.0f + h * damping);
            return Dyn{1.0f, 1.0f, psi};
        };
        const V3 angE(angErr[0], angErr[1], angErr[2]);
        const Dyn da = dynamics(drives.F(c, lane::kAngFlag), drives.F(c, lane::kAngSoft), drives.F(c, lane::kAngHard),
                                drives.F(c, lane::kAngDamp), Dot(angE, angE));
        const Dyn dl = dynamics(drives.F(c, lane::kLinFlag), drives.F(c, lane::kLinSoft), drives.F(c, lane::kLinHard),
                                drives.F(c, lane::kLinDamp), Dot(E, E));
        const V3 dw = B.w - A.w, dalpha = B.alpha - A.alpha;
        const V3 dv = PointMotion(B.v, B.w, rB) - PointMotion(A.v, A.w, rA);
        const V3 dacc = PointMotion(B.acc, B.alpha, rB) - PointMotion(A.acc, A.alpha, rA);
        for (int k = 0; k < 3; ++k) {
            const float m = std::bit_cast<float>(rec.w[lane::kDMass + k]);
            rec.F(lane::kDTarget + k,
                  m * (h * Dot(ang[k], dalpha * (h * da.d) + dw * da.phi) + da.psi * angErr[k]));
            const float mj = std::bit_cast<float>(rec.w[lane::kDMass + 3 + k]);
            rec.F(lane::kDTarget + 3 + k, mj * Dot(lin[k], (dacc * (h * dl.d) + dv * dl.phi) * h + E * dl.psi));
        }
        rec.Axes(lane::kDAng, ang);
        rec.Axes(lane::kDLin, lin);
        rec.F(lane::kDAngLimit, h * h * drives.F(c, lane::kAngStrength));
        rec.F(lane::kDLinLimit, h * h * drives.F(c, lane::kLinStrength));
        rec.F(lane::kDAngDecay, da.d);
        rec.F(lane::kDLinDecay, dl.d);
        PutSide(rec, lane::kDBodyA, lane::kDRA, lane::kDMA, lane::kDIA, ia, rA, A);
        PutSide(rec, lane::kDBodyB, lane::kDRB, lane::kDMB, lane::kDIB, ib, rB, B);
        PushLane(constraints, impulses, rec);
    }
    constraints.Flush();
    impulses.Flush();
}

void SolveDriveTwoBodyMacro(const DriveConstraintTwoBodyIterator& constraints, DriveImpulseIterator& impulses,
                            DisplacementIterator& displacements, float omega) {
    for (uint32_t l = 0; l < constraints.Lanes(); ++l) {
        const Side A = LoadSide(constraints, l, lane::kDBodyA, lane::kDRA, lane::kDMA, lane::kDIA);
        const Side B = LoadSide(constraints, l, lane::kDBodyB, lane::kDRB, lane::kDMB, lane::kDIB);
        V3 ang[3], lin[3];
        float rel[6], delta[6];
        RowMotion(constraints, l, displacements, A, B, lane::kDAng, lane::kDLin, ang, lin, rel);
        for (int r = 0; r < 6; ++r) {
            const bool angular = r < 3;
            const float m = constraints.F(l, lane::kDMass + r);
            const float d = constraints.F(l, angular ? lane::kDAngDecay : lane::kDLinDecay);
            const float limit = constraints.F(l, angular ? lane::kDAngLimit : lane::kDLinLimit) * m;
            const float lambda = impulses.F(l, r);
            const float trial = d * (lambda - omega * m * rel[r]) + omega * constraints.F(l, lane::kDTarget + r);
            const float next = Clamp(trial, -limit, limit);
            delta[r] = next - lambda;
            impulses.F(l, r) = next;
        }
        ApplyRowImpulses(displacements, A, B, ang, lin, delta);
    }
}

// ---- Joint and drive spies

namespace {
template <typename C, typename I, typename S>
void SpyRows(S& spies, const C& constraints, const I& impulses, uint32_t angAxes, uint32_t linAxes, float h) {
    spies.Clear();
    const float invH2 = GuardedReciprocal(h * h);
    for (uint32_t l = 0; l < constraints.Lanes(); ++l) {
        V3 ang[3], lin[3];
        LoadAxes(constraints, l, angAxes, ang);
        LoadAxes(constraints, l, linAxes, lin);
        V3 tau(0, 0, 0), f(0, 0, 0);
        for (int r = 0; r < 3; ++r) tau += ang[r] * impulses.F(l, r), f += lin[r] * impulses.F(l, 3 + r);
        Record<lane::kConstraintSpyWords> rec;
        rec.V(lane::kSAng, tau * invH2);
        rec.V(lane::kSLin, f * invH2);
        spies.Push(rec.w);
    }
    spies.Flush();
}
}  // namespace

void SpyJointTwoBody(JointSpyIterator& spies, const JointConstraintTwoBodyIterator& constraints,
                     const JointImpulseIterator& impulses, float h) {
    SpyRows(spies, constraints, impulses, lane::kJAng, lane::kJLin, h);
}
void SpyDriveTwoBody(DriveSpyIterator& spies, const DriveConstraintTwoBodyIterator& constraints,
                     const DriveImpulseIterator& impulses, float h) {
    SpyRows(spies, constraints, impulses, lane::kDAng, lane::kDLin, h);
}

}  // namespace Qe::StasisSolver
