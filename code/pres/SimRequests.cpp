#include "code/pres/SimRequests.h"

#include "event/Broadcaster.h"
#include "platform/os/OSReport.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztcore/Stdc.h"

namespace Vyk {

namespace {

void CopyName(char (&to)[SimRequests::kMaxName], const char* from) {
    zt::core::stdc::Snprintf(to, sizeof(to), "%s", from ? from : "");
}

}  // namespace

SimRequests::SimRequests(Broadcaster& pres, Broadcaster& sim, bool answersCutscenes) : mPres(pres), mSim(sim) {
    using S = SimRequests;
    mHandles[9].Set(pres.AddHandler<cMsgSetMovableObjectsActive, S, S>(this, &S::OnMovableObjectsActive, 0));
    if (!answersCutscenes) return;
    mHandles[8].Set(pres.AddHandler<cMsgPresentationTransitionStart, S, S>(this, &S::OnTransitionStart, 0));
    mHandles[0].Set(pres.AddHandler<cMsgNISEnterBasic, S, S>(this, &S::OnEnterBasic, 0));
    mHandles[1].Set(pres.AddHandler<cMsgNISEnterReplay, S, S>(this, &S::OnEnterReplay, 0));
    mHandles[2].Set(pres.AddHandler<cMsgNISSkip, S, S>(this, &S::OnSkip, 0));
    mHandles[3].Set(pres.AddHandler<cMsgNISKill, S, S>(this, &S::OnKill, 0));
    mHandles[4].Set(pres.AddHandler<cMsgNISSaveReplayPhoto, S, S>(this, &S::OnSavePhoto, 0));
    mHandles[5].Set(pres.AddHandler<cMsgNISPhotoSelect, S, S>(this, &S::OnPhotoSelect, 0));
    mHandles[6].Set(pres.AddHandler<cMsgNISSetup, S, S>(this, &S::OnSetup, 0));
    mHandles[7].Set(pres.AddHandler<cMsgNISReleaseCameraHold, S, S>(this, &S::OnReleaseCameraHold, 0));
}

SimRequests::~SimRequests() {
    for (Postrel::SmartHandle& h : mHandles) h.Release();
}

void SimRequests::Update() { mPres.Dispatch(); }

SimRequests::Request& SimRequests::Log(uint32_t kind) {
    if (mCount == kMaxLog) {
        if (!mReportedFull) OSReport("SimRequests: the request log is full; later requests are answered but not kept\n");
        mReportedFull = true;
        mScratch = Request();
        return mScratch;
    }
    Request& r = mLog[mCount++];
    r = Request();
    r.kind = kind;
    return r;
}

template <typename Msg> void SimRequests::Answer(Msg& message) { mSim.Post(message); }

void SimRequests::StartCutscene() {
    mPlaying = true;
    cMsgNISLoadStart start;
    Answer(start);
    cMsgNISLoadFinish finish;
    Answer(finish);
}

void SimRequests::FinishCutscene() {
    if (!mPlaying) return;
    mPlaying = false;
    cMsgNISUnloadStart unload;
    Answer(unload);
    cMsgNISMgrComplete complete;
    Answer(complete);
}

void SimRequests::SetEditorMode(bool on) {
    cMsgNISMgrVAZMode mode(on);
    Answer(mode);
}

void SimRequests::OnEnterBasic(const cMsgNISEnterBasic& m) {
    Request& r = Log(m.mKind.Value);
    CopyName(r.scene, m.fSceneName);
    r.hideSkater = m.fHideSkaterDuringNIS;
    r.cameraHold = m.fCameraHoldAtEnd;
    r.overrides = m.fPlaybackOverrides;
    StartCutscene();
}

void SimRequests::OnEnterReplay(const cMsgNISEnterReplay& m) {
    Request& r = Log(m.mKind.Value);
    CopyName(r.scene, m.fSceneName);
    r.startFrame = m.fStartFrameNumber;
    r.endFrame = m.fEndFrameNumber;
    r.cameraHold = m.fCameraHoldAtEnd;
    r.overrides = m.fPlaybackOverrides;
    StartCutscene();
}

void SimRequests::OnSkip(const cMsgNISSkip& m) {
    Log(m.mKind.Value);
    FinishCutscene();
}

void SimRequests::OnKill(const cMsgNISKill& m) {
    Log(m.mKind.Value);
    FinishCutscene();
}

void SimRequests::OnSavePhoto(const cMsgNISSaveReplayPhoto& m) { Log(m.mKind.Value).photoIndex = m.fPhotoIndex; }
void SimRequests::OnPhotoSelect(const cMsgNISPhotoSelect& m) { Log(m.mKind.Value).photoIndex = m.fPhotoIndex; }
void SimRequests::OnSetup(const cMsgNISSetup& m) { CopyName(Log(m.mKind.Value).scene, m.fSceneName); }
void SimRequests::OnReleaseCameraHold(const cMsgNISReleaseCameraHold& m) { Log(m.mKind.Value); }

void SimRequests::OnTransitionStart(const cMsgPresentationTransitionStart& m) {
    Request& r = Log(m.mKind.Value);
    r.fade = m.fVisualTransitionType;
    r.direction = m.fVisualTransitionDirection;
    cMsgPresentationTransitionComplete done(m.fVisualTransitionType, m.fVisualTransitionDirection);
    Answer(done);
}

void SimRequests::OnMovableObjectsActive(const cMsgSetMovableObjectsActive& m) {
    Log(m.mKind.Value).active = m.fActive;
    mMovableObjectMode = m.fActive;
}

}  // namespace Vyk
