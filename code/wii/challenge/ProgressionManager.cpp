#include "code/wii/challenge/ProgressionManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AttribSys/runtime/Key.h"
#include "Localizer/LocalizerManager.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "activitymanager/ActivityUtils.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/IncomingCallManager.h"
#include "code/fe/hud2/CentralHUD.h"
#include "code/movieplayer/GameMoviePlayer.h"
#include "code/sim/NISManager.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/LogBookBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "code/wii/challenge/ChallengeFlowManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/wii/memcard/GameMemCardMan.h"
#include "platform/os/OSReport.h"
#include "scaffold/AttribSysUtils.h"
#include "scaffold/CallTrace.h"
#include "scaffold/PauseMan.h"
#include "thread/ThreadTypes.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/eventsys/Messages.h"

template <> const char* dizov::SingletonHolder<cProgressionManager>::sName = "Vyk::TheProgressionManager";

using namespace Vyk::Challenge;
using Vyk::BE::eUNLOCK_CATEGORY;

const std::array<cProgressionManager::NISEntry, 2> cProgressionManager::mNISLookupTable = {{
    {"example_640x480.vp6", true},
    {"schoolyard_tutorial01.xml", false},
}};

namespace {

// The front end's central messages; null without a front end.
Vyk::HUD::CentralHUD* CentralMessages() {
    Vyk::FE::FrontEndManager* fe = dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Get();
    return fe ? static_cast<Vyk::HUD::CentralHUD*>(fe->GetHUDManager()->GetComponent(Vyk::HUD::CentralHUD::kHUDName)) : nullptr;
}

constexpr std::array<int32_t, 3> kSingleInstanceCameramanSpeech = {2917, 2936, 2934};
constexpr std::array<int32_t, 4> kMultiplayerTypes = {kCareerType_HallOfMeat_MP, kCareerType_BestTrick_MP,
                                                      kCareerType_BestLine_MP, kCareerType_RaceTime_MP};
constexpr uint32_t kFlagAll = 0x1000, kFlagKilled = 0x100, kFlagWon = 0x10, kFlagOpen = 0x1;
constexpr int32_t kAllLevels = 21;
constexpr size_t kMaxAppendedToken = kActionSlot - 1;

Vyk::BE::ProfileBackEnd* Profile() { return Vyk::BE::BackEndManager::Get<Vyk::BE::ProfileBackEnd>(); }
Vyk::BE::UnlockablesBackEnd* Unlocks() { return Vyk::BE::BackEndManager::Get<Vyk::BE::UnlockablesBackEnd>(); }
Vyk::BE::GameMode Mode() { return Vyk::BE::GameBackEnd::sGameInfo.gameMode; }
VykChallengeSystem* Challenges() { return Vyk::Simulation::GetChallengeSystem(); }

Vyk::PauseMan* Pause() { return dizov::SingletonHolder<Vyk::PauseMan>::Get(); }

// A slot's text as a terminated string.
template <size_t N> std::string Text(const char (&slot)[N]) { return std::string(SlotText(slot)); }

uint64_t KeyOf(std::string_view name) { return Attrib::StringToKey(std::string(name).c_str()); }

int32_t ChallengeTypeOf(uint64_t key) {
    const Attrib::Gen::challenges record(key, 0);
    if (!record.GetCollectionPtr()) return kCareerType_Unknown;
    const Attrib::Gen::challenge_global_data global(record.GlobalData(), 0);
    return global.GetCollectionPtr() ? int32_t(global.ChallengeType()) : kCareerType_Unknown;
}

void PostOnChallengeQueue(const char* screen, bool showCursor) {
    if (VykChallengeSystem* challenges = Challenges()) {
        cMsgOpenInGameScreen open(screen, showCursor);
        challenges->EventBroadcaster.Post(open);
    }
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

// ---- Loading -----------------------------------------------------------------------------------

void cProgressionManager::FillList(std::vector<ChallengeInfo>& list, std::span<Record> records) {
    for (Record& r : records) list.push_back({&r, 0});
}

void cProgressionManager::LoadBinaryData() {
    Vyk::CallTrace("cProgressionManager::LoadBinaryData");
    TableFile career, tutorials;
    career.Load(kCareerTablePath);
    tutorials.Load(kTutorialTablePath);
    mPointsUnlockManager.Init();
    LoadFromBytes(career.Bytes(), tutorials.Bytes());
}

void cProgressionManager::LoadFromBytes(std::span<const uint8_t> career, std::span<const uint8_t> tutorials) {
    UnloadBinaryData();
    mAllChallenges.reserve(kMaxCareerRecords);
    mOpenChallenges.reserve(kMaxCareerRecords);
    mOldOpenChallenges.reserve(kMaxCareerRecords);
    mTutorialChallenges.reserve(kMaxTutorialRecords);
    mFileHead.Assign(career);
    FillList(mAllChallenges, ReadChallengeTable(mFileHead.Bytes(), kMaxCareerRecords, "wii_progress.sp"));
    if (mCachedAllChallengeCount == 0) mCachedAllChallengeCount = int32_t(mAllChallenges.size());

    mMultiplayerChallengesList.clear();
    AttribSysUtils::KeyVector keys;
    AttribSysUtils::GetLeafCollections(Attrib::Gen::challenges::kClassKey, Attrib::StringToKey("default_wii"), keys);
    for (uint64_t key : keys) {
        if (mMultiplayerChallengesList.size() >= kMaxMultiplayer) break;
        const Attrib::Gen::challenges record(key, 0);
        if (record.GetCollectionPtr() && bool(record.IsMultiplayer())) mMultiplayerChallengesList.push_back(key);
    }

    mTutorialFileHead.Assign(tutorials);
    FillList(mTutorialChallenges, ReadChallengeTable(mTutorialFileHead.Bytes(), kMaxTutorialRecords, "wii_tutorials.sp"));
    if (mCachedAllTutorialsCount == 0) mCachedAllTutorialsCount = int32_t(mTutorialChallenges.size());
    mLoaded = true;
    PopulateMetaData();
    RecomputeOpenChallenges();
}

void cProgressionManager::UnloadBinaryData() {
    mAllChallenges.clear();
    mTutorialChallenges.clear();
    mOpenChallenges.clear();
    mOldOpenChallenges.clear();
    if (!mTestKeys) mAllChallengeKeys.clear();
    mFileHead.Release();
    mTutorialFileHead.Release();
    mCachedAllChallengeCount = 0;
    mCachedAllTutorialsCount = 0;
    mChallengeIndex = -1;
    mCachedCompleteChallengeIndex = -1;
    mLoaded = false;
}

void cProgressionManager::PopulateMetaData() {
    std::vector<bool> matched(mAllChallenges.size(), false);
    bool stopped = false;
    AttribSysUtils::KeyVector keys;
    AttribSysUtils::GetLeafCollections(Attrib::Gen::challenges::kClassKey, keys);
    for (uint64_t key : keys) {
        const Attrib::Gen::challenges record(key, 0);
        if (!record.GetCollectionPtr()) {
            stopped = true;
            break;
        }
        const Attrib::Gen::challenge_global_data global(record.GlobalData(), 0);
        const int32_t type = global.GetCollectionPtr() ? int32_t(global.ChallengeType()) : 0;
        const int32_t map = global.GetCollectionPtr() ? int32_t(global.ChallengeMap()) : 0;
        std::vector<ChallengeInfo>& list = type == kCareerType_Tutorial ? mTutorialChallenges : mAllChallenges;
        for (size_t i = 0; i < list.size(); ++i) {
            Record& r = *list[i].icw;
            if (KeyOf(SlotText(r.mName)) != key) continue;
            r.mKey = key;
            r.mType = type;
            list[i].map = map;
            if (&list == &mAllChallenges) matched[i] = true;
        }
    }
    if (!stopped) {
        for (size_t i = 0; i < mAllChallenges.size(); ++i) {
            if (matched[i]) continue;
            mAllChallenges[i].icw->mKey = KeyOf(SlotText(mAllChallenges[i].icw->mName));
            mAllChallenges[i].icw->mType = -1;
        }
    }
    if (!mTestKeys) {
        mAllChallengeKeys.clear();
        for (const ChallengeInfo& info : mAllChallenges) mAllChallengeKeys.push_back(info.icw->mKey);
    }
}

void cProgressionManager::InitHandlers() {
    Vyk::CallTrace("cProgressionManager::InitHandlers");
    VykChallengeSystem* challenges = Challenges();
    using P = cProgressionManager;
    if (challenges) {
        if (auto* sim = challenges->GetSimBroadcaster()) {
            mMsgActionDoneHandler.Set(sim->AddHandler<cMsgProgressActionDone, P, P>(this, &P::ReceiveActionDoneMessage, 0));
            mMsgNISCompleteHandler.Set(sim->AddHandler<cMsgNISMgrComplete, P, P>(this, &P::ReceiveNISMgrCompleteMsg, 0));
        }
        mMsgSponsorPickedHandler.Set(
            challenges->EventBroadcaster.AddHandler<cMsgSponsorPicked, P, P>(this, &P::ReceiveSponsorPickedMessage, 0));
        // A sponsor picked in the editor from the main menu reaches the career now.
        if (Vyk::BE::ProfileBackEnd* profile = Profile()) profile->PostPendingSponsorPicks(&challenges->EventBroadcaster);
        if (auto* pres = challenges->GetPresentationBroadcaster())
            mMsgFMVCompleteHandler.Set(pres->AddHandler<cMsgPresentationFMVEnded, P, P>(this, &P::ReceiveFMVCompleteMsg, 0));
    }
    mPointsUnlockManager.InitHandlers(challenges ? &challenges->EventBroadcaster : nullptr);
    mTutorialChallengeCnt = 0.0f;
    mCurrentCareerObjProgress = 0.0f;
    const Vyk::BE::ProfileBackEnd* profile = Profile();
    mOldCareerObjective = profile ? profile->GetCareerObjectiveTextHALHash() : 0;
    mCameramanSpeechCall = Vyk::FE::eIncomingCalls_Unknown;
    mTutorialJustCompleted = 0;
}

// ---- Open challenges ---------------------------------------------------------------------------

void cProgressionManager::UpdateOpenChallenges() {
    Vyk::CallTrace("cProgressionManager::UpdateOpenChallenges");
    RecomputeOpenChallenges();
}

void cProgressionManager::RecomputeOpenChallenges() {
    mOldOpenChallenges = mOpenChallenges;
    mOpenChallenges.clear();
    const Vyk::BE::UnlockablesBackEnd* unlocks = Unlocks();
    const bool everything = unlocks && unlocks->IsDebugCheatEnabled();
    switch (Mode()) {
    case Vyk::BE::GM_Career: {
        mIsNewChallengeUnlocked = 0;
        mIsNewLocationUnlocked = 0;
        const Vyk::BE::ProfileBackEnd* profile = Profile();
        const int32_t hero = profile ? profile->GetHeroPoints() : 0;
        const int32_t rank = profile ? int32_t(profile->GetHeroRank()) : 0;
        for (size_t i = 0; i < mAllChallenges.size(); ++i) {
            const Record& r = *mAllChallenges[i].icw;
            if (everything || r.mType == kCareerType_Goto ||
                (hero >= r.mRequiredHeroPoints && rank >= r.mRank && !IsChallengeCompleted(int32_t(i))))
                mOpenChallenges.push_back(mAllChallenges[i]);
        }
        break;
    }
    case Vyk::BE::GM_Tutorial:
    case Vyk::BE::GM_CareerTutorial:
        for (const ChallengeInfo& info : mTutorialChallenges)
            if (info.icw->mType == kCareerType_Tutorial) mOpenChallenges.push_back(info);
        break;
    default:
        for (const ChallengeInfo& info : mAllChallenges)
            if (info.icw->mType == kCareerType_Goto) mOpenChallenges.push_back(info);
        break;
    }
}

bool cProgressionManager::IsChallengeActive(uint64_t collectionKey) {
    if (mRestrictOpenChallenges) return mTestOpenChallenges.count(collectionKey) != 0;
    if (!mLoaded) return true;
    return ShouldBeOpen(collectionKey);
}

bool cProgressionManager::ShouldBeOpen(uint64_t key) {
    if (Mode() == Vyk::BE::GM_QuickPlay) return ChallengeTypeOf(key) == kCareerType_Goto;
    return ShouldIndexBeOpen(FindIndex(key));
}

bool cProgressionManager::ShouldIndexBeOpen(int32_t index) const {
    if (index < 0 || index >= mCachedAllChallengeCount || size_t(index) >= mAllChallenges.size()) return false;
    const Vyk::BE::UnlockablesBackEnd* unlocks = Unlocks();
    if (unlocks && unlocks->IsDebugCheatEnabled()) return true;
    return IsOpenChallenge(mAllChallenges[size_t(index)].icw->mKey);
}

bool cProgressionManager::IsOpenChallenge(uint64_t key) const {
    return std::any_of(mOpenChallenges.begin(), mOpenChallenges.end(), [&](const ChallengeInfo& i) { return i.icw->mKey == key; });
}

// ---- Closing -----------------------------------------------------------------------------------

void cProgressionManager::CloseChallenge(uint64_t key, int32_t flow) {
    const Record* record = GetRecord(FindIndex(key));
    if (!record) return;
    CloseChallenge(Text(record->mName).c_str(), flow);
}

void cProgressionManager::CloseChallenge(const char* challengeName, int32_t flow) {
    Vyk::CallTrace("cProgressionManager::CloseChallenge");
    mCloses.push_back(Close{challengeName ? Attrib::StringToKey(challengeName) : 0, flow});
    if (!mLoaded || mAllChallenges.empty()) return;
    const int32_t index = FindIndex(challengeName);
    if (index < 0) return;
    const Record* closing = GetRecord(index);
    const uint64_t closingKey = closing ? uint64_t(closing->mKey) : 0;
    mChallengeIndex = index;
    const Vyk::BE::GameMode mode = Mode();
    if (flow == eChallengeFlow_Lose) {
        mChallengeIndex = -1;
    } else if (mode == Vyk::BE::GM_Tutorial || mode == Vyk::BE::GM_CareerTutorial) {
        if (flow == eChallengeFlow_Win || flow == eChallengeFlow_Kill) {
            mCachedCompleteChallengeIndex = index;
            mActionIndex = 0;
            mTutorialChallengeCnt += 1.0f;
            mActionType = eActionType_None;
            ProcessActions();
        }
    } else if (mode == Vyk::BE::GM_Career) {
        mCachedCompleteChallengeIndex = index;
        Vyk::BE::ProfileBackEnd* profile = Profile();
        const int32_t status = profile ? profile->IsChallengeCompleted(index) : 0;
        const bool wasWon = status == eChallengeFlow_Win;
        const bool wasKilled = status == eChallengeFlow_Kill;
        const bool valid = size_t(index) < mAllChallenges.size() && ActivityUtils::EnableProgression();
        if (flow == eChallengeFlow_Kill && !wasKilled) {
            if (!wasWon) WinChallenge_UpdateProgressionPoints();
            KilledChallenge_UpdateProgressionPoints();
            if (profile) profile->MarkChallengeCompleted(index, eChallengeFlow_Kill);
            if (valid && !wasWon) {
                EndOfChallengeFlow();
            } else if (valid) {
                mPointsUnlockManager.DoPointsUnlocks();
                Vyk::BE::UnlockablesBackEnd* unlocks = Unlocks();
                if (unlocks && unlocks->HasNewItems()) {
                    mActionType = eActionType_None;
                    unlocks->ShowFEUnlockScreen();
                }
            }
        } else if (flow == eChallengeFlow_Win && !wasWon && !wasKilled) {
            WinChallenge_UpdateProgressionPoints();
            if (profile) profile->MarkChallengeCompleted(index, eChallengeFlow_Win);
            if (valid) EndOfChallengeFlow();
        }
        if (VykChallengeSystem* challenges = Challenges()) {
            if (auto* sim = challenges->GetSimBroadcaster()) {
                cMsgWinChallenge win;
                sim->Post(win);
            }
        }
        SaveProgression();
    }
    const int32_t type = ChallengeTypeOf(closingKey);
    if (type == kCareerType_HallOfMeat_SP || type == kCareerType_OwnTheLot || type == kCareerType_Unknown) return;
    if (VykChallengeSystem* challenges = Challenges())
        if (challenges->ActivityManager) challenges->ActivityManager->ReevaluatePrereqActivities(challenges->GetSimBroadcaster());
}

void cProgressionManager::WinChallenge_UpdateProgressionPoints() {
    const Record* r = GetRecord(mChallengeIndex);
    if (Vyk::BE::ProfileBackEnd* profile = Profile(); profile && r)
        profile->SetHeroPoints(profile->GetHeroPoints() + int32_t(r->mRewardHeroPoints));
}

void cProgressionManager::KilledChallenge_UpdateProgressionPoints() {
    const Record* r = GetRecord(mChallengeIndex);
    if (Vyk::BE::ProfileBackEnd* profile = Profile(); profile && r)
        profile->SetAntiHeroPoints(profile->GetAntiHeroPoints() + int32_t(r->mRewardAntiHeroPoints));
}

void cProgressionManager::EndOfChallengeFlow() {
    RecomputeOpenChallenges();
    UpdateCachedData();
    DoCompletionAction();
    Vyk::CallTrace("CentralHUD::ShowMapOwnedMessage");
    if (Vyk::HUD::CentralHUD* central = CentralMessages()) central->ShowMapOwnedMessage();
}

void cProgressionManager::DoCompletionAction() {
    if (Vyk::PauseMan* pause = Pause()) pause->Push(Vyk::kPAUSE_STATE_PROGRESSION_FLOW);
    const std::vector<ChallengeInfo>& list = ActionList();
    for (const ChallengeInfo& open : mOpenChallenges) {
        if (WasOpenBefore(open)) continue;
        mIsNewChallengeUnlocked = 1;
        if (open.icw->mOnOpenAction[0] != '\0' && mCachedCompleteChallengeIndex >= 0 &&
            size_t(mCachedCompleteChallengeIndex) < list.size())
            ApplyOnOpenActions(*open.icw, *list[size_t(mCachedCompleteChallengeIndex)].icw);
    }
    mActionIndex = 0;
    mActionType = eActionType_None;
    mPointsUnlockManager.DoPointsUnlocks();
    ProcessActions();
}

bool cProgressionManager::WasOpenBefore(const ChallengeInfo& info) const {
    return std::any_of(mOldOpenChallenges.begin(), mOldOpenChallenges.end(), [&](const ChallengeInfo& old) { return old.icw == info.icw; });
}

void cProgressionManager::RecomputeOpenChallengesForActions() {
    const uint8_t newChallenge = mIsNewChallengeUnlocked, newLocation = mIsNewLocationUnlocked;
    RecomputeOpenChallenges();
    if (Mode() != Vyk::BE::GM_Career) return;
    // What an action opens is part of the same win: the step reached, the objective bar and the
    // career status's flags are taken again, or they would stay as they were before the action
    // until the next win (a rank given and then an unlock opening the next chapter).
    mIsNewChallengeUnlocked = newChallenge || std::any_of(mOpenChallenges.begin(), mOpenChallenges.end(),
                                                          [&](const ChallengeInfo& open) { return !WasOpenBefore(open); });
    const int32_t step = mChapterOpenCached;
    FindChapterOpen();
    if (mChapterOpenCached != step) CalculateCareerObjectiveProgress();
    mIsNewLocationUnlocked = newLocation || mIsNewLocationUnlocked;
}

bool cProgressionManager::TutorialMode() const {
    return Mode() == Vyk::BE::GM_Tutorial || Mode() == Vyk::BE::GM_CareerTutorial;
}

const std::vector<cProgressionManager::ChallengeInfo>& cProgressionManager::ActionList() const {
    return TutorialMode() ? mTutorialChallenges : mAllChallenges;
}

void cProgressionManager::ProcessActions() {
    const std::vector<ChallengeInfo>& list = ActionList();
    if (mCachedCompleteChallengeIndex < 0 || size_t(mCachedCompleteChallengeIndex) >= list.size()) return;
    Record& record = *list[size_t(mCachedCompleteChallengeIndex)].icw;
    // One step per pass: a continuing action runs the next at once, a waiting one returns.
    while (mActionIndex >= 0 && mActionIndex < int32_t(kNumActionSlots) && record.mActions[mActionIndex][0] != '\0') {
        const int32_t slot = mActionIndex++;
        if (!RunAction(record, slot)) return;
        if (mCachedCompleteChallengeIndex < 0) return;  // the action ended the run itself
    }
    FinishActions();
}

void cProgressionManager::FinishActions() {
    const std::vector<ChallengeInfo>& list = ActionList();
    const Record* record = mCachedCompleteChallengeIndex >= 0 && size_t(mCachedCompleteChallengeIndex) < list.size()
                               ? list[size_t(mCachedCompleteChallengeIndex)].icw
                               : nullptr;
    const bool career = Mode() == Vyk::BE::GM_Career && record && IsValidCareerChallengeType(*record);
    Vyk::BE::UnlockablesBackEnd* unlocks = Unlocks();
    if (unlocks && unlocks->HasNewItems()) {
        mActionType = eActionType_Unlock;
        unlocks->ShowFEUnlockScreen();
        return;
    }
    if (career && !mTutorialJustCompleted && !mCareerStatusShown && !IsCareerOver()) {
        mCareerStatusShown = 1;
        mActionType = eActionType_Screen;
        PostOnChallengeQueue("fe/career/G69_CareerStatus", false);
        return;
    }
    Vyk::FE::IncomingCallManager* calls = Vyk::FE::GetIncomingCallManager();
    if (mCameramanSpeechCall != Vyk::FE::eIncomingCalls_Unknown) {
        if (calls) calls->StartCommenting(mCameramanSpeechCall, true);
        mCameramanSpeechCall = Vyk::FE::eIncomingCalls_Unknown;
    } else if (career && !(calls && calls->HasPendingCall()) && !(calls && calls->HasCallToListen()) &&
               !mTutorialJustCompleted && record->mType != kCareerType_Tutorial) {
        ShowCareerObjective();
    }
    if (Mode() == Vyk::BE::GM_Career && record)
        OSReport("progression: the actions of \"%s\" are over; the career is at step %d\n", Text(record->mName).c_str(),
                 int(GetChapterOpen()));
    mActionIndex = -1;
    mChallengeIndex = -1;
    mCachedCompleteChallengeIndex = -1;
    mActionType = eActionType_None;
    mCareerStatusShown = 0;
    mTutorialJustCompleted = 0;
    if (Vyk::PauseMan* pause = Pause()) pause->Pull(Vyk::kPAUSE_STATE_PROGRESSION_FLOW);
    if (mQuitToFEAfterActions) {
        mQuitToFEAfterActions = false;
        Vyk::CallTrace("FrontEnd::SetInitialScreen MainMenu");
        if (Vyk::BE::GameBackEnd* game = Vyk::BE::BackEndManager::Get<Vyk::BE::GameBackEnd>()) game->QuitToFE();
    }
}

bool cProgressionManager::RunAction(Record& record, int32_t slot) {
    const std::string text = Text(record.mActions[slot]);
    const std::string arg = text.size() >= 3 ? text.substr(2) : std::string();
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : -1; };
    switch (text[0]) {
    case 'u':
        mActionType = eActionType_Unlock;
        DoUnlocks(text);
        RecomputeOpenChallengesForActions();
        return true;
    case 'c':
        mActionType = eActionType_CellCall;
        DoCellPhoneMoment(arg.c_str());
        return true;
    case 'o':
        mActionType = eActionType_CareerObjective;
        SetCareerObjective(arg.c_str());
        return true;
    case 'r': {
        int32_t entry = 0;
        if (text.size() == 3) entry = digit(text[2]);
        else if (text.size() == 4) entry = digit(text[2]) < 0 || digit(text[3]) < 0 ? -1 : digit(text[2]) * 10 + digit(text[3]);
        mActionType = eActionType_ROP;
        const bool plays = entry >= 0 && size_t(entry) < mNISLookupTable.size();
        if (!plays) {
            // Nothing would ever answer the wait: the list goes on.
            OSReport("progression: cut-scene action \"%s\" plays nothing; the actions continue\n", text.c_str());
            mActionType = eActionType_None;
            return true;
        }
        DoROP(entry);
        return false;
    }
    case 'a':
    case 'h': {
        mActionType = text[0] == 'a' ? eActionType_AntiHeroLevelUp : eActionType_HeroLevelUp;
        const int32_t rank = arg.empty() ? -1 : digit(arg[0]);
        Vyk::BE::ProfileBackEnd* profile = Profile();
        if (profile && rank >= 0) {
            if (text[0] == 'a') profile->SetAntiHeroRank(Vyk::BE::eProgressionRank(rank));
            else profile->SetHeroRank(Vyk::BE::eProgressionRank(rank));
        }
        return true;
    }
    case 's': {
        const std::string_view form = arg;
        if (StartsWith(form, "101:")) {
            const std::string_view rest = form.substr(4);
            if (StartsWith(rest, "endtutorial101")) {
                mTutorialJustCompleted = 1;
                if (auto* fe = dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Get()) fe->Show101(2, 19, false, false);
                PostOnChallengeQueue("fe/career/G25_Generic101", false);
                mActionType = eActionType_Screen;
                return false;
            }
            if (StartsWith(rest, "endtutorial")) {
                if (Mode() != Vyk::BE::GM_CareerTutorial) {
                    mQuitToFEAfterActions = true;
                } else {
                    VykChallengeSystem* challenges = Challenges();
                    if (challenges && challenges->ChallengeFlowManager) challenges->ChallengeFlowManager->SkipTutorials();
                    else Vyk::CallTrace("cChallengeFlowManager::SkipTutorials");  // no challenge system: named for the checks
                }
                return true;
            }
            const int32_t screen = std::atoi(std::string(rest).c_str());
            auto* fe = dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Get();
            if (fe && fe->Show101(0, screen, false, false)) {
                mActionType = eActionType_Screen;
                return false;
            }
            return true;
        }
        if (StartsWith(form, "signup:")) {
            mActionType = eActionType_Screen;
            DoSignUp(std::string(form.substr(7)).c_str());
            return true;
        }
        if (StartsWith(form, "1signup:")) {
            const std::string name(form.substr(8));
            mActionType = eActionType_Screen;
            if (!IsChallengeCompleted(name.c_str())) DoSignUp(name.c_str());
            return true;
        }
        // An unknown form would leave the game paused with nothing to answer: the list ends.
        OSReport("progression: screen action \"%s\" is not a known form; the remaining actions are not run\n", text.c_str());
        mActionIndex = int32_t(kNumActionSlots);
        return true;
    }
    case 'f':
        if (Vyk::BE::UnlockablesBackEnd* unlocks = Unlocks())
            unlocks->Unlock(Vyk::BE::eUNLOCK_FREESKATE, uint64_t(int64_t(std::atoi(arg.c_str()))));
        return true;
    case 'm':
        mActionType = eActionType_CameramanMoment;
        if (ValidCameramanSpeech(arg.c_str(), true)) DoCameramanMoment(arg.c_str());
        return true;
    default: return true;
    }
}

void cProgressionManager::ReceiveActionDoneMessage(const cMsgProgressActionDone& message) {
    if (message.fType == int32_t(mActionType) && mCachedCompleteChallengeIndex >= 0) ProcessActions();
}

void cProgressionManager::ReceiveFMVCompleteMsg(const cMsgPresentationFMVEnded&) {
    if (mActionType == eActionType_ROP && mCachedCompleteChallengeIndex >= 0) ProcessActions();
    CheckForLevelIntroEnd();
}

void cProgressionManager::ReceiveNISMgrCompleteMsg(const cMsgNISMgrComplete&) {
    if (mActionType == eActionType_ROP && mCachedCompleteChallengeIndex >= 0) ProcessActions();
    CheckForLevelIntroEnd();
}

void cProgressionManager::DoUnlocks(std::string_view slot) {
    Vyk::BE::UnlockablesBackEnd* unlocks = Unlocks();
    size_t i = 0;
    while (i < slot.size()) {
        if (slot.size() - i < 4 || slot[i] != 'u' || slot[i + 1] != '=' || slot[i + 3] != ':') {
            ++i;
            continue;
        }
        const char category = slot[i + 2];
        const size_t end = std::min(slot.find(';', i), slot.size());
        const std::string name(slot.substr(i + 4, end - (i + 4)));
        i = end;
        const uint64_t id = Vyk::BE::UnlockablesBackEndCore::GetStringHash(name.c_str());
        struct Letter {
            char mLetter;
            eUNLOCK_CATEGORY mCategory;
        };
        static constexpr std::array<Letter, 7> kCategories = {{{'c', Vyk::BE::eUNLOCK_CHARACTERS},
                                                               {'f', Vyk::BE::eUNLOCK_FREESKATE},
                                                               {'g', Vyk::BE::eUNLOCK_CLOTHING},
                                                               {'l', Vyk::BE::eUNLOCK_LOCATIONS},
                                                               {'m', Vyk::BE::eUNLOCK_FMV},
                                                               {'o', Vyk::BE::eUNLOCK_MOVABLEOBJECTS},
                                                               {'x', Vyk::BE::eUNLOCK_BOARDACCESSORIES}}};
        if (category == 'p') {
            mPointsUnlockManager.GetPackageUnlockManager().Unlock(name.c_str());
            continue;
        }
        if (category == 's') {
            if (StartsWith(name, "Board")) {
                mNextSponsorBoard = 1;
                mNextSponsorShoe = 0;
            } else if (StartsWith(name, "Shoe")) {
                mNextSponsorShoe = 1;
                mNextSponsorBoard = 0;
            } else if (StartsWith(name, "CAS")) {
                const bool shoeNew = mNextSponsorShoe && GetShoesSponsor() == int32_t(SponsorBrands::kNumShoe);
                const bool boardNew = mNextSponsorBoard && GetBoardSponsor() == int32_t(SponsorBrands::kNumBoard);
                if (shoeNew || boardNew) {
                    Vyk::CallTrace(("CentralHUD::ShowNewSponsor $" + name).c_str());
                    if (Vyk::HUD::CentralHUD* central = CentralMessages()) central->ShowNewSponsor(("$" + name).c_str());
                }
                mNextSponsorShoe = 0;
                mNextSponsorBoard = 0;
            }
            if (unlocks) unlocks->Unlock(Vyk::BE::eUNLOCK_SPONSORSHIP, id);
            continue;
        }
        for (const Letter& l : kCategories)
            if (l.mLetter == category && unlocks) unlocks->Unlock(l.mCategory, id);
    }
}

void cProgressionManager::ApplyOnOpenActions(const Record& opened, Record& completed) {
    const std::string text = Text(opened.mOnOpenAction);
    auto append = [&](std::string_view token) {
        if (token.size() > kMaxAppendedToken) {
            OSReport("progression: on-open action \"%.*s\" is longer than %zu characters; it is dropped\n", int(token.size()),
                     token.data(), kMaxAppendedToken);
            return;
        }
        for (char(&slot)[kActionSlot] : completed.mActions) {
            if (slot[0] != '\0') continue;
            std::memset(slot, 0, kActionSlot);
            std::memcpy(slot, token.data(), token.size());
            return;
        }
        OSReport("progression: no free action slot for on-open action \"%.*s\"; it is dropped\n", int(token.size()), token.data());
    };
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(';', start), text.size());
        const std::string_view token = std::string_view(text).substr(start, end - start);
        start = end + 1;
        const std::string arg(token.size() >= 2 ? token.substr(2) : std::string_view());
        if (StartsWith(token, "c=")) {
            DoCellPhoneMoment(arg.c_str());
        } else if (StartsWith(token, "m=")) {
            const bool hasM = std::any_of(std::begin(completed.mActions), std::end(completed.mActions),
                                          [](const char(&slot)[kActionSlot]) { return slot[0] == 'm'; });
            if (!hasM && ValidCameramanSpeech(arg.c_str(), false)) append(token);
        } else if (StartsWith(token, "p=")) {
            mPointsUnlockManager.GetPackageUnlockManager().Unlock(arg.c_str());
        } else if (StartsWith(token, "f=")) {
            if (Vyk::BE::UnlockablesBackEnd* unlocks = Unlocks())
                unlocks->Unlock(Vyk::BE::eUNLOCK_FREESKATE, uint64_t(int64_t(std::atoi(arg.c_str()))));
        } else if (StartsWith(token, "o=")) {
            SetCareerObjective(arg.c_str());
        } else if (StartsWith(token, "s=101:")) {
            append(token);
        }
        if (end == text.size()) break;
    }
}

