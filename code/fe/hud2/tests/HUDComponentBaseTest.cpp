// The HUD component base without a running UI: the front end's registry of components, the
// counter behind ShouldDoFEUpdate, and the screen's load and unload as the front end reports them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "code/fe/FrontEndManager.h"
#include "code/fe/hud2/HUDManager2.h"
#include "code/fe/hud2/OvoHUDComponent.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "vykovoint/OvoIntegration.h"

namespace {

using namespace Vyk;
using dizov::SingletonHolder;

// A component of the base whose Show is the usual screen-state one and whose Update counts.
class CountingHUD : public HUD::OvoHUDComponent {
public:
    explicit CountingHUD(const char* name = "CountingHUD") : OvoHUDComponent(name, FE::eVykFEScreenState_CentralHUD, false) {}
    void Show(bool show) override { ShowByScreenState(show); }
    void Refresh() override {}
};

class HUDComponentBase : public ::testing::Test {
protected:
    void SetUp() override {
        fe = SingletonHolder<FE::FrontEndManager>::Create(dizov::kMemCategory_FE);
        ovo = SingletonHolder<FE::OvoIntegration>::Get();
    }
    void TearDown() override { SingletonHolder<FE::FrontEndManager>::Destroy(); }
    std::string LastCall() {
        std::string s = FE::VykOvoVariableIntegration::GetActionScriptCall(ovo->GetLastCallIndex());
        for (uint32_t i = 0; i < ovo->GetLastArgumentCount(); ++i) s += std::string("|") + ovo->GetLastArgument(i);
        return s;
    }
    FE::FrontEndManager* fe = nullptr;
    FE::OvoIntegration* ovo = nullptr;
};

TEST_F(HUDComponentBase, TheFrontEndRegistersItsTwentyFiveComponentsNoneLoadedNonePreloaded) {
    static const char* const kNames[] = {
        "TimerHUD",      "TrickTrialTimerHUD", "OutOfBoundTimerHUD", "CentralHUD",   "CountdownHUD",
        "ObjectiveHUD",  "SignUpHUD",          "AnywhereToggleHUD",  "AnywhereBrowserHUD", "TrickDisplayHUD",
        "MOMacroManagement", "GatesHUD",       "GatePassedHUD",      "ScoreboardHUD", "CellmoIconHUD",
        "MOIconHUD",     "SubtitleHUD",        "CommentHUD",         "TutorialHUD",  "WipeoutHUD",
        "IntentionalWipeoutHUD", "PartyPlayCelebrationHUD", "BalanceBoardTricksHUD", "SessionMarkerHUD",
        "LowBatteryHUD"};
    HUD::HUDManager2& huds = *fe->GetHUDManager();
    EXPECT_EQ(huds.GetComponentCount(), 25u);
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        HUD::IHUDComponent* c = huds.GetComponent(name);
        ASSERT_NE(c, nullptr);
        EXPECT_STREQ(c->GetName(), name);
        EXPECT_FALSE(c->IsPreloaded());
        const HUD::HUDManager2::HUDComponentInfo* info = huds.GetComponentInfo(name);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->mLoadState, HUD::eHUDLoadState_NotLoaded);
        EXPECT_EQ(info->mRefCount, 0);
        EXPECT_EQ(info->mTemplate, c);
    }
    EXPECT_EQ(huds.GetComponent(nullptr), nullptr);
    EXPECT_EQ(huds.GetComponentData("NoSuchHUD"), nullptr);
}

