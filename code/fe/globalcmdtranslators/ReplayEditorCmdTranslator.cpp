#include "code/fe/globalcmdtranslators/ReplayEditorCmdTranslator.h"

#include <new>

#include "code/fe/FrontEndManager.h"
#include "code/pres/Presentation.h"
#include "code/pres/timecontrollers/ReplayEditorTimeController.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/ReplayBackEnd.h"
#include "code/wii/be/ScreenshotBackEnd.h"
#include "dataman/DataMan.h"
#include "dizov/SingletonHolder.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoRecycledValues.h"
#include "scaffold/PauseMan.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk::FE {

const char* const ReplayEditorCmdTranslator::kMethodNames[kNumMethods] = {
#define CORVALO_REPLAY_NAME(name) #name,
    CORVALO_REPLAY_METHODS(CORVALO_REPLAY_NAME)
#undef CORVALO_REPLAY_NAME
};

namespace {

Presentation* Pres() { return dizov::SingletonHolder<Presentation>::Get(); }
DataSystem::DataMan* Frames() {
    const Presentation* pres = Pres();
    return pres ? pres->GetDataMan() : nullptr;
}
OvoValue* None() { return OvoValueFactory::CreateUndefined(); }
OvoValue* Int(int32_t n) { return OvoValueFactory::CreateInteger(n); }

template <typename Msg> void PostSim(Msg& message) {
    const Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    if (::Events::Queues::ThreadSafeSinglePortBroadcaster* port = sim ? sim->GetBroadcaster() : nullptr) port->Post(message);
}

// The recording's oldest and newest frames; false without one.
bool Recorded(uint32_t& oldest, uint32_t& last) {
    DataSystem::DataMan* frames = Frames();
    if (!frames) return false;
    oldest = frames->GetOldestFrameNumberWritten();
    last = frames->GetLastFrameNumberWritten();
    return last >= oldest;
}

// Script frame f as a recorded frame, held to the recording.
bool RecordedFrame(int32_t f, uint32_t& frame) {
    uint32_t oldest = 0, last = 0;
    if (!Recorded(oldest, last)) return false;
    const uint32_t span = last - oldest;
    frame = oldest + (f < 0 ? 0u : uint32_t(f) > span ? span : uint32_t(f));
    return true;
}

int32_t MarkerFromStart(be<int32_t> BE::tReplayContextData::*marker) {
    const BE::ReplayBackEnd* replays = BE::BackEndManager::Get<BE::ReplayBackEnd>();
    uint32_t oldest = 0, last = 0;
    if (!replays || !ReplayEditorCmdTranslator::EditorClock() || !Recorded(oldest, last)) return 0;
    const int32_t n = replays->currentReplayNumber;
    if (n < 0 || n >= BE::ReplayBackEnd::kNumReplays) return 0;
    const int64_t m = int32_t(replays->mReplayContextData[n].*marker);
    const int64_t held = m < int64_t(oldest) ? int64_t(oldest) : m > int64_t(last) ? int64_t(last) : m;
    return int32_t(held - int64_t(oldest));
}

}  // namespace

void ReplayEditorCmdTranslator::Initialize() {
    // A new runtime starts outside the bracket.
    sInEditor = false;
    sEditorClock = nullptr;
#define CORVALO_REPLAY_ADD(name) AddMethod(#name, sMethod_##name);
    CORVALO_REPLAY_METHODS(CORVALO_REPLAY_ADD)
#undef CORVALO_REPLAY_ADD
}

ReplayEditorTimeController* ReplayEditorCmdTranslator::EditorClock() {
    const Presentation* pres = Pres();
    if (!sInEditor || !sEditorClock || !pres) return nullptr;
    // Another clock may have taken the presentation's place since and the editor's be gone: the
    // one installed must still live and still be followed.
    if (ReplayEditorTimeController::Newest() != sEditorClock) return nullptr;
    return pres->GetTimeController() == sEditorClock ? sEditorClock : nullptr;
}