bool cProgressionManager::DoCellPhoneMoment(const char* code) {
    const Vyk::FE::eIncomingCalls call = Vyk::FE::IncomingCallManager::GetCallIdFromCode(code);
    const Vyk::BE::ProfileBackEnd* profile = Profile();
    const bool valid = call != Vyk::FE::eIncomingCalls_Unknown && profile && profile->GetIncomingCallStatus(call) == 0;
    if (!valid) return false;
    if (Vyk::FE::IncomingCallManager* calls = Vyk::FE::GetIncomingCallManager()) calls->MarkCallNotRung(call);
    return true;
}

void cProgressionManager::DoCameramanMoment(const char* code) {
    const Vyk::FE::eIncomingCalls call = Vyk::FE::IncomingCallManager::GetCallIdFromCode(code);
    if (call == Vyk::FE::eIncomingCalls_BoardSponsor && GetNbBoardSponsorUnlocked() > 1) return;
    if (call == Vyk::FE::eIncomingCalls_ShoeSponsor && GetNbShoeSponsorUnlocked() > 1) return;
    mCameramanSpeechCall = call;
}

bool cProgressionManager::ValidCameramanSpeech(const char* code, bool addToList) {
    const int32_t n = std::atoi(code ? code : "");
    if (std::find(kSingleInstanceCameramanSpeech.begin(), kSingleInstanceCameramanSpeech.end(), n) == kSingleInstanceCameramanSpeech.end())
        return true;
    auto& used = mTriggeredSingleInstanceCameramanSpeech;
    if (std::find(used.begin(), used.end(), n) != used.end()) return false;
    if (addToList) used.push_back(n);
    return true;
}

