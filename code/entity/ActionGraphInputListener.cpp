#include "code/entity/ActionGraphInputListener.h"

#include <algorithm>
#include <cmath>

#include "AttribSys/runtime/Key.h"
#include "code/camera/CameraManager.h"
#include "code/entity/Actor.h"
#include "code/fe/FrontEndManager.h"
#include "code/input/InputManager.h"
#include "event/Broadcaster.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "code/wii/be/TricksBackEnd.h"
#include "dizov/SingletonHolder.h"
#include "dizov/StringUtil.h"
#include "physout/PhysOut.h"
#include "scaffold/GameModule.h"
#include "scaffold/InputDevices.h"
#include "scaffold/PointGraphEval.h"
#include "skater/ISkaterAnim.h"
#include "skater/SkaterIntents.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk::Skater {

namespace {

using Input::AnalogInputConditioner;
using Input::Curve8;

constexpr float kAccelerometerMaxTiltForceError = 0.2f;
constexpr uint32_t kDPadBrakeDuration = 15;
constexpr float kBalanceBoardPushWeightMultiple = 0.75f;
constexpr float kTrucksMultiplierMin = 0.5f, kTrucksMultiplierMax = 1.0f;
constexpr float kHeelsideMultiplier = 1.3f;
constexpr float kBufferedTurnInterpolation = 0.2f;
constexpr float kKickturnMax = 0.5f;
constexpr float kDoubleGrabInnerThreshold = 0.25f, kDoubleGrabOuterThreshold = 0.35f;
constexpr float kGrabTiltBiasThreshold = 0.05f;
constexpr float kNoSpinBeforeLandingTime = 0.3f;
constexpr float kkNoSpinBeforeLandingTimeFraction = 0.2f;
constexpr float kInputDeltaKeep = 0.997f, kInputDeltaNew = 0.003f, kInputChangeThresholdSqr = 0.01f;

constexpr uint32_t kSpinFlipWindowMax = 5;
constexpr float kNoAdjustBeforeLandingTime = 0.25f;
constexpr float kBalanceBoardPushManual = 0.2f;
constexpr int32_t kBalanceBoardMinBrakeOnlyDuration = 10;
constexpr float kBalanceBoardSoftTrickWeightMultiple = 1.2f, kBalanceBoardHardTrickWeightMultiple = 1.6f;
constexpr float kBalanceBoardOllieInputMagnitude = 0.15f;
const float kBalanceBoardOllieInputMagnitudeSqr = kBalanceBoardOllieInputMagnitude * kBalanceBoardOllieInputMagnitude;
constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = kPi / 180.0f;
constexpr float kBalanceBoardNollieAngle = 25.0f * kDegrees;
constexpr float kBalanceBoardNollieFlipAngle = 75.0f * kDegrees;
constexpr float kBalanceBoardOllieAngle = 135.0f * kDegrees;
constexpr int32_t kBalanceBoardSlot = 3;
constexpr uint8_t kDeviceRemoteWithNunchuk = 1;

float RIS(float v, float lo, float hi, float offset) { return AnalogInputConditioner::RenormalizeIgnoreSign(v, lo, hi, offset); }
Curve8 CurveOf(const Attrib::Gen::FloatCurve8& x, const Attrib::Gen::FloatCurve8& y) { return {x.mValues, y.mValues}; }

Input::InputManager* TheInputManager() { return dizov::SingletonHolder<Input::InputManager>::Get(); }

bool PadIsLive(const Input::InputVYK* input) {
    return input && input->GetPad() && input->GetPad()->NumButtons() != 0;
}

const Physics::PhysOut_Air* AirOf(const Actor* actor) {
    const Physics::PhysOut* out = actor ? actor->GetPhysicsOutput() : nullptr;
    return out ? out->mAir : nullptr;
}

}  // namespace

