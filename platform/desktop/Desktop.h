#pragma once
// The desktop host: a window showing the video's frames, the speakers playing the audio
// interface's output and the keyboard, mouse and game controllers driving the Remotes. All of
// SDL runs on one host thread of its own, outside the console's threads: the retrace hands
// frames over through a mailbox, the audio interface through a lock-free ring, and input reaches
// the pad layer's live queue (docs/desktop.md). Only `corvalo --window` starts it.

#include <cstdint>
#include <string>

#include "platform/desktop/Controls.h"

namespace platform::desktop {

struct Options {
    bool wide = false;        // the picture shown 16:9 instead of 4:3
    bool liveInput = true;    // false when a controller script drives the Remotes
    Controls controls;        // with liveInput
    GestureTable gestures;
    std::string eventDevices = "/dev/input";  // with liveInput: a board and accelerometers there
    int width = 640, height = 480;  // the window's first size
    // Each input the person gives, as "desktop key Space down" (for the input trace); called on
    // the host thread.
    void (*echo)(const char* line, void* context) = nullptr;
    void* echoContext = nullptr;
};

// Start and Stop are called from a console thread (the executable's main thread).
// Opens the window and the audio device on the host thread, hooks the video's frame sink, the
// audio interface's device sink and, with liveInput, the pad layer's live source. False with
// SDL's reason in `error` when there is no display; without an audio device the game is silent
// and says so once.
bool Start(const Options& options, std::string* error);
// The window was closed, or the process was asked to stop (Ctrl+C).
bool StopRequested();
// Unhooks the sinks, closes the window and the device, and reports the audio ring's account.
void Stop();
bool Running();
// The game turned channel `channel`'s motor on or off (from any thread): the controller driving
// that channel rumbles while it is on, the window has the focus and the run goes on.
void SetMotor(int channel, bool on);
// Whether SDL was ever brought up in this process (a headless run never does).
bool SdlWasInit();
// Window updates presented so far, and the retrace's hand-over itself (for the benchmark).
uint64_t FramesShown();
void HandOver(const uint8_t* frame, uint32_t width, uint32_t height, uint32_t stride, uint32_t gamma, uint32_t retrace);

}  // namespace platform::desktop
