#pragma once
// One skater in the world. It owns what makes a skater move (input listener, action and motion
// graphs, animation, the record handed to the physics each step, the physics, the breadcrumb
// trail) and runs their per-step phases for the skater manager; cameras, triggers, scripts and
// breadcrumbs query it through the interfaces below. Simulation task only.
//
// A default-constructed actor is bare: it owns none of those parts, every phase finds nothing to
// run, and tests hand it the physics output record it reports (SetPhysicsOutput).

#include <cstdint>
#include <cstring>

#include "entitytypes/Entity.h"
#include "interfaces/SkaterInterfaces.h"
#include "phystypes/ICollidable.h"
#include "skater/FootForward.h"
#include "skater/SkaterAnim.h"
#include "trigger/TriggerTester.h"
#include "ztmath/Matrix.h"

namespace Vyk::Physics {
struct Init_IPhysical;
class PhysOut;
class IIsland;
class IPhysical;
struct AnimOutPhysIn;
struct ExternalPlayerReset;
struct ExternalPlayerImpulse;
struct AIPhysicsInput;
}  // namespace Vyk::Physics
namespace Vyk::Skater {
class ActionGraphInputListener;
class IActionGraphInputListener;
class SkaterMotionGraph;
class BreadCrumbManager;
}  // namespace Vyk::Skater

namespace Vyk {

class ActionGraph;
class IPhysicalWorldServices;
class INetworkGameQuery;
class INetworkGameCollisionQuery;
class ISkaterManager;
class Simulation;

class Actor;

// What makes and ends an actor's physics object from what the actor gathered for it (the world,
// the rig, its services). Without one the actor makes the skater physics controller. A maker lets
// several actors share one world (it holds one skater's bodies) and lets tests watch the phases.
class IActorPhysicsMaker {
public:
    virtual Physics::IPhysical* MakePhysical(Actor& actor, const Physics::Init_IPhysical& init,
                                             const zt::math::fpu::Matrix44AffineTemplate<float>& spawn,
                                             int32_t hatType) = 0;
    virtual void DestroyPhysical(Physics::IPhysical* physical) = 0;

protected:
    ~IActorPhysicsMaker() = default;
};

// The animation side as the physics sees it: the rig the ragdoll is built over, once, and each
// step's animation record. Without one the actor reads the rig from its "Skater" playback data
// and fills the record from its own animation.
class IActorAnimationSource {
public:
    // Writes the hierarchy, the "phys_Tpose" chunk with its readable size and the model-space
    // bind pose into `init` (each may stay null: the physics then goes without a body).
    virtual void GetRig(Physics::Init_IPhysical& init) const = 0;
    // This step's poses (as many bones as the record holds), time step and attributes.
    virtual void GetPhysUpdateData(Physics::AnimOutPhysIn& record, float seconds) = 0;

protected:
    ~IActorAnimationSource() = default;
};

// Where an actor finds the rest of the simulation; any may be null (its parts then go without).
struct ActorServices {
    IPhysicalWorldServices* mPhysicalWorld = nullptr;
    INetworkGameQuery* mNetworkGame = nullptr;
    INetworkGameCollisionQuery* mNetworkGameCollision = nullptr;
    const ISkaterManager* mSkaters = nullptr;  // answers which player is local
    const Simulation* mSimulation = nullptr;    // graph cache, playback data, cameras, locations
    IActorPhysicsMaker* mPhysicsMaker = nullptr;      // the controller when null
    IActorAnimationSource* mAnimationSource = nullptr;  // the actor's own animation when null
};

// The profile's character choices for a player: stance (default GOOFY), gesture set (default
// ROCK; a stored choice other than 0-2 leaves it) and hat (default 0, none). Returns a null name.
const char* GetCACSettings(int32_t player, Skater::eStance& stance, Skater::eGestureSet& gestures, int32_t& hat);

class Actor : public Entity, public ICollidable, public IActor, public cTriggerTester, public IActorQuery {
public:
    using Vector3 = Entity::Vector3;
    using Matrix = Entity::Matrix;

    static constexpr float kFadeSeconds = 1.0f;

    Actor();  // bare
    Actor(const Matrix& spawn, int32_t playerId, uint32_t flags, const ActorServices& services);
    ~Actor() override;
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    // Entity
    void Reload() override;  // the animation again from the "Skater" playback data, GOOFY, ROCK
    Vector3 GetPosition() const override { return GetTransform().wAxis; }
    Vector3 GetVelocity() const override;  // damped centre-of-mass velocity
    Matrix GetTransform() const override;  // the board's, from the physics output
    void SetTransform(const Matrix& transform) override;  // counts, then teleports
    int32_t GetRandomInt() override;
    int32_t GetPlayerID() const override { return mPlayerID; }
    Input::InputVYK* GetInput() const override;  // this player's simulation input, or null
    void GetSyncLog(SyncLog&) const override {}
    uint32_t GetFlags() const override { return mFlags; }
    bool IsLocalPlayer() const override;
    void DebugDraw() override {}

    // The actor's own
    virtual void Teleport(const Matrix& transform);  // reaches the physics once, at the next SetUpPhysics
    void TeleportSomewhereAppropriate() override;    // to the breadcrumbs' suggestion
    void OnEntityCollision(const Physics::ContactInfo&) override {}  // collisions are not handled
    const Physics::PhysOut* GetPhysOut() const override;
    const Skater::BreadCrumbManager* GetBreadCrumbSystem() const override { return mpBreadCrumbs; }
    Skater::BreadCrumbManager* GetBreadCrumbSystem() override { return mpBreadCrumbs; }
    bool IsValid() const override { return (GetFlags() & FLAG_Simulation) != 0; }
    int GetID() const override { return mPlayerID; }
    Vector3 GetBasePosition() const override;  // deck position
    Vector3 GetTopPosition() const override;   // head position
    Vector3 GetCentreOfMass() const override;

