// The input manager over scripted controllers: connections come from a controller script on
// the platform's pad library, the values of each pad from a device the test sets step by step.
// Each step is one simulation step: a frame of console time, the timer thread's poll and cache,
// the main thread's newest row and the manager's update.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ReportCapture.h"
#include "TestApp.h"
#include "code/camera/CameraManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/input/InputEvent.h"
#include "code/input/InputManager.h"
#include "code/util/ExceptionManager.h"
#include "code/util/HomeButton.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/Host.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "platform/pad/KPAD.h"
#include "platform/pad/PadHost.h"
#include "tests/support/TestDisc.h"
#include "tests/support/TestPlatform.h"

namespace {

using namespace Vyk::Input;
using corvalo::test::Reports;
using dizov::SingletonHolder;

constexpr OSTime kFrame = OSMillisecondsToTicks(1000) / 60;

// The demo disc's input map, once per binary.
void MakeDisc() {
    static const bool made = [] {
        dizov::XAllocator::Instance();
        corvalo::test::CopyHostFilesToDisc(std::filesystem::path(CORVALO_DEMO_DISC) / "data" / "config",
                                           "inputmanagerdisc/data/config");
        corvalo::test::WriteDiscFile("inputmanagerdisc/data/config/broken.cfg", "WiimoteTurn = button0 +;\nGrab = ;\n");
        return corvalo::test::MountTestDisc("inputmanagerdisc");
    }();
    ASSERT_TRUE(made);
}

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new corvalo::test::TestDiscEnvironment);

// A pad whose buttons and Balance Board state the test sets.
class ScriptedPad : public cPadDevice {
public:
    explicit ScriptedPad(int count) : count(count) {}
    int SampleButtons(float* out, int max, uint8_t devType) override {
        if (devType == WPAD_DEV_NOT_FOUND) return 0;
        const int n = count < max ? count : max;
        for (int i = 0; i < n; ++i) out[i] = buttons[i];
        return n;
    }
    void UpdateActuators() override {}
    int NumActuators() override { return 1; }
    void SetActuator(int, float strength) override { actuator = strength; }
    AccelerometerBuffer* GetAccelerometerBufferRaw() override { return &accel; }
    bool BalanceBoardCalibrated() const override { return calibrated; }
    bool BalanceBoardZeroPointCalibrating() const override { return calibrating; }
    bool BalanceBoardHasLoad() const override { return load; }

    // The board's four sensors (front right, rear right, front left, rear left) and its shares.
    void Weigh(float fr, float rr, float fl, float rl) {
        const float w[4] = {fr, rr, fl, rl};
        const float t = fr + rr + fl + rl;
        for (int i = 0; i < 4; ++i) buttons[i] = w[i];
        buttons[4] = t > 0 ? (fr + fl) / t : 0.0f;
        buttons[5] = t > 0 ? (rr + rl) / t : 0.0f;
        buttons[6] = t > 0 ? (fl + rl) / t : 0.0f;
        buttons[7] = t > 0 ? (fr + rr) / t : 0.0f;
        load = t > 5.0f;
    }

    int count;
    float buttons[kMaxButtons] = {};
    float actuator = -1.0f;
    bool calibrated = true, calibrating = false, load = false;
    AccelerometerElement storage[kAccelerometerSamples] = {};
    AccelerometerBuffer accel{storage, kAccelerometerSamples, 0};
};

class InputManagerSteps : public ::testing::Test {
protected:
    void SetUp() override {
        MakeDisc();
        platform::pad::Reset();
        KPADInit();
        SingletonHolder<Vyk::FE::FrontEndManager>::Create(dizov::kMemCategory_FE);
        fe = SingletonHolder<Vyk::FE::FrontEndManager>::Get();
        Vyk::BE::GameBackEnd::sGameInfo = Vyk::BE::GameInfo{};
        InputManager::mUserHasSelectedStance = 0;
        InputManager::mUserStanceIsGoofy = 0;
        im = SingletonHolder<InputManager>::Create(dizov::kMemCategory_System);
        ASSERT_NE(im, nullptr);
        remote = new ScriptedPad(62);
        board = new ScriptedPad(8);
        cPadDevice* devices[] = {remote, new ScriptedPad(62), new ScriptedPad(62), board};
        Reports quiet;
        im->InitWithDevices(devices, 4);
        mapDiagnostics = quiet.Text();
    }
    void TearDown() override {
        SingletonHolder<InputManager>::Destroy();
        SingletonHolder<Vyk::FE::FrontEndManager>::Destroy();
        Vyk::BE::GameBackEnd::sGameInfo = Vyk::BE::GameInfo{};
        InputManager::mUserHasSelectedStance = 0;
        InputManager::mUserStanceIsGoofy = 0;
        Vyk::HomeButton::sActive = false;
        platform::pad::Reset();
    }

