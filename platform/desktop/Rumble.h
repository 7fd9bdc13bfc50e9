#pragma once
// Which controllers rumble, as the desktop host asks SDL: a slot's pad rumbles while the game has
// its channel's motor on, the window has the focus and the board does not hold the channel. A
// rumble is asked for a while and asked again before it runs out, so that a process that dies
// leaves no pad shaking for long; it is stopped as soon as any of those ends, when the pad is
// pulled, and at the end of the run. Nothing here calls SDL.

#include <array>
#include <cstdint>

#include "platform/desktop/LiveInput.h"

namespace platform::desktop {

class RumbleSlots {
public:
    static constexpr uint32_t kAskMs = 4000;     // how long one ask lasts
    static constexpr uint64_t kRenewMs = 2000;   // asked again after this

    enum class Ask : uint8_t { None, Start, Stop };
    using Asks = std::array<Ask, kLivePads>;

    struct Inputs {
        std::array<bool, kLivePads> pad{};    // a pad is in the slot
        std::array<bool, kLivePads> motor{};  // the game has the channel's motor on
        // How often the game has turned each channel's motor on so far: a start since the last
        // update counts as on for this one, so a pulse that began and ended between two updates
        // (the rides' rolling pulses last a frame) still rumbles, and stops at the next.
        std::array<uint32_t, kLivePads> starts{};
        bool focused = true;
        bool boardHoldsChannel3 = false;
    };
    // What to ask of each slot's pad now (`nowMs` on any steady clock).
    Asks Update(uint64_t nowMs, const Inputs& in);
    // The slot's pad is pulled: Stop when it was rumbling.
    Ask Pulled(int slot);
    // The run ends: a Stop for each pad rumbling.
    Asks End();
    bool Rumbling(int slot) const { return slot >= 0 && slot < kLivePads && mOn[size_t(slot)]; }

private:
    std::array<bool, kLivePads> mOn{};
    std::array<uint64_t, kLivePads> mAskedAt{};
    std::array<uint32_t, kLivePads> mStartsSeen{};
};

}  // namespace platform::desktop
