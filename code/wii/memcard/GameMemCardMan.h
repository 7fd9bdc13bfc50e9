#pragma once
// The save-data manager singleton. Saving comes with the save data; until then it only exists.

#include <cstdint>

#include "dizov/SingletonHolder.h"

namespace Vyk {

// The save-data manager; only the replay request of the game module so far.
class GameMemCardMan {
public:
    void LoadReplayFrameData(int32_t replayNumber);
    int32_t GetRequestedReplay() const { return mRequestedReplay; }

private:
    int32_t mRequestedReplay = -1;
};

}  // namespace Vyk

template <> const char* dizov::SingletonHolder<Vyk::GameMemCardMan>::sName;
