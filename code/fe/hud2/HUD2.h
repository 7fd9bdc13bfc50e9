#pragma once
// The in-game HUD's parts that the challenge scripts drive: the component names, the data
// records a group's HUDs draw from, and the components that show the challenges' messages. The
// HUD's movies come with the HUD; until then each component keeps what it was last told to show.

#include <cstdint>
#include <tuple>

#include "code/fe/hud2/OvoHUDComponent.h"

namespace Vyk::Challenge {
class cChallengeObjective;
}

namespace Vyk::HUD {

enum eHUDComponent : int32_t {
    eHUDComponent_TimerHUD = 0,
    eHUDComponent_TrickTrialTimerHUD,
    eHUDComponent_OutOfBoundTimerHUD,
    eHUDComponent_CentralHUD,
    eHUDComponent_CountdownHUD,
    eHUDComponent_ObjectiveHUD,
    eHUDComponent_SignUpHUD,
    eHUDComponent_AnywhereToggleHUD,
    eHUDComponent_AnywhereBrowserHUD,
    eHUDComponent_TrickDisplayHUD,
    eHUDComponent_MOMacroManagement,
    eHUDComponent_GatesHUD,
    eHUDComponent_GatePassedHUD,
    eHUDComponent_ScoreboardHUD,
    eHUDComponent_CellmoIconHUD,
    eHUDComponent_MOIconHUD,
    eHUDComponent_LowBatteryHUD,
    eHUDComponent_SubtitleHUD,
    eHUDComponent_CommentHUD,
    eHUDComponent_TutorialHUD,
    eHUDComponent_WipeoutHUD,
    eHUDComponent_IntentionalWipeoutHUD,
    eHUDComponent_PartyPlayCelebrationHUD,
    eHUDComponent_Count,
};

extern const char* const gHUDComponentNames[eHUDComponent_Count];
// The component's name; null for a value outside the enumeration.
const char* HUDComponentName(int32_t component);

// What every data record has: components redraw from a dirty record.
struct IHUDData {
    uint8_t mDirty = 0;
    uint32_t mUniqueID = 0;
    void MakeDirty() { mDirty = 1; }
};
// The timer records hold ids of the challenge timer manager's timers.
struct CountdownHUDData : IHUDData {
    int32_t mTimerId = -1;
};
struct TimerHUDData : IHUDData {
    int32_t mTimerID = -1;
};
struct TrickTrialTimerHUDData : IHUDData {
    int32_t mTimerID = -1;
};
struct OutOfBoundTimerHUDData : IHUDData {
    int32_t mTimerID = -1;
};
struct ScoreboardHUDData : IHUDData {
    int32_t mTimerID = -1;
};
// The challenge the sign-up overlay offers (its unique id), 0 for none.
struct SignUpData : IHUDData {
    uint64_t mChallengeKey = 0;
};
// The challenge whose objectives show, the objective group shown, and the objectives listed
// (the first four of the group the script selected).
struct ObjectiveHUDData : IHUDData {
    static constexpr uint32_t kMaxObjectives = 4;
    uint64_t mChallengeKey = 0;
    const void* mObjectiveGroup = nullptr;
    Challenge::cChallengeObjective* mObjectives[kMaxObjectives] = {};
    uint32_t mNumObjectives = 0;
    bool mNewObjectiveGroup = false;
    void SetDirty();  // marks every listed objective dirty
};

// A component of a later part of the HUD that only keeps what it is told: its screen shows and
// hides by screen states 1 and 2, its visibility follows the front end, and it keeps the record
// bound to it.
class PlainHUDComponent : public OvoHUDComponent {
public:
    PlainHUDComponent(const char* name, FE::eVykFEScreenState screen) : OvoHUDComponent(name, screen, false) {}
    void Show(bool show) override { ShowByScreenState(show); }
    void Refresh() override {}
    void Update(unsigned long) override { FollowFrontEnd(); }
    void BindData(IHUDData* data) override { mBound = data; }
    IHUDData* GetBoundData() const { return mBound; }

private:
    IHUDData* mBound = nullptr;
};

constexpr uint32_t kMaxHUDText = 256;  // what a component keeps of a text, terminator included

// The central messages.
class CentralHUD : public OvoHUDComponent {
public:
    CentralHUD() : OvoHUDComponent("CentralHUD", FE::eVykFEScreenState_CentralHUD, false) {}
    void Show(bool show) override { ShowByScreenState(show); }
    void Refresh() override {}
    void ShowCenteredMessage(const char* text);
    void ShowRightMessage(const char* text);
    void ShowCompleteMessage(const char* text, const char* extra, bool flag);
    void ShowChallengeKilledMessage() { ++mKilled; }
    void ShowChallengeOwnedMessage() { ++mOwned; }
    void ShowChallengeFailedMessage() { ++mFailed; }
    // Completed requirements: `argumentCount` is 1 (the count text) plus the titles given (1-4
    // for own-the-lot, 1-2 for the hall of meat); the titles are kept.
    void ShowMilestoneCompleteMessage(int32_t argumentCount, const char* countText, const char* const* titles);
    void ShowHOMMilestoneCompleteMessage(int32_t argumentCount, const char* countText, const char* const* titles);
    // Reads the own-the-lot and hall-of-meat managers' flags of their level; counted here.
    void ShowMapOwnedMessage() { ++mMapOwned; }
    bool IsWipeoutAnimationComplete() const { return mWipeoutAnimationComplete; }

