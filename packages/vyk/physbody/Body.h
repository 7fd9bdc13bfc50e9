#pragma once
// The base of every game-side physics body: a named assembly with the definition it was built
// from, the entity that owns it and the island it lives in. It owns its assembly's memory and,
// unless told otherwise, its definition and the part volumes.

#include <cstdint>

#include "phystypes/ContactInfo.h"
#include "ztcore/FastString.h"
#include "ztphysics_base/physics/Assembly.h"

namespace Vyk {
class Entity;
}

namespace Vyk::Physics {

class IIsland;

class Body {
public:
    struct CollisionInfo;

    explicit Body(const char* name);
    // Leaves the island first (a body still listed there would leave its assembly in the actor
    // pool and the simulation), then frees the assembly, the definition and its volumes as owned.
    virtual ~Body();
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    virtual bool IsDeterministic() const { return false; }
    virtual void GetContacts(const ContactInfoList&) {}
    virtual void OnPhantomCollision(const CollisionInfo&) {}
    virtual bool FilterPhantomCollision(const Body*) const { return false; }
    virtual bool IsOnGround() const { return false; }

    void RemoveFromIsland();
    zt::physics::Matrix44Affine GetPosition(uint32_t part) const;
    // Wakes the part first while the body is in an island.
    void SetPosition(const zt::physics::Matrix44Affine& transform, uint32_t part);
    // Per-step rates: the inertia record keeps drag × 60. Part -1 means every part.
    void SetLinearDrag(float drag, int part);
    void SetAngularDrag(float drag, int part);
    void SetDirty() {}

    // Blocks bodies have given back to the physics category, for leak and double-free checks.
    static uint64_t GetFreedBlocks() { return sFreedBlocks; }

    Util::FastString<30> mName;
    zt::physics::Assembly* mAssembly = nullptr;
    zt::physics::AssemblyDefinition* mAssemblyDefinition = nullptr;
    Vyk::Entity* mpOwner = nullptr;
    IIsland* mIsland = nullptr;
    uint32_t mID = 0;
    bool mRemainOnReset = false;
    bool mOwnsVolume = true;
    bool mOwnsAssemblyDefinition = true;

private:
    static void FreeBlock(void* block);
    static inline uint64_t sFreedBlocks = 0;
};

}  // namespace Vyk::Physics
