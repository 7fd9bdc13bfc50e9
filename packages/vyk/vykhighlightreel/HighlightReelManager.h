#pragma once
// The highlight reel: a challenge's script marks stretches of the recorded frames as highlights,
// each pinned in the frame store so that newer frames do not push it out, and at the end plays
// them one after another as replay cutscenes, in the order they were added or in one it gives.
// `cMsgHighlightReelComplete` on the "Challenge" port tells the script when the last one has
// finished; every way of playing nothing posts it at once, so a waiting script always resumes.
// One group per activity, owned by the manager. Simulation thread only.

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "activitymanager/ActivityController.h"
#include "eventsys/Postrel.h"

class cMsgNISComplete;
namespace DataSystem {
class DataMan;
}
namespace Vyk {
class INISManager;
}

namespace Vyk::Challenge {

class cChallengeEventBroadcaster;

enum eHighlightGroupPlaybackState : int32_t {
    eHighlightGroupPlaybackState_NotPlaying = 0,
    eHighlightGroupPlaybackState_FrameWait = 1,  // one step, so a completion left over from before is not taken as ours
    eHighlightGroupPlaybackState_Playing = 2,
};

class cHighlightGroup {
public:
    static constexpr uint32_t kInPlace = 16;
    static constexpr uint32_t kMaxSceneName = 128;  // characters with the terminator
    static constexpr uint32_t kShortenStep = 10;    // stored frames a refused stretch loses from its front per retry

    struct tHighlight {
        int32_t PinID;
        char SceneName[kMaxSceneName];
    };

    // Either service may be missing: nothing is pinned without a frame store, and without a
    // cutscene manager a play completes at once.
    cHighlightGroup(DataSystem::DataMan* frames, INISManager* nis, cChallengeEventBroadcaster& broadcaster);
    virtual ~cHighlightGroup();  // releases every pin
    cHighlightGroup(const cHighlightGroup&) = delete;
    cHighlightGroup& operator=(const cHighlightGroup&) = delete;

    // The pin id, or -1: start after end, no pin free (and nothing to replace), or no shortened
    // stretch could be pinned. A null scene name is stored as "".
    int32_t AddHighlight(const char* sceneName, uint32_t startFrame, uint32_t endFrame, int32_t extraFrames,
                         bool replaceOldest);
    void RemoveHighlight(int32_t pinId);  // an unknown id is ignored
    void ReleaseAllHighlights();
    void PlayHighlightGroup(bool allowSkip);
    void PlayHighlightGroupWithSpecifiedOrder(std::span<const int32_t> pinIds);  // unknown ids skipped, repeats played again
    void PlayHighlight(uint32_t listPosition, bool holdCameraAtEnd, bool allowSkip);
    int32_t GetHighlightIndexFromID(int32_t pinId) const;  // -1 when no highlight has it
    void OnNisCompleteMsg();
    void Update();

    // Inspection.
    const std::vector<tHighlight>& GetHighlights() const { return ReplayPins; }
    eHighlightGroupPlaybackState GetPlaybackState() const { return PlaybackState; }
    uint32_t GetCurrentlyPlaying() const { return CurrentlyPlaying; }
    const std::vector<uint32_t>& GetPlayList() const { return CurrentlyPlayingList; }

private:
    void PostComplete();

    std::vector<tHighlight> ReplayPins;
    eHighlightGroupPlaybackState PlaybackState = eHighlightGroupPlaybackState_NotPlaying;
    uint32_t CurrentlyPlaying = 0;
    std::vector<uint32_t> CurrentlyPlayingList;
    DataSystem::DataMan* ReplaySystem;
    INISManager* NISPlaybackManager;
    cChallengeEventBroadcaster& EventBroadcaster;
};

class cHighlightReelManager : public IActivitySubController {
public:
    cHighlightReelManager(IActivityController& controller, DataSystem::DataMan* frames, cChallengeEventBroadcaster& broadcaster,
                          INISManager* nis);  // listens for cutscene completions on the "Challenge" port
    ~cHighlightReelManager() override;       // every group goes, and with them every pin

    cHighlightGroup* CreatesHighlightGroup(cActivity* activity);  // the activity's group, made when missing; null without room
    void ReleaseHighlightGroup(cHighlightGroup* group);
    void ShutdownActivity(cActivity* activity) override;
    void ReleaseAllHighlightGroups();
    void OnNisCompleteMsg(const cMsgNISComplete& message);
    void HighlightUpdate();  // once a step, after the "Challenge" queue was delivered

    // Whether a script's light userdata is one of the groups (checked before it is used).
    bool IsGroup(const void* group) const;
    uint32_t GetGroupCount() const { return uint32_t(HighlightGroups.size()); }

private:
    std::map<cActivity*, cHighlightGroup*> HighlightGroups;
    DataSystem::DataMan* ReplaySystem;
    INISManager* NISPlaybackManager;
    cChallengeEventBroadcaster& EventBroadcaster;
    Postrel::SmartHandle NisCompleteHandler;
};

}  // namespace Vyk::Challenge
