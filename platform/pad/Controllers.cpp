// The Wii Remote side of the controller layer: channel state driven by the script, samples taken
// at the report rate by a periodic alarm, and the KPAD, WPAD and WBC calls over them.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/os/Host.h"
#include "platform/os/OSTime.h"
#include "platform/pad/ControllerState.h"
#include "platform/pad/KPAD.h"
#include "platform/pad/PadHost.h"
#include "platform/pad/WBC.h"
#include "platform/pad/WPAD.h"
#include "platform/vi/VIHost.h"

namespace platform::pad::detail {

State& S() {
    static State state;
    return state;
}

void RecordLocked(State& s, CommandKind kind, int32_t channel, uint32_t value) {
    s.commands.push_back({OSGetTime() - s.start, kind, channel, value});
}

}  // namespace platform::pad::detail

using namespace platform::pad;
using namespace platform::pad::detail;

namespace {

// Raw pressure of each board sensor with nothing on it, and board units per kilogram.
constexpr uint16_t kBoardZeroPressure[4] = {2000, 2100, 1950, 2050};
constexpr double kBoardUnitsPerKg = 100;

struct FormatInfo {
    bool valid, acc, dpd;
    uint32_t extension;  // the device type whose extension data the format carries; 0 none
};

constexpr FormatInfo kFormats[] = {
    {true, false, false, 0}, {true, true, false, 0}, {true, true, true, 0},
    {true, false, false, WPAD_DEV_FREESTYLE}, {true, true, false, WPAD_DEV_FREESTYLE}, {true, true, true, WPAD_DEV_FREESTYLE},
    {true, false, false, WPAD_DEV_CLASSIC}, {true, true, false, WPAD_DEV_CLASSIC}, {true, true, true, WPAD_DEV_CLASSIC},
    {false, false, false, 0}, {false, false, false, 0}, {false, false, false, 0},
    {true, false, false, WPAD_DEV_BALANCE_CHECKER},
};

FormatInfo Format(uint32_t format) { return format < std::size(kFormats) ? kFormats[format] : FormatInfo{}; }

uint32_t DefaultFormat(uint32_t devType) {
    switch (devType) {
    case WPAD_DEV_FREESTYLE: return WPAD_FMT_FREESTYLE_ACC_DPD;
    case WPAD_DEV_CLASSIC: return WPAD_FMT_CLASSIC_ACC_DPD;
    case WPAD_DEV_BALANCE_CHECKER: return WPAD_FMT_BALANCE_CHECKER;
    default: return WPAD_FMT_CORE_ACC_DPD;
    }
}

// The pointer mode KPADEnableDPD picks: the full mode when the report has room for it.
uint32_t DpdModeFor(uint32_t format) { return Format(format).extension ? WPAD_DPD_STANDARD : WPAD_DPD_EXTENDED; }

bool ValidChannel(int32_t chan) { return chan >= 0 && chan < WPAD_MAX_CONTROLLERS; }

// ---- Callbacks, raised as interrupts ----

enum class CallbackKind : uint8_t { Connect, Extension, Plain, Info };

struct PendingCallback {
    uint32_t generation;
    CallbackKind kind;
    int32_t chan;
    int32_t value;
    WPADCallback plain;
    WPADInfo* info;
};

void FillInfoLocked(const Remote& r, int32_t chan, WPADInfo* info) {
    *info = WPADInfo{};
    info->dpd = r.dpdMode != WPAD_DPD_OFF;
    info->attach = r.devType != WPAD_DEV_CORE && r.devType != WPAD_DEV_BALANCE_CHECKER;
    info->battery = r.battery;
    info->lowBat = r.battery <= 1;
    info->nearempty = r.battery == 0;
    info->led = uint8_t(1u << chan);
    info->protocol = 1;
    info->firmware = 1;
}

void DeliverCallback(void* ctx) {
    PendingCallback* p = static_cast<PendingCallback*>(ctx);
    PendingCallback c = *p;
    delete p;
    WPADConnectCallback connect = nullptr;
    WPADExtensionCallback extension = nullptr;
    int32_t result = c.value;
    {
        State& s = S();
        std::lock_guard<std::mutex> lk(s.mutex);
        if (c.generation != s.generation) return;
        Remote& r = s.remotes[size_t(c.chan)];
        if (c.kind == CallbackKind::Connect) connect = r.connectCallback;
        if (c.kind == CallbackKind::Extension) extension = r.extensionCallback;
        if (c.kind == CallbackKind::Info) {
            if (r.connected) FillInfoLocked(r, c.chan, c.info);
            else result = WPAD_ERR_NO_CONTROLLER;
        }
    }
    if (connect) connect(c.chan, result);
    if (extension) extension(c.chan, result);
    if (c.plain) c.plain(c.chan, result);
}

void RaiseLocked(State& s, CallbackKind kind, int32_t chan, int32_t value, WPADCallback plain = nullptr,
                 WPADInfo* info = nullptr) {
    platform::os::RaiseInterrupt(DeliverCallback, new PendingCallback{s.generation, kind, chan, value, plain, info});
}

// ---- Script replay ----

void StartStateLocked(State& s, bool scripted) {
    for (Remote& r : s.remotes) {
        auto* ring = r.ring;
        WPADConnectCallback connect = r.connectCallback;
        WPADExtensionCallback extension = r.extensionCallback;
        Smoothing pos = r.posParam, hori = r.horiParam, dist = r.distParam, acc = r.accParam;
        float delay = r.repeatDelay, pulse = r.repeatPulse;
        bool kpadDpd = r.kpadDpd;
        r = Remote{};
        r.ring = ring;
        r.connectCallback = connect;
        r.extensionCallback = extension;
        r.posParam = pos, r.horiParam = hori, r.distParam = dist, r.accParam = acc;
        r.repeatDelay = delay, r.repeatPulse = pulse;
        r.kpadDpd = kpadDpd;
        r.connected = !scripted;
        r.dpdMode = r.kpadDpd && r.connected ? DpdModeFor(r.format) : WPAD_DPD_OFF;
    }
    for (GameCube& g : s.pads) g = GameCube{.connected = !scripted};
    s.nextEvent.fill(0);
    s.wbcStatus = WBC_CALIBRATION_NONE;
    for (int i = 0; i < 4; ++i) s.zeroPoint[i] = kBoardZeroPressure[i];
}

void DisconnectLocked(State& s, int32_t chan) {
    Remote& r = s.remotes[size_t(chan)];
    if (!r.connected) return;
    r.connected = false;
    r.extensionDueSample = -1;
    r.dpdMode = WPAD_DPD_OFF;
    if (r.devType == WPAD_DEV_BALANCE_CHECKER) {
        s.wbcStatus = WBC_CALIBRATION_NONE;
        for (int i = 0; i < 4; ++i) s.zeroPoint[i] = kBoardZeroPressure[i];
    }
    RaiseLocked(s, CallbackKind::Connect, chan, WPAD_ERR_NO_CONTROLLER);
}

void ConnectLocked(State& s, int32_t chan, uint32_t devType, int64_t sample) {
    DisconnectLocked(s, chan);
    Remote& r = s.remotes[size_t(chan)];
    r.connected = true;
    r.devType = devType;
    r.format = DefaultFormat(devType);
    r.dpdMode = r.kpadDpd && devType != WPAD_DEV_BALANCE_CHECKER ? DpdModeFor(r.format) : WPAD_DPD_OFF;
    r.sensorsAwake = false;
    r.prevHold = 0;
    r.fresh = true;
    RaiseLocked(s, CallbackKind::Connect, chan, WPAD_ERR_NONE);
    // An extension (or the board) is identified one report after the connection.
    if (devType != WPAD_DEV_CORE) {
        r.extensionDueSample = sample + 1;
        r.extensionDueType = devType;
    }
}

void QueueTriples(std::deque<KPADVec3D>& queue, const std::vector<float>& n) {
    queue.clear();
    for (size_t i = 0; i + 2 < n.size(); i += 3) queue.push_back({n[i], n[i + 1], n[i + 2]});
}

void ApplyRemoteEventLocked(State& s, int32_t chan, const ScriptEvent& e, int64_t sample) {
    Remote& r = s.remotes[size_t(chan)];
    switch (e.op) {
    case ScriptOp::Connect: ConnectLocked(s, chan, e.value, sample); break;
    case ScriptOp::Disconnect: DisconnectLocked(s, chan); break;
    case ScriptOp::Extension:
        if (r.connected && r.devType != WPAD_DEV_BALANCE_CHECKER && r.devType != e.value) {
            r.devType = e.value;
            r.extensionDueSample = -1;
            RaiseLocked(s, CallbackKind::Extension, chan, int32_t(e.value));
        }
        break;
    case ScriptOp::Press: r.hold |= e.value; break;
    case ScriptOp::Release: r.hold &= ~e.value; break;
    case ScriptOp::Acc: QueueTriples(r.accQueue, e.numbers); break;
    case ScriptOp::NunchukAcc: QueueTriples(r.nunchukAccQueue, e.numbers); break;
    case ScriptOp::Stick: r.stick = {e.numbers[0], e.numbers[1]}; break;
    case ScriptOp::Pointer:
        r.pointerOn = true;
        r.pointer = {e.numbers[0], e.numbers[1]};
        if (e.numbers.size() > 2) r.dist = e.numbers[2];
        break;
    case ScriptOp::PointerOff: r.pointerOn = false; break;
    case ScriptOp::Horizon: r.horizon = {e.numbers[0], e.numbers[1]}; break;
    case ScriptOp::Board:
        for (int i = 0; i < 4; ++i) r.weights[i] = e.numbers[size_t(i)];
        break;
    case ScriptOp::Temperature: r.temperature = int8_t(int32_t(e.value)); break;
    case ScriptOp::Battery: r.battery = uint8_t(e.value); break;
    case ScriptOp::Error: r.error = int8_t(int32_t(e.value)); break;
    case ScriptOp::CStick:
    case ScriptOp::Triggers: break;  // GameCube only; the parser never puts them on a Remote channel
    }
}

// ---- Sampling ----

float Length(KPADVec2D v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float Length(KPADVec3D v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Moves `value` towards `target`: nothing within the play radius, else `sensitivity` of the part
// beyond it. A full step lands exactly on the target so unsmoothed values pass through unchanged.
float StepFactor(const Smoothing& p, float distance) {
    if (distance <= p.playRadius) return 0;
    return (1 - p.playRadius / distance) * p.sensitivity;
}
void Smooth(const Smoothing& p, KPADVec2D& value, KPADVec2D target) {
    float f = StepFactor(p, Length(KPADVec2D{target.x - value.x, target.y - value.y}));
    if (f >= 1) value = target;
    else value = {value.x + (target.x - value.x) * f, value.y + (target.y - value.y) * f};
}
void Smooth(const Smoothing& p, KPADVec3D& value, KPADVec3D target) {
    float f = StepFactor(p, Length(KPADVec3D{target.x - value.x, target.y - value.y, target.z - value.z}));
    if (f >= 1) value = target;
    else value = {value.x + (target.x - value.x) * f, value.y + (target.y - value.y) * f, value.z + (target.z - value.z) * f};
}
void Smooth(const Smoothing& p, float& value, float target) {
    float f = StepFactor(p, std::fabs(target - value));
    value = f >= 1 ? target : value + (target - value) * f;
}

int16_t AccCounts(float g) { return int16_t(std::lround(g * WPAD_ACC_COUNTS_PER_G)); }  // scripts keep |g| <= 10

// Held buttons repeat in `trig` after the delay, then every pulse (times in reports).
bool RepeatDue(const Remote& r, uint32_t hold) {
    if (r.repeatDelay <= 0 || hold == 0) return false;
    int64_t delay = std::max<int64_t>(1, std::llround(r.repeatDelay * 200));
    int64_t pulse = std::max<int64_t>(1, std::llround(r.repeatPulse * 200));
    int64_t n = r.holdSamples;
    if (n < delay) return false;
    return r.repeatPulse <= 0 ? n == delay : (n - delay) % pulse == 0;
}

void PushLocked(Remote& r, const KPADStatus& sample) {
    KPADStatus& slot = (*r.ring)[r.ringHead];
    if (r.unread == KPAD_MAX_READ_BUFS) {
        r.lostTrig |= slot.trig;
        r.lostRelease |= slot.release;
    } else {
        ++r.unread;
    }
    slot = sample;
    r.ringHead = (r.ringHead + 1) % KPAD_MAX_READ_BUFS;
}

// Whether the stick moving from `from` to `to` only goes further the way it is pushed, on both
// axes (from the middle, any way is further).
bool PushesFurther(KPADVec2D from, KPADVec2D to) {
    const auto further = [](float f, float t) { return f == 0 || (f > 0 ? t >= f : t <= f); };
    return further(from.x, to.x) && further(from.y, to.y);
}

void SetLiveStick(State::LiveSeen& seen, Remote& r, KPADVec2D v, int64_t sample) {
    if (r.stick.x != v.x || r.stick.y != v.y) seen.stick = sample;
    r.stick = v;
}

// A live stick value. Pushed further it goes at once; coming back while no read has seen the push,
// it waits. Of the values that wait only a turn and the newest stay, so a tap shows for one read
// and the way back lags by a read or two at most, never by a backlog.
void OfferLiveStick(State::LiveSeen& seen, Remote& r, KPADVec2D v, int64_t sample) {
    std::array<KPADVec2D, 2>& w = seen.stickWaiting;
    switch (seen.stickWaitingCount) {
    case 0:
        if (seen.stick > seen.read && !PushesFurther(r.stick, v)) {
            w[0] = v;
            seen.stickWaitingCount = 1;
            seen.stickTurn = false;
        } else {
            SetLiveStick(seen, r, v, sample);
        }
        break;
    case 1:
        if (PushesFurther(w[0], v)) {
            w[0] = v;  // out again: the stick turns there
            seen.stickTurn = true;
        } else if (seen.stickTurn) {
            w[1] = v;
            seen.stickWaitingCount = 2;
        } else {
            w[0] = v;  // still on its way back
        }
        break;
    default:
        if (PushesFurther(w[0], v)) {
            w[0] = v;  // beyond the turn: that is the turn now
            seen.stickWaitingCount = 1;
        } else {
            w[1] = v;
        }
        break;
    }
}

// The live events that reach this report. The game reads a channel once a frame, or much less
// often when it runs slowly, and takes the newest report's buttons and stick, so a button change
// that would undo one no read has handed out yet waits, and so does every later change of the
// same button: a key that went down since the last read is held in the next even if it is up
// again, and let go in the one after. The stick waits the same way (OfferLiveStick). Everything
// else goes on in order.
void ApplyLiveLocked(State& s, int32_t chan, int64_t sample) {
    if (chan >= kRemoteChannels) return;
    std::deque<ScriptEvent>& queue = s.live[size_t(chan)];
    State::LiveSeen& seen = s.liveSeen[size_t(chan)];
    Remote& r = s.remotes[size_t(chan)];
    if (seen.stickWaitingCount > 0 && seen.stick <= seen.read) {
        SetLiveStick(seen, r, seen.stickWaiting[0], sample);
        seen.stickWaiting[0] = seen.stickWaiting[1];
        seen.stickWaitingCount -= 1;
        seen.stickTurn = false;
    }
    if (queue.empty()) return;
    std::deque<ScriptEvent> waiting;
    uint32_t waitingButtons = 0;
    for (ScriptEvent& e : queue) {
        if (e.op == ScriptOp::Press || e.op == ScriptOp::Release) {
            const uint32_t changes = (e.op == ScriptOp::Press ? ~r.hold : r.hold) & e.value & 0xFFFFu;
            bool unseen = false;
            for (int bit = 0; bit < 16; ++bit)
                if ((changes >> bit & 1) && seen.button[size_t(bit)] > seen.read) unseen = true;
            if (unseen || (e.value & waitingButtons)) {
                waitingButtons |= e.value;
                // A release and a press again of a button may wait; a further change undoes the
                // last of them, so taps between two reads count as one and never build a backlog.
                size_t same = 0, last = 0;
                for (size_t i = 0; i < waiting.size(); ++i)
                    if ((waiting[i].op == ScriptOp::Press || waiting[i].op == ScriptOp::Release) &&
                        (waiting[i].value & e.value)) {
                        ++same;
                        last = i;
                    }
                if (same >= 2 && waiting[last].value == e.value && waiting[last].op != e.op)
                    waiting.erase(waiting.begin() + std::ptrdiff_t(last));
                else
                    waiting.push_back(std::move(e));
                continue;
            }
            for (int bit = 0; bit < 16; ++bit)
                if (changes >> bit & 1) seen.button[size_t(bit)] = sample;
            ApplyRemoteEventLocked(s, chan, e, sample);
        } else if (e.op == ScriptOp::Stick) {
            OfferLiveStick(seen, r, {e.numbers[0], e.numbers[1]}, sample);
        } else if (e.op == ScriptOp::Acc) {
            // Live samples follow those still playing (a gesture), rather than cutting them off.
            std::deque<KPADVec3D>& acc = r.accQueue;
            for (size_t i = 0; i + 2 < e.numbers.size() && acc.size() < kLiveAccSamples; i += 3)
                acc.push_back({e.numbers[i], e.numbers[i + 1], e.numbers[i + 2]});
            if (e.value == kAccStream)
                while (acc.size() > kLiveStreamSamples) acc.pop_front();
        } else {
            if (e.op == ScriptOp::Connect || e.op == ScriptOp::Disconnect) {
                // A controller pulled or plugged in holds nothing: what waited to be read goes.
                std::erase_if(waiting, [](const ScriptEvent& w) {
                    return w.op == ScriptOp::Press || w.op == ScriptOp::Release;
                });
                waitingButtons = 0;
                r.hold = 0;
                r.stick = {0, 0};
                const int64_t read = seen.read;
                seen = State::LiveSeen{};
                seen.read = read;
            }
            ApplyRemoteEventLocked(s, chan, e, sample);
        }
    }
    queue = std::move(waiting);
}

// A read of channel `chan` has handed out the reports up to `report`.
void SeenLocked(State& s, int32_t chan, int64_t report) {
    if (chan < kRemoteChannels) s.liveSeen[size_t(chan)].read = std::max(s.liveSeen[size_t(chan)].read, report);
}

void SampleRemoteLocked(State& s, int32_t chan, int64_t sample) {
    Remote& r = s.remotes[size_t(chan)];
    ApplyDueLocked(s, chan, sample * kSamplePeriod,
                   [&](const ScriptEvent& e) { ApplyRemoteEventLocked(s, chan, e, sample); });
    ApplyLiveLocked(s, chan, sample);
    if (r.extensionDueSample == sample) {
        r.extensionDueSample = -1;
        RaiseLocked(s, CallbackKind::Extension, chan, int32_t(r.extensionDueType));
    }
    if (!r.accQueue.empty()) {
        r.acc = r.accQueue.front();
        r.accQueue.pop_front();
    }
    if (!r.nunchukAccQueue.empty()) {
        r.nunchukAcc = r.nunchukAccQueue.front();
        r.nunchukAccQueue.pop_front();
    }

    KPADStatus k{};
    WPADBLStatus raw{};
    if (!r.connected) {
        k.dev_type = raw.dev = uint8_t(WPAD_DEV_NOT_FOUND);
        k.wpad_err = raw.err = WPAD_ERR_NO_CONTROLLER;
        r.prevHold = 0;
        r.holdSamples = 0;
        r.raw = raw;
        r.rawHistory[size_t(sample % KPAD_MAX_READ_BUFS)] = raw;
        if (r.ring) PushLocked(r, k);
        return;
    }
    const FormatInfo format = Format(r.format);
    const bool board = r.devType == WPAD_DEV_BALANCE_CHECKER;
    const bool nunchuk = r.devType == WPAD_DEV_FREESTYLE;
    uint32_t hold = r.hold & (board ? WPAD_BUTTON_A : nunchuk ? 0xFFFFu : 0xFFFFu & ~(WPAD_BUTTON_Z | WPAD_BUTTON_C));
    r.holdSamples = hold == r.prevHold ? r.holdSamples + 1 : 0;
    k.hold = hold;
    k.trig = hold & ~r.prevHold;
    k.release = r.prevHold & ~hold;
    if (RepeatDue(r, hold)) k.trig |= hold;
    r.prevHold = hold;

    if (format.acc && !board) {
        if (r.fresh) r.kAcc = r.acc;
        else Smooth(r.accParam, r.kAcc, r.acc);
        k.acc = r.kAcc;
        k.acc_value = Length(k.acc);
        k.acc_speed = r.fresh ? 0 : k.acc_value - r.prevAccValue;
        r.prevAccValue = k.acc_value;
    }
    bool pointerValid = format.dpd && !board && r.dpdMode != WPAD_DPD_OFF && r.pointerOn;
    if (pointerValid) {
        KPADVec2D oldPos = r.kPos, oldHorizon = r.kHorizon;
        float oldDist = r.kDist;
        if (r.fresh || !r.prevPointerValid) {
            r.kPos = r.pointer;
            r.kHorizon = r.horizon;
            r.kDist = r.dist;
        } else {
            Smooth(r.posParam, r.kPos, r.pointer);
            Smooth(r.horiParam, r.kHorizon, r.horizon);
            Smooth(r.distParam, r.kDist, r.dist);
        }
        if (r.prevPointerValid) {
            k.vec = {r.kPos.x - oldPos.x, r.kPos.y - oldPos.y};
            k.hori_vec = {r.kHorizon.x - oldHorizon.x, r.kHorizon.y - oldHorizon.y};
            k.dist_vec = r.kDist - oldDist;
        }
        k.speed = Length(k.vec);
        k.hori_speed = Length(k.hori_vec);
        k.dist_speed = std::fabs(k.dist_vec);
        k.dpd_valid_fg = 2;
    }
    // Without the pointer the last position stays, as it does on the console.
    k.pos = r.kPos;
    k.horizon = r.kHorizon;
    k.dist = r.kDist;
    r.prevPointerValid = pointerValid;

    k.dev_type = uint8_t(r.devType);
    k.wpad_err = r.error;
    k.data_format = uint8_t(r.format);
    if (nunchuk && format.extension == WPAD_DEV_FREESTYLE) {
        KPADFreestyleStatus& fs = k.ex_status.fs;
        fs.stick = r.stick;
        fs.acc = r.nunchukAcc;
        fs.acc_value = Length(fs.acc);
        fs.acc_speed = r.fresh ? 0 : fs.acc_value - r.prevNunchukAccValue;
        r.prevNunchukAccValue = fs.acc_value;
    }
    r.fresh = false;

    raw.button = uint16_t(hold);
    if (format.acc && !board) {
        raw.accX = AccCounts(k.acc.x);
        raw.accY = AccCounts(k.acc.y);
        raw.accZ = AccCounts(k.acc.z);
    }
    raw.dev = k.dev_type;
    raw.err = k.wpad_err;
    if (board && format.extension == WPAD_DEV_BALANCE_CHECKER) {
        for (int i = 0; i < 4; ++i)
            raw.press[i] = uint16_t(std::min<long>(65535, kBoardZeroPressure[i] + std::lround(r.weights[i] * kBoardUnitsPerKg)));
        raw.temp = r.sensorsAwake ? r.temperature : int8_t(127);
    }
    raw.battery = r.battery;
    r.raw = raw;
    r.rawHistory[size_t(sample % KPAD_MAX_READ_BUFS)] = raw;
    if (r.ring) PushLocked(r, k);
}

void SampleAllLocked(State& s, int64_t sample) {
    for (int32_t chan = 0; chan < WPAD_MAX_CONTROLLERS; ++chan) SampleRemoteLocked(s, chan, sample);
    if (s.wbcStatus == WBC_CALIBRATION_BUSY && sample >= s.wbcDueSample) s.wbcStatus = WBC_CALIBRATION_DONE;
    s.lastSample = sample;
}

// Takes every report due by `time` that is not taken yet, up to a buffer's worth: a late alarm
// (real clock) catches up on the reports it missed, and a read takes a report due at its own
// instant itself, so which of the alarm and the reader runs first at that instant changes nothing.
void CatchUpLocked(State& s, OSTime time) {
    if (!s.sampling || time < s.start) return;
    int64_t due = (time - s.start) / kSamplePeriod;
    int64_t first = std::max(s.lastSample + 1, due - int64_t(KPAD_MAX_READ_BUFS) + 1);
    for (int64_t n = first; n <= due; ++n) SampleAllLocked(s, n);
    if (due > s.lastSample) s.lastSample = due;
}

void SampleAlarm(OSAlarm*, OSContext*) {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    CatchUpLocked(s, OSGetTime());
}

// The instant a read answers. A thread answering an event (the game's poll, woken by its timer)
// reads as of the latest video retrace due by that event, so the reports it sees depend neither
// on how late the host runs it nor on where its timer falls within the video frame; any other
// reader reads as of now. Taken before the state's lock: the video's state is under the
// interrupt lock, which comes first.
OSTime ReadInstant() {
    const OSTime now = OSGetTime();
    OSTime event = 0;
    if (!platform::os::AnsweredEventTime(&event) || event > now) return now;
    OSTime retrace = 0;
    return platform::vi::LatestRetraceDueBy(event, &retrace) ? retrace : event;
}

int64_t ReportDueBy(const State& s, OSTime instant) {
    return instant < s.start ? -1 : (instant - s.start) / kSamplePeriod;
}

// How many of the reports taken are newer than `instant` and stay for a later read; none for a
// reader whose instant is older than the whole buffer (it reads everything).
int64_t ReportsAfterLocked(const State& s, OSTime instant) {
    const int64_t newer = s.lastSample - ReportDueBy(s, instant);
    return newer > 0 && newer < int64_t(KPAD_MAX_READ_BUFS) ? newer : 0;
}

void StartSamplingLocked(State& s) {
    if (!s.haveStart) {
        s.start = OSGetTime();
        s.haveStart = true;
    }
    s.lastSample = std::max<int64_t>(0, (OSGetTime() - s.start) / kSamplePeriod);
    s.sampling = true;
    OSCreateAlarm(&s.alarm);
    OSSetPeriodicAlarm(&s.alarm, s.start + (s.lastSample + 1) * kSamplePeriod, kSamplePeriod, SampleAlarm);
}

void InstallLocked(State& s, ControllerScript script, bool scripted) {
    s.script = std::move(script);
    for (auto& queue : s.live) queue.clear();
    s.liveSeen = {};
    StartStateLocked(s, scripted);
    s.start = OSGetTime();
    s.haveStart = true;
    s.lastSample = 0;
    for (Remote& r : s.remotes) {
        r.unread = 0;
        r.lostTrig = r.lostRelease = 0;
    }
    if (s.sampling) {
        OSCancelAlarm(&s.alarm);
        StartSamplingLocked(s);
    }
}

// Apart from the state's lock, so that a sink may call back into the layer; held through a call,
// so that once the sink is taken away no call is still running.
std::mutex sMotorSinkLock;
MotorSink sMotorSink = nullptr;
void* sMotorContext = nullptr;

Remote* ConnectedRemote(State& s, int32_t chan) {
    if (!ValidChannel(chan)) return nullptr;
    Remote& r = s.remotes[size_t(chan)];
    return r.connected ? &r : nullptr;
}

}  // namespace

// ---- Host side ----

namespace platform::pad {

void UseScript(ControllerScript script) {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    InstallLocked(s, std::move(script), true);
}

void UseLiveSource() {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    InstallLocked(s, ControllerScript{}, true);
}

bool QueueLiveEvent(int channel, ScriptOp op, uint32_t value, std::vector<float> numbers) {
    if (channel < 0 || channel >= kRemoteChannels) return false;
    // The parser's shapes: what ApplyRemoteEventLocked reads must be there.
    if ((op == ScriptOp::Stick || op == ScriptOp::Horizon) && numbers.size() < 2) return false;
    if (op == ScriptOp::Pointer && numbers.size() < 2) return false;
    if (op == ScriptOp::Board && numbers.size() < 4) return false;
    if (op == ScriptOp::CStick || op == ScriptOp::Triggers) return false;
    // A board measures 0 to 300 kg a sensor, whatever a device reader makes of its counts.
    if (op == ScriptOp::Board)
        for (size_t i = 0; i < 4; ++i) numbers[i] = numbers[i] > 0 ? std::min(numbers[i], 300.0f) : 0.0f;
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    std::deque<ScriptEvent>& queue = s.live[size_t(channel)];
    // A sensor's samples join those still waiting, of which the newest few stay: however long the
    // reports stall, a stream holds one place in the queue.
    const bool stream = op == ScriptOp::Acc && value == kAccStream;
    if (stream) numbers.resize(numbers.size() - numbers.size() % 3);
    if (stream && !queue.empty() && queue.back().op == ScriptOp::Acc && queue.back().value == kAccStream) {
        std::vector<float>& waiting = queue.back().numbers;
        waiting.insert(waiting.end(), numbers.begin(), numbers.end());
        const size_t keep = kLiveStreamSamples * 3;
        if (waiting.size() > keep) waiting.erase(waiting.begin(), waiting.end() - std::ptrdiff_t(keep));
        return true;
    }
    if (queue.size() >= kLiveQueueCapacity) {
        ++s.liveDropped;
        return false;
    }
    queue.push_back(ScriptEvent{0, uint8_t(channel), op, value, std::move(numbers), 0});
    return true;
}

size_t PendingLiveEvents(int channel) {
    if (channel < 0 || channel >= kRemoteChannels) return 0;
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    return s.live[size_t(channel)].size();
}

void UseIdleControllers() {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    InstallLocked(s, ControllerScript{}, false);
}

void Reset() {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    if (s.sampling) OSCancelAlarm(&s.alarm);
    s.sampling = false;
    if (s.ringBlock && s.free) s.free(s.ringBlock);
    s.ringBlock = nullptr;
    ++s.generation;
    for (Remote& r : s.remotes) r = Remote{};
    for (auto& queue : s.live) queue.clear();
    s.liveSeen = {};
    s.script = ControllerScript{};
    StartStateLocked(s, false);
    s.haveStart = false;
    s.start = 0;
    s.lastSample = 0;
    s.libraryState = WPAD_STATE_DISABLED;
    s.alloc = nullptr;
    s.free = nullptr;
    s.workarea = nullptr;
    s.padInitialised = false;
    s.commands.clear();
    s.motorOn.fill(false);
}

void SetMotorSink(MotorSink sink, void* context) {
    std::lock_guard<std::mutex> lk(sMotorSinkLock);
    sMotorSink = sink;
    sMotorContext = context;
}

OSTime ScriptStart() {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    return s.start;
}

std::vector<RecordedCommand> RecordedCommands() {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    return s.commands;
}

}  // namespace platform::pad

// ---- KPAD ----

void KPADInit() {
    OSTime video = 0;
    const bool videoRuns = platform::vi::RetraceOrigin(&video);
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    if (s.sampling) return;
    // A script installed before the video started (the executable installs it before the boot)
    // counts from the video's start, so its frame f is retrace f and its reports fall on the same
    // instants in every run, whatever the host took to get the video going.
    if (videoRuns && s.haveStart && video >= s.start) {
        s.start = video;
        s.lastSample = 0;
    }
    if (!s.ringBlock && s.alloc) s.ringBlock = s.alloc(uint32_t(sizeof(s.staticRings)));
    auto* rings = s.ringBlock ? new (s.ringBlock) decltype(s.staticRings)() : &s.staticRings;
    for (int32_t chan = 0; chan < WPAD_MAX_CONTROLLERS; ++chan) s.remotes[size_t(chan)].ring = &(*rings)[size_t(chan)];
    s.libraryState = WPAD_STATE_SETUP;
    StartSamplingLocked(s);
}

void KPADReset() {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    for (Remote& r : s.remotes) {
        r.unread = 0;
        r.lostTrig = r.lostRelease = 0;
        r.fresh = true;
        r.prevPointerValid = false;
    }
}

int32_t KPADRead(int32_t chan, KPADStatus* samples, uint32_t length) {
    if (!ValidChannel(chan) || !samples || length == 0) return 0;
    const OSTime instant = ReadInstant();
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    CatchUpLocked(s, instant);
    Remote& r = s.remotes[size_t(chan)];
    if (!r.ring) return 0;
    const uint32_t held = std::min(r.unread, uint32_t(ReportsAfterLocked(s, instant)));
    const uint32_t readable = r.unread - held;
    if (readable == 0) return 0;
    // Ring slot of the i-th readable report, newest first.
    const auto slot = [&](uint32_t i) -> KPADStatus& {
        return (*r.ring)[(r.ringHead + 2 * KPAD_MAX_READ_BUFS - 1 - held - i) % KPAD_MAX_READ_BUFS];
    };
    uint32_t n = std::min(readable, length);
    for (uint32_t i = 0; i < n; ++i) samples[i] = slot(i);
    KPADStatus& oldest = samples[n - 1];
    for (uint32_t i = n; i < readable; ++i) {
        oldest.trig |= slot(i).trig;
        oldest.release |= slot(i).release;
    }
    oldest.trig |= r.lostTrig;
    oldest.release |= r.lostRelease;
    SeenLocked(s, chan, s.lastSample - int64_t(held));
    r.unread = held;
    r.lostTrig = r.lostRelease = 0;
    return int32_t(n);
}

namespace {
void SetParam(int32_t chan, Smoothing Remote::*param, float playRadius, float sensitivity) {
    if (!ValidChannel(chan)) return;
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    s.remotes[size_t(chan)].*param = {std::fmax(0.f, playRadius), std::fmax(0.f, std::fmin(1.f, sensitivity))};
}
}  // namespace

void KPADSetPosParam(int32_t chan, float r, float sens) { SetParam(chan, &Remote::posParam, r, sens); }
void KPADSetHoriParam(int32_t chan, float r, float sens) { SetParam(chan, &Remote::horiParam, r, sens); }
void KPADSetDistParam(int32_t chan, float r, float sens) { SetParam(chan, &Remote::distParam, r, sens); }
void KPADSetAccParam(int32_t chan, float r, float sens) { SetParam(chan, &Remote::accParam, r, sens); }

void KPADSetBtnRepeat(int32_t chan, float delaySec, float pulseSec) {
    if (!ValidChannel(chan)) return;
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    s.remotes[size_t(chan)].repeatDelay = std::fmax(0.f, delaySec);
    s.remotes[size_t(chan)].repeatPulse = std::fmax(0.f, pulseSec);
}

namespace {
void SetKpadDpd(int32_t chan, bool on) {
    if (!ValidChannel(chan)) return;
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    Remote& r = s.remotes[size_t(chan)];
    r.kpadDpd = on;
    if (!r.connected) return;
    uint32_t mode = on && r.devType != WPAD_DEV_BALANCE_CHECKER ? DpdModeFor(r.format) : WPAD_DPD_OFF;
    if (mode != r.dpdMode) RecordLocked(s, CommandKind::Dpd, chan, mode);
    r.dpdMode = mode;
}
}  // namespace

void KPADEnableDPD(int32_t chan) { SetKpadDpd(chan, true); }
void KPADDisableDPD(int32_t chan) { SetKpadDpd(chan, false); }

// ---- WPAD ----

void WPADRegisterAllocator(WPADAllocFunc alloc, WPADFreeFunc free) {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    s.alloc = alloc;
    s.free = free;
}

void WPADRegisterBLCWorkarea(void* workarea) {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    s.workarea = workarea;
}

int32_t WPADGetStatus() {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    return s.libraryState;
}

int32_t WPADProbe(int32_t chan, uint32_t* devType) {
    if (!ValidChannel(chan)) return WPAD_ERR_INVALID;
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    const Remote& r = s.remotes[size_t(chan)];
    if (s.libraryState != WPAD_STATE_SETUP || !r.connected) return WPAD_ERR_NO_CONTROLLER;
    if (r.error != WPAD_ERR_NONE) return r.error;
    if (devType) *devType = r.devType;
    return WPAD_ERR_NONE;
}

WPADConnectCallback WPADSetConnectCallback(int32_t chan, WPADConnectCallback callback) {
    if (!ValidChannel(chan)) return nullptr;
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    WPADConnectCallback previous = s.remotes[size_t(chan)].connectCallback;
    s.remotes[size_t(chan)].connectCallback = callback;
    return previous;
}

WPADExtensionCallback WPADSetExtensionCallback(int32_t chan, WPADExtensionCallback callback) {
    if (!ValidChannel(chan)) return nullptr;
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    WPADExtensionCallback previous = s.remotes[size_t(chan)].extensionCallback;
    s.remotes[size_t(chan)].extensionCallback = callback;
    return previous;
}

int32_t WPADDisconnect(int32_t chan) {
    if (!ValidChannel(chan)) return WPAD_ERR_INVALID;
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    RecordLocked(s, CommandKind::Disconnect, chan, 0);
    if (!s.remotes[size_t(chan)].connected) return WPAD_ERR_NO_CONTROLLER;
    DisconnectLocked(s, chan);
    return WPAD_ERR_NONE;
}

int32_t WPADGetInfoAsync(int32_t chan, WPADInfo* info, WPADCallback callback) {
    if (!info) return WPAD_ERR_INVALID;
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    if (!ConnectedRemote(s, chan)) return WPAD_ERR_NO_CONTROLLER;
    RaiseLocked(s, CallbackKind::Info, chan, WPAD_ERR_NONE, callback, info);
    return WPAD_ERR_NONE;
}

void WPADRead(int32_t chan, void* status) {
    if (!status) return;
    const OSTime instant = ReadInstant();
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    CatchUpLocked(s, instant);
    if (!ValidChannel(chan)) return;
    const Remote& r = s.remotes[size_t(chan)];
    const int64_t shown = s.lastSample - ReportsAfterLocked(s, instant);
    WPADBLStatus raw = shown == s.lastSample || shown < 1 ? r.raw : r.rawHistory[size_t(shown % KPAD_MAX_READ_BUFS)];
    if (shown >= 1) SeenLocked(s, chan, shown);
    if (s.libraryState != WPAD_STATE_SETUP || !r.connected) {
        raw = WPADBLStatus{};
        raw.dev = uint8_t(WPAD_DEV_NOT_FOUND);
        raw.err = WPAD_ERR_NO_CONTROLLER;
    }
    // The caller's record matches the data format: only the board format has the pressures.
    if (r.connected && r.format == WPAD_FMT_BALANCE_CHECKER) std::memcpy(status, &raw, sizeof(WPADBLStatus));
    else std::memcpy(status, &raw, sizeof(WPADStatus));
}

int32_t WPADControlDpd(int32_t chan, uint32_t mode, WPADCallback callback) {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    Remote* r = ConnectedRemote(s, chan);
    if (!r) return WPAD_ERR_NO_CONTROLLER;
    if (mode != WPAD_DPD_OFF && mode != WPAD_DPD_STANDARD && mode != WPAD_DPD_EXTENDED) return WPAD_ERR_INVALID;
    r->dpdMode = mode;
    RecordLocked(s, CommandKind::Dpd, chan, mode);
    if (callback) RaiseLocked(s, CallbackKind::Plain, chan, WPAD_ERR_NONE, callback);
    return WPAD_ERR_NONE;
}

int32_t WPADSetDataFormat(int32_t chan, uint32_t format) {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    Remote* r = ConnectedRemote(s, chan);
    if (!r) return WPAD_ERR_NO_CONTROLLER;
    if (!Format(format).valid) return WPAD_ERR_INVALID;
    r->format = format;
    RecordLocked(s, CommandKind::DataFormat, chan, format);
    return WPAD_ERR_NONE;
}

uint32_t WPADGetDataFormat(int32_t chan) {
    if (!ValidChannel(chan)) return WPAD_FMT_CORE;
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    return s.remotes[size_t(chan)].format;
}

void WPADControlMotor(int32_t chan, uint32_t command) {
    if (!ValidChannel(chan)) return;
    State& s = S();
    bool changed = false;
    const bool on = command == WPAD_MOTOR_RUMBLE;
    {
        std::lock_guard<std::mutex> lk(s.mutex);
        RecordLocked(s, CommandKind::RemoteMotor, chan, command);
        changed = s.motorOn[size_t(chan)] != on;
        s.motorOn[size_t(chan)] = on;
    }
    if (!changed) return;
    std::lock_guard<std::mutex> lk(sMotorSinkLock);
    if (sMotorSink) sMotorSink(chan, on, sMotorContext);
}

int32_t WPADControlBLC(int32_t chan, uint8_t command, WPADCallback callback) {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    Remote* r = ConnectedRemote(s, chan);
    if (!r || r->devType != WPAD_DEV_BALANCE_CHECKER) return WPAD_ERR_NO_CONTROLLER;
    r->sensorsAwake = true;
    RecordLocked(s, CommandKind::Blc, chan, command);
    if (callback) RaiseLocked(s, CallbackKind::Plain, chan, WPAD_ERR_NONE, callback);
    return WPAD_ERR_NONE;
}

// ---- WBC ----

int32_t WBCSetupCalibration() {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    for (const Remote& r : s.remotes)
        if (r.connected && r.devType == WPAD_DEV_BALANCE_CHECKER) {
            s.wbcStatus = WBC_CALIBRATION_BUSY;
            s.wbcDueSample = s.lastSample + 1;
            return 0;
        }
    s.wbcStatus = WBC_CALIBRATION_NONE;
    return WPAD_ERR_NO_CONTROLLER;
}

int32_t WBCGetCalibrationStatus() {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    return s.wbcStatus;
}

int32_t WBCRead(const WPADBLStatus* status, double* weights, int32_t count) {
    if (!status || !weights || count <= 0) return -1;
    count = std::min(count, 4);
    for (int32_t i = 0; i < count; ++i) weights[i] = 0;
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    if (s.wbcStatus != WBC_CALIBRATION_DONE || status->dev != WPAD_DEV_BALANCE_CHECKER || status->err != WPAD_ERR_NONE)
        return -1;
    double total = 0;
    for (int32_t i = 0; i < 4; ++i) {
        double w = (double(status->press[i]) - s.zeroPoint[i]) / kBoardUnitsPerKg;
        if (i < count) weights[i] = w;
        total += w;
    }
    return total > WBC_LOAD_THRESHOLD_KG ? 1 : 0;
}

int32_t WBCSetZEROPoint(const double* zeroPressures, int32_t count) {
    if (!zeroPressures || count != 4) return -1;
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    if (s.wbcStatus != WBC_CALIBRATION_DONE) return -1;
    for (int i = 0; i < 4; ++i) s.zeroPoint[i] = zeroPressures[i];
    return 0;
}