void cProgressionManager::DoROP(int32_t entry) {
    const NISEntry& e = mNISLookupTable[size_t(entry)];
    if (e.mIsMovie) {
        if (auto* player = dizov::SingletonHolder<Vyk::GameMoviePlayer::GameMoviePlayer>::Get()) player->PlayMovie(e.mName);
        return;
    }
    Vyk::Simulation* simulation = dizov::SingletonHolder<Vyk::Simulation>::Get();
    if (Vyk::NISManager* nis = simulation ? simulation->GetNISManager() : nullptr)
        nis->RunBasicNIS(e.mName, Vyk::TRANSITION_TYPE_NONE, false, false, false, true, &Vyk::NISManager::msDefaultPlaybackOverrides,
                         false);
}

void cProgressionManager::DoSignUp(const char* name) {
    VykChallengeSystem* challenges = Challenges();
    mSignUpActivity = challenges && challenges->ActivityManager
                          ? challenges->ActivityManager->GetChallenge(Attrib::StringToKey(name ? name : ""))
                          : nullptr;
}

void cProgressionManager::SetCareerObjective(const char* label) {
    Vyk::BE::ProfileBackEnd* profile = Profile();
    if (!profile) return;
    mOldCareerObjective = profile->GetCareerObjectiveTextHALHash();
    profile->SetCareerObjectiveTextHALHash(Qe::Localizer::LocalizerManager::StringHash(label));
}

