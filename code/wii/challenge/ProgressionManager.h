#pragma once
// The career's bookkeeper ("Vyk::TheProgressionManager"): it reads the career and tutorial tables,
// decides which challenges are open in the game mode, closes a challenge when the flow reports its
// result (status, points, saving), then runs the completed challenge's actions one after another
// with the game paused (pause state 19), waiting where an action shows a screen or plays a scene.
// It answers the career's questions (chapter, open and completed challenges, objective progress,
// sponsors) and turns a picked sponsor into its package. Career state lives in the profile and
// unlockables back ends; this class holds only the tables and transient state. Main thread.
//
// Without a loaded career table (a challenge system of its own in tests) every challenge may run
// and a challenge's index is its place among the database's challenges in key order.

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "activitymanager/ActivityController.h"
#include "code/wii/challenge/PointsUnlockManager.h"
#include "code/wii/challenge/ProgressionTables.h"
#include "dizov/SingletonHolder.h"
#include "eventsys/Postrel.h"

class cMsgProgressActionDone;
class cMsgSponsorPicked;
class cMsgPresentationFMVEnded;
class cMsgNISMgrComplete;

namespace ChallengeRuntime {
class cActivity;
}

class cProgressionManager : public Vyk::Challenge::IActivityProgressionInterface {
public:
    using Record = Vyk::Challenge::cImportedChallengeWrapper;
    struct ChallengeInfo {
        Record* icw;
        int32_t map;  // an eBE_LEVEL
    };
    struct NISEntry {
        const char* mName;
        bool mIsMovie;
    };
    static const std::array<NISEntry, 2> mNISLookupTable;
    static constexpr const char* kCareerTablePath = "data\\progression\\wii_progress.sp";
    static constexpr const char* kTutorialTablePath = "data\\progression\\wii_tutorials.sp";
    static constexpr uint32_t kMaxMultiplayer = 32;
    static constexpr uint32_t kResetObjectiveTextHash = 0x19E6610Fu;
    static constexpr int32_t kStatusNotCompleted = 3;

    cProgressionManager() = default;
    ~cProgressionManager() override = default;
    bool IsChallengeActive(uint64_t collectionKey) override;  // ShouldBeOpen
    void SetOpenChallenges(std::set<uint64_t> keys) {  // tests: only these are open from now on
        mTestOpenChallenges = std::move(keys);
        mRestrictOpenChallenges = true;
    }

    // Loading.
    void LoadBinaryData();  // the disc's tables
    // The tables from bytes (tests, tools); either may be empty.
    void LoadFromBytes(std::span<const uint8_t> career, std::span<const uint8_t> tutorials);
    void UnloadBinaryData();
    bool HasBinaryData() const { return mLoaded; }
    void PopulateMetaData();
    void InitHandlers();
    void SwitchProfile() { mChapterOpenCached = -1; }

    // Open challenges for the game mode.
    void UpdateOpenChallenges();
    bool ShouldBeOpen(uint64_t key);
    bool ShouldIndexBeOpen(int32_t index) const;
    bool IsOpenChallenge(uint64_t key) const;

    // Closing and the completion actions.
    void CloseChallenge(const char* challengeName, int32_t flow);
    void CloseChallenge(uint64_t key, int32_t flow);
    void EndOfChallengeFlow();
    void DoCompletionAction();
    void ProcessActions();
    void ReceiveActionDoneMessage(const cMsgProgressActionDone& message);
    void ReceiveSponsorPickedMessage(const cMsgSponsorPicked& message);
    void ReceiveFMVCompleteMsg(const cMsgPresentationFMVEnded& message);
    void ReceiveNISMgrCompleteMsg(const cMsgNISMgrComplete& message);
    void DoUnlocks(std::string_view slot);
    void ApplyOnOpenActions(const Record& opened, Record& completed);
    bool DoCellPhoneMoment(const char* code);
    void DoCameramanMoment(const char* code);
    bool ValidCameramanSpeech(const char* code, bool addToList);
    void DoROP(int32_t entry);
    void DoSignUp(const char* name);
    void SetCareerObjective(const char* label);

