#include "vykchallenge/VisualIndicatorManager.h"

#include <algorithm>
#include <cmath>

#include "activity/Activity.h"
#include "locations/LocationManager.h"
#include "platform/os/OSReport.h"
#include "scaffold/HashName.h"
#include "trigger/TriggerVolumeManager.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/attribsys/ValueTypes.h"

namespace Vyk::Challenge {

namespace {

bool RaisedAboveItsLocation(int32_t indicator) {
    return indicator == eVykChallengeIndicators_Signup_Mazzo || indicator == eVykChallengeIndicators_Signup_QRT ||
           indicator == eVykChallengeIndicators_Signup_Tutorial || indicator == eVykChallengeIndicators_Teleporter;
}

// The trigger key of editor data: its volume id as a float.
float TriggerKey(const tVisualEditorData& data) { return float(uint64_t(data.triggerData.VolumeID)); }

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

cVisualIndicatorManager::cVisualIndicatorManager(IActivityController& controller, cTriggerVolumeManager* triggers,
                                                 cLocationManager* locations)
    : IActivitySubController(controller),
      mLocationData(InPlaceNodeAllocator<LocationValue, LocationArena>(mLocationNodes)),
      mTriggerData(InPlaceNodeAllocator<TriggerValue, TriggerArena>(mTriggerNodes)),
      mTriggerVolumeManager(triggers),
      mLocationManager(locations) {}

const char* cVisualIndicatorManager::NameOf(const tLocationID& location) {
    const char* name = location.LocationName.get();
    return name && name[0] ? name : nullptr;
}

void cVisualIndicatorManager::AddIndicator(const tLocationID& location, int32_t indicator) {
    const char* name = NameOf(location);
    if (!name) return;
    RemoveIndicator(location);
    if (indicator == eVykChallengeIndicators_None) return;
    if (mLocationData.size() >= kMaxLocationIndicators) {
        if (!mReportedLocationsFull)
            OSReport("cVisualIndicatorManager: %u location markers; \"%s\" refused\n", kMaxLocationIndicators, name);
        mReportedLocationsFull = true;
        return;
    }
    cLocationItem item;
    if (mLocationManager) item.Transform = mLocationManager->GetLocationOrientation(name);
    if (RaisedAboveItsLocation(indicator)) item.Transform.wAxis.y += kSignUpRaise;
    item.IndicatorData = eVykChallengeIndicators(indicator);
    item.Enabled = 1;
    mLocationData.emplace(GetHashValue32(name), item);
}

void cVisualIndicatorManager::AddIndicator(float triggerID, int32_t indicator, int32_t timerValue) {
    if (std::isnan(triggerID)) {
        if (!mReportedNaN) OSReport("cVisualIndicatorManager: a trigger marker without a number refused\n");
        mReportedNaN = true;
        return;
    }
    RemoveIndicator(triggerID);
    if (mTriggerData.size() >= kMaxTriggerIndicators) {
        if (!mReportedTriggersFull)
            OSReport("cVisualIndicatorManager: %u trigger markers; trigger %g refused\n", kMaxTriggerIndicators, triggerID);
        mReportedTriggersFull = true;
        return;
    }
    cTriggerItem item;
    if (mTriggerVolumeManager) item.TriggerData = mTriggerVolumeManager->GetTriggerInstance(triggerID);
    item.IndicatorData = eVykChallengeIndicators(indicator);
    item.TimerValue = std::clamp(timerValue, 0, 99);
    item.Enabled = 1;
    mTriggerData.emplace(triggerID, item);
}

void cVisualIndicatorManager::RemoveIndicator(const tLocationID& location) {
    if (const char* name = NameOf(location)) mLocationData.erase(GetHashValue32(name));
}

void cVisualIndicatorManager::RemoveIndicator(float triggerID) {
    if (!std::isnan(triggerID)) mTriggerData.erase(triggerID);
}

void cVisualIndicatorManager::AddVisualIndicator(const tVisualEditorData& data) {
    if (data.isTrigger) {
        AddIndicator(TriggerKey(data), int32_t(data.Indicator), 0);
    } else {
        AddIndicator(data.locationData, int32_t(data.Indicator));
    }
}

void cVisualIndicatorManager::RemoveVisualIndicator(const tVisualEditorData& data) {
    if (data.isTrigger) {
        RemoveIndicator(TriggerKey(data));
    } else {
        RemoveIndicator(data.locationData);
    }
}

void cVisualIndicatorManager::AddChallengeIndicators(const cActivity& activity) {
    ForEachEntry(activity, [this](const tVisualEditorData& d) { AddVisualIndicator(d); });
}

void cVisualIndicatorManager::RemoveChallengeIndicators(const cActivity& activity) {
    ForEachEntry(activity, [this](const tVisualEditorData& d) { RemoveVisualIndicator(d); });
}

void cVisualIndicatorManager::ClearByTypeLocations(int32_t indicator) {
    std::erase_if(mLocationData, [&](const auto& e) { return e.second.IndicatorData == indicator; });
}

void cVisualIndicatorManager::ClearByTypeTriggers(int32_t indicator) {
    std::erase_if(mTriggerData, [&](const auto& e) { return e.second.IndicatorData == indicator; });
}

void cVisualIndicatorManager::ClearByType(int32_t indicator) {
    ClearByTypeLocations(indicator);
    ClearByTypeTriggers(indicator);
}

void cVisualIndicatorManager::ClearAllSignups() {
    ClearByType(eVykChallengeIndicators_Signup_QRT);
    ClearByType(eVykChallengeIndicators_Signup_Mazzo);
    ClearByType(eVykChallengeIndicators_Signup_Tutorial);
}

void cVisualIndicatorManager::SetEnabledByType(int32_t indicator, bool enabled) {
    for (auto& [key, item] : mLocationData)
        if (item.IndicatorData == indicator) item.Enabled = enabled;
    for (auto& [key, item] : mTriggerData)
        if (item.IndicatorData == indicator) item.Enabled = enabled;
}

void cVisualIndicatorManager::EnableByType(int32_t indicator) { SetEnabledByType(indicator, true); }
void cVisualIndicatorManager::DisableByType(int32_t indicator) { SetEnabledByType(indicator, false); }

void cVisualIndicatorManager::ClearAll() {
    mLocationData.clear();
    mTriggerData.clear();
}

eVykChallengeIndicators cVisualIndicatorManager::GetSignUpIndicator(const cActivity& activity) {
    switch (activity.GetChallengeType()) {
    case kChallengeType_Tutorial:
        return eVykChallengeIndicators_Signup_Tutorial;
    case kChallengeType_Goto:
        return eVykChallengeIndicators_Teleporter;
    default:
        return eVykChallengeIndicators_Signup_QRT;
    }
}

void cVisualIndicatorManager::DeInit() {
    ClearAll();
    Initialized = 0;
}

void cVisualIndicatorManager::RunMainActivity(cActivity*) {
    ClearAllSignups();
    DisableByType(eVykChallengeIndicators_Teleporter);
}

void cVisualIndicatorManager::CompleteChallenge(cActivity* activity, bool isMain) {
    EnableByType(eVykChallengeIndicators_Teleporter);
    if (isMain && activity) RemoveChallengeIndicators(*activity);
}

void cVisualIndicatorManager::ShutdownActivity(cActivity* activity) {
    if (activity) RemoveChallengeIndicators(*activity);
}

void cVisualIndicatorManager::ResumeGlobalActivity(cActivity* activity) {
    if (activity && activity->GetChallengeType() == kChallengeType_Goto) AddChallengeIndicators(*activity);
}

const cLocationItem* cVisualIndicatorManager::FindLocation(const char* name) const {
    if (!name || !name[0]) return nullptr;
    auto it = mLocationData.find(GetHashValue32(name));
    return it == mLocationData.end() ? nullptr : &it->second;
}

const cTriggerItem* cVisualIndicatorManager::FindTrigger(float triggerID) const {
    auto it = mTriggerData.find(triggerID);
    return it == mTriggerData.end() ? nullptr : &it->second;
}

}  // namespace Vyk::Challenge