TEST_F(HUDComponentBase, ARegistryRefusesASecondComponentOfANameAndAnyPastForty) {
    HUD::HUDManager2 huds;
    EXPECT_TRUE(huds.RegisterNewComponent(HUD::NewHUDComponent<CountingHUD>("A")));
    EXPECT_FALSE(huds.RegisterNewComponent(HUD::NewHUDComponent<CountingHUD>("A"))) << "the same name's hash";
    EXPECT_FALSE(huds.RegisterNewComponent(nullptr));
    EXPECT_EQ(huds.GetComponentCount(), 1u);
    static char names[HUD::HUDManager2::kMaxComponents + 1][8];
    for (uint32_t i = 1; i < HUD::HUDManager2::kMaxComponents; ++i) {
        std::snprintf(names[i], sizeof names[i], "C%u", unsigned(i));
        EXPECT_TRUE(huds.RegisterNewComponent(HUD::NewHUDComponent<CountingHUD>(names[i])));
    }
    EXPECT_EQ(huds.GetComponentCount(), 40u);
    EXPECT_FALSE(huds.RegisterNewComponent(HUD::NewHUDComponent<CountingHUD>("Extra"))) << "past forty";
    EXPECT_EQ(huds.GetComponentCount(), 40u);
    EXPECT_EQ(huds.GetComponent("Extra"), nullptr);
}

TEST_F(HUDComponentBase, ShouldDoFEUpdateRunsWhileVisibleAndSixtyUpdatesAfter) {
    CountingHUD c;
    EXPECT_FALSE(c.ShouldDoFEUpdate()) << "-1 after construction";
    EXPECT_EQ(c.GetFramesSinceHUDVisible(), -1);
    c.Load();
    EXPECT_EQ(c.GetFramesSinceHUDVisible(), -1);
    for (int i = 1; i <= 60; ++i) {
        c.Update(16);
        ASSERT_TRUE(c.ShouldDoFEUpdate()) << "hidden update " << i << " after the load";
    }
    c.Update(16);
    EXPECT_FALSE(c.ShouldDoFEUpdate()) << "the 61st hidden update";
    for (int i = 0; i < 100; ++i) c.Update(16);
    EXPECT_EQ(c.GetFramesSinceHUDVisible(), 60) << "counted up to 60 only";
    c.Show(true);
    c.Update(16);
    EXPECT_EQ(c.GetFramesSinceHUDVisible(), 0);
    c.Show(false);
    for (int i = 0; i < 59; ++i) c.Update(16);
    EXPECT_TRUE(c.ShouldDoFEUpdate());
    c.Update(16);
    EXPECT_FALSE(c.ShouldDoFEUpdate());
}

TEST_F(HUDComponentBase, TheLoadedScreenIsReportedToTheManagerAndUnloadClosesIt) {
    HUD::HUDManager2& huds = *fe->GetHUDManager();
    auto* central = static_cast<HUD::OvoHUDComponent*>(huds.GetComponent("GatesHUD"));
    ASSERT_NE(central, nullptr);
    central->Load();
    EXPECT_EQ(central->GetScreenId(), -1) << "no screen before the load report";
    central->Show(true);
    EXPECT_TRUE(central->IsVisible());
    HUD::OvoHUDComponent::OnScreenLoadedCallBack(7, central);
    EXPECT_EQ(central->GetScreenId(), 7);
    EXPECT_FALSE(central->IsVisible()) << "the load applies mShowScreenOnLoad (false)";
    EXPECT_EQ(LastCall(), "_global.ScreenManager_SetScreenState|7|2");
    EXPECT_EQ(huds.GetComponentInfo("GatesHUD")->mLoadState, HUD::eHUDLoadState_Loaded);
    EXPECT_TRUE(central->IsLoaded()) << "the front end hears the Loaded event";
    central->Show(true);
    EXPECT_EQ(LastCall(), "_global.ScreenManager_SetScreenState|7|1");
    central->Unload();
    EXPECT_FALSE(central->IsVisible());
    EXPECT_EQ(central->GetScreenId(), -1);
    EXPECT_EQ(huds.GetComponentInfo("GatesHUD")->mLoadState, HUD::eHUDLoadState_NotLoaded);
    EXPECT_FALSE(central->IsLoaded());
    EXPECT_EQ(LastCall(), "_global.ScreenManager_DestroyScreen|7");
}

}  // namespace
