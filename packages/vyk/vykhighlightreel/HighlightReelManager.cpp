#include "vykhighlightreel/HighlightReelManager.h"

#include <algorithm>
#include <cstring>

#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "code/sim/NISManager.h"
#include "dataman/DataMan.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk::Challenge {

cHighlightGroup::cHighlightGroup(DataSystem::DataMan* frames, INISManager* nis, cChallengeEventBroadcaster& broadcaster)
    : ReplaySystem(frames), NISPlaybackManager(nis), EventBroadcaster(broadcaster) {
    ReplayPins.reserve(kInPlace);
    CurrentlyPlayingList.reserve(kInPlace);
}

cHighlightGroup::~cHighlightGroup() { ReleaseAllHighlights(); }

int32_t cHighlightGroup::AddHighlight(const char* sceneName, uint32_t startFrame, uint32_t endFrame, int32_t extraFrames,
                                      bool replaceOldest) {
    if (startFrame > endFrame || !ReplaySystem) return -1;
    int32_t pin = ReplaySystem->RequestPin(startFrame, endFrame, extraFrames);
    if (pin == -1) {
        if (replaceOldest && !ReplayPins.empty()) {
            ReplaySystem->ReleasePin(ReplayPins.front().PinID);
            ReplayPins.erase(ReplayPins.begin());
        } else if (ReplaySystem->GetNumActivePins() == ReplaySystem->GetMaxPinsAllowed()) {
            return -1;
        }
        // The stretch's beginning may have left the store already: shorten it from the front.
        while (pin == -1) {
            const uint32_t next = ReplaySystem->SkipForward(startFrame, kShortenStep);
            if (next >= endFrame || next == startFrame) break;
            pin = ReplaySystem->RequestPin(next, endFrame, extraFrames);
            startFrame = next;
        }
    }
    if (pin == -1) return -1;
    tHighlight& highlight = ReplayPins.emplace_back();
    highlight.PinID = pin;
    highlight.SceneName[0] = '\0';
    if (sceneName) {
        std::strncpy(highlight.SceneName, sceneName, kMaxSceneName - 1);
        highlight.SceneName[kMaxSceneName - 1] = '\0';
    }
    return pin;
}

void cHighlightGroup::RemoveHighlight(int32_t pinId) {
    const int32_t index = GetHighlightIndexFromID(pinId);
    if (index < 0) return;
    if (ReplaySystem) ReplaySystem->ReleasePin(pinId);
    ReplayPins.erase(ReplayPins.begin() + index);
}

void cHighlightGroup::ReleaseAllHighlights() {
    if (ReplaySystem)
        for (const tHighlight& highlight : ReplayPins) ReplaySystem->ReleasePin(highlight.PinID);
    ReplayPins.clear();
}

int32_t cHighlightGroup::GetHighlightIndexFromID(int32_t pinId) const {
    for (uint32_t i = 0; i < ReplayPins.size(); ++i)
        if (ReplayPins[i].PinID == pinId) return int32_t(i);
    return -1;
}

void cHighlightGroup::PostComplete() {
    cMsgHighlightReelComplete complete;
    EventBroadcaster.Post(complete);  // under the broadcaster's mutex
}

void cHighlightGroup::PlayHighlightGroup(bool allowSkip) {
    CurrentlyPlayingList.clear();
    if (ReplayPins.empty() || !NISPlaybackManager) {
        PostComplete();
        return;
    }
    for (uint32_t i = 0; i < ReplayPins.size(); ++i) CurrentlyPlayingList.push_back(i);
    PlayHighlight(0, CurrentlyPlayingList.size() >= 2, allowSkip);
    PlaybackState = eHighlightGroupPlaybackState_FrameWait;
}

void cHighlightGroup::PlayHighlightGroupWithSpecifiedOrder(std::span<const int32_t> pinIds) {
    if (ReplayPins.empty() || pinIds.empty() || !NISPlaybackManager) {
        PostComplete();
        return;
    }
    CurrentlyPlayingList.clear();
    for (int32_t id : pinIds) {
        const int32_t index = GetHighlightIndexFromID(id);
        if (index != -1) CurrentlyPlayingList.push_back(uint32_t(index));
    }
    if (CurrentlyPlayingList.empty()) {
        PostComplete();
        return;
    }
    PlayHighlight(0, CurrentlyPlayingList.size() >= 2, true);
    PlaybackState = eHighlightGroupPlaybackState_FrameWait;
}

