#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AttribSys/runtime/Alloc.h"
#include "AttribSys/runtime/Key.h"
#include "AttribSys/runtime/Vault.h"
#include "code/input/GestureFeed.h"
#include "code/camera/CameraManager.h"
#include "code/entity/ActionGraphInputListener.h"
#include "code/entity/Actor.h"
#include "code/entity/SkaterConditions.h"
#include "code/fe/FrontEndManager.h"
#include "code/input/InputManager.h"
#include "code/main/vykattribsys/AttribSys.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/TricksBackEnd.h"
#include "dizov/SingletonHolder.h"
#include "event/Broadcaster.h"
#include "event/EventManager.h"
#include "physout/PhysOut.h"
#include "scaffold/InputDevices.h"
#include "skater/ISkaterAnim.h"
#include "skater/SkaterIntents.h"
#include "tools/vault/VaultFile.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykstatecore/Factory.h"
#include "vykstatecore/tests/TestNodes.h"

namespace {

namespace vault = corvalo::tools::vault;
using dizov::SingletonHolder;
using Vyk::Intents;
using Vyk::Input::tInputValues;
using Vyk::Skater::ActionGraphInputListener;
using namespace Vyk::Skater;

constexpr float kPi = 3.14159265358979f;

std::string ReadText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One tilt collection: linear curves, full response, so the conditioned turn is the roll clamped
// to [-1, 1]; slides beyond 0.5 after two steps; manual ranges 0..1 unsmoothed.
std::string TiltCollection(const char* name, bool withCurve) {
    const char* linear = "floats 0.0 0.25 0.5 0.75 1.0 2.0 3.0 4.0";
    std::string s = std::string("collection input_wii_tilt ") + name + "\n";
    for (const char* f : {"shape", "roll_shape", "slide_shape"}) {
        s += std::string("  ") + f + "_x = " + linear + "\n";
        s += std::string("  ") + f + "_y = " + linear + "\n";
    }
    s += std::string("  response_x = ") + linear + "\n  response_y = floats 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0\n";
    s += "  turn_full_scale = 1.0\n  speed_min = 0.0\n  speed_max = 10.0\n  roll_smoothing = 0.0\n"
         "  response_exponent_fast = 1.0\n  response_exponent_slow = 1.0\n  norm_min_fast = 0.0\n"
         "  norm_min_slow = 0.0\n  norm_max = 1.0\n  slide_threshold = 0.5\n  slide_min = 0.5\n  slide_max = 1.0\n"
         "  slide_start_steps = 2\n  manual_back_min = 0.0\n  manual_back_max = 1.0\n  manual_smoothing = 0.0\n"
         "  manual_front_min = 0.0\n  manual_front_max = 1.0\n  roll_min = 0.0\n  roll_max = 1.0\n";
    if (withCurve) s += "  board_adjust_roll_curve = floats 0.0 0.0 0.0 0.0 0.0 0.25 0.5 0.75 1.0 2.0 3.0 4.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0\n";
    return s + "end\n";
}

std::string FixtureSources() {
    std::string s = TiltCollection("wiimote", true) + TiltCollection("wiimotenunchuk", true) +
                    TiltCollection("balanceboard", true) + TiltCollection("nocurve", false);
    s += "collection input_wii_whip bodyspin\n  whip_timeout_steps = 3\n  whip_principal_threshold = 1.0\n"
         "  whip_centrifugal_threshold = 0.5\n  whip_gate_steps = 1\nend\n";
    s += "collection input_wii_whip flip\n  whip_timeout_steps = 3\n  whip_principal_threshold = 5.0\n"
         "  whip_centrifugal_threshold = 0.5\n  whip_gate_steps = 1\nend\n";
    s += "collection input_wiimote default\nend\n";
    return s;
}

// The Remote at rest, upright.
tInputValues Rest() {
    tInputValues v;
    v.mAccelY = -1.0f;
    return v;
}

// The listener reads only the mirrored and fakie bits; the rest answer neutrally.
class SkaterAnim : public ISkaterAnim {
public:
    SkaterAnim() : ISkaterAnim(nullptr) {}
    bool GetIsMirrored() const override { return mirrored; }
    bool GetIsRidingFakie() const override { return fakie; }
    bool mirrored = false, fakie = false;

