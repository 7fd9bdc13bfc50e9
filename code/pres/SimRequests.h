#pragma once
// The presentation's side of the simulation's requests (cutscenes, fades, movable-object mode),
// as far as the presentation exists yet. It takes each request from the presentation broadcaster
// (queue 2) when Update dispatches that queue, keeps a log of them, and answers on the simulation
// broadcaster (queue 1) as the real presentation will: a fade is over at once, a cutscene's scene
// loads at once and plays until FinishCutscene, a skip or a kill. Playback and drawing come with
// the presentation. Main thread (the presentation thread's place).

#include <cstdint>

#include "code/sim/NISPlaybackOverrides.h"
#include "code/sim/VisualTransition.h"
#include "eventsys/Postrel.h"

namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}
class cMsgNISEnterBasic;
class cMsgNISEnterReplay;
class cMsgNISSkip;
class cMsgNISKill;
class cMsgNISSaveReplayPhoto;
class cMsgNISPhotoSelect;
class cMsgNISSetup;
class cMsgNISReleaseCameraHold;
class cMsgPresentationTransitionStart;
class cMsgSetMovableObjectsActive;

namespace Vyk {

class SimRequests {
public:
    using Broadcaster = ::Events::Queues::ThreadSafeSinglePortBroadcaster;
    static constexpr uint32_t kMaxLog = 64;
    static constexpr uint32_t kMaxName = 64;

    // One request as it arrived; the fields its message has, the rest zero.
    struct Request {
        uint32_t kind = 0;  // the message id
        eVisualTransitionType fade = VISUAL_TRANSITION_TYPE_NONE;
        eVisualTransitionDirection direction = VISUAL_TRANSITION_DIRECTION_NONE;
        char scene[kMaxName] = {};
        bool hideSkater = false, cameraHold = false, active = false;
        uint32_t startFrame = 0, endFrame = 0;
        int32_t photoIndex = 0;
        NISPlaybackOverrides_t overrides = {};
    };

    // Without `answersCutscenes` only the movable-object mode is taken: the scene manager then
    // plays the cutscenes itself and the presentation draws the fades.
    SimRequests(Broadcaster& pres, Broadcaster& sim, bool answersCutscenes = true);
    ~SimRequests();
    SimRequests(const SimRequests&) = delete;
    SimRequests& operator=(const SimRequests&) = delete;

    void Update();  // dispatches queue 2: requests are taken and answered

    // Ends the cutscene that plays: its unloading starts, then its completion is reported.
    void FinishCutscene();
    // The camera-track editor opens or closes over a cutscene.
    void SetEditorMode(bool on);
    bool IsPlayingCutscene() const { return mPlaying; }
    bool IsMovableObjectModeActive() const { return mMovableObjectMode; }

    uint32_t GetCount() const { return mCount; }  // requests logged (at most kMaxLog kept)
    const Request& Get(uint32_t i) const { return mLog[i < kMaxLog ? i : 0]; }
    void ClearLog() { mCount = 0; }

private:
    Request& Log(uint32_t kind);
    template <typename Msg> void Answer(Msg& message);

    void OnEnterBasic(const cMsgNISEnterBasic& m);
    void OnEnterReplay(const cMsgNISEnterReplay& m);
    void OnSkip(const cMsgNISSkip& m);
    void OnKill(const cMsgNISKill& m);
    void OnSavePhoto(const cMsgNISSaveReplayPhoto& m);
    void OnPhotoSelect(const cMsgNISPhotoSelect& m);
    void OnSetup(const cMsgNISSetup& m);
    void OnReleaseCameraHold(const cMsgNISReleaseCameraHold& m);
    void OnTransitionStart(const cMsgPresentationTransitionStart& m);
    void OnMovableObjectsActive(const cMsgSetMovableObjectsActive& m);
    void StartCutscene();

    Broadcaster& mPres;
    Broadcaster& mSim;
    Postrel::SmartHandle mHandles[10];
    Request mLog[kMaxLog];
    Request mScratch;
    uint32_t mCount = 0;
    bool mPlaying = false;
    bool mMovableObjectMode = false;
    bool mReportedFull = false;
};

}  // namespace Vyk
