#pragma once
// The career's progression manager as the application drives it: its binary tables, its message
// handlers and the open challenges. Progression comes with the challenges; until then each call
// is reported on the call trace.

#include <cstdint>

#include "dizov/SingletonHolder.h"

class cProgressionManager {
public:
    void LoadBinaryData();
    void InitHandlers();
    void UpdateOpenChallenges();
    bool HasBinaryData() const { return mLoaded; }

    void ShowCurrentObjective();
    uint32_t GetObjectivesShown() const { return mObjectivesShown; }

    uint64_t mParisGamesResult = 0;  // the attribute key of the Paris game the career reached

private:
    bool mLoaded = false;
    uint32_t mObjectivesShown = 0;
};

template <> const char* dizov::SingletonHolder<cProgressionManager>::sName;
