#pragma once
// The activity manager as the game module asks it: the main challenge that runs and whether one
// may start, and whether progression is on. Activities come with the challenge runtime; until then
// these are plain state that the runtime (or a test) sets. Main thread.
#include <cstdint>

namespace Vyk {

// Kinds of challenge template.
enum eChallengeInfoType : int32_t {
    eChallengeInfo_Invalid = -1,
    eChallengeInfo_Race = 2,
    eChallengeInfo_Trick_Race = 3,
};

class ActivityManager {
public:
    static void* GetMainChallenge() { return sMainChallenge; }
    // The template kind of the main challenge, through its template index in the template table;
    // no main challenge, or an index outside the table, gives eChallengeInfo_Invalid.
    static int32_t GetMainChallengeKind() {
        if (!sMainChallenge || !sChallengeTemplateKinds || sMainChallengeTemplateIndex < 0 ||
            static_cast<uint32_t>(sMainChallengeTemplateIndex) >= sNumChallengeTemplates) {
            return eChallengeInfo_Invalid;
        }
        return sChallengeTemplateKinds[sMainChallengeTemplateIndex];
    }
    // The challenge type (eChallengeTypes) the main challenge's attributes name; meaningful only
    // while a main challenge runs. The runtime (or a test) sets it with the challenge.
    static int32_t GetMainChallengeType() { return sMainChallengeType; }
    static bool CanStartMainChallenge() { return sCanStartMainChallenge; }
    static bool IsProgressionEnabled() { return sProgressionEnabled; }

    // Starting a challenge: the sign-up screen (career tutorial) or the main challenge itself.
    static void ShowSignUpScreen(uint64_t challenge, bool tutorial) {
        sSignedUp = challenge;
        sSignUpTutorial = tutorial;
    }
    static void StartMainChallenge(uint64_t challenge) { sStarted = challenge; }

    static inline void* sMainChallenge = nullptr;
    static inline int32_t sMainChallengeTemplateIndex = -1;  // from the challenge's attribute data
    static inline const int32_t* sChallengeTemplateKinds = nullptr;  // the template table's kinds
    static inline uint32_t sNumChallengeTemplates = 0;
    static inline int32_t sMainChallengeType = 0;  // the attribute's default data
    static inline uint64_t sSignedUp = 0;
    static inline bool sSignUpTutorial = false;
    static inline uint64_t sStarted = 0;
    static inline bool sCanStartMainChallenge = false;
    static inline bool sProgressionEnabled = false;
};

}  // namespace Vyk
