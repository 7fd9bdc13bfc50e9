#pragma once
// The challenge layer's view of the players: which one is the local player. Simulation thread.

#include <cstdint>

namespace Vyk::Challenge {

class ChallengeOnlineManager {
public:
    // The players back end's active player; 0 (the first player) before the back end exists.
    static int32_t GetLocalPlayerIndex();
};

}  // namespace Vyk::Challenge
