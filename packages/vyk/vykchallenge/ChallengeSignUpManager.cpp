#include "vykchallenge/ChallengeSignUpManager.h"

#include <algorithm>

#include "activity/Activity.h"
#include "activitymanager/ActivityUtils.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "locations/LocationManager.h"
#include "trigger/TriggerTester.h"
#include "trigger/TriggerVolumeUtils.h"
#include "vykchallenge/SignUpInputHandler.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk::Challenge {

namespace {

zt::IResourceAllocator* SignUpResources() {
    return dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Challenge);
}

void RemoveFrom(std::vector<cActivity*>& list, const cActivity* activity) {
    list.erase(std::remove(list.begin(), list.end(), activity), list.end());
}

}  // namespace

cChallengeSignUpManager::cChallengeSignUpManager(IActivityController& mainController,
                                                 IActivityProgressionInterface& progression,
                                                 ::Events::Queues::ThreadSafeSinglePortBroadcaster* simBroadcaster)
    : IActivitySubController(mainController), ProgressionInterface(progression) {
    AllSignUpActivities.reserve(kListRoom);
    SignUpActivitiesPassedPrereq.reserve(kListRoom);
    MissingGlobalLocator.reserve(kListRoom);
    using M = cChallengeSignUpManager;
    if (simBroadcaster)
        LocationAddedHandler.Set(simBroadcaster->AddHandler<cMsgLocationAdded, M, M>(this, &M::ReceiveLocationAdded, 0));
}

cChallengeSignUpManager::~cChallengeSignUpManager() {
    LocationAddedHandler.Release();
    if (Initialized) DeInit();
}

void cChallengeSignUpManager::Init(cLocationManager* locations, const zt::collision::AABBox& worldBox) {
    LocationManager = locations;
    Initialized = true;
    SignUpOctTree.Init(worldBox, SignUpResources());
    Reset();
}

void cChallengeSignUpManager::DeInit() {
    Initialized = false;
    SignUpOctTree.DeInit(SignUpResources());
    LocationManager = nullptr;
    AllSignUpActivities.clear();
    SignUpActivitiesPassedPrereq.clear();
    MissingGlobalLocator.clear();
    PreviousCollisionIndicies.clear();
    SignUpChallenge = nullptr;
}

void cChallengeSignUpManager::Reset() {
    GameLoaded = false;
    mCurrentState = Idle;
    LocationAdded = false;
    SignUpChallenge = nullptr;
    ClearArrays();
}

void cChallengeSignUpManager::ClearArrays() {
    SignUpActivitiesPassedPrereq.clear();
    SignUpOctTree.Reset();
    PreviousCollisionIndicies.clear();
    MissingGlobalLocator.clear();
}

bool cChallengeSignUpManager::AddActivity(cActivity* activity) {
    if (!activity || activity->GetActivityKind() != int32_t(kActivityKind_SignUp)) return false;
    AllSignUpActivities.push_back(activity);
    return true;
}

void cChallengeSignUpManager::RemoveActivity(cActivity* activity) { RemoveFrom(AllSignUpActivities, activity); }

void cChallengeSignUpManager::GameLoad(uint32_t flags) {
    if (flags != 0) return;
    GameLoadFlags = 0;
    GameLoaded = true;
}

void cChallengeSignUpManager::GameUnload(cActivity*) {
    if (!GameLoaded) return;
    GameLoaded = false;
    Reset();
}

void cChallengeSignUpManager::ReevaluateActivityPrereqs(uint32_t flags) {
    if (!GameLoaded) return;
    tActivityList passed, newlyPassed, newlyFailed;
    ActivityUtils::EvaluateActivitiesForPrereqs(AllSignUpActivities, SignUpActivitiesPassedPrereq, passed, newlyPassed,
                                               newlyFailed, flags, ProgressionInterface);
    for (cActivity* activity : newlyFailed) {
        SignUpOctTree.Remove(activity, PreviousCollisionIndicies, nullptr);
        RemoveFrom(MissingGlobalLocator, activity);
    }
    for (cActivity* activity : newlyPassed) {
        const char* location = activity->GetLocationName();
        if (!*location) continue;
        if (LocationManager && LocationManager->IsValidLocation(location)) {
            zt::collision::AABBox box;
            ActivityUtils::GenerateLocationActivityBBox(*activity, location, box, *LocationManager);
            SignUpOctTree.Insert(activity, box);
        } else if (std::find(MissingGlobalLocator.begin(), MissingGlobalLocator.end(), activity) ==
                   MissingGlobalLocator.end()) {
            MissingGlobalLocator.push_back(activity);
        }
    }
    SignUpActivitiesPassedPrereq = passed;
}

void cChallengeSignUpManager::Update(const cTriggerTester* tester) {
    if (GameLoaded) {
        if (tester) PerformBBoxTests(*tester);
        CheckInput();
    }
    if (LocationAdded) {
        ClearArrays();
        ReevaluateActivityPrereqs(GameLoadFlags);
        LocationAdded = false;
    }
}

void cChallengeSignUpManager::PerformBBoxTests(const cTriggerTester& tester) {
    if (!tester.IsValid()) return;
    zt::collision::AABBox box;
    TriggerVolumeUtils::GenerateTesterBBox(tester, box);
    cActivityOctTree::tManagedOctTreeCollisionInfo inside, entered, left;
    SignUpOctTree.GetCollisions(box, PreviousCollisionIndicies, inside, entered, left);
    if (!entered.Data.empty()) {
        SignUpChallenge = entered.Data[0];
        UpdateState(TriggerFired);
    }
    if (SignUpChallenge && std::find(left.Data.begin(), left.Data.end(), SignUpChallenge) != left.Data.end()) {
        SignUpChallenge = nullptr;
        UpdateState(TriggerFired);
    }
    PreviousCollisionIndicies = inside.Indices;
}

void cChallengeSignUpManager::CheckInput() {
    mUpPressed = mInputHandler && mInputHandler->SignUpButtonPressed();
    if (mUpPressed) UpdateState(DUPPressed);
}

void cChallengeSignUpManager::UpdateState(SignUpMsg message) {
    if (!MainController.CanStartMainChallenge() || (GameLoadFlags & kLoadFlag_Suspended)) return;
    switch (mCurrentState) {
    case Idle:
        if (message == TriggerFired && SignUpChallenge) mCurrentState = OverlayActive;
        break;
    case OverlayActive:
        if (message == TriggerFired && !SignUpChallenge) mCurrentState = Idle;
        else if (message == DUPPressed && SignUpChallenge) ShowSignUpScreen(SignUpChallenge, false);
        break;
    default:
        break;
    }
}

void cChallengeSignUpManager::ShowSignUpScreen(cActivity* activity, bool) {
    if (!activity) return;
    SignUpChallenge = activity;
    // Without a poster the challenge starts at once.
    MainController.StartMainChallenge(activity->GetUniqueID());
    mCurrentState = Idle;
}

}  // namespace Vyk::Challenge