// ---- Queries -----------------------------------------------------------------------------------

int32_t cProgressionManager::FallbackIndex(uint64_t key) const {
    AttribSysUtils::KeyVector keys;
    AttribSysUtils::GetLeafCollections(Attrib::Gen::challenges::kClassKey, keys);
    const auto at = std::lower_bound(keys.begin(), keys.end(), key);
    return at != keys.end() && *at == key ? int32_t(at - keys.begin()) : -1;
}

int32_t cProgressionManager::FindIndex(const char* challengeName) const {
    if (!challengeName || !challengeName[0]) return -1;
    return FindIndex(Attrib::StringToKey(challengeName));
}

int32_t cProgressionManager::FindIndex(uint64_t challengeKey) const {
    if (!mLoaded) return FallbackIndex(challengeKey);
    for (size_t i = 0; i < mAllChallenges.size(); ++i)
        if (mAllChallenges[i].icw->mKey == challengeKey) return int32_t(i);
    for (size_t i = 0; i < mTutorialChallenges.size(); ++i)
        if (mTutorialChallenges[i].icw->mKey == challengeKey) return int32_t(i);
    return -1;
}

const cProgressionManager::Record* cProgressionManager::GetRecord(int32_t index) const {
    const std::vector<ChallengeInfo>& list = TutorialMode() ? mTutorialChallenges : mAllChallenges;
    if (index >= 0 && size_t(index) < list.size()) return list[size_t(index)].icw;
    return index >= 0 && size_t(index) < mAllChallenges.size() ? mAllChallenges[size_t(index)].icw : nullptr;
}

