#include "scaffold/InputDevices.h"

#include <algorithm>
#include <cmath>

#include "platform/os/OSTime.h"
#include "platform/pad/WBC.h"

namespace Vyk::Input {

namespace {

constexpr float kAccLimit = 3.4f;
constexpr int kRumbleOn = 3600;
constexpr int kRumbleOff = 100;
constexpr int kZeroPointSamples = 240;
constexpr int64_t kTemperatureWaitMs = 250;
constexpr int kBoardChannel = 3;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Max0(float v) { return std::max(v, 0.0f); }

// Writes only the entries the caller's array has room for.
struct ButtonWriter {
    float* buttons;
    int max;
    void operator()(int i, float v) const {
        if (i < max) buttons[i] = v;
    }
};

void ExtensionCallback(int32_t chan, int32_t type) {
    switch (uint32_t(type)) {
    case WPAD_DEV_BALANCE_CHECKER:
        WPADControlDpd(chan, WPAD_DPD_OFF, nullptr);
        WPADSetDataFormat(chan, WPAD_FMT_BALANCE_CHECKER);
        WPADControlBLC(chan, WPAD_BLC_ENABLE, nullptr);
        break;
    case WPAD_DEV_CORE:
    case WPAD_DEV_FUTURE:
    case WPAD_DEV_NOT_SUPPORTED:
        WPADControlDpd(chan, WPAD_DPD_EXTENDED, nullptr);
        WPADSetDataFormat(chan, WPAD_FMT_CORE_ACC_DPD);
        break;
    case WPAD_DEV_FREESTYLE:
        WPADControlDpd(chan, WPAD_DPD_STANDARD, nullptr);
        WPADSetDataFormat(chan, WPAD_FMT_FREESTYLE_ACC_DPD);
        break;
    case WPAD_DEV_CLASSIC:
        WPADControlDpd(chan, WPAD_DPD_STANDARD, nullptr);
        WPADSetDataFormat(chan, WPAD_FMT_CLASSIC_ACC_DPD);
        break;
    default:
        break;
    }
}

void ConnectCallback(int32_t chan, int32_t result) {
    if (result != WPAD_ERR_NONE || chan != kBoardChannel) return;
    uint32_t type = WPAD_DEV_NOT_FOUND;
    if (WPADProbe(chan, &type) == WPAD_ERR_NONE && type == WPAD_DEV_BALANCE_CHECKER) {
        WBCSetupCalibration();
        WPADSetExtensionCallback(chan, ExtensionCallback);
    }
}

}  // namespace

uint32_t FilterBitForDeviceType(uint32_t devType) {
    switch (devType) {
    case WPAD_DEV_FREESTYLE: return DT_FILTER_DEV_FREESTYLE;
    case WPAD_DEV_CORE: return DT_FILTER_DEV_CORE;
    case WPAD_DEV_CLASSIC: return DT_FILTER_DEV_CLASSIC;
    case WPAD_DEV_FUTURE: return DT_FILTER_DEV_FUTURE;
    case WPAD_DEV_NOT_SUPPORTED: return DT_FILTER_DEV_NOT_SUPPORTED;
    case WPAD_DEV_BALANCE_CHECKER: return DT_FILTER_DEV_BALANCE_CHECKER;
    default: return DT_FILTER_DEV_ALL;
    }
}

bool RumbleAccumulator::Update() {
    const int32_t d = Desired();
    const bool was = mMotorOn;
    if (d > kRumbleOn && !mMotorOn) {
        mMotorOn = true;
    } else if (d < kRumbleOff && mMotorOn) {
        mMotorOn = false;
    } else {
        mAccumulator += d;
        if (mAccumulator > kRumbleOn) {
            mAccumulator = 0;
            mMotorOn = true;
        } else {
            mMotorOn = false;
        }
    }
    return mMotorOn != was;
}

cPadDevice::~cPadDevice() = default;

void cPadDevice::ResetActuators() {
    for (int i = 0; i < NumActuators(); ++i) SetActuator(i, 0.0f);
}

int cPadDevice::Construct(cPadDevice** slots, int count) {
    KPADReset();
    WPADSetConnectCallback(kBoardChannel, ConnectCallback);
    const int remotes = std::min(count, kMaxPads);
    for (int i = 0; i < remotes; ++i) slots[i] = new cNWiiPadDevice(i);
    if (count > kMaxPads) {
        PADInit();
        for (int i = kMaxPads; i < count; ++i) slots[i] = new cNGCPadDevice(i - kMaxPads);
    }
    return count;
}

void MapDeadZone_Circle(float& x, float& y, float inner, float outer) {
    const float m = std::sqrt(x * x + y * y);
    if (m < inner) {
        x = y = 0;
        return;
    }
    const float length = m < outer ? (m - inner) / (outer - inner) : 1.0f;
    x = x / m * length;
    y = y / m * length;
}

// ---- Remote channels ----

cNWiiPadDevice::cNWiiPadDevice(int channel) : mId(channel) {
    mAccelerometerBuffer.mBuffer = mAccelerometerStorage;
    mAccelerometerBuffer.mSize = kAccelerometerSamples;
    SetDefaultPlayRadiusAndSensitivity();
}

void cNWiiPadDevice::SetDefaultPlayRadiusAndSensitivity() {
    KPADSetPosParam(mId, 0.0f, 1.0f);
    KPADSetHoriParam(mId, 0.1f, 1.0f);
    KPADSetDistParam(mId, 0.0f, 1.0f);
    KPADSetAccParam(mId, 0.0f, 1.0f);
    KPADSetBtnRepeat(mId, 0.0f, 0.0f);
}

bool cNWiiPadDevice::IsActive() const {
    const int8_t err = mInputValues[0].wpad_err;
    return !(err <= WPAD_ERR_NO_CONTROLLER && err >= WPAD_ERR_INVALID);
}

void cNWiiPadDevice::SetActuator(int index, float strength) {
    if (index == 0) mRumble.SetDesired(strength);
}

void cNWiiPadDevice::UpdateActuators() {
    if (mRumble.Update()) WPADControlMotor(mId, mRumble.MotorOn() ? WPAD_MOTOR_RUMBLE : WPAD_MOTOR_STOP);
}

int cNWiiPadDevice::SampleButtons(float* buttons, int max, uint8_t devType) {
    const int n = std::max(0, KPADRead(mId, mInputValues, KPAD_MAX_READ_BUFS));
    const int used = std::min(n, kAccelerometerSamples);
    for (int i = 0; i < used; ++i) {
        KPADVec3D& a = mInputValues[i].acc;
        a.x = std::clamp(a.x, -kAccLimit, kAccLimit);
        a.y = std::clamp(a.y, -kAccLimit, kAccLimit);
        a.z = std::clamp(a.z, -kAccLimit, kAccLimit);
        mAccelerometerStorage[i] = {a.x, a.y, a.z};
    }
    mAccelerometerBuffer.mUsed = uint32_t(used);
    mNbValidInputBuffer = used;

    ButtonWriter put{buttons, max};
    put(61, -1.0f);
    if (devType == WPAD_DEV_NOT_FOUND) {
        if (mId == kBoardChannel) mBalanceBoardCalibrated = false;
        return 0;
    }
    if (n > 0 && IsActive()) mLastInputValues = mInputValues[0];
    const KPADStatus working = mLastInputValues;

    int count = 0;
    switch (devType) {
    case WPAD_DEV_FREESTYLE: count = SampleRemote(buttons, max, working, true); break;
    case WPAD_DEV_CORE:
    case WPAD_DEV_CLASSIC:
    case WPAD_DEV_FUTURE:
    case WPAD_DEV_NOT_SUPPORTED: count = SampleRemote(buttons, max, working, false); break;
    case WPAD_DEV_BALANCE_CHECKER: count = SampleBalanceBoard(buttons, max); break;
    default: break;
    }
    mLastInputValues = mInputValues[n > 0 ? n - 1 : 0];
    return count;
}

int cNWiiPadDevice::SampleRemote(float* buttons, int max, const KPADStatus& s, bool nunchuk) {
    ButtonWriter put{buttons, max};
    auto bit = [&](uint32_t mask) { return (s.hold & mask) ? 1.0f : 0.0f; };
    put(0, bit(WPAD_BUTTON_A));
    put(1, bit(WPAD_BUTTON_B));
    put(2, bit(WPAD_BUTTON_1));
    put(3, bit(WPAD_BUTTON_2));
    put(4, nunchuk ? bit(WPAD_BUTTON_C) : 0.0f);
    put(5, nunchuk ? bit(WPAD_BUTTON_Z) : 0.0f);
    put(6, bit(WPAD_BUTTON_MINUS));
    put(7, bit(WPAD_BUTTON_HOME));
    put(8, bit(WPAD_BUTTON_PLUS));
    put(9, bit(WPAD_BUTTON_LEFT));
    put(10, bit(WPAD_BUTTON_RIGHT));
    put(11, bit(WPAD_BUTTON_DOWN));
    put(12, bit(WPAD_BUTTON_UP));
    put(13, s.acc.x);
    put(14, s.acc.y);
    put(15, s.acc.z);
    put(16, s.acc_value);
    put(17, s.acc_speed);
    put(18, Clamp01(s.acc.x));
    put(19, Clamp01(-s.acc.x));
    put(20, Clamp01(-s.acc.z));
    put(21, Clamp01(s.acc.z));
    const bool pointerValid = s.dpd_valid_fg == 1 || s.dpd_valid_fg == 2;
    if (pointerValid) {
        mDPDPositionSamples[mNextDPDPositionSample][0] = s.pos.x;
        mDPDPositionSamples[mNextDPDPositionSample][1] = s.pos.y;
        mNextDPDPositionSample = (mNextDPDPositionSample + 1) % 8;
        float sx = 0, sy = 0;
        for (const auto& p : mDPDPositionSamples) {
            sx += p[0];
            sy += p[1];
        }
        put(22, sx / 8);
        put(23, sy / 8);
        put(24, s.vec.x);
        put(25, s.vec.y);
        put(26, s.speed);
        put(27, s.horizon.x);
        put(28, s.horizon.y);
        put(29, s.hori_vec.x);
        put(30, s.hori_vec.y);
        put(31, s.hori_speed);
    }
    put(32, pointerValid ? float(s.dpd_valid_fg) : -1.0f);
    put(33, s.dist);
    put(34, s.dist_vec);
    put(35, s.dist_speed);
    if (!nunchuk) {
        const float idle[13] = {0, -1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 13; ++i) put(36 + i, idle[i]);
        return 36;
    }
    const KPADFreestyleStatus& fs = s.ex_status.fs;
    put(36, fs.acc.x);
    put(37, fs.acc.y);
    put(38, fs.acc.z);
    put(39, fs.acc_value);
    put(40, fs.acc_speed);
    put(41, Clamp01(fs.acc.x));
    put(42, Clamp01(-fs.acc.x));
    put(43, Clamp01(-fs.acc.z));
    put(44, Clamp01(fs.acc.z));
    float sx = fs.stick.x, sy = fs.stick.y;
    MapDeadZone_Circle(sx, sy, 0.1f, 0.9f);
    put(45, Clamp01(sx));
    put(46, Clamp01(-sx));
    put(47, Clamp01(sy));
    put(48, Clamp01(-sy));
    return 62;
}

int cNWiiPadDevice::SampleBalanceBoard(float* buttons, int max) {
    ButtonWriter put{buttons, max};
    WPADBLStatus status{};
    WPADRead(kBoardChannel, &status);
    // A board that was there before the connect callback was set, or whose type that callback
    // could not see yet, has had no calibration set up: it is set up at its first sample.
    if (WBCGetCalibrationStatus() == WBC_CALIBRATION_NONE) WBCSetupCalibration();
    double weights[4] = {0, 0, 0, 0};
    const int32_t read = WBCRead(&status, weights, 4);
    mBalanceBoardHasLoad = read == 1;

    if (!mBalanceBoardCalibrated && mZeroPointCalibrationTimer == 0) {
        WPADControlBLC(kBoardChannel, WPAD_BLC_UPDATE_TEMP, nullptr);
        WPADRead(kBoardChannel, &status);
        if (status.temp != 127 && status.temp != -128) {
            const int64_t now = OSGetTime();
            if (!mCalibrationCounterStarted) {
                mCalibrationCounterStarted = true;
                mCalibrationStartTime = now;
            } else if (OSTicksToMilliseconds(now - mCalibrationStartTime) >= kTemperatureWaitMs) {
                mCalibrationCounterStarted = false;
                mCalibrationStartTime = 0;
                std::fill(std::begin(mZeroPointValues), std::end(mZeroPointValues), 0.0);
                mZeroPointCalibrationTimer = kZeroPointSamples;
            }
        }
    }

    for (int i = 0; i < 8; ++i) put(i, 0.0f);
    if (mZeroPointCalibrationTimer > 0) {
        if (mBalanceBoardHasLoad) {
            std::fill(std::begin(mZeroPointValues), std::end(mZeroPointValues), 0.0);
            mZeroPointCalibrationTimer = kZeroPointSamples;
        } else {
            for (int i = 0; i < 4; ++i) mZeroPointValues[i] += status.press[i];
            if (--mZeroPointCalibrationTimer == 0) {
                for (double& v : mZeroPointValues) v /= kZeroPointSamples;
                WBCSetZEROPoint(mZeroPointValues, 4);
                mBalanceBoardCalibrated = true;
            }
        }
        return 8;
    }
    if (WBCGetCalibrationStatus() != WBC_CALIBRATION_DONE || read < 0) return 8;
    float w[4];
    for (int i = 0; i < 4; ++i) w[i] = float(std::max(weights[i], 0.0));
    const float t = w[0] + w[1] + w[2] + w[3];
    for (int i = 0; i < 4; ++i) put(i, w[i]);
    // An empty board has no balance: 0 rather than a division by zero.
    auto share = [t](float part) { return t > 0 ? part / t : 0.0f; };
    put(4, share(w[0] + w[2]));
    put(5, share(w[1] + w[3]));
    put(6, share(w[2] + w[3]));
    put(7, share(w[0] + w[1]));
    return 8;
}

// ---- GameCube ports ----

cNGCPadDevice::cNGCPadDevice(int port) : mId(port) {}

bool cNGCPadDevice::IsActive() const {
    const int8_t err = mInputValues[mId].err;
    return err != PAD_ERR_NO_CONTROLLER && err != PAD_ERR_NOT_READY && err != PAD_ERR_TRANSFER;
}

void cNGCPadDevice::SetActuator(int index, float strength) {
    if (index == 0) mRumble.SetDesired(strength);
}

void cNGCPadDevice::UpdateActuators() {
    if (mRumble.Update()) PADControlMotor(mId, mRumble.MotorOn() ? PAD_MOTOR_RUMBLE : PAD_MOTOR_STOP);
}

int cNGCPadDevice::SampleButtons(float* buttons, int max, uint8_t) {
    mRumbleMotorsSupport = PADRead(mInputValues);
    UpdateActuators();
    ++mNbTicks;
    const PADStatus& fresh = mInputValues[mId];
    if (fresh.err == PAD_ERR_NO_CONTROLLER) mReconnectTicks = uint32_t(mReconnectTicksMax);
    if (mReconnectTicks != 0) {
        --mReconnectTicks;
        return 0;
    }
    PADStatus s = mLastInputValues;
    if (fresh.err == PAD_ERR_NONE && IsActive()) s = fresh;

    ButtonWriter put{buttons, max};
    auto bit = [&](uint16_t mask) { return (s.button & mask) ? 1.0f : 0.0f; };
    const uint16_t bits[12] = {PAD_BUTTON_LEFT, PAD_BUTTON_RIGHT, PAD_BUTTON_DOWN, PAD_BUTTON_UP,
                               PAD_BUTTON_A,    PAD_BUTTON_B,     PAD_BUTTON_X,    PAD_BUTTON_Y,
                               PAD_TRIGGER_Z,   PAD_TRIGGER_R,    PAD_TRIGGER_L,   PAD_BUTTON_START};
    for (int i = 0; i < 12; ++i) put(i, bit(bits[i]));
    auto stick = [&](int first, int8_t bx, int8_t by) {
        float x = bx / 128.0f, y = by / 128.0f;
        const float m = std::sqrt(x * x + y * y);
        if (m < 0.001f) {
            x = y = 0;
        } else {
            const float k = std::clamp((m - 0.25f) / (0.95f - 0.25f), 0.0f, 1.0f) / m;
            x *= k;
            y *= k;
        }
        put(first, Max0(-x));
        put(first + 1, Max0(x));
        put(first + 2, Max0(y));
        put(first + 3, Max0(-y));
    };
    stick(12, s.stickX, s.stickY);
    stick(16, s.substickX, s.substickY);
    put(20, bit(PAD_TRIGGER_Z));
    put(21, s.triggerRight / 255.0f);
    put(22, s.triggerLeft / 255.0f);
    if (fresh.err == PAD_ERR_NONE) mLastInputValues = fresh;
    return 36;
}

}  // namespace Vyk::Input
