#pragma once
// What a skater may grab on to: the kind of object and its id. The spline records themselves
// belong to the grab queries' users.

#include <cstdint>

namespace Vyk::Physics {

enum eGrabbableObjectType : uint32_t {
    eGRABBABLE_INVALID = 0,
    eGRABBABLE_VEHICLE = 1,
    eGRABBABLE_DYNAMIC = 2,
    eNUM_GRABBABLEOBJECTTYPES = 3,
};

struct GrabSplineDescriptor {
    eGrabbableObjectType mType = eGRABBABLE_INVALID;
    int32_t mObjectID = 0;
};

struct GrabSpline;
struct GrabSplineQueryBuffer;

}  // namespace Vyk::Physics

#include "ztmath/Vector.h"

namespace Vyk::Physics {

// The grab queries of movable objects and vehicles.
class iGrabSplineQueryManager {
public:
    virtual ~iGrabSplineQueryManager() = default;
    virtual void GrabSplineQuery(const zt::math::fpu::Vector3Template<float>& position, float radius,
                                 GrabSplineQueryBuffer& buffer) = 0;
    virtual bool GetVehicleGrabSpline(int objectID, GrabSpline& out) = 0;
    virtual bool GetObjectGrabSpline(int objectID, GrabSpline& out) = 0;
    virtual bool GetGrabSpline(GrabSplineDescriptor& descriptor, GrabSpline& out) = 0;
    virtual void UpdateGrabSpline(GrabSplineDescriptor& descriptor) = 0;
    virtual void ApplyForceToGrabSplineObject(GrabSplineDescriptor& descriptor,
                                              const zt::math::fpu::Vector3Template<float>& force) = 0;
    virtual void ApplyTorqueToGrabSplineObject(GrabSplineDescriptor& descriptor,
                                               const zt::math::fpu::Vector3Template<float>& torque) = 0;
};

}  // namespace Vyk::Physics
