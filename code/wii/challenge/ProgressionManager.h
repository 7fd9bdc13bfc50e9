#pragma once
// The career's progression manager as the application drives it: its binary tables, its message
// handlers and the open challenges. Progression comes with the challenges; until then each call
// is reported on the call trace.

#include "dizov/SingletonHolder.h"

class cProgressionManager {
public:
    void LoadBinaryData();
    void InitHandlers();
    void UpdateOpenChallenges();
    bool HasBinaryData() const { return mLoaded; }

private:
    bool mLoaded = false;
};

template <> const char* dizov::SingletonHolder<cProgressionManager>::sName;
