#pragma once
// The activity manager as the game module asks it: the main challenge that runs and whether one
// may start, and whether progression is on. Activities come with the challenge runtime; until then
// these are plain state that the runtime (or a test) sets. Main thread.
#include <cstdint>

namespace Vyk {

class ActivityManager {
public:
    static void* GetMainChallenge() { return sMainChallenge; }
    static bool CanStartMainChallenge() { return sCanStartMainChallenge; }
    static bool IsProgressionEnabled() { return sProgressionEnabled; }

    // Starting a challenge: the sign-up screen (career tutorial) or the main challenge itself.
    static void ShowSignUpScreen(uint64_t challenge, bool tutorial) {
        sSignedUp = challenge;
        sSignUpTutorial = tutorial;
    }
    static void StartMainChallenge(uint64_t challenge) { sStarted = challenge; }

    static inline void* sMainChallenge = nullptr;
    static inline uint64_t sSignedUp = 0;
    static inline bool sSignUpTutorial = false;
    static inline uint64_t sStarted = 0;
    static inline bool sCanStartMainChallenge = false;
    static inline bool sProgressionEnabled = false;
};

}  // namespace Vyk
