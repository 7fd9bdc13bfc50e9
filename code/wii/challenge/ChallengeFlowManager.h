#pragma once
// What the game does when a challenge ends or is left: a challenge the front end or the career
// asked for starts a short while later (the pause menu closed meanwhile), quitting switches to the
// loading screen, a pending sign-up is offered again, skipped tutorials become the start of the
// career, and a declined, left or lost contest challenge re-opens the map on a contest level.
// The last sub-controller the activity manager calls. Simulation thread (the front end's commands
// that call in run on the same thread).

#include <cstdint>

#include "activitymanager/ActivityController.h"
#include "eventsys/Postrel.h"

class cMsgHUDContinue;
class cMsgHUDNo;
class cMsgTerminateChallenge;
class cProgressionManager;

namespace Vyk::Challenge {

class cChallengeEventBroadcaster;
class cChallengeSignUpManager;

class cChallengeFlowManager : public IActivitySubController {
public:
    // A start waits this many steps after the key is set; it goes on the one after.
    static constexpr int32_t kStartDelaySteps = 30;
    static constexpr int32_t kCareerStartHeroPoints = 4;
    static constexpr uint32_t kCareerObjectiveTextHash = 0x19E66113u;

    // Subscribes to the decline, leave and continue messages of the "Challenge" port.
    cChallengeFlowManager(IActivityController& controller, cChallengeEventBroadcaster& broadcaster,
                          cProgressionManager& progression);
    ~cChallengeFlowManager() override;

    // The sign-up sub-system that offers a pending sign-up again; null: none is offered.
    void SetSignUpManager(cChallengeSignUpManager* signUp) { mSignUpManager = signUp; }

    void GameLoad(uint32_t) override {}
    void GameUnload(cActivity*) override {}
    void RunMainActivity(cActivity* activity) override;
    void ShutdownActivity(cActivity* activity) override;
    void Update(const cTriggerTester* tester) override;

    // Starts the challenge after the delay; a key already waiting stays (the new one is ignored).
    void SetChallengeKeyToStart(const uint64_t& key);
    // Ends the running main challenge and starts the career once it has shut down; with none
    // running, starts the career at once.
    void SkipTutorials();
    void StartCareerFlow();
    void DoContestChallengeEndFlow(cActivity* activity);

    void ReceiveChallengeDeclinedMessage(const cMsgHUDNo& message);
    void ReceiveChallengeLeaveMessage(const cMsgTerminateChallenge& message);
    void ReceiveChallengeContinueMessage(const cMsgHUDContinue& message);

    // Inspection.
    uint64_t GetChallengeKeyToStart() const { return mChallengeKeyToStart; }
    int32_t GetChallengeKeyToStartTickCnt() const { return mChallengeKeyToStartTickCnt; }
    bool AreTutorialsSkipped() const { return mTutorialsSkipped != 0; }
    bool IsDeclinedLeftOrLost() const { return mDeclinedLeftOrLostChallenge != 0; }

private:
    cChallengeEventBroadcaster& mBroadcaster;
    cProgressionManager& mProgression;
    cChallengeSignUpManager* mSignUpManager = nullptr;

    Postrel::SmartHandle mMsgChallengeDeclinedHandler;
    Postrel::SmartHandle mMsgChallengeLeaveHandler;
    Postrel::SmartHandle mMsgChallengeContinueHandler;
    uint8_t mTutorialsSkipped = 0;
    uint8_t mDeclinedLeftOrLostChallenge = 0;
    uint64_t mChallengeKeyToStart = 0;
    int32_t mChallengeKeyToStartTickCnt = 0;
};

}  // namespace Vyk::Challenge
