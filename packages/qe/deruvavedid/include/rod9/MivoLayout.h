#pragma once
// The layout of each operation's state as the bank check and the bank dump read it: its size
// from the template's own settings, the words no routing may write (counts, offsets, indices,
// pointers, handles and clients), and where its pointer and handle slots lie.

#include <cstdint>

namespace Rod9 {

enum class SlotKind : uint8_t { kNone, kTable, kWeightTable, kSampleGroup };
enum class HandleKind : uint8_t { kNone = 0xFE, kGlobal = 0, kClass = 1, kFunction = 2 };

struct StateLayout {
    uint32_t size = 0;            // bytes the operation reads and writes
    uint32_t protectedBegin[3] = {};
    uint32_t protectedEnd[3] = {};
    uint32_t numProtected = 0;
    SlotKind pointerKind = SlotKind::kNone;
    uint32_t pointerOffset = 0;
    HandleKind handleKind = HandleKind::kNone;  // the handle is at offset 0
    bool IsProtected(uint32_t begin, uint32_t end) const {
        for (uint32_t i = 0; i < numProtected; ++i)
            if (begin < protectedEnd[i] && protectedBegin[i] < end) return true;
        return false;
    }
};

// False when the settings in the `available` bytes of the state cannot describe a state that
// fits them.
bool GetStateLayout(uint8_t op, const uint8_t* state, uint64_t available, StateLayout* out);

// The operations' names, as the assembler and the dump spell them.
const char* OperationName(uint8_t op);
int32_t OperationByName(const char* name);  // -1 when unknown

}  // namespace Rod9
