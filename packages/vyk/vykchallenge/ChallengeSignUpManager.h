#pragma once
// The sign-up sub-system as far as starting a challenge goes: it keeps the sign-up activities
// (kind 3) whose prerequisites pass, places each whose location is known in its own tree of
// start boxes, notices the local skater riding into and out of one, and on the sign-up button
// starts that challenge as the main one. The HUD overlay, the poster screen, the decline
// cutscene, the indicators and controller vibration come with the challenge back end: here a
// challenge starts as one without a poster does. Simulation thread only.

#include <cstdint>
#include <vector>

#include "activitymanager/ActivityController.h"
#include "activitymanager/ActivityOctTree.h"
#include "eventsys/Postrel.h"

class cMsgLocationAdded;
namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}

namespace Vyk::Challenge {

class ISignUpInputHandler;

class cChallengeSignUpManager : public IActivitySubController {
public:
    using tActivityList = std::vector<cActivity*>;

    enum SignUpState : uint32_t { Disabled = 0, Idle = 1, OverlayActive = 2, PosterActive = 3, NISDecline = 4 };
    enum SignUpMsg : uint32_t { Default = 0, TriggerFired = 1, DUPPressed = 2, MissionRejected = 3, MissionAccepted = 4, NISCompleted = 5 };
    static constexpr uint32_t kActivityKind_SignUp = 3;
    static constexpr uint32_t kLoadFlag_Suspended = 1u << 0;

    // Listens for added locations on the simulation broadcaster when one is given.
    cChallengeSignUpManager(IActivityController& mainController, IActivityProgressionInterface& progression,
                            ::Events::Queues::ThreadSafeSinglePortBroadcaster* simBroadcaster);
    ~cChallengeSignUpManager() override;

    void SetInputHandler(ISignUpInputHandler* input) { mInputHandler = input; }  // null: no button

    void Init(cLocationManager* locations, const zt::collision::AABBox& worldBox) override;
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
    cActivity* GetSignUpChallenge() const { return SignUpChallenge; }
    const tActivityList& GetAllSignUpActivities() const { return AllSignUpActivities; }
    const tActivityList& GetPassedActivities() const { return SignUpActivitiesPassedPrereq; }
    const tActivityList& GetMissingGlobalLocators() const { return MissingGlobalLocator; }
    cActivityOctTree& GetSignUpOctTree() { return SignUpOctTree; }
    bool IsGameLoaded() const { return GameLoaded; }
    bool WasUpPressed() const { return mUpPressed; }

private:
    static constexpr uint32_t kListRoom = 128;

    void ReceiveLocationAdded(const cMsgLocationAdded&) { LocationAdded = true; }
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
    bool Initialized = false;
    bool GameLoaded = false;
    uint32_t GameLoadFlags = 0;
    SignUpState mCurrentState = Idle;
    bool LocationAdded = false;
    bool mUpPressed = false;
};

}  // namespace Vyk::Challenge
