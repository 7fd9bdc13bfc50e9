#pragma once
// The in-game HUD's parts that the challenge scripts drive: the component names and the
// components that show the challenges' messages, which so far keep what they were last told.

#include <cstdint>

#include "code/fe/hud2/CentralHUD.h"
#include "code/fe/hud2/GatePassedHUD.h"
#include "code/fe/hud2/ObjectiveHUD.h"
#include "code/fe/hud2/OvoHUDComponent.h"
#include "code/fe/hud2/PartyPlayCelebrationHUD.h"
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


}  // namespace Vyk::HUD