    // Queries. An index is a career-table index; a key a challenge's 64-bit key.
    int32_t HowManyChallenges() const { return mCachedAllChallengeCount; }
    int32_t FindIndex(const char* challengeName) const;
    int32_t FindIndex(uint64_t challengeKey) const;
    const Record* GetRecord(int32_t index) const;  // career then tutorial records by FindIndex; null outside
    bool IsChallengeCompleted(int32_t index) const;
    bool IsChallengeCompleted(const char* name) const { return IsChallengeCompleted(FindIndex(name)); }
    bool IsChallengeCompleted(uint64_t key) const;
    int32_t ChallengeCompletionStatus(int32_t index) const;  // the stored flow; 3 when not found
    int32_t ChallengeCompletionStatus(const char* name) const { return ChallengeCompletionStatus(FindIndex(name)); }
    int32_t ChallengeCompletionStatus(uint64_t key) const;
    bool GetBestScore(uint64_t key, float* place1st, float* place2nd, float* place3rd) const;
    int32_t GetChallengeCount(int32_t type) const;
    const std::vector<uint64_t>& GetAllChallenges();  // the career records' keys, in index order
    const std::vector<ChallengeInfo>& GetChallengeInfos() const { return mAllChallenges; }
    const std::vector<ChallengeInfo>& GetTutorialInfos() const { return mTutorialChallenges; }
    const std::vector<ChallengeInfo>& GetOpenChallengeInfos() const { return mOpenChallenges; }
    void GetOpenChallenges(std::vector<ChallengeInfo>& out, int32_t level) const;
    void GetOpenChallenges(std::vector<ChallengeInfo>& out, int32_t level, int32_t type) const;
    int32_t GetOpenChallengeCount(int32_t level, int32_t type) const;
    void GetCompletedChallengesOfLevel(std::vector<ChallengeInfo>& out, int32_t level) const;
    void GetCompletedChallengesOfType(std::vector<ChallengeInfo>& out, int32_t type) const;
    void GetCareerChallenges(std::vector<ChallengeInfo>& out, int32_t level, uint32_t flags) const;
    bool IsProgressionCompleted() const;
    int32_t GetChapterOpen();
    bool IsMOModeOpen() { return GetChapterOpen() >= 23; }
    bool IsCareerOver() const { return IsChallengeCompleted("ferro_spotfilm01"); }
    uint64_t IsTellonComplete();  // 0 when both are completed, else the key of the first that is not
    uint64_t IsVuzGamesComplete();
    uint64_t IsParisGamesComplete() const;
    uint64_t IsFerroGamesComplete() const;
    static bool IsValidCareerChallengeType(const Record& record);
    int32_t FindChapterOpen();
    bool GetNextChapterChallenge(uint32_t& index) const;
    int32_t GetRequiredHPForCurrentChapter() const;
    float CalculateCareerObjectiveProgress();
    void UpdateCachedData();
    const std::vector<uint64_t>& GetMultiplayerChallenges() const { return mMultiplayerChallengesList; }

    // Career operations.
    void SaveProgression();
    bool CheckForMultiplayerUnlocks(bool showUnlockScreenNow);
    void ShowCareerObjective();
    void ShowCurrentObjective();  // the game module's ask: the career objective
    void ResetCareerData();
    void CheckForLevelIntroEnd();
    void WinChallenge_UpdateProgressionPoints();
    void KilledChallenge_UpdateProgressionPoints();
    int32_t GetBoardSponsor() const;   // 0-6, 7 none
    int32_t GetTrucksSponsor() const;  // 0-3, 4 none
    int32_t GetShoesSponsor() const;   // 0-4, 5 none
    int32_t GetNbBoardSponsorUnlocked() const;
    int32_t GetNbShoeSponsorUnlocked() const;
    Vyk::Challenge::PointsUnlockManager& GetPointsUnlockManager() { return mPointsUnlockManager; }

    // What the tests of other subsystems set in place of the career's answers.
    void SetAllChallenges(std::vector<uint64_t> keys) {
        mAllChallengeKeys = std::move(keys);
        mTestKeys = true;
    }
    void SetChallengeCompleted(uint64_t key) { mTestCompleted.insert(key); }
    void SetChallengeCompletionStatus(uint64_t key, int32_t status) { mTestStatus[key] = status; }
    bool mTellonComplete = false;
    bool mVuzGamesComplete = false;
    bool mParisGamesComplete = false;
    bool mFerroGamesComplete = false;

