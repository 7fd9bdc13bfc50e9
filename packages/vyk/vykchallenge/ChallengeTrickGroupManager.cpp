#include "vykchallenge/ChallengeTrickGroupManager.h"

#include "AttribSys/runtime/Key.h"
#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "scaffold/AttribSysUtils.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk::Challenge {

namespace {
constexpr uint64_t kTrickGroupClass = Attrib::StringToKey("challenge_trick_group");
constexpr uint64_t kTrickPatternClass = Attrib::StringToKey("challenge_trick_pattern");
}  // namespace

// ---- Trick groups

cChallengeTrickGroupManager::cChallengeTrickGroupManager(IActivityController& controller,
                                                         cChallengeEventBroadcaster& broadcaster)
    : IActivitySubController(controller), Broadcaster(broadcaster) {}

cChallengeTrickGroupManager::~cChallengeTrickGroupManager() { DeInit(); }

void cChallengeTrickGroupManager::Init(cLocationManager*, const zt::collision::AABBox&) {
    using M = cChallengeTrickGroupManager;
    TrickCompleteHandler.Set(Broadcaster.AddHandler<cMsgTrickComplete, M, M>(this, &M::TrickCompleteMsg, 0));
    AttribSysUtils::KeyVector keys;
    AttribSysUtils::GetLeafCollections(kTrickGroupClass, keys);
    for (uint64_t key : keys) {
        auto* group = new Attrib::Gen::challenge_trick_group(key, 0);
        if (!group || !ChallengeTrickGroup.PushBack(group)) {
            delete group;
            OSReport("cChallengeTrickGroupManager: no room for trick group %016llX\n", static_cast<unsigned long long>(key));
            break;
        }
    }
}

void cChallengeTrickGroupManager::DeInit() {
    for (Attrib::Gen::challenge_trick_group* group : ChallengeTrickGroup) delete group;
    ChallengeTrickGroup.Release();
    TrickCompleteHandler.Release();
}

void cChallengeTrickGroupManager::TrickCompleteMsg(const cMsgTrickComplete& message) {
    for (const Attrib::Gen::challenge_trick_group* group : ChallengeTrickGroup) {
        const uint32_t count = group->Num_ScoringTricks();
        for (uint32_t i = 0; i < count; ++i) {
            Attrib::RefSpec trick;
            if (!group->ScoringTricks(trick, i) || trick.GetCollectionKey() != message.fTrickAttribKey) continue;
            cMsgTrickGroupComplete done(message.fPlayerID, group->GetCollection());
            Broadcaster.Post(done);  // under the broadcaster's mutex
            break;                   // each group once per trick
        }
    }
}

// ---- Trick patterns

cChallengeTrickPatternManager::cChallengeTrickPatternManager(IActivityController& controller,
                                                             cChallengeEventBroadcaster& broadcaster)
    : IActivitySubController(controller), Broadcaster(broadcaster) {}

cChallengeTrickPatternManager::~cChallengeTrickPatternManager() {
    DeInit();
    SequenceCompleteHandler.Release();
}

void cChallengeTrickPatternManager::Init(cLocationManager*, const zt::collision::AABBox&) {
    using M = cChallengeTrickPatternManager;
    TrickGroupCompleteHandler.Set(Broadcaster.AddHandler<cMsgTrickGroupComplete, M, M>(this, &M::TrickGroupCompleteMsg, 0));
    SequenceCompleteHandler.Set(Broadcaster.AddHandler<cMsgSequenceComplete, M, M>(this, &M::SequenceCompleteMsg, 0));
    AttribSysUtils::KeyVector keys;
    AttribSysUtils::GetLeafCollections(kTrickPatternClass, keys);
    for (uint64_t key : keys) {
        auto* pattern = new Attrib::Gen::challenge_trick_pattern(key, 0);
        if (!pattern) break;
        // An item keeps five done flags and the manager 128 last groups: larger data is refused.
        if (pattern->Num_TrickGroups() > kMaxPatternGroups || ChallengeTrickPattern.Size() >= kMaxPatterns) {
            OSReport("cChallengeTrickPatternManager: trick pattern %016llX refused (%u groups, %u patterns loaded)\n",
                     static_cast<unsigned long long>(key), pattern->Num_TrickGroups(), ChallengeTrickPattern.Size());
            delete pattern;
            continue;
        }
        auto* item = new (dizov::kMemCategory_Challenge, "cChallengeTrickPatternItem", 0) cChallengeTrickPatternItem;
        if (!item) {
            delete pattern;
            break;
        }
        item->pTrickPattern = pattern;
        ChallengeTrickPattern.PushBack(item);
    }
}

void cChallengeTrickPatternManager::DeInit() {
    for (cChallengeTrickPatternItem* item : ChallengeTrickPattern) {
        delete item->pTrickPattern;
        dizov::Delete(item);
    }
    ChallengeTrickPattern.Release();
    TrickGroupCompleteHandler.Release();
    for (uint64_t& last : uiLastGroupDone) last = 0;
}

bool cChallengeTrickPatternManager::IsTrickGroupIgnored(const Attrib::Gen::challenge_trick_pattern& pattern,
                                                        uint64_t groupKey) {
    const uint32_t count = pattern.Num_IgnoredTrickGroups();
    for (uint32_t i = 0; i < count; ++i) {
        Attrib::RefSpec ignored;
        if (pattern.IgnoredTrickGroups(ignored, i) && ignored.GetCollectionKey() == groupKey) return true;
    }
    return false;
}

void cChallengeTrickPatternManager::TrickGroupCompleteMsg(const cMsgTrickGroupComplete& message) {
    const uint64_t g = message.fTrickGroupKey;
    for (uint32_t k = 0; k < ChallengeTrickPattern.Size(); ++k) {
        cChallengeTrickPatternItem& item = *ChallengeTrickPattern[k];
        if (!item.pTrickPattern) continue;
        const Attrib::Gen::challenge_trick_pattern& pattern = *item.pTrickPattern;
        if (IsTrickGroupIgnored(pattern, g)) continue;
        const uint32_t groups = pattern.Num_TrickGroups();
        for (uint32_t j = 0; j < groups && j < kMaxPatternGroups; ++j) {
            if (item.bIsGroupDone[j]) {
                if (uiLastGroupDone[k] == g) break;  // the group just done, repeated
                continue;
            }
            Attrib::RefSpec group;
            pattern.TrickGroups(group, j);
            if (group.GetCollectionKey() == g) {
                item.bIsGroupDone[j] = 1;
                uiLastGroupDone[k] = g;
                if (j + 1 == groups) {
                    cMsgTrickPatternComplete done(message.fPlayerID, pattern.GetCollection());
                    Broadcaster.Post(done);
                    for (uint8_t& flag : item.bIsGroupDone) flag = 0;
                    uiLastGroupDone[k] = 0;
                }
            } else if (uiLastGroupDone[k] != g) {
                for (uint8_t& flag : item.bIsGroupDone) flag = 0;  // out of order: start over
            }
            break;
        }
    }
}

void cChallengeTrickPatternManager::SequenceCompleteMsg(const cMsgSequenceComplete&) {
    for (cChallengeTrickPatternItem* item : ChallengeTrickPattern)
        for (uint8_t& flag : item->bIsGroupDone) flag = 0;
    for (uint64_t& last : uiLastGroupDone) last = 0;
}

}  // namespace Vyk::Challenge
