#pragma once
// A short list of texts carried by value in a message. It owns no memory: messages are copied
// byte for byte through the queues, so a list that owned memory would be freed twice.

#include <cstdint>

namespace Vyk::FE {

struct FEStringList {
    int32_t mCount;
    char mStrings[26][128];  // each NUL-terminated
};
static_assert(sizeof(FEStringList) == 3332);

}  // namespace Vyk::FE
