#pragma once
// The objectives of the running challenges as the script modules reach them: each activity's
// current points score and the best score its objectives must beat. The objectives' own Lua
// state, their scripts and HUD come with the objectives sub-system; here the manager keeps the
// two numbers per activity (by unique id, 64 activities). Simulation thread only.

#include <cstdint>

namespace ChallengeRuntime {
class cActivity;
}

namespace Vyk::Challenge {

class cChallengeObjectivesManager {
public:
    static constexpr uint32_t kMaxActivities = 64;

    float GetCurrentPointsScore(const ChallengeRuntime::cActivity& activity) const;  // 0 when none was set
    void SetCurrentPointsScore(const ChallengeRuntime::cActivity& activity, float score);
    void SetObjectivesHighscore(const ChallengeRuntime::cActivity& activity, float best);
    // The best score last handed over for the activity; false when none was.
    bool GetObjectivesHighscore(const ChallengeRuntime::cActivity& activity, float& best) const;
    uint32_t GetHighscoreCalls() const { return mHighscoreCalls; }

    // The objective groups the objectives hand to scripts (kMaxGroups at most); the HUD shows
    // only groups known here.
    static constexpr uint32_t kMaxGroups = 32;
    bool AddObjectiveGroup(const void* group);  // false for null or when full
    void RemoveObjectiveGroup(const void* group);
    bool IsObjectiveGroup(const void* group) const;

private:
    struct Entry {
        uint64_t mActivity = 0;  // 0: free
        float mPoints = 0.0f;
        float mBest = 0.0f;
        bool mHasBest = false;
    };
    Entry* Find(uint64_t id, bool create);
    const Entry* Find(uint64_t id) const;

    Entry mEntries[kMaxActivities];
    uint32_t mHighscoreCalls = 0;
    bool mReportedFull = false;
    const void* mGroups[kMaxGroups] = {};
};

}  // namespace Vyk::Challenge