bool cProgressionManager::IsChallengeCompleted(int32_t index) const {
    const int32_t status = ChallengeCompletionStatus(index);
    return status == eChallengeFlow_Win || status == eChallengeFlow_Kill;
}

int32_t cProgressionManager::ChallengeCompletionStatus(int32_t index) const {
    const Vyk::BE::ProfileBackEnd* profile = Profile();
    if (!profile || index < 0 || index >= Vyk::BE::kNumCareerRecords) return kStatusNotCompleted;
    return profile->IsChallengeCompleted(index);
}

bool cProgressionManager::IsChallengeCompleted(uint64_t key) const {
    ++mQueries;
    if (mTestCompleted.count(key)) return true;
    return IsChallengeCompleted(FindIndex(key));
}

int32_t cProgressionManager::ChallengeCompletionStatus(uint64_t key) const {
    ++mQueries;
    if (auto it = mTestStatus.find(key); it != mTestStatus.end()) return it->second;
    return ChallengeCompletionStatus(FindIndex(key));
}

bool cProgressionManager::GetBestScore(uint64_t key, float* place1st, float* place2nd, float* place3rd) const {
    const int32_t index = FindIndex(key);
    if (index < 0) return false;
    const Vyk::BE::ProfileBackEnd* profile = Profile();
    if (place1st) *place1st = profile ? profile->GetBestScores(index) : 0.0f;
    if (place2nd) *place2nd = 0.0f;
    if (place3rd) *place3rd = 0.0f;
    return true;
}

