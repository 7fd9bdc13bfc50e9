// "Tricks" on a started UI runtime over the back end's tricks module and the front end's trick
// display manager: what the trick display's movie reads, in the script's values.

#include <gtest/gtest.h>

#include <string>

#include "Localizer/LocalizerManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/fecmdtranslators/TrickDisplayCmdTranslator.h"
#include "code/fe/globalcmdtranslators/tests/TestPack.h"
#include "code/fe/globalcmdtranslators/tests/TranslatorRuntime.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/TricksBackEnd.h"
#include "dizov/XAllocator.h"
#include "ovo/OvoArray.h"
#include "ovo/OvoGC.h"

namespace {

using namespace translatortest;
using Vyk::HUD::TrickDisplayCmdTranslator;

class TricksTranslator : public FrontEndSuite {
protected:
    void SetUp() override {
        FrontEndSuite::SetUp();
        if (HasFatalFailure()) return;
        tricks = Vyk::BE::BackEndManager::Get<Vyk::BE::TricksBackEnd>();
        ASSERT_NE(tricks, nullptr);
        tricks->ClearData();
        using Qe::Localizer::LocalizerManager;
        LocalizerManager::mNumberStringFormat.mStringHash = LocalizerManager::StringHash("ID_COMMON_NUMBER_FORMAT");
        LoadTestPack("ID_COMMON_NUMBER_FORMAT XXX,XXX.XX\n", pack);
    }
    static std::string T(const char* method, std::initializer_list<OvoValue*> args = {}) {
        return Text(Call("Tricks", method, args));
    }

    Vyk::BE::TricksBackEnd* tricks = nullptr;
    corvalo::tools::lang::Pack pack;
};

TEST_F(TricksTranslator, MethodsAreRegisteredInOrder) {
    const char* const names[] = {"GetCurrentTrickMetrics", "GetCurrentTrickStance", "GetCurrentSequenceScore",
                                 "GetFormattedCurrentSequenceScore", "GetMomentumScore", "GetLineScore",
                                 "GetGestureString", "GetLineTimeRemaining", "GetSequenceMultiplier",
                                 "GetLineTimerFirstThreshold", "GetLineTimerSecondThreshold",
                                 "GetLineTimerThirdThreshold", "GetMomentumMaxPoints", "GetLineTimerMaxPoints",
                                 "GetLineTimerPoints", "GetFormatLineScore", "IsSketchyLanding"};
    TrickDisplayCmdTranslator translator;
    translator.Initialize();
    EXPECT_EQ(translator.GetMethodCount(), 17u);
    for (const char* name : names) EXPECT_NE(Call("Tricks", name), nullptr) << name;
}

TEST_F(TricksTranslator, TheDisplayedMultiplierIsOneUnlessExactlyOneOfThree) {
    const struct {
        float backEnd, shown;
    } cases[] = {{1.5f, 1.5f}, {2.0f, 2.0f}, {3.0f, 3.0f}, {2.5f, 1.0f}, {0.0f, 1.0f}, {1.49f, 1.0f}, {4.0f, 1.0f}};
    for (const auto& c : cases) {
        tricks->SetSequenceScoreMultiplier(c.backEnd);
        OvoValue* v = Call("Tricks", "GetSequenceMultiplier");
        ASSERT_NE(v, nullptr);
        EXPECT_FLOAT_EQ(v->toFloat(), c.shown) << c.backEnd;
    }
}

TEST_F(TricksTranslator, SecondsAndThresholdsAreTruncatedTowardZero) {
    const struct {
        float seconds;
        const char* shown;
    } cases[] = {{2.9f, "2"}, {0.4f, "0"}, {-1.7f, "-1"}, {1e20f, "2147483647"}};
    for (const auto& c : cases) {
        tricks->SetLineTimeLeft(c.seconds);
        EXPECT_EQ(T("GetLineTimeRemaining"), c.shown) << c.seconds;
    }
    tricks->mLineTimerFirstThresholdScore = 10.9f;
    tricks->mLineTimerSecondThresholdScore = 20.5f;
    tricks->mLineTimerThirdThresholdScore = 30.1f;
    EXPECT_EQ(T("GetLineTimerFirstThreshold"), "10");
    EXPECT_EQ(T("GetLineTimerSecondThreshold"), "20");
    EXPECT_EQ(T("GetLineTimerThirdThreshold"), "30");
}

TEST_F(TricksTranslator, ScoresPlainAndInTheLanguagesNumberFormat) {
    tricks->mSequenceScore = 1234567;
    tricks->SetLineScore(4500);
    tricks->SetMomentumScore(77);
    EXPECT_EQ(T("GetCurrentSequenceScore"), "1234567");
    EXPECT_EQ(T("GetFormattedCurrentSequenceScore"), "1,234,567");
    EXPECT_EQ(T("GetLineScore"), "4500");
    EXPECT_EQ(T("GetFormatLineScore"), "4,500");
    EXPECT_EQ(T("GetMomentumScore"), "77");
    tricks->SetSequenceSketchy(true);
    EXPECT_EQ(T("IsSketchyLanding"), "true");
}

TEST_F(TricksTranslator, TheTrickMetricsAreTheDisplayManagers) {
    Vyk::FE::TrickDisplayManager& d = fe->mTrickDispMan;
    std::snprintf(d.mCurrentTrickName, sizeof d.mCurrentTrickName, "Kickflip FS CAB 540");
    d.mCurrentStance = Vyk::BE::eTrickStance_Switch;
    d.mbIsFakie = false;
    d.mbWipeout = true;
    d.mbIsNewTrick = false;
    d.mbCanUpdateStance = false;
    EXPECT_EQ(T("GetCurrentTrickMetrics"), "Kickflip FS CAB 540,true,false,true,false");
    EXPECT_EQ(T("GetCurrentTrickStance"), "true,false,false");
}

TEST_F(TricksTranslator, AGestureOfAnyIndexReturnsNothing) {
    const int32_t undefined = OvoValueFactory::CreateUndefined()->getType();
    for (int32_t index : {-1, 0, 100000, INT32_MIN}) {
        OvoValue* v = Call("Tricks", "GetGestureString", {Int(index)});
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->getType(), undefined) << index;
    }
}

}  // namespace