    static void Play(const std::string& text) {
        platform::pad::ControllerScript script;
        std::string error;
        ASSERT_TRUE(platform::pad::ParseControllerScript(text.c_str(), &script, &error)) << error;
        platform::pad::UseScript(std::move(script));
    }
    // One frame of the timer thread's work and the main thread's newest row.
    void Sample() {
        platform::os::AdvanceClock(kFrame);
        app.mUpdateTick.SetValue(app.mUpdateTick.GetValue() + 1);
        im->PollHardwareForInput();
        im->CacheInput(kINPUT_SIM);
        im->CacheInput(kINPUT_PRES);
        im->LastInput(kINPUT_SIM);
        im->LastInput(kINPUT_PRES);
    }
    // Player 0 on a Remote with Nunchuk (channel 0), the board on channel 3, until both are in.
    void ConnectBoard() {
        Play("0ms 0 connect nunchuk\n0ms 3 connect board\n");
        im->LockControllerAndDeviceFilter(0, 0, DT_FILTER_DEV_ALL);
        for (int i = 0; i < 240 && im->GetActiveControlScheme(0) != eControlScheme_BalanceBoard; ++i) Sample();
        ASSERT_EQ(im->GetActiveControlScheme(0), eControlScheme_BalanceBoard);
    }
    // One step of the board's state machine with the board weighed as given.
    void BoardStep(float perSensor) {
        board->Weigh(perSensor, perSensor, perSensor, perSensor);
        Sample();
        im->UpdateBalanceBoard();
    }
    std::vector<std::string> PopupStrings() const {
        std::vector<std::string> out;
        for (int i = 0; i < fe->GetPopupStringCount(); ++i) out.push_back(fe->GetPopupString(i));
        return out;
    }

    Vyk::FE::FrontEndManager* fe = nullptr;
    InputManager* im = nullptr;
    ScriptedPad* remote = nullptr;
    ScriptedPad* board = nullptr;
    std::string mapDiagnostics;
    corvalo::test::TestApp app;
};

// ---- the map and the records ----

TEST_F(InputManagerSteps, TheDemoMapLoadsWithoutADiagnosticAndDrivesTheAccessors) {
    EXPECT_EQ(im->GetInputMapErrors(), 0);
    EXPECT_EQ(mapDiagnostics.find("input.cfg"), std::string::npos) << mapDiagnostics;
    {
        Reports reports;
        im->LoadInputMap(InputManager::kInputMapPath);
        EXPECT_TRUE(reports.Text().empty()) << reports.Text();
    }
    ASSERT_NE(im->GetInputMap(), nullptr);
    for (int i = 0; i < kIS_Num; ++i) EXPECT_GE(im->GetInputMap()->MapOffset(i), 0) << kInputStateNames[i];

    Play("0ms 0 connect nunchuk\n");
    im->LockControllerAndDeviceFilter(0, 0, DT_FILTER_DEV_ALL);
    remote->buttons[1] = 1;   // B
    remote->buttons[5] = 1;   // Z
    remote->buttons[45] = 1;  // stick right
    for (int i = 0; i < 60; ++i) Sample();
    const InputVYK* player = im->GetInputRecord(kINPUT_SIM, 0);
    ASSERT_EQ(player->GetPad()->DeviceType(), WPAD_DEV_FREESTYLE);
    EXPECT_TRUE(player->getFeetHeldState());
    EXPECT_TRUE(player->getGrabState());
    EXPECT_GT(player->getNunchuckTurnValue(), 0.5f);
    EXPECT_EQ(im->GetInputRecord(kINPUT_SIM, 1)->getGrabValue(), 0.0f) << "player 1 has no controller";
    cMenuInput* menu = im->GetMenuInput(kINPUT_PRES, 0);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->IsActive());
    EXPECT_EQ(im->GetInputRecord(kINPUT_SIM, 4), nullptr);
    EXPECT_EQ(im->GetMenuInput(2, 0), nullptr);
}

