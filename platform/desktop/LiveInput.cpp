#include "platform/desktop/LiveInput.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/pad/PadHost.h"
#include "platform/pad/WPAD.h"

namespace platform::desktop {

namespace {

using platform::pad::ScriptOp;

constexpr float kStickDeadZone = 0.15f;
constexpr float kRollDeadZone = 0.25f;
constexpr float kHalfAxisPress = 0.6f, kHalfAxisRelease = 0.3f;
constexpr float kRollDegrees = 60;  // a full roll tilts the Remote this far from level

// Past the dead zone, rescaled to reach 1 at the edge, and kept to hundredths so that a resting
// stick's noise does not send a change every event.
float Shaped(float value, float deadZone) {
    const float a = std::fabs(value);
    if (a <= deadZone) return 0;
    const float v = std::min(1.0f, (a - deadZone) / (1 - deadZone));
    return std::copysign(std::round(v * 100) / 100, value);
}

// A lean keeps the stick's own value, so the weight shares follow it; only a resting stick's
// noise is cut.
constexpr float kLeanDeadZone = 0.05f;
float Lean(float value) {
    if (!(std::fabs(value) > kLeanDeadZone)) return 0;
    return std::clamp(std::round(value * 100) / 100, -1.0f, 1.0f);
}

}  // namespace

LiveInput::LiveInput(Controls controls, GestureTable gestures, Emit emit, void* context)
    : mControls(std::move(controls)), mGestures(std::move(gestures)), mEmit(emit), mContext(context) {}

void LiveInput::Send(int channel, ScriptOp op, uint32_t value, std::vector<float> numbers) {
    mEmit(channel, op, value, numbers, mContext);
}

void LiveInput::Start() {
    Send(0, ScriptOp::Connect, WPAD_DEV_FREESTYLE);
    Send(0, ScriptOp::Acc, 0, {0, 0, 1});
}

void LiveInput::Press(int channel, uint32_t mask, bool down) {
    if (Waiting(channel)) return;
    ChannelState& c = mChannels[size_t(channel)];
    for (int bit = 0; bit < 16; ++bit) {
        if (!(mask & (1u << bit))) continue;
        uint8_t& count = c.buttonCount[size_t(bit)];
        if (down && count++ == 0) Send(channel, ScriptOp::Press, 1u << bit);
        if (!down && count > 0 && --count == 0) Send(channel, ScriptOp::Release, 1u << bit);
    }
}

void LiveInput::SendStick(int channel) {
    if (Waiting(channel)) return;
    ChannelState& c = mChannels[size_t(channel)];
    float v[2];
    for (int i = 0; i < 2; ++i) v[i] = std::clamp(c.keyStick[i] + c.padStick[i], -1.0f, 1.0f);
    if (v[0] == c.sentStick[0] && v[1] == c.sentStick[1]) return;
    c.sentStick[0] = v[0];
    c.sentStick[1] = v[1];
    Send(channel, ScriptOp::Stick, 0, {v[0], v[1]});
}

void LiveInput::SendRoll(int channel) {
    if (Waiting(channel)) return;
    ChannelState& c = mChannels[size_t(channel)];
    const float roll = std::clamp(c.keyRoll + c.padRoll, -1.0f, 1.0f);
    if (roll == c.sentRoll) return;
    c.sentRoll = roll;
    const float angle = roll * kRollDegrees * 3.14159265f / 180;
    Send(channel, ScriptOp::Acc, 0, {std::sin(angle), 0, std::cos(angle)});
}

void LiveInput::PlayGesture(int channel, int32_t gesture) {
    if (Waiting(channel)) return;
    if (gesture < 0 || size_t(gesture) >= mGestures.shapes.size()) return;
    std::vector<float> samples = GestureSamples(mGestures.shapes[size_t(gesture)]);
    // Back to the roll held now once the gesture is over.
    const float angle = mChannels[size_t(channel)].sentRoll * kRollDegrees * 3.14159265f / 180;
    samples.insert(samples.end(), {std::sin(angle), 0, std::cos(angle)});
    Send(channel, ScriptOp::Acc, 0, std::move(samples));
}

void LiveInput::SendBoard() {
    if (!mBoard.plugged || mBoard.real) return;
    const float x = std::clamp(mBoard.keyLean[0] + mBoard.padLean[0], -1.0f, 1.0f);
    const float y = std::clamp(mBoard.keyLean[1] + mBoard.padLean[1], -1.0f, 1.0f);
    const float total = mBoard.on ? std::clamp(mBoard.weight, 0.0f, kBoardMaxWeight) : 0.0f;
    const float right = (1 + x) / 2, front = (1 + y) / 2;
    const std::array<float, 4> w = {total * right * front, total * right * (1 - front), total * (1 - right) * front,
                                    total * (1 - right) * (1 - front)};
    if (w == mBoard.sent) return;
    mBoard.sent = w;
    Send(kBoardChannel, ScriptOp::Board, 0, {w[0], w[1], w[2], w[3]});
}

void LiveInput::PlugBoard(bool plugged) {
    if (plugged == mBoard.plugged) return;
    const bool remote = mPadPresent[size_t(kBoardChannel)];
    if (plugged) {
        // The Remote on channel 3 lets go of what it held before the board takes its place.
        if (remote) ReleaseHeld(kBoardChannel, false, true);
        mBoard.plugged = true;
        mBoard.on = false;  // a board comes empty, so the game can take its zero point
        mBoard.sent = {};
        mChannels[size_t(kBoardChannel)] = ChannelState{};
        Send(kBoardChannel, ScriptOp::Connect, WPAD_DEV_BALANCE_CHECKER);
        Send(kBoardChannel, ScriptOp::Board, 0, {0, 0, 0, 0});
        return;
    }
    // What the waiting Remote's pad pressed meanwhile reached nothing; it starts afresh.
    if (remote) ReleaseHeld(kBoardChannel, false, true);
    mBoard.plugged = false;
    mBoard.on = false;
    mBoard.sent = {};
    Send(kBoardChannel, ScriptOp::Disconnect);
    if (remote) {
        // The fourth controller's Remote was waiting: it has the channel back.
        mChannels[size_t(kBoardChannel)] = ChannelState{};
        Send(kBoardChannel, ScriptOp::Connect, WPAD_DEV_FREESTYLE);
        Send(kBoardChannel, ScriptOp::Acc, 0, {0, 0, 1});
    }
}

void LiveInput::Act(int channel, const Binding& b, bool on) {
    ChannelState& c = mChannels[size_t(channel)];
    const float push = on ? float(b.target.sign) : -float(b.target.sign);
    switch (b.target.kind) {
    case TargetKind::RemoteButton:
    case TargetKind::NunchukButton: Press(channel, b.target.button, on); break;
    case TargetKind::StickX:
        c.keyStick[0] += push;
        SendStick(channel);
        break;
    case TargetKind::StickY:
        c.keyStick[1] += push;
        SendStick(channel);
        break;
    case TargetKind::Roll:
        c.keyRoll += push;
        SendRoll(channel);
        break;
    case TargetKind::Gesture:
        if (on) PlayGesture(channel, b.target.gesture);
        break;
    case TargetKind::BoardPlug:
        if (on && !mBoard.real) PlugBoard(!mBoard.plugged);  // a real board is pulled by hand
        break;
    case TargetKind::BoardStep:
        if (on && mBoard.plugged) {
            mBoard.on = !mBoard.on;
            SendBoard();
        }
        break;
    case TargetKind::BoardLeanX:
        mBoard.keyLean[0] += push;
        SendBoard();
        break;
    case TargetKind::BoardLeanY:
        mBoard.keyLean[1] += push;
        SendBoard();
        break;
    case TargetKind::BoardWeight:
        if (on) {
            mBoard.weight = std::clamp(mBoard.weight + kBoardWeightStep * float(b.target.sign), 0.0f, kBoardMaxWeight);
            SendBoard();
        }
        break;
    }
}

void LiveInput::AxisValue(int channel, const Binding& b, float value) {
    ChannelState& c = mChannels[size_t(channel)];
    switch (b.target.kind) {
    case TargetKind::StickX:
        c.padStick[0] = Shaped(value, kStickDeadZone);
        SendStick(channel);
        break;
    case TargetKind::StickY:
        c.padStick[1] = -Shaped(value, kStickDeadZone);  // SDL's y grows downwards, the stick's up
        SendStick(channel);
        break;
    case TargetKind::Roll:
        c.padRoll = Shaped(value, kRollDeadZone);
        SendRoll(channel);
        break;
    case TargetKind::BoardLeanX:
        mBoard.padLean[0] = Lean(value);
        mBoard.leanPad = channel;
        SendBoard();
        break;
    case TargetKind::BoardLeanY:
        mBoard.padLean[1] = -Lean(value);  // the stick pushed up leans to the front
        mBoard.leanPad = channel;
        SendBoard();
        break;
    default: break;  // the parser binds axes to these only
    }
}

void LiveInput::Key(int32_t scancode, bool down) {
    const Source source{SourceKind::Key, scancode, 0};
    auto held = std::find_if(mHeld.begin(), mHeld.end(), [&](const HeldSource& h) { return h.pad < 0 && h.source == source; });
    if (down == (held != mHeld.end())) return;  // a key's repeats, or a release never pressed here
    if (down)
        mHeld.push_back({source, -1});
    else
        mHeld.erase(held);
    for (const Binding* b : mControls.Find(source)) Act(0, *b, down);
}

void LiveInput::MouseButton(int32_t button, bool down) {
    const Source source{SourceKind::Mouse, button, 0};
    auto held = std::find_if(mHeld.begin(), mHeld.end(), [&](const HeldSource& h) { return h.pad < 0 && h.source == source; });
    if (down == (held != mHeld.end())) return;
    if (down)
        mHeld.push_back({source, -1});
    else
        mHeld.erase(held);
    for (const Binding* b : mControls.Find(source)) Act(0, *b, down);
}

void LiveInput::MouseMove(bool inside, float x, float y) {
    if (inside) {
        mPointerOn = true;
        Send(0, ScriptOp::Pointer, 0, {x, y});
    } else if (mPointerOn) {
        mPointerOn = false;
        Send(0, ScriptOp::PointerOff);
    }
}

void LiveInput::PadButton(int pad, int32_t button, bool down) {
    if (pad < 0 || pad >= kLivePads) return;
    const Source source{SourceKind::PadButton, button, 0};
    auto held =
        std::find_if(mHeld.begin(), mHeld.end(), [&](const HeldSource& h) { return h.pad == pad && h.source == source; });
    if (down == (held != mHeld.end())) return;
    if (down)
        mHeld.push_back({source, pad});
    else
        mHeld.erase(held);
    for (const Binding* b : mControls.Find(source)) Act(pad, *b, down);
}

void LiveInput::PadAxis(int pad, int32_t axis, float value) {
    if (pad < 0 || pad >= kLivePads || axis < 0 || axis >= int32_t(mAxes[0].size())) return;
    mAxes[size_t(pad)][size_t(axis)] = value;
    for (const Binding* b : mControls.Find(Source{SourceKind::PadAxis, axis, 0})) AxisValue(pad, *b, value);
    for (int8_t sign : {int8_t(1), int8_t(-1)}) {
        const Source source{SourceKind::PadHalfAxis, axis, sign};
        auto held =
            std::find_if(mHeld.begin(), mHeld.end(), [&](const HeldSource& h) { return h.pad == pad && h.source == source; });
        const float along = value * float(sign);
        const bool wasOn = held != mHeld.end();
        const bool on = wasOn ? along > kHalfAxisRelease : along > kHalfAxisPress;
        if (on == wasOn) continue;
        if (on)
            mHeld.push_back({source, pad});
        else
            mHeld.erase(held);
        for (const Binding* b : mControls.Find(source)) Act(pad, *b, on);
    }
}

void LiveInput::PadAdded(int pad) {
    if (pad < 0 || pad >= kLivePads || mPadPresent[size_t(pad)]) return;
    mPadPresent[size_t(pad)] = true;
    if (pad > 0 && !Waiting(pad)) {
        Send(pad, ScriptOp::Connect, WPAD_DEV_FREESTYLE);
        Send(pad, ScriptOp::Acc, 0, {0, 0, 1});
    }
}

void LiveInput::ReleaseHeld(int channel, bool keyboard, bool pad) {
    for (size_t i = mHeld.size(); i-- > 0;) {
        const HeldSource h = mHeld[i];
        const int from = h.pad < 0 ? 0 : h.pad;
        if (from != channel || (h.pad < 0 ? !keyboard : !pad)) continue;
        mHeld.erase(mHeld.begin() + std::ptrdiff_t(i));
        for (const Binding* b : mControls.Find(h.source)) Act(from, *b, false);
    }
    ChannelState& c = mChannels[size_t(channel)];
    if (pad) {
        c.padStick[0] = c.padStick[1] = c.padRoll = 0;
        mAxes[size_t(channel)].fill(0);
        // A lean this pad's stick held goes back to the middle.
        if (mBoard.leanPad == channel) {
            mBoard.padLean[0] = mBoard.padLean[1] = 0;
            mBoard.leanPad = -1;
            SendBoard();
        }
    }
    if (keyboard) {
        // Whatever is left of the keys' push (none when every key was let go) goes too.
        c.keyStick[0] = c.keyStick[1] = c.keyRoll = 0;
        mBoard.keyLean[0] = mBoard.keyLean[1] = 0;
        SendBoard();
    }
    SendStick(channel);
    SendRoll(channel);
}

void LiveInput::PadRemoved(int pad) {
    if (pad < 0 || pad >= kLivePads || !mPadPresent[size_t(pad)]) return;
    mPadPresent[size_t(pad)] = false;
    ReleaseHeld(pad, false, true);
    mMotion[size_t(pad)].Reset();
    if (pad > 0 && !Waiting(pad)) {
        Send(pad, ScriptOp::Disconnect);
        mChannels[size_t(pad)] = ChannelState{};
    }
}

void LiveInput::Motion(int pad, uint64_t stampUs, float x, float y, float z) {
    if (pad < 0 || pad >= kLivePads) return;
    std::vector<float> reports = mMotion[size_t(pad)].Add(stampUs, x, y, z);
    if (reports.empty() || Waiting(pad)) return;
    Send(pad, ScriptOp::Acc, platform::pad::kAccStream, std::move(reports));
}

void LiveInput::DeviceMotion(int index, uint64_t stampUs, float x, float y, float z) {
    if (index < 0 || index >= kLivePads) return;
    std::vector<float> reports = mDeviceMotion[size_t(index)].Add(stampUs, x, y, z);
    if (reports.empty() || Waiting(index)) return;
    // Channel 0's Remote is always connected; the others once their pad is in.
    if (index > 0 && !mPadPresent[size_t(index)]) return;
    Send(index, ScriptOp::Acc, platform::pad::kAccStream, std::move(reports));
}

void LiveInput::DeviceMotionGone(int index) {
    if (index >= 0 && index < kLivePads) mDeviceMotion[size_t(index)].Reset();
}

void LiveInput::RealBoard(bool present) {
    if (present) {
        PlugBoard(true);
        mBoard.real = true;
    } else if (mBoard.real) {
        mBoard.real = false;
        PlugBoard(false);
    }
}

void LiveInput::RealBoardWeights(const float kg[4]) {
    if (!mBoard.plugged || !mBoard.real) return;
    Send(kBoardChannel, ScriptOp::Board, 0, {kg[0], kg[1], kg[2], kg[3]});
}

void LiveInput::FocusLost() {
    for (int channel = 0; channel < kLivePads; ++channel) ReleaseHeld(channel, channel == 0, true);
    if (mPointerOn) MouseMove(false, 0, 0);
}

uint32_t LiveInput::Held(int channel) const {
    if (channel < 0 || channel >= kLivePads) return 0;
    uint32_t mask = 0;
    for (int bit = 0; bit < 16; ++bit)
        if (mChannels[size_t(channel)].buttonCount[size_t(bit)]) mask |= 1u << bit;
    return mask;
}

}  // namespace platform::desktop
