#pragma once
// What the skater library keeps of the simulation that runs it: the skater manager and the
// simulation's broadcaster, recorded by the manager's Init and cleared by its Purge. The library's
// users come with the skater-control work.

namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}
namespace Vyk {
class ISkaterManager;
}

namespace Vyk::Skater {

struct SkaterLibrary {
    static inline ISkaterManager* sSkaterManager = nullptr;
    static inline ::Events::Queues::ThreadSafeSinglePortBroadcaster* sEventBroadcaster = nullptr;
};

inline void InitSkaterManager(ISkaterManager* manager) { SkaterLibrary::sSkaterManager = manager; }
inline void DeInitSkaterManager() { SkaterLibrary::sSkaterManager = nullptr; }
inline void InitEventBroadcaster(::Events::Queues::ThreadSafeSinglePortBroadcaster* broadcaster) {
    SkaterLibrary::sEventBroadcaster = broadcaster;
}
inline void DeInitEventBroadcaster() { SkaterLibrary::sEventBroadcaster = nullptr; }
inline void DeInitZoltVykSimManager() {}  // the library's own sim manager keeps nothing here yet

}  // namespace Vyk::Skater
