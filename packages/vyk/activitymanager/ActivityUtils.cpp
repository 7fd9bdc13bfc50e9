#include "activitymanager/ActivityUtils.h"

#include <algorithm>

#include "AttribSys/runtime/Key.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityController.h"
#include "locations/LocationManager.h"

namespace Vyk::Challenge::ActivityUtils {

namespace {

// A boolean field reads as its first byte; a missing field is not 1.
bool BooleanIsOne(const Attrib::Instance& instance, uint64_t fieldKey) {
    const auto* value = static_cast<const uint8_t*>(instance.GetAttributePointer(fieldKey, 0));
    return value && *value == 1;
}

bool Contains(const tActivityList& list, const ChallengeRuntime::cActivity* activity) {
    return std::find(list.begin(), list.end(), activity) != list.end();
}

}  // namespace

void EvaluateActivitiesForPrereqs(std::span<ChallengeRuntime::cActivity* const> activities, tActivityList& passed,
                                  tActivityList& failed, uint32_t flags, IActivityProgressionInterface& progression,
                                  const char* fieldName) {
    for (ChallengeRuntime::cActivity* activity : activities) {
        if (!activity) continue;
        bool available = false;
        if (fieldName) {
            const Attrib::Gen::challenges* challenge = activity->GetChallengeData();
            available = challenge && BooleanIsOne(*challenge, Attrib::StringToKey(fieldName));
        } else if (flags & kPrereqFlag_ProgressionExclusion) {
            if (!BooleanIsOne(activity->GlobalData, kProgressionExclusionKey)) continue;
            available = true;
        }
        if (!available) available = progression.IsChallengeActive(activity->GetUniqueID());
        if (!(flags & kPrereqFlag_FailAll) && available)
            passed.push_back(activity);
        else
            failed.push_back(activity);
    }
}

void EvaluateActivitiesForPrereqs(std::span<ChallengeRuntime::cActivity* const> activities,
                                  const tActivityList& previouslyPassed, tActivityList& passed,
                                  tActivityList& newlyPassed, tActivityList& newlyFailed, uint32_t flags,
                                  IActivityProgressionInterface& progression, const char* fieldName) {
    tActivityList failed;
    EvaluateActivitiesForPrereqs(activities, passed, failed, flags, progression, fieldName);
    std::sort(passed.begin(), passed.end());
    for (ChallengeRuntime::cActivity* activity : previouslyPassed)
        if (!Contains(passed, activity)) newlyFailed.push_back(activity);
    for (ChallengeRuntime::cActivity* activity : passed)
        if (!Contains(previouslyPassed, activity)) newlyPassed.push_back(activity);
}

void GenerateLocationActivityBBox(const ChallengeRuntime::cActivity& activity, const char* locationName,
                                  zt::collision::AABBox& box, const cLocationManager& locations) {
    const LocationVector centre = locations.GetLocationPosition(locationName);
    const float radius = activity.GetLocationRadius();
    const float half = radius > 0.0f ? radius : kDefaultLocationRadius;
    box = zt::collision::AABBox(centre.x - half, centre.y - half, centre.z - half, centre.x + half, centre.y + half,
                                centre.z + half);
}

}  // namespace Vyk::Challenge::ActivityUtils