    void ResetSkaterAnim() override {}
    void SetIsRidingFakie(bool f) override { fakie = f; }
    bool GetIsWeightOnNose() const override { return false; }
    void SetIsWeightOnNose(bool) override {}
    bool GetIsSwitch() const override { return false; }
    void ResetToSpawnStance() override {}
    const Util::FastString<30>& GetSelectedProSkater() const override { return pro; }
    void SetProSkater(const Util::FastString<30>& name) override { pro = name; }
    Vyk::Skater::eGestureSet GetGestureSet() const override { return Vyk::Skater::ROCK; }
    void SetGestureSet(Vyk::Skater::eGestureSet) override {}
    void DebugDraw() override {}
    void SetOpacity(float, bool) override {}
    bool GetOpacityMainCameraOnly() const override { return false; }
    float GetOpacity() const override { return 1.0f; }
    Util::FastString<30> pro;
};

class Listener : public ::testing::Test {
protected:
    void SetUp() override {
        corvalo::test::MountVaultDisc();
        vault::Schema schema;
        std::string error;
        ASSERT_TRUE(vault::ParseSchema(ReadText(CORVALO_ATTRIB_SCHEMA), schema, error)) << error;
        std::vector<vault::SourceCollection> sources;
        ASSERT_TRUE(vault::ParseSources(FixtureSources(), sources, error)) << error;
        vault::VaultFiles files;
        ASSERT_TRUE(vault::WriteVault(schema, sources, {}, files, error)) << error;
        corvalo::test::PutOnVaultDisc("listener/data/db/", files);
        Vyk::AttribSys system;
        mVault = system.LoadAttributeSystemVault("listener/data\\db/skater.vlt");
        ASSERT_NE(mVault, nullptr);

        im = SingletonHolder<Vyk::Input::InputManager>::Instance();
        SingletonHolder<Vyk::BE::BackEndManager>::Instance();
        Vyk::BE::BackEndManager::Initialize();
        tricks = Vyk::BE::BackEndManager::Get<Vyk::BE::TricksBackEnd>();
        ASSERT_NE(tricks, nullptr);
        fe = SingletonHolder<Vyk::FE::FrontEndManager>::Instance();
        camera = SingletonHolder<Vyk::CameraManager>::Instance();
        camera->SetDebugCameraMode(0);
        Vyk::BE::GameBackEnd::sGameInfo.controlScheme = Vyk::BE::eControlScheme_WiiRemote;
        Vyk::Input::InputManager::mUserStanceIsGoofy = false;
        fe->GetHUDManager()->GetComponent("BalanceBoardTricksHUD")->Show(false);
        SetPad(remote, 0);
        im->GetInputRecord(Vyk::Input::kINPUT_SIM, 0)->SetPad(&remote);
        actor.SetPhysicsOutput(&physOut);
        listener = std::make_unique<ActionGraphInputListener>(&actor, 0);
    }
    void TearDown() override {
        listener.reset();
        SingletonHolder<Vyk::Input::InputManager>::Destroy();
        SingletonHolder<Vyk::FE::FrontEndManager>::Destroy();  // its HUD counts start over
        if (mVault) {
            mVault->Deinitialize(false);
            EXPECT_TRUE(mVault->Release());
        }
    }

    static void SetPad(Vyk::Input::cInputPad& pad, uint8_t deviceType, int buttons = 8) {
        const float values[8] = {};
        pad.Update(values, buttons, deviceType);
    }
    // The Balance Board in its slot, the scheme that uses it, and a calibration of 50 kg.
    void UseBoard(float deadzoneX = 0.0f) {
        Vyk::BE::GameBackEnd::sGameInfo.controlScheme = Vyk::BE::eControlScheme_BalanceBoard;
        SetPad(boardPad, 3, 4);
        im->GetInputRecord(Vyk::Input::kINPUT_SIM, 3)->SetPad(&boardPad);
        im->SetBalanceBoardCalibration(deadzoneX, 0.0f, 50.0f, true);
        im->SetBalanceBoardUnderLoad(true);
    }
    void UseNunchuk() { SetPad(remote, 1); }

    // One step: the values go to player 0's record (and the board's), Fill runs, Clear follows.
    Intents Step(const tInputValues& in, const tInputValues& board = {}) {
        im->GetInputRecord(Vyk::Input::kINPUT_SIM, 0)->SetValues(in);
        im->GetInputRecord(Vyk::Input::kINPUT_SIM, 3)->SetValues(board);
        Intents intents;
        listener->Fill(intents);
        listener->Clear();
        return intents;
    }
    static float Value(const Intents& i, const IntentName& name) {
        float v = NAN;
        i.HasIntent(name, v);
        return v;
    }
    static tInputValues BoardWeight(float kg, float turn = 0.0f, float manual = 0.0f) {
        tInputValues b;
        b.mWeightFrontLeft = kg;
        b.mBalanceBoardTurn = turn;
        b.mBalanceBoardManual = manual;
        return b;
    }

