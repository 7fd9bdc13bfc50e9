#pragma once
// The host side of the controller layer: which controllers are there and what they do (a
// controller script, or idle Remotes), and the record of what the game told them to do.
// Console code never needs this header.

#include <cstdint>
#include <vector>

#include "platform/os/OSTime.h"
#include "platform/pad/ControllerScript.h"

namespace platform::pad {

inline constexpr OSTime kSamplePeriod = OSMillisecondsToTicks(5);  // the Remotes' report rate, 200 Hz

// Replays `script`, its times counted from now, or, when the video starts after this and before
// KPADInit (as the executable installs its script before the boot), from the video's start, so
// that a script's frame f is video retrace f. Every channel starts with nothing connected.
void UseScript(ControllerScript script);
// Back to no script: every Remote channel holds an idle Remote and every GameCube port an idle
// controller, connected from the start.
void UseIdleControllers();
// A person drives the Remote channels instead of a script: every channel starts with nothing
// connected, and what QueueLiveEvent is given reaches the next report taken, as a script's
// lines do when their time comes.
void UseLiveSource();
// Queues a change of a Remote channel (0-3) for the next report: an event of a script line
// without its time (connect, disconnect, press, release, acc, stick, pointer, pointer-off...).
// A change is seen by a read: a press or a release of a button whose last change no read
// (KPADRead, WPADRead) has handed out yet waits, and every later change of that button with it,
// so a tap between two of the game's reads is held in the next and let go in the one after (taps
// beyond a release and a press again merge); a stick coming back before its push was read waits
// the same way (only a turn and the newest value kept). A connect or disconnect lets go of what
// waits. At most kLiveQueueCapacity wait per channel; past that the event is dropped and false
// returned.
inline constexpr size_t kLiveQueueCapacity = 512;
// A live `acc` change is played after the samples still to come rather than replacing them (so a
// tilt does not cut a gesture off); at most this many wait (10 s of reports).
inline constexpr size_t kLiveAccSamples = 2000;
// A live `acc` change whose value is kAccStream comes from a motion sensor, a report's worth at a
// time: only the newest kLiveStreamSamples of the samples to come stay, so a sensor that runs
// ahead of the reports never builds a backlog.
inline constexpr uint32_t kAccStream = 1;
inline constexpr size_t kLiveStreamSamples = 3;
bool QueueLiveEvent(int channel, ScriptOp op, uint32_t value = 0, std::vector<float> numbers = {});
// Live events still waiting for a report on `channel`.
size_t PendingLiveEvents(int channel);
// Back to the state before the library started: no sampling, no callbacks, no recorded
// commands, idle controllers. Tests call it between cases.
void Reset();

// When the script's time 0 is, in time-base ticks (set by UseScript or the video's start as
// above, or by the library's start without a script). Sample n (n >= 1) is taken at ScriptStart() + n * kSamplePeriod.
OSTime ScriptStart();

enum class CommandKind : uint8_t {
    RemoteMotor,    // value: WPAD_MOTOR_ command
    GameCubeMotor,  // value: PAD_MOTOR_ command
    Dpd,            // value: pointer mode
    DataFormat,     // value: WPAD_FMT_ format
    Blc,            // value: Balance Board command byte
    Disconnect,
};

struct RecordedCommand {
    OSTime time;  // ticks since ScriptStart()
    CommandKind kind;
    int32_t channel;
    uint32_t value;
};

std::vector<RecordedCommand> RecordedCommands();

// Told each time the game turns a Remote's motor on or off (WPADControlMotor with a command that
// changes it), after the command is recorded and outside the layer's lock, on the thread that
// gave the command. One sink at a time; null takes it away, after any call still running.
// Reset leaves it in place.
using MotorSink = void (*)(int32_t channel, bool on, void* context);
void SetMotorSink(MotorSink sink, void* context);

}  // namespace platform::pad
