#include "physdata/Trajectory.h"

#include <cmath>

namespace Vyk::Physics {

namespace {

// Below this |N·G| the quadratic term is treated as absent rather than divided by.
constexpr float kParallelPlaneBound = 1e-6f;

TrajVec3 Zero() { return {0.0f, 0.0f, 0.0f}; }

}  // namespace

void tTrajectory::Reset() {
    m_p0 = Zero();
    m_v0 = Zero();
    m_g = Zero();
    m_T = -1.0f;
}

void tTrajectory::InitializeTrajectory(const TrajVec3& p0, const TrajVec3& v0, const TrajVec3& g, float T,
                                       int framesToShift) {
    m_p0 = p0;
    m_v0 = v0;
    m_g = g;
    m_T = T;
    ShiftTrajectoryByIndex(framesToShift);
}

TrajVec3 tTrajectory::GetPositionAtT(float t) const {
    const float s = t > 0.0f ? 1.0f : -1.0f;
    return m_p0 + m_v0 * t + m_g * (0.5f * s * t * t);
}

TrajVec3 tTrajectory::GetVelocityNFramesFromStart(int frames) const {
    return m_v0 + m_g * (float(frames) * kTrajectoryFrameTime);
}

void tTrajectory::ShiftTrajectoryByIndex(int frames) {
    const float t = float(frames) * kTrajectoryFrameTime;
    m_p0 = GetPositionAtT(t);
    m_v0 = m_v0 + m_g * t;
}

int tTrajectory::GetIndexAtTime(float t) const { return int(t / kTrajectoryFrameTime); }

float tTrajectory::_GetTimeAtHighestPos() const {
    if (m_v0.y < 0.0f || !(m_g.y < 0.0f)) return 0.0f;
    return m_v0.y / -m_g.y;
}

TrajVec3 tTrajectory::_GetHeighestPosition(float& timeOut) const {
    timeOut = _GetTimeAtHighestPos();
    if (timeOut == 0.0f) return m_p0;
    return GetPositionAtT(timeOut);
}

float tTrajectory::Get_dTWithErrorR(float error) const {
    if (!(error > 0.0f) || !(m_g.y < 0.0f) || !std::isfinite(error)) return m_T;
    return std::sqrt(-8.0f * error / m_g.y);
}

void tTrajectory::AdjustTrajectory(int frames, const TrajVec3& displacement, float maxSpeed) {
    if (frames <= 0) return;
    TrajVec3 dv = displacement / (float(frames) * kTrajectoryFrameTime);
    const float lengthSquared = zt::math::fpu::MagnitudeSquared(dv);
    if (lengthSquared > maxSpeed * maxSpeed) dv = dv * (maxSpeed / std::sqrt(lengthSquared));
    m_v0 += dv;
}

void tTrajectory::AdjustTrajectory(const TrajVec3& startOffset, int frames, const TrajVec3& targetDisplacement,
                                   float maxSpeed) {
    if (frames <= 0) return;
    m_p0 += startOffset;
    AdjustTrajectory(frames, targetDisplacement - startOffset, maxSpeed);
}

void tTrajectory::_TrajectoryPlaneIntersection(const TrajVec3& planePoint, const TrajVec3& planeNormal, int& count,
                                               TrajVec3& pos1, TrajVec3& pos2, float& t1, float& t2) const {
    using zt::math::fpu::Dot;
    const TrajVec3 halfG = m_g * 0.5f;
    const float a = Dot(planeNormal, halfG);
    const float b = Dot(planeNormal, m_v0);
    const float c = Dot(planeNormal, m_p0) - Dot(planeNormal, planePoint);
    auto at = [&](float t) { return halfG * (t * t) + m_v0 * t + m_p0; };

    if (std::fabs(a) < kParallelPlaneBound) {
        if (b == 0.0f) {
            count = 0;
            return;
        }
        count = 1;
        t1 = -c / b;
        pos1 = at(t1);
        return;
    }
    const float d = b * b - 4.0f * a * c;
    if (d < 0.0f) {
        count = 0;
        return;
    }
    if (d == 0.0f) {
        count = 1;
        t1 = -b / (2.0f * a);
        pos1 = at(t1);
        return;
    }
    const float root = std::sqrt(d);
    count = 2;
    t1 = (-b + root) / (2.0f * a);
    t2 = (-b - root) / (2.0f * a);
    pos1 = at(t1);
    pos2 = at(t2);
}

bool tTrajectory::CalcGreatestTimeToIntersectPlane(const TrajVec3& planePoint, const TrajVec3& planeNormal,
                                                   float& timeOut) const {
    int count = 0;
    TrajVec3 pos1 = Zero(), pos2 = Zero();
    float t1 = 0.0f, t2 = 0.0f;
    _TrajectoryPlaneIntersection(planePoint, planeNormal, count, pos1, pos2, t1, t2);
    if (count == 1) {
        timeOut = t1;
        return t1 > 0.0f;
    }
    if (count == 2) {
        timeOut = t1 > t2 ? t1 : t2;
        return true;
    }
    return false;
}

}  // namespace Vyk::Physics