ActionGraphInputListener::ActionGraphInputListener(const Actor* actor, int32_t playerId)
    : mAttribs(Attrib::StringToKey("default"), 0),
      mWiiMoteTiltAttribs(Attrib::StringToKey("wiimote"), 0),
      mBalanceBoardTiltAttribs(Attrib::StringToKey("balanceboard"), 0),
      mWiiMoteNunchukTiltAttribs(Attrib::StringToKey("wiimotenunchuk"), 0),
      mBodySpinWhipAttribs(Attrib::StringToKey("bodyspin"), 0),
      mFlipWhipAttribs(Attrib::StringToKey("flip"), 0),
      mPlayerId(playerId),
      mActor(actor),
      Ollie("InputPattern", "Ollie", 0.0f),
      Kickflip("InputPattern", "Kickflip", 0.0f),
      Heelflip("InputPattern", "Heelflip", 0.0f),
      N_Kickflip("InputPattern", "N_Kickflip", 0.0f),
      N_Heelflip("InputPattern", "N_Heelflip", 0.0f) {}

float ActionGraphInputListener::FoldUpsideDown(float turn, float accelY) const {
    if (accelY <= 0.0f) return turn;
    return turn > 0.0f ? 2.0f - turn : -2.0f - turn;
}

float ActionGraphInputListener::ManualTilt(float pitch, const TiltAttribs& t, float dzY) const {
    if (pitch > 0.0f) return -RIS(pitch, t.manual_front_min(), t.manual_front_max(), -dzY);
    return -RIS(pitch, t.manual_back_min(), t.manual_back_max(), -dzY);
}

int32_t ActionGraphInputListener::WheelsInContact() const {
    const Physics::PhysOut* out = mActor ? mActor->GetPhysicsOutput() : nullptr;
    return out && out->mCollision ? out->mCollision->mNumWheelsInContact : 0;
}

