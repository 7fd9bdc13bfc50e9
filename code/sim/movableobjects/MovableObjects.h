#pragma once
// The movable-object mode: the player pauses the skater and rearranges the level's movable
// objects with the Remote's pointer, dragging an object over the ground or twisting the Remote to
// turn it. The simulation owns the input manager and calls Update in every step, paused or not.
// Feedback goes to the UI (cursor, HUD groups, popups), to the front-end sounds, and to the
// presentation as cMsgSetMovableObjectsActive on queue 2. Main thread.
//
// Every input (the actions, the pointer and the Remote's roll) is read from the game
// controller's simulation input, so the mode works with whichever controller plays.

#include <cstdint>

#include "AttribSys/runtime/Key.h"
#include "input/InputStateNames.h"
#include "code/sim/movableobjects/MovableObjectsManager.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::HUD {
class HUDManager2;
class HUDGroup;
}
namespace Vyk::Input {
class InputVYK;
}
namespace Vyk::Physics {
class IIsland;
}
namespace Vyk::Render {
class ViewMan;
}
namespace Vyk::Camera {
class MoveableObjectCamera;
}
namespace Vyk::Challenge {
class VykChallengeSystem;
}
namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}

namespace Vyk {

class MovableObjectsInputManager {
public:
    using Vector3 = MovableObjectsManager::Vector3;
    using Matrix44Affine = MovableObjectsManager::Matrix44Affine;

    static constexpr float kPointerFar = 1000.0f;
    static constexpr float kPointerAspect = 1.3333334f;

    // What the mode reaches in the simulation; any may be null, and what needs it is skipped.
    // The view is the graphics manager's unless one is given (its camera 5 is the game viewport).
    struct Services {
        Camera::MoveableObjectCamera* camera = nullptr;
        Physics::IIsland* island = nullptr;
        ::Events::Queues::ThreadSafeSinglePortBroadcaster* pres = nullptr;
        Challenge::VykChallengeSystem* challenges = nullptr;
        const Render::ViewMan* view = nullptr;
    };

    explicit MovableObjectsInputManager(HUD::HUDManager2* hud);
    ~MovableObjectsInputManager();
    MovableObjectsInputManager(const MovableObjectsInputManager&) = delete;
    MovableObjectsInputManager& operator=(const MovableObjectsInputManager&) = delete;

    void SetServices(const Services& services) { mServices = services; }
    void SetView(const Render::ViewMan* view) { mServices.view = view; }
    void Init(MovableObjectsManager* objects);
    void SetActive(bool active);
    void Update();

    // The reset popup's confirm: every object of the mode's manager back where it was loaded.
    static void ResetObjectPositionCallback();
    static void PlaySFX(const char* name);

    MovableObjectsManager* GetObjects() const { return mMoMan; }
    bool IsActive() const { return mIsActive; }
    bool IsHUDMinimized() const { return mIsHUDMinimized; }
    bool IsDraggingObject() const { return mIsDraggingObject; }
    bool IsRotatingObject() const { return mIsRotatingObject; }
    bool IsRollingOverObject() const { return mIsRollingOverObject; }

private:
    struct PointerHit {
        bool hit = false;
        Vector3 position{0, 0, 0};
    };

    void HandleDragModeInput(const Input::InputVYK& input);
    void HandleToggleHUD(const Input::InputVYK& input);
    void HandleRollOver(const PointerHit& pointed);
    void HandleStartDrag(const Input::InputVYK& input, const PointerHit& pointed);
    void HandleDrag(const PointerHit& pointed);
    void HandleEndDrag(const Input::InputVYK& input);
    void HandleStartRotation(const Input::InputVYK& input, const PointerHit& pointed);
    void HandleRotation(const Input::InputVYK& input);
    void HandleEndRotation(const Input::InputVYK& input);
    PointerHit HandleDPD(const Input::InputVYK& input) const;
    // Selects the unlocked object under the pointer when the action is on and nothing is
    // selected; then the pick's sound and the cursor. False when nothing was picked.
    bool PickUnderPointer(const Input::InputVYK& input, Input::eInputStates action, const PointerHit& pointed, const char* cursor);
    void PutDown();  // the selection ends: its sounds and the idle cursor
    float RemoteRoll() const;  // atan2(horizon x, horizon y) of the game controller's Remote
    void SetCursor(const char* cursor);
    void ShowHUD(const char* group, const char* hud, bool show);  // looked up by name at each use
    void SetPanning(bool allowed);

    MovableObjectsManager* mMoMan = nullptr;
    Attrib::Gen::movableobjects mAttributes{Attrib::StringToKey("default"), 0};
    bool mIsActive = false;
    bool mIsHUDMinimized = false;
    float mInitialDPDAngle = 0.0f;
    Matrix44Affine mInitialObjectTransform{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    Vector3 mDragOffset{0, 0, 0};
    bool mIsDraggingObject = false, mIsRotatingObject = false, mIsRollingOverObject = false;
    HUD::HUDManager2* mHUDManager;
    bool mHasEntered = false;  // leaving before ever entering leaves the HUD as it is
    Services mServices;
    int32_t mController = 0;  // the game controller of this step's input

    static inline MovableObjectsManager* sResetObjects = nullptr;
};

}  // namespace Vyk
