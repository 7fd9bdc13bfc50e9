#pragma once
// The host side of the graphics layer: the back end that sees the decoded command stream and the
// embedded frame buffer that copies read. Console code never needs this header.

#include <cstdint>
#include <span>

namespace platform::gx {

class IGpBackend;

// The back end that receives every decoded command after the processor core has acted on it
// (null: none). Set it while the processor is idle (after GXDrawDone).
void SetBackend(IGpBackend* backend);

// Whether draws and copies make pixels (on by default). Off, the processor still takes every
// command: registers, tokens, breakpoints and interrupts come as before, at the same console time,
// and the back end sees everything but the draws; copies are not done, so the frame buffer and the
// memory they would write keep what they held. For runs that nobody looks at, read only by their
// logs and traces. It takes effect where the processor would stand once every platform thread
// waited (at an armed breakpoint it has not passed, else after what is flushed), however far it
// has got drawing beside the clock's steps: commands that end past that point draw as switched.
void SetDrawing(bool on);

// The embedded frame buffer: 640 x 528 pixels, RGBA8 (red in the top byte), and its 24-bit depth.
inline constexpr uint32_t kEfbWidth = 640;
inline constexpr uint32_t kEfbHeight = 528;
std::span<uint32_t> EfbColor();
std::span<uint32_t> EfbDepth();

}  // namespace platform::gx