// Home + one, through the demo map, cycles the simulation's debug camera: off, world space, orbit,
// off; holding them changes nothing more, and the stick steers it while it is on.
TEST_F(InputManagerSteps, HomeAndOneCycleTheDebugCamera) {
    Play("0ms 0 connect nunchuk\n");
    im->LockControllerAndDeviceFilter(0, 0, DT_FILTER_DEV_ALL);
    for (int i = 0; i < 60; ++i) Sample();
    ASSERT_EQ(im->GetInputRecord(kINPUT_SIM, 0)->GetPad()->DeviceType(), WPAD_DEV_FREESTYLE);
    Vyk::CameraManager* debug = SingletonHolder<Vyk::CameraManager>::Create(dizov::kMemCategory_System);
    ASSERT_NE(debug, nullptr);
    {
        Vyk::Camera::CameraManager cameras;
        cameras.Init();
        ASSERT_EQ(debug->GetGameCameras(), &cameras);
        const auto step = [&] {
            Sample();
            debug->UpdateDebugCamera();
        };
        // The pad reports a change once it has held for a few updates: each press and release
        // lasts eight steps here.
        const auto hold = [&](int button, float value) {
            remote->buttons[button] = value;
            for (int i = 0; i < 8; ++i) step();
        };
        hold(7, 1.0f);  // home held
        EXPECT_EQ(debug->GetDebugCameraMode(), 0);
        for (const int mode : {1, 2, 0}) {
            hold(2, 1.0f);  // one
            EXPECT_EQ(debug->GetDebugCameraMode(), mode) << "held: once";
            hold(2, 0.0f);
            EXPECT_EQ(debug->GetDebugCameraMode(), mode);
        }
        hold(2, 1.0f);
        hold(2, 0.0f);
        ASSERT_EQ(debug->GetDebugCameraMode(), 1);
        hold(5, 1.0f);   // Z: fly instead of turn (no vault here: the turn's tilt curve reads zeros)
        hold(45, 1.0f);  // stick right, home still held
        EXPECT_GT(cameras.GetDebugCamera()->mPosition.x, 0.0f) << "world space flies with the stick";
        remote->buttons[7] = 0;
        for (int i = 0; i < 8; ++i) step();
        const float x = cameras.GetDebugCamera()->mPosition.x;
        for (int i = 0; i < 8; ++i) step();
        EXPECT_EQ(cameras.GetDebugCamera()->mPosition.x, x) << "without home the stick is the skater's";
        EXPECT_EQ(cameras.GetDebugCameraSteps(), debug->GetDebugCameraUpdates());
    }
    EXPECT_EQ(debug->GetGameCameras(), nullptr) << "gone with its simulation";
    SingletonHolder<Vyk::CameraManager>::Destroy();
}

TEST_F(InputManagerSteps, AMissingOrBrokenMapLeavesEveryActionZeroAndCountsItsErrors) {
    struct Case {
        const char* path;
        bool someCompiled;
    };
    for (const Case c : {Case{"config/none.cfg", false}, Case{"config/broken.cfg", false}}) {
        Reports reports;
        im->LoadInputMap(c.path);
        EXPECT_GT(im->GetInputMapErrors(), 0) << c.path;
        EXPECT_FALSE(reports.Text().empty()) << c.path;
        for (int i = 0; i < kIS_Num; ++i) ASSERT_LT(im->GetInputMap()->MapOffset(i), 0) << c.path << " " << kInputStateNames[i];
        remote->buttons[1] = 1;
        Sample();
        EXPECT_FALSE(im->GetInputRecord(kINPUT_SIM, 0)->getFeetHeldState()) << c.path;
    }
    im->LoadInputMap(InputManager::kInputMapPath);
    EXPECT_EQ(im->GetInputMapErrors(), 0);
}

TEST_F(InputManagerSteps, CallerIndexesOutsideTheirRangeDoNothing) {
    AccelerometerElement out[kAccelerometerSamples];
    AccelerometerBuffer buffer{out, kAccelerometerSamples, 7};
    for (int player : {-1, 4, 1 << 30}) {
        EXPECT_EQ(im->GetAccelerometerBuffer(player, &buffer), 0u) << player;
        EXPECT_EQ(buffer.mUsed, 0u);
        EXPECT_EQ(im->GetKPADStatusForPad(player), nullptr);
        EXPECT_EQ(im->GetControllerChannelForPlayer(player), -1);
        EXPECT_FALSE(im->IsBatteryLowForPlayer(player));
        EXPECT_FALSE(im->IsControllerUnpluggedForPlayer(player));
        im->UnlockControllerForPlayer(player);
        im->LockControllerAndDeviceFilter(player, 0, 1);
    }
    for (int channel : {-2, 4}) im->LockControllerAndDeviceFilter(0, channel, 1);
    im->ControllerStatusCallbackInternal(9, 0);
    EXPECT_EQ(im->GetFilterMask(), 0u) << "no lock was taken";
    EXPECT_EQ(im->GetKPADStatusForPad(0), nullptr) << "the test's pad has no library record";

    remote->accel.mUsed = 3;
    for (int i = 0; i < 3; ++i) remote->storage[i] = {float(i), 1.0f, 2.0f};
    buffer.mSize = 2;
    EXPECT_EQ(im->GetAccelerometerBuffer(0, &buffer), 2u) << "at most the caller's capacity";
    EXPECT_EQ(out[1].x, 1.0f);
}