void ActionGraphInputListener::Fill(Intents& intents) {
    // 1. Inputs: the running game's controller, and the Balance Board's slot.
    mGameControllerIndex = GameModule::sRunning ? GameModule::sRunning->mGameControllerIndex : 0;
    Input::InputManager* im = TheInputManager();
    const Input::InputVYK* in = im ? im->GetInputRecord(Input::kINPUT_SIM, mGameControllerIndex) : nullptr;
    if (!in) return;
    const Input::InputVYK* board = im->GetInputRecord(Input::kINPUT_SIM, kBalanceBoardSlot);
    const float ax = in->getRemoteAccelerometerXValue();
    const float ay = in->getRemoteAccelerometerYValue();
    const float az = in->getRemoteAccelerometerZValue();
    const float accel = std::sqrt(ax * ax + ay * ay + az * az);

    // 2. Mode.
    const bool usingBoard = PadIsLive(board) && BE::GameBackEnd::sGameInfo.controlScheme == BE::eControlScheme_BalanceBoard;
    const CameraManager* debugCamera = dizov::SingletonHolder<CameraManager>::Get();
    const bool debugCameraOff = !debugCamera || debugCamera->GetDebugCameraMode() == 0;
    const bool nunchuk = debugCameraOff && in->GetPad() && in->GetPad()->DeviceType() == kDeviceRemoteWithNunchuk && !usingBoard;
    const bool tiltReliable = usingBoard || nunchuk ||
                              (accel > 1.0f - kAccelerometerMaxTiltForceError && accel < 1.0f + kAccelerometerMaxTiltForceError);

    // 3. Offsets and tuning.
    const float dzX = usingBoard ? im->GetBalanceBoardDeadzoneX() : 0.0f;
    const float dzY = usingBoard ? im->GetBalanceBoardDeadzoneY() : 0.0f;
    const TiltAttribs& T = usingBoard ? mBalanceBoardTiltAttribs : (nunchuk ? mWiiMoteNunchukTiltAttribs : mWiiMoteTiltAttribs);

    // 4. Balance Board readings.
    float weight = 0.0f, boardTurn = 0.0f, boardManual = 0.0f;
    if (usingBoard) {
        weight = board->getBalanceBoardWeightRearRightValue() + board->getBalanceBoardWeightFrontRightValue() +
                 board->getBalanceBoardWeightFrontLeftValue() + board->getBalanceBoardWeightRearLeftValue();
        boardTurn = RIS(board->getBalanceBoardTurnValue(), 0.0f, 1.0f, dzX);
        boardManual = RIS(board->getBalanceBoardManualValue(), 0.0f, 1.0f, dzY);
    }

    // 5. Feet.
    bool noInput = true;
    if (in->getFeetHeldState()) {
        noInput = false;
        intents.Insert(OneFootIntent, 1.0f);
        if (in->getFeetPressedState()) {
            intents.Insert(NewPushIntent, 1.0f);
            intents.Insert(ExitGrindIntent, 1.0f);
        }
        PushRegular(intents, false);
    }

    // 6. Wipe-out gestures, the D-pad brake and the manual filter, while no gesture is under way.
    bool braking = false;
    Input::GestureRecognizer* gestures = im->GetGestureRecognizer();
    if (!gestures->mGestureInProgress) {
        float manual = -(usingBoard ? board->getBalanceBoardManualValue() : in->getManualValue());
        if (in->getFeetHeldState()) {
            noInput = false;
            if (in->getGrabValue() > 0.0f) intents.Insert(WipeoutGestureXIntent, -1.0f);
            else intents.Insert(WipeoutGestureYIntent, -1.0f);
        } else if (in->getGrabValue() > 0.0f) {
            intents.Insert(WipeoutGestureYIntent, 1.0f);
            noInput = false;
        }
        if (in->getDPadBrakeValue() > 0.0f) {
            noInput = false;
            if (mDPadBrakeTimer < kDPadBrakeDuration) ++mDPadBrakeTimer;  // held on stays at the duration
            if (mDPadBrakeTimer >= kDPadBrakeDuration) {
                intents.Insert(BrakeIntent, 1.0f);
                braking = true;
            }
        } else {
            if (mDPadBrakeTimer > 0 && mDPadBrakeTimer < kDPadBrakeDuration) intents.Insert(SlideFs180Intent, 1.0f);
            mDPadBrakeTimer = 0;
        }
        if (!braking) {
            if (manual > 0.0f) manual = RIS(manual, T.manual_front_min(), T.manual_front_max(), -dzY);
            else if (manual < 0.0f) manual = RIS(manual, T.manual_back_min(), T.manual_back_max(), -dzY);
            mFilteredManual += (manual - mFilteredManual) * (1.0f - T.manual_smoothing());
        }
    }

    // 7. Manual.
    const float m = std::fabs(mFilteredManual) >= kSignificantManual ? mFilteredManual : 0.0f;
    if (m != 0.0f && (!usingBoard || weight >= kBalanceBoardPushWeightMultiple * im->GetBalanceBoardCalibrationWeight())) {
        noInput = false;
        if (!braking) intents.Insert(ManualIntent, m);
        intents.Insert(PhysGrindUpDownIntent, m);
    }

    // 8. A finished gesture becomes a trick (not with the Balance Board, whose pops are tricks).
    lm_Buttonless gesture = Buttonless_NumClasses;
    float speed = 0.0f, confidence = 0.0f;
    if (gestures->PopGesture(gesture, speed, confidence)) {
        if (!usingBoard) {
            const float s = WheelsInContact() > 2 ? 0.0f : mFilteredManual;
            if (const char* name = GetPatternName(RemapGestureID(gesture, s))) {
                intents.Insert(TrickIntent, 1.0f);
                intents.Insert(IntentName(name), 1.0f);
                intents.Insert(GestureSpeedIntent, 1.0f);
            }
        }
        mFilteredManual = 0.0f;
    }

    // 9. Body spin and flip.
    if (nunchuk) {
        UpdateBodySpinNunchuk(intents, in->getNunchuckTurnValue());
        UpdateFlipNunchuk(intents, in->getNunchuckManualValue());
    } else {
        UpdateBodySpinWhip(intents, ax, az);
        UpdateFlipWhip(intents, ay, az);
    }

    // 10. Turn source.
    float trucks = 1.0f, heel = 1.0f, turnRaw;
    if (usingBoard) {
        turnRaw = board->getBalanceBoardTurnValue();
        const BE::PlayersBackEnd* players = BE::BackEndManager::Get<BE::PlayersBackEnd>();
        const float s = players ? players->GetPhysicsSetting(mPlayerId, BE::PlayersBackEnd::kBalanceBoardSensitivity) : 0.0f;
        trucks = kTrucksMultiplierMin + s * (kTrucksMultiplierMax - kTrucksMultiplierMin);
        heel = Input::InputManager::mUserStanceIsGoofy ? kHeelsideMultiplier : -kHeelsideMultiplier;
        UpdateBalanceBoardPushingBraking(intents, mFilteredManual, weight);
    } else if (nunchuk) {
        turnRaw = in->getNunchuckTurnValue();
    } else {
        turnRaw = FoldUpsideDown(in->getWiimoteTurnValue(), ay);
    }

    // 11, 12. The buffered turn, and the roll held at its last reliable reading while swung.
    mBufferedTurn += kBufferedTurnInterpolation * (turnRaw - mBufferedTurn);
    if (tiltReliable) mLastRollInput = turnRaw;
    const float roll = mLastRollInput;

    // 13. Conditioning, blended by board speed.
    const Physics::PhysOut* physOut = mActor ? mActor->GetPhysicsOutput() : nullptr;
    const float surfaceSpeed = physOut && physOut->mSkateboardMotion ? physOut->mSkateboardMotion->mSkateboardSurfaceSpeed : 0.0f;
    const float k = AnalogInputConditioner::RenormalizeUseSign(surfaceSpeed, T.speed_min(), T.speed_max());
    const float normLow = T.norm_min_slow() + k * (T.norm_min_fast() - T.norm_min_slow());
    const float exponent = T.response_exponent_slow() + k * (T.response_exponent_fast() - T.response_exponent_slow());
    const float final = mRollConditioner.Update(roll, -dzX, normLow, trucks, heel, T.norm_max(), exponent, T.roll_smoothing(),
                                                CurveOf(T.roll_shape_x(), T.roll_shape_y()),
                                                CurveOf(T.response_x(), T.response_y()));

    // 14. Turn and slide values.
    auto R = [&](float x) { return RIS(x, T.norm_min_slow(), T.norm_max(), 0.0f); };
    const float turn = AnalogInputConditioner::ApplyShape(RIS(final, 0.0f, R(T.turn_full_scale()), 0.0f),
                                                          CurveOf(T.shape_x(), T.shape_y()));
    const float slide = AnalogInputConditioner::ApplyShape(RIS(final, R(T.slide_min()), R(T.slide_max()), 0.0f),
                                                           CurveOf(T.slide_shape_x(), T.slide_shape_y()));
    const float threshold = R(T.slide_threshold());

    // 15. Slides.
    if (nunchuk) {
        UpdatePowerslideNunchuk(intents, in->getNunchuckTurnValue(), in->getNunchuckManualValue());
    } else {
        mRevertTicks = 0;
        const uint32_t startSteps = T.slide_start_steps();
        if (final > threshold || final <= -threshold) {
            if (mSlideTicks != UINT32_MAX) ++mSlideTicks;
            if (mSlideTicks > startSteps) intents.Insert(final > threshold ? RightSlideStartIntent : LeftSlideStartIntent, 1.0f);
        } else {
            mSlideTicks = 0;
        }
        if (mSlideTicks > startSteps) {
            if (slide > 0.0f) intents.Insert(RightSlideIntent, std::fabs(slide));
            else intents.Insert(LeftSlideIntent, -std::fabs(slide));
        }
    }

    // 16. Tilt operations; with the Nunchuk the Remote's own tilt and tuning.
    const float rollT = nunchuk ? FoldUpsideDown(in->getWiimoteTurnValue(), ay) : turnRaw;
    const float pitchT = usingBoard ? -boardManual : -in->getManualValue();
    const TiltAttribs& tiltT = nunchuk ? mWiiMoteTiltAttribs : T;
    UpdateBoardAdjustTilt(intents, rollT, pitchT, dzX, tiltT, dzY);
    UpdateTweakTilt(intents, rollT, pitchT, dzX, tiltT, dzY);

    // 17. Change detection.
    const float d0 = mLastInput[0] - turn, d1 = mLastInput[1] - m;
    bool changed;
    if (!noInput || d0 * d0 + d1 * d1 > kInputChangeThresholdSqr) {
        changed = true;
        mInputSmoothedDelta[0] = mInputSmoothedDelta[1] = 1.0f;
    } else {
        mInputSmoothedDelta[0] = kInputDeltaKeep * mInputSmoothedDelta[0] + kInputDeltaNew * d0;
        mInputSmoothedDelta[1] = kInputDeltaKeep * mInputSmoothedDelta[1] + kInputDeltaNew * d1;
        changed = mInputSmoothedDelta[0] * mInputSmoothedDelta[0] + mInputSmoothedDelta[1] * mInputSmoothedDelta[1] >
                  kInputChangeThresholdSqr;
    }
    mLastInput[0] = turn;
    mLastInput[1] = m;
    bool idle = !changed;
    if (changed && turn != 0.0f) {
        intents.Insert(TurnIntent, turn);
        intents.Insert(KickTurnIntent, turn * kKickturnMax);
        intents.Insert(GrindBalanceXIntent, turn);
    }

    // 18. Balance Board extras.
    if (usingBoard) {
        if (!im->IsBalanceBoardUnderLoad()) {
            intents.Insert(BrakeIntent, 1.0f);
            idle = false;
        }
        UpdateBalanceBoardTricks(intents, boardTurn, boardManual, weight);
    }

    // 19, 20. Grabs, by the Remote's tilt, with latches that widen the held side.
    bool grabbing = false;
    if (in->getGrabState()) {
        idle = false;
        if (in->getDPadBrakeValue() > 0.0f) {
            intents.Insert(WipeOutRequestIntent, 1.0f);
        } else {
            grabbing = true;
            const float g = rollT;
            if (std::fabs(mFilteredManual) >= kSignificantManual) intents.Insert(CrouchIntent, 1.0f);
            mRightGrab = g >= -kDoubleGrabInnerThreshold || (mRightGrab && g >= -kDoubleGrabOuterThreshold);
            if (mRightGrab) {
                intents.Insert(RightGroundGrabIntent, 1.0f);
                intents.Insert(RightAirGrabIntent, 1.0f);
            }
            mLeftGrab = g <= kDoubleGrabInnerThreshold || (mLeftGrab && g <= kDoubleGrabOuterThreshold);
            if (mLeftGrab) {
                intents.Insert(LeftGroundGrabIntent, 1.0f);
                if (g != 0.0f) intents.Insert(LeftAirGrabIntent, 1.0f);
            }
            mLeftBias = g < 0.0f || (mLeftBias && g < kGrabTiltBiasThreshold);
            if (mLeftBias) intents.Insert(LeftBiasIntent, 1.0f);
            mRightBias = g > 0.0f || (mRightBias && g > -kGrabTiltBiasThreshold);
            if (mRightBias) intents.Insert(RightBiasIntent, 1.0f);
        }
    }
    if (!grabbing) mLeftGrab = mRightGrab = mLeftBias = mRightBias = 0;

    // 21. Buttons.
    if (in->getFeetPressedState()) intents.Insert(WipeOutRecoverIntent, 1.0f);
    if (in->getGestureUpState()) {
        intents.Insert(GestureUpIntent, 1.0f);
    } else if (in->getGestureLeftState()) {
        if (usingBoard) StepTrickSet(false);
        else intents.Insert(GestureLeftIntent, 1.0f);
    } else if (in->getGestureRightState()) {
        if (usingBoard) StepTrickSet(true);
        else intents.Insert(GestureRightIntent, 1.0f);
    }

    // 22. Idle.
    if (idle) intents.Insert(NoInputIntent, 1.0f);
    if (BE::TricksBackEnd* tricks = BE::BackEndManager::Get<BE::TricksBackEnd>()) tricks->mControlerIsIdle = idle;

    // 23.
    if (turn != 0.0f) {
        intents.Insert(PhysGrindTranslationIntent, turn);
        intents.Insert(PhysGrindStabilityNudgeIntent, turn);
    }

    // 24. No body spin just before landing.
    float bodySpin = mBodySpin;
    if (const Physics::PhysOut_Air* air = AirOf(mActor)) {
        const float t = air->mTrajCollisionTime;
        const float fraction = air->mTrajTotalTime == 0.0f ? 1.0f : t / air->mTrajTotalTime;
        if (t < kNoSpinBeforeLandingTime && fraction < kkNoSpinBeforeLandingTimeFraction) bodySpin = 0.0f;
    }
    if (bodySpin != 0.0f) {
        intents.Insert(BodySpinIntent, bodySpin);
        intents.Insert(PhysBodySpinIntent, bodySpin);
    }
    if (mFlip > 0.0f) intents.Insert(FrontFlipIntent, 1.0f);
    else if (mFlip < 0.0f) intents.Insert(BackFlipIntent, 1.0f);

    // 25. The board's readings for its HUD and calibration.
    if (usingBoard) {
        im->SetBalanceBoardX(board->getBalanceBoardTurnValue());
        im->SetBalanceBoardXConditioned(turn);
        im->SetBalanceBoardY(-board->getBalanceBoardManualValue());
        if (FE::FrontEndManager* fe = dizov::SingletonHolder<FE::FrontEndManager>::Get())
            fe->GetBalanceBoardHUDManager()->SetBalanceBoardData(&mRollConditioner.mFinal);
    }
}

