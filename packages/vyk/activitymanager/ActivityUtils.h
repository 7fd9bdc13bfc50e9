#pragma once
// What the challenge sub-systems share about activities: which ones have their prerequisites met,
// and the box around an activity's start location.

#include <cstdint>
#include <span>
#include <vector>

#include "ztphysics_base/collision/AABBox.h"

namespace ChallengeRuntime {
class cActivity;
}
namespace Vyk {
class cLocationManager;
}

namespace Vyk::Challenge {

class IActivityProgressionInterface;

namespace ActivityUtils {

using tActivityList = std::vector<ChallengeRuntime::cActivity*>;

// Flag bits of an evaluation.
inline constexpr uint32_t kPrereqFlag_ProgressionExclusion = 1u << 0;  // the global data's boolean decides first
inline constexpr uint32_t kPrereqFlag_FailAll = 1u << 2;               // every activity fails
// The global-data boolean that, with kPrereqFlag_ProgressionExclusion, makes an activity
// available (1) or keeps it out of both lists (anything else).
inline constexpr uint64_t kProgressionExclusionKey = 0xf9a9a1dded84a643ull;
// Half-size of a location box when the challenge gives no radius above 0.
inline constexpr float kDefaultLocationRadius = 40.0f;

// Splits the activities, in their order, into passed and failed. With a field name the
// challenge's boolean of that name makes an activity available instead of the flag-bit-0 rule;
// an activity not available by those rules is whatever the progression says of its key.
void EvaluateActivitiesForPrereqs(std::span<ChallengeRuntime::cActivity* const> activities, tActivityList& passed,
                                  tActivityList& failed, uint32_t flags, IActivityProgressionInterface& progression,
                                  const char* fieldName = nullptr);
// The same into `passed`, sorted by address; then what passed now and not before (newly passed)
// and what passed before and not now (newly failed).
void EvaluateActivitiesForPrereqs(std::span<ChallengeRuntime::cActivity* const> activities,
                                  const tActivityList& previouslyPassed, tActivityList& passed,
                                  tActivityList& newlyPassed, tActivityList& newlyFailed, uint32_t flags,
                                  IActivityProgressionInterface& progression, const char* fieldName = nullptr);

// The cube centred on the named location with half-size the challenge's location radius, or
// kDefaultLocationRadius when that is not above 0. An unknown location is centred where the
// location manager answers for it.
void GenerateLocationActivityBBox(const ChallengeRuntime::cActivity& activity, const char* locationName,
                                  zt::collision::AABBox& box, const cLocationManager& locations);

inline bool EnableProgression() { return true; }

}  // namespace ActivityUtils
}  // namespace Vyk::Challenge
