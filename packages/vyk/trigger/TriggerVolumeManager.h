#pragma once
// The world's trigger volumes, tested against the skaters once a step. The volumes come with the
// trigger work; until then the manager counts what it is given and names each call on the call
// trace. Main thread.

#include <cstdint>

#include "scaffold/BoundedList.h"

namespace didarez {
struct tInstance;
struct tTriggerInstance;
}
namespace zt {
class IResourceAllocator;
}
namespace Vyk::Challenge {
class cChallengeEventBroadcaster;
}
class cVykAssetManager;

namespace Vyk {

class cTriggerTesterManager;

class cTriggerVolumeManager {
public:
    static constexpr uint32_t kMaxTriggers = 256;

    void Init(const void* worldBounds, zt::IResourceAllocator* allocator, cTriggerTesterManager* testers,
              cVykAssetManager* assets, Challenge::cChallengeEventBroadcaster* broadcaster);
    void DeInit(zt::IResourceAllocator* allocator);
    void Update(float seconds);
    void AddTriggerVolume(const didarez::tTriggerInstance* trigger);  // refused (reported once) when full
    uint32_t GetTriggerCount() const { return mTriggers.Count(); }
    float GetLastUpdateSeconds() const { return mLastSeconds; }
    cTriggerTesterManager* GetTesters() const { return mTesters; }

private:
    BoundedList<const didarez::tTriggerInstance*, kMaxTriggers> mTriggers{"cTriggerVolumeManager"};
    float mLastSeconds = 0.0f;
    cTriggerTesterManager* mTesters = nullptr;
};

}  // namespace Vyk
