// "Input" and "DPD" on the UI binding the game starts (its runtime, input binding and the
// translator manager), an input manager without devices whose simulation records read a pad and
// a pointer-valid action of the test's own, and a language pack for the scheme captions. What
// the translators send the runtime is recorded through the binding's sink.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Localizer/LocalizerManager.h"
#include "TestPack.h"
#include "TranslatorRuntime.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/globalcmdtranslators/DPDCmdTranslator.h"
#include "code/fe/globalcmdtranslators/InputCmdTranslator.h"
#include "code/input/InputManager.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "input/InputStateNames.h"
#include "input/InputVYK.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoInput.h"
#include "ovo/OvoObjects.h"
#include "scaffold/InputDevices.h"
#include "scaffold/InputMap.h"
#include "tools/lang/LangTool.h"
#include "vykovoint/OvoInputIntegration.h"
#include "vykovoint/OvoIntegration.h"

namespace {

using namespace translatortest;
using Qe::Localizer::LocalizerManager;
using Vyk::FE::DPDCmdTranslator;
using Vyk::FE::InputCmdTranslator;
using Vyk::FE::OvoInputIntegration;
namespace lang = corvalo::tools::lang;

std::vector<std::string> gSent;
void RecordPosition(int x, int y, uint8_t c) { gSent.push_back("pos " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(c)); }
void RecordInput(uint32_t type, uint32_t state, uint32_t c) {
    gSent.push_back("input " + std::to_string(type) + " " + std::to_string(state) + " " + std::to_string(c));
}
void RecordCall(const char*) {}
void RecordFlush() { gSent.push_back("flush"); }

const char* const kCaptions =
    "0xCB85B0BA Board on\n0x6DD8AE6A Board off, Nunchuk\n0xD945A25A Board off, no Nunchuk\n0x967809BE Board battery low\n"
    "0xE396C870 Remote and Nunchuk\n0x50B72650 Nunchuk unplugged\n0xE52F0C5A Remote only\n";

class InputDPD : public BackEndSuite {
protected:
    void SetUp() override {
        Vyk::BE::GameBackEnd::sGameInfo = Vyk::BE::GameInfo{};
        fe = dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Create(dizov::kMemCategory_FE);
        inputs = dizov::SingletonHolder<Vyk::Input::InputManager>::Create(dizov::kMemCategory_System);
        ovo = dizov::SingletonHolder<Vyk::FE::OvoIntegration>::Create(dizov::kMemCategory_FE);
        ASSERT_NE(fe, nullptr);
        ASSERT_NE(inputs, nullptr);
        ASSERT_NE(ovo, nullptr);
        inputs->Init();  // its devices; no disc here, so no map of its own
        ovo->Initialize(false);
        binding = ovo->GetInputIntegration();
        ASSERT_NE(binding, nullptr);
        ASSERT_NE(Global("DPD"), nullptr);
        OvoInputIntegration::sSink = {RecordInput, RecordPosition, RecordCall, RecordFlush};
        gSent.clear();
        // The pointer-valid action reads the pad's first button.
        const char map[] = "OvoRemoteValid = button0 > 0;\n";
        inputMap.Init(Vyk::Input::kIS_Num);
        inputMap.LoadMapFile(map, sizeof map - 1);
        inputMap.CompileMap(Vyk::Input::kIS_OvoRemoteValid, "OvoRemoteValid");
        for (int p = 0; p < 4; ++p) inputs->GetInputRecord(Vyk::Input::kINPUT_SIM, p)->Bind(&pads[p], &inputMap);
        LoadTestPack(kCaptions, pack);
    }
    void TearDown() override {
        DPDCmdTranslator::sWidescreenForTest = -1;
        EndUpdate();
        LocalizerManager::Shutdown();
        for (int p = 0; p < 4; ++p)
            if (auto* r = inputs ? inputs->GetInputRecord(Vyk::Input::kINPUT_SIM, p) : nullptr) r->Bind(r->GetPad(), nullptr);
        if (ovo) ovo->DeInit();
        OvoInputIntegration::UseRuntimeSink();
        dizov::SingletonHolder<Vyk::FE::OvoIntegration>::Destroy();
        dizov::SingletonHolder<Vyk::Input::InputManager>::Destroy();
        dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Destroy();
        Vyk::BE::GameBackEnd::sGameInfo = Vyk::BE::GameInfo{};
    }
    // Player p's pad reports a button; `valid` sets the pointer-valid action.
    void Pointer(int p, bool valid) {
        const float values[2] = {valid ? 1.0f : 0.0f, 0.0f};
        pads[p].Update(values, 2, 0);
    }
    // The binding's pointers from one update of player 0 and 1's remotes.
    void AimBoth(float x, float y) {
        OvoInputIntegration::tPlayerInput players[OvoInputIntegration::kNumPlayersRead];
        for (auto& in : players) {
            in.connected = true;
            in.pointerUpdated = in.buttonsUpdated = true;
            in.remoteValid = 1.0f;
            in.remoteX = x;
            in.remoteY = y;
            in.roll = 0.25f;
        }
        binding->Process(players, false);
        gSent.clear();
    }

