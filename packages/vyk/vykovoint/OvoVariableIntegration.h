#pragma once
// The UI runtime's extern variables and commands: a table of 16 named texts the scripts read
// and write through the runtime's "extern" object, and the commands they send. The game
// registers seven names at set-up; the host reads two of them back for pointer dragging.
//
// Writes never grow the table: a name not registered is ignored (and reads as "pickle"), and a
// value keeps at most 31 bytes, cut before a character that would not fit whole. A command
// (a script's "FSCommand:") may only set the two dragging ids, to a controller "0" to "3": a
// script must not switch the game's own settings ("Overlay", "PAL" ...) by command. Main thread,
// under the runtime lock (the runtime calls in during its update).

#include <cstdint>

#include "vykovoint/OvoScriptCalls.h"

struct OvoUserFunctions;
class OvoValue;

namespace Vyk::FE {

class OvoVariableIntegration {
public:
    static constexpr uint32_t kMaxExtern = 16;
    static constexpr uint32_t kValueSize = 32;  // 31 bytes and the terminator
    static constexpr uint32_t kFreeHash = 0xFFFFFFFFu;
    static constexpr const char* kUnknownValue = "pickle";
    struct tExternVar {
        uint32_t nameHash;
        char value[kValueSize];
    };
    static_assert(sizeof(tExternVar) == 36);

    virtual ~OvoVariableIntegration();
    // Makes the table (every entry free) in the front end's memory.
    virtual bool Initialize();
    static void ApplyCallbacks(OvoUserFunctions& table);

    // The next free entry gets the name and value; false when the table is full or not made.
    static bool RegisterExternVariable(const char* name, const char* value);
    // A script's assignment: the first entry of the name takes the value; false when none has it.
    static bool SetExternal(const char* name, const char* value);
    static void SetExternVariable(const char* name, const char* value);
    // A script's command: only "draggingControllerId" and "stopDraggingControllerId", each to
    // "0" .. "3"; false (nothing changed) otherwise.
    static bool Command(const char* command, const char* argument);
    // The value of the name ("pickle" when unknown); GetExternVariable makes it a runtime string.
    static const char* GetValue(const char* name);
    static OvoValue* GetExternVariable(const char* name);
    static OvoValue* LoadVariables(const char* url);
    static OvoValue* LoadVariablesNULL();
    static void SendVariables(const char* url, const char* method, const char* target, const char* data, int flags);
    static uint32_t GetNumExtern() { return mNumExtern; }

protected:
    static inline tExternVar* mpExternVars = nullptr;
    static inline uint32_t mNumExtern = 0;
};

// The game's: its seven names, and the table of the 75 script functions it calls by index.
class VykOvoVariableIntegration : public OvoVariableIntegration {
public:
    static constexpr bool kEuropeanBuild = false;
    static constexpr const char* kNumControllers = "3";

    // Overlay: the front end runs over a game. Widescreen: the display's shape.
    VykOvoVariableIntegration(bool overlay, bool widescreen) : mOverlay(overlay), mWidescreen(widescreen) {}
    bool Initialize() override;

    static const char* const gActionScriptCalls[eASCall_Count];
    // The dotted name of a call; null outside 0 to 74.
    static const char* GetActionScriptCall(int32_t index);

private:
    bool mOverlay, mWidescreen;
};

}  // namespace Vyk::FE
