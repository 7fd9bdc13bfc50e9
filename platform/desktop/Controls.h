#pragma once
// The desktop host's controls: which key, mouse button or game-controller input sets what on the
// Remote and its Nunchuk, the controls file that rebinds them (docs/desktop.md), and the gesture
// shapes a binding can play. Nothing here calls SDL; codes are SDL's scancodes and controller
// button and axis numbers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::desktop {

enum class SourceKind : uint8_t { Key, PadButton, PadAxis, PadHalfAxis, Mouse };

struct Source {
    SourceKind kind = SourceKind::Key;
    int32_t code = 0;  // scancode, controller button, controller axis or mouse button (1 left, 2 middle, 3 right)
    int8_t sign = 0;   // PadHalfAxis: the half (+1 or -1) that presses

    friend bool operator==(const Source&, const Source&) = default;
};

enum class TargetKind : uint8_t {
    RemoteButton,   // button: a WPAD_BUTTON_ mask
    NunchukButton,  // button: WPAD_BUTTON_C or WPAD_BUTTON_Z
    StickX,         // the Nunchuk stick; an axis drives it, a key or button pushes it to `sign`
    StickY,
    Roll,           // the Remote rolled about its length (its acceleration tilts in x)
    Gesture,        // plays gesture `gesture` of the shapes (flicks come first, then the file's classes)
    // The Balance Board a pad or the keys stand in for: plugged into channel 3 and pulled again,
    // a person stepping on and off, leaning (an axis, or keys pushing to `sign`), and the
    // person's weight stepped by kBoardWeightStep kg to `sign`.
    BoardPlug,
    BoardStep,
    BoardLeanX,  // -1 all on the left sensors, 1 all on the right
    BoardLeanY,  // -1 all on the rear sensors, 1 all on the front
    BoardWeight,
};

inline constexpr float kBoardWeightStep = 5;      // kg a weight key adds or takes
inline constexpr float kBoardDefaultWeight = 72;  // kg of the person stepping on
inline constexpr float kBoardMaxWeight = 300;     // what a board measures at most

struct Target {
    TargetKind kind = TargetKind::RemoteButton;
    uint32_t button = 0;
    int8_t sign = 0;
    int32_t gesture = -1;

    friend bool operator==(const Target&, const Target&) = default;
};

struct Binding {
    Source source;
    Target target;
    int line = 0;  // in the controls file; 0 for a default
};

// A gesture as phases, each one flick or swing of the Remote, in the terms of the gesture
// classes' shapes: pitch (nose up +1 / down -1, along z), roll (right +1 / left -1, along x), yaw
// (right +1 / left -1, along y, 1 or 2 lobes).
struct GesturePhase {
    enum Kind : uint8_t { Pitch, Roll, Yaw } kind = Pitch;
    int8_t sign = 1;
    int8_t lobes = 1;
};

struct GestureShape {
    std::string name;
    std::vector<GesturePhase> phases;
};

// The four single flicks ("flick pitch-up", "flick pitch-down", "flick roll-left",
// "flick roll-right"), then the classes of a shapes file, by name.
struct GestureTable {
    std::vector<GestureShape> shapes;
    int32_t Find(std::string_view name) const;  // -1 when unknown (names match ignoring case)
};

// The flicks alone; AddShapes appends a shapes file's classes ("Name  pitch up  roll left ..."
// a line, '#' comments). A line that does not read is skipped; returns the classes added.
GestureTable FlickGestures();
int AddGestureShapes(std::string_view text, GestureTable* table);

// A gesture's Remote acceleration, one x y z triple per 5 ms report, from rest (1 g along z) back
// to rest: a flick is one sine period of 0.15 s at 3.2 g, clamped to 3.4 g; a yaw lobe 0.15 s at
// 0.75 of that for one lobe, 1.5 for two; each phase starts when the one before is 35 % done.
std::vector<float> GestureSamples(const GestureShape& shape);

struct Controls {
    std::vector<Binding> bindings;
    // The bindings of `source`, in order (an axis and a key may both be bound to one target).
    std::vector<const Binding*> Find(const Source& source) const;
};

// The default map (docs/desktop.md).
Controls DefaultControls(const GestureTable& gestures);

inline constexpr size_t kMaxControlsFileBytes = 64 * 1024;

// Applies a controls file's lines over `controls`: each good line replaces what its source was
// bound to. A bad line is reported in `problems` as "NAME:N: reason" and its source keeps what it
// had; so does a source bound a second time in the file. Text over kMaxControlsFileBytes is
// refused whole ("NAME: over 64 KiB, not read"). Returns the lines applied.
int ApplyControls(std::string_view text, std::string_view name, const GestureTable& gestures, Controls* controls,
                  std::vector<std::string>* problems);

// Reads `path` and applies it as above; a file that is missing is no problem when `optional`.
// The name in problems is the file's own name.
int LoadControls(const std::string& path, bool optional, const GestureTable& gestures, Controls* controls,
                 std::vector<std::string>* problems);

// The controls file to read without --controls: $XDG_CONFIG_HOME/corvalo/controls.txt, else
// $HOME/.config/corvalo/controls.txt; empty when neither is set.
std::string DefaultControlsPath();

// Names, as the controls file spells them (for reports and docs).
std::string SourceName(const Source& source);

}  // namespace platform::desktop
