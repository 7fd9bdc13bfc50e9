#pragma once
// The in-game HUD's parts that the challenge scripts drive: the component names and the
// components that show the challenges' messages, which so far keep what they were last told.

#include <cstdint>

#include "code/fe/hud2/OvoHUDComponent.h"
#include "vykhuddata/HUDData.h"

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

// A component of a later part of the HUD that only keeps what it is told: its screen shows and
// hides by screen states 1 and 2 when it is shown or hidden, and it keeps the record bound to it.
// Until its own rules come it shows only when told (it does not follow the front end by itself).
class PlainHUDComponent : public OvoHUDComponent {
public:
    // countsUpdates: the front end updates its screen only while ShouldDoFEUpdate says so.
    PlainHUDComponent(const char* name, FE::eVykFEScreenState screen, bool countsUpdates = false)
        : OvoHUDComponent(name, screen, false), mCountsUpdates(countsUpdates) {}
    void Show(bool show) override { ShowByScreenState(show); }
    void Refresh() override {}
    void Update(unsigned long delta) override {
        if (mCountsUpdates) OvoHUDComponent::Update(delta);
    }
    void BindData(IHUDData* data) override { mBound = data; }
    IHUDData* GetBoundData() const { return mBound; }

private:
    IHUDData* mBound = nullptr;
    bool mCountsUpdates;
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

}  // namespace Vyk::HUD