int32_t cProgressionManager::GetChallengeCount(int32_t type) const {
    return int32_t(std::count_if(mAllChallenges.begin(), mAllChallenges.end(), [&](const ChallengeInfo& i) { return i.icw->mType == type; }));
}

const std::vector<uint64_t>& cProgressionManager::GetAllChallenges() {
    ++mQueries;
    return mAllChallengeKeys;
}

void cProgressionManager::GetOpenChallenges(std::vector<ChallengeInfo>& out, int32_t level) const {
    for (const ChallengeInfo& i : mOpenChallenges)
        if (i.map == level) out.push_back(i);
}

void cProgressionManager::GetOpenChallenges(std::vector<ChallengeInfo>& out, int32_t level, int32_t type) const {
    for (size_t i = 0; i < mAllChallenges.size(); ++i) {
        const ChallengeInfo& info = mAllChallenges[i];
        if (info.map == level && info.icw->mType == type && ShouldIndexBeOpen(int32_t(i))) out.push_back(info);
    }
}

int32_t cProgressionManager::GetOpenChallengeCount(int32_t level, int32_t type) const {
    std::vector<ChallengeInfo> open;
    GetOpenChallenges(open, level, type);
    return int32_t(open.size());
}

void cProgressionManager::GetCompletedChallengesOfLevel(std::vector<ChallengeInfo>& out, int32_t level) const {
    for (size_t i = 0; i < mAllChallenges.size(); ++i)
        if (mAllChallenges[i].map == level && IsChallengeCompleted(int32_t(i))) out.push_back(mAllChallenges[i]);
}

void cProgressionManager::GetCompletedChallengesOfType(std::vector<ChallengeInfo>& out, int32_t type) const {
    for (size_t i = 0; i < mAllChallenges.size(); ++i)
        if (mAllChallenges[i].icw->mType == type && IsChallengeCompleted(int32_t(i))) out.push_back(mAllChallenges[i]);
}

void cProgressionManager::GetCareerChallenges(std::vector<ChallengeInfo>& out, int32_t level, uint32_t flags) const {
    for (size_t i = 0; i < mAllChallenges.size(); ++i) {
        const ChallengeInfo& info = mAllChallenges[i];
        if (!IsValidCareerChallengeType(*info.icw) || (level != kAllLevels && info.map != level)) continue;
        const int32_t status = ChallengeCompletionStatus(int32_t(i));
        const bool match = (flags & kFlagAll) || ((flags & kFlagKilled) && status == eChallengeFlow_Kill) ||
                           ((flags & kFlagWon) && status == eChallengeFlow_Win) ||
                           ((flags & kFlagOpen) && ShouldIndexBeOpen(int32_t(i)));
        if (match) out.push_back(info);
    }
}

bool cProgressionManager::IsProgressionCompleted() const {
    for (size_t i = 0; i < mAllChallenges.size(); ++i)
        if (!IsChallengeCompleted(int32_t(i))) return false;
    return true;
}

int32_t cProgressionManager::GetChapterOpen() {
    if (mChapterOpenCached == -1) FindChapterOpen();
    return mChapterOpenCached;
}

uint64_t cProgressionManager::IsTellonComplete() {
    ++mQueries;
    if (mTellonComplete) return 0;
    for (const char* name : {"tellon_street01", "tellon_vert01"})
        if (!IsChallengeCompleted(uint64_t(Attrib::StringToKey(name)))) return Attrib::StringToKey(name);
    return 0;
}

uint64_t cProgressionManager::IsVuzGamesComplete() {
    ++mQueries;
    if (mVuzGamesComplete) return 0;
    for (const char* name : {"vuz_street01", "vuz_vert01"})
        if (!IsChallengeCompleted(uint64_t(Attrib::StringToKey(name)))) return Attrib::StringToKey(name);
    return 0;
}

uint64_t cProgressionManager::IsParisGamesComplete() const {
    if (mParisGamesComplete) return 0;
    for (const char* name : {"paris_spotphoto01", "paris_prochallenge01"})
        if (!IsChallengeCompleted(uint64_t(Attrib::StringToKey(name)))) return Attrib::StringToKey(name);
    return 0;
}

