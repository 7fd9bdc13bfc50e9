#pragma once
// The Wii Remote library's low layer: channels, probing, connection and extension callbacks,
// status requests, raw reads, pointer and data-format control, rumble and the Balance Board's
// commands. Channels are 0 to 3. Callbacks run as interrupts (on the platform's interrupt thread,
// holding the interrupt lock).

#include <cstdint>

inline constexpr int32_t WPAD_MAX_CONTROLLERS = 4;

// Device types, as WPADProbe and every status record report them.
inline constexpr uint32_t WPAD_DEV_CORE = 0;             // Remote alone
inline constexpr uint32_t WPAD_DEV_FREESTYLE = 1;        // Remote with Nunchuk
inline constexpr uint32_t WPAD_DEV_CLASSIC = 2;          // Remote with Classic Controller
inline constexpr uint32_t WPAD_DEV_BALANCE_CHECKER = 3;  // Balance Board
inline constexpr uint32_t WPAD_DEV_FUTURE = 251;         // an extension newer than the library
inline constexpr uint32_t WPAD_DEV_NOT_SUPPORTED = 252;  // an extension the library cannot read
inline constexpr uint32_t WPAD_DEV_NOT_FOUND = 253;      // nothing on the channel
inline constexpr uint32_t WPAD_DEV_UNKNOWN = 255;        // an extension still being identified

// Results and record error codes.
inline constexpr int32_t WPAD_ERR_NONE = 0;
inline constexpr int32_t WPAD_ERR_NO_CONTROLLER = -1;
inline constexpr int32_t WPAD_ERR_BUSY = -2;
inline constexpr int32_t WPAD_ERR_TRANSFER = -3;
inline constexpr int32_t WPAD_ERR_INVALID = -4;

// Library states (WPADGetStatus).
inline constexpr int32_t WPAD_STATE_DISABLED = 0;
inline constexpr int32_t WPAD_STATE_ENABLING = 1;
inline constexpr int32_t WPAD_STATE_SETUP = 3;  // ready: controllers can be read

// Held-button bits of the Remote and its Nunchuk.
inline constexpr uint32_t WPAD_BUTTON_LEFT = 0x0001;
inline constexpr uint32_t WPAD_BUTTON_RIGHT = 0x0002;
inline constexpr uint32_t WPAD_BUTTON_DOWN = 0x0004;
inline constexpr uint32_t WPAD_BUTTON_UP = 0x0008;
inline constexpr uint32_t WPAD_BUTTON_PLUS = 0x0010;
inline constexpr uint32_t WPAD_BUTTON_2 = 0x0100;
inline constexpr uint32_t WPAD_BUTTON_1 = 0x0200;
inline constexpr uint32_t WPAD_BUTTON_B = 0x0400;
inline constexpr uint32_t WPAD_BUTTON_A = 0x0800;
inline constexpr uint32_t WPAD_BUTTON_MINUS = 0x1000;
inline constexpr uint32_t WPAD_BUTTON_Z = 0x2000;  // Nunchuk
inline constexpr uint32_t WPAD_BUTTON_C = 0x4000;  // Nunchuk
inline constexpr uint32_t WPAD_BUTTON_HOME = 0x8000;

// Data formats (WPADSetDataFormat): what each report carries.
inline constexpr uint32_t WPAD_FMT_CORE = 0;                 // buttons
inline constexpr uint32_t WPAD_FMT_CORE_ACC = 1;             // + acceleration
inline constexpr uint32_t WPAD_FMT_CORE_ACC_DPD = 2;         // + pointer
inline constexpr uint32_t WPAD_FMT_FREESTYLE = 3;            // Nunchuk formats
inline constexpr uint32_t WPAD_FMT_FREESTYLE_ACC = 4;
inline constexpr uint32_t WPAD_FMT_FREESTYLE_ACC_DPD = 5;
inline constexpr uint32_t WPAD_FMT_CLASSIC = 6;              // Classic Controller formats
inline constexpr uint32_t WPAD_FMT_CLASSIC_ACC = 7;
inline constexpr uint32_t WPAD_FMT_CLASSIC_ACC_DPD = 8;
inline constexpr uint32_t WPAD_FMT_BALANCE_CHECKER = 12;     // Balance Board pressures

