#pragma once
// The two output modules that post: the mission-system module turns every active skater's record
// into the scoring and status messages of the challenge layer; the HUD module gathers the local
// skater's trick data into one container and posts a pointer to it. Both post into queue 4
// through the "Challenge" broadcaster, holding its mutex around each post.

#include <cstdint>

#include "physout/IPhysOutConditioner.h"
#include "physout/TricksDataContainer.h"

namespace Vyk {
class Actor;
class IPhysOutSkaters;
}  // namespace Vyk
namespace Vyk::Challenge {
class cChallengeEventBroadcaster;
}

namespace Vyk::Physics {

class PhysOutModule_MissionSystem : public IPhysOutModule {
public:
    static constexpr int kMaxPlayers = 4;
    static constexpr int kPushMessageDelay = 60;  // steps between push messages
    static constexpr uint32_t kBailScoreStep = 5;

    void Init(Challenge::cChallengeEventBroadcaster* broadcaster, IPhysOutSkaters* skaters);
    void Update(uint32_t simulationFlags) override;  // posts nothing before Init
    void GenerateScoringMessages(const Actor& skater, Challenge::cChallengeEventBroadcaster* broadcaster);

private:
    void TrackPushes(const Actor& skater);

    int mPushMessageDelay = 0;
    int mPushAttemptsSinceLastMessage = 0;
    bool mPushedLastFrame = false;
    int mLastBonesBruised[kMaxPlayers] = {};
    int mLastBonesSprained[kMaxPlayers] = {};
    int mLastBonesBroken[kMaxPlayers] = {};
    Challenge::cChallengeEventBroadcaster* mBroadcaster = nullptr;
    IPhysOutSkaters* mISkaterManager = nullptr;
    int mPreviousHoMScore = -1;  // one value for all skaters
};

// Three scoring tuning values read once at construction; nothing reads them afterwards.
struct HUDTweaks {
    HUDTweaks();
    void RefreshTweaks() {}

    int32_t mPlayerTwistFudge = 0;
    int32_t mPlayerFlipFudge = 0;
    int32_t mBoardFlipFudge = 0;
};

class PhysOutModule_Hud : public IPhysOutModule {
public:
    void Init(Challenge::cChallengeEventBroadcaster* broadcaster, IPhysOutSkaters* skaters);
    void Update(uint32_t simulationFlags) override;  // posts nothing before Init
    const TricksDataContainer& GetTricksDataContainer() const { return tricksDataContainer; }

private:
    void Fill(const Actor& skater);

    HUDTweaks mScoringTweaks;
    bool mbActiveSpin = false;
    Challenge::cChallengeEventBroadcaster* mBroadcaster = nullptr;
    IPhysOutSkaters* mISkaterManager = nullptr;
    TricksDataContainer tricksDataContainer;  // every HUD message points here
};

}  // namespace Vyk::Physics
