#pragma once
// Input words as the host queues them and the routing reads them, the controller, state and
// type numbers, the analog tables, and the saved-input stream's record kinds.
//
// A word's two low bits tell its form. Button or key (01): bits 2-9 controller, 10-16 state,
// 17-31 type (for a wheel the amount). Pointer position (00): bits 2-9 controller (10-13),
// bits 10-20 y unsigned, bits 21-31 x signed (-1024..1023). Positions wrap in their fields.

#include <cstdint>

enum OvoInputController : uint32_t {
    kOvoInputController_Keyboard = 0,
    kOvoInputController_Mouse = 1,
    kOvoInputController_Gamepad0 = 2,
    kOvoInputController_DPD0 = 10,
    kOvoInputController_DPD3 = 13,
    kOvoInputController_NumControllers = 14,
    kOvoInputController_InvalidDPD = 15,  // also: no controller
};

enum OvoInputState : uint32_t {
    kOvoInputState_Pressed = 0,
    kOvoInputState_Released = 1,
    kOvoInputState_WheelUp = 3,
    kOvoInputState_WheelDown = 4,
    kOvoInputState_MouseMove = 5,
};

enum OvoInputType : uint32_t {
    kOvoInputType_MouseButton0 = 0,
    kOvoInputType_Left = 1,
    kOvoInputType_Up = 14,
    kOvoInputType_MouseMovement = 200,
    kOvoInputType_PadSelect = 300,
    kOvoInputType_PadCross = 302,
    kOvoInputType_PadL2 = 308,  // the left trigger
    kOvoInputType_PadR2 = 309,  // the right trigger
    kOvoInputType_LeftAnalogStick = 501,
    kOvoInputType_RightAnalogStick = 502,
};

inline constexpr uint32_t kOvoPointerEventMask = 0x9FC38;

inline constexpr uint32_t OvoPackButtonWord(uint32_t type, uint32_t state, uint32_t controller) {
    return 1u | (controller & 0xFFu) << 2 | (state & 0x7Fu) << 10 | (type & 0x7FFFu) << 17;
}
inline constexpr uint32_t OvoPackPointerWord(int32_t x, int32_t y, uint32_t controller) {
    return (controller & 0xFFu) << 2 | (uint32_t(y) & 0x7FFu) << 10 | (uint32_t(x) & 0x7FFu) << 21;
}
inline constexpr bool OvoIsButtonWord(uint32_t word) { return (word & 3u) == 1u; }
inline constexpr uint32_t OvoWordController(uint32_t word) { return (word >> 2) & 0xFFu; }
inline constexpr uint32_t OvoWordState(uint32_t word) { return (word >> 10) & 0x7Fu; }
inline constexpr uint32_t OvoWordType(uint32_t word) { return word >> 17; }
inline constexpr int32_t OvoWordX(uint32_t word) { return int32_t(word) >> 21; }
inline constexpr int32_t OvoWordY(uint32_t word) { return int32_t((word >> 10) & 0x7FFu); }
// The pointer a controller stands for, or -1 for any other controller.
inline constexpr int OvoPointerOf(uint32_t controller) {
    return controller >= kOvoInputController_DPD0 && controller <= kOvoInputController_DPD3
               ? int(controller - kOvoInputController_DPD0)
               : -1;
}

// One stick or trigger reading; the tables hold one per controller.
struct OvoAnalogStickInfo {
    float fXAxisValue = 0, fYAxisValue = 0;
    uint8_t nController = 0;
    uint32_t nSide = 0;  // the input type
};
namespace OvoAnalog {
inline constexpr int kEntries = kOvoInputController_NumControllers;
extern OvoAnalogStickInfo sgAStickLeft[kEntries], sgAStickRight[kEntries], sgATriggers[kEntries];
// The entry of a controller, or a zero reading for a controller past the tables.
OvoAnalogStickInfo Read(const OvoAnalogStickInfo* table, uint32_t controller);
void Clear();
}  // namespace OvoAnalog

// The saved-input stream: records of a big-endian tick and a body. Input words are stored least
// significant byte first, every other field big-endian.
namespace OvoSavedInput {
inline constexpr uint32_t kStickInfoBytes = 16;
inline constexpr uint8_t kCheckpointKind = 2;  // (byte & 3): a NUL-ended name, padded to 4
inline constexpr uint8_t kScreenGrabKind = 3;  // (byte & 15), body 03 00 00 00
inline constexpr uint8_t kHostDataKind = 7;    // (byte & 15), u8, u8, u16 count, data
inline constexpr uint8_t kTriggerKind = 11;    // (byte & 15), body 0B 00 00 00 and a stick info

void PutBE32(uint8_t* out, uint32_t v);
uint32_t GetBE32(const uint8_t* in);
void PutStickInfo(uint8_t* out, const OvoAnalogStickInfo& info);
OvoAnalogStickInfo GetStickInfo(const uint8_t* in);
// Hands a record to the host's pfnDebugAddSavedInput (nothing when it has none).
void Record(const uint8_t* bytes, int size);
void RecordWord(uint32_t tick, uint32_t word);
void RecordStick(uint32_t tick, uint32_t word, const OvoAnalogStickInfo& info);
void RecordTrigger(uint32_t tick, const OvoAnalogStickInfo& info);
void RecordScreenGrab(uint32_t tick);  // with the pending text "%06d"
}  // namespace OvoSavedInput
