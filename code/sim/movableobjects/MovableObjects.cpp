#include "code/sim/movableobjects/MovableObjects.h"

#include <cmath>
#include <numbers>

#include "code/audio/AudioSystem.h"
#include "code/camera/CameraManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/input/InputManager.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/LogBookBackEnd.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "vykchallenge/ChallengeSignUpManager.h"
#include "event/Broadcaster.h"
#include "ztphysics_base/physics/Assembly.h"  // IIsland.h names it without its header
#include "physlowlevel/IIsland.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"
#include "scaffold/GameModule.h"
#include "scaffold/PauseMan.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykovoint/OvoIntegration.h"
#include "vykrender/GraphicsMan.h"
#include "ztphysics_base/collision/LineResult.h"

namespace Vyk {

namespace {

constexpr const char* kMOGroup = "MoveableObjects";
constexpr const char* kMOHUD = "MOMacroManagement";
constexpr const char* kMainGroup = "MainHUDs";
constexpr const char* kMainHUD = "TrickDisplayHUD";

void CallUI(FE::eASCall function, const char* argument) {
    if (FE::OvoIntegration* ovo = dizov::SingletonHolder<FE::OvoIntegration>::Get()) ovo->CallFunction(function, false, 1, &argument);
}

HUD::MOIconHUD* IconHUD(HUD::HUDManager2* hud) {
    return hud ? static_cast<HUD::MOIconHUD*>(hud->GetComponent("MOIconHUD")) : nullptr;
}

float Clamp1(float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

MovableObjectsInputManager::MovableObjectsInputManager(HUD::HUDManager2* hud) : mHUDManager(hud) {
    CallTrace("MovableObjectsInputManager::MovableObjectsInputManager");
}

MovableObjectsInputManager::~MovableObjectsInputManager() {
    if (sResetObjects == mMoMan) sResetObjects = nullptr;
}

void MovableObjectsInputManager::Init(MovableObjectsManager* objects) {
    CallTrace("MovableObjectsInputManager::Init");
    mMoMan = objects;
    sResetObjects = objects;
}

void MovableObjectsInputManager::ResetObjectPositionCallback() {
    if (!sResetObjects) return;
    sResetObjects->ResetAllObjects();
    MovableObjectDataList objects;
    sResetObjects->Serialize(objects);
    for (const MovableObjectData& o : objects)
        OSReport("MovableObjects: object %016llX reset to (%.2f %.2f %.2f)\n", (unsigned long long)o.mGUID,
                 double(o.mTransform.wAxis.x), double(o.mTransform.wAxis.y), double(o.mTransform.wAxis.z));
}

void MovableObjectsInputManager::PlaySFX(const char* name) {
    if (Audio::AudioSystem* audio = dizov::SingletonHolder<Audio::AudioSystem>::Get()) audio->GetFESingleSoundMap()->play(name);
}

void MovableObjectsInputManager::SetCursor(const char* cursor) { CallUI(FE::eASCall_SetMoveableObjectCursor, cursor); }

void MovableObjectsInputManager::ShowHUD(const char* groupName, const char* hud, bool show) {
    HUD::HUDGroup* group = mHUDManager ? mHUDManager->GetGroup(groupName) : nullptr;
    if (!group) return;
    if (HUD::HUDInstance* instance = group->GetHUD(hud)) instance->Show(show);
}

void MovableObjectsInputManager::SetPanning(bool allowed) {
    if (mServices.camera) mServices.camera->SetPanningAllowed(allowed);
}

void MovableObjectsInputManager::SetActive(bool active) {
    CallTrace(active ? "MovableObjectsInputManager::SetActive(true)" : "MovableObjectsInputManager::SetActive(false)");
    OSReport(active ? "MovableObjects: the mode opens\n" : "MovableObjects: the mode closes\n");
    mIsActive = active;
    if (mServices.camera) mServices.camera->SetActive(active);
    PauseMan* pause = dizov::SingletonHolder<PauseMan>::Get();
    if (active) {
        if (mServices.camera) mServices.camera->CenterCameraOnCharacter();
        mHasEntered = true;
        ShowHUD(kMOGroup, kMOHUD, true);
        CallUI(FE::eASCall_SetMoveableObjectActive, "1");
        ShowHUD(kMainGroup, kMainHUD, false);
        if (HUD::MOIconHUD* icon = IconHUD(mHUDManager)) icon->InMOMode(true);
        PlaySFX("gen_short_presure_out");
        PlaySFX("gen_med_metal_impact");
        if (pause) pause->Push(kPAUSE_STATE_MOVABLEOBJECT);
        if (Input::InputManager* input = dizov::SingletonHolder<Input::InputManager>::Get()) input->ResetAllPhysicalVibrations();
    } else {
        // Leaving before ever entering has no HUD to change.
        if (mHasEntered) ShowHUD(kMOGroup, kMOHUD, false);
        CallUI(FE::eASCall_SetMoveableObjectActive, "0");
        if (mHasEntered) ShowHUD(kMainGroup, kMainHUD, true);
        if (mHasEntered)
            if (HUD::MOIconHUD* icon = IconHUD(mHUDManager)) icon->InMOMode(false);
        if (mMoMan) {
            mMoMan->SetSelectedObject(kNoMovableObject);
            mMoMan->SetRollOverObject(kNoMovableObject);
        }
        PlaySFX("ui_back_with_reverse");
        if (pause) pause->Pull(kPAUSE_STATE_MOVABLEOBJECT);
    }
    SetPanning(true);
    if (mServices.pres) {
        cMsgSetMovableObjectsActive message(active);
        mServices.pres->Post(message);
    }
}

void MovableObjectsInputManager::Update() {
    CallTrace("MovableObjectsInputManager::Update");
    PauseMan* pause = dizov::SingletonHolder<PauseMan>::Get();
    if (pause && !pause->IsActive(kPAUSE_FLAG_MOVABLEOBJECT)) return;
    mController = GameModule::sRunning ? GameModule::sRunning->mGameControllerIndex : 0;
    Input::InputManager* inputs = dizov::SingletonHolder<Input::InputManager>::Get();
    const Input::InputVYK* input = inputs ? inputs->GetInputRecord(Input::kINPUT_SIM, mController) : nullptr;
    if (!input) return;  // no input manager yet: the mode waits

    Challenge::cChallengeSignUpManager* signUp = mServices.challenges ? mServices.challenges->GetSignUpManager() : nullptr;
    HUD::MOIconHUD* icon = IconHUD(mHUDManager);
    if (!(signUp && signUp->WasUpPressed()) && icon && icon->IsVisible() && input->State(Input::kIS_MovableObjectOpen)) {
        if (!mIsActive) SetActive(true);
    } else if (input->State(Input::kIS_MovableObjectClose) && mIsActive) {
        if (BE::MovableBackEnd* movables = BE::BackEndManager::Get<BE::MovableBackEnd>()) movables->CommitMOData(mMoMan);
        // The committed layout goes to the profile as the career's progress does (when the player
        // keeps autosave on), so the next game on the level finds the objects where they were left.
        if (cProgressionManager* progression = dizov::SingletonHolder<cProgressionManager>::Get()) progression->SaveProgression();
        SetActive(false);
    }
    if (!mIsActive) return;
    HandleDragModeInput(*input);
    if (mServices.camera) {
        const bool nunchuk = inputs && inputs->GetActiveControlScheme(mController) == Input::eControlScheme_WiiRemoteWithNunchuk;
        mServices.camera->Update(*input, nunchuk);
    }
    if (input->State(Input::kIS_MovableObjectReset)) {
        if (FE::FrontEndManager* fe = dizov::SingletonHolder<FE::FrontEndManager>::Get()) {
            // The confirm button resets; the other has nothing to do.
            static const char* const kPopup[8] = {"$POP_WARNING", "$POP_67", "2", "1", "0", "0", "$CMN_YES", "$CMN_NO"};
            fe->SetPopupCallbacks(&ResetObjectPositionCallback, nullptr, nullptr, nullptr);
            fe->OpenPopup(8, kPopup);
        }
        SetCursor("moIdle");
        mIsRollingOverObject = false;
    }
}

void MovableObjectsInputManager::HandleDragModeInput(const Input::InputVYK& input) {
    HandleToggleHUD(input);
    const PointerHit pointed = HandleDPD(input);
    if (mIsDraggingObject) {
        HandleDrag(pointed);
        HandleEndDrag(input);
    } else if (mIsRotatingObject) {
        HandleRotation(input);
        HandleEndRotation(input);
    } else {
        HandleRollOver(pointed);
        if (mIsRollingOverObject) {
            HandleStartDrag(input, pointed);
            HandleStartRotation(input, pointed);
        }
    }
}

void MovableObjectsInputManager::HandleToggleHUD(const Input::InputVYK& input) {
    if (!input.State(Input::kIS_MovableObjectToggleHUD) || input.State(Input::kIS_StartSignupChallenge)) return;
    mIsHUDMinimized = !mIsHUDMinimized;
    if (HUD::HUDGroup* group = mHUDManager ? mHUDManager->GetGroup(kMOGroup) : nullptr)
        if (HUD::HUDInstance* hud = group->GetHUD(kMOHUD)) hud->Refresh();
}

MovableObjectsInputManager::PointerHit MovableObjectsInputManager::HandleDPD(const Input::InputVYK& input) const {
    PointerHit out;
    if (input.getMovableObjectDPDValidValue() < 1.0f || !mServices.camera || !mServices.island) return out;
    const Render::ViewMan* view = mServices.view ? mServices.view : Render::GfxMan;
    if (!view) return out;
    const float x = Clamp1(-input.getMovableObjectDPDXValue());
    const float y = Clamp1(-input.getMovableObjectDPDYValue());
    const float h = kPointerFar * std::tan(view->mCameras[Render::CAMERAIDX_GAMEVIEWPORT1].mFOVRadians / 2.0f);
    const float w = h * kPointerAspect;
    const Camera::MoveableObjectCamera::Transform& t = mServices.camera->GetTransform();
    const Vector3 from(t.position.x, t.position.y, t.position.z);
    const Vector3 to(t.position.x + t.at.x * kPointerFar + t.up.x * y * h + t.right.x * x * w,
                     t.position.y + t.at.y * kPointerFar + t.up.y * y * h + t.right.y * x * w,
                     t.position.z + t.at.z * kPointerFar + t.up.z * y * h + t.right.z * x * w);
    if (const zt::collision::VolumeLineSegIntersectResult* hit = mServices.island->LineCollisionTest(from, to, 0.0f)) {
        out.hit = true;
        out.position = Vector3(hit->position.x, hit->position.y, hit->position.z);
    }
    return out;
}

float MovableObjectsInputManager::RemoteRoll() const {
    Input::InputManager* inputs = dizov::SingletonHolder<Input::InputManager>::Get();
    const KPADStatus* status = inputs ? inputs->GetKPADStatusForPad(mController) : nullptr;
    return status ? std::atan2(status->horizon.x, status->horizon.y) : 0.0f;
}

void MovableObjectsInputManager::HandleRollOver(const PointerHit& pointed) {
    if (!pointed.hit || !mMoMan) return;
    mMoMan->RollOverNearestObject(pointed.position, mAttributes.SelectionRadius());
    const uint64_t now = mMoMan->GetRollOverObject();
    const bool rolled = now != kNoMovableObject;
    if (mIsRollingOverObject && !rolled) SetCursor("moIdle");
    if (!mIsRollingOverObject && rolled) SetCursor(mMoMan->IsObjectUnlocked(now) ? "moRollOver" : "moRollOverLocked");
    mIsRollingOverObject = rolled;
}

bool MovableObjectsInputManager::PickUnderPointer(const Input::InputVYK& input, Input::eInputStates action, const PointerHit& pointed,
                                                  const char* cursor) {
    if (!mMoMan || mMoMan->GetSelectedObject() != kNoMovableObject || !input.State(action) || !pointed.hit) return false;
    mMoMan->SelectObjectInRadius(pointed.position, mAttributes.SelectionRadius());
    if (mMoMan->GetSelectedObject() == kNoMovableObject) return false;
    PlaySFX("ui_spot_sculpt_switch_object");
    SetCursor(cursor);
    return true;
}

void MovableObjectsInputManager::HandleStartDrag(const Input::InputVYK& input, const PointerHit& pointed) {
    if (!PickUnderPointer(input, Input::kIS_MovableObjectDragObject, pointed, "moDrag")) return;
    mIsDraggingObject = true;
    mIsRollingOverObject = false;
    const Vector3 at = mMoMan->GetSelectedObjectPosition();
    mDragOffset = Vector3(pointed.position.x - at.x, pointed.position.y - at.y, pointed.position.z - at.z);
    OSReport("MovableObjects: object %016llX picked up at (%.2f %.2f %.2f)\n", (unsigned long long)mMoMan->GetSelectedObject(),
             at.x, at.y, at.z);
}

void MovableObjectsInputManager::HandleDrag(const PointerHit& pointed) {
    if (!pointed.hit || !mMoMan) return;
    const Vector3 at = mMoMan->GetSelectedObjectPosition();
    const float speed = mAttributes.DragSpeed();
    // The object slides on the ground plane: the height of the pointed place is ignored.
    const Vector3 offset((pointed.position.x - at.x - mDragOffset.x) * speed, 0.0f,
                         (pointed.position.z - at.z - mDragOffset.z) * speed);
    if (mMoMan->MoveSelectedObject(offset)) return;
    const float retry = mAttributes.CollisionRetryMultiplier();
    mMoMan->MoveSelectedObject(Vector3(offset.x * retry, 0.0f, offset.z * retry));
}

void MovableObjectsInputManager::PutDown() {
    if (mMoMan) mMoMan->SetSelectedObject(kNoMovableObject);
    PlaySFX("gen_debris_impact");
    PlaySFX("ui_spot_sculpt_place_good");
    SetCursor("moIdle");
}

void MovableObjectsInputManager::HandleEndDrag(const Input::InputVYK& input) {
    if (input.State(Input::kIS_MovableObjectDragObject)) return;
    if (mMoMan) {
        const Vector3 at = mMoMan->GetSelectedObjectPosition();
        OSReport("MovableObjects: object %016llX put down at (%.2f %.2f %.2f)\n", (unsigned long long)mMoMan->GetSelectedObject(),
                 at.x, at.y, at.z);
    }
    PutDown();
    mIsDraggingObject = false;
}

void MovableObjectsInputManager::HandleStartRotation(const Input::InputVYK& input, const PointerHit& pointed) {
    if (!PickUnderPointer(input, Input::kIS_MovableObjectRotateObject, pointed, "moRotate")) return;
    mInitialDPDAngle = RemoteRoll();
    mInitialObjectTransform = mMoMan->GetSelectedObjectTransform();
    SetPanning(false);
    mIsRotatingObject = true;
    mIsRollingOverObject = false;
}

void MovableObjectsInputManager::HandleRotation(const Input::InputVYK& input) {
    if (!input.State(Input::kIS_MovableObjectRotateObject) || !mMoMan) return;
    const float angle = RemoteRoll();
    mMoMan->SetSelectedObjectTransform(zt::math::fpu::RotateAroundYAxis(mInitialObjectTransform, 2.0f * (angle - mInitialDPDAngle)));
}

void MovableObjectsInputManager::HandleEndRotation(const Input::InputVYK& input) {
    if (input.State(Input::kIS_MovableObjectRotateObject)) return;
    if (mMoMan) {
        // The turn as the object's forward axis shows it, from where it pointed when picked.
        const Matrix44Affine now = mMoMan->GetSelectedObjectTransform();
        const float turned = std::atan2(now.zAxis.x, now.zAxis.z) -
                             std::atan2(mInitialObjectTransform.zAxis.x, mInitialObjectTransform.zAxis.z);
        const float degrees = std::remainder(turned, 2.0f * std::numbers::pi_v<float>) * 180.0f / std::numbers::pi_v<float>;
        OSReport("MovableObjects: object %016llX turned by %.1f degrees\n", (unsigned long long)mMoMan->GetSelectedObject(),
                 double(degrees));
    }
    PutDown();
    mIsRotatingObject = false;
    SetPanning(true);
}

}  // namespace Vyk