void ActionGraphInputListener::StepTrickSet(bool up) {
    FE::FrontEndManager* fe = dizov::SingletonHolder<FE::FrontEndManager>::Get();
    HUD::IHUDComponent* component = fe ? fe->GetHUDManager()->GetComponent("BalanceBoardTricksHUD") : nullptr;
    if (!component) return;
    if (component->IsVisible()) mTrickSetIndex = (mTrickSetIndex + (up ? 1 : kNumTrickSets - 1)) % kNumTrickSets;
    auto* tricks = static_cast<HUD::BalanceBoardTricksHUD*>(component);
    if (up) tricks->RightInput();
    else tricks->LeftInput();
}

void ActionGraphInputListener::UpdateBodySpinNunchuk(Intents&, float value) { mBodySpin = value; }
void ActionGraphInputListener::UpdateFlipNunchuk(Intents&, float value) { mFlip = value; }

void ActionGraphInputListener::UpdateWhip(Input::WhipMotionDetector& detector, const Attrib::Gen::input_wii_whip& a,
                                          float principal, float centrifugal, float& value, uint32_t& window) {
    const bool inAir = WheelsInContact() == 0;
    Input::WhipMotionDetector::Parameters p;
    p.mPrincipalThreshold = a.whip_principal_threshold();
    p.mCentrifugalThreshold = a.whip_centrifugal_threshold();
    p.mTimeoutSteps = a.whip_timeout_steps();
    p.mGateSteps = a.whip_gate_steps();
    detector.SetParameters(p);
    const int32_t w = detector.Update(principal, centrifugal, inAir);
    if (inAir) window = kSpinFlipWindowMax;
    if (window > 0) {
        --window;
        if (value == 0.0f) value = float(w);
    } else {
        value = 0.0f;
    }
}

