#include "vykchallenge/ChallengeSignUpManager.h"

#include <algorithm>

#include "activity/Activity.h"
#include "activitymanager/ActivityUtils.h"
#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/hud2/HUDManager2.h"
#include "code/input/InputManager.h"
#include "code/sim/NISManager.h"
#include "code/wii/challenge/ChallengeAudioManager.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "locations/LocationManager.h"
#include "trigger/TriggerTester.h"
#include "trigger/TriggerVolumeUtils.h"
#include "vykchallenge/SignUpInputHandler.h"
#include "vykchallenge/SignUpPoster.h"
#include "vykchallenge/VisualIndicatorManager.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk::Challenge {

namespace {

zt::IResourceAllocator* SignUpResources() {
    return dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Challenge);
}

void RemoveFrom(std::vector<cActivity*>& list, const cActivity* activity) {
    list.erase(std::remove(list.begin(), list.end(), activity), list.end());
}

constexpr const char* kSignUpGroup = "MainHUDs";
constexpr const char* kSignUpHud = "SignUpHUD";
constexpr int32_t kChallengeType_AnywherePhoto = 5;
constexpr int32_t kChallengeType_AnywhereFilm = 6;
constexpr int32_t kNotification_NISDone = 1;

// The location of the activity as an indicator key.
tLocationID LocationOf(const cActivity& activity) {
    tLocationID location{};
    location.LocationName.set(activity.GetLocationName());
    return location;
}

// The challenge's decline cutscene; "" when it names none.
const char* DeclineCutsceneOf(const cActivity& activity) {
    const Attrib::Gen::challenges* data = activity.GetChallengeData();
    const char* text = data ? data->DeclineCutscene().get() : nullptr;
    return text ? text : "";
}

bool WantsPoster(const cActivity& activity) {
    const Attrib::Gen::challenges* data = activity.GetChallengeData();
    return data && data->SignUpPoster() != 0;
}

Input::InputManager* Inputs() { return dizov::SingletonHolder<Input::InputManager>::Get(); }

}  // namespace

cChallengeSignUpManager::cChallengeSignUpManager(IActivityController& mainController,
                                                 IActivityProgressionInterface& progression,
                                                 ::Events::Queues::ThreadSafeSinglePortBroadcaster* simBroadcaster,
                                                 const Services& services)
    : IActivitySubController(mainController), ProgressionInterface(progression), mServices(services) {
    AllSignUpActivities.reserve(kListRoom);
    SignUpActivitiesPassedPrereq.reserve(kListRoom);
    MissingGlobalLocator.reserve(kListRoom);
    using M = cChallengeSignUpManager;
    if (cChallengeEventBroadcaster* port = services.challenge) {
        HUDPosterYesHandler.Set(port->AddHandler<cMsgHUDYes, M, M>(this, &M::ReceivePosterYesMessage, 0));
        HUDPosterNoHandler.Set(port->AddHandler<cMsgHUDNo, M, M>(this, &M::ReceivePosterNoMessage, 0));
        NISChallengeNotifyHandler.Set(port->AddHandler<cMsgNISChallengeNotify, M, M>(this, &M::ReceiveNISChallengeNotify, 0));
    }
    if (simBroadcaster) {
        LocationAddedHandler.Set(simBroadcaster->AddHandler<cMsgLocationAdded, M, M>(this, &M::ReceiveLocationAdded, 0));
        ReplayEditorActivatedHandler.Set(
            simBroadcaster->AddHandler<cMsgReplayEditorActivated, M, M>(this, &M::ReceiveReplayEditorActivated, 0));
        ReplayEditorDeactivatedHandler.Set(
            simBroadcaster->AddHandler<cMsgReplayEditorDeactivated, M, M>(this, &M::ReceiveReplayEditorDeactivated, 0));
    }
}

cChallengeSignUpManager::~cChallengeSignUpManager() {
    LocationAddedHandler.Release();
    ReplayEditorActivatedHandler.Release();
    ReplayEditorDeactivatedHandler.Release();
    HUDPosterYesHandler.Release();
    HUDPosterNoHandler.Release();
    NISChallengeNotifyHandler.Release();
    if (Initialized) DeInit();
}

HUD::SignUpData* cChallengeSignUpManager::HudData() {
    return mServices.hud ? HUD::HUDDataCast<HUD::SignUpData>(mServices.hud->GetComponentData(kSignUpHud)) : nullptr;
}

// Looked up at each use: the group goes with the game's HUD.
HUD::HUDInstance* cChallengeSignUpManager::HudInstance() {
    HUD::HUDGroup* group = mServices.hud ? mServices.hud->GetGroup(kSignUpGroup) : nullptr;
    return group ? group->GetHUD(kSignUpHud) : nullptr;
}

void cChallengeSignUpManager::SetHudChallenge(uint64_t key) {
    if (HUD::SignUpData* data = HudData()) data->SetChallengeKey(key);
}

void cChallengeSignUpManager::ShowSignUpHud(bool show) {
    if (HUD::HUDInstance* hud = HudInstance()) hud->Show(show);
}

bool cChallengeSignUpManager::IsSignUpHudShown() {
    const HUD::HUDInstance* hud = HudInstance();
    return hud && hud->IsShown();
}

void cChallengeSignUpManager::ReceivePosterNoMessage(const cMsgHUDNo&) {
    UpdateState(MissionRejected);
    UpdateState(TriggerFired);
}

void cChallengeSignUpManager::ReceiveNISChallengeNotify(const cMsgNISChallengeNotify& message) {
    if (message.fNotificationID == kNotification_NISDone) UpdateState(NISCompleted);
}

