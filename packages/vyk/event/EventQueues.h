#pragma once
// The game's event queues by index, and the byte budget each is given at start-up.

#include <cstdint>

namespace Vyk::Events::Queues {

enum eEventQueue : int32_t {
    eEQGeneral = 0,
    eEQSimulationThread = 1,     // the simulation broadcaster's
    eEQPresentationThread = 2,   // the presentation broadcaster's
    eEQGameInput = 3,
    eEQChallenge = 4,            // the "Challenge" port's
    eEQFrontEnd = 5,
    eEQWorldPainter = 6,         // the world painter's, never flushed
    eEQAudio = 7,                // the audio broadcaster's
    eEQCount = 8,
};

inline constexpr uint32_t kEventQueueBudgets[eEQCount] = {0x5000, 0x6000, 0x6000, 0x5000,
                                                          0x10000, 0x5000, 0x5000, 0x5000};

}  // namespace Vyk::Events::Queues