void ActionGraphInputListener::UpdateBodySpinWhip(Intents&, float principal, float centrifugal) {
    UpdateWhip(mBodySpinDetector, mBodySpinWhipAttribs, principal, centrifugal, mBodySpin, mBodySpinWindow);
}

void ActionGraphInputListener::UpdateFlipWhip(Intents&, float principal, float centrifugal) {
    UpdateWhip(mFlipDetector, mFlipWhipAttribs, principal, centrifugal, mFlip, mFlipWindow);
}

void ActionGraphInputListener::UpdatePowerslideNunchuk(Intents& intents, float x, float y) {
    const bool active = x != 0.0f || y != 0.0f;
    const float angle = active ? std::atan2(x, -y) : 0.0f;
    const float mag = active ? std::sqrt(x * x + y * y) : 0.0f;
    const bool strong = mag > kPowerslideStickMin;
    const float span = 2.0f + kPi / 2.0f;
    const float right = strong && angle > -kPi / 2.0f && angle < 2.0f ? (2.0f - angle) / span : 0.0f;
    const bool rightStart = strong && angle > 0.0f && angle < 0.91f;
    const float left = strong && angle > -2.0f && angle < kPi / 2.0f ? -(2.0f + angle) / span : 0.0f;
    const bool leftStart = strong && angle > -0.91f && angle < 0.0f;
    if (leftStart) intents.Insert(LeftSlideStartIntent, 1.0f);
    if (rightStart) intents.Insert(RightSlideStartIntent, 1.0f);
    if (left != 0.0f) intents.Insert(LeftSlideIntent, left);
    if (right != 0.0f) intents.Insert(RightSlideIntent, right);
}

