#pragma once
// The sim world's grab queries. No object in this game offers a grab spline, so every lookup
// answers that none exists.

#include "phystypes/GrabSpline.h"

namespace Vyk::Physics {

class GrabSplineQueryManager : public iGrabSplineQueryManager {
public:
    using Vector3 = zt::math::fpu::Vector3Template<float>;

    void GrabSplineQuery(const Vector3&, float, GrabSplineQueryBuffer&) override {}
    bool GetVehicleGrabSpline(int, GrabSpline&) override { return false; }
    bool GetObjectGrabSpline(int, GrabSpline&) override { return false; }
    // By the descriptor's type: vehicles and dynamic objects have their own lookups.
    bool GetGrabSpline(GrabSplineDescriptor& descriptor, GrabSpline& out) override;
    void UpdateGrabSpline(GrabSplineDescriptor&) override {}
    void ApplyForceToGrabSplineObject(GrabSplineDescriptor&, const Vector3&) override {}
    void ApplyTorqueToGrabSplineObject(GrabSplineDescriptor&, const Vector3&) override {}
};

}  // namespace Vyk::Physics
