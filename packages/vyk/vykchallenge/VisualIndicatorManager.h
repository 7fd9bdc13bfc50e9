#pragma once
// The challenge markers shown in the world: one indicator per location (keyed by the hash of its
// name) and one per trigger volume (keyed by its id as scripts carry it, with a gate number for
// race gates), 100 of each. The markers' models and drawing come with the challenge back end;
// here the manager keeps what should show. A full table refuses the new marker, reported once.
// Simulation thread only.

#include <cstdint>

namespace ChallengeRuntime {
class cActivity;
}
namespace Vyk::Challenge {

struct tLocationID;
struct tVisualEditorData;
using ChallengeRuntime::cActivity;

// The values of "eChallengeIndicators"; 0 is none.
enum eVykChallengeIndicatorValue : int32_t {
    kIndicator_None = 0,
    kIndicator_Count = 15,
};

class cVisualIndicatorManager {
public:
    static constexpr uint32_t kMaxLocationIndicators = 100;
    static constexpr uint32_t kMaxTriggerIndicators = 100;

    struct LocationIndicator {
        uint32_t mNameHash = 0;  // 0: free
        int32_t mIndicator = 0;
    };
    struct TriggerIndicator {
        float mTriggerID = 0.0f;
        int32_t mIndicator = 0;  // 0: free
        int32_t mGate = 0;
    };

    // A location without a name is ignored. Replaces the location's marker; indicator 0 only
    // removes it.
    void AddIndicator(const tLocationID& location, int32_t indicator);
    void AddIndicator(float triggerID, int32_t indicator, int32_t gate);  // replaces the trigger's
    void RemoveIndicator(const tLocationID& location);
    void RemoveIndicator(float triggerID);
    void ClearByType(int32_t indicator);
    void AddVisualIndicator(const tVisualEditorData& data);
    void RemoveVisualIndicator(const tVisualEditorData& data);
    void AddChallengeIndicators(const cActivity& activity);  // every entry of its "VisualIndicators"
    void RemoveChallengeIndicators(const cActivity& activity);

    // Inspection: the marker of a location name or trigger id, null for none.
    const LocationIndicator* FindLocation(const char* name) const;
    const TriggerIndicator* FindTrigger(float triggerID) const;
    uint32_t GetLocationCount() const;
    uint32_t GetTriggerCount() const;
    uint32_t GetCallCount() const { return mCalls; }  // every add, remove and clear

private:
    static const char* NameOf(const tLocationID& location);

    LocationIndicator mLocations[kMaxLocationIndicators];
    TriggerIndicator mTriggers[kMaxTriggerIndicators];
    uint32_t mCalls = 0;
    bool mReportedFull = false;
};

}  // namespace Vyk::Challenge
