#pragma once
// The career's progression manager as the application drives it: its binary tables, its message
// handlers and the open challenges, and the activity manager's question whether a challenge is
// open. The career comes with the challenge back end; until then each call is reported on the
// call trace, and every challenge is open unless a set of open ones is given.

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "activitymanager/ActivityController.h"
#include "dizov/SingletonHolder.h"

class cProgressionManager : public Vyk::Challenge::IActivityProgressionInterface {
public:
    bool IsChallengeActive(uint64_t collectionKey) override {
        return !mRestrictOpenChallenges || mOpenChallenges.count(collectionKey) != 0;
    }
    // From now on only the given challenges are open (tests).
    void SetOpenChallenges(std::set<uint64_t> keys) {
        mOpenChallenges = std::move(keys);
        mRestrictOpenChallenges = true;
    }

    void LoadBinaryData();
    void InitHandlers();
    void UpdateOpenChallenges();
    bool HasBinaryData() const { return mLoaded; }

    // The career's challenge queries. The progression tables come with the career; until then
    // the challenges are the ones a test sets (none otherwise), none is completed unless set, and
    // the special events are unfinished. Each query is counted.
    const std::vector<uint64_t>& GetAllChallenges() {
        ++mQueries;
        return mAllChallenges;
    }
    bool IsChallengeCompleted(uint64_t key) {
        ++mQueries;
        return mCompletedChallenges.count(key) != 0;
    }
    bool IsTellonComplete() {
        ++mQueries;
        return mTellonComplete;
    }
    bool IsVuzGamesComplete() {
        ++mQueries;
        return mVuzGamesComplete;
    }
    // 2 won, 4 killed; 0 for a challenge the career has no status for.
    int32_t ChallengeCompletionStatus(uint64_t key) {
        ++mQueries;
        auto it = mCompletionStatus.find(key);
        return it == mCompletionStatus.end() ? 0 : it->second;
    }
    // Career records of a challenge type; the counts a test sets until the tables come (0 otherwise).
    int32_t GetChallengeCount(int32_t type) {
        ++mQueries;
        auto it = mChallengeCounts.find(type);
        return it == mChallengeCounts.end() ? 0 : it->second;
    }
    // Career records of a level (21: every level) matching the flags (0x1000: all); until the
    // tables come, every challenge of GetAllChallenges whatever the level and flags.
    void GetCareerChallenges(std::vector<uint64_t>& out, int32_t level, uint32_t flags) {
        (void)level;
        (void)flags;
        ++mQueries;
        out = mAllChallenges;
    }
    void SetChallengeCount(int32_t type, int32_t count) { mChallengeCounts[type] = count; }  // tests
    uint32_t GetQueryCount() const { return mQueries; }
    void SetAllChallenges(std::vector<uint64_t> keys) { mAllChallenges = std::move(keys); }  // tests
    void SetChallengeCompleted(uint64_t key) { mCompletedChallenges.insert(key); }           // tests
    void SetChallengeCompletionStatus(uint64_t key, int32_t status) { mCompletionStatus[key] = status; }  // tests
    bool mTellonComplete = false;
    bool mVuzGamesComplete = false;

    // The challenge's index in the career: its place among the leaf collections of "challenges"
    // (ascending keys), or -1 for one the career does not list. The career's own list of
    // challenges and tutorials comes with the career.
    int32_t FindIndex(const char* challengeName) const;  // the name's attribute key
    int32_t FindIndex(uint64_t challengeKey) const;
    // Records the challenge's end (the career's bookkeeping comes with the career).
    struct Close {
        uint64_t mKey;
        int32_t mFlow;  // an eChallengeFlow
    };
    void CloseChallenge(const char* challengeName, int32_t flow);
    const std::vector<Close>& GetCloses() const { return mCloses; }
    // Counts a multiplayer challenge; nothing unlocks until the career's unlock table comes.
    bool CheckForMultiplayerUnlocks(bool showScreen);
    uint32_t GetMultiplayerChallengesCounted() const { return mMultiplayerPlayed; }
    bool GetLastUnlockScreenAsked() const { return mUnlockScreenAsked; }
    int32_t mCurrentChallengeStatus = 0;  // the flow of the last close

    void ShowCurrentObjective();
    uint32_t GetObjectivesShown() const { return mObjectivesShown; }

    uint64_t mParisGamesResult = 0;  // the attribute key of the Paris game the career reached

private:
    bool mLoaded = false;
    bool mRestrictOpenChallenges = false;
    std::set<uint64_t> mOpenChallenges;
    uint32_t mObjectivesShown = 0;
    std::vector<uint64_t> mAllChallenges;
    std::set<uint64_t> mCompletedChallenges;
    std::map<uint64_t, int32_t> mCompletionStatus;
    std::map<int32_t, int32_t> mChallengeCounts;
    uint32_t mQueries = 0;
    std::vector<Close> mCloses;
    uint32_t mMultiplayerPlayed = 0;
    bool mUnlockScreenAsked = false;
};

template <> const char* dizov::SingletonHolder<cProgressionManager>::sName;
