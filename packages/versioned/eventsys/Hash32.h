#pragma once
// The 32-bit id of a message, port or event: lookup2 of its name from 0xABCDEF00, 0 for a null
// or empty name. Message classes keep their id as a compile-time constant, hence constexpr.

#include <cstdint>

#include "ztcore/StringHash.h"

namespace EventSys {

struct Hash32 {
    uint32_t Value = 0;

    constexpr Hash32() = default;
    constexpr explicit Hash32(uint32_t value) : Value(value) {}
    constexpr Hash32(const char* name) : Value(stringhash32(name)) {}

    constexpr bool operator==(const Hash32&) const = default;
};
static_assert(sizeof(Hash32) == 4);

}  // namespace EventSys