uint64_t cProgressionManager::IsFerroGamesComplete() const {
    if (mFerroGamesComplete) return 0;
    const uint64_t key = Attrib::StringToKey("ferro_spotfilm01");
    return IsChallengeCompleted(key) ? 0 : key;
}

bool cProgressionManager::IsValidCareerChallengeType(const Record& record) {
    const int32_t type = record.mType;
    return (type >= 2 && type <= 14) || type == kCareerType_Count;
}

int32_t cProgressionManager::FindChapterOpen() {
    const Record* best = nullptr;
    for (size_t i = 0; i < mAllChallenges.size(); ++i) {
        const Record& r = *mAllChallenges[i].icw;
        if (!IsChallengeCompleted(int32_t(i)) && !IsOpenChallenge(r.mKey)) continue;
        if (!best || std::strncmp(r.mChapter, best->mChapter, kNameSlot) > 0) best = &r;
    }
    const int32_t chapter = best ? std::atoi(Text(best->mChapter).c_str()) : 0;
    const int32_t previous = mChapterOpenCached;
    mNewChapter = 0;
    if (previous != -1 && chapter != previous) {
        mNewChapter = chapter > 12;
        mIsNewLocationUnlocked = 0;
        for (int32_t level = 6; level <= 20; ++level) {
            const int32_t unlock = Vyk::BE::GameBackEnd::GetLevelChapterUnlock(level);
            if (previous < unlock && chapter >= unlock) mIsNewLocationUnlocked = 1;
        }
    }
    mChapterOpenCached = chapter;
    return chapter;
}

bool cProgressionManager::GetNextChapterChallenge(uint32_t& index) const {
    const int32_t c = const_cast<cProgressionManager*>(this)->GetChapterOpen();
    for (size_t i = 0; i < mAllChallenges.size(); ++i) {
        const Record& r = *mAllChallenges[i].icw;
        if (IsChallengeCompleted(int32_t(i)) || IsOpenChallenge(r.mKey) || r.mChapter[0] == '\0') continue;
        const int32_t chapter = std::atoi(Text(r.mChapter).c_str());
        if (chapter == c + 1 || chapter == (c / 10 + 1) * 10 + 1) {
            index = uint32_t(i);
            return true;
        }
    }
    return false;
}

int32_t cProgressionManager::GetRequiredHPForCurrentChapter() const {
    int32_t best = -1;
    for (size_t i = 0; i < mAllChallenges.size(); ++i) {
        const Record& r = *mAllChallenges[i].icw;
        if (!IsValidCareerChallengeType(r) || (!IsChallengeCompleted(int32_t(i)) && !IsOpenChallenge(r.mKey))) continue;
        best = std::max(best, int32_t(r.mRequiredHeroPoints));
    }
    return best;
}

float cProgressionManager::CalculateCareerObjectiveProgress() {
    const Record* record = mCachedCompleteChallengeIndex >= 0 && size_t(mCachedCompleteChallengeIndex) < mAllChallenges.size()
                               ? mAllChallenges[size_t(mCachedCompleteChallengeIndex)].icw
                               : nullptr;
    if (Mode() != Vyk::BE::GM_Career || !record || !IsValidCareerChallengeType(*record)) return -1.0f;
    float progress = 1.0f;
    uint32_t next = 0;
    if (GetNextChapterChallenge(next)) {
        const Vyk::BE::ProfileBackEnd* profile = Profile();
        const float hero = profile ? float(profile->GetHeroPoints()) : 0.0f;
        const float base = float(GetRequiredHPForCurrentChapter());
        const float target = float(int32_t(mAllChallenges[next].icw->mRequiredHeroPoints));
        progress = target == base ? 1.0f : (hero - base) / (target - base);
        if (progress > 1.0f || mNewChapter) progress = 1.0f;
    }
    mCurrentCareerObjProgress = progress;
    mNewChapter = 0;
    return progress;
}

void cProgressionManager::UpdateCachedData() {
    FindChapterOpen();
    CalculateCareerObjectiveProgress();
}

// ---- Career operations -------------------------------------------------------------------------

void cProgressionManager::SaveProgression() {
    Vyk::GameMemCardMan* memcard = dizov::SingletonHolder<Vyk::GameMemCardMan>::Get();
    const Vyk::BE::ProfileBackEnd* profile = Profile();
    if (memcard && profile && profile->GetAutoSave() && Mode() != Vyk::BE::GM_Replay) memcard->SaveProfiles();
}

bool cProgressionManager::CheckForMultiplayerUnlocks(bool showUnlockScreenNow) {
    Vyk::CallTrace("cProgressionManager::CheckForMultiplayerUnlocks");
    ++mMultiplayerPlayed;
    mUnlockScreenAsked = showUnlockScreenNow;
    const bool unlocked = mPointsUnlockManager.CheckForMultiplayerUnlocks();
    if (showUnlockScreenNow)
        if (Vyk::BE::UnlockablesBackEnd* unlocks = Unlocks()) unlocks->ShowFEUnlockScreen();
    SaveProgression();
    return unlocked;
}

void cProgressionManager::ShowCareerObjective() {
    const Vyk::BE::ProfileBackEnd* profile = Profile();
    if (!profile || !Qe::Localizer::LocalizerManager::DoesStringExist(profile->GetCareerObjectiveTextHALHash()) || IsCareerOver()) return;
    Vyk::FE::FrontEndManager* fe = dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Get();
    auto* comment = fe ? static_cast<Vyk::HUD::CommentHUD*>(fe->GetHUDManager()->GetComponent(Vyk::HUD::CommentHUD::kHUDName)) : nullptr;
    if (comment) comment->UpdateState(Vyk::HUD::CommentHUD::HUDComment_CareerObjective);
}

void cProgressionManager::ShowCurrentObjective() {
    Vyk::CallTrace("cProgressionManager::ShowCurrentObjective");
    ++mObjectivesShown;
    ShowCareerObjective();
}

void cProgressionManager::CheckForLevelIntroEnd() {
    Vyk::BE::GameBackEnd* game = Vyk::BE::BackEndManager::Get<Vyk::BE::GameBackEnd>();
    if (game && game->mLoadingNewLevelNIS != Vyk::BE::GameBackEnd::kNoLevelNIS) {
        CloseChallenge(uint64_t(game->mLoadingNewLevelNIS), eChallengeFlow_Win);
        game->SetLoadingNewLevel(false);
    }
    VykChallengeSystem* challenges = Challenges();
    cActivityManager* activities = challenges ? challenges->ActivityManager : nullptr;
    uint64_t& key = Vyk::BE::GameBackEnd::sGameInfo.challengeKey;
    if (activities && activities->CanStartMainChallenge() && key != 0) {
        activities->StartMainChallenge(key);
        key = 0;
    } else if (Mode() == Vyk::BE::GM_Career) {
        ShowCareerObjective();
    }
}

bool cProgressionManager::PackageUnlocked(const char* prefix, const char* brand) const {
    const Vyk::BE::UnlockablesBackEnd* unlocks = Unlocks();
    char name[64];
    std::snprintf(name, sizeof name, "%s%s", prefix, brand);
    return unlocks && unlocks->IsUnlocked(Vyk::BE::eUNLOCK_PACKAGES, name);
}