    Vyk::FE::FrontEndManager* fe = nullptr;
    Vyk::Input::InputManager* inputs = nullptr;
    Vyk::FE::OvoIntegration* ovo = nullptr;
    OvoInputIntegration* binding = nullptr;
    Vyk::Input::cInputMap inputMap;
    Vyk::Input::cInputPad pads[4];
    lang::Pack pack;
};

using Lines = std::vector<std::string>;

TEST_F(InputDPD, PlayerThreesPointerNeverReportsAPositionAndAnInvalidOneOnlyIsValid) {
    AimBoth(0.5f, 0.25f);
    Pointer(0, true);
    Pointer(1, false);
    Pointer(3, true);
    OvoValue* zero = Call("DPD", "GetWiiDPDPosition", {Int(0)});
    EXPECT_EQ(Text(Member(zero, "isValid")), "1");
    EXPECT_EQ(Text(Member(zero, "x")), std::to_string(binding->GetDPDPosX(0)));
    EXPECT_EQ(Text(Member(zero, "y")), std::to_string(binding->GetDPDPosY(0)));
    struct Case {
        OvoValue* player;
        const char* why;
    };
    for (const Case& c : {Case{Int(1), "no valid pointer"}, Case{Int(3), "player 3"}, Case{Int(4), "no such player"},
                          Case{Int(-1), "no such player"}}) {
        OvoValue* r = Call("DPD", "GetWiiDPDPosition", {c.player});
        EXPECT_EQ(Text(Member(r, "isValid")), "0") << c.why;
        EXPECT_EQ(Member(r, "x"), nullptr) << c.why;
        EXPECT_EQ(Member(r, "y"), nullptr) << c.why;
    }
    // The roll has no exception for player 3, only the validity test.
    OvoValue* roll = Call("DPD", "GetWiiRoll", {Int(0)});
    EXPECT_EQ(Text(Member(roll, "isValid")), "1");
    EXPECT_FLOAT_EQ(Member(roll, "value")->toFloat(), binding->GetRoll(0));
    EXPECT_EQ(Text(Member(Call("DPD", "GetWiiRoll", {Int(1)}), "isValid")), "0");
}

TEST_F(InputDPD, InWidescreenTheSamePointerIs107Left) {
    AimBoth(0.75f, 0.5f);
    Pointer(0, true);
    DPDCmdTranslator::sWidescreenForTest = 0;
    const int32_t narrow = Member(Call("DPD", "GetWiiDPDPosition", {Int(0)}), "x")->toInteger();
    DPDCmdTranslator::sWidescreenForTest = 1;
    const int32_t wide = Member(Call("DPD", "GetWiiDPDPosition", {Int(0)}), "x")->toInteger();
    EXPECT_EQ(narrow - wide, 107);
}

TEST_F(InputDPD, SwitchingThePointerOffMovesItAwayOnceAndReleasesTheButtonOnce) {
    struct Case {
        int32_t player;
        bool pointer, button;
        Lines sent;
    };
    const Case cases[] = {
        {1, false, true, {"pos -1000 -1000 1"}},
        {1, false, true, {}},  // already off: nothing again
        {2, true, true, {}},
        {2, true, false, {"input 0 1 12"}},  // a release of the left button for DPD0 + 2
        {2, true, false, {}},
        {2, false, false, {"pos -1000 -1000 2"}},
        {2, true, true, {}},
        {4, false, false, {}},  // no such player
        {-1, false, false, {}},
    };
    for (const Case& c : cases) {
        gSent.clear();
        Call("DPD", "SetEnableWiiCursor", {Int(c.player), Bool(c.pointer), Bool(c.button)});
        EXPECT_EQ(gSent, c.sent) << c.player << " " << c.pointer << " " << c.button;
        if (c.player >= 0 && c.player < 4) {
            const auto* record = inputs->GetInputRecord(Vyk::Input::kINPUT_SIM, c.player);
            EXPECT_EQ(record->mIsDPDPositionUpdated, c.pointer ? 1 : 0);
            EXPECT_EQ(record->mIsOvoButtonUpdated, c.button ? 1 : 0);
        }
    }
}

TEST_F(InputDPD, AClipWithoutSuchAnEventGivesController5) {
    for (const char* method : {"GetPressingControllerId", "GetReleasingControllerId", "GetRollingOverControllerId",
                               "GetRollingOutControllerId"}) {
        for (OvoValue* path : {Str("_level0.nothing"), Str(""), Int(3)})
            EXPECT_EQ(Text(Member(Call("DPD", method, {path}), "controllerId")), "5") << method << " " << Text(path);
    }
    // A path longer than the field is cut, not overrun.
    std::string longPath(1000, 'a');
    EXPECT_EQ(Text(Member(Call("DPD", "GetPressingControllerId", {Str(longPath.c_str())}), "controllerId")), "5");
}

TEST_F(InputDPD, UnplugMonitoringChangesOnlyWhenItDiffers) {
    Vyk::Input::cInputDeviceMgr* devices = inputs->GetInputDeviceMgr();
    ASSERT_NE(devices, nullptr);
    ASSERT_TRUE(devices->IsUnplugMonitoringOn());
    Call("Input", "EnableUnplugged", {Bool(true)});
    EXPECT_TRUE(devices->IsUnplugMonitoringOn());
    Call("Input", "EnableUnplugged", {Bool(false)});
    EXPECT_FALSE(devices->IsUnplugMonitoringOn());
    Call("Input", "EnableUnplugged", {Bool(true)});
    EXPECT_TRUE(devices->IsUnplugMonitoringOn());
}

TEST_F(InputDPD, PushAndPopSilenceTheControllersAndComeBack) {
    const int32_t depth = binding->GetCurDepth();
    Call("Input", "PushInputState");
    EXPECT_EQ(binding->GetCurDepth(), depth + 1);
    for (int c = 0; c < 4; ++c) EXPECT_FALSE(binding->IsActive(depth + 1, c)) << c;
    Call("Input", "PopInputState");
    EXPECT_EQ(binding->GetCurDepth(), depth);
    EXPECT_TRUE(binding->IsActive(depth, 0));
    // Controllers outside 0-3 change nothing.
    Call("Input", "SetControllerEnable", {Int(1), Bool(false)});
    EXPECT_FALSE(binding->IsActive(depth, 1));
    for (int32_t bad : {-1, 4, 100}) {
        Call("Input", "SetControllerEnable", {Int(bad), Bool(false)});
        EXPECT_TRUE(binding->IsActive(depth, 0)) << bad;
    }
    EXPECT_EQ(Text(Member(Call("Input", "GetLockedController", {Int(7)}), "controllerid")), "-1");
}

TEST_F(InputDPD, TheCaptionFollowsTheSchemeAndOnlyALowBatterySaysSo) {
    struct Case {
        Vyk::BE::eControlScheme configured;
        const char* caption;
    };
    // No Nunchuk and no board are connected: the remote alone, against what was configured.
    const Case cases[] = {{Vyk::BE::eControlScheme_BalanceBoard, "Board off, no Nunchuk"},
                          {Vyk::BE::eControlScheme_WiiRemoteWithNunchuk, "Nunchuk unplugged"},
                          {Vyk::BE::eControlScheme_WiiRemote, "Remote only"}};
    for (const Case& c : cases) {
        Vyk::BE::GameBackEnd::sGameInfo.controlScheme = c.configured;
        OvoValue* r = Call("Input", "GetControlSchemeCaption");
        EXPECT_EQ(Text(Member(r, "caption")), c.caption);
        EXPECT_EQ(Text(Member(r, "batteryLow")), "0");
    }
    char text[64];
    EXPECT_STREQ(InputCmdTranslator::Caption(Vyk::Input::eControlSchemeCaption_BalanceBoardBatteryLow, text, sizeof text), "1");
    EXPECT_STREQ(text, "Board battery low");
    EXPECT_STREQ(InputCmdTranslator::Caption(7, text, sizeof text), "0");
    EXPECT_STREQ(text, "");
}

TEST_F(InputDPD, TheCallbackNameIsCutToTheBindingsField) {
    std::string name(200, 'f');
    Call("Input", "SetControllerActiveCallback", {Str(name.c_str())});
    EXPECT_LT(std::strlen(binding->GetCallbackFunctionName()), 64u);
    Call("Input", "SetControllerActiveCallback", {Str("onConnection")});
    EXPECT_STREQ(binding->GetCallbackFunctionName(), "onConnection");
    OvoValue* state = Call("Input", "GetControllerActiveState");
    for (const char* member : {"controllerId0", "controllerId1", "controllerId2", "controllerId3"})
        EXPECT_NE(Member(state, member), nullptr) << member;
}

}  // namespace
