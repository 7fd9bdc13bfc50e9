#pragma once

namespace platform::desktop {

// For the leak checker of a sanitizer build (its __lsan_default_suppressions), in a program that may
// start the desktop host: what the message bus library keeps after SDL_Quit, once SDL's video start
// has connected with it. SDL leaves that library's own shutdown to the program, and calling it is
// unsafe while anything else in the process may still use the bus.
inline constexpr char kHostLibraryLeaks[] = "leak:libdbus-1.so\n";

}  // namespace platform::desktop
