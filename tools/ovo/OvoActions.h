#pragma once
// The UI movie byte code as the tools see it: every named opcode of `Actions`, its mnemonic
// (the enumerator without its `OvoAction` prefix) and the shape of its operand.

#include <cstdint>
#include <string_view>

namespace corvalo::tools::ovo {

enum class Operand : uint8_t {
    None,
    U8,          // unaligned byte: dictionary index or register number
    S8,          // unaligned signed byte
    U16,         // unaligned dictionary index
    S16,
    S32,
    F32,
    TraceStart,  // unaligned s32: distance from the first operand byte to the end of the sequence
    Int,         // aligned s32
    String,      // aligned string pointer
    Url,         // aligned pair of string pointers
    Entries,     // aligned count and pointer to constant indices (Push, DefineDictionary)
    Branch,      // aligned s32 delta from the end of the operand
    Function,    // aligned 24-byte record, then the body
    Function2,   // aligned 28-byte record, then the body
    Try,         // aligned 20-byte record, then the three blocks
    With,        // aligned distance from the end of the operand to the end of the block
};

struct ActionInfo {
    uint8_t code;
    std::string_view name;
    Operand operand;
};

inline constexpr uint8_t kActionEnd = 0x00;
inline constexpr uint8_t kActionTraceStart = 0x77;
inline constexpr uint8_t kActionDefineDictionary = 0x88;
inline constexpr uint8_t kActionDefineFunction2 = 0x8E;
inline constexpr uint8_t kActionTry = 0x8F;
inline constexpr uint8_t kActionWith = 0x94;
inline constexpr uint8_t kActionPush = 0x96;
inline constexpr uint8_t kActionBranchAlways = 0x99;
inline constexpr uint8_t kActionDefineFunction = 0x9B;

// Marker words of a function record's constant pool at rest.
inline constexpr uint32_t kPoolCountMarker = 0x98765432;
inline constexpr uint32_t kPoolPointerMarker = 0x12345678;

const ActionInfo* FindAction(uint8_t code);          // null for a code without a handler
const ActionInfo* FindAction(std::string_view name);  // by mnemonic, case-sensitive

// Aligned operand records: bytes of the record after the alignment padding.
uint32_t AlignedRecordSize(Operand operand);
bool IsAligned(Operand operand);

}  // namespace corvalo::tools::ovo
