#pragma once
// The byte-code interpreter of UI movie scripts: one global record, its stacks, the per-stream
// context and the dispatch table of 186 handlers. Streams run in place in the resolved image.
// Byte code is outside input: every operand, stack depth, register and dictionary index is
// checked when it is used, and a failed check is a script error that unwinds the whole
// top-level run like an uncaught exception and is reported once.

#include <cstdint>

#include "ovo/OvoHost.h"
#include "ovo/OvoScriptFunction.h"
#include "ovo/OvoValue.h"

class OvoCIH;
class OvoCharacterInst;

enum Actions : int32_t {
    OvoActionInvalid = -1,
    OvoActionEnd = 0x00,
    LastOvoAction = 186,
};

// A pointer stack of fixed capacity whose slots hold one reference each.
struct OvoValuePtrStackT {
    int32_t nCount = 0;
    int32_t nSize = 0;
    OvoValue** apValues = nullptr;
    bool Init(int32_t capacity);
    void Shutdown();
    bool push(OvoValue* v);  // false when full
    void pop();
    OvoValue* at(int32_t i) const { return i >= 0 && i < nCount ? apValues[nCount - 1 - i] : nullptr; }
};

class OvoActionInterpreter {
public:
    struct LocalContextT {
        const uint8_t* pInstruction = nullptr;
        OvoCIH* pCurrentContext = nullptr;
        OvoValue* pCurWith = nullptr;
        const uint8_t* pRemoveWithAt = nullptr;
        OvoValue* pSuper = nullptr;
        uint8_t bEncounteredReturn = 0;
        OvoCharacterInst* pParentCharacter = nullptr;
        // Not part of the stored state: where the stream may run (function mode: the body end).
        const uint8_t* pStreamStart = nullptr;
        const uint8_t* pEnd = nullptr;
        const uint8_t* pWithStart = nullptr;  // first instruction of the with block in force
        uint8_t bLastWasEnd = 0;
    };
    using Handler = void (*)(OvoActionInterpreter* interp, LocalContextT* ctx);
    static Handler sGlobalTable[LastOvoAction];

    // Instructions one top-level run may carry out before it is ended as a script error.
    static constexpr uint32_t kStepBudget = 4u * 1000u * 1000u;

    bool initialize(const OvoInitParmsT& parms);
    void shutdown();

    // size -1: a frame or event script; size >= 0: a body of that many bytes.
    const uint8_t* runStream(const uint8_t* code, OvoCIH* clip, int32_t size, OvoCharacterInst* rootInst);
    OvoValue** PrepareForExecution();
    void CleanupAfterExecution(OvoValue** savedBase);

    // Names, variables and calls (OvoInterpScript.cpp). Contexts are clips or objects.
    int getContext(OvoValue* context, OvoValue* with, const QeStringC& path, OvoValue*& object, QeStringC& leaf);
    OvoValue* getVariable(OvoValue* context, OvoValue* with, const QeStringC& name, bool a, bool s, bool d);
    int setVariable(OvoValue* context, OvoValue* with, const QeStringC& name, OvoValue* value, bool s, bool w, bool d);
    OvoValue* getObject(OvoValue* context, OvoValue* with, const QeStringC& path);
    OvoValue* valueToObject(OvoValue* context, OvoValue* with, OvoValue* value);
    // Sets on target the variables of the text the host answers for url (null: its default).
    void loadVariables(OvoValue* target, OvoValue* with, const char* url);
    // Arguments on the stack (argument 0 on top) are replaced by exactly one result.
    void callFunction(OvoValue* self, OvoValue* function, int32_t argCount, OvoValue* created, OvoValue* superProto);
    OvoValue* _createObject(OvoValue* context, OvoValue* with, const QeStringC& className, int32_t argCount, bool call);
    static void getName(OvoCIH* clip, QeStringC& out);
    static void getName2(OvoCIH* clip, QeStringC& out);
    bool PushThisEntry(OvoValue* v);  // the this stack, as natives see it too; false: too deep
    void PopThisEntry();

    // Value stack, checked against the frame base and the capacity.
    int32_t stackDepth() const;   // entries above the frame base
    OvoValue* stackAt(int32_t i) const;  // 0 = top
    bool stackPush(OvoValue* v);  // takes a reference; a script error when full
    bool stackPushNew(OvoValue* v);  // a fresh value (null: the pool is out, a script error)
    void stackPop(int32_t n = 1);
    // Replaces the top n values with v; a script error when fewer than n are there.
    bool PopAndPush(int32_t n, OvoValue* v);
    bool Need(LocalContextT* ctx, int32_t n);  // n operands above the frame base, else an error

    // Entry i of the current dictionary (the resolved entry array in the image: 32-bit value
    // addresses); null and a script error past its count.
    OvoValue* DictionaryEntry(LocalContextT* ctx, uint32_t i);

    // Stops every stream of the current top-level run; reason is a fixed text.
    void ScriptError(LocalContextT* ctx, const char* reason);
    bool Stopped() const { return mpThrownValue != nullptr || mpErrorReason != nullptr; }

    // Counters of the last runs, for tests and the debug overlay.
    uint32_t mnScriptErrors = 0;
    uint32_t mnUncaughtExceptions = 0;

    OvoValuePtrStackT withStack;
    OvoValuePtrStackT setTargetStack;
    OvoValuePtrStackT thisStack;
    OvoValuePtrStackT createdObjectsStack;
    OvoScriptFunctionBase* mpCurrentFunction = nullptr;
    OvoConstantPool constantPool;
    uint32_t input = 0;
    OvoValue* apRegisters[4] = {};
    int32_t nThisCount = 0;
    OvoValue* mpThrownValue = nullptr;
    int32_t mnStackFrameBase = 0;
    uint8_t mbSkipTraceBytecodes = 0;
    uint8_t bShutDown = 0;

    // The script error of the run in progress (null when none) and where it happened.
    const char* mpErrorReason = nullptr;
    const uint8_t* mpErrorAt = nullptr;
    const uint8_t* mpLastOp = nullptr;  // the opcode of the instruction running now
    OvoCharacterInst* mpErrorRoot = nullptr;
    uint32_t mnStepBudget = kStepBudget;  // per top-level run
    uint32_t mnStepsLeft = kStepBudget;
    int32_t mnRunDepth = 0;  // nested runStream calls
    bool mbStreamReturned = false;  // the last runStream ended at a Return
    bool mbInitialised = false;
};

extern OvoActionInterpreter gOvoActionInterpreter;

// Big-endian operand reads of the byte code.
inline uint32_t OvoCodeU32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline const uint8_t* OvoCodeAlign(const uint8_t* p) {
    return reinterpret_cast<const uint8_t*>((reinterpret_cast<uintptr_t>(p) + 3) & ~uintptr_t(3));
}

// `_isNaN` of the value rules: whether a value is not a number.
bool OvoIsNaN(const OvoValue* v);

// The handlers of the value instructions (OvoInterpValues.cpp) go into the table here.
void OvoInstallValueHandlers(OvoActionInterpreter::Handler* table);
void OvoInstallScriptHandlers(OvoActionInterpreter::Handler* table);

// The native form of a function definition of an image, made when it first runs and kept until
// the image goes back to its stored form.
void OvoForgetFunctionSite(const uint8_t* record);
void OvoForgetAllFunctionSites();
