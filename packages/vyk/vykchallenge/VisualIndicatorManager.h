#pragma once
// The registry of world markers the challenge layer wants shown: one marker per named location
// (keyed by the hash of its name) and one per trigger volume (keyed by its id as a float), each
// with its kind and an enabled flag, walked in key order by the presentation. Sign-up and
// teleporter markers sit 2.0 units above their location. Each map holds at most 100 entries: a
// marker beyond that is refused, reported once; so is a trigger key that is not a number (it
// would break the map's order). An activity sub-controller: a main challenge hides the sign-up
// and teleporter markers, completing it brings the teleporters back. Simulation thread only.

#include <cstdint>
#include <functional>
#include <map>

#include "activitymanager/ActivityController.h"
#include "vykchallenge/InPlaceNodes.h"
#include "vykgenerated/attribsys/AttribEnums.h"
#include "ztmath/Matrix.h"

namespace didarez {
struct tTriggerInstance;
}
namespace Vyk {
class cLocationManager;
class cTriggerVolumeManager;
}  // namespace Vyk

namespace Vyk::Challenge {

struct tLocationID;
struct tVisualEditorData;

enum eVykChallengeIndicators : int32_t {
    eVykChallengeIndicators_None = 0,
    eVykChallengeIndicators_Signup_Mazzo = 1,
    eVykChallengeIndicators_Signup_QRT = 2,
    eVykChallengeIndicators_Signup_Tutorial = 3,
    eVykChallengeIndicators_Obstacle = 4,
    eVykChallengeIndicators_RaceNextGate = 5,
    eVykChallengeIndicators_RaceGates = 6,
    eVykChallengeIndicators_RaceFinish = 7,
    eVykChallengeIndicators_SpotNextGates = 8,
    eVykChallengeIndicators_SpotGates = 9,
    eVykChallengeIndicators_SpotFinish = 10,
    eVykChallengeIndicators_ChallengeBoundary = 11,
    eVykChallengeIndicators_FollowMeTarget = 12,
    eVykChallengeIndicators_Teleporter = 13,
    eVykChallengeIndicators_PinchPoint = 14,
    eVykChallengeIndicators_Max = 15,
    eVykChallengeIndicators_Unknown = 16,
};

// The two challenge types whose markers differ (values of "eChallengeTypes").
inline constexpr int32_t kChallengeType_Tutorial = 2;
inline constexpr int32_t kChallengeType_Goto = 44;

struct cLocationItem {
    zt::math::fpu::Matrix44AffineTemplate<float> Transform{};
    eVykChallengeIndicators IndicatorData = eVykChallengeIndicators_None;
    uint8_t Enabled = 0;
};

struct cTriggerItem {
    const didarez::tTriggerInstance* TriggerData = nullptr;  // null while its arena is not loaded
    eVykChallengeIndicators IndicatorData = eVykChallengeIndicators_None;
    int32_t TimerValue = 0;  // 0 to 99
    uint8_t Enabled = 0;
};

class cVisualIndicatorManager : public IActivitySubController {
public:
    static constexpr uint32_t kMaxLocationIndicators = 100;
    static constexpr uint32_t kMaxTriggerIndicators = 100;
    static constexpr float kSignUpRaise = 2.0f;

    // Either manager may be null: locations then sit at the origin, triggers carry no instance.
    cVisualIndicatorManager(IActivityController& controller, cTriggerVolumeManager* triggers, cLocationManager* locations);

    // A location without a name is ignored. Replaces the location's marker; kind none only
    // removes it.
    void AddIndicator(const tLocationID& location, int32_t indicator);
    void AddIndicator(float triggerID, int32_t indicator, int32_t timerValue);  // replaces the trigger's
    void RemoveIndicator(const tLocationID& location);
    void RemoveIndicator(float triggerID);
    void AddVisualIndicator(const tVisualEditorData& data);
    void RemoveVisualIndicator(const tVisualEditorData& data);
    void AddChallengeIndicators(const cActivity& activity);  // every entry of its "VisualIndicators"
    void RemoveChallengeIndicators(const cActivity& activity);
    void ClearByType(int32_t indicator);
    void ClearByTypeLocations(int32_t indicator);
    void ClearByTypeTriggers(int32_t indicator);
    void ClearAllSignups();
    void EnableByType(int32_t indicator);
    void DisableByType(int32_t indicator);
    void ClearAll();
    static eVykChallengeIndicators GetSignUpIndicator(const cActivity& activity);

    void Init(cLocationManager*, const zt::collision::AABBox&) override { Initialized = 1; }
    void DeInit() override;
    void RunMainActivity(cActivity* activity) override;
    void CompleteChallenge(cActivity* activity, bool isMain) override;
    void ShutdownActivity(cActivity* activity) override;
    void ResumeGlobalActivity(cActivity* activity) override;

    // What the presentation walks, in ascending key order.
    template <class F> void ForEachLocation(F&& f) const {
        for (const auto& [key, item] : mLocationData) f(key, item);
    }
    template <class F> void ForEachTrigger(F&& f) const {
        for (const auto& [key, item] : mTriggerData) f(key, item);
    }
    // The marker of a location name or trigger id, null for none.
    const cLocationItem* FindLocation(const char* name) const;
    const cTriggerItem* FindTrigger(float triggerID) const;
    uint32_t GetLocationCount() const { return uint32_t(mLocationData.size()); }
    uint32_t GetTriggerCount() const { return uint32_t(mTriggerData.size()); }
    bool IsInitialized() const { return Initialized != 0; }

private:
    using LocationValue = std::pair<const uint32_t, cLocationItem>;
    using TriggerValue = std::pair<const float, cTriggerItem>;
    using LocationArena = InPlaceNodeArena<kMaxLocationIndicators, kMapNodeBytes<LocationValue>>;
    using TriggerArena = InPlaceNodeArena<kMaxTriggerIndicators, kMapNodeBytes<TriggerValue>>;

    static const char* NameOf(const tLocationID& location);
    void SetEnabledByType(int32_t indicator, bool enabled);

    LocationArena mLocationNodes;
    TriggerArena mTriggerNodes;
    std::map<uint32_t, cLocationItem, std::less<uint32_t>, InPlaceNodeAllocator<LocationValue, LocationArena>> mLocationData;
    std::map<float, cTriggerItem, std::less<float>, InPlaceNodeAllocator<TriggerValue, TriggerArena>> mTriggerData;
    cTriggerVolumeManager* mTriggerVolumeManager;
    cLocationManager* mLocationManager;
    uint8_t Initialized = 0;
    bool mReportedLocationsFull = false;
    bool mReportedTriggersFull = false;
    bool mReportedNaN = false;
};

}  // namespace Vyk::Challenge
