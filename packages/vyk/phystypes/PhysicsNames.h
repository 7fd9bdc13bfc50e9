#pragma once
// Animation and scoring names the skater physics compares against, packed once at compile time.

#include "ztcore/FastString.h"

namespace Vyk::Physics {

inline constexpr Util::FastString<36> ANIM_NAME_IDLE{"ridingidle"};
inline constexpr Util::FastString<36> ANIM_NAME_WIPEOUT{"wipeout"};
inline constexpr Util::FastString<36> ANIM_NAME_LAND{"land"};
inline constexpr Util::FastString<36> ANIM_NAME_SWITCHING{"switching"};
inline constexpr Util::FastString<36> ANIM_NAME_UP{"up"};
inline constexpr Util::FastString<36> ANIM_NAME_DOWN{"down"};
inline constexpr Util::FastString<36> ANIM_NAME_LEFT{"left"};
inline constexpr Util::FastString<36> ANIM_NAME_RIGHT{"right"};

inline constexpr Util::FastString<36> ScoreFSPowerslide{"FSPowerslide"};
inline constexpr Util::FastString<36> ScoreBSPowerslide{"BSPowerslide"};
inline constexpr Util::FastString<36> ScoreNosemanual{"nosemanual"};
inline constexpr Util::FastString<36> ScoreTailmanual{"tailmanual"};
inline constexpr Util::FastString<36> ScoreWipeout{"wipeout"};
inline constexpr Util::FastString<36> ScoreLand{"Land"};
inline constexpr Util::FastString<36> ScoreRidingidle{"ridingidle"};
inline constexpr Util::FastString<36> ScoreSwitching{"switching"};

}  // namespace Vyk::Physics
