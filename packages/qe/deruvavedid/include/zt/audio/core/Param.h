#pragma once
// The engine's parameter slot, shared by plug-in constructor parameters, attributes and event
// parameters.
//
// The first eight bytes hold the console's bit pattern: a 64-bit float, or a tag in the high word
// (0x7FF7FFF0 + type, a signalling-NaN pattern no arithmetic produces) and a 32-bit float or id in
// the low word. A host pointer does not fit a 32-bit word, so the slot is 16 bytes: pointer types
// keep the tag with a zero low word and carry the pointer in the second half.

#include <bit>
#include <cstdint>
#include <cstring>

namespace zt::audio::core {

enum ParameterType : uint8_t {
    PARAMETERTYPE_ENUM = 0,  // stored as a 32-bit float
    PARAMETERTYPE_FLOAT32 = 1,
    PARAMETERTYPE_FLOAT64 = 2,
    PARAMETERTYPE_POINTERTOSTRING = 3,
    PARAMETERTYPE_POINTER = 4,
    PARAMETERTYPE_GUID = 5,
};

inline constexpr uint32_t PARAMETERTYPE_NANPATTERN = 0x7FF7FFF0;

struct alignas(8) Param {
    uint64_t mBits = 0;          // console bit pattern, high word first in value order
    const void* mpHost = nullptr; // pointer types only

    static constexpr Param Double(double d) { return Param{std::bit_cast<uint64_t>(d), nullptr}; }
    static constexpr Param Tagged(uint32_t type, uint32_t low) {
        return Param{uint64_t(PARAMETERTYPE_NANPATTERN + type) << 32 | low, nullptr};
    }

    uint32_t HighWord() const { return uint32_t(mBits >> 32); }
    uint32_t LowWord() const { return uint32_t(mBits); }
    bool IsTagged() const { return HighWord() > PARAMETERTYPE_NANPATTERN && HighWord() <= PARAMETERTYPE_NANPATTERN + 5; }

    void SetFloat(float f) { *this = Tagged(PARAMETERTYPE_FLOAT32, std::bit_cast<uint32_t>(f)); }
    void SetDouble(double d) { *this = Double(d); }
    void SetGuid(uint32_t id) { *this = Tagged(PARAMETERTYPE_GUID, id); }
    void SetPointer(const void* p) { *this = Tagged(PARAMETERTYPE_POINTER, 0); mpHost = p; }
    void SetPString(const char* s) { *this = Tagged(PARAMETERTYPE_POINTERTOSTRING, 0); mpHost = s; }

    float GetFloat() const { return std::bit_cast<float>(LowWord()); }  // the low word, whatever the type
    double GetDouble() const { return std::bit_cast<double>(mBits); }
    uint32_t GetGuid() const { return LowWord(); }
    const void* GetPointer() const { return mpHost; }
    const char* GetPString() const { return static_cast<const char*>(mpHost); }
};
static_assert(sizeof(Param) == 16, "two host words: the console pattern and a host pointer");

// A plug-in's or event's parameter as its descriptor lists it. `defaultValue` is written as a
// plain double and turned into the slot encoding once, when the descriptor is registered.
struct ParameterDescRunTime {
    uint8_t parameterDirection;  // 1 for attributes and event outputs; not consulted
    uint8_t parameterType;       // ParameterType code
    Param defaultValue;
    double minExtremeValue;
    double maxExtremeValue;
    const void* pParameterDescToolSide;
};

struct EventDescRunTime {
    int32_t numParameters;
    const void* pEventDescToolSide;
};

class System;

// Copies `count` registered defaults into slots: a plain copy of each slot.
void InitParams(int32_t count, const ParameterDescRunTime* descs, Param* out);
// Reads one value of the older packed form by the descriptor's type and advances the cursor.
// Packed form on the host: floats and ids 4 bytes, 64-bit floats 8, pointers a host pointer (8);
// values are unaligned, in host byte order. A type code above 5 converts nothing.
void ConvertOldParam(System* system, const ParameterDescRunTime* desc, const uint8_t*& cursor, Param* out);
// The reverse of ConvertOldParam: writes one slot back into the packed form.
void WriteOldParam(const ParameterDescRunTime* desc, uint8_t*& cursor, const Param& value);
// Bytes one value of this type takes in the packed form.
uint32_t OldParamSize(uint8_t parameterType);

}  // namespace zt::audio::core
