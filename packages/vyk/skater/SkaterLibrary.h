#pragma once
// The library-wide services library code reaches without a skater: the skater manager (gesture
// mapping, shared animation data) and the simulation's broadcaster. Set by the manager's Init,
// cleared by its Purge; each set-up only stores its argument, each tear-down only stores null.
// Users check for null: before Init and after Purge they do nothing.

namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}
namespace Vyk {
class ISkaterManager;
}

namespace Vyk::Skater {

class GestureTrickMapping;
class SkaterAnimShared;

inline ISkaterManager* gpSkaterManager = nullptr;
inline ::Events::Queues::ThreadSafeSinglePortBroadcaster* gpEventBroadcaster = nullptr;
inline void* gpZoltVykSimManager = nullptr;  // the live-tuning manager; nothing here reads it

inline void InitSkaterManager(ISkaterManager* manager) { gpSkaterManager = manager; }
inline void DeInitSkaterManager() { gpSkaterManager = nullptr; }
inline void InitEventBroadcaster(::Events::Queues::ThreadSafeSinglePortBroadcaster* broadcaster) {
    gpEventBroadcaster = broadcaster;
}
inline void DeInitEventBroadcaster() { gpEventBroadcaster = nullptr; }
inline void DeInitZoltVykSimManager() { gpZoltVykSimManager = nullptr; }

// The manager's mapping and shared data, null while no manager is recorded.
const GestureTrickMapping* GetGestureTrickMapping();
const SkaterAnimShared* GetSkaterAnimShared();

}  // namespace Vyk::Skater
