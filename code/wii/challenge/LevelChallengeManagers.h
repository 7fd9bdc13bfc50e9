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

class cOwnTheLotManager : public IActivitySubController {
public:
    static constexpr int32_t kChallengeType = 1;  // eChallengeTypes_OwnTheLot

    cOwnTheLotManager(IActivityController& controller, cProgressionManager& progression)
        : IActivitySubController(controller), mProgression(progression) {}

    void GameLoad(uint32_t flags) override;
    void GameUnload(cActivity*) override {}
    void RunMainActivity(cActivity* activity) override;             // stops counting
    void CompleteChallenge(cActivity* activity, bool isMain) override;  // counts again
    void MarkOTLChallengeComplete();

    bool IsRunning() const { return mState.Running != 0; }
    bool IsCompleted(int32_t level) const;
    int32_t GetCurrentLevel() const { return mState.CurrentLevel; }
    const char* GetCurrentLevelName() const { return mState.CurrentLevelName; }
    uint64_t GetChallengeKey() const { return mState.Key; }

private:
    cProgressionManager& mProgression;
    LevelChallengeState mState;
};

class cHallOfMeatManager : public IActivitySubController {
public:
    static constexpr int32_t kChallengeType = 47;  // eChallengeTypes_HallOfMeat_SP

    cHallOfMeatManager(IActivityController& controller, cProgressionManager& progression)
        : IActivitySubController(controller), mProgression(progression) {}

    void GameLoad(uint32_t flags) override;
    void GameUnload(cActivity*) override {}
    void MarkHOMChallengeComplete();

    bool IsRunning() const { return mState.Running != 0; }
    bool IsCompleted(int32_t level) const;
    int32_t GetCurrentLevel() const { return mState.CurrentLevel; }
    const char* GetCurrentLevelName() const { return mState.CurrentLevelName; }
    uint64_t GetChallengeKey() const { return mState.Key; }

private:
    cProgressionManager& mProgression;
    LevelChallengeState mState;
};

}  // namespace Vyk::Challenge