    Attrib::Vault* mVault = nullptr;
    Vyk::Input::InputManager* im = nullptr;
    Vyk::BE::TricksBackEnd* tricks = nullptr;
    Vyk::FE::FrontEndManager* fe = nullptr;
    Vyk::CameraManager* camera = nullptr;
    Vyk::Input::cInputPad remote, boardPad;
    Vyk::Physics::PhysOut physOut;
    Vyk::Actor actor;
    std::unique_ptr<ActionGraphInputListener> listener;
};

TEST_F(Listener, WithoutTheInputManagerNothingIsInserted) {
    SingletonHolder<Vyk::Input::InputManager>::Destroy();
    Intents intents;
    listener->Fill(intents);
    EXPECT_EQ(intents.Size(), 0u);
}

TEST_F(Listener, FirstInsertWinsBetweenTheDPadAndTheUnloadedBoard) {
    UseBoard();
    im->SetBalanceBoardUnderLoad(false);
    tInputValues in = Rest();
    in.mDPadBrake = 1.0f;
    for (int step = 1; step <= 15; ++step) {
        const Intents i = Step(in, BoardWeight(50.0f));
        EXPECT_EQ(Value(i, BrakeIntent), 1.0f) << step;  // the board's from the first step
        uint32_t brakes = 0;
        for (uint32_t e = 0; e < i.Size(); ++e) brakes += i.GetName(e) == BrakeIntent;
        EXPECT_EQ(brakes, 1u);
        EXPECT_FALSE(i.HasIntent(NoInputIntent));
    }
}

TEST_F(Listener, GesturesBecomeTricksWithTheirTwins) {
    struct Row {
        lm_Buttonless gesture;
        float manualInput;  // the input's manual value; the filtered manual is its negation
        int32_t wheels;
        const char* trick;
    };
    const Row rows[] = {
        {Buttonless_Ollie, -0.5f, 0, "nollie"},   {Buttonless_Ollie, -0.5f, 2, "nollie"},
        {Buttonless_Ollie, -0.5f, 3, "ollie"},    {Buttonless_Ollie, -0.5f, 4, "ollie"},
        {Buttonless_Nollie, 0.5f, 0, "ollie"},    {Buttonless_Nollie, -0.5f, 0, "nollie"},
        {Buttonless_FlipRight, 0.0f, 0, "kickflip"}, {Buttonless_FlipRight, -0.5f, 1, "n_kickflip"},
        {Buttonless_NollieFlipRight360Right, 0.5f, 4, "n_360hardflip"},
    };
    for (const Row& r : rows) {
        listener = std::make_unique<ActionGraphInputListener>(&actor, 0);
        physOut.mCollision->mNumWheelsInContact = r.wheels;
        im->GetGestureRecognizer()->FinishGesture(r.gesture, 1.0f, 1.0f);
        tInputValues in = Rest();
        in.mManual = r.manualInput;
        const Intents i = Step(in);
        EXPECT_EQ(Value(i, TrickIntent), 1.0f) << r.trick;
        EXPECT_TRUE(i.HasIntent(IntentName(r.trick))) << r.trick;
        EXPECT_EQ(Value(i, GestureSpeedIntent), 1.0f);
        EXPECT_EQ(listener->GetFilteredManual(), 0.0f);  // restarts after every gesture
        // the next step has no trick and filters from 0 again
        const Intents next = Step(in);
        EXPECT_FALSE(next.HasIntent(TrickIntent));
        EXPECT_FLOAT_EQ(listener->GetFilteredManual(), -r.manualInput);
    }
}

TEST_F(Listener, NoGestureTrickWhileTheBoardIsUsed) {
    UseBoard();
    im->GetGestureRecognizer()->FinishGesture(Buttonless_Ollie, 1.0f, 1.0f);
    const Intents i = Step(Rest(), BoardWeight(50.0f, 0.0f, -0.5f));
    EXPECT_FALSE(i.HasIntent(TrickIntent));
    EXPECT_FALSE(i.HasIntent(IntentName("ollie")));
    EXPECT_EQ(listener->GetFilteredManual(), 0.0f);
    // a board pad without buttons, or another scheme, is no board: the gesture is a trick again
    for (bool noButtons : {true, false}) {
        UseBoard();
        if (noButtons) SetPad(boardPad, 3, 0);
        else Vyk::BE::GameBackEnd::sGameInfo.controlScheme = Vyk::BE::eControlScheme_WiiRemote;
        im->GetGestureRecognizer()->FinishGesture(Buttonless_Ollie, 1.0f, 1.0f);
        EXPECT_TRUE(Step(Rest(), BoardWeight(50.0f)).HasIntent(IntentName("ollie"))) << noButtons;
    }
}

TEST_F(Listener, DPadTapsSlideAndLongHoldsBrake) {
    for (int hold : {1, 7, 14, 15, 20}) {
        listener = std::make_unique<ActionGraphInputListener>(&actor, 0);
        tInputValues in = Rest();
        in.mDPadBrake = 1.0f;
        int slides = 0;
        for (int step = 1; step <= hold; ++step) {
            const Intents i = Step(in);
            EXPECT_EQ(i.HasIntent(BrakeIntent), step >= 15) << hold << " step " << step;
            slides += i.HasIntent(SlideFs180Intent);
        }
        const Intents released = Step(Rest());
        slides += released.HasIntent(SlideFs180Intent);
        EXPECT_FALSE(released.HasIntent(BrakeIntent));
        EXPECT_EQ(slides, hold < 15 ? 1 : 0) << hold;
        EXPECT_FALSE(Step(Rest()).HasIntent(SlideFs180Intent));
    }
}

TEST_F(Listener, RollKeepsTheLastReliableReadingAndFoldsUpsideDown) {
    struct Row {
        float accelY, turn, roll;
    };
    const Row rows[] = {
        {-1.0f, 0.4f, 0.4f},  // reliable
        {-2.0f, 0.8f, 0.4f},  // swung hard: kept
        {-0.5f, -0.6f, 0.4f}, // too light: kept
        {-1.1f, 0.3f, 0.3f},  // inside the band again
        {0.9f, 0.9f, 1.1f},   // upside down
        {0.9f, -0.9f, -1.1f},
    };
    for (const Row& r : rows) {
        tInputValues in = Rest();
        in.mAccelY = r.accelY;
        in.mWiimoteTurn = r.turn;
        const Intents i = Step(in);
        EXPECT_FLOAT_EQ(listener->GetLastRollInput(), r.roll) << r.accelY << " " << r.turn;
        EXPECT_FLOAT_EQ(Value(i, TurnIntent), std::clamp(r.roll, -1.0f, 1.0f));
        EXPECT_FLOAT_EQ(Value(i, KickTurnIntent), std::clamp(r.roll, -1.0f, 1.0f) * 0.5f);
    }
}

TEST_F(Listener, GrabLatchesWidenTheHeldSide) {
    struct Row {
        float g;
        bool left, right, leftBias, rightBias;
    };
    const Row hands[] = {
        {-0.3f, true, false, true, false},
        {0.3f, true, true, false, true},   // the left hand stays latched up to 0.35
        {0.4f, false, true, false, true},  // then lets go
        {0.3f, false, true, false, true},  // not latched any more
    };
    const Row bias[] = {
        {0.2f, true, true, false, true},
        {-0.03f, true, true, true, true},   // right bias latched above -0.05
        {-0.06f, true, true, true, false},
        {-0.03f, true, true, true, false},
    };
    for (const auto* table : {hands, bias}) {
        listener = std::make_unique<ActionGraphInputListener>(&actor, 0);
        for (int row = 0; row < 4; ++row) {
            const Row& r = table[row];
            tInputValues in = Rest();
            in.mGrabState = true;
            in.mWiimoteTurn = r.g;
            const Intents i = Step(in);
            EXPECT_EQ(i.HasIntent(LeftGroundGrabIntent), r.left) << r.g;
            EXPECT_EQ(i.HasIntent(LeftAirGrabIntent), r.left) << r.g;
            EXPECT_EQ(i.HasIntent(RightGroundGrabIntent), r.right) << r.g;
            EXPECT_EQ(i.HasIntent(RightAirGrabIntent), r.right) << r.g;
            EXPECT_EQ(i.HasIntent(LeftBiasIntent), r.leftBias) << r.g;
            EXPECT_EQ(i.HasIntent(RightBiasIntent), r.rightBias) << r.g;
            EXPECT_FALSE(i.HasIntent(NoInputIntent));
        }
    }
    // grab with the D-pad brake asks for a wipe-out and drops the latches
    tInputValues in = Rest();
    in.mGrabState = true;
    in.mDPadBrake = 1.0f;
    in.mWiimoteTurn = -0.3f;
    const Intents wipe = Step(in);
    EXPECT_TRUE(wipe.HasIntent(WipeOutRequestIntent));
    EXPECT_FALSE(wipe.HasIntent(LeftGroundGrabIntent));
    in.mDPadBrake = 0.0f;
    in.mWiimoteTurn = 0.0f;  // level: both hands, no left air grab, no bias
    const Intents level = Step(in);
    EXPECT_TRUE(level.HasIntent(LeftGroundGrabIntent));
    EXPECT_FALSE(level.HasIntent(LeftAirGrabIntent));
    EXPECT_TRUE(level.HasIntent(RightAirGrabIntent));
    EXPECT_FALSE(level.HasIntent(LeftBiasIntent));
    EXPECT_FALSE(level.HasIntent(RightBiasIntent));
}

TEST_F(Listener, NoInputOnceTheChangeHasDecayed) {
    int first = -1;
    for (int step = 0; step < 1000 && first < 0; ++step) {
        const Intents i = Step(Rest());
        if (i.HasIntent(NoInputIntent)) first = step;
        EXPECT_EQ(tricks->mControlerIsIdle, first >= 0);
    }
    // 2 x 0.997^(2n) falls to 0.01 after about 882 steps
    EXPECT_GT(first, 870);
    EXPECT_LT(first, 895);
    EXPECT_TRUE(Step(Rest()).HasIntent(NoInputIntent));
    tInputValues in = Rest();
    in.mFeetHeld = true;
    EXPECT_FALSE(Step(in).HasIntent(NoInputIntent));
    EXPECT_FALSE(Step(Rest()).HasIntent(NoInputIntent));  // the change starts over
    EXPECT_FALSE(tricks->mControlerIsIdle);
}

TEST_F(Listener, BodySpinIsSuppressedJustBeforeLanding) {
    UseNunchuk();
    struct Row {
        float collision, total;
        bool spins;
    };
    const Row rows[] = {{0.2f, 2.0f, false}, {0.2f, 0.5f, true}, {0.5f, 10.0f, true}, {0.2f, 0.0f, true}, {0.29f, 1.5f, false}};
    for (const Row& r : rows) {
        physOut.mAir->mTrajCollisionTime = r.collision;
        physOut.mAir->mTrajTotalTime = r.total;
        tInputValues in = Rest();
        in.mNunchuckTurn = 0.6f;
        in.mNunchuckManual = -0.7f;
        const Intents i = Step(in);
        EXPECT_EQ(i.HasIntent(BodySpinIntent), r.spins) << r.collision << " " << r.total;
        EXPECT_EQ(i.HasIntent(PhysBodySpinIntent), r.spins);
        if (r.spins) {
            EXPECT_FLOAT_EQ(Value(i, BodySpinIntent), 0.6f);
        }
        EXPECT_TRUE(i.HasIntent(BackFlipIntent));
        EXPECT_FALSE(i.HasIntent(FrontFlipIntent));
    }
}

TEST_F(Listener, WhipsCountInTheAirAndFourStepsAfterLanding) {
    struct Row {
        int32_t wheels;
        float principal, centrifugal, spin;
    };
    const Row ground[] = {{4, 1.5f, 0.6f, 0}, {4, 1.5f, 0.6f, 0}, {0, 0.0f, 0.1f, 0}, {0, 0.0f, 0.1f, 0}};
    const Row air[] = {
        {0, 1.5f, 0.6f, 0},  {0, 1.5f, 0.6f, 1},  {0, -2.0f, 0.6f, 1}, {4, 0.0f, 0.1f, 1},  // landed
        {4, -1.5f, 0.6f, 1}, {4, -1.5f, 0.6f, 1}, {4, 0.0f, 0.1f, 1},  {4, 0.0f, 0.1f, 0},  // closed
    };
    for (const auto& table : {std::vector<Row>(std::begin(ground), std::end(ground)), std::vector<Row>(std::begin(air), std::end(air))}) {
        listener = std::make_unique<ActionGraphInputListener>(&actor, 0);
        int row = 0;
        for (const Row& r : table) {
            physOut.mCollision->mNumWheelsInContact = r.wheels;
            tInputValues in = Rest();
            in.mAccelX = r.principal;
            in.mAccelZ = r.centrifugal;
            const Intents i = Step(in);
            const float spin = i.HasIntent(BodySpinIntent) ? Value(i, BodySpinIntent) : 0.0f;
            EXPECT_EQ(spin, r.spin) << "row " << row++;
        }
    }
}

TEST_F(Listener, NunchukPowerslides) {
    struct Row {
        float angle, mag;
        bool rightStart, leftStart;
        float right, left;  // 0: absent
    };
    const float span = 2.0f + kPi / 2.0f;
    const Row rows[] = {
        {0.5f, 0.5f, true, false, (2.0f - 0.5f) / span, -(2.0f + 0.5f) / span},
        {-0.5f, 0.5f, false, true, (2.0f + 0.5f) / span, -(2.0f - 0.5f) / span},
        {1.8f, 0.9f, false, false, (2.0f - 1.8f) / span, 0.0f},
        {0.5f, 0.4f, false, false, 0.0f, 0.0f},
    };
    for (const Row& r : rows) {
        Intents i;
        listener->UpdatePowerslideNunchuk(i, r.mag * std::sin(r.angle), -r.mag * std::cos(r.angle));
        EXPECT_EQ(i.HasIntent(RightSlideStartIntent), r.rightStart) << r.angle;
        EXPECT_EQ(i.HasIntent(LeftSlideStartIntent), r.leftStart) << r.angle;
        EXPECT_NEAR(i.HasIntent(RightSlideIntent) ? Value(i, RightSlideIntent) : 0.0f, r.right, 1e-5f) << r.angle;
        EXPECT_NEAR(i.HasIntent(LeftSlideIntent) ? Value(i, LeftSlideIntent) : 0.0f, r.left, 1e-5f) << r.angle;
    }
    // the edge case as listed: about 0.42 and -0.70
    Intents i;
    listener->UpdatePowerslideNunchuk(i, 0.5f * std::sin(0.5f), -0.5f * std::cos(0.5f));
    EXPECT_NEAR(Value(i, RightSlideIntent), 0.42f, 0.005f);
    EXPECT_NEAR(Value(i, LeftSlideIntent), -0.70f, 0.005f);
    // through Fill with the Nunchuk plugged in
    UseNunchuk();
    tInputValues in = Rest();
    in.mNunchuckTurn = 0.5f * std::sin(0.5f);
    in.mNunchuckManual = -0.5f * std::cos(0.5f);
    EXPECT_TRUE(Step(in).HasIntent(RightSlideStartIntent));
}

TEST_F(Listener, TiltSlidesAfterTheStartSteps) {
    tInputValues in = Rest();
    in.mWiimoteTurn = 0.8f;  // beyond the threshold 0.5; slide (0.8 - 0.5)/0.5
    for (int step = 1; step <= 4; ++step) {
        const Intents i = Step(in);
        EXPECT_EQ(i.HasIntent(RightSlideStartIntent), step > 2) << step;
        EXPECT_EQ(i.HasIntent(RightSlideIntent), step > 2);
        if (step > 2) {
            EXPECT_NEAR(Value(i, RightSlideIntent), 0.6f, 1e-5f);
        }
    }
    in.mWiimoteTurn = 0.2f;
    EXPECT_FALSE(Step(in).HasIntent(RightSlideIntent));
    in.mWiimoteTurn = -0.9f;
    Step(in);
    Step(in);
    const Intents left = Step(in);
    EXPECT_TRUE(left.HasIntent(LeftSlideStartIntent));
    EXPECT_NEAR(Value(left, LeftSlideIntent), -0.8f, 1e-5f);
}

TEST_F(Listener, BoardAdjustAndTweaks) {
    const ActionGraphInputListener::TiltAttribs withCurve(Attrib::StringToKey("wiimote"), 0);
    const ActionGraphInputListener::TiltAttribs noCurve(Attrib::StringToKey("nocurve"), 0);
    physOut.mAir->mTrajCollisionTime = 1.0f;  // far from landing: sideways tilts count
    Intents i;
    listener->UpdateBoardAdjustTilt(i, 0.8f, 0.5f, 0.0f, withCurve, 0.0f);
    EXPECT_NEAR(Value(i, BoardAdjustAngleIntent), std::atan2(0.8f, -0.5f), 1e-5f);
    EXPECT_NEAR(Value(i, BoardAdjustMagIntent), std::sqrt(0.89f), 1e-5f);
    // without the curve the roll counts as zero: pure pitch backwards
    Intents none;
    listener->UpdateBoardAdjustTilt(none, 0.8f, 0.5f, 0.0f, noCurve, 0.0f);
    EXPECT_NEAR(std::fabs(Value(none, BoardAdjustAngleIntent)), kPi, 1e-5f);
    EXPECT_NEAR(Value(none, BoardAdjustMagIntent), 0.5f, 1e-5f);
    // long tilts are cut to length 1
    Intents longTilt;
    listener->UpdateBoardAdjustTilt(longTilt, 1.0f, -1.0f, 0.0f, withCurve, 0.0f);
    EXPECT_NEAR(Value(longTilt, BoardAdjustMagIntent), 1.0f, 1e-5f);
    // sideways near landing: nothing, unless a grind is targeted
    physOut.mAir->mTrajCollisionTime = 0.1f;
    Intents sideways;
    listener->UpdateBoardAdjustTilt(sideways, 0.8f, 0.1f, 0.0f, withCurve, 0.0f);
    EXPECT_FALSE(sideways.HasIntent(BoardAdjustAngleIntent));
    physOut.mAir->mIsTargetingGrind = true;
    listener->UpdateBoardAdjustTilt(sideways, 0.8f, 0.1f, 0.0f, withCurve, 0.0f);
    EXPECT_TRUE(sideways.HasIntent(BoardAdjustAngleIntent));
    // nothing at all for no tilt; tweaks are inserted even at zero
    Intents still;
    listener->UpdateBoardAdjustTilt(still, 0.0f, 0.0f, 0.0f, withCurve, 0.0f);
    EXPECT_EQ(still.Size(), 0u);
    listener->UpdateTweakTilt(still, 0.0f, 0.0f, 0.0f, withCurve, 0.0f);
    EXPECT_EQ(Value(still, TweakXIntent), 0.0f);
    EXPECT_EQ(Value(still, TweakYIntent), -0.0f);
    Intents tweak;
    listener->UpdateTweakTilt(tweak, -0.4f, -0.3f, 0.0f, withCurve, 0.0f);
    EXPECT_FLOAT_EQ(Value(tweak, TweakXIntent), -0.4f);
    EXPECT_FLOAT_EQ(Value(tweak, TweakYIntent), 0.3f);
}

TEST_F(Listener, BalanceBoardPopsGiveTricksOnTheFallingEdge) {
    struct Row {
        std::vector<float> weights;  // kg; calibration 50
        float turn, manual;
        uint32_t set;
        const char* trick;  // at the last step; null: none in the whole row
    };
    const Row rows[] = {
        {{50, 55, 65, 60}, 0.0f, 0.0f, 0, "nollie"},           // soft, no lean
        {{50, 90, 70}, 0.0f, 0.0f, 0, "nollie"},               // hard, the slot has no hard trick
        {{50, 60, 70, 80, 90, 95}, 0.0f, 0.0f, 0, nullptr},    // rising: nothing yet
        {{50, 58, 55}, 0.5f, 0.0f, 0, nullptr},                // peak below 1.2 x
        {{50, 65, 60}, 0.5f, 0.0f, 1, "popshuvit"},            // soft, lean right (90 degrees)
        {{50, 80, 60}, 0.5f, 0.0f, 1, "360popshuvit"},         // hard at 1.6 x
        {{50, 65, 60}, 0.0f, -0.5f, 0, "nollie"},              // lean forward
        {{50, 65, 60}, 0.0f, 0.5f, 0, "ollie"},                // lean back
        {{50, 65, 60}, -0.5f, -0.5f, 0, "n_heelflip"},         // 45 degrees, left
        {{50, 65, 60}, 0.5f, -0.5f, 2, "n_varialkickflip"},    // 45 degrees, right
        {{50, 85, 60}, -0.6f, 0.3f, 3, "360inwardheelflip"},   // 117 degrees, left, hard
        {{50, 85, 60}, -0.3f, 0.6f, 3, "ollie"},               // beyond 135 degrees
    };
    UseBoard();
    fe->GetHUDManager()->GetComponent("BalanceBoardTricksHUD")->Show(true);
    for (const Row& r : rows) {
        listener = std::make_unique<ActionGraphInputListener>(&actor, 0);
        tInputValues right = Rest();
        right.mGestureRight = true;
        for (uint32_t s = 0; s < r.set; ++s) Step(right, BoardWeight(50.0f));
        ASSERT_EQ(listener->GetTrickSetIndex(), r.set);
        for (size_t k = 0; k < r.weights.size(); ++k) {
            const Intents i = Step(Rest(), BoardWeight(r.weights[k], r.turn, r.manual));
            const bool last = k + 1 == r.weights.size();
            if (last && r.trick) {
                EXPECT_TRUE(i.HasIntent(TrickIntent)) << r.trick;
                EXPECT_TRUE(i.HasIntent(IntentName(r.trick))) << r.trick;
                EXPECT_EQ(Value(i, GestureSpeedIntent), 1.0f);
                EXPECT_TRUE(i.HasIntent(WipeOutRecoverIntent));
            } else {
                EXPECT_FALSE(i.HasIntent(TrickIntent)) << k;
            }
        }
        EXPECT_STREQ(im->GetTrickSetName(), kTrickSets[r.set].mName);
    }
}

TEST_F(Listener, TrickSetsStepOnlyWhileTheirHUDShows) {
    UseBoard();
    auto* hud = static_cast<Vyk::HUD::BalanceBoardTricksHUD*>(fe->GetHUDManager()->GetComponent("BalanceBoardTricksHUD"));
    tInputValues left = Rest(), right = Rest();
    left.mGestureLeft = true;
    right.mGestureRight = true;
    EXPECT_FALSE(Step(left, BoardWeight(50)).HasIntent(GestureLeftIntent));
    EXPECT_EQ(listener->GetTrickSetIndex(), 0u);  // hidden: no change
    hud->Show(true);
    const uint32_t expected[] = {3, 2};
    for (uint32_t e : expected) {
        Step(left, BoardWeight(50));
        EXPECT_EQ(listener->GetTrickSetIndex(), e);
    }
    for (uint32_t e : {3u, 0u, 1u}) {
        Step(right, BoardWeight(50));
        EXPECT_EQ(listener->GetTrickSetIndex(), e);
    }
    EXPECT_EQ(hud->GetLeftInputs(), 3u);
    EXPECT_EQ(hud->GetRightInputs(), 3u);
    // without the board the gestures are intents
    Vyk::BE::GameBackEnd::sGameInfo.controlScheme = Vyk::BE::eControlScheme_WiiRemote;
    EXPECT_TRUE(Step(left).HasIntent(GestureLeftIntent));
    EXPECT_TRUE(Step(right).HasIntent(GestureRightIntent));
    tInputValues up = left;
    up.mGestureUp = true;
    const Intents u = Step(up);
    EXPECT_TRUE(u.HasIntent(GestureUpIntent));
    EXPECT_FALSE(u.HasIntent(GestureLeftIntent));
}

TEST_F(Listener, BalanceBoardFootBrakes) {
    struct Row {
        float deadzoneX;   // negative: regular stance
        float boardManual; // the filtered manual is its negation
        const char* brake;
    };
    const Row rows[] = {
        {-0.05f, -0.5f, "Brake"},       // regular, front foot
        {-0.05f, 0.5f, "BrakeMongo"},   // regular, back foot
        {0.05f, -0.5f, "BrakeMongo"},
        {0.05f, 0.5f, "Brake"},
    };
    for (const Row& r : rows) {
        UseBoard(r.deadzoneX);
        listener = std::make_unique<ActionGraphInputListener>(&actor, 0);
        for (int step = 1; step <= 12; ++step) {
            const Intents i = Step(Rest(), BoardWeight(30.0f, 0.0f, r.boardManual));  // 30 <= 0.75 x 50
            EXPECT_EQ(i.HasIntent(IntentName(r.brake)), step > 10) << r.brake << " " << step;
            EXPECT_FALSE(i.HasIntent(r.brake == std::string("Brake") ? BrakeMongoIntent : BrakeIntent));
        }
        EXPECT_EQ(listener->GetBalanceBoardFoot(), r.boardManual < 0 ? eBalanceBoardFoot_Front : eBalanceBoardFoot_Back);
        Step(Rest(), BoardWeight(50.0f));
        EXPECT_EQ(listener->GetBalanceBoardFoot(), eBalanceBoardFoot_None);
    }
    // the readings for the board's HUD
    UseBoard();
    Step(Rest(), BoardWeight(50.0f, 0.4f, 0.3f));
    EXPECT_FLOAT_EQ(im->GetBalanceBoardX(), 0.4f);
    EXPECT_FLOAT_EQ(im->GetBalanceBoardY(), -0.3f);
    EXPECT_EQ(fe->GetBalanceBoardHUDManager()->GetBalanceBoardData() != nullptr, true);
}

TEST_F(Listener, FeetPushBySide) {
    SkaterAnim anim;
    struct Row {
        bool registered, mirrored, fakie;
        bool rightPush;
    };
    const Row rows[] = {{false, true, false, false}, {true, false, false, false}, {true, true, false, true},
                        {true, false, true, true}, {true, true, true, false}};
    for (const Row& r : rows) {
        Vyk::Actor a;
        if (r.registered) a.AddInterface(ISkaterAnim::kInterfaceName, static_cast<ISkaterAnim*>(&anim));
        anim.mirrored = r.mirrored;
        anim.fakie = r.fakie;
        listener = std::make_unique<ActionGraphInputListener>(&a, 0);
        tInputValues in = Rest();
        in.mFeetHeld = in.mFeetPressed = true;
        const Intents i = Step(in);
        for (const IntentName& n : {OneFootIntent, NewPushIntent, ExitGrindIntent, PushingIntent, WipeOutRecoverIntent})
            EXPECT_TRUE(i.HasIntent(n));
        EXPECT_EQ(Value(i, WipeoutGestureYIntent), -1.0f);
        EXPECT_EQ(i.HasIntent(RightPushIntent), r.rightPush);
        EXPECT_EQ(i.HasIntent(LeftPushIntent), !r.rightPush);
    }
}

TEST_F(Listener, InputMessagesAreKeptForTheirPlayer) {
    const Recognizer::Pattern::Record kick{"KICKFLIP"}, ollie{"Ollie"};
    listener->ReceivePatternMsg(cMsgInputPattern(nullptr, {&ollie, 1.0f, 0}, 0));
    EXPECT_EQ(listener->GetCandidatePatternForHolding(), nullptr);
    listener->ReceivePatternMsg(cMsgInputPattern(nullptr, {&kick, 1.0f, 0}, 1));  // another player's
    EXPECT_EQ(listener->GetCandidatePatternForHolding(), nullptr);
    listener->ReceivePatternMsg(cMsgInputPattern(nullptr, {&kick, 0.5f, 0}, 0));
    EXPECT_STREQ(listener->GetCandidatePatternForHolding(), "KICKFLIP");
    listener->ReceivePatternHeldMsg(cMsgInputPatternHeld("heelflip", 0));
    EXPECT_FALSE(listener->GetGenerateHeldPatternIntent());
    listener->ReceivePatternHeldMsg(cMsgInputPatternHeld("kickflip", 1));
    EXPECT_FALSE(listener->GetGenerateHeldPatternIntent());
    listener->ReceivePatternHeldMsg(cMsgInputPatternHeld("kickflip", 0));
    EXPECT_TRUE(listener->GetGenerateHeldPatternIntent());
    ASSERT_EQ(listener->GetNumEvents(), 2u);
    EXPECT_EQ(listener->GetEvent(1).mPatternData.mSpeed, 0.5f);
    // twenty events a step; the 21st is refused
    listener->Clear();
    for (int e = 0; e < 21; ++e)
        listener->ReceiveInputEventMsg(cMsgInputEvent(nullptr, Vyk::Input::eInputEvent(e % 5), 0));
    listener->ReceiveInputEventMsg(cMsgInputEvent(nullptr, Vyk::Input::kInputEvent_DebugPause, 2));
    EXPECT_EQ(listener->GetNumEvents(), 20u);
    EXPECT_EQ(listener->GetEvent(19).mInputEventData.mInputEvent, Vyk::Input::eInputEvent(19 % 5));
    listener->Clear();
    EXPECT_EQ(listener->GetNumEvents(), 0u);
}

// One event system for the queue cases of the process (it starts once).
bool EventSystemStarted() {
    static Events::cEventManager events(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
    static const bool started = events.InitEventSystem();
    return started;
}

// Subscribed on the game's input queue, the handlers take what is posted there when it is
// dispatched, for their own player only; unsubscribed, nothing more arrives.
TEST_F(Listener, SubscribedHandlersTakeTheGameInputQueue) {
    ASSERT_TRUE(EventSystemStarted());
    Vyk::GameInputBroadcaster port;
    EXPECT_FALSE(listener->IsInputSubscribed());
    listener->SubscribeInput(port);
    EXPECT_TRUE(listener->IsInputSubscribed());
    cMsgInputEvent mine(nullptr, Vyk::Input::eInputEvent(1), 0), other(nullptr, Vyk::Input::eInputEvent(2), 1);
    ASSERT_NE(port.Post(mine), nullptr);
    ASSERT_NE(port.Post(other), nullptr);
    EXPECT_EQ(listener->GetNumEvents(), 0u) << "nothing before the dispatch";
    port.Dispatch();
    ASSERT_EQ(listener->GetNumEvents(), 1u);
    EXPECT_EQ(listener->GetEvent(0).mInputEventData.mInputEvent, Vyk::Input::eInputEvent(1));
    const Recognizer::Pattern::Record kick{"KICKFLIP"};
    cMsgInputPattern pattern(nullptr, {&kick, 1.0f, 0}, 0);
    cMsgInputPatternHeld held("kickflip", 0);
    port.Post(pattern);
    port.Post(held);
    port.Dispatch();
    EXPECT_STREQ(listener->GetCandidatePatternForHolding(), "KICKFLIP");
    EXPECT_TRUE(listener->GetGenerateHeldPatternIntent());
    listener->UnsubscribeInput();
    EXPECT_FALSE(listener->IsInputSubscribed());
    port.Post(mine);
    port.Dispatch();
    EXPECT_EQ(listener->GetNumEvents(), 2u) << "the input event and the pattern of the step before";
}

// The gestures' own patterns, as the game posts them: a flip's names the held-pattern candidate, an
// ollie or a gesture without a template is an event and leaves the candidate as it was; a held
// message for the candidate's name in other case sets the held flag.
TEST_F(Listener, GesturePatternsOnTheQueueKeepTheCandidateOfTheLastFlip) {
    ASSERT_TRUE(EventSystemStarted());
    Vyk::GameInputBroadcaster port;
    listener->SubscribeInput(port);
    const struct {
        lm_Buttonless gesture;
        const char* candidate;  // after the step
    } steps[] = {{Buttonless_Ollie, nullptr},
                 {Buttonless_NollieFlipLeft, "N_Heelflip"},
                 {Buttonless_ShuvLeft180, "N_Heelflip"},
                 {Buttonless_FlipRight, "Kickflip"},
                 {Buttonless_Nollie, "Kickflip"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(int(step.gesture));
        cMsgInputPattern message(nullptr, {Vyk::Input::GesturePattern(step.gesture), 1.0f, 0}, 0);
        ASSERT_NE(port.Post(message), nullptr);
        port.Dispatch();
        ASSERT_EQ(listener->GetNumEvents(), 1u);
        EXPECT_STREQ(listener->GetEvent(0).mPatternData.mPatternName, Vyk::Input::GesturePattern(step.gesture)->mName);
        if (step.candidate)
            EXPECT_STREQ(listener->GetCandidatePatternForHolding(), step.candidate);
        else
            EXPECT_EQ(listener->GetCandidatePatternForHolding(), nullptr);
        listener->Clear();
    }
    EXPECT_FALSE(listener->GetGenerateHeldPatternIntent());
    cMsgInputPatternHeld held("KICKFLIP", 0);
    port.Post(held);
    port.Dispatch();
    EXPECT_TRUE(listener->GetGenerateHeldPatternIntent());
    listener->UnsubscribeInput();
}

TEST_F(Listener, IsUsingBalanceBoardNeedsALiveSlotThreePad) {
    ASSERT_TRUE(RegisterSkaterConditions());
    StateGraph::Ref<StateGraph::State> root = new StateGraph::State(nullptr, sgtest::Attrs{{"name", "root"}});
    auto* op = new StateGraph::ExpressionOperator(root.Get(), sgtest::Attrs{});
    StateGraph::Condition* condition =
        SingletonHolder<StateGraph::ConditionFactory>::Instance()->Create(op, sgtest::Attrs{{"name", "isusingbalanceboard"}});
    ASSERT_NE(condition, nullptr);
    const StateGraph::Context context;
    EXPECT_FALSE(condition->ActivationFunc(context));  // no pad
    Vyk::Input::cInputPad pad;
    im->GetInputRecord(Vyk::Input::kINPUT_SIM, 3)->SetPad(&pad);
    EXPECT_FALSE(condition->ActivationFunc(context));  // no buttons
    SetPad(pad, 3, 4);
    EXPECT_TRUE(condition->ActivationFunc(context));   // the control scheme is not consulted
    im->GetInputRecord(Vyk::Input::kINPUT_SIM, 3)->SetPad(nullptr);
    EXPECT_FALSE(condition->ActivationFunc(context));
}

}  // namespace
