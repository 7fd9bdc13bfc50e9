#include "vykchallenge/VisualIndicatorManager.h"

#include "activity/Activity.h"
#include "platform/os/OSReport.h"
#include "scaffold/HashName.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/attribsys/ValueTypes.h"

namespace Vyk::Challenge {

const char* cVisualIndicatorManager::NameOf(const tLocationID& location) {
    const char* name = location.LocationName.get();
    return name && name[0] ? name : nullptr;
}

void cVisualIndicatorManager::AddIndicator(const tLocationID& location, int32_t indicator) {
    const char* name = NameOf(location);
    if (!name) return;
    RemoveIndicator(location);
    if (indicator == kIndicator_None) return;
    for (LocationIndicator& e : mLocations) {
        if (e.mNameHash != 0) continue;
        e = LocationIndicator{GetHashValue32(name), indicator};
        return;
    }
    if (!mReportedFull) OSReport("cVisualIndicatorManager: %u location markers; \"%s\" refused\n", kMaxLocationIndicators, name);
    mReportedFull = true;
}

void cVisualIndicatorManager::AddIndicator(float triggerID, int32_t indicator, int32_t gate) {
    RemoveIndicator(triggerID);
    if (indicator == kIndicator_None) return;
    for (TriggerIndicator& e : mTriggers) {
        if (e.mIndicator != kIndicator_None) continue;
        e = TriggerIndicator{triggerID, indicator, gate};
        return;
    }
    if (!mReportedFull) OSReport("cVisualIndicatorManager: %u trigger markers; trigger %g refused\n", kMaxTriggerIndicators, triggerID);
    mReportedFull = true;
}

void cVisualIndicatorManager::RemoveIndicator(const tLocationID& location) {
    ++mCalls;
    const char* name = NameOf(location);
    if (!name) return;
    const uint32_t hash = GetHashValue32(name);
    for (LocationIndicator& e : mLocations)
        if (e.mNameHash == hash) e = LocationIndicator{};
}

void cVisualIndicatorManager::RemoveIndicator(float triggerID) {
    ++mCalls;
    for (TriggerIndicator& e : mTriggers)
        if (e.mIndicator != kIndicator_None && e.mTriggerID == triggerID) e = TriggerIndicator{};
}

void cVisualIndicatorManager::ClearByType(int32_t indicator) {
    ++mCalls;
    if (indicator == kIndicator_None) return;
    for (LocationIndicator& e : mLocations)
        if (e.mNameHash != 0 && e.mIndicator == indicator) e = LocationIndicator{};
    for (TriggerIndicator& e : mTriggers)
        if (e.mIndicator == indicator) e = TriggerIndicator{};
}

void cVisualIndicatorManager::AddVisualIndicator(const tVisualEditorData& data) {
    const int32_t indicator = int32_t(data.Indicator);
    if (data.isTrigger) {
        AddIndicator(float(uint64_t(data.triggerData.VolumeID)), indicator, 0);
    } else {
        AddIndicator(data.locationData, indicator);
    }
}

void cVisualIndicatorManager::RemoveVisualIndicator(const tVisualEditorData& data) {
    if (data.isTrigger) {
        RemoveIndicator(float(uint64_t(data.triggerData.VolumeID)));
    } else {
        RemoveIndicator(data.locationData);
    }
}

namespace {
template <typename F> void ForEachEntry(const cActivity& activity, F&& f) {
    const Attrib::Gen::challenges* data = activity.GetChallengeData();
    if (!data) return;
    const uint32_t count = data->Num_VisualIndicators();
    for (uint32_t i = 0; i < count; ++i) {
        const void* entry = data->GetAttributePointer(Attrib::Gen::challenges::Keys::VisualIndicators, i);
        if (entry) f(*static_cast<const tVisualEditorData*>(entry));
    }
}
}  // namespace

void cVisualIndicatorManager::AddChallengeIndicators(const cActivity& activity) {
    ForEachEntry(activity, [this](const tVisualEditorData& d) { AddVisualIndicator(d); });
}

void cVisualIndicatorManager::RemoveChallengeIndicators(const cActivity& activity) {
    ForEachEntry(activity, [this](const tVisualEditorData& d) { RemoveVisualIndicator(d); });
}

const cVisualIndicatorManager::LocationIndicator* cVisualIndicatorManager::FindLocation(const char* name) const {
    const uint32_t hash = GetHashValue32(name);
    if (hash == 0) return nullptr;
    for (const LocationIndicator& e : mLocations)
        if (e.mNameHash == hash) return &e;
    return nullptr;
}

const cVisualIndicatorManager::TriggerIndicator* cVisualIndicatorManager::FindTrigger(float triggerID) const {
    for (const TriggerIndicator& e : mTriggers)
        if (e.mIndicator != kIndicator_None && e.mTriggerID == triggerID) return &e;
    return nullptr;
}

uint32_t cVisualIndicatorManager::GetLocationCount() const {
    uint32_t n = 0;
    for (const LocationIndicator& e : mLocations) n += e.mNameHash != 0;
    return n;
}

uint32_t cVisualIndicatorManager::GetTriggerCount() const {
    uint32_t n = 0;
    for (const TriggerIndicator& e : mTriggers) n += e.mIndicator != kIndicator_None;
    return n;
}

}  // namespace Vyk::Challenge
