#pragma once
// The challenge hulls' real loader: the simulation-and-presentation arena loader, so that a hull
// is announced to both threads before its challenge is told it is in. It serves one challenge
// asset manager at a time (the one that asked last) and forwards the base loader's answers to it.
//
// In this build nothing else runs the game asset manager's collector between frames, so while
// hull requests are pending the loader's update runs a collector pass and the deferred arena
// release too; without them an unload would never finish. Simulation thread only.

#include <cstdint>

#include "assets/SimPresAssetLoader.h"
#include "vykchallengeassets/ChallengeAssetManager.h"

namespace Vyk::Challenge {

class cChallengeHullLoader final : public cSimPresAssetLoader, public IChallengeHullLoader {
public:
    static constexpr uint32_t kRequestSlots = 4;

    cChallengeHullLoader(cVykAssetManager& assets, ::Events::Queues::ThreadSafeSinglePortBroadcaster& sim,
                         ::Events::Queues::ThreadSafeSinglePortBroadcaster& pres);

    assman::cAssetID LoadHull(const char* fileName, cChallengeAssetManager& requester) override;
    bool UnloadHull(assman::cAssetID id, cChallengeAssetManager& requester) override;
    void UpdateHulls() override;

    void AssetAdded(assman::cAssetID id) override;
    void AssetMissing(assman::cAssetID id) override;
    void AssetRemoved(assman::cAssetID id) override;

    // Inspection.
    uint32_t GetHullsHeld() const { return mHeld; }

private:
    cChallengeAssetManager* mRequester = nullptr;
    uint32_t mHeld = 0;  // hulls announced and not yet withdrawn
};

}  // namespace Vyk::Challenge
