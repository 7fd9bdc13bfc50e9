#pragma once
// The skater trace (the executable's --trace-skater): after every simulation step, one line per
// skater with the step, its physics state, its root position, its speed, the wheels on the ground,
// the motion graph's current state, what the frame store recorded of it, and the scoring messages the step delivered to it on the
// challenge port. The host sets the sink before a game; a game module with a sink begins a trace
// when its simulation exists and ends it before the simulation goes. Main thread.

#include <cstdint>

#include "eventsys/Postrel.h"

class cMsgTrickComplete;
class cMsgPointsAwarded;
class cMsgSequenceBegin;
class cMsgSequenceComplete;
class cMsgAirCompleted;
class cMsgGrinding;
class cMsgGrindCompleted;
class cMsgWipeout;
class cMsgWipeoutOver;
class cMsgSkaterTeleportComplete;

namespace Vyk {

class Actor;
class Simulation;

class SkaterTrace {
public:
    using Sink = void (*)(void* ctx, const char* line);
    static constexpr uint32_t kMaxNotes = 16;     // messages kept a step; the rest are counted
    static constexpr uint32_t kNoteLength = 64;

    static void SetSink(Sink sink, void* ctx);  // host; null switches the trace off
    static bool IsOn();

    SkaterTrace() = default;
    ~SkaterTrace() { End(); }
    SkaterTrace(const SkaterTrace&) = delete;
    SkaterTrace& operator=(const SkaterTrace&) = delete;

    // Subscribes to the simulation's challenge port; false (nothing subscribed) without a sink or
    // a challenge system.
    bool Begin(Simulation& sim);
    void End();
    bool IsTracing() const { return mSim != nullptr; }
    // The lines of the step just run, when it was active (not paused); forgets its messages.
    void Step();

    // One line of a skater, as Step writes it (without the newline); `out` holds `size` bytes.
    struct Values {
        uint32_t step = 0;
        int32_t player = 0;
        int32_t state = 0;
        float position[3] = {0, 0, 0};
        float speed = 0.0f;
        int32_t wheels = 0;
        const char* motionState = nullptr;  // null or empty: "-"
        // The frame store's record of this skater (the first skater only): hips translation,
        // rotated and translated bones, the CRC of the pose bytes, hand tokens, the offsets and
        // the skeleton root's position.
        bool recorded = false;
        float hips[3] = {0, 0, 0};
        float root[3] = {0, 0, 0};
        uint32_t rotated = 0, translated = 0, poseCrc = 0, leftTokens = 0, rightTokens = 0;
        uint32_t offsets[3] = {0, 0, 0};
    };
    static void Format(const Values& v, const char* const* notes, uint32_t noteCount, uint32_t dropped, char* out,
                       uint32_t size);

    void OnTrickComplete(const cMsgTrickComplete& m);
    void OnPointsAwarded(const cMsgPointsAwarded& m);
    void OnSequenceBegin(const cMsgSequenceBegin& m);
    void OnSequenceComplete(const cMsgSequenceComplete& m);
    void OnAirCompleted(const cMsgAirCompleted& m);
    void OnGrinding(const cMsgGrinding& m);
    void OnGrindCompleted(const cMsgGrindCompleted& m);
    void OnWipeout(const cMsgWipeout& m);
    void OnWipeoutOver(const cMsgWipeoutOver& m);
    void OnTeleportComplete(const cMsgSkaterTeleportComplete& m);

private:
    struct Note {
        int32_t player;
        char text[kNoteLength];
    };
    void Add(int32_t player, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Notes the input messages the skater's listener took since the last lines.
    void AddInputTaken(const Actor& actor);

    Simulation* mSim = nullptr;
    uint32_t mLastTick = 0;  // the game tick of the last lines
    Note mNotes[kMaxNotes] = {};
    uint32_t mNoteCount = 0;
    uint32_t mDropped[4] = {};  // by player
    uint32_t mInputTaken[4][3] = {};  // by player: the listener's input events, patterns, held patterns
    Postrel::SmartHandle mHandles[10];
};

}  // namespace Vyk
