#include <cstdio>
#include <cstring>

#include "code/fe/FrontEndManager.h"
#include "code/be/cac/CACManager.h"
#include "code/audio/Music/MusicSystem.h"
#include "Localizer/LocalizerManager.h"
#include "platform/os/OSReport.h"
#include "code/fe/LanguageManager.h"
#include "code/fe/OvoRenderingIntegration.h"
#include "code/fe/SubtitleManager.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/memcard/GameMemCardMan.h"
#include "code/wii/be/TricksBackEnd.h"
#include "code/sim/Simulation.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "vykgenerated/eventsys/Messages.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "scaffold/AppMan.h"
#include "scaffold/CallTrace.h"
#include "scaffold/GameModule.h"
#include "scaffold/PauseMan.h"
#include "scaffold/LoadModule.h"
#include "vykrender/GraphicsMan.h"
#include "vykovoint/OvoIntegration.h"

template <> const char* dizov::SingletonHolder<Vyk::FE::FrontEndManager>::sName = "Vyk::FE::TheFrontEndManager";

namespace Vyk::HUD {

HUDManager2::HUDManager2() {
    std::snprintf(mMovableObjectsGroup.mName, HUDGroup::kMaxName, "MoveableObjects");
    std::snprintf(mMainGroup.mName, HUDGroup::kMaxName, "MainHUDs");
    mMainGroup.Add("SignUpHUD");  // the sign-up overlay the challenges' sign-up spots show
}

HUDComponent* HUDManager2::GetComponent(const char* name) {
    if (!name) return nullptr;
    if (std::strcmp(name, "SignUpHUD") == 0) {
        const HUDInstance* shown = mMainGroup.GetHUD("SignUpHUD");
        mSignUp.SetVisible(shown && shown->IsShown());
        return &mSignUp;
    }
    struct Named {
        const char* name;
        HUDComponent* component;
    };
    const Named components[] = {{"BalanceBoardTricksHUD", &mBalanceBoardTricks},
                                {"MOIconHUD", &mMOIcon},
                                {"WipeoutHUD", &mWipeout},
                                {"TrickDisplayHUD", &mTrickDisplay},
                                {"CentralHUD", &mCentral},
                                {"OutOfBoundTimerHUD", &mOutOfBoundTimer},
                                {"ObjectiveHUD", &mObjective},
                                {"GatePassedHUD", &mGatePassed},
                                {"PartyPlayCelebrationHUD", &mPartyPlayCelebration}};
    for (const Named& c : components)
        if (std::strcmp(c.name, name) == 0) return c.component;
    return nullptr;
}

void HUDManager2::ForgetObjectiveGroup(const void* group, Challenge::cChallengeObjective* const* objectives,
                                       uint32_t count) {
    auto forget = [&](HUDGroup& g) {
        ObjectiveHUDData* record = g.GetHUDData<ObjectiveHUDData>();
        if (record->mObjectiveGroup == group) record->mObjectiveGroup = nullptr;
        bool listed = false;
        for (Challenge::cChallengeObjective*& shown : record->mObjectives)
            for (uint32_t i = 0; shown && i < count; ++i)
                if (shown == objectives[i]) listed = true;
        if (!listed) return;
        for (Challenge::cChallengeObjective*& shown : record->mObjectives) shown = nullptr;
        record->mNumObjectives = 0;
        record->MakeDirty();
    };
    forget(mMovableObjectsGroup);
    forget(mMainGroup);
    for (HUDGroup& g : mGroups) forget(g);
}

HUDGroup* HUDManager2::GetGroup(const char* name) {
    if (!name || !name[0]) return nullptr;
    if (std::strcmp(name, mMovableObjectsGroup.mName) == 0) return &mMovableObjectsGroup;
    if (std::strcmp(name, mMainGroup.mName) == 0) return &mMainGroup;
    for (HUDGroup& g : mGroups)
        if (g.mInUse && std::strncmp(g.mName, name, HUDGroup::kMaxName) == 0) return &g;
    return nullptr;
}

bool HUDManager2::CreateGroup(const char* name, const char* const* hudNames, uint32_t count) {
    if (!name || !name[0] || std::strlen(name) >= HUDGroup::kMaxName || GetGroup(name)) return false;
    for (HUDGroup& g : mGroups) {
        if (g.mInUse) continue;
        g.Reset(name);
        g.mInUse = true;
        for (uint32_t i = 0; i < count && hudNames; ++i) {
            if (!g.Add(hudNames[i])) {
                OSReport("HUDManager2: group \"%s\" holds %u HUDs; the rest are left out\n", name, HUDGroup::kMaxHUDs);
                break;
            }
        }
        // Every component it holds is loaded (none has a screen to load yet): the group is.
        if (mListener) mListener->OnHUDEvent(eHUDEvent_GroupLoaded, g.mName);
        return true;
    }
    OSReport("HUDManager2: no room for group \"%s\" (%u groups)\n", name, kMaxGroups);
    return false;
}

void HUDManager2::DeleteGroup(const char* name) {
    HUDGroup* g = GetGroup(name);
    if (g && !g->mFixed) g->Reset("");
}

void HUDManager2::DeleteAllGroups() {
    for (HUDGroup& g : mGroups)
        if (g.mInUse && !g.mFixed) g.Reset("");
}

void HUDManager2::AddGroupToActive(const char* name) {
    if (HUDGroup* g = GetGroup(name)) g->mActive = true;
}

void HUDManager2::RemoveGroupFromActive(const char* name) {
    if (HUDGroup* g = GetGroup(name)) g->mActive = false;
}

uint32_t HUDManager2::GetGroupCount() const {
    uint32_t n = 0;
    for (const HUDGroup& g : mGroups) n += g.mInUse ? 1 : 0;
    return n;
}

}  // namespace Vyk::HUD

