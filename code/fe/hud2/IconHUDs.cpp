#include "code/fe/hud2/IconHUDs.h"

#include "activity/Activity.h"
#include "code/audio/VykSpeechSystem.h"
#include "code/entity/Actor.h"
#include "code/entity/SkaterManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/IncomingCallManager.h"
#include "code/fe/hud2/HUDServices.h"
#include "code/input/InputManager.h"
#include "code/sim/Simulation.h"
#include "code/sim/movableobjects/MovableObjects.h"
#include "code/sim/provideables/SkaterProvideable.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "vykworldpainter/LayerMan.h"
#include "dizov/SingletonHolder.h"
#include "scaffold/GameModule.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk::HUD {

namespace {

FE::FrontEndManager* IconFrontEnd() { return dizov::SingletonHolder<FE::FrontEndManager>::Get(); }

bool IconComponentVisible(const char* name) {
    FE::FrontEndManager* fe = IconFrontEnd();
    const IHUDComponent* component = fe ? fe->GetHUDManager()->GetComponent(name) : nullptr;
    return component && component->IsVisible();
}

}  // namespace

// ---- CellmoIconHUD ----

CellmoIconHUD::CellmoIconHUD() : OvoHUDComponent(kHUDName, FE::eVykFEScreenState_CellmoIconHUD, false) {}

void CellmoIconHUD::Show(bool visible) {
    if (visible) Refresh();
    ShowByScreenState(visible);
}

void CellmoIconHUD::Update(unsigned long) {
    const FE::IncomingCallManager* calls = FE::GetIncomingCallManager();
    bDisplayIcon = calls && calls->mPendingCallToListen && BE::GameBackEnd::sGameInfo.gameMode == BE::GM_Career;
    bInAChallenge = MainChallengeRuns();
    if (CanShow() && bDisplayIcon && !bInAChallenge && !IconComponentVisible("SessionMarkerHUD") && !InCutscene()) {
        if (!mVisible) {
            Show(true);
            if (Audio::VykSpeechSystem* speech = dizov::SingletonHolder<Audio::VykSpeechSystem>::Get()) speech->YolnNewMessage(false);
        }
    } else if (mVisible) {
        Show(false);
    }
    if (bDisplayIcon && !bInAChallenge && mVisible) VerifyInputs();
}

void CellmoIconHUD::VerifyInputs() {
    if (!CanShow() || InCutscene()) return;
    Input::InputManager* inputs = dizov::SingletonHolder<Input::InputManager>::Get();
    const int32_t player = GameModule::sRunning ? GameModule::sRunning->mGameControllerIndex : 0;
    const Input::InputVYK* input = inputs ? inputs->GetInputRecord(Input::kINPUT_SIM, player) : nullptr;
    if (!input || !input->State(Input::kIS_OpenCellmo)) return;
    // Button one also opens the anywhere challenges' browser: while their toggle or browser is on
    // screen the press is theirs, so that one press never opens both screens.
    if (FE::FrontEndManager* fe = dizov::SingletonHolder<FE::FrontEndManager>::Get())
        for (const char* anywhere : {"AnywhereToggleHUD", "AnywhereBrowserHUD"})
            if (const IHUDComponent* shown = fe->GetHUDManager()->GetComponent(anywhere); shown && shown->IsVisible()) return;
    if (Challenge::VykChallengeSystem* challenges = Simulation::GetChallengeSystem()) {
        cMsgOpenInGameScreen open(kPhoneScreen, true);
        challenges->EventBroadcaster.Post(open);  // under the broadcaster's mutex, into queue 4
    }
}

// ---- LowBatteryHUD ----

LowBatteryHUD::LowBatteryHUD() : OvoHUDComponent(kHUDName, FE::eVykFEScreenState_LowBatteryHUD, false) {}

void LowBatteryHUD::Show(bool visible) {
    if (visible == mVisible) return;
    SetScreenState(visible ? 0 : 1);
    mVisible = visible;
}

void LowBatteryHUD::Update(unsigned long) {
    Input::InputManager* inputs = dizov::SingletonHolder<Input::InputManager>::Get();
    const int32_t player = GameModule::sRunning ? GameModule::sRunning->mGameControllerIndex : 0;
    // The battery is asked only of a plugged controller: the answer moves the input manager's
    // low-battery latch.
    if (!inputs || inputs->IsControllerUnpluggedForPlayer(player)) Show(false);
    else if (inputs->IsBatteryLowForPlayer(player)) Show(CanShow());
    else Show(false);
}

// ---- MOIconHUD ----

const MOIconHUD::Zone MOIconHUD::kZones[4] = {
    {0xd2ea6c6106bb36a8ull, 0xd63ec78852a26316ull},
    {0xd852b026096aec25ull, 0x91ce5398f8553783ull},
    {0x96c7c32b3a375b52ull, 0x933ee0027e2bb676ull},
    {0x850000ea673971a4ull, 0x1de4a235d17aa088ull},
};

MOIconHUD::MOIconHUD()
    : OvoHUDComponent(kHUDName, FE::eVykFEScreenState_MOIconHUD, false),
      progressMan(dizov::SingletonHolder<cProgressionManager>::Get()),
      frontEndMan(IconFrontEnd()) {}