// Pointer (DPD) modes (WPADControlDpd).
inline constexpr uint32_t WPAD_DPD_OFF = 0;
inline constexpr uint32_t WPAD_DPD_STANDARD = 1;
inline constexpr uint32_t WPAD_DPD_EXTENDED = 3;

// Rumble motor commands (WPADControlMotor).
inline constexpr uint32_t WPAD_MOTOR_STOP = 0;
inline constexpr uint32_t WPAD_MOTOR_RUMBLE = 1;

// Balance Board commands (WPADControlBLC).
inline constexpr uint8_t WPAD_BLC_UPDATE_TEMP = 0x00;  // measure the temperature again
inline constexpr uint8_t WPAD_BLC_ENABLE = 0xAA;       // wake the board's sensors

using WPADAllocFunc = void* (*)(uint32_t size);
using WPADFreeFunc = int32_t (*)(void* block);
using WPADCallback = void (*)(int32_t chan, int32_t result);
using WPADConnectCallback = void (*)(int32_t chan, int32_t result);  // result 0 connected, -1 gone
using WPADExtensionCallback = void (*)(int32_t chan, int32_t devType);

// What a status request returns.
struct WPADInfo {
    bool dpd;          // pointer on
    bool speaker;      // speaker on
    bool attach;       // an extension is plugged in
    bool lowBat;       // battery level 1 or less
    bool nearempty;    // battery level 0
    uint8_t battery;   // 0 (empty) to 4 (full)
    uint8_t led;       // lit player lamps, bit n for lamp n
    uint8_t protocol;
    uint8_t firmware;
};

// A raw report of the Remote (WPADRead with the core formats). Acceleration in counts of
// WPAD_ACC_COUNTS_PER_G, 0 at rest on that axis.
inline constexpr int32_t WPAD_ACC_COUNTS_PER_G = 100;
struct WPADStatus {
    uint16_t button;
    int16_t accX, accY, accZ;
    uint8_t dev;
    int8_t err;
};

// A raw report of the Balance Board (WPADRead with WPAD_FMT_BALANCE_CHECKER): the four sensors'
// pressures in board units, the temperature byte (127 or -128 while not measured) and the battery.
struct WPADBLStatus {
    uint16_t button;
    int16_t accX, accY, accZ;
    uint8_t dev;
    int8_t err;
    uint16_t press[4];
    int8_t temp;
    uint8_t battery;
};

void WPADRegisterAllocator(WPADAllocFunc alloc, WPADFreeFunc free);  // where the library takes its memory
// Scratch for the library's start-up, which the caller frees once WPADGetStatus reports ready.
// This library needs none and never touches it.
void WPADRegisterBLCWorkarea(void* workarea);
int32_t WPADGetStatus();  // a WPAD_STATE_ value

// 0 and the device type when a controller is on the channel, else an error (type untouched).
int32_t WPADProbe(int32_t chan, uint32_t* devType);
WPADConnectCallback WPADSetConnectCallback(int32_t chan, WPADConnectCallback callback);      // returns the previous one
WPADExtensionCallback WPADSetExtensionCallback(int32_t chan, WPADExtensionCallback callback);  // returns the previous one
int32_t WPADDisconnect(int32_t chan);  // drops the controller; its connect callback hears -1

// Fills `info` and calls `callback` (chan, 0) as an interrupt; -1 at once without a controller.
int32_t WPADGetInfoAsync(int32_t chan, WPADInfo* info, WPADCallback callback);
// Copies the newest raw report: a WPADStatus, or a WPADBLStatus for a board.
void WPADRead(int32_t chan, void* status);

int32_t WPADControlDpd(int32_t chan, uint32_t mode, WPADCallback callback);
int32_t WPADSetDataFormat(int32_t chan, uint32_t format);  // WPAD_ERR_INVALID for an unknown format
uint32_t WPADGetDataFormat(int32_t chan);
void WPADControlMotor(int32_t chan, uint32_t command);
int32_t WPADControlBLC(int32_t chan, uint8_t command, WPADCallback callback);
