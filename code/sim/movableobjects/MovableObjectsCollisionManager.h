#pragma once
// The movable objects' collision: each object's collision meshes are static-body assemblies in
// the physics world's ground pool, marked as movable by their user data, and its grind splines
// follow it. Places are tested before an object moves or turns there: the world painter's object
// layer must allow every corner of the object's box and match the paint under its position, the
// object must touch neither the ground geometry nor a skater, and after a move no movable object
// may lie under another. The as-loaded transforms are kept so that every object can be put back.
//
// At most 32 objects, each of at most 8 collision meshes (further ones are refused, reported
// once). All of an object's assemblies are tracked and go with it; the last mesh's assembly is
// the one `GetAssemblyPtr` answers. An object is named by the id of its DMO, which the asset
// registry maps back to the DMO. Main thread.

#include <array>
#include <cstdint>
#include <span>

#include "code/sim/movableobjects/MovableObjectData.h"
#include "ztmath/Matrix.h"

class cVykAssetManager;
namespace didarez {
struct tDMO;
struct tInstance;
}
namespace zt::core::arena {
struct Arena;
}
namespace zt::collision {
struct Volume;
}
namespace zt::physics {
struct Assembly;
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

class MovableObjectsCollisionManager {
public:
    class Implementation;
    using Matrix44Affine = zt::math::fpu::Matrix44AffineTemplate<float>;
    using Vector3 = zt::math::fpu::Vector3Template<float>;

    MovableObjectsCollisionManager() = default;
    ~MovableObjectsCollisionManager() { Purge(); }
    MovableObjectsCollisionManager(const MovableObjectsCollisionManager&) = delete;
    MovableObjectsCollisionManager& operator=(const MovableObjectsCollisionManager&) = delete;

    bool Init(Physics::Jungle* world, WorldPainter::LayerMan* layers, cVykAssetManager* assets);  // false without memory
    void Purge();
    // `arena` holds the DMO and its placed instance. Its id, or kNoMovableObject when refused.
    uint64_t AddObject(const didarez::tDMO* object, zt::core::arena::Arena* arena);
    void RemoveObject(const didarez::tDMO* object);
    bool SetObjectTransform(uint64_t id, const Matrix44Affine& target);  // turns in place; false when refused
    bool MoveObject(uint64_t id, const Vector3& offset);                // false when refused
    Implementation* GetImplementation() const { return mImpl; }

private:
    Implementation* mImpl = nullptr;
};

class MovableObjectsCollisionManager::Implementation {
public:
    static constexpr uint32_t kMaxObjects = 32;
    static constexpr uint32_t kMaxMeshesPerObject = 8;

    Implementation(Physics::Jungle* world, WorldPainter::LayerMan* layers, cVykAssetManager* assets);
    ~Implementation() { Purge(); }
    Implementation(const Implementation&) = delete;
    Implementation& operator=(const Implementation&) = delete;

    uint64_t AddObject(const didarez::tDMO* object, zt::core::arena::Arena* arena);
    void RemoveObject(const didarez::tDMO* object);
    bool SetObjectTransform(uint64_t id, const Matrix44Affine& target);
    bool MoveObject(uint64_t id, const Vector3& offset);
    void Purge();  // every assembly out of the pool and released; nothing kept

    uint64_t GetObjectGUIDInRadius(const Vector3& position, float radius) const;  // kNoMovableObject: none
    Vector3 GetObjectCentre(uint64_t id) const;    // of the first volume's box; zero without one
    Vector3 GetObjectPosition(uint64_t id) const;  // the first volume's translation; zero without one
    Matrix44Affine GetObjectRelativeTransform(uint64_t id) const;  // identity without a volume
    zt::physics::Assembly* GetAssemblyPtr(uint64_t id) const;      // the last mesh's, or null
    const didarez::tDMO* GetDMO(uint64_t id) const;                // the registry's DMO of a tracked id
    uint32_t GetObjectCount() const { return mNumObjects; }
    uint32_t GetAssemblyCount(uint64_t id) const;

    void SetTransform(uint64_t id, const Matrix44Affine& transform);  // every mesh volume; no test
    bool DoCollisionTest(uint64_t id, const Matrix44Affine& candidate);    // true when the place is free
    bool DoWorldPainterTest(uint64_t id, const Matrix44Affine& candidate); // true when the paint allows it
    bool TestPosition(uint64_t id, const Matrix44Affine& candidate);       // painter, then collision
    bool TestSkaterCollision(const zt::collision::Volume& volume) const;   // a skater inside its box

    void Serialize(DataSystem::DataProvider& provider) const;  // the frame record
    void Serialize(MovableObjectDataList& list) const;         // current transforms, in map order
    void SerializeNIS(MovableObjectDataList& list) const;      // as-loaded transforms, in add order
    void Deserialize(std::span<const MovableObjectData> list);  // places known objects; no test
    std::span<const MovableObjectData> GetObjectCollection() const { return {mObjectCollection.data(), mNumCollected}; }

private:
    struct tObject {
        const didarez::tDMO* mDMO = nullptr;
        didarez::tInstance* mInstance = nullptr;
        zt::core::arena::Arena* mArena = nullptr;  // holds the instance
        std::array<zt::physics::Assembly*, kMaxMeshesPerObject> mAssemblies{};
        uint32_t mNumAssemblies = 0;
    };

    tObject* FindDMO(const didarez::tDMO* object);
    const tObject* Find(uint64_t id) const;
    tObject* Find(uint64_t id) { return const_cast<tObject*>(static_cast<const Implementation*>(this)->Find(id)); }
    static zt::collision::Volume* FirstVolume(const tObject& o);
    void PlaceVolumes(const tObject& o, const Matrix44Affine& transform) const;
    void TakeOut(const tObject& o) const;
    void PutBack(const tObject& o);
    void Release(tObject& o);
    void EraseCollected(uint64_t id);

    Physics::Jungle* mJungle;         // not owned
    WorldPainter::LayerMan* mLayerMan;  // not owned; null: nothing is painted
    cVykAssetManager* mAssets;        // not owned
    std::array<tObject, kMaxObjects> mAssemblies{};  // in add order
    uint32_t mNumObjects = 0;
    std::array<MovableObjectData, kMaxObjects> mObjectCollection{};  // as loaded, in add order
    uint32_t mNumCollected = 0;
    bool mReportedFull = false;
    bool mReportedMeshes = false;
    bool mReportedPoolFull = false;
};

}  // namespace Vyk
