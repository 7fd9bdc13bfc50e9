#pragma once
// One skater in the world. The actor's listener, graphs, animation and physics come with the
// skater entity; until then an actor is its player index, its place, its velocity, the physics
// output record it is given and the interfaces registered on it by name, and as a trigger tester
// a standing figure 1.8 tall along its up axis with its centre of mass at 1.

#include <cstdint>
#include <cstring>

#include "skater/FootForward.h"
#include "trigger/TriggerTester.h"
#include "ztmath/Matrix.h"

namespace Vyk::Physics {
class PhysOut;
class IIsland;
}

namespace Vyk {

class Entity {
public:
    virtual ~Entity() = default;
};

class Actor : public Entity, public cTriggerTester {
public:
    using Vector3 = zt::math::fpu::Vector3Template<float>;
    using Matrix = zt::math::fpu::Matrix44AffineTemplate<float>;

    int32_t GetPlayerIndex() const { return mPlayerIndex; }
    const Vector3& GetPosition() const { return mTransform.wAxis; }
    const Vector3& GetVelocity() const { return mVelocity; }

    // The skater physics' output of the last step; null before the physics exists.
    const Physics::PhysOut* GetPhysicsOutput() const { return mPhysOut; }
    void SetPhysicsOutput(const Physics::PhysOut* out) { mPhysOut = out; }

    // Where a respawn would put the skater now, and its foot forward counting fakie; until the
    // skater entity these are the actor's transform and a foot that is set.
    virtual Matrix CalcRespawnTransform() const { return mTransform; }
    virtual Skater::FootForward GetFootForwardWithFakie() const { return mFootForward; }
    // The physics island the actor's body lives in; null before the physics exists.
    const Physics::IIsland* GetPhysicsIsland() const { return mIsland; }
    void SetPhysicsIsland(const Physics::IIsland* island) { mIsland = island; }

    // The interface registered under the name (exact spelling); null when none is. At most
    // kMaxInterfaces names: a further one is refused (false); a known name is replaced.
    static constexpr uint32_t kMaxInterfaces = 4;
    bool AddInterface(const char* name, void* object) {
        if (!name) return false;
        for (uint32_t i = 0; i < mNumInterfaces; ++i) {
            if (std::strcmp(mInterfaces[i].mName, name) != 0) continue;
            mInterfaces[i].mObject = object;
            return true;
        }
        if (mNumInterfaces >= kMaxInterfaces) return false;
        mInterfaces[mNumInterfaces++] = {name, object};
        return true;
    }
    template <typename T> T* FindInterface(const char* name) const {
        for (uint32_t i = 0; name && i < mNumInterfaces; ++i) {
            if (std::strcmp(mInterfaces[i].mName, name) == 0) return static_cast<T*>(mInterfaces[i].mObject);
        }
        return nullptr;
    }
    // cTriggerTester
    bool IsValid() const override { return mPlayerIndex >= 0; }
    int GetID() const override { return mPlayerIndex; }
    Vector3 GetBasePosition() const override { return mTransform.wAxis; }
    Vector3 GetTopPosition() const override { return mTransform.wAxis + mTransform.yAxis * 1.8f; }
    Vector3 GetCentreOfMass() const override { return mTransform.wAxis + mTransform.yAxis; }

    int32_t mPlayerIndex = -1;
    Matrix mTransform{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    Vector3 mVelocity{0, 0, 0};
    Skater::FootForward mFootForward = Skater::FOOTFORWARD_RIGHT;

private:
    struct tInterface {
        const char* mName;
        void* mObject;
    };
    const Physics::PhysOut* mPhysOut = nullptr;
    const Physics::IIsland* mIsland = nullptr;
    tInterface mInterfaces[kMaxInterfaces] = {};
    uint32_t mNumInterfaces = 0;
};

}  // namespace Vyk
