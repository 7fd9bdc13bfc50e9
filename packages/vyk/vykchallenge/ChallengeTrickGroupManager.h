#pragma once
// Trick groups and trick patterns, both attribute data loaded once at Init. The group manager
// turns each completed trick into one cMsgTrickGroupComplete per group that lists it; the
// pattern manager follows those through every pattern (groups to be done in order within one
// trick sequence, some groups ignored) and posts cMsgTrickPatternComplete when one is finished.
// Both post on the "Challenge" port. Simulation thread.

#include <cstdint>

#include "activitymanager/ActivityController.h"
#include "eventsys/Postrel.h"
#include "vykchallenge/InPlaceVector.h"

class cMsgTrickComplete;
class cMsgTrickGroupComplete;
class cMsgSequenceComplete;

namespace Attrib::Gen {
class challenge_trick_group;
class challenge_trick_pattern;
}

namespace Vyk::Challenge {

class cChallengeEventBroadcaster;

class cChallengeTrickGroupManager : public IActivitySubController {
public:
    static constexpr uint32_t kInPlaceGroups = 128;

    cChallengeTrickGroupManager(IActivityController& controller, cChallengeEventBroadcaster& broadcaster);
    ~cChallengeTrickGroupManager() override;

    void Init(cLocationManager* locations, const zt::collision::AABBox& box) override;  // subscribes, loads every group
    void DeInit() override;                                                              // frees them, unsubscribes
    void TrickCompleteMsg(const cMsgTrickComplete& message);
    uint32_t GetGroupCount() const { return ChallengeTrickGroup.Size(); }

private:
    cChallengeEventBroadcaster& Broadcaster;
    InPlaceVector<Attrib::Gen::challenge_trick_group*, kInPlaceGroups> ChallengeTrickGroup{"cChallengeTrickGroupManager"};
    Postrel::SmartHandle TrickCompleteHandler;
};

struct cChallengeTrickPatternItem {
    Attrib::Gen::challenge_trick_pattern* pTrickPattern = nullptr;  // owned
    uint8_t bIsGroupDone[5] = {};
};

class cChallengeTrickPatternManager : public IActivitySubController {
public:
    static constexpr uint32_t kMaxPatterns = 128;      // entries of uiLastGroupDone
    static constexpr uint32_t kMaxPatternGroups = 5;   // flags of an item

    cChallengeTrickPatternManager(IActivityController& controller, cChallengeEventBroadcaster& broadcaster);
    ~cChallengeTrickPatternManager() override;

    // Loads every pattern; one with more than 5 groups, or any past the 128th, is refused (reported).
    void Init(cLocationManager* locations, const zt::collision::AABBox& box) override;
    void DeInit() override;
    void TrickGroupCompleteMsg(const cMsgTrickGroupComplete& message);
    void SequenceCompleteMsg(const cMsgSequenceComplete& message);  // every pattern starts over
    static bool IsTrickGroupIgnored(const Attrib::Gen::challenge_trick_pattern& pattern, uint64_t groupKey);

    uint32_t GetPatternCount() const { return ChallengeTrickPattern.Size(); }
    const cChallengeTrickPatternItem* GetItem(uint32_t index) const {
        return index < ChallengeTrickPattern.Size() ? ChallengeTrickPattern[index] : nullptr;
    }
    uint64_t GetLastGroupDone(uint32_t index) const { return index < kMaxPatterns ? uiLastGroupDone[index] : 0; }

private:
    cChallengeEventBroadcaster& Broadcaster;
    InPlaceVector<cChallengeTrickPatternItem*, kMaxPatterns> ChallengeTrickPattern{"cChallengeTrickPatternManager"};
    Postrel::SmartHandle TrickGroupCompleteHandler;
    Postrel::SmartHandle SequenceCompleteHandler;
    uint64_t uiLastGroupDone[kMaxPatterns] = {};
};

}  // namespace Vyk::Challenge
