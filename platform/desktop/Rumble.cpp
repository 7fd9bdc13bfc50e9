#include "platform/desktop/Rumble.h"

namespace platform::desktop {

RumbleSlots::Asks RumbleSlots::Update(uint64_t nowMs, const Inputs& in) {
    Asks asks{};
    for (size_t slot = 0; slot < size_t(kLivePads); ++slot) {
        const bool waiting = int(slot) == kBoardChannel && in.boardHoldsChannel3;  // no Remote's motor
        const bool started = in.starts[slot] != mStartsSeen[slot];
        mStartsSeen[slot] = in.starts[slot];
        const bool want = in.pad[slot] && (in.motor[slot] || started) && in.focused && !waiting;
        if (!want) {
            if (mOn[slot]) asks[slot] = Ask::Stop;
            mOn[slot] = false;
            continue;
        }
        if (mOn[slot] && nowMs - mAskedAt[slot] < kRenewMs) continue;
        asks[slot] = Ask::Start;
        mOn[slot] = true;
        mAskedAt[slot] = nowMs;
    }
    return asks;
}

RumbleSlots::Ask RumbleSlots::Pulled(int slot) {
    if (!Rumbling(slot)) return Ask::None;
    mOn[size_t(slot)] = false;
    return Ask::Stop;
}

RumbleSlots::Asks RumbleSlots::End() {
    Asks asks{};
    for (int slot = 0; slot < kLivePads; ++slot) asks[size_t(slot)] = Pulled(slot);
    return asks;
}

}  // namespace platform::desktop
