#pragma once
// The entry points the host drives the UI runtime through: set-up and shutdown of the allocators
// and of the update and render sides (in either order), movies into levels, the frame loop, input,
// script calls by name. Every entry that touches script state takes the recursive runtime lock
// `gOvoSimThreadMutex`; `OvoUpdate` only tries it, `OvoRender` never takes it (it may run on
// another thread and touches only the closed render list and the queues of deferred frees).

#include <cstdarg>
#include <cstdint>

#include "ovo/OvoHost.h"

class OvoCIH;
class OvoExtObject;
class OvoSafeQueueFixed;

// Bit n is level n.
enum OvoAnimLevelE : uint32_t {
    OvoAnimLevel_NONE = 0,
    OvoAnimLevel_0 = 1u << 0,
    OvoAnimLevel_1 = 1u << 1,
    OvoAnimLevel_5 = 1u << 5,
    OvoAnimLevel_31 = 1u << 31,
    OvoAnimLevel_ALL = 0xFFFFFFFFu,
};

enum OvoDPDEvent : int32_t {
    OvoDPDEvent_RollOver = 0,
    OvoDPDEvent_RollOut = 1,
    OvoDPDEvent_Press = 2,
    OvoDPDEvent_Release = 3,
};

// The recorded input being played back (a debugging aid); playback runs while pSavedInputs is set.
struct SavedInputPlayback {
    const uint8_t* pSavedInputs = nullptr;
    const uint8_t* pCurSavedInput = nullptr;
    uint32_t nInputFileSize = 0;
    uint32_t nLoadedAnims = 0;
    uint32_t nCurTick = 0;
};

// Runtime state; runtime lock.
extern uint32_t gnCurTick;            // milliseconds of movie time run so far
extern int32_t gbCommonInitialized;
extern int32_t gbUpdateInitialized;
extern int32_t gbRenderInitialized;
extern int32_t gbSavedInputsEnabled;  // recording on
extern SavedInputPlayback gSIPlayback;
extern uint8_t gbBackgroundColorSet;
extern uint8_t bDefaultMouseWheel;
extern uint8_t bPrintZombieReferences;

// Set-up and shutdown; each takes the runtime lock. False when a part could not be made (the
// parts made stay until their shutdown).
bool OvoUpdateInitialize(const OvoInitParmsT* parms, bool makeTarget);
bool OvoRenderInitialize();
void OvoUpdateShutdown(int flags);
void OvoRenderShutdown();

// Loads the movie into the clip the target path names ("_level0" ...); a trailing ".swf" in any
// case is dropped. An empty name unloads the clip (a level is left alone).
void OvoLoadAnimation(const char* name, const char* target);

// 0 when another thread holds the runtime lock (nothing happened; the host retries); 1 otherwise.
int OvoUpdate(unsigned elapsedMs, uint32_t levels);
void OvoRender(uint32_t unused, uint32_t levels);

// Input: dropped before update initialisation, during playback or without an animation target.
void OvoAddToInputQueue(uint32_t type, uint32_t state, uint32_t controller);
void OvoSetDPDPosition(int x, int y, uint8_t controller);
void OvoFlushInputQueue();  // takes no lock: call while no update runs
// Writes the controller of the clip's last roll-over, roll-out, press or release; out stays as
// it was when no clip has that name. Takes no lock.
void OvoGetDPDEventControllerId(const char* clipName, OvoDPDEvent event, uint32_t& out);

// Calls a script function by name on the object named (level 0's clip when null) with count
// texts as arguments, and writes the text of its result into result (resultSize bytes, cut to
// fit). False when count is negative or above kOvoMaxCallArguments, or no such function exists.
constexpr int kOvoMaxCallArguments = 16;
bool OvoCallFunction(const char* function, char* result, unsigned resultSize, const char* object, int count, ...);
bool OvoCallFunctionV(const char* function, char* result, unsigned resultSize, const char* object, int count,
                      va_list args);

// Frees the host strings of every text instance (none until text instances exist).
void OvoDeallocateAllStrings();
float Ovo_atoff(const char* text);

// The queue of custom-control z-ids the render side frees (512 entries, grows).
OvoSafeQueueFixed* OvoFreeCustomControlQueue();