TEST_F(InputManagerSteps, PollingStopsWhileTheHomeMenuIsUp) {
    Play("0ms 0 connect nunchuk\n");
    im->LockControllerAndDeviceFilter(0, 0, DT_FILTER_DEV_ALL);
    for (int i = 0; i < 60; ++i) Sample();
    EXPECT_GT(im->GetInputPad(kINPUT_SIM, 0)->NumButtons(), 0);
    Vyk::HomeButton::sActive = true;
    Sample();
    EXPECT_EQ(im->GetInputPad(kINPUT_SIM, 0)->NumButtons(), 0);
    Vyk::HomeButton::sActive = false;
    Sample();
    EXPECT_GT(im->GetInputPad(kINPUT_SIM, 0)->NumButtons(), 0);
}

TEST_F(InputManagerSteps, NextInputTakesOneRowAndLastInputTheNewest) {
    EXPECT_FALSE(im->NextInput(kINPUT_SIM));
    EXPECT_FALSE(im->LastInput(kINPUT_SIM));
    for (int i = 0; i < 3; ++i) im->CacheInput(kINPUT_SIM);
    EXPECT_TRUE(im->NextInput(kINPUT_SIM));
    EXPECT_TRUE(im->LastInput(kINPUT_SIM));
    EXPECT_FALSE(im->LastInput(kINPUT_SIM));
    EXPECT_FALSE(im->NextInput(kINPUT_PRES)) << "the other group cached nothing";
    im->CacheInput(kINPUT_PRES);
    im->FlushCache(kINPUT_PRES);
    EXPECT_FALSE(im->NextInput(kINPUT_PRES));
    EXPECT_FALSE(im->NextInput(-1));
    EXPECT_EQ(im->GetCachedCount(kINPUT_SIM), 3u);
}

// ---- rumble ----

