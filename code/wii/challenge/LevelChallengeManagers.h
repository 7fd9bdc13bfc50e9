#pragma once
// The level's own-the-lot and hall-of-meat challenges: found among the career's challenges when a
// level loads (the first of the level with the type wins), whether each is already completed
// (won or killed), whether it is counting, and closing it when the statistics say it is done. The
// completion flags of other levels stay from earlier loads. A game level outside the 21 levels
// is treated as none, which stands for London. Simulation thread.

#include <cstdint>

#include "activitymanager/ActivityController.h"

class cProgressionManager;

namespace Vyk::Challenge {

// What both managers keep about their level's challenge.
struct LevelChallengeState {
    static constexpr int32_t kNumLevels = 21;  // eLevel_Invalid 0 to eLevel_Vuz 20
    static constexpr uint64_t kNoKey = ~0ull;

    // Finds the level's challenge of `challengeType` and records whether it is completed.
    void Load(IActivityController& controller, cProgressionManager& progression, int32_t challengeType);
    void MarkComplete(cProgressionManager& progression);  // closes it as killed
    bool HasChallenge() const { return Key != kNoKey; }

    uint8_t Running = 0;
    uint8_t Completed[kNumLevels] = {};
    int32_t CurrentLevel = 0;
    char CurrentLevelName[32] = {};
    uint64_t Key = kNoKey;
};

// What both managers answer: the level's challenge, whether it counts, and the completion flags.
class cLevelChallengeManager : public IActivitySubController {
public:
    void GameUnload(cActivity*) override {}

    bool IsRunning() const { return mState.Running != 0; }
    bool IsCompleted(int32_t level) const;
    int32_t GetCurrentLevel() const { return mState.CurrentLevel; }
    const char* GetCurrentLevelName() const { return mState.CurrentLevelName; }
    uint64_t GetChallengeKey() const { return mState.Key; }

protected:
    cLevelChallengeManager(IActivityController& controller, cProgressionManager& progression, int32_t challengeType)
        : IActivitySubController(controller), mProgression(progression), mChallengeType(challengeType) {}
    void Load() { mState.Load(MainController, mProgression, mChallengeType); }
    void MarkComplete() { mState.MarkComplete(mProgression); }

    cProgressionManager& mProgression;
    const int32_t mChallengeType;
    LevelChallengeState mState;
};

class cOwnTheLotManager : public cLevelChallengeManager {
public:
    static constexpr int32_t kChallengeType = 1;  // eChallengeTypes_OwnTheLot

    cOwnTheLotManager(IActivityController& controller, cProgressionManager& progression)
        : cLevelChallengeManager(controller, progression, kChallengeType) {}

    void GameLoad(uint32_t) override { Load(); }
    void RunMainActivity(cActivity* activity) override;                 // stops counting
    void CompleteChallenge(cActivity* activity, bool isMain) override;  // counts again
    void MarkOTLChallengeComplete() { MarkComplete(); }
};

class cHallOfMeatManager : public cLevelChallengeManager {
public:
    static constexpr int32_t kChallengeType = 47;  // eChallengeTypes_HallOfMeat_SP

    cHallOfMeatManager(IActivityController& controller, cProgressionManager& progression)
        : cLevelChallengeManager(controller, progression, kChallengeType) {}

    void GameLoad(uint32_t) override { Load(); }
    void MarkHOMChallengeComplete() { MarkComplete(); }
};

}  // namespace Vyk::Challenge
