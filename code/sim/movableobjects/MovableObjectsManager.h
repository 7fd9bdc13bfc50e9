#pragma once
// The world's movable objects as the game sees them: they come and go with their level arenas,
// the object under the pointer rolls over, an unlocked one can be selected, and the selected one
// moves or turns only to places its collision manager accepts. Every object can be put back where
// it was loaded; the objects' places are recorded in each simulation frame and handed to save data
// and cutscenes as plain lists. Without Init every operation does nothing and answers none,
// false, identity or zero. Main thread.

#include <cstdint>
#include <span>

#include "code/sim/movableobjects/MovableObjectData.h"
#include "ztmath/Matrix.h"

class cVykAssetManager;
namespace didarez {
struct tDMO;
}
namespace zt::core::arena {
struct Arena;
}
namespace WorldPainter {
class LayerMan;
}
namespace DataSystem {
class DataProvider;
}
namespace Vyk::Physics {
class Jungle;
}

namespace Vyk {

class MovableObjectsCollisionManager;

class MovableObjectsManager {
public:
    class Implementation;
    using Matrix44Affine = zt::math::fpu::Matrix44AffineTemplate<float>;
    using Vector3 = zt::math::fpu::Vector3Template<float>;
    static constexpr uint32_t kMaxObjects = 32;

    MovableObjectsManager() = default;
    ~MovableObjectsManager() { Purge(); }
    MovableObjectsManager(const MovableObjectsManager&) = delete;
    MovableObjectsManager& operator=(const MovableObjectsManager&) = delete;

    void Init(Physics::Jungle* world, WorldPainter::LayerMan* layers, cVykAssetManager* assets);
    void Purge();
    // `arena` holds the DMO and its placed instance. Its id, or kNoMovableObject when refused.
    uint64_t AddObject(const didarez::tDMO* object, zt::core::arena::Arena* arena);
    void RemoveObject(const didarez::tDMO* object);

    bool IsInTeleportMode() const;
    Vector3 GetTeleportPosition() const;
    bool IsTeleportPositionValid() const;
    uint64_t GetSelectedObject() const;   // kNoMovableObject: none
    uint64_t GetRollOverObject() const;   // kNoMovableObject: none
    void SetSelectedObject(uint64_t id);  // the input manager clears both when its mode ends
    void SetRollOverObject(uint64_t id);
    uint64_t GetObjectInRadius(const Vector3& position, float radius) const;
    void RollOverNearestObject(const Vector3& position, float radius);
    void SelectObjectInRadius(const Vector3& position, float radius);  // unlocked objects only
    bool IsObjectUnlocked() const;  // the selected object
    bool IsObjectUnlocked(uint64_t id) const;
    bool SetSelectedObjectTransform(const Matrix44Affine& target);  // turns it in place; false when refused
    Matrix44Affine GetSelectedObjectTransform() const;
    bool MoveSelectedObject(const Vector3& offset);  // false when refused
    Vector3 GetSelectedObjectPosition() const;
    void ResetAllObjects();  // every object back at its as-loaded transform, untested
    static uint32_t GetMaxNumMovableObjects() { return kMaxObjects; }

    void Serialize(DataSystem::DataProvider& provider) const;  // this frame's record
    void Serialize(MovableObjectDataList& list) const;         // current transforms
    void SerializeNIS(MovableObjectDataList& list) const;      // as-loaded transforms
    void Deserialize(std::span<const MovableObjectData> list);
    void DebugDraw() {}

    uint32_t GetObjectCount() const;
    MovableObjectsCollisionManager* GetCollisionManager() const;  // null without Init

private:
    Implementation* mImpl = nullptr;
};

}  // namespace Vyk