    Matrix GetEffectiveTransform() const;
    // The effective transform raised 0.2; above 0.5 m/s of deck speed, turned to face along it
    // with the world's up unless the motion is nearly vertical.
    virtual Matrix CalcRespawnTransform() const;
    Skater::eStance GetNaturalStance() const;
    virtual Skater::FootForward GetFootForwardWithFakie() const;
    void SpawnFootForwardStance(Skater::FootForward foot);
    void PreventManualRespawn() { mPreventManualRespawn = true; }  // for the next physics setup
    bool IsManualRespawnPrevented() const { return mPreventManualRespawn; }

    // The per-step phases, in the skater manager's order.
    void GenerateActionGraphIntents();
    void SetUpAnimation(float seconds);
    void DispatchBodyAnim(float seconds);
    void SetUpPhysics(float seconds);
    void PostPhysicsUpdate();

    // Requests of the player commands.
    void SetManualWipeOut() { mManualWipeOut = true; }
    void SetForceBrake(bool on) { mForceBrake = on; }

    // The listener that fills the action graph's intents each step: the actor's own, unless another
    // is put in its place (a scripted input, say; not owned); null puts the actor's own back.
    void SetInputListener(Skater::IActionGraphInputListener* listener);
    Skater::IActionGraphInputListener* GetInputListener() const;
    static int32_t GetLiveCount();  // actors that exist now
    // The actor's own listener (not one set in its place); null when it could not be made.
    Skater::ActionGraphInputListener* GetOwnInputListener() const { return mInputListener; }

    // For the skater manager and tests.
    const Physics::PhysOut* GetPhysicsOutput() const { return GetPhysOut(); }
    void SetPhysicsOutput(const Physics::PhysOut* out) { mPhysOut = out; }  // a bare actor's
    const Physics::IIsland* GetPhysicsIsland() const { return mIsland; }
    void SetPhysicsIsland(const Physics::IIsland* island) { mIsland = island; }
    Physics::IPhysical* GetPhysical() const { return mPhysical; }
    Skater::SkaterAnim* GetSkaterAnim() const { return mSkaterAnim; }
    Skater::SkaterMotionGraph* GetMotionGraph() const { return mMotionGraph; }
    ActionGraph* GetActionGraph() const { return mActionGraph; }
    Physics::AnimOutPhysIn* GetAnimOutPhysIn() const { return mAnimOutPhysIn; }
    const void* GetAIController() const { return mAIController; }
    void SetAIController(void* controller) { mAIController = controller; }  // non-null: computer-controlled
    uint32_t GetSetTransformCount() const { return mSetTransformCount; }
    uint32_t GetTeleportCount() const { return mTeleportCount; }
    float GetTimeSinceFadeInStarted() const { return mTimeSinceFadeInStarted; }
    Skater::FootForward GetLastSetFootForward() const { return mLastSetFootForward; }
    bool IsManualWipeOut() const { return mManualWipeOut; }
    bool IsForceBraking() const { return mForceBrake; }
    bool IsExternalPlayerResetActive() const { return mExternalPlayerResetActive; }

    // Interfaces registered by name for the parts that find each other so (exact spelling). At
    // most kMaxInterfaces names: a further one is refused (false); a known name is replaced.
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

protected:
    int32_t mPlayerID = -1;

private:
    struct tInterface {
        const char* mName;
        void* mObject;
    };

    void UpdateSkaterOpacity(float seconds);

    uint32_t mFlags = FLAG_Invalid;
    ActorServices mServices;
    Skater::ActionGraphInputListener* mInputListener = nullptr;
    Skater::IActionGraphInputListener* mInputInPlace = nullptr;  // in place of mInputListener
    ActionGraph* mActionGraph = nullptr;
    Skater::SkaterMotionGraph* mMotionGraph = nullptr;
    Skater::SkaterAnim* mSkaterAnim = nullptr;
    Physics::IPhysical* mPhysical = nullptr;
    Physics::AnimOutPhysIn* mAnimOutPhysIn = nullptr;
    Skater::BreadCrumbManager* mpBreadCrumbs = nullptr;
    void* mAIController = nullptr;
    Physics::ExternalPlayerReset* mExternalPlayerReset = nullptr;
    uint32_t mSetTransformCount = 0;
    uint32_t mTeleportCount = 0;
    float mTimeSinceFadeInStarted = 0.0f;
    float mTimeSinceFadeOutStarted = 3.4028235e38f;
    Skater::FootForward mLastSetFootForward = Skater::FOOTFORWARD_RIGHT;
    bool mManualWipeOut = false;
    bool mLivingWorldImpulseActive = false;
    bool mExternalPlayerResetActive = false;
    bool mPreventManualRespawn = false;
    bool mAIPhysicsInputActive = false;
    bool mForceBrake = false;

    const Physics::PhysOut* mPhysOut = nullptr;  // a bare actor's
    const Physics::IIsland* mIsland = nullptr;
    tInterface mInterfaces[kMaxInterfaces] = {};
    uint32_t mNumInterfaces = 0;
};

}  // namespace Vyk