void ActionGraphInputListener::UpdateBoardAdjustTilt(Intents& intents, float roll, float pitch, float dzX,
                                                     const TiltAttribs& t, float dzY) {
    float p = ManualTilt(pitch, t, dzY);
    const Attrib::Gen::PointGraph8& curve = t.board_adjust_roll_curve();  // zeros when absent
    const float c = PointGraphEval::Evaluate(8, curve.mX, curve.mY, std::fabs(p));
    float r = RIS(roll * c, t.roll_min(), t.roll_max(), dzX);
    if (r == 0.0f && p == 0.0f) return;
    const float len = std::sqrt(r * r + p * p);
    const float factor = std::min(len, 1.0f) / len;
    r = std::clamp(r * factor, -1.0f, 1.0f);
    p = std::clamp(p * factor, -1.0f, 1.0f);
    const float angle = std::atan2(r, p);
    const float mag = std::sqrt(r * r + p * p);
    const bool pitchZone = std::fabs(angle) <= kPi / 4.0f || std::fabs(angle) >= 3.0f * kPi / 4.0f;
    if (!pitchZone) {
        // a sideways tilt adjusts the board only far enough from landing, or towards a grind
        const Physics::PhysOut_Air* air = AirOf(mActor);
        const bool targetingGrind = air && air->mIsTargetingGrind;
        const float landingIn = air ? air->mTrajCollisionTime : 0.0f;
        if (!targetingGrind && landingIn < kNoAdjustBeforeLandingTime) return;
    }
    intents.Insert(BoardAdjustAngleIntent, angle);
    intents.Insert(BoardAdjustMagIntent, mag);
}

