#pragma once
// The frames a photo replay stops at, carried by value in the message that starts it.

#include <cstdint>

namespace Vyk::Challenge {

struct tReplayFrameList {
    int32_t Count;
    int32_t Frames[10];
};
static_assert(sizeof(tReplayFrameList) == 44);

}  // namespace Vyk::Challenge
