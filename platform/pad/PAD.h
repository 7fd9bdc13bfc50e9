#pragma once
// The GameCube controller ports 0 to 3.

#include <cstdint>

inline constexpr int32_t PAD_MAX_CONTROLLERS = 4;

inline constexpr uint16_t PAD_BUTTON_LEFT = 0x0001;
inline constexpr uint16_t PAD_BUTTON_RIGHT = 0x0002;
inline constexpr uint16_t PAD_BUTTON_DOWN = 0x0004;
inline constexpr uint16_t PAD_BUTTON_UP = 0x0008;
inline constexpr uint16_t PAD_TRIGGER_Z = 0x0010;
inline constexpr uint16_t PAD_TRIGGER_R = 0x0020;
inline constexpr uint16_t PAD_TRIGGER_L = 0x0040;
inline constexpr uint16_t PAD_BUTTON_A = 0x0100;
inline constexpr uint16_t PAD_BUTTON_B = 0x0200;
inline constexpr uint16_t PAD_BUTTON_X = 0x0400;
inline constexpr uint16_t PAD_BUTTON_Y = 0x0800;
inline constexpr uint16_t PAD_BUTTON_START = 0x1000;

inline constexpr int8_t PAD_ERR_NONE = 0;
inline constexpr int8_t PAD_ERR_NO_CONTROLLER = -1;
inline constexpr int8_t PAD_ERR_NOT_READY = -2;
inline constexpr int8_t PAD_ERR_TRANSFER = -3;

inline constexpr uint32_t PAD_MOTOR_STOP = 0;
inline constexpr uint32_t PAD_MOTOR_RUMBLE = 1;
inline constexpr uint32_t PAD_MOTOR_STOP_HARD = 2;

// Bit of PADRead's result for a port whose controller has a rumble motor.
constexpr uint32_t PADMotorBit(int32_t port) { return 0x80000000u >> port; }

struct PADStatus {
    uint16_t button;
    int8_t stickX, stickY;        // main stick
    int8_t substickX, substickY;  // C stick
    uint8_t triggerLeft, triggerRight;
    uint8_t analogA, analogB;
    int8_t err;  // a PAD_ERR_ value; the rest is 0 when it is not PAD_ERR_NONE
};

bool PADInit();
// Reads all four ports as they are now; returns the PADMotorBit of every port that can rumble.
uint32_t PADRead(PADStatus* status);  // status[PAD_MAX_CONTROLLERS]
void PADControlMotor(int32_t port, uint32_t command);