void ActionGraphInputListener::UpdateTweakTilt(Intents& intents, float roll, float pitch, float dzX, const TiltAttribs& t,
                                               float dzY) {
    intents.Insert(TweakXIntent, RIS(roll, t.roll_min(), t.roll_max(), dzX));
    intents.Insert(TweakYIntent, ManualTilt(pitch, t, dzY));
}

void ActionGraphInputListener::UpdateBalanceBoardPushingBraking(Intents& intents, float manual, float weight) {
    const Input::InputManager* im = TheInputManager();
    const float calibration = im ? im->GetBalanceBoardCalibrationWeight() : 0.0f;
    if (weight <= kBalanceBoardPushWeightMultiple * calibration) {
        const bool front = manual > kBalanceBoardPushManual;
        mBalanceBoardFoot = front ? eBalanceBoardFoot_Front : eBalanceBoardFoot_Back;
        if (mFootTimer < INT32_MAX) ++mFootTimer;
        if (mFootTimer > kBalanceBoardMinBrakeOnlyDuration) BalanceBoardBrake(intents, front);
    } else {
        mFootTimer = 0;
        mBalanceBoardFoot = eBalanceBoardFoot_None;
    }
}

void ActionGraphInputListener::BalanceBoardBrake(Intents& intents, bool frontFoot) {
    intents.Insert(IsBalanceBoardUserRegular() == frontFoot ? BrakeIntent : BrakeMongoIntent, 1.0f);
}

bool ActionGraphInputListener::IsBalanceBoardUserRegular() const {
    const Input::InputManager* im = TheInputManager();
    return im && im->GetBalanceBoardDeadzoneX() < 0.0f;
}