OvoValue* ReplayEditorCmdTranslator::sMethod_EnterReplayEditor(OvoValue*, int) {
    if (PauseMan* pause = dizov::SingletonHolder<PauseMan>::Get()) pause->Push(kPAUSE_STATE_REPLAY);
    Presentation* pres = Pres();
    if (DataSystem::DataMan* frames = Frames()) {
        ReplayEditorTimeController* clock = new (std::nothrow) ReplayEditorTimeController(*frames);
        if (clock) {
            pres->SetTimeController(clock);
            sEditorClock = clock;
        }
    }
    if (pres) pres->SetReplayEditorLoaded(true);
    sInEditor = true;
    cMsgReplayEditorActivated activated;
    PostSim(activated);
    if (FrontEndManager* fe = dizov::SingletonHolder<FrontEndManager>::Get())
        if (HUD::IHUDComponent* comments = fe->GetHUDManager()->GetComponent("CommentHUD")) comments->Show(false);
    return None();
}

OvoValue* ReplayEditorCmdTranslator::sMethod_LeaveReplayEditor(OvoValue*, int) {
    if (!sInEditor) return None();  // nothing to leave: the presentation's clock stays
    if (PauseMan* pause = dizov::SingletonHolder<PauseMan>::Get()) pause->Pull(kPAUSE_STATE_REPLAY);
    if (ReplayEditorTimeController* clock = EditorClock()) clock->Reset();
    Presentation* pres = Pres();
    if (DataSystem::ITimeController* real = pres ? pres->CreateRealTimeController() : nullptr) pres->SetTimeController(real);
    sInEditor = false;
    sEditorClock = nullptr;
    cMsgReplayEditorDeactivated deactivated;
    PostSim(deactivated);
    return None();
}

OvoValue* ReplayEditorCmdTranslator::sMethod_GetReplayMaxFrames(OvoValue*, int) {
    uint32_t oldest = 0, last = 0;
    if (!EditorClock() || !Recorded(oldest, last)) return Int(0);
    return Int(int32_t(last - oldest + 1));
}

OvoValue* ReplayEditorCmdTranslator::sMethod_GetReplayFrameFromStart(OvoValue*, int) {
    const ReplayEditorTimeController* clock = EditorClock();
    uint32_t oldest = 0, last = 0;
    if (!clock || !Recorded(oldest, last)) return Int(0);
    return Int(int32_t(clock->GetCurrentTime()._frame - oldest));
}

OvoValue* ReplayEditorCmdTranslator::sMethod_SetReplayFrameFromStart(OvoValue*, int) {
    uint32_t frame = 0;
    if (ReplayEditorTimeController* clock = EditorClock(); clock && RecordedFrame(GetIntParam(0), frame)) clock->JumpToFrame(frame);
    return None();
}

OvoValue* ReplayEditorCmdTranslator::sMethod_SkipToReplayFrameFromStart(OvoValue*, int) {
    uint32_t frame = 0;
    if (ReplayEditorTimeController* clock = EditorClock(); clock && RecordedFrame(GetIntParam(0), frame)) clock->SkipToFrame(frame);
    return None();
}

OvoValue* ReplayEditorCmdTranslator::sMethod_GetReplayStartMarkerFrameFromStart(OvoValue*, int) {
    return Int(MarkerFromStart(&BE::tReplayContextData::startMarkerFrame));
}

OvoValue* ReplayEditorCmdTranslator::sMethod_GetReplayEndMarkerFrameFromStart(OvoValue*, int) {
    return Int(MarkerFromStart(&BE::tReplayContextData::endMarkerFrame));
}

OvoValue* ReplayEditorCmdTranslator::sMethod_SetReplaySpeed(OvoValue*, int) {
    ReplayEditorTimeController* clock = EditorClock();
    if (!clock) return None();
    const int32_t type = GetParamType(0);
    if (type == kParamInt) clock->SetSpeed(float(GetIntParam(0)));
    else if (type == kParamFloat) clock->SetSpeed(GetFloatParam(0));
    return None();
}

OvoValue* ReplayEditorCmdTranslator::sMethod_TakeScreenshot(OvoValue*, int) {
    if (BE::ScreenshotBackEnd* shots = BE::BackEndManager::Get<BE::ScreenshotBackEnd>()) shots->TakeScreenshot();
    return None();
}

OvoValue* ReplayEditorCmdTranslator::sMethod_SaveScreenshot(OvoValue*, int) {
    const int32_t slot = GetIntParam(0);
    if (BE::ScreenshotBackEnd* shots = BE::BackEndManager::Get<BE::ScreenshotBackEnd>()) shots->SaveScreenshot(slot, GetStringParam(1));
    return None();
}

}  // namespace Vyk::FE
