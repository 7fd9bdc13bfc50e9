#pragma once
// The controller layer's shared state (internal to platform/pad).

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/os/OSAlarm.h"
#include "platform/pad/ControllerScript.h"
#include "platform/pad/KPAD.h"
#include "platform/pad/PadHost.h"
#include "platform/pad/WPAD.h"

namespace platform::pad::detail {

struct Smoothing {
    float playRadius = 0;
    float sensitivity = 1;
};

struct Remote {
    // What the controller is doing (from the script).
    bool connected = false;
    uint32_t devType = WPAD_DEV_CORE;
    int8_t error = WPAD_ERR_NONE;
    uint32_t hold = 0;
    KPADVec3D acc{0, 0, 0};
    std::deque<KPADVec3D> accQueue;  // scripted samples still to come, one per report
    KPADVec3D nunchukAcc{0, 0, 0};
    std::deque<KPADVec3D> nunchukAccQueue;
    KPADVec2D stick{0, 0};
    bool pointerOn = false;
    KPADVec2D pointer{0, 0};
    float dist = 1;
    KPADVec2D horizon{1, 0};
    float weights[4] = {0, 0, 0, 0};
    int8_t temperature = 25;
    uint8_t battery = 4;

    // What the library has set up.
    uint32_t format = WPAD_FMT_CORE_ACC_DPD;
    uint32_t dpdMode = WPAD_DPD_OFF;
    bool kpadDpd = true;  // KPADEnableDPD/KPADDisableDPD, kept across connections
    bool sensorsAwake = false;  // a board answers with its temperature once told to measure
    WPADConnectCallback connectCallback = nullptr;
    WPADExtensionCallback extensionCallback = nullptr;
    int64_t extensionDueSample = -1;  // the report at which the extension is identified
    uint32_t extensionDueType = 0;

    // KPAD's samples and the history they are worked out from.
    std::array<KPADStatus, KPAD_MAX_READ_BUFS>* ring = nullptr;
    uint32_t ringHead = 0;  // next slot written
    uint32_t unread = 0;
    uint32_t lostTrig = 0, lostRelease = 0;  // edges of samples overwritten before being read
    uint32_t prevHold = 0;
    uint32_t holdSamples = 0;  // reports since the held set last changed
    bool fresh = true;         // no history yet: the next values are taken as they are
    KPADVec3D kAcc{0, 0, 0};
    float prevAccValue = 0;
    float prevNunchukAccValue = 0;
    KPADVec2D kPos{0, 0}, kHorizon{1, 0};
    float kDist = 1;
    bool prevPointerValid = false;
    Smoothing posParam, horiParam, distParam, accParam;
    float repeatDelay = 0, repeatPulse = 0;
    WPADBLStatus raw{};  // newest raw report
    std::array<WPADBLStatus, KPAD_MAX_READ_BUFS> rawHistory{};  // raw report n at n % size
};

struct GameCube {
    bool connected = false;
    uint16_t button = 0;
    int8_t stickX = 0, stickY = 0, substickX = 0, substickY = 0;
    uint8_t triggerLeft = 0, triggerRight = 0;
    int8_t error = 0;
};

struct State {
    std::mutex mutex;  // guards everything below
    uint32_t generation = 0;  // bumped by Reset, so callbacks raised before it are dropped
    ControllerScript script;
    std::array<size_t, kScriptChannels> nextEvent{};
    bool haveStart = false;
    OSTime start = 0;
    int64_t lastSample = 0;
    int32_t libraryState = WPAD_STATE_DISABLED;
    bool sampling = false;
    OSAlarm alarm{};
    WPADAllocFunc alloc = nullptr;
    WPADFreeFunc free = nullptr;
    void* workarea = nullptr;
    void* ringBlock = nullptr;  // from `alloc` when one was registered
    std::array<std::array<KPADStatus, KPAD_MAX_READ_BUFS>, WPAD_MAX_CONTROLLERS> staticRings{};
    std::array<Remote, WPAD_MAX_CONTROLLERS> remotes;
    std::array<GameCube, 4> pads;
    bool padInitialised = false;
    int32_t wbcStatus = 0;
    int64_t wbcDueSample = 0;
    double zeroPoint[4] = {0, 0, 0, 0};
    std::vector<RecordedCommand> commands;
    // Live changes (a person at the desktop host) still to reach a report, per Remote channel.
    std::array<std::deque<ScriptEvent>, kRemoteChannels> live;
    // Per Remote channel, the reports that matter for whether a read has seen a live change.
    struct LiveSeen {
        int64_t read = 0;                  // the newest report a read has handed out
        std::array<int64_t, 16> button{};  // the report of each button's last live change
        int64_t stick = 0;                 // the report of the stick's last live change
        // Stick values waiting for a read to see the one before: at most a turn (the stick came
        // back from it) and the newest value.
        std::array<KPADVec2D, 2> stickWaiting{};
        size_t stickWaitingCount = 0;
        bool stickTurn = false;  // stickWaiting[0] is a turn
    };
    std::array<LiveSeen, kRemoteChannels> liveSeen{};
    uint32_t liveDropped = 0;
    std::array<bool, WPAD_MAX_CONTROLLERS> motorOn{};  // as the game last set each Remote's motor
};

State& S();

// Applies the script lines of `channel` whose time (from the start) has come.
template <typename Apply>
void ApplyDueLocked(State& s, int channel, OSTime sinceStart, Apply apply) {
    const std::vector<ScriptEvent>& events = s.script.events;
    size_t& i = s.nextEvent[size_t(channel)];
    while (i < events.size() && (events[i].channel != channel || events[i].time <= sinceStart)) {
        if (events[i].channel == channel) apply(events[i]);
        ++i;
    }
}

void RecordLocked(State& s, CommandKind kind, int32_t channel, uint32_t value);

}  // namespace platform::pad::detail
