#include "code/fe/hud2/HUDManager2.h"

#include <cstdio>
#include <cstring>

#include "platform/os/OSReport.h"

namespace Vyk::HUD {

HUDManager2::HUDManager2() {
    std::snprintf(mMovableObjectsGroup.mName, HUDGroup::kMaxName, "MoveableObjects");
    std::snprintf(mMainGroup.mName, HUDGroup::kMaxName, "MainHUDs");
    mMainGroup.Add("SignUpHUD");  // the sign-up overlay the challenges' sign-up spots show
}

HUDComponent* HUDManager2::GetComponent(const char* name) {
    if (!name) return nullptr;
    if (std::strcmp(name, "SignUpHUD") == 0) {
        const HUDInstance* shown = mMainGroup.GetHUD("SignUpHUD");
        mSignUp.SetVisible(shown && shown->IsShown());
        return &mSignUp;
    }
    struct Named {
        const char* name;
        HUDComponent* component;
    };
    const Named components[] = {{"BalanceBoardTricksHUD", &mBalanceBoardTricks},
                                {"MOIconHUD", &mMOIcon},
                                {"WipeoutHUD", &mWipeout},
                                {"TrickDisplayHUD", &mTrickDisplay},
                                {"CentralHUD", &mCentral},
                                {"OutOfBoundTimerHUD", &mOutOfBoundTimer},
                                {"ObjectiveHUD", &mObjective},
                                {"GatePassedHUD", &mGatePassed},
                                {"PartyPlayCelebrationHUD", &mPartyPlayCelebration},
                                {"AnywhereBrowserHUD", &mAnywhereBrowser},
                                {"AnywhereToggleHUD", &mAnywhereToggle},
                                {"SessionMarkerHUD", &mSessionMarker}};
    for (const Named& c : components)
        if (std::strcmp(c.name, name) == 0) return c.component;
    return nullptr;
}

void HUDManager2::ForgetObjectiveGroup(const void* group, Challenge::cChallengeObjective* const* objectives,
                                       uint32_t count) {
    auto forget = [&](HUDGroup& g) {
        ObjectiveHUDData* record = g.GetHUDData<ObjectiveHUDData>();
        if (record->mObjectiveGroup == group) record->mObjectiveGroup = nullptr;
        bool listed = false;
        for (Challenge::cChallengeObjective*& shown : record->mObjectives)
            for (uint32_t i = 0; shown && i < count; ++i)
                if (shown == objectives[i]) listed = true;
        if (!listed) return;
        for (Challenge::cChallengeObjective*& shown : record->mObjectives) shown = nullptr;
        record->mNumObjectives = 0;
        record->MakeDirty();
    };
    forget(mMovableObjectsGroup);
    forget(mMainGroup);
    for (HUDGroup& g : mGroups) forget(g);
}

HUDGroup* HUDManager2::GetGroup(const char* name) {
    if (!name || !name[0]) return nullptr;
    if (std::strcmp(name, mMovableObjectsGroup.mName) == 0) return &mMovableObjectsGroup;
    if (std::strcmp(name, mMainGroup.mName) == 0) return &mMainGroup;
    for (HUDGroup& g : mGroups)
        if (g.mInUse && std::strncmp(g.mName, name, HUDGroup::kMaxName) == 0) return &g;
    return nullptr;
}

HUDGroup* HUDManager2::GetCreatedGroup(const char* name) {
    HUDGroup* g = GetGroup(name);
    return g && (!g->mFixed || g->mMade) ? g : nullptr;
}

bool HUDManager2::CreateGroup(const char* name, const char* const* hudNames, uint32_t count) {
    if (!name || !name[0] || std::strlen(name) >= HUDGroup::kMaxName) return false;
    HUDGroup* fixed = GetGroup(name);
    if (fixed && (!fixed->mFixed || fixed->mMade)) return false;
    HUDGroup* g = fixed;
    if (!g) {
        for (HUDGroup& free : mGroups) {
            if (free.mInUse) continue;
            free.Reset(name);
            free.mInUse = true;
            g = &free;
            break;
        }
    }
    if (!g) {
        OSReport("HUDManager2: no room for group \"%s\" (%u groups)\n", name, kMaxGroups);
        return false;
    }
    for (uint32_t i = 0; i < count && hudNames; ++i) {
        if (g->GetHUD(hudNames[i])) continue;  // a fixed group's own HUDs
        if (g->Add(hudNames[i])) continue;
        OSReport("HUDManager2: group \"%s\" holds %u HUDs; the rest are left out\n", name, HUDGroup::kMaxHUDs);
        break;
    }
    g->mMade = true;
    // Every component it holds is loaded (none has a screen to load yet): the group is.
    if (mListener) mListener->OnHUDEvent(eHUDEvent_GroupLoaded, g->mName);
    return true;
}

void HUDManager2::DeleteGroup(const char* name) {
    HUDGroup* g = GetGroup(name);
    if (g && !g->mFixed) g->Reset("");
}

void HUDManager2::DeleteAllGroups() {
    for (HUDGroup& g : mGroups)
        if (g.mInUse && !g.mFixed) g.Reset("");
    mMovableObjectsGroup.mMade = false;
    mMainGroup.mMade = false;
}

void HUDManager2::AddGroupToActive(const char* name) {
    if (HUDGroup* g = GetGroup(name)) g->mActive = true;
}

void HUDManager2::RemoveGroupFromActive(const char* name) {
    if (HUDGroup* g = GetGroup(name)) g->mActive = false;
}

uint32_t HUDManager2::GetGroupCount() const {
    uint32_t n = 0;
    for (const HUDGroup& g : mGroups) n += g.mInUse ? 1 : 0;
    return n;
}

}  // namespace Vyk::HUD
