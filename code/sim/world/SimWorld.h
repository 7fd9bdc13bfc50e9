#pragma once
// The physical world of the simulation: the physics world, the trajectory predictor, the skaters'
// physics objects, the grab-spline queries, the physics output, the inventory, the movable
// objects and the static collision built from the level's environment instances. One step runs
// the skaters' animation and physics in ten phases around one physics step. Main thread, inside
// the simulation's step and its message dispatch.
//
// Static collision: each mesh of an instance's collision model becomes one assembly of one
// static part on the mesh's volume (material all zero), kept in a vector of 128 in place that
// grows on the heap and inserted into the physics world's ground pool. The pool holds 50; the
// rest stay listed (they are released with their instance) but do not collide, reported once.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "code/sim/SessionMarker.h"
#include "code/sim/movableobjects/MovableObjects.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/QestlAllocator.h"
#include "interfaces/PhysicalWorldServices.h"
#include "physout/PhysOutSkaters.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace zt::physics {
struct Assembly;
}
namespace didarez {
struct tInstance;
}
namespace zt::core::arena {
struct Arena;
}
namespace DataSystem {
class DataMan;
}
namespace Anim {
class AnimManager;
}
namespace WorldPainter {
class LayerMan;
}
namespace Vyk::Challenge {
class cChallengeEventBroadcaster;
}
namespace Vyk::BE {
class PlayersBackEnd;
}
namespace Vyk::Physics {
class Jungle;
class Predictor;
class PhysicsOutput;
class PhysicalCollection;
class iGrabSplineQueryManager;
class IIsland;
}
class cVykAssetManager;

namespace Vyk {

class Actor;
class CommandManager;
class Inventory;
class SkaterManager;
class Simulation;

class SimWorld {
public:
    class Implementation;

    // What the world reaches of the simulation around it; any may be null.
    struct Services {
        const Simulation* simulation = nullptr;  // the game tick
        CommandManager* commands = nullptr;
        DataSystem::DataMan* dataMan = nullptr;  // the last frame number written
        Challenge::cChallengeEventBroadcaster* challengeBroadcaster = nullptr;
        WorldPainter::LayerMan* layers = nullptr;
        cVykAssetManager* assets = nullptr;
        BE::PlayersBackEnd* players = nullptr;  // the conditioners' scoring requests
    };

    SimWorld() = default;
    ~SimWorld();
    SimWorld(const SimWorld&) = delete;
    SimWorld& operator=(const SimWorld&) = delete;

    bool Init(SkaterManager* skaters, const Services& services);  // false when the world cannot be made
    void Purge();
    void Update();

    void AddSkater(Anim::AnimManager* anim, const CommandMatrix& where);  // player 0, made local
    // `arena` holds the instance.
    void AddAssembly(zt::core::arena::Arena* arena, const didarez::tInstance* instance);
    void RemoveAssembly(zt::core::arena::Arena* arena, const didarez::tInstance* instance);

    Physics::IIsland* GetIsland();
    Physics::Predictor* GetPredictor();
    Physics::iGrabSplineQueryManager* GetGrabSplineQueryManager();
    Actor* GetActor();
    MovableObjectsManager* GetMovableObjectsManager();
    Implementation* GetImplementation() const { return mImpl; }

private:
    Implementation* mImpl = nullptr;
};

class SimWorld::Implementation : public IPhysicalWorldServices, public INetworkGameQuery, public INetworkGameCollisionQuery {
public:
    static constexpr uint32_t kAssembliesInPlace = 128;

    explicit Implementation(const Services& services);
    ~Implementation() override;
    Implementation(const Implementation&) = delete;
    Implementation& operator=(const Implementation&) = delete;

    bool IsReady() const { return mJungle != nullptr; }
    void Init(SkaterManager* skaters);
    void Update();
    void AddAssembly(zt::core::arena::Arena* arena, const didarez::tInstance* instance);
    void RemoveAssembly(zt::core::arena::Arena* arena, const didarez::tInstance* instance);

