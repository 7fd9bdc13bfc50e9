#pragma once
// What a person does at the desktop, turned into changes of the Remote channels through the
// controls: channel 0's Remote with Nunchuk takes the keyboard, the mouse and the first game
// controller; controllers 1 to 3 drive channels 1 to 3. A Balance Board, stood in for by bound
// inputs, takes channel 3 while it is plugged in; a fourth controller's Remote waits behind it and
// connects again when the board is pulled. Nothing here calls SDL; the desktop host feeds it SDL's
// events on its own thread, and the changes go to the pad layer's live queue.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/desktop/Controls.h"
#include "platform/desktop/EventDevices.h"
#include "platform/desktop/Motion.h"
#include "platform/pad/ControllerScript.h"

namespace platform::desktop {

inline constexpr int kLivePads = 4;  // controller slots: slot n drives channel n
inline constexpr int kBoardChannel = 3;

class LiveInput {
public:
    // Where the changes go: the pad layer's QueueLiveEvent, or a test's record.
    using Emit = void (*)(int channel, platform::pad::ScriptOp op, uint32_t value, const std::vector<float>& numbers,
                          void* context);

    LiveInput(Controls controls, GestureTable gestures, Emit emit, void* context);

    // Channel 0's Remote with Nunchuk connects, level (1 g along z), the pointer off.
    void Start();

    void Key(int32_t scancode, bool down);
    void MouseButton(int32_t button, bool down);
    // The mouse over the picture at (x, y), -1..1 from the top left to the bottom right; off the
    // picture the pointer is off.
    void MouseMove(bool inside, float x, float y);
    void PadButton(int pad, int32_t button, bool down);
    void PadAxis(int pad, int32_t axis, float value);  // -1..1, SDL's sense (y down)
    // A controller plugged into slot `pad`; slots 1-3 connect their channel's Remote with Nunchuk
    // (slot 3's waits while the board holds channel 3).
    void PadAdded(int pad);
    // Pulled: what it held is released; the Remote of slots 1-3 is disconnected.
    void PadRemoved(int pad);
    // A sample of pad `pad`'s accelerometer, in the Remote's axes and g, stamped in microseconds
    // of the sensor's clock: its channel's Remote gets one acceleration a report from them.
    void Motion(int pad, uint64_t stampUs, float x, float y, float z);
    // An accelerometer the kernel presents (the `index`th found) drives that channel's Remote the
    // same way; gone, its resampling starts afresh.
    void DeviceMotion(int index, uint64_t stampUs, float x, float y, float z);
    void DeviceMotionGone(int index);
    // A board the kernel presents takes channel 3 as the stand-in does, with its own weights,
    // and gives it back when it vanishes.
    void RealBoard(bool present);
    void RealBoardWeights(const float kg[4]);
    // The window lost the keyboard: every held key and mouse button is released, the keyboard's
    // share of the stick and the roll go back to rest.
    void FocusLost();

    // The Remote buttons held on a channel (tests).
    uint32_t Held(int channel) const;
    bool BoardPlugged() const { return mBoard.plugged; }
    // The four sensor weights last sent (front right, rear right, front left, rear left).
    std::array<float, 4> BoardWeights() const { return mBoard.sent; }

private:
    struct ChannelState {
        std::array<uint8_t, 16> buttonCount{};  // sources holding each button bit
        float keyStick[2] = {0, 0};             // keys' and buttons' push on the stick
        float padStick[2] = {0, 0};             // an axis's
        float keyRoll = 0, padRoll = 0;
        float sentStick[2] = {0, 0};
        float sentRoll = 0;
    };

    // `on` true when the source starts acting, false when it stops; `amount` an axis's value.
    void Act(int channel, const Binding& b, bool on);
    void AxisValue(int channel, const Binding& b, float value);
    void Press(int channel, uint32_t mask, bool down);
    void SendStick(int channel);
    void SendRoll(int channel);
    void ReleaseHeld(int channel, bool keyboard, bool pad);
    void PlayGesture(int channel, int32_t gesture);
    // Channel 3's Remote while the board holds the channel: it hears nothing.
    bool Waiting(int channel) const { return channel == kBoardChannel && mBoard.plugged; }
    void PlugBoard(bool plugged);
    void SendBoard();

    void Send(int channel, platform::pad::ScriptOp op, uint32_t value = 0, std::vector<float> numbers = {});

    Controls mControls;
    GestureTable mGestures;
    Emit mEmit;
    void* mContext;
    std::array<ChannelState, kLivePads> mChannels{};
    // What is held now, by source, so a release or a focus loss lets go of exactly that.
    struct HeldSource {
        Source source;
        int pad;  // -1 keyboard or mouse
    };
    std::vector<HeldSource> mHeld;
    std::array<std::array<float, 6>, kLivePads> mAxes{};
    std::array<bool, kLivePads> mPadPresent{};
    std::array<MotionResampler, kLivePads> mMotion{}, mDeviceMotion{};
    struct BoardState {
        bool plugged = false;
        bool on = false;  // someone stands on it
        bool real = false;  // a board the kernel presents: its weights, not the stand-in's
        float weight = kBoardDefaultWeight;
        float keyLean[2] = {0, 0}, padLean[2] = {0, 0};
        int leanPad = -1;  // the pad whose axis leans it
        std::array<float, 4> sent{};
    } mBoard;
    bool mPointerOn = false;
};

// The kernel's event devices handed to a live input; `echo` hears "desktop board added" and
// "desktop board removed", and `problem` each device that cannot be opened, once.
class LiveDeviceListener final : public EventDevices::Listener {
public:
    using Say = void (*)(const char* line, void* context);
    LiveDeviceListener(LiveInput& live, Say echo, Say problem, void* context)
        : mLive(live), mEcho(echo), mProblem(problem), mContext(context) {}
    void BoardPresent(bool present) override {
        mLive.RealBoard(present);
        if (mEcho) mEcho(present ? "desktop board added" : "desktop board removed", mContext);
    }
    void BoardWeights(const float kg[4]) override { mLive.RealBoardWeights(kg); }
    void Acceleration(int index, uint64_t stampUs, const float g[3]) override {
        mLive.DeviceMotion(index, stampUs, g[0], g[1], g[2]);
    }
    void AccelerometerGone(int index) override { mLive.DeviceMotionGone(index); }
    void Problem(const std::string& text) override {
        if (mProblem) mProblem(text.c_str(), mContext);
    }

private:
    LiveInput& mLive;
    Say mEcho, mProblem;
    void* mContext;
};

}  // namespace platform::desktop
