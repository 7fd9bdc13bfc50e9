#include "physsystems/SurfacePhysics.h"

#include "platform/os/OSReport.h"
#include "physdata/ProcessedPhysIn.h"
#include "physout/PhysOut.h"

namespace Vyk::Physics {

namespace {

constexpr uint64_t kWheelsDefaultKey = Attrib::StringToKey("default");
constexpr std::array<uint64_t, 5> kSurfaceKeys = {kSurfaceSmoothKey, kSurfaceRoughKey, kSurfaceSlowKey,
                                                  kSurfaceSlipperyKey, kSurfaceVerySlowKey};

// The surface each physics surface type rides as: unrideable rides as slow; undefined, do-not-align
// and stairs as smooth.
constexpr std::array<tPhysicsSurfaceType, 9> kRidesAs = {
    ePhysicsSurfaceType_Smooth,   ePhysicsSurfaceType_Smooth, ePhysicsSurfaceType_Rough,
    ePhysicsSurfaceType_Slow,     ePhysicsSurfaceType_Slippery, ePhysicsSurfaceType_VerySlow,
    ePhysicsSurfaceType_Slow,     ePhysicsSurfaceType_Smooth, ePhysicsSurfaceType_Smooth,
};

uint32_t gUnknownTypeCount = 0;

}  // namespace

SurfacePhysics::SurfacePhysics(const PhysOut* physOut, ProcessedPhysIn* processedPhysIn)
    : mPhysOut(physOut), mProcessedPhysIn(processedPhysIn), mAttribSurfaces(kSurfaceDefaultKey, 0),
      mAttribSurfacesByType{Attrib::Gen::physics_surfaces(kSurfaceKeys[0], 0),
                            Attrib::Gen::physics_surfaces(kSurfaceKeys[1], 0),
                            Attrib::Gen::physics_surfaces(kSurfaceKeys[2], 0),
                            Attrib::Gen::physics_surfaces(kSurfaceKeys[3], 0),
                            Attrib::Gen::physics_surfaces(kSurfaceKeys[4], 0)} {
    const Attrib::Gen::physicswheels wheels(kWheelsDefaultKey, 0);
    for (int i = 0; i < kRideable; ++i) {
        const Attrib::Gen::physics_surfaces& s = mAttribSurfacesByType[i];
        mWheelMaterialByType[i] =
            zt::physics::Material(s.SurfaceWheelStaticFriction(), s.SurfaceWheelDynamicFriction(), wheels.WheelRestitution());
    }
}

void SurfacePhysics::Update() { Dispatch(mPhysOut->mCollision->mPhysicsSurfaceType); }

void SurfacePhysics::Dispatch(tPhysicsSurfaceType type) {
    const uint32_t index = uint32_t(type);
    tPhysicsSurfaceType ridden = ePhysicsSurfaceType_Smooth;
    if (index < kRidesAs.size()) {
        ridden = kRidesAs[index];
    } else if (gUnknownTypeCount++ == 0) {
        // Collision data can carry any 5-bit value; it rides as smooth and is reported once.
        OSReport("surface physics: physics surface type %u is unknown; riding it as smooth\n", index);
    }
    const int slot = int(ridden) - int(ePhysicsSurfaceType_Smooth);
    mProcessedPhysIn->mPhysicsSurfaceType = ridden;
    SetInputParams(&mAttribSurfacesByType[slot], &mWheelMaterialByType[slot]);
}

void SurfacePhysics::SetInputParams(const Attrib::Gen::physics_surfaces* surface, zt::physics::Material* material) {
    mProcessedPhysIn->mSurfacePhysicsCollection = surface;
    mProcessedPhysIn->mSurfacePhysicsWheelMaterial = material;
}

const Attrib::Gen::physics_surfaces& SurfacePhysics::GetSurface(tPhysicsSurfaceType rideable) const {
    return mAttribSurfacesByType[int(rideable) - int(ePhysicsSurfaceType_Smooth)];
}

const zt::physics::Material& SurfacePhysics::GetWheelMaterial(tPhysicsSurfaceType rideable) const {
    return mWheelMaterialByType[int(rideable) - int(ePhysicsSurfaceType_Smooth)];
}

uint32_t SurfacePhysics::GetUnknownTypeCount() { return gUnknownTypeCount; }

}  // namespace Vyk::Physics
