#include "rod9/MivoLayout.h"

#include <cstring>

namespace Rod9 {

namespace {

const char* const kNames[40] = {
    "classdestructor", "classdata",   "globalvariable", "create",      "destroy",     "callfunction", "counter",
    "random",          "shuffle",     "weighted",       "rangetrig",   "delaytrig",   "stategen",     "merge",
    "envelope",        "table",       "delayline",      "mux",         "demux",       "min",          "max",
    "scale",           "add",         "subtract",       "multiply",    "divide",      "modulo",       "player",
    "oscillator",      "ramp",        "addmax",         "subtractmin", "multiplymax", "min2",         "max2",
    "scale2",          "add2",        "function",       "controlclass", "setglobalvariable"};

uint32_t U8(const uint8_t* s, uint32_t at) { return s[at]; }
uint32_t U16(const uint8_t* s, uint32_t at) { return uint32_t(s[at]) << 8 | s[at + 1]; }
int32_t S16(const uint8_t* s, uint32_t at) { return int16_t(uint16_t(U16(s, at))); }
uint64_t Align4(uint64_t v) { return (v + 3) & ~uint64_t(3); }

void Protect(StateLayout* l, uint32_t begin, uint32_t end) {
    l->protectedBegin[l->numProtected] = begin;
    l->protectedEnd[l->numProtected] = end;
    ++l->numProtected;
}

}  // namespace

const char* OperationName(uint8_t op) { return op < 40 ? kNames[op] : "end"; }

int32_t OperationByName(const char* name) {
    for (int32_t i = 0; i < 40; ++i)
        if (std::strcmp(kNames[i], name) == 0) return i;
    return -1;
}

bool GetStateLayout(uint8_t op, const uint8_t* s, uint64_t available, StateLayout* out) {
    StateLayout l;
    uint64_t size = 0;
    // Settings read before the size is known must themselves lie inside the state.
    auto need = [&](uint64_t bytes) { return bytes <= available; };
    switch (op) {
    case 0: size = 20, Protect(&l, 0, 16); break;
    case 1:
        if (!need(20)) return false;
        size = 20 + 4 * U8(s, 16), Protect(&l, 0, 20);
        break;
    case 2: size = 28, Protect(&l, 0, 24), l.handleKind = HandleKind::kGlobal; break;
    case 3: size = 4; break;
    case 4: size = 16, Protect(&l, 0, 12); break;
    case 5:
        if (!need(12)) return false;
        size = 12 + (U8(s, 8) ? 8 * U8(s, 9) : 0) + 4 + 4 * U8(s, 9), Protect(&l, 0, 12);
        l.handleKind = HandleKind::kFunction;
        break;
    case 6: size = 24; break;
    case 7: size = 16; break;
    case 8: {
        if (!need(16)) return false;
        const uint32_t entry = U8(s, 2), range = U16(s, 10), index = U16(s, 8), input = U16(s, 0);
        const int32_t avoid = int8_t(s[3]);
        if ((entry != 1 && entry != 2) || range == 0 || index >= range || (avoid != 0 && avoid != 1)) return false;
        const uint64_t fixed = Align4(16 + uint64_t(range) * entry);
        if (input % 4 || input < fixed) return false;
        size = input + 4;
        Protect(&l, 0, 4), Protect(&l, 8, 12);
        break;
    }
    case 9:
        size = 20, Protect(&l, 0, 4), Protect(&l, 8, 12);
        l.pointerKind = SlotKind::kWeightTable;
        break;
    case 10: size = 24; break;
    case 11: size = 16; break;
    case 12: {
        if (!need(4)) return false;
        const uint32_t input = U16(s, 0), count = U8(s, 2);
        const uint64_t fixed = 8 + 4 * uint64_t(count);
        if (input % 4 || input < fixed) return false;
        size = input + 4 * uint64_t(count), Protect(&l, 0, 4);
        break;
    }
    case 13: case 22:
        if (!need(4)) return false;
        size = 4 + 4 * U8(s, 0), Protect(&l, 0, 4);
        break;
    case 19: case 20:  // one input is read even when the count is 0
        if (!need(4)) return false;
        size = 4 + 4 * (U8(s, 0) ? U8(s, 0) : 1), Protect(&l, 0, 4);
        break;
    case 14: {
        if (!need(24)) return false;
        const uint32_t input = U16(s, 0), segments = U8(s, 16), current = U8(s, 3);
        const int32_t release = S16(s, 18);
        const uint64_t fixed = 24 + 8 * uint64_t(segments);
        if (input % 4 || input < fixed || current > segments || release >= int32_t(segments)) return false;
        size = input + 4, Protect(&l, 0, 4), Protect(&l, 16, 20);
        break;
    }
    case 15: size = 16, Protect(&l, 0, 4), l.pointerKind = SlotKind::kTable; break;
    case 16: {
        if (!need(12)) return false;
        const uint32_t input = U16(s, 0), slots = U16(s, 2), in = U16(s, 4), outSlot = U16(s, 6);
        const uint64_t fixed = 12 + 4 * uint64_t(slots);
        if (slots == 0 || in >= slots || outSlot >= slots || input % 4 || input < fixed) return false;
        size = input + 8, Protect(&l, 0, 8);
        break;
    }
    case 17: case 21: case 30:
        if (!need(4)) return false;
        size = 8 + 4 * U8(s, 0), Protect(&l, 0, 4);
        break;
    case 18:
        if (!need(4)) return false;
        size = 12 + 4 * U8(s, 0), Protect(&l, 0, 4);
        break;
    case 23: case 24: case 25: case 26: case 33: case 34: case 36: size = 8; break;
    case 27: {
        if (!need(28)) return false;
        size = 28 + 12 * uint64_t(U8(s, 14)) + (U8(s, 15) ? 8 : 0) + (U8(s, 17) ? 32 : 0);
        Protect(&l, 0, 20);
        l.pointerKind = SlotKind::kSampleGroup, l.pointerOffset = 4;
        break;
    }
    case 28: size = 16; break;
    case 29: size = 28; break;
    case 31: case 32: case 35: size = 12; break;
    case 37:
        if (!need(28)) return false;
        size = 28 + 4 * U8(s, 24), Protect(&l, 0, 28), l.handleKind = HandleKind::kFunction;
        break;
    case 38:
        if (!need(16)) return false;
        size = 16 + (U8(s, 12) ? 8 * U8(s, 13) : 0) + 8 + 4 * U8(s, 13), Protect(&l, 0, 16);
        l.handleKind = HandleKind::kClass;
        break;
    case 39: size = 24, Protect(&l, 0, 8), l.handleKind = HandleKind::kGlobal; break;
    default: return false;
    }
    if (size > available) return false;
    l.size = uint32_t(size);
    *out = l;
    return true;
}

}  // namespace Rod9