void cHighlightGroup::PlayHighlight(uint32_t listPosition, bool holdCameraAtEnd, bool allowSkip) {
    if (listPosition >= CurrentlyPlayingList.size() || !NISPlaybackManager || !ReplaySystem) return;
    const tHighlight& highlight = ReplayPins[CurrentlyPlayingList[listPosition]];
    const uint32_t start = ReplaySystem->GetPinStartFrame(highlight.PinID);
    const uint32_t end = ReplaySystem->GetPinEndFrame(highlight.PinID);
    NISPlaybackManager->RunReplayNIS(highlight.SceneName, start, end, TRANSITION_TYPE_NONE, holdCameraAtEnd, allowSkip, nullptr);
    CurrentlyPlaying = listPosition;
}

void cHighlightGroup::Update() {
    if (PlaybackState == eHighlightGroupPlaybackState_FrameWait) PlaybackState = eHighlightGroupPlaybackState_Playing;
}

// Later highlights can always be skipped; only the first follows the caller's choice.
void cHighlightGroup::OnNisCompleteMsg() {
    if (PlaybackState != eHighlightGroupPlaybackState_Playing) return;
    ++CurrentlyPlaying;
    const uint32_t count = uint32_t(CurrentlyPlayingList.size());
    if (CurrentlyPlaying >= count) {
        PostComplete();
        PlaybackState = eHighlightGroupPlaybackState_NotPlaying;
        return;
    }
    PlayHighlight(CurrentlyPlaying, CurrentlyPlaying < count - 1, true);
}

cHighlightReelManager::cHighlightReelManager(IActivityController& controller, DataSystem::DataMan* frames,
                                             cChallengeEventBroadcaster& broadcaster, INISManager* nis)
    : IActivitySubController(controller), ReplaySystem(frames), NISPlaybackManager(nis), EventBroadcaster(broadcaster) {
    using M = cHighlightReelManager;
    NisCompleteHandler.Set(broadcaster.AddHandler<cMsgNISComplete, M, M>(this, &M::OnNisCompleteMsg, 0));
}

cHighlightReelManager::~cHighlightReelManager() {
    ReleaseAllHighlightGroups();
    NisCompleteHandler.Release();
}

cHighlightGroup* cHighlightReelManager::CreatesHighlightGroup(cActivity* activity) {
    auto it = HighlightGroups.find(activity);
    if (it != HighlightGroups.end()) return it->second;
    auto* group = new (dizov::kMemCategory_Challenge, "Challenge::cHighlightGroup", 0)
        cHighlightGroup(ReplaySystem, NISPlaybackManager, EventBroadcaster);
    if (!group) {
        OSReport("cHighlightReelManager: no room for a highlight group\n");
        return nullptr;
    }
    HighlightGroups.emplace(activity, group);
    return group;
}

void cHighlightReelManager::ReleaseHighlightGroup(cHighlightGroup* group) {
    auto it = std::find_if(HighlightGroups.begin(), HighlightGroups.end(), [group](const auto& e) { return e.second == group; });
    if (it == HighlightGroups.end()) return;  // not ours: nothing to destroy
    HighlightGroups.erase(it);
    dizov::Delete(group);
}

void cHighlightReelManager::ShutdownActivity(cActivity* activity) {
    auto it = HighlightGroups.find(activity);
    if (it == HighlightGroups.end()) return;
    cHighlightGroup* group = it->second;
    HighlightGroups.erase(it);
    dizov::Delete(group);
}

void cHighlightReelManager::ReleaseAllHighlightGroups() {
    for (auto& entry : HighlightGroups) dizov::Delete(entry.second);
    HighlightGroups.clear();
}

void cHighlightReelManager::OnNisCompleteMsg(const cMsgNISComplete&) {
    for (auto& entry : HighlightGroups) entry.second->OnNisCompleteMsg();
}

void cHighlightReelManager::HighlightUpdate() {
    for (auto& entry : HighlightGroups) entry.second->Update();
}

bool cHighlightReelManager::IsGroup(const void* group) const {
    return std::any_of(HighlightGroups.begin(), HighlightGroups.end(), [group](const auto& e) { return e.second == group; });
}

}  // namespace Vyk::Challenge
