#pragma once
// Chooses, from the physics surface type under the board, the surface tuning collection and the
// wheel material the riding physics uses this step, and writes both into the processed input.

#include <array>
#include <cstdint>

#include "AttribSys/runtime/Key.h"
#include "phystypes/PhysicsStates.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "ztphysics_base/physics/Contact.h"

namespace Vyk::Physics {

struct ProcessedPhysIn;
class PhysOut;

// Collection keys of physics_surfaces: the default and the five rideable surfaces.
inline constexpr uint64_t kSurfaceDefaultKey = Attrib::StringToKey("default");
inline constexpr uint64_t kSurfaceSmoothKey = Attrib::StringToKey("smooth");
inline constexpr uint64_t kSurfaceRoughKey = Attrib::StringToKey("rough");
inline constexpr uint64_t kSurfaceSlowKey = Attrib::StringToKey("slow");
inline constexpr uint64_t kSurfaceSlipperyKey = Attrib::StringToKey("slippery");
inline constexpr uint64_t kSurfaceVerySlowKey = Attrib::StringToKey("veryslow");

class SurfacePhysics {
public:
    SurfacePhysics(const PhysOut* physOut, ProcessedPhysIn* processedPhysIn);

    void Update();  // from last step's surface in the output record (read before it is reset)
    void Dispatch(tPhysicsSurfaceType type);
    void SetInputParams(const Attrib::Gen::physics_surfaces* surface, zt::physics::Material* material);

    const Attrib::Gen::physics_surfaces& GetSurface(tPhysicsSurfaceType rideable) const;
    const zt::physics::Material& GetWheelMaterial(tPhysicsSurfaceType rideable) const;
    static uint32_t GetUnknownTypeCount();  // surface types outside 0-8 met so far (the first is reported)

private:
    static constexpr int kRideable = 5;  // smooth, rough, slow, slippery, very slow: types 1 to 5

    const PhysOut* mPhysOut;
    ProcessedPhysIn* mProcessedPhysIn;
    Attrib::Gen::physics_surfaces mAttribSurfaces;
    std::array<Attrib::Gen::physics_surfaces, kRideable> mAttribSurfacesByType;
    std::array<zt::physics::Material, kRideable> mWheelMaterialByType;
};

}  // namespace Vyk::Physics