    // IPhysicalWorldServices
    bool LineCollisionTestComprehensive(const WorldVector3& from, const WorldVector3& to,
                                        zt::collision::VolumeLineSegIntersectResult* result, uint32_t flags,
                                        float radius) const override;
    bool DoMovableLineTest(const WorldVector3& from, const WorldVector3& to, zt::collision::VolumeLineSegIntersectResult* result,
                           float radius) const override;
    bool DoMovableLineTest(const WorldVector3& from, const WorldVector3& to, float radius) const override;
    bool Add(Physics::IPhysical* physical) override;
    void Remove(Physics::IPhysical* physical) override;
    // INetworkGameQuery, INetworkGameCollisionQuery: never a network game, never a constraint.
    bool IsNetworkGame() const override { return false; }
    bool TestForNetworkGameCollisionConstraints(const WorldVector3&) const override { return true; }

    Physics::Jungle* GetJungle() const { return mJungle; }
    Physics::Predictor* GetPredictor() const { return mPredictor; }
    Physics::PhysicalCollection& GetPhysicalCollection() { return *mPhysicalCollection; }
    Physics::iGrabSplineQueryManager* GetGrabSplineQueryManager() const { return mGrabSplineQueryManager.get(); }
    Physics::PhysicsOutput* GetPhysicsOutput() const { return mPhysicsOutput; }
    MovableObjectsManager* GetMovableObjectsManager() { return &mMovableObjectsMan; }
    SkaterManager* GetSkaterManager() const { return mSkaterManager; }
    Inventory* GetInventory() const { return mInventory; }
    const SessionMarker& GetSessionMarker() const { return mSessionMarker; }
    uint32_t GetAssemblyCount() const { return uint32_t(mAssemblies.size()); }
    zt::physics::Assembly* GetAssembly(uint32_t i) const { return mAssemblies[i]; }
    uint32_t GetSteps() const { return mSteps; }

private:
    // The first 128 in place, the rest on the heap (physics category); order kept on removal.
    class AssemblyList {
    public:
        uint32_t size() const { return mCount; }
        zt::physics::Assembly* operator[](uint32_t i) const { return i < kAssembliesInPlace ? mInPlace[i] : mHeap[i - kAssembliesInPlace]; }
        void Reserve(uint32_t more);
        void PushBack(zt::physics::Assembly* assembly);
        void Erase(uint32_t i);

    private:
        zt::physics::Assembly*& At(uint32_t i) { return i < kAssembliesInPlace ? mInPlace[i] : mHeap[i - kAssembliesInPlace]; }
        std::array<zt::physics::Assembly*, kAssembliesInPlace> mInPlace{};
        std::vector<zt::physics::Assembly*, dizov::qestl_allocator<dizov::kMemCategory_Physics.mCatId, 0, zt::physics::Assembly*>> mHeap;
        uint32_t mCount = 0;
    };
    void ReleaseAssembly(zt::physics::Assembly* assembly);

    Services mServices;
    Physics::Jungle* mJungle = nullptr;
    Physics::Predictor* mPredictor = nullptr;
    std::unique_ptr<Physics::PhysicalCollection, void (*)(Physics::PhysicalCollection*)> mPhysicalCollection;
    std::unique_ptr<Physics::iGrabSplineQueryManager, void (*)(Physics::iGrabSplineQueryManager*)> mGrabSplineQueryManager;
    Physics::PhysicsOutput* mPhysicsOutput = nullptr;
    MovableObjectsManager mMovableObjectsMan;
    SkaterManager* mSkaterManager = nullptr;  // not owned; the simulation deletes it before the world
    SkaterManagerQueries mSkaterQueries{nullptr};  // what the output modules ask of mSkaterManager
    Inventory* mInventory = nullptr;
    Attrib::Gen::physics mAttributes;
    uint32_t mSessionMarkerSetTicks = 0;
    uint32_t mSessionMarkerUseTicks = 0;
    SessionMarker mSessionMarker;
    AssemblyList mAssemblies;
    bool mReportedGroundFull = false;
    bool mReportedPhysicalsFull = false;
    uint32_t mSteps = 0;
};

}  // namespace Vyk