int32_t cProgressionManager::GetBoardSponsor() const {
    for (size_t i = 0; i < SponsorBrands::kBoard.size(); ++i)
        if (PackageUnlocked("reward_board_", SponsorBrands::kBoard[i])) return int32_t(i);
    return int32_t(SponsorBrands::kNumBoard);
}

int32_t cProgressionManager::GetTrucksSponsor() const {
    for (size_t i = 0; i < SponsorBrands::kTruck.size(); ++i)
        if (PackageUnlocked("reward_trucks_", SponsorBrands::kTruck[i])) return int32_t(i);
    return int32_t(SponsorBrands::kNumTruck);
}

int32_t cProgressionManager::GetShoesSponsor() const {
    std::array<int32_t, SponsorBrands::kNumShoe> order{};
    for (size_t i = 0; i < order.size(); ++i) order[i] = int32_t(i);
    std::sort(order.begin(), order.end(),
              [](int32_t a, int32_t b) { return std::strcmp(SponsorBrands::kShoe[size_t(a)], SponsorBrands::kShoe[size_t(b)]) < 0; });
    for (int32_t i : order)
        if (PackageUnlocked("reward_shoes_", SponsorBrands::kShoe[size_t(i)])) return i;
    return int32_t(SponsorBrands::kNumShoe);
}

int32_t cProgressionManager::GetNbBoardSponsorUnlocked() const {
    int32_t n = 0;
    for (const char* brand : SponsorBrands::kBoard)
        n += Unlocks() && Unlocks()->IsUnlocked(Vyk::BE::eUNLOCK_SPONSORSHIP, (std::string("CAS_") + brand).c_str());
    return n;
}

int32_t cProgressionManager::GetNbShoeSponsorUnlocked() const {
    int32_t n = 0;
    for (const char* brand : SponsorBrands::kShoe)
        n += Unlocks() && Unlocks()->IsUnlocked(Vyk::BE::eUNLOCK_SPONSORSHIP, (std::string("CAS_") + brand).c_str());
    return n;
}

void cProgressionManager::ReceiveSponsorPickedMessage(const cMsgSponsorPicked& message) {
    const int32_t type = message.fSponsorType;
    const int32_t brand = message.fSponsorBrandID;
    if (type < 0 || type > 3 || brand < 0 || brand >= int32_t(SponsorBrands::kNumBrandWords)) {
        OSReport("progression: a picked sponsor of type %d and brand %d names no sponsor; it is ignored\n", type, brand);
        return;
    }
    Vyk::BE::ProfileBackEnd* profile = Profile();
    const bool truckPicked = profile && profile->IsSponsorPicked(Vyk::BE::eSponsorType_Truck);
    const bool wheelPicked = profile && profile->IsSponsorPicked(Vyk::BE::eSponsorType_Wheel);
    const char* prefix = nullptr;
    const char* challenge = nullptr;
    int32_t rank = -1;
    switch (type) {
    case 0: rank = 1, prefix = "reward_board_", challenge = "board_sponsor_picked"; break;
    case 1: rank = 3, prefix = "reward_shoes_", challenge = "shoe_sponsor_picked"; break;
    case 2:
        prefix = "reward_trucks_";
        if (wheelPicked) rank = 2, challenge = "truck_wheel_sponsor_picked";
        break;
    default:
        prefix = "reward_wheels_";
        if (truckPicked) rank = 2, challenge = "truck_wheel_sponsor_picked";
        break;
    }
    // A pick raises the hero rank, never lowers it: a pro who signs with a board sponsor stays a
    // pro, and what that rank opened stays open.
    if (profile && rank > int32_t(profile->GetHeroRank())) profile->SetHeroRank(Vyk::BE::eProgressionRank(rank));
    if (profile && rank >= 0)
        OSReport("progression: a sponsor of type %d picked; hero rank %d (the pick's %d)\n", type, int(profile->GetHeroRank()), rank);
    const std::string package = std::string(prefix) + SponsorBrands::kBrandWords[size_t(brand)];
    mPointsUnlockManager.GetPackageUnlockManager().Unlock(package.c_str());
    if (challenge) CloseChallenge(challenge, eChallengeFlow_Win);
    else if (Vyk::BE::UnlockablesBackEnd* unlocks = Unlocks()) unlocks->ShowFEUnlockScreen();
}

void cProgressionManager::ResetCareerData() {
    Vyk::BE::ProfileBackEnd* profile = Profile();
    Vyk::GameMemCardMan* memcard = dizov::SingletonHolder<Vyk::GameMemCardMan>::Get();
    if (memcard && profile) memcard->ResetCovers(profile->mSettingsData.mProfileNumber);
    if (Vyk::BE::MovableBackEnd* movables = Vyk::BE::BackEndManager::Get<Vyk::BE::MovableBackEnd>()) movables->DefaultData();
    Vyk::CallTrace("StatsBackEnd::ResetStats");
    if (profile) {
        for (int32_t i = 0; i < Vyk::BE::kNumCareerRecords; ++i) profile->MarkChallengeCompleted(i, kStatusNotCompleted);
        Vyk::BE::tProgressionData& p = profile->mProgressionData;
        p.mNewCareer = 1;
        p.mbHasIntroMoviePlayed = 0;
        p.mAntiHeroPoints = 0;
        p.mHeroPoints = 0;
        p.mNumMultChallengeCompleted = 0;
        p.mAntiHeroRank = 0;
        p.mHeroRank = 0;
        for (auto& sponsor : p.mSponsor) sponsor = -1;
        p.mbFirstPersonalBest = p.mbFirstTrickPerformed = p.mbFirstBrokenBone = p.mbSecondBrokenBone = 1;
        std::memset(p.mChallenge101Done, 0, 52);
        p.mFirstTimeAtParis = p.mAllowAutoSignupAtParis = p.mParisSecondChallengeStarted = 0;
        p.mCareerObjProgression = 0.0f;
    }
    mChapterOpenCached = -1;
    RecomputeOpenChallenges();
    mActionIndex = -1;
    if (profile) profile->ResetNumPackageUnlocked(Vyk::BE::kCurrentProfile);
    if (Vyk::BE::UnlockablesBackEnd* unlocks = Unlocks()) unlocks->ResetCareerUnlocks();
    if (profile) {
        for (int32_t call = 0; call < Vyk::BE::kNumIncomingCalls; ++call) profile->SetIncomingCallStatus(call, 0);
        for (size_t i = 0; i < mAllChallenges.size() && i < size_t(Vyk::BE::kNumCareerRecords); ++i) {
            const int32_t type = mAllChallenges[i].icw->mType;
            if (std::find(kMultiplayerTypes.begin(), kMultiplayerTypes.end(), type) == kMultiplayerTypes.end())
                profile->SetBestScores(int32_t(i), 0.0f);
        }
        profile->SetCareerObjectiveTextHALHash(kResetObjectiveTextHash);
    }
    if (!memcard) return;
    while (memcard->IsMemCardBusy()) Qe::Thread::ThreadSleep(1);
    memcard->SaveProfiles();
}
