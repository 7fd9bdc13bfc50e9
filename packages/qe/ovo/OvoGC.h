#pragma once
// The mark-and-sweep collector of collected values, the two walks that rewrite references (clip
// replacement for zombies, removal for the delayed release of clips), the zombie vector's update
// and the factory of common values for the host.

#include <cstdint>

class OvoValue;
class OvoString;
class OvoInteger;
class OvoFloat;
class OvoBoolean;

class OvoGC {
public:
    static void Initialize() {}
    // Marks from the roots with a work list, never by recursion: a chain of any length is safe.
    // When the list cannot grow, marking falls back to rescanning the marked values.
    static void CleanUnreachable();
    static void CleanAll();  // destroys every collected value (runtime shutdown)
};

extern bool gbGarbageCollectThisFrame;  // a collection ends the current update; runtime lock
void OvoPartialGarbageCollection();

// Reports the runtime's roots that are no values: every target's slots and the class
// registration table.
void OvoRegisterGlobalReferences();

// Rewrites the references to oldValue held by the targets, the globals and the collected values
// (or the values of the array when one is given) to newValue, or empties them when it is null.
void ReplaceReferences(OvoValue* oldValue, OvoValue* newValue, OvoValue** values, int32_t count);
// Empties every reported slot holding a value marked for removal (the collector's mark).
void RemoveReferences(OvoValue** values, int32_t count);

// The clip a script function was made in; installed by the script-function classes (null: none).
extern OvoValue* (*gpfnScriptFunctionScopeClip)(OvoValue* function);

// Under the runtime lock; nothing when there is no zombie vector.
void OvoUpdateZombieVector(bool force);

class OvoValueFactory {
public:
    static OvoString* CreateString(const char* text);
    static OvoInteger* CreateInteger(int32_t n);
    static OvoFloat* CreateFloat(float f);
    static OvoBoolean* CreateBoolean(int b);  // true for 1 only
    static OvoValue* CreateArray(int32_t n, OvoValue** values);  // null when the pools are out
    static OvoValue* CreateUndefined();
};
