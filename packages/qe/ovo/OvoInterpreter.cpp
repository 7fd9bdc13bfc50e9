#include "ovo/OvoInterpreter.h"

#include <cstring>

#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoCIH.h"
#include "ovo/OvoLoader.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoValueVector.h"
#include "ovo/QeStringC.h"
#include "ovo/StringPool.h"
#include "ovo/ZADUD_PoolManager.h"
#include "ztcore/ConsoleAddress.h"

OvoActionInterpreter gOvoActionInterpreter;
OvoActionInterpreter::Handler OvoActionInterpreter::sGlobalTable[LastOvoAction] = {};

// --- pointer stacks ---------------------------------------------------------------------------

bool OvoValuePtrStackT::Init(int32_t capacity) {
    Shutdown();
    if (capacity <= 0) return false;
    apValues = static_cast<OvoValue**>(OvoHostAlloc(uint32_t(capacity) * uint32_t(sizeof(OvoValue*))));
    if (!apValues) return false;
    nSize = capacity;
    nCount = 0;
    return true;
}

void OvoValuePtrStackT::Shutdown() {
    while (nCount > 0) pop();
    if (apValues) OvoHostFree(apValues, uint32_t(nSize) * uint32_t(sizeof(OvoValue*)));
    apValues = nullptr;
    nSize = nCount = 0;
}

bool OvoValuePtrStackT::push(OvoValue* v) {
    if (nCount >= nSize) return false;
    if (v) v->AddRef();
    apValues[nCount++] = v;
    return true;
}

void OvoValuePtrStackT::pop() {
    if (nCount <= 0) return;
    OvoValue* v = apValues[--nCount];
    if (v) v->Release();
}

// --- the record -------------------------------------------------------------------------------

bool OvoActionInterpreter::initialize(const OvoInitParmsT& parms) {
    const int depth = parms.iCallStackDepth > 0 ? parms.iCallStackDepth : 1;
    if (!withStack.Init(depth) || !setTargetStack.Init(depth) || !thisStack.Init(depth) ||
        !createdObjectsStack.Init(depth)) {
        shutdown();
        return false;
    }
    mnStackFrameBase = 0;
    bShutDown = 0;
    mbSkipTraceBytecodes = parms.bSkipTraceBytecodes;
    mpThrownValue = nullptr;
    mpErrorReason = nullptr;
    mpCurrentFunction = nullptr;
    constantPool = OvoConstantPool{};
    OvoInstallValueHandlers(sGlobalTable);
    OvoInstallScriptHandlers(sGlobalTable);
    if (!OvoScriptFunctionBase::InitializeStaticData(parms)) {
        shutdown();
        return false;
    }
    mbInitialised = true;
    return true;
}

void OvoActionInterpreter::shutdown() {
    OvoInterp::Clear();
    withStack.Shutdown();
    setTargetStack.Shutdown();
    thisStack.Shutdown();
    createdObjectsStack.Shutdown();
    if (mbInitialised) OvoScriptFunctionBase::ShutdownStaticData();
    if (mpThrownValue) mpThrownValue->Release();
    mpThrownValue = nullptr;
    constantPool = OvoConstantPool{};
    mpCurrentFunction = nullptr;
    mnStackFrameBase = 0;
    mnRunDepth = 0;
    OvoForgetAllFunctionSites();
    mbInitialised = false;
}

// --- value stack ------------------------------------------------------------------------------

int32_t OvoActionInterpreter::stackDepth() const { return OvoInterp::Depth() - mnStackFrameBase; }

OvoValue* OvoActionInterpreter::stackAt(int32_t i) const {
    return i >= 0 && i < stackDepth() ? OvoInterp::Peek(i) : nullptr;
}

bool OvoActionInterpreter::stackPush(OvoValue* v) {
    if (!v) v = gpUndefinedValue;
    if (OvoInterp::Push(v)) return true;
    ScriptError(nullptr, "value stack overflow");
    return false;
}

bool OvoActionInterpreter::stackPushNew(OvoValue* v) {
    if (!v) {
        ScriptError(nullptr, "out of value memory");
        return false;
    }
    return stackPush(v);
}