    // The closes seen and the asks counted, for the callers' checks.
    struct Close {
        uint64_t mKey;
        int32_t mFlow;  // an eChallengeFlow
    };
    const std::vector<Close>& GetCloses() const { return mCloses; }
    uint32_t GetMultiplayerChallengesCounted() const { return mMultiplayerPlayed; }
    bool GetLastUnlockScreenAsked() const { return mUnlockScreenAsked; }
    uint32_t GetObjectivesShown() const { return mObjectivesShown; }
    uint32_t GetQueryCount() const { return mQueries; }

    int32_t mCurrentChallengeStatus = Vyk::Challenge::eChallengeFlow_Count;  // the flow's, and the scripts'
    uint64_t mParisGamesResult = 0;  // the attribute key of the Paris game the career reached

    // Transient state of the action machine and the last completion.
    int32_t mCachedAllChallengeCount = 0;
    int32_t mCachedAllTutorialsCount = 0;
    int32_t mCachedCompleteChallengeIndex = -1;
    int32_t mChallengeIndex = -1;
    int32_t mActionIndex = -1;
    Vyk::Challenge::eActionType mActionType = Vyk::Challenge::eActionType_None;
    float mTutorialChallengeCnt = 0.0f;
    ChallengeRuntime::cActivity* mSignUpActivity = nullptr;
    int32_t mChapterOpenCached = -1;
    float mCurrentCareerObjProgress = 0.0f;
    uint8_t mNewChapter = 0, mIsNewChallengeUnlocked = 0, mIsNewLocationUnlocked = 0, mCareerStatusShown = 0;
    uint32_t mOldCareerObjective = 0;
    uint8_t mNextSponsorShoe = 0, mNextSponsorBoard = 0;
    int32_t mCameramanSpeechCall = 96;  // a Vyk::FE::eIncomingCalls; 96 none
    uint8_t mTutorialJustCompleted = 0;
    bool mQuitToFEAfterActions = false;  // an end-of-tutorial screen outside the career tutorials

private:
    void RecomputeOpenChallenges();  // UpdateOpenChallenges without its trace (the front end's focus)
    bool WasOpenBefore(const ChallengeInfo& info) const;  // in the open list before the last recomputation
    void RecomputeOpenChallengesForActions();             // a completion action's recomputation
    bool TutorialMode() const;
    const std::vector<ChallengeInfo>& ActionList() const;
    void FinishActions();
    bool RunAction(Record& record, int32_t slot);  // true when the next slot may run at once
    void FillList(std::vector<ChallengeInfo>& list, std::span<Record> records);
    int32_t FallbackIndex(uint64_t key) const;
    bool PackageUnlocked(const char* prefix, const char* brand) const;

    std::vector<uint64_t> mMultiplayerChallengesList;  // at most kMaxMultiplayer
    std::vector<int32_t> mTriggeredSingleInstanceCameramanSpeech;
    std::vector<ChallengeInfo> mAllChallenges;
    std::vector<ChallengeInfo> mTutorialChallenges;
    std::vector<ChallengeInfo> mOpenChallenges;
    std::vector<ChallengeInfo> mOldOpenChallenges;
    std::vector<uint64_t> mAllChallengeKeys;
    Vyk::Challenge::TableFile mFileHead;
    Vyk::Challenge::TableFile mTutorialFileHead;
    Postrel::SmartHandle mMsgActionDoneHandler, mMsgSponsorPickedHandler, mMsgFMVCompleteHandler, mMsgNISCompleteHandler;
    Vyk::Challenge::PointsUnlockManager mPointsUnlockManager;
    bool mLoaded = false;

    bool mRestrictOpenChallenges = false;
    std::set<uint64_t> mTestOpenChallenges;
    bool mTestKeys = false;
    std::set<uint64_t> mTestCompleted;
    std::map<uint64_t, int32_t> mTestStatus;
    std::vector<Close> mCloses;
    uint32_t mMultiplayerPlayed = 0;
    bool mUnlockScreenAsked = false;
    uint32_t mObjectivesShown = 0;
    mutable uint32_t mQueries = 0;
};

template <> const char* dizov::SingletonHolder<cProgressionManager>::sName;
