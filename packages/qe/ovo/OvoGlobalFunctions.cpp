// The native global functions the interpreter itself provides: interval timers, isNaN, escape,
// unescape, Boolean and ASSetPropFlags. They live in the global object and are also members of
// every clip. A call with too few arguments gets the neutral result; nothing below the
// arguments is read.

#include "ovo/OvoGlobalFunctions.h"

#include <cstdio>

#include "ovo/OvoInterpreter.h"
#include "ovo/OvoNativeHash.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoTarget.h"
#include "ovo/StringPool.h"

OvoNativeFunction* gpCBsetInterval = nullptr;
OvoNativeFunction* gpCBclearInterval = nullptr;
OvoNativeFunction* gpCBisNaN = nullptr;
OvoNativeFunction* gpCBunescape = nullptr;
OvoNativeFunction* gpCBescape = nullptr;
OvoNativeFunction* gpCBboolean = nullptr;
OvoNativeFunction* gpASSetPropFlags = nullptr;

namespace {

OvoValue* Arg(int argCount, int i) { return i < argCount ? OvoInterp::Peek(i) : nullptr; }
bool IsString(const OvoValue* v) { return v && v->getType() == OvoVFT_StringValue; }

OvoValue* NewText(const QeStringC& text) {
    OvoString* s = OvoString::Create(text.c_str());
    return s ? static_cast<OvoValue*>(s) : gpUndefinedValue;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

OvoValue* SetInterval(OvoValue*, int argCount) {
    OvoValue* a0 = Arg(argCount, 0);
    OvoAnimationTarget* pool = GetTargetSim() ? GetTargetSim()->mpPool : nullptr;
    if (!a0 || !a0->getIsDefined() || !pool) return gpUndefinedValue;
    OvoValue* fn = a0;
    OvoValue* context = nullptr;
    int intervalArg = 1;
    if (!a0->isScriptFunction() && !a0->isNativeFunction()) {
        OvoValue* nameValue = Arg(argCount, 1);
        if (!nameValue) return gpUndefinedValue;
        QeStringC name;
        nameValue->toString(name);
        fn = a0->findChild(&name, nullptr, false);
        if (!fn) return gpUndefinedValue;
        context = a0;
        intervalArg = 2;
    }
    OvoValue* interval = Arg(argCount, intervalArg);
    if (!interval) return gpUndefinedValue;
    OvoValue* params[16];
    int32_t nParams = 0;
    for (int i = intervalArg + 1; i < argCount && nParams < 16; ++i) params[nParams++] = OvoInterp::Peek(i);
    const int32_t id = pool->AddIntervalTimer(fn, context, interval->toFloat(), params, nParams);
    if (id == 0) return gpUndefinedValue;
    OvoInteger* r = OvoInteger::Create(id);
    return r ? static_cast<OvoValue*>(r) : gpUndefinedValue;
}

OvoValue* ClearInterval(OvoValue*, int argCount) {
    OvoValue* a0 = Arg(argCount, 0);
    OvoAnimationTarget* pool = GetTargetSim() ? GetTargetSim()->mpPool : nullptr;
    if (a0 && a0->getIsDefined() && pool) pool->ClearIntervalTimer(a0->toInteger());
    return gpUndefinedValue;
}

OvoValue* IsNaN(OvoValue*, int argCount) {
    OvoValue* a0 = Arg(argCount, 0);
    return OvoBoolean::Create(!a0 || OvoIsNaN(a0));
}

// A new string of argument 0 passed through code; empty without a string argument.
OvoValue* Recode(int argCount, void (*code)(const QeStringC&, QeStringC&)) {
    OvoValue* a0 = Arg(argCount, 0);
    QeStringC out;
    if (IsString(a0)) {
        QeStringC in;
        a0->toString(in);
        code(in, out);
    }
    return NewText(out);
}
OvoValue* Escape(OvoValue*, int argCount) { return Recode(argCount, OvoEscape); }
OvoValue* Unescape(OvoValue*, int argCount) { return Recode(argCount, OvoUnEscape); }

OvoValue* BooleanFn(OvoValue*, int argCount) {
    OvoValue* v = Arg(argCount, 0);
    if (!v) return gpUndefinedValue;
    const uint8_t kind = v->getType();
    if ((kind == OvoVFT_CharacterInstHandle && v->getIsDefined()) || kind == OvoVFT_CIHNone || kind == OvoVFT_Object)
        return OvoBoolean::Create(true);
    if (!v->getIsDefined()) return OvoBoolean::Create(false);
    if (kind == OvoVFT_Integer || kind == OvoVFT_Float) return OvoBoolean::Create(v->toFloat() != 0.0f);
    if (!OvoIsNaN(v)) return OvoBoolean::Create(v->toFloat() != 0.0f);
    if (kind == OvoVFT_Boolean) return v;
    if (kind == OvoVFT_StringValue && OvoGetSwfVersion() == 7) {
        QeStringC t;
        v->toString(t);
        return OvoBoolean::Create(t.GetLength() > 0);
    }
    return OvoBoolean::Create(false);
}

OvoValue* SetPropFlags(OvoValue*, int) { return gpUndefinedValue; }

struct Entry {
    OvoNativeFunction** slot;
    OvoNativeFn fn;
    const char* name;
};
const Entry kGlobals[] = {
    {&gpCBsetInterval, SetInterval, "setInterval"}, {&gpCBclearInterval, ClearInterval, "clearInterval"},
    {&gpCBisNaN, IsNaN, "isNaN"},                   {&gpCBunescape, Unescape, "unescape"},
    {&gpCBescape, Escape, "escape"},                {&gpCBboolean, BooleanFn, "Boolean"},
    {&gpASSetPropFlags, SetPropFlags, "ASSetPropFlags"},
};

}  // namespace

void OvoEscape(const QeStringC& in, QeStringC& out) {
    static const char kHex[] = "0123456789ABCDEF";
    const char* s = in.c_str();
    for (int i = 0, n = in.GetLength(); i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (IsAlnum(c)) {
            const char one[2] = {char(c), 0};
            out.Append(one);
        } else {
            const char three[4] = {'%', kHex[c >> 4], kHex[c & 15], 0};
            out.Append(three);
        }
    }
}

void OvoUnEscape(const QeStringC& in, QeStringC& out) {
    const char* s = in.c_str();
    const int n = in.GetLength();
    for (int i = 0; i < n; ++i) {
        char c = s[i];
        if (c == '+') {
            c = ' ';
        } else if (c == '%' && n - i >= 3) {
            // Only a '%' with two bytes after it is decoded; a shorter tail is copied as it stands.
            const int x = HexValue(s[i + 1]), y = HexValue(s[i + 2]);
            c = x < 0 ? s[i + 2] : char(y < 0 ? x : x * 16 + y);
            i += 2;
        }
        if (c == 0) continue;
        const char one[2] = {c, 0};
        out.Append(one);
    }
}

bool OvoGlobalFunctionsInitialize() {
    OvoNativeHash* global = gpGlobalGlobalObject ? gpGlobalGlobalObject->GetNativeHashVirtual() : nullptr;
    if (!global) return false;
    for (const Entry& e : kGlobals) {
        OvoNativeFunction* fn = OvoNativeFunction::Shared(*e.slot, e.fn);
        if (!fn || !global->Set(QeStringC(e.name), fn)) return false;
    }
    return true;
}

void OvoGlobalFunctionsShutdown() {
    for (const Entry& e : kGlobals) OvoNativeFunction::ReleaseShared(*e.slot);
}