    char mCentered[kMaxHUDText] = {};
    char mRight[kMaxHUDText] = {};
    char mComplete[kMaxHUDText] = {};
    char mCompleteExtra[kMaxHUDText] = {};
    bool mCompleteFlag = false;
    uint32_t mMessages = 0;  // centered, right and complete messages shown
    uint32_t mKilled = 0, mOwned = 0, mFailed = 0;
    static constexpr int32_t kMaxMilestoneTitles = 4;
    char mMilestoneTitles[kMaxMilestoneTitles][kMaxHUDText] = {};
    char mMilestoneCount[kMaxHUDText] = {};
    int32_t mMilestoneArguments = 0;  // of the last milestone message
    uint32_t mMilestoneMessages = 0;
    char mHOMTitles[2][kMaxHUDText] = {};
    int32_t mHOMArguments = 0;
    uint32_t mHOMMessages = 0;
    uint32_t mMapOwned = 0;
    bool mWipeoutAnimationComplete = false;  // the wipeout HUD's animation has ended
};

class OutOfBoundTimerHUD : public OvoHUDComponent {
public:
    OutOfBoundTimerHUD() : OvoHUDComponent("OutOfBoundTimerHUD", FE::eVykFEScreenState_OutOfBoundTimerHUD, false) {}
    void Show(bool show) override { ShowByScreenState(show); }
    void Refresh() override {}
    void SetTextBuf(const char* text);
    bool mEnabled = false;
    char mText[kMaxHUDText] = {};
};

class ObjectiveHUD : public OvoHUDComponent {
public:
    ObjectiveHUD() : OvoHUDComponent("ObjectiveHUD", FE::eVykFEScreenState_ObjectiveHUD, false) {}
    void Show(bool show) override { ShowByScreenState(show); }
    void Refresh() override {}
    void SetReadyToDisplayNewObjectives(bool ready) { mReady = ready; }
    bool mReady = false;
};

// The race's gate messages.
class GatePassedHUD : public OvoHUDComponent {
public:
    GatePassedHUD() : OvoHUDComponent("GatePassedHUD", FE::eVykFEScreenState_GatePassedHUD, false) {}
    void Show(bool show) override { ShowByScreenState(show); }
    void Refresh() override {}
    void DisplayCheckpointMsg(bool leads, const char* text);
    void DisplayGatePassedBonus(const char* text);
    int32_t mWaitTicks = 0;
    bool mLeads = false;
    char mCheckpoint[kMaxHUDText] = {};
    char mBonus[kMaxHUDText] = {};
};

class PartyPlayCelebrationHUD : public OvoHUDComponent {
public:
    PartyPlayCelebrationHUD() : OvoHUDComponent("PartyPlayCelebrationHUD", FE::eVykFEScreenState_PartyPlayCelebrationHUD, false) {}
    void Show(bool show) override { ShowByScreenState(show); }
    void Refresh() override {}
    void PlayCelebrationMessage(const char* text);
    char mMessage[kMaxHUDText] = {};
};

// One HUD of a group: shown or hidden, and refreshed when what it draws changes.
class HUDInstance {
public:
    void Show(bool show) { mShown = show; }
    void Refresh() { ++mRefreshes; }
    bool IsShown() const { return mShown; }
    uint32_t GetRefreshes() const { return mRefreshes; }

private:
    bool mShown = false;
    uint32_t mRefreshes = 0;
};

// A named group of HUDs with one data record of each kind.
class HUDGroup {
public:
    static constexpr uint32_t kMaxName = 64;
    static constexpr uint32_t kMaxHUDs = 32;
    static constexpr uint32_t kMaxHUDName = 48;

    HUDGroup() = default;
    explicit HUDGroup(const char* hudName);  // a group of one HUD
    HUDInstance* GetHUD(const char* name);   // null for one the group does not hold
    template <typename T> T* GetHUDData() { return &std::get<T>(mData); }
    const char* GetName() const { return mName; }
    uint32_t GetHUDCount() const { return mCount; }
    const char* GetHUDName(uint32_t i) const { return i < mCount ? mHUDNames[i] : nullptr; }
    bool IsActive() const { return mActive; }

private:
    friend class HUDManager2;
    void Reset(const char* name);
    bool Add(const char* hudName);  // false (nothing added) past kMaxHUDs

    char mName[kMaxName] = {};
    char mHUDNames[kMaxHUDs][kMaxHUDName] = {};
    HUDInstance mHUDs[kMaxHUDs];
    uint32_t mCount = 0;
    bool mInUse = false;
    bool mActive = false;
    bool mFixed = false;  // the simulation's own groups, which scripts cannot delete
    bool mMade = false;   // a fixed group: the front end has created it
    std::tuple<CountdownHUDData, TimerHUDData, TrickTrialTimerHUDData, OutOfBoundTimerHUDData, ScoreboardHUDData,
               ObjectiveHUDData, SignUpData>
        mData;
};

}  // namespace Vyk::HUD
