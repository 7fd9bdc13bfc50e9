#pragma once
// The challenge templates: one row per challenge type (the `ChallengeType` attribute of a
// challenge's global data), with the type's icons, its title and description labels (localiser
// labels with a leading "$", as the UI's text fields take them), its mode and its kind.

#include <cstdint>

namespace Vyk::Challenge {

enum eChallengeKind : int32_t {
    eChallengeInfo_None = 0,
    eChallengeInfo_Race = 2,
    eChallengeInfo_Trick_Race = 3,
};

struct sChallengeTemplates {
    int32_t mType;
    const char* mNoPathIcon;
    const char* mHeroIcon;
    const char* mAntiHeroIcon;
    const char* mTitle;
    const char* mDescription;
    int32_t mMode;
    eChallengeKind mKind;
};

constexpr int32_t kNumChallengeTemplates = 53;
extern const sChallengeTemplates gChallengeTemplate[kNumChallengeTemplates];

// The row of a challenge type; the first row (type 0) for a type outside the table, so a bad
// attribute never reads past it.
const sChallengeTemplates& GetChallengeTemplate(int32_t type);

}  // namespace Vyk::Challenge