void cChallengeSignUpManager::Init(cLocationManager* locations, const zt::collision::AABBox& worldBox) {
    LocationManager = locations;
    Initialized = true;
    SignUpOctTree.Init(worldBox, SignUpResources());
    Reset();
}

void cChallengeSignUpManager::SetWorldBBox(const zt::collision::AABBox& worldBox) {
    SignUpOctTree.Rebound(worldBox, SignUpResources(), [this](cActivity* activity) {
        zt::collision::AABBox box(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        if (activity && LocationManager) ActivityUtils::GenerateLocationActivityBBox(*activity, activity->GetLocationName(), box, *LocationManager);
        return box;
    });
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
        if (mServices.indicators && *activity->GetLocationName())
            mServices.indicators->AddIndicator(LocationOf(*activity), eVykChallengeIndicators_None);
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
    if (mServices.indicators && LocationManager)
        for (cActivity* activity : passed) {
            const char* location = activity->GetLocationName();
            if (*location && LocationManager->IsValidLocation(location))
                mServices.indicators->AddIndicator(LocationOf(*activity), cVisualIndicatorManager::GetSignUpIndicator(*activity));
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
    // Entering before the HUD has loaded shows the overlay at the first test after it has.
    if (!entered.Data.empty() || mSignUpHudStillLoading) {
        if (!mSignUpHudStillLoading) SignUpChallenge = entered.Data[0];
        if (mSignUpHudLoaded) {
            UpdateState(TriggerFired);
            mSignUpHudStillLoading = 0;
        } else {
            mSignUpHudStillLoading = 1;
        }
    }
    if (SignUpChallenge && std::find(left.Data.begin(), left.Data.end(), SignUpChallenge) != left.Data.end()) {
        SignUpChallenge = nullptr;
        UpdateState(TriggerFired);
        mSignUpHudStillLoading = 0;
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
        if (message == TriggerFired && SignUpChallenge) {
            SetHudChallenge(SignUpChallenge->GetUniqueID());
            ShowSignUpHud(true);
            if (mServices.audio && SignUpChallenge->GetChallengeData())
                mServices.audio->ProcessChallengeApproachedData(*SignUpChallenge->GetChallengeData());
            mCurrentState = OverlayActive;
        }
        break;
    case OverlayActive:
        if (message == TriggerFired && !SignUpChallenge) {
            ShowSignUpHud(false);
            mCurrentState = Idle;
        } else if (message == DUPPressed && SignUpChallenge && IsSignUpHudShown()) {
            ShowSignUpScreen(SignUpChallenge, false);
        }
        break;
    case PosterActive:
        if (message == MissionRejected) {
            PosterRejected();
        } else if (message == MissionAccepted) {
            if (cActivity* challenge = SignUpChallenge) {
                const int32_t type = challenge->GetChallengeType();
                // The anywhere photo and film challenges keep the controller's feel.
                if (type != kChallengeType_AnywherePhoto && type != kChallengeType_AnywhereFilm)
                    if (Input::InputManager* inputs = Inputs()) inputs->ResetAllLogicalVibrations();
                if (mServices.indicators) mServices.indicators->ClearAllSignups();
                MainController.StartMainChallenge(challenge->GetUniqueID());
                ShowSignUpHud(false);
            }
            mCurrentState = Idle;
        } else if (message == TriggerFired && !SignUpChallenge) {
            ShowSignUpHud(false);
            mCurrentState = Idle;
        }
        break;
    case NISDecline:
        if (message == NISCompleted) {
            ShowSignUpHud(true);
            mCurrentState = OverlayActive;
        }
        break;
    default:
        break;
    }
}

void cChallengeSignUpManager::PosterRejected() {
    const char* cutscene = SignUpChallenge ? DeclineCutsceneOf(*SignUpChallenge) : "";
    if (!cutscene[0] || !mServices.nis) {
        ShowSignUpHud(false);
        if (mAutoSignUp) {
            SignUpChallenge = nullptr;
            SetHudChallenge(0);
            mAutoSignUp = 0;
        }
        mCurrentState = Idle;
    } else {
        mServices.nis->RunBasicNIS(cutscene, TRANSITION_TYPE_NONE, false, false, false, true, nullptr, false);
        mCurrentState = NISDecline;
    }
    if (SignUpChallenge && mServices.audio && SignUpChallenge->GetChallengeData())
        mServices.audio->ProcessChallengeRejectedData(*SignUpChallenge->GetChallengeData());
}

// Also the flow's, the phone calls' and the level intro's way of offering a challenge (auto).
void cChallengeSignUpManager::ShowSignUpScreen(cActivity* activity, bool autoSignUp) {
    if (!activity) return;  // a cleared pending sign-up or an unknown challenge: nothing to offer
    if (activity != SignUpChallenge) {
        SignUpChallenge = activity;
        SetHudChallenge(activity->GetUniqueID());
    }
    if (WantsPoster(*activity) && mServices.poster) {
        ShowSignUpHud(false);
        if (Input::InputManager* inputs = Inputs()) inputs->ResetAllPhysicalVibrations();
        mServices.poster->OpenPoster(activity->GetUniqueID());
        mAutoSignUp = autoSignUp ? 1 : 0;
        mCurrentState = PosterActive;
        return;
    }
    MainController.StartMainChallenge(activity->GetUniqueID());
    ShowSignUpHud(false);
    mCurrentState = Idle;
}

}  // namespace Vyk::Challenge