void OvoActionInterpreter::stackPop(int32_t n) {
    while (n-- > 0 && stackDepth() > 0)
        if (OvoValue* v = OvoInterp::Pop()) v->Release();
}

bool OvoActionInterpreter::PopAndPush(int32_t n, OvoValue* v) {
    if (!v) {
        ScriptError(nullptr, "out of value memory");
        return false;
    }
    if (stackDepth() < n) {
        ScriptError(nullptr, "stack underflow");
        return false;
    }
    v->AddRef();  // v may be one of the operands
    stackPop(n);
    const bool ok = stackPush(v);
    v->Release();
    return ok;
}

bool OvoActionInterpreter::Need(LocalContextT* ctx, int32_t n) {
    if (stackDepth() >= n) return true;
    ScriptError(ctx, "stack underflow");
    return false;
}

OvoValue* OvoActionInterpreter::DictionaryEntry(LocalContextT* ctx, uint32_t i) {
    if (i >= uint32_t(constantPool.nItems) || !constantPool.apItems) {
        ScriptError(ctx, "dictionary index out of range");
        return nullptr;
    }
    const auto* words = reinterpret_cast<const uint8_t*>(constantPool.apItems);
    OvoValue* v = static_cast<OvoValue*>(zt::core::FromConsoleAddress(OvoCodeU32(words + 4 * i)));
    return v ? v : gpUndefinedValue;
}

void OvoActionInterpreter::ScriptError(LocalContextT* ctx, const char* reason) {
    if (mpErrorReason) return;  // the first reason is the one reported
    mpErrorReason = reason;
    (void)ctx;
    mpErrorAt = mpLastOp;
}

namespace {

void Flush() {
    if (gpValuesToRelease && gpValuesToRelease->GetNumValues() > 0) OvoReleaseDeferredValues();
}

// The movie and the image offset of an address, for the report.
void Where(OvoCharacterInst* root, const uint8_t* at, const uint8_t* streamStart, const char*& movie, uint32_t& offset) {
    movie = "(no movie)";
    offset = at && streamStart && at >= streamStart ? uint32_t(at - streamStart) : 0;
    if (!root || root->GetType() != OvoCharacterInstType_Animation) return;
    OvoFile* f = static_cast<OvoCharacterAnimationInst*>(root)->mFile.get();
    if (!f) return;
    movie = f->GetName().c_str();
    const auto* image = static_cast<const uint8_t*>(f->mOvoData);
    if (image && at >= image && at < image + f->mnDataSize) offset = uint32_t(at - image);
}

}  // namespace

// --- run loop ---------------------------------------------------------------------------------

