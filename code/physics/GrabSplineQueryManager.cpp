#include "code/physics/GrabSplineQueryManager.h"

namespace Vyk::Physics {

bool GrabSplineQueryManager::GetGrabSpline(GrabSplineDescriptor& descriptor, GrabSpline& out) {
    switch (descriptor.mType) {
    case eGRABBABLE_VEHICLE: return GetVehicleGrabSpline(descriptor.mObjectID, out);
    case eGRABBABLE_DYNAMIC: return GetObjectGrabSpline(descriptor.mObjectID, out);
    default: return false;
    }
}

}  // namespace Vyk::Physics