namespace Vyk::FE {

void FrontEndManager::Initialize(bool, bool) {
    CallTrace("FrontEndManager::Initialize");
    dizov::SingletonHolder<OvoIntegration>::Create(dizov::kMemCategory_FE);
}

void FrontEndManager::Shutdown() {
    CallTrace("FrontEndManager::Shutdown");
    mHUDManager.DeleteAllGroups();
    mHUDReady = false;
    mNbHUDGroupsToLoad = 0;
    mHUDGroupLoaded = 0;
    dizov::SingletonHolder<OvoIntegration>::Destroy();
}

namespace {

// The HUD's standing groups in game, in the order they are made, and the HUDs of each.
struct StandingHUDGroup {
    const char* name;
    const char* const* huds;
    uint32_t count;
};
constexpr const char* kPreloadedHUDs[] = {"ObjectiveHUD", "TimerHUD", "OutOfBoundTimerHUD"};
constexpr const char* kMainHUDs[] = {"TrickDisplayHUD", "CellmoIconHUD",         "SubtitleHUD",      "CommentHUD",
                                     "WipeoutHUD",      "BalanceBoardTricksHUD", "SessionMarkerHUD", "CentralHUD",
                                     "AnywhereToggleHUD", "AnywhereBrowserHUD",  "SignUpHUD"};
constexpr const char* kMoveableObjectHUDs[] = {"MOMacroManagement", "MOIconHUD"};
constexpr StandingHUDGroup kStandingHUDGroups[] = {
    {"PreloadedHUDElements", kPreloadedHUDs, 3},
    {"MainHUDs", kMainHUDs, 11},
    {"MoveableObjects", kMoveableObjectHUDs, 2},
};

Challenge::VykChallengeSystem* FrontEndChallenges() { return Simulation::GetChallengeSystem(); }

}  // namespace

void FrontEndManager::RegisterScreenTemplates() {
    CallTrace("FrontEndManager::RegisterScreenTemplates");
    if (!mIsFEOverlay) return;
    for (const StandingHUDGroup& group : kStandingHUDGroups) {
        if (mHUDManager.GetGroup(group.name)) continue;
        // Counted before it is made: a group of loaded components reports its load as it is made.
        ++mNbHUDGroupsToLoad;
        if (!mHUDManager.CreateGroup(group.name, group.huds, group.count)) {
            --mNbHUDGroupsToLoad;
            continue;
        }
        mHUDManager.AddGroupToActive(group.name);
    }
}

void FrontEndManager::OnHUDEvent(HUD::eHUDEvent event, const char* name) {
    if (event != HUD::eHUDEvent_GroupLoaded || !name) return;  // the components' own loads come with their screens
    for (const StandingHUDGroup& group : kStandingHUDGroups) {
        if (std::strcmp(group.name, name) != 0) continue;
        IncLoadedHUDGroup();
        return;
    }
    if (Challenge::VykChallengeSystem* challenges = FrontEndChallenges()) {
        cMsgHUDLoaded loaded;
        challenges->EventBroadcaster.Post(loaded);  // under the broadcaster's mutex, into queue 4
    }
}

void FrontEndManager::IncLoadedHUDGroup() {
    ++mHUDGroupLoaded;
    if (mHUDReady || mHUDGroupLoaded < mNbHUDGroupsToLoad) return;
    mHUDReady = true;
    OSReport("FrontEnd: HUD ready, %d group(s) loaded\n", int(mHUDGroupLoaded));
    if (Challenge::VykChallengeSystem* challenges = FrontEndChallenges()) {
        cMsgHUDReady ready;
        challenges->EventBroadcaster.Post(ready);  // under the broadcaster's mutex, into queue 4
    }
}

void FrontEndManager::LoadOvo() {
    CallTrace("FrontEndManager::LoadOvo");
    mOvoLoaded = true;
    // The root movie: "main" for the front end, "mainoverlay" when the front end runs in game.
    if (OvoIntegration* ovo = dizov::SingletonHolder<OvoIntegration>::Get()) ovo->Initialize(mIsFEOverlay);
}

void FrontEndManager::UnloadOvo() {
    CallTrace("FrontEndManager::UnloadOvo");
    mOvoLoaded = false;
    if (OvoIntegration* ovo = dizov::SingletonHolder<OvoIntegration>::Get()) ovo->DeInit();
}

VykOvoRenderingIntegration* FrontEndManager::GetRenderingIntegration() {
    OvoIntegration* ovo = dizov::SingletonHolder<OvoIntegration>::Get();
    return ovo ? ovo->GetRenderingIntegration() : nullptr;
}

namespace {
// The boot's start request (main thread, before the first manager's first update).
bool sBootStartSet = false;
FrontEndManager::GameStart sBootStart;
}  // namespace

void FrontEndManager::StartGameOnBoot(const GameStart& start) {
    sBootStart = start;
    sBootStartSet = true;
}

void FrontEndManager::StartGame(const GameStart& start) {
    mStart = start;
    mStartPending = true;
    mStartWaitsForSaves = false;
    if (mBootSavesPosted) return;
    mBootSavesPosted = true;
    GameMemCardMan* saves = dizov::SingletonHolder<GameMemCardMan>::Get();
    if (!saves) return;
    saves->Init();
    mStartWaitsForSaves = true;
    mStartLoadsProfile = true;
    OSReport("FrontEnd: boot check posted\n");
}

void FrontEndManager::HoldBootGame(uint32_t sampleRetrace) {
    if (!mHoldBootGame) return;
    const GameModule* game = GameModule::sRunning;
    if (!game || !game->IsGameLoaded()) return;
    PauseMan* pause = dizov::SingletonHolder<PauseMan>::Get();
    // The step that moves first is the one after retrace kBootPlayFrame: its sample was cached
    // at the tick after that retrace.
    if (sampleRetrace <= kBootPlayFrame) {
        if (!mHoldingBootGame && pause) pause->Push(kPAUSE_STATE_FRONTEND);
        mHoldingBootGame = true;
        return;
    }
    if (mHoldingBootGame && pause) pause->Pull(kPAUSE_STATE_FRONTEND);
    // A game loaded after the hold's end plays late, and a ride meets other steps. (A movie's
    // own pause state holds the game on past the release: an intro that outlasts the hold makes
    // the game play late too.)
    if (sampleRetrace > kBootPlayFrame + 3)
        OSReport("FrontEnd: the boot's game plays from retrace %u, later than frame %u\n", unsigned(sampleRetrace),
                 unsigned(kBootPlayFrame));
    mHoldingBootGame = false;
    mHoldBootGame = false;
}

void FrontEndManager::UpdateGameStart() {
    if (sBootStartSet) {
        sBootStartSet = false;
        StartGame(sBootStart);
        mHoldBootGame = true;
    }
    if (!mStartPending) return;
    GameMemCardMan* saves = dizov::SingletonHolder<GameMemCardMan>::Get();
    if (saves && mStartWaitsForSaves) {
        if (saves->GetPendingCount() > 0) return;
        if (mStartLoadsProfile) {
            // The boot check makes profile 0 current; the profile chosen is loaded after it, as the
            // profile screen does.
            mStartLoadsProfile = false;
            if (BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>())
                profile->mSettingsData.mProfileNumber = mStart.profile;
            saves->LoadProfiles();
            OSReport("FrontEnd: profile %d's load posted\n", int(mStart.profile));
            mStartLoadsCAC = mStart.character == BE::eCharacter_Custom;
            return;
        }
        if (mStartLoadsCAC) {
            // The created skater comes from its profile's block, read again as the skater screen does.
            mStartLoadsCAC = false;
            saves->LoadCACNumber(mStart.profile);
            OSReport("FrontEnd: profile %d's created skater load posted\n", int(mStart.profile));
            return;
        }
        mStartWaitsForSaves = false;
        saves->GetAndResetOPStatus();
        // A failed check or load leaves the files as they are and the profile at its defaults.
        OSReport("FrontEnd: save data %s, profiles load result %d\n",
                 saves->IsBootCheckComplete() ? "checked" : "not checked", int(saves->GetLastMCOPResult()));
    }
    mStartPending = false;
    BE::GameInfo& info = BE::GameBackEnd::sGameInfo;
    info.gameMode = BE::GM_Career;
    info.challengeKey = 0;
    info.gameLevel = mStart.level;
    info.character = BE::eCharacter(mStart.character);
    if (info.character == BE::eCharacter_Custom)
        OSReport("FrontEnd: the created skater is %s\n", BE::CACBackEnd::IsCharacterValid(CAC::PLAYER_1) ? "valid" : "not valid");
    OSReport("FrontEnd: starting free skate on level %d (%s), character %d\n", int(mStart.level),
             BE::GameBackEnd::GetLevelName(mStart.level), int(mStart.character));
    // As the menus' start does: the level's intro challenge, when it has one not yet completed,
    // is what the game plays once its HUD is ready.
    if (BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>()) game->SetLoadingNewLevel(true);
    RequestLoadingScreen(0, true);
}

void FrontEndManager::Update(int32_t milliseconds) {
    CallTrace("FrontEndManager::Update");
    ++mUpdates;
    UpdateGameStart();
    // The trick display's back end runs while its HUD shows.
    if (HUD::HUDComponent* display = mHUDManager.GetComponent("TrickDisplayHUD"); display && display->IsVisible())
        if (BE::TricksBackEnd* tricks = BE::BackEndManager::Get<BE::TricksBackEnd>()) tricks->Update(float(milliseconds));
    if (OvoIntegration* ovo = dizov::SingletonHolder<OvoIntegration>::Get(); ovo && mOvoLoaded)
        ovo->Update(uint32_t(milliseconds < 0 ? 0 : milliseconds), mIsFEOverlay, mHUDReady, true);
    if (Audio::MusicSystem* music = dizov::SingletonHolder<Audio::MusicSystem>::Get()) music->Update();
    VYKCACManager::UpdateFrontEnd(*this, uint32_t(milliseconds < 0 ? 0 : milliseconds));
    if (mLoadRequestIn < 0) return;
    if (mLoadRequestIn > 0) {
        --mLoadRequestIn;
        return;
    }
    mLoadRequestIn = -1;
    AppMan* app = AppMan::sTheAppMan;
    if (!app || app->mLoadingModule) return;  // a switch is already under way
    app->mLoadingModule = new (dizov::kMemCategory_System, "LoadModule") LoadModule(mLoadGame);
}

void FrontEndManager::Render(float milliseconds) {
    CallTrace("FrontEndManager::Render");
    if (OvoIntegration* ovo = dizov::SingletonHolder<OvoIntegration>::Get(); ovo && mOvoLoaded)
        ovo->Render(uint32_t(milliseconds));
}

void FrontEndManager::CloseScreenInGame() {
    CallTrace("FrontEndManager::CloseScreenInGame");
    mScreenActive = false;
    ++mScreenCloses;
}

bool FrontEndManager::Show101(int32_t type, int32_t index, bool, bool) {
    CallTrace("FrontEndManager::Show101");
    mLast101Type = type;
    mLast101Index = index;
    ++m101Count;
    return true;
}

void FrontEndManager::UCS2ToUTF8(const uint16_t* text, uint32_t size, char* out) {
    LanguageManager::UCS2ToUTF8(text, 0xFFFFFFFFu, out, size);
}

void FrontEndManager::OpenPopup(PopupCallback first, PopupCallback second, int32_t count, const char* const* strings) {
    CallTrace("FrontEndManager::OpenPopup");
    if (count < 0 || !strings) count = 0;
    if (count > kMaxPopupStrings) count = kMaxPopupStrings;
    for (int32_t i = 0; i < count; ++i) mPopupStrings[i] = strings[i];
    mPopupCount = count;
    mPopupFirst = first;
    mPopupSecond = second;
    ++mPopupsOpened;
    mPopupActive = true;
}

void FrontEndManager::CloseCurrentPopup(bool withCallbacks) {
    CallTrace("FrontEndManager::CloseCurrentPopup");
    mLastCloseWithCallbacks = withCallbacks;
    mPopupCount = 0;
    mPopupFirst = mPopupSecond = nullptr;
    mPopupActive = false;
}

void FrontEndManager::OpenControllerUnpluggedPopup(int32_t channel) {
    CallTrace("FrontEndManager::OpenControllerUnpluggedPopup");
    mUnpluggedPopupChannel = channel < 0 ? 0 : channel;
}

void FrontEndManager::CloseControllerUnpluggedPopup() {
    CallTrace("FrontEndManager::CloseControllerUnpluggedPopup");
    mUnpluggedPopupChannel = -1;
}

void FrontEndManager::RequestLoadingScreen(uint32_t updates, bool loadGame) {
    mLoadRequestIn = int32_t(updates);
    mLoadGame = loadGame;
}


}  // namespace Vyk::FE