TEST_F(InputManagerSteps, VibrationReachesThePadsActuator) {
    Vibration* v = im->GetVibration(0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(im->GetVibration(4), nullptr);
    v->SetRumble(0.5f, 0.0f, 0.0f, 0);
    im->UpdateVibration();
    EXPECT_EQ(remote->actuator, 0.5f);
    im->ResetAllPhysicalVibrations();
    EXPECT_EQ(remote->actuator, 0.0f);
    im->UpdateVibration();
    EXPECT_EQ(remote->actuator, 0.5f) << "the channel still runs";
    im->ResetAllLogicalVibrations();
    im->UpdateVibration();
    EXPECT_EQ(remote->actuator, 0.0f);
}

// ---- control schemes ----

TEST_F(InputManagerSteps, CaptionsForEverySchemePair) {
    struct Case {
        const char* script;
        Vyk::BE::eControlScheme configured;
        eControlSchemeCaption caption;
    };
    const Case cases[] = {
        {"0ms 0 connect nunchuk\n", Vyk::BE::eControlScheme_BalanceBoard, eControlSchemeCaption_BalanceBoardDisconnectedNunchuk},
        {"0ms 0 connect nunchuk\n", Vyk::BE::eControlScheme_WiiRemoteWithNunchuk, eControlSchemeCaption_NunchukPlugged},
        {"0ms 0 connect nunchuk\n", Vyk::BE::eControlScheme_WiiRemote, eControlSchemeCaption_NunchukPlugged},
        {"0ms 0 connect remote\n", Vyk::BE::eControlScheme_BalanceBoard, eControlSchemeCaption_BalanceBoardDisconnectedNoNunchuk},
        {"0ms 0 connect remote\n", Vyk::BE::eControlScheme_WiiRemoteWithNunchuk, eControlSchemeCaption_NunchukUnplugged},
        {"0ms 0 connect remote\n", Vyk::BE::eControlScheme_WiiRemote, eControlSchemeCaption_WiiRemoteOnly},
        {"0ms 0 connect nunchuk\n0ms 3 connect board\n", Vyk::BE::eControlScheme_BalanceBoard,
         eControlSchemeCaption_BalanceBoardConnected},
        {"0ms 0 connect nunchuk\n0ms 3 connect board\n0ms 3 battery 0\n", Vyk::BE::eControlScheme_BalanceBoard,
         eControlSchemeCaption_BalanceBoardBatteryLow},
    };
    for (const Case& c : cases) {
        platform::pad::Reset();
        KPADInit();
        cPadDevice* devices[] = {new ScriptedPad(62), new ScriptedPad(62), new ScriptedPad(62), new ScriptedPad(8)};
        im->InitWithDevices(devices, 4);
        Play(c.script);
        im->LockControllerAndDeviceFilter(0, 0, DT_FILTER_DEV_ALL);
        Vyk::BE::GameBackEnd::sGameInfo.controlScheme = c.configured;
        for (int i = 0; i < 700; ++i) Sample();  // past the board's debounce and a battery check
        // The battery's answer comes as an interrupt.
        corvalo::test::WaitUntil([&] { return im->GetControlSchemeCaption() == c.caption; },
                                 [] { OSSleepTicks(OSMillisecondsToTicks(1)); });
        EXPECT_EQ(im->GetControlSchemeCaption(), c.caption) << c.script << " configured " << c.configured;
    }
}

// ---- the Balance Board ----

TEST_F(InputManagerSteps, StanceSelectionThenCentreCalibrationOverExactly120Steps) {
    ConnectBoard();
    BoardStep(15.0f);
    EXPECT_EQ(im->GetBalanceBoardPopup(), eBalanceBoardPopup_StanceSelection);
    EXPECT_EQ(PopupStrings(), (std::vector<std::string>{"#Wii Balance Board Settings", "$POP_71", "2", "1", "2", "0",
                                                        "$CAS_GOOFY", "$CAS_REGULAR"}));
    fe->GetPopupCallback(0)();  // goofy
    EXPECT_TRUE(InputManager::mUserHasSelectedStance);
    EXPECT_TRUE(InputManager::mUserStanceIsGoofy);
    BoardStep(15.0f);
    EXPECT_EQ(im->GetBalanceBoardPopup(), eBalanceBoardPopup_CentrePointCalibrationRequest);
    EXPECT_TRUE(fe->GetLastCloseHadCallbacks()) << "the stance box closes with its callbacks";
    EXPECT_EQ(fe->GetPopupString(1), std::string("$POP_42"));

    remote->buttons[10] = 1;  // OvoNext: the D-pad's right, held
    BoardStep(15.0f);
    remote->buttons[10] = 0;
    EXPECT_TRUE(im->IsBalanceBoardCentrePointCalibrating());
    // 120 steps, each adding the board's reading; the first 60 lean right, the rest stand still.
    for (int i = 0; i < 120; ++i) {
        if (i < 60) {
            board->Weigh(10.0f, 10.0f, 20.0f, 20.0f);  // more on the left sensors
        } else {
            board->Weigh(15.0f, 15.0f, 15.0f, 15.0f);
        }
        Sample();
        im->UpdateBalanceBoard();
        if (i == 0) {
            EXPECT_EQ(im->GetBalanceBoardPopup(), eBalanceBoardPopup_CentrePointCalibrating);
        }
        if (i < 119) {
            EXPECT_TRUE(im->IsBalanceBoardCentrePointCalibrating()) << i;
        }
    }
    EXPECT_FALSE(im->IsBalanceBoardCentrePointCalibrating());
    EXPECT_TRUE(im->IsBalanceBoardCentrePointCalibrated());
    EXPECT_FLOAT_EQ(im->GetBalanceBoardCalibrationWeight(), 60.0f);
    // BalanceBoardTurn = right share - left share: (1/3 - 2/3) for half the steps, 0 for the rest
    EXPECT_NEAR(im->GetBalanceBoardDeadzoneX(), -1.0f / 6.0f, 1e-5f);
    EXPECT_EQ(im->GetBalanceBoardDeadzoneY(), 0.0f);
    BoardStep(15.0f);
    EXPECT_EQ(im->GetBalanceBoardPopup(), eBalanceBoardPopup_None);

    im->ResetBalanceBoardCenterPointCalibration();
    EXPECT_FALSE(im->IsBalanceBoardCentrePointCalibrated());
    EXPECT_FALSE(InputManager::mUserHasSelectedStance) << "a reset forgets the stance";
}

TEST_F(InputManagerSteps, TheStancePopupShowsThePlayersStance) {
    SingletonHolder<Vyk::BE::BackEndManager>::Create(dizov::kMemCategory_BE);
    Vyk::BE::BackEndManager::Initialize();
    Vyk::BE::PlayersBackEnd* players = Vyk::BE::BackEndManager::Get<Vyk::BE::PlayersBackEnd>();
    ASSERT_NE(players, nullptr);
    for (bool goofy : {false, true}) {
        players->SetPlayerStance(0, !goofy);
        im->SetBalanceBoardPopup(eBalanceBoardPopup_None);
        im->SetBalanceBoardPopup(eBalanceBoardPopup_StanceSelection);
        EXPECT_EQ(PopupStrings(), (std::vector<std::string>{"#Wii Balance Board Settings", "$POP_71", "2", goofy ? "0" : "1",
                                                            "2", "0", "$CAS_GOOFY", "$CAS_REGULAR"}));
    }
    SingletonHolder<Vyk::BE::BackEndManager>::Destroy();
}

TEST_F(InputManagerSteps, EveryPopupHasItsStringsAndCallbacks) {
    struct Case {
        eBalanceBoardPopup popup;
        std::vector<std::string> strings;
        bool disables;
        bool closesWithCallbacks;
    };
    const std::string bb = "#Wii Balance Board Settings";
    const Case cases[] = {
        {eBalanceBoardPopup_ZeroPointCalibrating, {bb, "$POP_59", "0", "0", "1", "0"}, false, false},
        {eBalanceBoardPopup_CentrePointCalibrationRequest, {bb, "$POP_42", "0", "0", "1", "0"}, false, false},
        {eBalanceBoardPopup_CentrePointCalibrating, {bb, "$POP_65", "0", "0", "1", "0"}, false, false},
        {eBalanceBoardPopup_PausedNoLoad, {"#Game Paused", "$POP_62", "1", "0", "3", "0", "$POP_DISABLE_BB"}, true, true},
        {eBalanceBoardPopup_Overload, {bb, "$POP_68", "1", "0", "3", "0", "$POP_DISABLE_BB"}, true, true},
        {eBalanceBoardPopup_DoNotJump, {bb, "$POP_69", "0", "0", "1", "0"}, false, false},
    };
    for (const Case& c : cases) {
        im->SetBalanceBoardPopup(c.popup);
        EXPECT_EQ(PopupStrings(), c.strings) << c.popup;
        EXPECT_EQ(fe->GetPopupCallback(0) == &DisableBalanceBoard, c.disables) << c.popup;
        const uint32_t opened = fe->GetPopupsOpened();
        im->SetBalanceBoardPopup(c.popup);
        EXPECT_EQ(fe->GetPopupsOpened(), opened) << "the popup shown already is not opened again";
        im->SetBalanceBoardPopup(eBalanceBoardPopup_None);
        EXPECT_EQ(fe->GetLastCloseHadCallbacks(), c.closesWithCallbacks) << c.popup;
        EXPECT_FALSE(fe->mPopupActive);
    }
    im->SetBalanceBoardPopup(eBalanceBoardPopup_DoNotJump);
    im->SetBalanceBoardPopupClosed();
    EXPECT_EQ(im->GetBalanceBoardPopup(), eBalanceBoardPopup_None);
    EXPECT_TRUE(fe->mPopupActive) << "closed only in the record";
}

TEST_F(InputManagerSteps, OffTheBoardForMoreThan60StepsPausesAndDisablingUnplugsIt) {
    ConnectBoard();
    im->SetBalanceBoardCalibration(0.0f, 0.0f, 60.0f, true);
    for (int i = 0; i < 60; ++i) {
        BoardStep(0.0f);
        ASSERT_EQ(im->GetBalanceBoardPopup(), eBalanceBoardPopup_None) << i;
    }
    EXPECT_FALSE(im->IsBalanceBoardUnderLoad());
    BoardStep(0.0f);
    EXPECT_EQ(im->GetBalanceBoardPopup(), eBalanceBoardPopup_PausedNoLoad);
    BoardStep(15.0f);
    EXPECT_EQ(im->GetBalanceBoardPopup(), eBalanceBoardPopup_None) << "back on the board";
    EXPECT_TRUE(im->IsBalanceBoardUnderLoad());

    for (int i = 0; i < 61; ++i) BoardStep(0.0f);
    ASSERT_EQ(im->GetBalanceBoardPopup(), eBalanceBoardPopup_PausedNoLoad);
    fe->GetPopupCallback(0)();  // "disable the board"
    EXPECT_EQ(im->GetBalanceBoardPopup(), eBalanceBoardPopup_None);
    bool disconnected = false;
    for (const auto& c : platform::pad::RecordedCommands())
        disconnected = disconnected || (c.kind == platform::pad::CommandKind::Disconnect && c.channel == 3);
    EXPECT_TRUE(disconnected);
}

TEST_F(InputManagerSteps, MoreThan15StepsAbove150ShowOverloadFor300Steps) {
    ConnectBoard();
    im->SetBalanceBoardCalibration(0.0f, 0.0f, 60.0f, true);
    // Raise the load slowly so that no jump is seen.
    for (int i = 0; i < 16; ++i) {
        BoardStep(40.0f);  // 160 in all
        ASSERT_EQ(im->GetBalanceBoardPopup(), eBalanceBoardPopup_None) << i;
    }
    BoardStep(40.0f);
    int shown = 0;
    while (im->GetBalanceBoardPopup() == eBalanceBoardPopup_Overload && shown < 400) {
        ++shown;
        BoardStep(15.0f);
    }
    EXPECT_EQ(shown, 300);
    EXPECT_EQ(im->GetBalanceBoardPopup(), eBalanceBoardPopup_None);
}

TEST_F(InputManagerSteps, AJumpShowsDoNotJumpFor300StepsAboveTheOtherPopups) {
    ConnectBoard();
    im->SetBalanceBoardCalibration(0.0f, 0.0f, 60.0f, true);
    for (int i = 0; i < 25; ++i) BoardStep(15.0f);
    // push off, in the air, the landing, standing: the jump shows on the step after the landing
    for (float w : {35.0f, 1.0f, 1.0f, 45.0f, 15.0f}) BoardStep(w);
    ASSERT_EQ(im->GetBalanceBoardPopup(), eBalanceBoardPopup_DoNotJump);
    EXPECT_EQ(fe->GetPopupString(1), std::string("$POP_69"));
    int shown = 1;
    // Stepping off would pause and standing too heavy would overload: the jump's popup stays.
    for (int i = 0; i < 299; ++i) {
        BoardStep(i < 100 ? 0.0f : 45.0f);
        if (im->GetBalanceBoardPopup() == eBalanceBoardPopup_DoNotJump) ++shown;
    }
    EXPECT_EQ(shown, 300);
    EXPECT_EQ(im->GetDoNotJumpPopupTimer(), 0u);
    // Only now does the overload count run: more than 15 steps until its popup replaces the box.
    for (int i = 0; i < 16; ++i) BoardStep(45.0f);
    EXPECT_EQ(im->GetBalanceBoardPopup(), eBalanceBoardPopup_Overload);
}

TEST_F(InputManagerSteps, ABoardThatIsStillCalibratingItsZeroPointSaysSo) {
    ConnectBoard();
    board->calibrated = false;
    board->calibrating = true;
    BoardStep(0.0f);
    EXPECT_EQ(im->GetBalanceBoardPopup(), eBalanceBoardPopup_ZeroPointCalibrating);
    EXPECT_FALSE(im->IsBalanceBoardZeroPointCalibrated());
    board->calibrated = true;
    board->calibrating = false;
    EXPECT_TRUE(im->IsBalanceBoardZeroPointCalibrated());
}

// The console's devices over a board script: the zero point, the stance box, the centre point,
// then steering by leaning.
TEST_F(InputManagerSteps, ABoardScriptCalibratesShowsThePopupsInOrderAndSteers) {
    im->Init();
    Play("0ms 0 connect nunchuk\n"
         "0ms 3 connect board\n"
         "6500ms 3 board 15 15 15 15\n"   // someone steps on: 60 kg
         "8000ms 0 press right\n"         // OvoNext: start the centre point
         "8100ms 0 release right\n"
         "12000ms 3 board 10 10 20 20\n"); // lean left
    im->LockControllerAndDeviceFilter(0, 0, DT_FILTER_DEV_ALL);
    // The trace (the executable's --trace-input) sees the same: each popup change and the board's
    // turn as it changes.
    std::vector<std::string> traced;
    im->SetTrace([](void* ctx, const char* line) { static_cast<std::vector<std::string>*>(ctx)->push_back(line); }, &traced);
    std::vector<eBalanceBoardPopup> shown;
    float turn = 0.0f;
    for (int step = 0; step < 13 * 60; ++step) {
        Sample();
        im->UpdateBalanceBoard();
        if (im->GetBalanceBoardPopup() == eBalanceBoardPopup_StanceSelection) fe->GetPopupCallback(1)();  // regular
        if (shown.empty() || shown.back() != im->GetBalanceBoardPopup()) shown.push_back(im->GetBalanceBoardPopup());
        turn = im->GetInputRecord(kINPUT_SIM, InputManager::kBalanceBoardPlayer)->getBalanceBoardTurnValue();
    }
    EXPECT_EQ(shown, (std::vector<eBalanceBoardPopup>{eBalanceBoardPopup_None, eBalanceBoardPopup_ZeroPointCalibrating,
                                                      eBalanceBoardPopup_StanceSelection,
                                                      eBalanceBoardPopup_CentrePointCalibrationRequest,
                                                      eBalanceBoardPopup_CentrePointCalibrating, eBalanceBoardPopup_None}));
    EXPECT_TRUE(im->IsBalanceBoardCentrePointCalibrated());
    EXPECT_NEAR(im->GetBalanceBoardCalibrationWeight(), 60.0f, 0.5f);
    EXPECT_NEAR(im->GetBalanceBoardDeadzoneX(), 0.0f, 0.01f);
    EXPECT_FALSE(InputManager::mUserStanceIsGoofy);
    EXPECT_NEAR(turn, -1.0f / 3.0f, 0.01f) << "two thirds of the weight on the left";

    std::vector<std::string> popups, turns;
    for (const std::string& line : traced) {
        if (line.rfind("popup ", 0) == 0) popups.push_back(line.substr(6));
        if (line.rfind("player 3 BalanceBoardTurn ", 0) == 0) turns.push_back(line.substr(26));
    }
    EXPECT_EQ(popups, (std::vector<std::string>{"ZeroPointCalibrating", "StanceSelection", "CentrePointCalibrationRequest",
                                                "CentrePointCalibrating", "None"}));
    ASSERT_FALSE(turns.empty());
    EXPECT_NEAR(std::stof(turns.back()), -1.0f / 3.0f, 0.01f);
    im->SetTrace(nullptr, nullptr);
}

// ---- the unplug popup, in the front end ----

class FrontEndSteps : public InputManagerSteps {
protected:
    void SetUp() override {
        InputManagerSteps::SetUp();
        auto* module = new corvalo::test::TestModule("fe", app);
        module->type = AppModuleType::kFrontEnd;
        app.mActiveModule = module;
        Play("0ms 0 connect remote\n");
        im->LockControllerAndDeviceFilter(0, 0, DT_FILTER_DEV_ALL);
        for (int i = 0; i < 60; ++i) Sample();
        ASSERT_EQ(im->GetUnpluggedControllerID(), -1);
    }
    void Unplug(bool unplugged) {
        Play(unplugged ? "0ms 0 disconnect\n" : "0ms 0 connect remote\n");
        // the reconnection is debounced by the device manager: step until it is in again
        for (int i = 0; i < 60 && (im->GetUnpluggedControllerID() >= 0) != unplugged; ++i) Sample();
        ASSERT_EQ(im->GetUnpluggedControllerID() >= 0, unplugged);
    }
};

TEST_F(FrontEndSteps, TheUnpluggedPopupOpensOnThe12thStepAndClosesOnTheFirstWithout) {
    Unplug(true);
    for (int step = 1; step <= 12; ++step) {
        im->UpdateFromInput();
        EXPECT_EQ(fe->IsControllerUnpluggedPopupOpen(), step == 12) << step;
    }
    EXPECT_EQ(fe->GetUnpluggedPopupChannel(), 0);
    Unplug(false);
    im->UpdateFromInput();
    EXPECT_FALSE(fe->IsControllerUnpluggedPopupOpen());
    EXPECT_EQ(im->GetFramesSinceDisconnection(), 0u);
}

TEST_F(FrontEndSteps, AShortUnplugDoesNotShortenTheNextWait) {
    Unplug(true);
    for (int step = 0; step < 8; ++step) im->UpdateFromInput();
    Unplug(false);
    im->UpdateFromInput();
    EXPECT_EQ(im->GetFramesSinceDisconnection(), 0u);
    Unplug(true);
    for (int step = 1; step <= 12; ++step) {
        im->UpdateFromInput();
        EXPECT_EQ(fe->IsControllerUnpluggedPopupOpen(), step == 12) << step;
    }
}

TEST_F(FrontEndSteps, ThePopupWaitsWhileNotAllowed) {
    Unplug(true);
    im->mIsControlerUnpluggedPopupAllowed = 0;
    for (int step = 0; step < 20; ++step) im->UpdateFromInput();
    EXPECT_FALSE(fe->IsControllerUnpluggedPopupOpen());
    im->mIsControlerUnpluggedPopupAllowed = 1;
    Vyk::ExceptionManager::sDisconnectionPopupAllowed = false;
    for (int step = 0; step < 20; ++step) im->UpdateFromInput();
    EXPECT_FALSE(fe->IsControllerUnpluggedPopupOpen());
    Vyk::ExceptionManager::sDisconnectionPopupAllowed = true;
    for (int step = 0; step < 12; ++step) im->UpdateFromInput();
    EXPECT_TRUE(fe->IsControllerUnpluggedPopupOpen());
}

// ---- names ----

TEST(InputStates, TheTableNamesEveryActionInOrder) {
    EXPECT_EQ(kIS_Num, 159);
    EXPECT_STREQ(kInputStateNames[kIS_WiimoteTurn], "WiimoteTurn");
    EXPECT_STREQ(kInputStateNames[kIS_OvoUpReleased], "OvoUpReleased");
    EXPECT_EQ(kIS_OvoUpReleased, 40);
    EXPECT_EQ(kIS_OvoRStickX, 55);
    EXPECT_EQ(kIS_VazActionR3Release, 119);
    EXPECT_EQ(kIS_BalanceBoardWeightFrontRight, 128);
    EXPECT_EQ(kIS_OwnTheLotCheat, 158);
}

}  // namespace