const uint8_t* OvoActionInterpreter::runStream(const uint8_t* code, OvoCIH* clip, int32_t size,
                                               OvoCharacterInst* rootInst) {
    const bool outermost = mnRunDepth == 0;
    if (outermost) {
        mnStepsLeft = mnStepBudget;
        mpErrorReason = nullptr;
        mpErrorAt = code;
        mpLastOp = code;
    }
    LocalContextT ctx;
    ctx.pInstruction = code;
    ctx.pCurrentContext = clip;
    ctx.pParentCharacter = rootInst;
    ctx.pStreamStart = code;
    const bool functionMode = size >= 0;
    ctx.pEnd = functionMode ? code + size : nullptr;
    if (clip) {
        if (const QeStringC* super = StringPool::GetString(SC_super)) ctx.pSuper = getVariable(clip, nullptr, *super, true, true, false);
    }
    if (outermost) mpErrorRoot = rootInst;

    bool pushedThis = false;
    if (!code) {
        ScriptError(nullptr, "no stream");
    } else if (size == -1) {
        if (PushThisEntry(clip)) {
            pushedThis = true;
        } else {
            ScriptError(&ctx, "call depth exceeded");
        }
    }
    ++mnRunDepth;
    const int32_t savedBase = mnStackFrameBase;
    mnStackFrameBase = OvoInterp::Depth();

    while (!Stopped()) {
        // The with block ends at its end address, or when a branch leaves it.
        if (ctx.pRemoveWithAt && (ctx.pInstruction >= ctx.pRemoveWithAt || ctx.pInstruction < ctx.pWithStart)) {
            if (ctx.pCurWith) ctx.pCurWith->Release();
            ctx.pCurWith = nullptr;
            ctx.pRemoveWithAt = nullptr;
        }
        if (ctx.bEncounteredReturn) {
            if (functionMode && ctx.bLastWasEnd) stackPush(gpUndefinedValue);
            break;
        }
        if (functionMode && ctx.pInstruction >= ctx.pEnd) {
            stackPush(gpUndefinedValue);
            break;
        }
        if (mnStepsLeft == 0) {
            ScriptError(&ctx, "step budget exhausted");
            break;
        }
        --mnStepsLeft;
        mpLastOp = ctx.pInstruction;
        const uint8_t op = *ctx.pInstruction++;
        Handler h = op < LastOvoAction ? sGlobalTable[op] : nullptr;
        if (!h) {
            ScriptError(&ctx, "instruction without a handler");
            break;
        }
        h(this, &ctx);
    }

    mbStreamReturned = ctx.bEncounteredReturn && !ctx.bLastWasEnd;
    // Trim to the frame base: a function leaves exactly its result, a script nothing.
    OvoValue* result = nullptr;
    if (functionMode && !Stopped() && stackDepth() > 0) result = OvoInterp::Pop();
    stackPop(stackDepth());
    if (result) {
        OvoInterp::Push(result);  // the slot below was freed just now
        result->Release();
    }
    mnStackFrameBase = savedBase;
    // A with object still in force when the stream ends (a branch left its block) goes now.
    if (ctx.pCurWith) ctx.pCurWith->Release();
    ctx.pCurWith = nullptr;
    if (pushedThis) PopThisEntry();
    --mnRunDepth;

    if (outermost && Stopped()) {
        const char* movie = nullptr;
        uint32_t offset = 0;
        Where(mpErrorRoot, mpErrorAt, code, movie, offset);
        if (mpThrownValue && !mpErrorReason) {
            // Uncaught: the text goes out as an argument only.
            QeStringC text;
            mpThrownValue->toString(text);
            ++mnUncaughtExceptions;
            if (gOvoFuncs.pfnDebugPrint)
                gOvoFuncs.pfnDebugPrint("OvoScriptError: uncaught exception \"%s\", %s, 0x%X\n", text.c_str(), movie,
                                        offset);
        } else {
            ++mnScriptErrors;
            if (gOvoFuncs.pfnDebugPrint)
                gOvoFuncs.pfnDebugPrint("OvoScriptError: %s, %s, 0x%X\n", mpErrorReason, movie, offset);
        }
        if (mpThrownValue) mpThrownValue->Release();
        mpThrownValue = nullptr;
        mpErrorReason = nullptr;
        // Everything nested is unwound; the stacks go back to where this run found them.
        stackPop(stackDepth());
    }
    const int32_t left = OvoInterp::Depth();
    if (left == 0 || (left == 1 && OvoInterp::Peek(0) == gpUndefinedValue)) Flush();
    return ctx.pInstruction;
}

bool OvoActionInterpreter::PushThisEntry(OvoValue* v) {
    if (!thisStack.push(v)) return false;
    if (!OvoInterp::PushThis(v)) {
        thisStack.pop();
        return false;
    }
    return true;
}

void OvoActionInterpreter::PopThisEntry() {
    thisStack.pop();
    OvoInterp::PopThis();
}

OvoValue** OvoActionInterpreter::PrepareForExecution() { return OvoScriptFunctionBase::PushStaticData(); }

void OvoActionInterpreter::CleanupAfterExecution(OvoValue** savedBase) {
    if (mpThrownValue) {
        // Left by a run that did not go through runStream's outermost level.
        ++mnUncaughtExceptions;
        mpThrownValue->Release();
        mpThrownValue = nullptr;
    }
    OvoScriptFunctionBase::PopStaticData(savedBase);
}
