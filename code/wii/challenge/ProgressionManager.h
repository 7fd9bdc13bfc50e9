#pragma once
// The career's progression manager as the application drives it: its binary tables, its message
// handlers and the open challenges, and the activity manager's question whether a challenge is
// open. The career comes with the challenge back end; until then each call is reported on the
// call trace, and every challenge is open unless a set of open ones is given.

#include <cstdint>
#include <set>
#include <utility>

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

    void ShowCurrentObjective();
    uint32_t GetObjectivesShown() const { return mObjectivesShown; }

    uint64_t mParisGamesResult = 0;  // the attribute key of the Paris game the career reached

private:
    bool mLoaded = false;
    bool mRestrictOpenChallenges = false;
    std::set<uint64_t> mOpenChallenges;
    uint32_t mObjectivesShown = 0;
};

template <> const char* dizov::SingletonHolder<cProgressionManager>::sName;
