#pragma once

namespace platform::desktop {

// The file name ending of the host GL library's driver modules (the software one among them), which
// the window's accelerated renderer loads through it.
inline constexpr char kGlDriverSuffix[] = "_dri.so";

// For the leak checker of a sanitizer build (its __lsan_default_suppressions), in a program that may
// start the desktop host. Each line names a system library by its module: the checker drops a leak
// only when a frame of its allocation stack lies in that module, so a block lost in our own code is
// still reported.
// - What the message bus library keeps after SDL_Quit, once SDL's video start has connected with
//   it. SDL leaves that library's own shutdown to the program, and calling it is unsafe while
//   anything else in the process may still use the bus.
// - What the GL driver allocates once per process (128 bytes in a once-only start). Unloaded, the
//   driver leaves that block unreachable and its frames with no module to name. The window keeps
//   the driver loaded to exit (KeepGlDriversLoaded): the block stays reachable from the driver's
//   own data, and were it lost, its first frame, the one the fast unwinder always has, names the
//   driver's module for this line.
inline constexpr char kHostLibraryLeaks[] =
    "leak:libdbus-1.so\n"
    "leak:_dri.so\n";

}  // namespace platform::desktop
