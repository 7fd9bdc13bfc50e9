#include "code/fe/AnywhereHUDManager.h"

#include <cstdio>
#include <cstring>

#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/globalcmdtranslators/SignUpPosterCmdTranslator.h"
#include "code/fe/hud2/AnywhereBrowserHUD.h"
#include "code/fe/hud2/AnywhereToggleHUD.h"
#include "code/input/InputManager.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/challenge/ChallengeFlowManager.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/wii/challenge/pause/ChallengePauseManager.h"
#include "dizov/SingletonHolder.h"
#include "input/InputVYK.h"
#include "platform/os/OSReport.h"
#include "scaffold/GameModule.h"
#include "vykchallenge/ChallengeSignUpManager.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "ztcore/Stdc.h"

namespace Vyk::FE {

namespace {

// The title labels of the anywhere challenge types, which the browser names as the type.
struct TypeTitle {
    int32_t type;
    const char* title;
};
constexpr TypeTitle kTypeTitles[] = {
    {AnywhereHUDManager::kAnywherePhoto, "$CHAL_ANYWHEREPHOTO_TITLE"},
    {AnywhereHUDManager::kAnywhereFilm, "$CHAL_ANYWHEREFILM_TITLE"},
};

const char* TypeTitleOf(int32_t type) {
    for (const TypeTitle& t : kTypeTitles)
        if (t.type == type) return t.title;
    return "";
}

const char* TextOf(const ptr32<const char>& text) { return text.get() ? text.get() : ""; }

Challenge::VykChallengeSystem* AnywhereChallengeSystem() { return Simulation::GetChallengeSystem(); }

constexpr Input::eInputStates kButtonStates[] = {
    Input::kIS_AnywhereHUDOpen,       Input::kIS_AnywhereHUDClose,      Input::kIS_AnywhereHUDSignUp,
    Input::kIS_AnywhereHUDBrowseLeft, Input::kIS_AnywhereHUDBrowseRight, Input::kIS_AnywhereHUDButton1,
};

}  // namespace

AnywhereHUDManager::AnywhereHUDManager(FrontEndManager* frontEnd) : mFrontEnd(frontEnd) {}

void AnywhereHUDManager::Reset() {
    mAnywhereToggleHUD = nullptr;
    mAnywhereBrowserHUD = nullptr;
    mSignupHUD = nullptr;
    mActivityManager = nullptr;
    mProgressionManager = nullptr;
}

void AnywhereHUDManager::ReadInputs() {
    const GameModule* game = GameModule::sRunning;
    Input::InputManager* inputs = dizov::SingletonHolder<Input::InputManager>::Get();
    const Input::InputVYK* input =
        inputs ? inputs->GetInputRecord(Input::kINPUT_SIM, game ? game->mGameControllerIndex : 0) : nullptr;
    for (uint32_t i = 0; i < kNumButtons; ++i) {
        const bool on = input && input->State(kButtonStates[i]);
        mPressed[i] = on && !mHeld[i];
        mHeld[i] = on;
    }
}

void AnywhereHUDManager::LookUp() {
    HUD::HUDManager2* hud = mFrontEnd ? mFrontEnd->GetHUDManager() : nullptr;
    if (hud && !mAnywhereToggleHUD) mAnywhereToggleHUD = static_cast<HUD::AnywhereToggleHUD*>(hud->GetComponent("AnywhereToggleHUD"));
    if (hud && !mAnywhereBrowserHUD)
        mAnywhereBrowserHUD = static_cast<HUD::AnywhereBrowserHUD*>(hud->GetComponent("AnywhereBrowserHUD"));
    if (hud && !mSignupHUD) mSignupHUD = static_cast<HUD::SignUpHUD*>(hud->GetComponent("SignUpHUD"));
    Challenge::VykChallengeSystem* challenges = AnywhereChallengeSystem();
    if (!mActivityManager && challenges) mActivityManager = challenges->ActivityManager;
    if (!mProgressionManager) {
        mProgressionManager = dizov::SingletonHolder<cProgressionManager>::Get();
        if (!mProgressionManager && challenges) mProgressionManager = &challenges->GetProgressionManager();
    }
}

void AnywhereHUDManager::Update() {
    // Read even while the rules show, so the press that closes them is not taken for a new one.
    ReadInputs();
    if (inRulesScreen) return;
    LookUp();
    if (!mFrontEnd) return;
    if (mFrontEnd->CanShowHUDComponent("AnywhereToggleHUD")) {
        UpdateInputs();
        UpdateAnywhereChallengeIndicator();
    } else if (mFrontEnd->CanShowHUDComponent("AnywhereBrowserHUD")) {
        UpdateInputs();
    } else {
        CloseAnywhereHUD();
    }
}

void AnywhereHUDManager::UpdateInputs() {
    if (Pressed(kOpen) && mAnywhereToggleHUD && mAnywhereToggleHUD->IsVisible()) {
        SetNextAnywhereObjectivesKey(true);
        GatherChallengeInformation();
        // Paused only once the browser shows: a browser that could not open would leave the game
        // paused with nothing on screen to unpause it.
        if (mAnywhereBrowserHUD && mAnywhereBrowserHUD->IsVisible()) {
            Challenge::cChallengePauseManager::PauseSimulation();
            OSReport("AnywhereHUD: the browser shows challenge %d of %d, the challenge simulation paused\n",
                     int(mCurrentChallenge), int(mAnywhereChallenges.size()));
        }
        if (HUD::HUDManager2* hud = mFrontEnd ? mFrontEnd->GetHUDManager() : nullptr)
            if (HUD::IHUDComponent* comment = hud->GetComponent("CommentHUD")) comment->Show(false);
        return;
    }
    if (!mAnywhereBrowserHUD || !mAnywhereBrowserHUD->IsVisible()) return;
    if (Pressed(kButton1)) {
        const Attrib::Gen::challenges* data = mActivity ? mActivity->GetChallengeData() : nullptr;
        mAnywhereBrowserHUD->ShowRules(data ? int32_t(data->ChallengeType()) : 0);
        inRulesScreen = true;
        return;
    }
    if (Pressed(kClose)) {
        CloseAnywhereHUD();
        return;
    }
    if (Pressed(kSignUp)) {
        StartAnywhereChallenge();
        return;
    }
    if (mNbOpenAnywherePhotoChallenges + mNbOpenAnywhereFilmChallenges > 1) {
        if (Pressed(kBrowseLeft)) {
            SetNextAnywhereObjectivesKey(false);
            GatherChallengeInformation();
        } else if (Pressed(kBrowseRight)) {
            SetNextAnywhereObjectivesKey(true);
            GatherChallengeInformation();
        }
    } else {
        mAnywhereBrowserHUD->PlayDisabledArrowsAnimation();
    }
}

void AnywhereHUDManager::UpdateAnywhereChallengeIndicator() {
    const bool toggleLoaded = mAnywhereToggleHUD && mAnywhereToggleHUD->IsLoaded();
    const bool toggleShown = mAnywhereToggleHUD && mAnywhereToggleHUD->IsVisible();
    const bool browserShown = mAnywhereBrowserHUD && mAnywhereBrowserHUD->IsVisible();
    const bool signUpShown = mSignupHUD && mSignupHUD->IsVisible();
    if (!(toggleLoaded && !toggleShown && !browserShown && !signUpShown && !SignUpPosterVisible())) {
        if (signUpShown) CloseAnywhereHUD();
        return;
    }
    Challenge::VykChallengeSystem* challenges = AnywhereChallengeSystem();
    if (mActivityManager && mActivityManager->GetMainChallenge()) return;
    if (challenges && challenges->ChallengeFlowManager && challenges->ChallengeFlowManager->GetChallengeKeyToStart() != 0)
        return;
    if (!mProgressionManager) return;
    const int32_t level = BE::GameBackEnd::sGameInfo.gameLevel;
    mNbOpenAnywhereFilmChallenges = mProgressionManager->GetOpenChallengeCount(level, kAnywhereFilm);
    mNbOpenAnywherePhotoChallenges = mProgressionManager->GetOpenChallengeCount(level, kAnywherePhoto);
    const int32_t photos = mNbOpenAnywherePhotoChallenges, films = mNbOpenAnywhereFilmChallenges;
    if (photos <= 0 && films <= 0) return;
    std::vector<cProgressionManager::ChallengeInfo> open;
    if (photos > 0) mProgressionManager->GetOpenChallenges(open, level, kAnywherePhoto);
    if (films > 0) mProgressionManager->GetOpenChallenges(open, level, kAnywhereFilm);
    mAnywhereChallenges.clear();
    for (const cProgressionManager::ChallengeInfo& info : open)
        if (info.icw) mAnywhereChallenges.push_back(uint64_t(info.icw->mKey));
    if (photos > 0 && films > 0) mAnywhereToggleHUD->DisplayPhotoAndFilmToggle(photos, films);
    else if (films > 0) mAnywhereToggleHUD->DisplayFilmToggle(films);
    else mAnywhereToggleHUD->DisplayPhotoToggle(photos);
}

bool AnywhereHUDManager::CanBrowse() {
    return mAnywhereToggleHUD && mAnywhereToggleHUD->IsLoaded() && mSignupHUD && mSignupHUD->IsLoaded() &&
           !mAnywhereChallenges.empty() && mActivityManager && mActivityManager->CanStartMainChallenge();
}

void AnywhereHUDManager::SetNextAnywhereObjectivesKey(bool forward) {
    mDisplayNextObjectives = forward;
    if (!CanBrowse()) return;
    const int32_t count = int32_t(mAnywhereChallenges.size());
    int32_t next = forward ? mCurrentChallenge + 1 : mCurrentChallenge - 1;
    if (forward && (next < 0 || next >= count)) next = 0;
    if (!forward && (next < 0 || next >= count)) next = count - 1;  // also when the list shrank meanwhile
    mCurrentChallenge = next;
    mKey = mAnywhereChallenges[size_t(next)];
}

void AnywhereHUDManager::GatherChallengeInformation() {
    if (!CanBrowse() || mSignupHUD->IsVisible()) return;
    mActivity = mActivityManager->GetChallenge(mKey);
    if (!mActivity) return;
    const Attrib::Gen::challenge_global_data& global = mActivity->GlobalData;
    const Attrib::Gen::challenges* data = mActivity->GetChallengeData();
    const int32_t n = data ? int32_t(data->Num_Objectives()) : 0;
    float best = 0.0f;
    if (const BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>(); profile && mProgressionManager)
        best = profile->GetBestScores(mProgressionManager->FindIndex(mKey));  // an unknown row reads as 0
    for (uint32_t i = 0; i < kMaxObjectives; ++i) {
        mAnywhereBrowserOwnedObjectives[i][0] = '\0';
        mAnywhereBrowserKilledObjectives[i][0] = '\0';
    }
    using Poster = SignUpPosterCmdTranslator;
    for (int32_t i = 0; i < n && i < int32_t(kMaxObjectives); ++i) {
        Attrib::RefSpec entry;
        const bool listed = data->Objectives(entry, uint32_t(i));
        const Attrib::Gen::challenge_objective objective(listed ? entry.GetCollectionKey() : 0, 0);
        if (int32_t(objective.ObjectiveGroupID()) != 0) continue;
        char label[Poster::kLabelSize], arguments[Poster::kLabelSize], raised[Poster::kLabelSize];
        zt::core::stdc::Snprintf(label, sizeof label, "%s", TextOf(objective.ObjectiveDefinitionOwned().Title));
        zt::core::stdc::Snprintf(arguments, sizeof arguments, "%s", TextOf(objective.ObjectiveDefinitionOwned().TitleArgs));
        if (label[0]) Poster::FormatLabel(label, arguments, mAnywhereBrowserOwnedObjectives[i], kObjectiveTextSize);
        else zt::core::stdc::Snprintf(mAnywhereBrowserOwnedObjectives[i], kObjectiveTextSize, "---");
        zt::core::stdc::Snprintf(label, sizeof label, "%s", TextOf(objective.ObjectiveDefinition().Title));
        zt::core::stdc::Snprintf(arguments, sizeof arguments, "%s", TextOf(objective.ObjectiveDefinition().TitleArgs));
        // A distance to beat is always shown above the player's record.
        if (int32_t(objective.TrackingType()) == Poster::kKillDistanceType) Poster::RaiseDistance(arguments, best, raised, sizeof raised);
        else zt::core::stdc::Snprintf(raised, sizeof raised, "%s", arguments);
        Poster::FormatLabel(label, raised, mAnywhereBrowserKilledObjectives[i], kObjectiveTextSize);
    }
    DisplayAnywhereBrowser(n, TextOf(global.Title()), TypeTitleOf(int32_t(global.ChallengeType())), TextOf(global.Description()));
}

void AnywhereHUDManager::DisplayAnywhereBrowser(int32_t count, const char* title, const char* typeTitle,
                                                const char* description) {
    if (!mAnywhereBrowserHUD) return;
    if (mAnywhereToggleHUD && mAnywhereToggleHUD->IsVisible()) mAnywhereToggleHUD->Show(false);
    // Only three objectives fit; a challenge without any still shows its title and description.
    const int32_t shown = count < 0 ? 0 : count > int32_t(kMaxObjectives) ? int32_t(kMaxObjectives) : count;
    char countText[4];
    std::snprintf(countText, sizeof countText, "%d", int(shown));
    const char* texts[HUD::AnywhereBrowserHUD::kMaxTexts] = {countText, title, typeTitle, description,
                                                             mDisplayNextObjectives ? "true" : "false"};
    uint32_t n = 5;
    for (int32_t i = 0; i < shown; ++i) {
        texts[n++] = mAnywhereBrowserOwnedObjectives[i];
        texts[n++] = mAnywhereBrowserKilledObjectives[i];
    }
    mAnywhereBrowserHUD->DisplayAnywhereBrowser(n, texts);
}

void AnywhereHUDManager::StartAnywhereChallenge() {
    if (mAnywhereChallenges.empty() || !mAnywhereBrowserHUD || !mAnywhereBrowserHUD->IsVisible() || !mActivityManager ||
        !mActivityManager->CanStartMainChallenge())
        return;
    mActivityManager->StartMainChallenge(mKey);
    CloseAnywhereHUD();
}

bool AnywhereHUDManager::SignUpPosterVisible() {
    Challenge::VykChallengeSystem* challenges = AnywhereChallengeSystem();
    return challenges && challenges->SignUpManager &&
           challenges->SignUpManager->GetCurrentState() == Challenge::cChallengeSignUpManager::PosterActive;
}

void AnywhereHUDManager::CloseAnywhereHUD() {
    if (mAnywhereToggleHUD && mAnywhereToggleHUD->IsVisible()) {
        mAnywhereToggleHUD->Show(false);
    } else if (mAnywhereBrowserHUD && mAnywhereBrowserHUD->IsVisible()) {
        Challenge::cChallengePauseManager::UnpauseSimulation();
        mCurrentChallenge = -1;
        mAnywhereBrowserHUD->HideBrowser();
        OSReport("AnywhereHUD: the browser closed, the challenge simulation unpaused\n");
    }
}

void AnywhereHUDManager::CloseRules() {
    const bool wasInRules = inRulesScreen;
    inRulesScreen = false;
    if (wasInRules && mAnywhereBrowserHUD && mAnywhereBrowserHUD->IsVisible()) Challenge::cChallengePauseManager::PauseSimulation();
}

}  // namespace Vyk::FE
