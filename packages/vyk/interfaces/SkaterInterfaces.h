#pragma once
// How the rest of the game sees skaters: an actor by its component interface ("IActor") and its
// query interface, the skater manager's lookups and the observers it tells when skaters come,
// go or the local one changes.

#include <cstdint>

#include "scaffold/UCOM.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {
class PhysOut;
}
namespace Vyk::Input {
class InputVYK;
}
namespace Vyk::Skater {
class BreadCrumbManager;
class GestureTrickMapping;
class SkaterAnimShared;
}  // namespace Vyk::Skater

namespace Vyk {

class Actor;

// Simulation flags of an entity; an update phase runs the entities sharing a bit with its flags.
enum SimulationFlags : uint32_t { FLAG_Invalid = 0, FLAG_Simulation = 1, FLAG_Visual = 2, FLAG_Both = 3 };

class IActor : public UCOM::IUnknown {
public:
    explicit IActor(UCOM::Object* owner) : UCOM::IUnknown(owner, &_IName) {}
    static const char* _IName() { return "IActor"; }

    ~IActor() override = default;
    virtual bool IsLocalPlayer() const = 0;
    virtual zt::math::fpu::Vector3Template<float> GetPosition() const = 0;
    virtual const Physics::PhysOut* GetPhysOut() const = 0;
};

class IActorQuery {
public:
    virtual ~IActorQuery() = default;
    virtual Input::InputVYK* GetInput() const = 0;
    virtual bool IsLocalPlayer() const = 0;
    virtual int32_t GetPlayerID() const = 0;
    virtual uint32_t GetFlags() const = 0;
    virtual const Skater::BreadCrumbManager* GetBreadCrumbSystem() const = 0;
    virtual Skater::BreadCrumbManager* GetBreadCrumbSystem() = 0;
    virtual void TeleportSomewhereAppropriate() = 0;
};

class ISkaterObserver {
public:
    virtual ~ISkaterObserver() = default;
    virtual void OnSkaterCreated(const Actor* actor) = 0;
    virtual void OnSkaterDestroyed(const Actor* actor) = 0;
    virtual void OnLocalSkaterChanged(const Actor* actor) = 0;  // null when no local skater is left
};

class ISkaterManager {
public:
    virtual ~ISkaterManager() = default;
    virtual uint32_t GetCount() const = 0;
    virtual Actor* GetActor(uint32_t position) = 0;  // list position; null past the list
    virtual const Actor* GetActor(uint32_t position) const = 0;
    virtual const Actor* GetLocal() const = 0;
    virtual const Actor* FindByIndex(int32_t playerIndex) const = 0;
    virtual Actor* FindByIndex(int32_t playerIndex) = 0;
    virtual int32_t GetLocalIndex() const = 0;
    virtual void SetLocalIndex(int32_t playerIndex) = 0;
    virtual bool IsInAnOnlineGame() const = 0;
    virtual Skater::GestureTrickMapping& GetGestureTrickMapping() = 0;
    virtual Skater::SkaterAnimShared& GetSkaterAnimShared() = 0;
};

}  // namespace Vyk
