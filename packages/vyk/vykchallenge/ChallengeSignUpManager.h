#pragma once
// The sign-up sub-system: it keeps the sign-up activities (kind 3) whose prerequisites pass,
// marks each whose location is known with its sign-up indicator and places it in its own tree of
// start boxes, notices the local skater riding into and out of one, shows the sign-up overlay,
// opens the poster on the sign-up button (or starts a challenge that asks for none), and on the
// poster's answer starts the challenge or plays its decline cutscene. Simulation thread only.

#include <cstdint>
#include <vector>

#include "activitymanager/ActivityController.h"
#include "activitymanager/ActivityOctTree.h"
#include "eventsys/Postrel.h"

class cMsgHUDNo;
class cMsgHUDYes;
class cMsgLocationAdded;
class cMsgNISChallengeNotify;
class cMsgReplayEditorActivated;
class cMsgReplayEditorDeactivated;
namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}
namespace Vyk {
class INISManager;
}
namespace Vyk::HUD {
class HUDInstance;
class HUDManager2;
class SignUpData;
}

namespace Vyk::Challenge {

class ChallengeAudioManager;
class cChallengeEventBroadcaster;
class cVisualIndicatorManager;
class ISignUpInputHandler;
class ISignUpPoster;

class cChallengeSignUpManager : public IActivitySubController {
public:
    using tActivityList = std::vector<cActivity*>;

    enum SignUpState : uint32_t { Disabled = 0, Idle = 1, OverlayActive = 2, PosterActive = 3, NISDecline = 4 };
    enum SignUpMsg : uint32_t { Default = 0, TriggerFired = 1, DUPPressed = 2, MissionRejected = 3, MissionAccepted = 4, NISCompleted = 5 };
    static constexpr uint32_t kActivityKind_SignUp = 3;
    static constexpr uint32_t kLoadFlag_Suspended = 1u << 0;

    // What the manager reaches besides the activities; any may be missing (tests): the part that
    // needs it is then skipped.
    struct Services {
        cChallengeEventBroadcaster* challenge = nullptr;  // the poster's answers and cutscene notices
        HUD::HUDManager2* hud = nullptr;
        cVisualIndicatorManager* indicators = nullptr;
        ChallengeAudioManager* audio = nullptr;
        INISManager* nis = nullptr;
        ISignUpPoster* poster = nullptr;
    };

    // Listens for added locations and the replay editor on the simulation broadcaster, and for
    // the poster's answers and cutscene notices on the "Challenge" port, when they are given.
    cChallengeSignUpManager(IActivityController& mainController, IActivityProgressionInterface& progression,
                            ::Events::Queues::ThreadSafeSinglePortBroadcaster* simBroadcaster,
                            const Services& services);
    ~cChallengeSignUpManager() override;

    void SetInputHandler(ISignUpInputHandler* input) { mInputHandler = input; }  // null: no button
    // The HUD's sign-up component says whether its screen is loaded; until its first report the
    // offer counts as loaded (a game without the HUD's screens still offers).
    void SignUpHudLoaded(bool loaded) { mSignUpHudLoaded = loaded; }

    void Init(cLocationManager* locations, const zt::collision::AABBox& worldBox) override;
    void SetWorldBBox(const zt::collision::AABBox& worldBox) override;
    void DeInit() override;
    void GameLoad(uint32_t flags) override;
    void GameUnload(cActivity* mainActivity) override;
    void LoadingReset() override { PreviousCollisionIndicies.clear(); }
    void CompleteChallenge(cActivity*, bool) override { PreviousCollisionIndicies.clear(); }
    void Update(const cTriggerTester* tester) override;
    void ReevaluateActivityPrereqs(uint32_t flags) override;
    bool AddActivity(cActivity* activity) override;
    void RemoveActivity(cActivity* activity) override;

    void Reset();
    void ShowSignUpScreen(cActivity* activity, bool autoSignUp);
    void UpdateState(SignUpMsg message);

    // Inspection.
    SignUpState GetCurrentState() const { return mCurrentState; }
    // The HUD's sign-up component parks the machine (Idle) while a front-end screen hides the offer.
    void SetCurrentState(SignUpState state) { mCurrentState = state; }
    bool IsSignUpHudLoaded() const { return mSignUpHudLoaded; }
    cActivity* GetSignUpChallenge() const { return SignUpChallenge; }
    const tActivityList& GetAllSignUpActivities() const { return AllSignUpActivities; }
    const tActivityList& GetPassedActivities() const { return SignUpActivitiesPassedPrereq; }
    const tActivityList& GetMissingGlobalLocators() const { return MissingGlobalLocator; }
    cActivityOctTree& GetSignUpOctTree() { return SignUpOctTree; }
    bool IsGameLoaded() const { return GameLoaded; }
    bool WasUpPressed() const { return mUpPressed; }
    bool IsAutoSignUp() const { return mAutoSignUp != 0; }
    bool IsSignUpHudPending() const { return mSignUpHudStillLoading != 0; }
    bool IsReplayEditorActivated() const { return mReplayEditorActivated != 0; }

    void ReceivePosterYesMessage(const cMsgHUDYes&) { UpdateState(MissionAccepted); }
    void ReceivePosterNoMessage(const cMsgHUDNo&);
    void ReceiveNISChallengeNotify(const cMsgNISChallengeNotify& message);

private:
    static constexpr uint32_t kListRoom = 128;

    void ReceiveLocationAdded(const cMsgLocationAdded&) { LocationAdded = true; }
    void ReceiveReplayEditorActivated(const cMsgReplayEditorActivated&) { mReplayEditorActivated = 1; }
    void ReceiveReplayEditorDeactivated(const cMsgReplayEditorDeactivated&) { mReplayEditorActivated = 0; }
    HUD::SignUpData* HudData();        // the sign-up component's record; null without one bound
    HUD::HUDInstance* HudInstance();   // "MainHUDs"'s sign-up instance; null without it
    void SetHudChallenge(uint64_t key);
    void ShowSignUpHud(bool show);
    bool IsSignUpHudShown();
    void PosterRejected();
    void ClearArrays();
    void PerformBBoxTests(const cTriggerTester& tester);
    void CheckInput();

    ISignUpInputHandler* mInputHandler = nullptr;
    IActivityProgressionInterface& ProgressionInterface;
    cLocationManager* LocationManager = nullptr;
    tActivityList AllSignUpActivities;
    tActivityList SignUpActivitiesPassedPrereq;
    tActivityList MissingGlobalLocator;
    cActivityOctTree SignUpOctTree;
    cActivityOctTree::tSlotList PreviousCollisionIndicies;
    cActivity* SignUpChallenge = nullptr;
    Postrel::SmartHandle LocationAddedHandler;
    Postrel::SmartHandle HUDPosterYesHandler, HUDPosterNoHandler, NISChallengeNotifyHandler;
    Postrel::SmartHandle ReplayEditorActivatedHandler, ReplayEditorDeactivatedHandler;
    Services mServices;
    uint8_t mAutoSignUp = 0;
    uint8_t mReplayEditorActivated = 0;
    uint8_t mSignUpHudStillLoading = 0;
    bool mSignUpHudLoaded = true;
    bool Initialized = false;
    bool GameLoaded = false;
    uint32_t GameLoadFlags = 0;
    SignUpState mCurrentState = Idle;
    bool LocationAdded = false;
    bool mUpPressed = false;
};

}  // namespace Vyk::Challenge