void MOIconHUD::Show(bool visible) {
    if (visible) Refresh();
    if (visible == mVisible) return;
    if (visible) {
        SetScreenState(1);
        if (FE::FrontEndManager* fe = IconFrontEnd()) fe->Show101(kTutorialType, -1, false, true);
    } else {
        SetScreenState(2);
    }
    mVisible = visible;
}

uint64_t MOIconHUD::TuningCollectionKey(int32_t level) { return SkaterProvideable::LightingCollectionKey(level); }

bool MOIconHUD::ZoneMinimumHeight(uint64_t zone, int32_t level, float& height) {
    const Zone* found = nullptr;
    for (const Zone& z : kZones)
        if (z.zone == zone) found = &z;
    if (!found) return false;
    using Misc = Attrib::Gen::rendering_misc;
    const Misc misc(Attrib::FindCollection(Misc::kClassKey, TuningCollectionKey(level)), 0);
    be<float> value(0.0f);
    bool read = false;
    switch (found - kZones) {
    case 0: read = misc.DMORegion3ShadowHeight(value); break;
    case 1: read = misc.DMORegion0ShadowHeight(value); break;
    case 2: read = misc.DMORegion1ShadowHeight(value); break;
    default: read = misc.DMORegion2ShadowHeight(value); break;
    }
    height = read ? float(value) : 0.0f;
    return true;
}

bool MOIconHUD::CameraPermitted(const WorldPainter::LayerMan* layers, const Point& at) {
    return layers && layers->GetAttribData(WorldPainter::eMO_CameraLayer, at) == kCameraAllowed;
}

bool MOIconHUD::ObjectPermitted(const WorldPainter::LayerMan* layers, const Point& at) {
    return layers && layers->GetAttribData(WorldPainter::eMO_ObjectLayer, at) != kObjectNotAllowed;
}

bool MOIconHUD::SkaterPermitted(const WorldPainter::LayerMan* layers, const Point& at, float height, int32_t level) {
    if (!layers) return false;
    float minimum = 0.0f;
    if (!ZoneMinimumHeight(layers->GetAttribData(WorldPainter::eMO_ObjectLayer, at), level, minimum)) return false;
    return height > minimum;
}

bool MOIconHUD::GetSkaterPosition(float& height) {
    const Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    SkaterManager* skaters = sim ? sim->GetSkaterManager() : nullptr;
    const Actor* skater = skaters ? skaters->FindByIndex(skaters->GetLocalIndex()) : nullptr;
    if (!skater) return false;
    const auto position = skater->GetPosition();
    vSkaterPos = Point(position.x, position.z);
    height = position.y;
    return true;
}

void MOIconHUD::VerifyCameraPosition(const WorldPainter::LayerMan* layers) { bCameraPermited = CameraPermitted(layers, vSkaterPos); }

void MOIconHUD::VerifyObjectPosition(const WorldPainter::LayerMan* layers) { bObjectPermited = ObjectPermitted(layers, vSkaterPos); }

void MOIconHUD::VerifySkaterPosition(const WorldPainter::LayerMan* layers, float height) {
    bSkaterPermited = SkaterPermitted(layers, vSkaterPos, height, BE::GameBackEnd::sGameInfo.gameLevel);
}

bool MOIconHUD::Hidden() {
    if (IconComponentVisible(CellmoIconHUD::kHUDName) || IconComponentVisible("SessionMarkerHUD") || !CanShow()) return true;
    if (MainChallengeRuns()) {
        const ::ChallengeRuntime::cActivity* main = MainChallenge();
        const Attrib::Gen::challenges* data = main ? main->GetChallengeData() : nullptr;
        if (!data || !data->AllowMovableObjects()) return true;
    }
    // Taken at construction; the front end makes its components before the singletons are in
    // place, so a pointer still missing is looked up again.
    if (!frontEndMan) frontEndMan = IconFrontEnd();
    if (!progressMan) progressMan = dizov::SingletonHolder<cProgressionManager>::Get();
    if (frontEndMan && !frontEndMan->mPauseMenuAllowed) return true;
    return !progressMan || !progressMan->IsMOModeOpen();
}

void MOIconHUD::Update(unsigned long delta) {
    OvoHUDComponent::Update(delta);
    if (Hidden()) {
        Show(false);
        return;
    }
    const Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    const WorldPainter::LayerMan* layers = sim ? sim->GetWorldPainter() : nullptr;
    float height = 0.0f;
    if (!GetSkaterPosition(height)) layers = nullptr;  // no skater: nowhere is permitted
    VerifyCameraPosition(layers);
    VerifyObjectPosition(layers);
    VerifySkaterPosition(layers, height);
    Show(bCameraPermited && bObjectPermited && bSkaterPermited);
}

// ---- MOMacroManagement ----

MOMacroManagement::MOMacroManagement() : OvoHUDComponent(kHUDName, FE::eVykFEScreenState_MOMacroManagement, false) {}

void MOMacroManagement::Show(bool visible) { SetScreenState(visible ? 1 : 0); }

void MOMacroManagement::Refresh() {
    const Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    const MovableObjectsInputManager* mode = sim ? sim->GetMovableObjectsInputManager() : nullptr;
    SetScreenState(mode && mode->IsHUDMinimized() ? 2 : 1);
}

}  // namespace Vyk::HUD