void ActionGraphInputListener::UpdateBalanceBoardTricks(Intents& intents, float turn, float manual, float weight) {
    Input::InputManager* im = TheInputManager();
    if (!im || !im->IsBalanceBoardCentrePointCalibrated()) return;
    const float c = im->GetBalanceBoardCalibrationWeight();
    im->SetTrickSetName(kTrickSets[mTrickSetIndex].mName);
    if (weight >= mLastPressure || mLastPressure < kBalanceBoardSoftTrickWeightMultiple * c) {
        mLastPressure = weight;
        return;
    }
    // the weight has started to fall from a pop
    const bool hard = mLastPressure >= kBalanceBoardHardTrickWeightMultiple * c;
    mLastPressure = weight;
    intents.Insert(WipeOutRecoverIntent, 1.0f);
    uint32_t slot = 1;
    if (turn * turn + manual * manual > kBalanceBoardOllieInputMagnitudeSqr) {
        const float mag = std::sqrt(turn * turn + manual * manual);
        const float a = std::fabs(std::atan2(turn / mag, -manual / mag));
        if (a <= kBalanceBoardNollieAngle) slot = 1;
        else if (a >= kBalanceBoardOllieAngle) slot = 2;
        else if (a < kBalanceBoardNollieFlipAngle) slot = turn < 0.0f ? 5 : 6;
        else slot = turn < 0.0f ? 3 : 4;
    }
    const BalanceBoardTrick& trick = kTrickSets[mTrickSetIndex].mSlots[slot - 1];
    const char* name = hard && trick.mHard ? trick.mHard : trick.mSoft;
    intents.Insert(IntentName(name), 1.0f);
    intents.Insert(TrickIntent, 1.0f);
    intents.Insert(GestureSpeedIntent, 1.0f);
}

void ActionGraphInputListener::PushRegular(Intents& intents, bool newPush) {
    if (newPush) intents.Insert(NewPushIntent, 1.0f);
    intents.Insert(PushingIntent, 1.0f);
    intents.Insert(WillPushMirrored() ? RightPushIntent : LeftPushIntent, 1.0f);
}

bool ActionGraphInputListener::WillPushMirrored() const {
    const ISkaterAnim* anim = mActor ? mActor->FindInterface<const ISkaterAnim>(ISkaterAnim::kInterfaceName) : nullptr;
    return anim && anim->GetIsMirrored() != anim->GetIsRidingFakie();
}

void ActionGraphInputListener::SubscribeInput(::Events::Queues::ThreadSafeSinglePortBroadcaster& port) {
    using L = ActionGraphInputListener;
    mInputEventListener.Set(port.AddHandler<cMsgInputEvent, L, L>(this, &L::ReceiveInputEventMsg, 0));
    mInputPatternListener.Set(port.AddHandler<cMsgInputPattern, L, L>(this, &L::ReceivePatternMsg, 0));
    mInputPatternHeldListener.Set(port.AddHandler<cMsgInputPatternHeld, L, L>(this, &L::ReceivePatternHeldMsg, 0));
}

void ActionGraphInputListener::UnsubscribeInput() {
    mInputEventListener.Release();
    mInputPatternListener.Release();
    mInputPatternHeldListener.Release();
}

bool ActionGraphInputListener::IsInputSubscribed() const {
    return mInputEventListener.Get() && mInputPatternListener.Get() && mInputPatternHeldListener.Get();
}

void ActionGraphInputListener::ReceiveInputEventMsg(const cMsgInputEvent& msg) {
    if (msg.fInputIndex != mPlayerId) return;
    ++mInputEventsTaken;
    mEvents.Add(ActionGraphEvent(ActionGraphEvent::InputEvent, msg.fInputEvent));
}

void ActionGraphInputListener::ReceivePatternMsg(const cMsgInputPattern& msg) {
    if (msg.fInputIndex != mPlayerId) return;
    const ActionGraphEvent event(msg.fMatch);
    ++mPatternsTaken;
    mLastPatternName = event.mPatternData.mPatternName;
    mEvents.Add(event);
    if (event == Kickflip || event == Heelflip || event == N_Kickflip || event == N_Heelflip)
        mCandidatePatternForHolding = event.mPatternData.mPatternName;
}

void ActionGraphInputListener::ReceivePatternHeldMsg(const cMsgInputPatternHeld& msg) {
    if (msg.fInputIndex != mPlayerId) return;
    ++mHeldPatternsTaken;
    if (!mCandidatePatternForHolding || !msg.fPatternName) return;
    if (dizov::stricmp(msg.fPatternName, mCandidatePatternForHolding) == 0) mGenerateHeldPatternIntent = 1;
}

}  // namespace Vyk::Skater
