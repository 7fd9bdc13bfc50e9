// Handlers of the value instructions: pushes, stack handling, registers, the dictionary,
// arithmetic, comparison, logic, bits, conversions, strings and branches.

#include <cmath>
#include <cstring>

#include "ovo/OvoCIH.h"
#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoInterpreter.h"
#include "ovo/OvoMovieFile.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoValueVector.h"
#include "ovo/QeStringC.h"
#include "ovo/StringPool.h"
#include "ztcore/ConsoleAddress.h"

namespace {

using Ctx = OvoActionInterpreter::LocalContextT;
using I = OvoActionInterpreter;

bool IsInt(const OvoValue* v) { return v->getType() == OvoVFT_Integer && v->getIsDefined(); }
bool IsFloat(const OvoValue* v) { return v->getType() == OvoVFT_Float && v->getIsDefined(); }
bool IsBool(const OvoValue* v) { return v->getType() == OvoVFT_Boolean && v->getIsDefined(); }
bool IsNumber(const OvoValue* v) { return IsInt(v) || IsFloat(v); }
bool IsStr(const OvoValue* v) { return v->getType() == OvoVFT_StringValue; }
bool Defined(const OvoValue* v) { return v->getIsDefined(); }
bool V7() { return OvoGetSwfVersion() == 7; }

int CharTypeOf(OvoValue* v) {
    if (v->getType() != OvoVFT_CharacterInstHandle && v->getType() != OvoVFT_CIHNone) return -1;
    OvoCharacterInst* inst = v->c_cih()->mpCharacterInst;
    if (!inst || !inst->mpCharacter) return -1;
    return int(uint32_t(inst->mpCharacter->eType));
}
bool IsLevel(OvoValue* v) { return CharTypeOf(v) == OvoCharacterType_Level; }

QeStringC Text(const OvoValue* v) {
    QeStringC t;
    v->toString(t);
    return t;
}

OvoValue* Bool(bool b) { return OvoBoolean::Create(b); }
OvoValue* Int(int32_t n) { return OvoInteger::Create(n); }
OvoValue* Float(float f) { return OvoFloat::Create(f); }
OvoValue* Str(const char* s) { return OvoString::Create(s ? s : ""); }

// The two operands a (below) and b (top), checked.
bool Two(I* in, Ctx* c, OvoValue*& a, OvoValue*& b) {
    if (!in->Need(c, 2)) return false;
    b = in->stackAt(0);
    a = in->stackAt(1);
    return true;
}

// The version-7 rule: an undefined operand makes the result undefined.
bool V7Undefined(I* in, int n, OvoValue* a, OvoValue* b = nullptr) {
    if (!V7()) return false;
    if (Defined(a) && (!b || Defined(b))) return false;
    in->PopAndPush(n, gpUndefinedValue);
    return true;
}

uint32_t U32At(const uint8_t* p) { return OvoCodeU32(p); }
int32_t S32At(const uint8_t* p) { return int32_t(OvoCodeU32(p)); }
template <typename T> T* Addr(uint32_t a) { return static_cast<T*>(zt::core::FromConsoleAddress(a)); }

void FlushIfEmpty() {
    if (OvoInterp::Depth() == 0 && gpValuesToRelease && gpValuesToRelease->GetNumValues() > 0)
        OvoReleaseDeferredValues();
}

// Registers of the current frame; a register past the block is an error.
bool RegisterInBlock(uint32_t n) {
    OvoValue** at = OvoScriptFunctionBase::spRegBlockCurrentFrameBase;
    OvoValue** end = OvoScriptFunctionBase::spRegBlockBase + OvoScriptFunctionBase::snRegisterBlockSize;
    return at && n < uint32_t(end - at);
}

OvoValue* Dictionary(I* in, Ctx* c, uint32_t i) { return in->DictionaryEntry(c, i); }

// A Push entry: registers and lookups stand for what they name.
bool PushIndirect(I* in, Ctx* c, OvoValue* v) {
    if (!v) v = gpUndefinedValue;
    if (v->getType() == OvoVFT_Register && Defined(v)) {
        const int32_t n = static_cast<OvoRegister*>(v)->nVal;
        if (n < 0 || !RegisterInBlock(uint32_t(n))) {
            in->ScriptError(c, "register past the block");
            return false;
        }
        return in->stackPush(OvoScriptFunctionBase::GetRegisterValue(uint32_t(n)));
    }
    if (v->getType() == OvoVFT_Lookup && Defined(v)) {
        OvoValue* e = Dictionary(in, c, uint32_t(static_cast<OvoLookup*>(v)->nLookup));
        return e && in->stackPush(e);
    }
    return in->stackPush(v);
}

// --- control ----------------------------------------------------------------------------------

void End(I*, Ctx* c) {
    c->bEncounteredReturn = 1;
    c->bLastWasEnd = 1;
}
void Return(I*, Ctx* c) {
    c->bEncounteredReturn = 1;
    c->bLastWasEnd = 0;
}

void Branch(I* in, Ctx* c, bool take) {
    const uint8_t* at = OvoCodeAlign(c->pInstruction);
    const uint8_t* after = at + 4;
    if (take) {
        const uint8_t* to = after + S32At(at);
        if (to < c->pStreamStart || (c->pEnd && to > c->pEnd)) {
            in->ScriptError(c, "branch out of its stream");
            return;
        }
        c->pInstruction = to;
    } else {
        c->pInstruction = after;
    }
    FlushIfEmpty();
}
void BranchAlways(I* in, Ctx* c) { Branch(in, c, true); }
void BranchIf(I* in, Ctx* c, bool when) {
    if (!in->Need(c, 1)) return;
    const bool t = in->stackAt(0)->toBool();
    in->stackPop();
    Branch(in, c, t == when);
}
void BranchIfTrue(I* in, Ctx* c) { BranchIf(in, c, true); }
void BranchIfFalse(I* in, Ctx* c) { BranchIf(in, c, false); }

// --- pushes and stack -------------------------------------------------------------------------

void Push(I* in, Ctx* c) {
    const uint8_t* at = OvoCodeAlign(c->pInstruction);
    c->pInstruction = at + 8;
    const int32_t n = S32At(at);
    const uint8_t* entries = Addr<const uint8_t>(U32At(at + 4));
    if (n > 0 && !entries) return in->ScriptError(c, "push without entries");
    for (int32_t i = 0; i < n && !in->Stopped(); ++i) PushIndirect(in, c, Addr<OvoValue>(U32At(entries + 4 * i)));
}

void DefineDictionary(I* in, Ctx* c) {
    const uint8_t* at = OvoCodeAlign(c->pInstruction);
    c->pInstruction = at + 8;
    const int32_t n = S32At(at);
    in->constantPool.nItems = n > 0 ? n : 0;
    in->constantPool.apItems = n > 0 ? Addr<OvoValue*>(U32At(at + 4)) : nullptr;
}

void PushString(I* in, Ctx* c) {
    const uint8_t* at = OvoCodeAlign(c->pInstruction);
    c->pInstruction = at + 4;
    in->stackPushNew(Str(Addr<const char>(U32At(at))));
}
void PushDictByte(I* in, Ctx* c) {
    OvoValue* v = Dictionary(in, c, *c->pInstruction++);
    if (v) in->stackPush(v);
}
void PushDictWord(I* in, Ctx* c) {
    const uint32_t i = uint32_t(c->pInstruction[0]) << 8 | c->pInstruction[1];
    c->pInstruction += 2;
    OvoValue* v = Dictionary(in, c, i);
    if (v) in->stackPush(v);
}
void PushFloat(I* in, Ctx* c) {
    const uint32_t bits = U32At(c->pInstruction);
    c->pInstruction += 4;
    float f;
    std::memcpy(&f, &bits, 4);
    in->stackPushNew(Float(f));
}
void PushByte(I* in, Ctx* c) { in->stackPushNew(Int(int8_t(*c->pInstruction++))); }
void PushWord(I* in, Ctx* c) {
    const int16_t v = int16_t(uint16_t(c->pInstruction[0]) << 8 | c->pInstruction[1]);
    c->pInstruction += 2;
    in->stackPushNew(Int(v));
}
void PushDWord(I* in, Ctx* c) {
    const int32_t v = S32At(c->pInstruction);
    c->pInstruction += 4;
    in->stackPushNew(Int(v));
}
void PushRegister(I* in, Ctx* c) {
    const uint32_t n = *c->pInstruction++;
    if (!RegisterInBlock(n)) return in->ScriptError(c, "register past the block");
    in->stackPush(OvoScriptFunctionBase::GetRegisterValue(n));
}
void Push0(I* in, Ctx*) { in->stackPushNew(Int(0)); }
void Push1(I* in, Ctx*) { in->stackPushNew(Int(1)); }
void PushTrue(I* in, Ctx*) { in->stackPush(OvoBoolean::spBooleanTrue); }
void PushFalse(I* in, Ctx*) { in->stackPush(OvoBoolean::spBooleanFalse); }
void PushUndefined(I* in, Ctx*) { in->stackPush(gpUndefinedValue); }
void PushThis(I* in, Ctx*) { in->stackPushNew(Str("this")); }
void PushGlobal(I* in, Ctx*) { in->stackPushNew(Str("_global")); }
void PushGlobalVariable(I* in, Ctx*) { in->stackPush(gpGlobalGlobalObject ? gpGlobalGlobalObject : gpUndefinedValue); }
void PushThisVariable(I* in, Ctx*) {
    OvoValue* t = in->thisStack.at(0);
    in->stackPush(t ? t : gpUndefinedValue);
}

void PushDuplicate(I* in, Ctx* c) {
    if (in->Need(c, 1)) in->stackPush(in->stackAt(0));
}
void StackSwap(I* in, Ctx* c) {
    if (!in->Need(c, 2)) return;
    OvoValue* b = OvoInterp::Pop();
    OvoValue* a = OvoInterp::Pop();
    OvoInterp::Push(b);
    OvoInterp::Push(a);
    b->Release();
    a->Release();
}
void Pop(I* in, Ctx*) {
    if (in->stackDepth() <= 0) return;  // never below the stream's frame base
    in->stackPop();
    FlushIfEmpty();
}
void StoreRegister(I* in, Ctx* c) {
    const uint8_t* at = OvoCodeAlign(c->pInstruction);
    c->pInstruction = at + 4;
    const int32_t n = S32At(at);
    if (!in->Need(c, 1)) return;
    if (n < 0 || !RegisterInBlock(uint32_t(n)) || !OvoScriptFunctionBase::SetRegisterValue(uint32_t(n), in->stackAt(0)))
        in->ScriptError(c, "register past the block");
}

// --- arithmetic -------------------------------------------------------------------------------

template <typename IntOp, typename FloatOp> void Arith(I* in, Ctx* c, IntOp io, FloatOp fo) {
    OvoValue *a, *b;
    if (!Two(in, c, a, b) || V7Undefined(in, 2, a, b)) return;
    if (IsInt(a) && IsInt(b)) {
        in->PopAndPush(2, Int(int32_t(io(uint32_t(a->toInteger()), uint32_t(b->toInteger())))));
    } else {
        in->PopAndPush(2, Float(fo(a->toFloat(), b->toFloat())));
    }
}
void Add(I* in, Ctx* c) { Arith(in, c, [](uint32_t x, uint32_t y) { return x + y; }, [](float x, float y) { return x + y; }); }
void Subtract(I* in, Ctx* c) { Arith(in, c, [](uint32_t x, uint32_t y) { return x - y; }, [](float x, float y) { return x - y; }); }
void Multiply(I* in, Ctx* c) { Arith(in, c, [](uint32_t x, uint32_t y) { return x * y; }, [](float x, float y) { return x * y; }); }

void Divide(I* in, Ctx* c) {
    OvoValue *a, *b;
    if (!Two(in, c, a, b) || V7Undefined(in, 2, a, b)) return;
    const float d = b->toFloat();
    in->PopAndPush(2, d == 0.0f ? static_cast<OvoValue*>(gpUndefinedValue) : Float(a->toFloat() / d));
}
void Modulo(I* in, Ctx* c) {
    OvoValue *a, *b;
    if (!Two(in, c, a, b) || V7Undefined(in, 2, a, b)) return;
    const float d = b->toFloat();
    in->PopAndPush(2, d == 0.0f ? static_cast<OvoValue*>(gpUndefinedValue) : Float(std::fmod(a->toFloat(), d)));
}

void ConcatAsStrings(I* in, OvoValue* a, OvoValue* b) {
    QeStringC t = Text(a);
    t.Append(Text(b));
    in->PopAndPush(2, Str(t.c_str()));
}

void Add2(I* in, Ctx* c) {
    OvoValue *a, *b;
    if (!Two(in, c, a, b)) return;
    if (IsStr(a) || IsStr(b)) return ConcatAsStrings(in, a, b);
    if (V7Undefined(in, 2, a, b)) return;
    if ((IsInt(a) || IsInt(b)) && !IsFloat(a) && !IsFloat(b)) {
        in->PopAndPush(2, Int(int32_t(uint32_t(a->toInteger()) + uint32_t(b->toInteger()))));
    } else {
        in->PopAndPush(2, Float(a->toFloat() + b->toFloat()));
    }
}

void Step(I* in, Ctx* c, int d) {
    if (!in->Need(c, 1)) return;
    OvoValue* a = in->stackAt(0);
    if (V7Undefined(in, 1, a)) return;
    if (IsInt(a)) {
        in->PopAndPush(1, Int(int32_t(uint32_t(a->toInteger()) + uint32_t(d))));
    } else {
        in->PopAndPush(1, Float(a->toFloat() + float(d)));
    }
}
void Increment(I* in, Ctx* c) { Step(in, c, 1); }
void Decrement(I* in, Ctx* c) { Step(in, c, -1); }

// --- comparison -------------------------------------------------------------------------------

bool Near(float x, float y) { return std::fabs(x - y) < 0.001f; }

void Equals(I* in, Ctx* c) {
    OvoValue *a, *b;
    if (!Two(in, c, a, b) || V7Undefined(in, 2, a, b)) return;
    const bool r = IsInt(a) && IsInt(b) ? a->toInteger() == b->toInteger() : Near(a->toFloat(), b->toFloat());
    in->PopAndPush(2, Bool(r));
}
void LessThan(I* in, Ctx* c) {
    OvoValue *a, *b;
    if (!Two(in, c, a, b) || V7Undefined(in, 2, a, b)) return;
    const bool r = IsInt(a) && IsInt(b) ? a->toInteger() < b->toInteger() : a->toFloat() < b->toFloat();
    in->PopAndPush(2, Bool(r));
}

int ByteCompare(const OvoValue* a, const OvoValue* b) {
    return std::strcmp(Text(a).c_str(), Text(b).c_str());  // strcmp compares as unsigned bytes
}

void LessThan2(I* in, Ctx* c) {
    OvoValue *a, *b;
    if (!Two(in, c, a, b) || V7Undefined(in, 2, a, b)) return;
    if (IsStr(a) && IsStr(b)) return (void)in->PopAndPush(2, Bool(ByteCompare(a, b) < 0));
    if (OvoIsNaN(a) || OvoIsNaN(b)) return (void)in->PopAndPush(2, gpUndefinedValue);
    const bool r = IsFloat(a) || IsFloat(b) ? a->toFloat() < b->toFloat() : a->toInteger() < b->toInteger();
    in->PopAndPush(2, Bool(r));
}
void Greater(I* in, Ctx* c) {
    OvoValue *a, *b;
    if (!Two(in, c, a, b) || V7Undefined(in, 2, a, b)) return;
    if (IsStr(a) && IsStr(b)) return (void)in->PopAndPush(2, Bool(ByteCompare(a, b) > 0));
    const bool r = IsFloat(a) || IsFloat(b) ? a->toFloat() > b->toFloat() : a->toInteger() > b->toInteger();
    in->PopAndPush(2, Bool(r));
}

bool Primitive(const OvoValue* v) { return IsInt(v) || IsFloat(v) || IsBool(v) || IsStr(v); }
bool HasPoint(const OvoValue* v) { return IsFloat(v) || (IsStr(v) && Text(v).Find('.') >= 0); }

bool AbstractEquals(OvoValue* a, OvoValue* b) {
    if (IsLevel(a)) a = gpUndefinedValue;
    if (IsLevel(b)) b = gpUndefinedValue;
    if (V7() && (!Defined(a) || !Defined(b))) return !Defined(a) && !Defined(b);
    if (!Primitive(a) || !Primitive(b)) {
        if (a->getType() != b->getType()) return !Defined(a) && !Defined(b);
    }
    if (!Defined(b)) return true;
    if (IsInt(a) && IsInt(b)) return a->toInteger() == b->toInteger();
    if (IsFloat(a) && IsFloat(b)) return a->toFloat() == b->toFloat();
    if (IsStr(a) && IsStr(b)) return Text(a) == Text(b);
    if ((IsNumber(b) && !OvoIsNaN(a)) || (IsNumber(a) && !OvoIsNaN(b))) {
        if (IsInt(b)) {
            return HasPoint(a) ? Near(float(b->toInteger()), a->toFloat()) : b->toInteger() == a->toInteger();
        }
        if (IsInt(a)) {
            return HasPoint(b) ? Near(b->toFloat(), float(a->toInteger())) : a->toInteger() == b->toInteger();
        }
        return Near(b->toFloat(), a->toFloat());
    }
    if (IsStr(b) && !IsBool(a)) return Text(a) == Text(b);
    if ((IsBool(a) && !IsStr(b)) || (IsBool(b) && !IsStr(a))) return a->toInteger() == b->toInteger();
    return a == b;
}

bool StrictEquals(OvoValue* a, OvoValue* b) {
    if (IsLevel(a)) a = gpUndefinedValue;
    if (IsLevel(b)) b = gpUndefinedValue;
    if (V7() && (!Defined(a) || !Defined(b))) return !Defined(a) && !Defined(b);
    if (!(IsNumber(a) && IsNumber(b)) && a->getType() != b->getType()) return false;
    switch (b->getType()) {
    case OvoVFT_Float: return Near(b->toFloat(), IsInt(a) ? float(a->toInteger()) : a->toFloat());
    case OvoVFT_StringValue:
    case OvoVFT_StringObject: return Text(a).EqualNoCase(Text(b));
    case OvoVFT_Integer:
    case OvoVFT_Boolean:
        return IsInt(a) ? a->toInteger() == b->toInteger() : Near(float(b->toInteger()), a->toFloat());
    default: return a == b;
    }
}

void Equals2(I* in, Ctx* c) {
    OvoValue *a, *b;
    if (Two(in, c, a, b)) in->PopAndPush(2, Bool(AbstractEquals(a, b)));
}
void StrictEq(I* in, Ctx* c) {
    OvoValue *a, *b;
    if (Two(in, c, a, b)) in->PopAndPush(2, Bool(StrictEquals(a, b)));
}
void StringEquals(I* in, Ctx* c) {
    OvoValue *a, *b;
    if (!Two(in, c, a, b)) return;
    if (V7() && (!Defined(a) || !Defined(b))) {
        in->PopAndPush(2, Defined(a) != Defined(b) ? static_cast<OvoValue*>(gpUndefinedValue) : Bool(true));
        return;
    }
    in->PopAndPush(2, Bool(Text(a) == Text(b)));
}
void StringLessThan(I* in, Ctx* c) {
    OvoValue *a, *b;
    if (Two(in, c, a, b)) in->PopAndPush(2, Bool(ByteCompare(a, b) < 0));
}

// --- logic and bits ---------------------------------------------------------------------------

void And(I* in, Ctx* c) {
    OvoValue *a, *b;
    if (!Two(in, c, a, b) || V7Undefined(in, 2, a, b)) return;
    const bool r = IsInt(a) && IsInt(b) ? a->toInteger() != 0 && b->toInteger() != 0
                                        : a->toFloat() != 0.0f && b->toFloat() != 0.0f;
    in->PopAndPush(2, Bool(r));
}
void Or(I* in, Ctx* c) {
    OvoValue *a, *b;
    if (!Two(in, c, a, b) || V7Undefined(in, 2, a, b)) return;
    const bool r = IsInt(a) && IsInt(b) ? a->toInteger() != 0 || b->toInteger() != 0
                                        : a->toFloat() != 0.0f || b->toFloat() != 0.0f;
    in->PopAndPush(2, Bool(r));
}
void Not(I* in, Ctx* c) {
    if (in->Need(c, 1)) in->PopAndPush(1, Bool(!in->stackAt(0)->toBool()));
}

template <typename Op> void Bits(I* in, Ctx* c, Op op) {
    OvoValue *a, *b;
    if (!Two(in, c, a, b) || V7Undefined(in, 2, a, b)) return;
    in->PopAndPush(2, op(a->toInteger(), b->toInteger()));
}
void BitAnd(I* in, Ctx* c) { Bits(in, c, [](int32_t x, int32_t y) { return Int(x & y); }); }
void BitOr(I* in, Ctx* c) { Bits(in, c, [](int32_t x, int32_t y) { return Int(x | y); }); }
void BitXor(I* in, Ctx* c) { Bits(in, c, [](int32_t x, int32_t y) { return Int(x ^ y); }); }
void BitLShift(I* in, Ctx* c) {
    Bits(in, c, [](int32_t x, int32_t y) {
        const int n = y & 63;
        return Int(n >= 32 ? 0 : int32_t(uint32_t(x) << n));
    });
}
void BitRShift(I* in, Ctx* c) {
    Bits(in, c, [](int32_t x, int32_t y) {
        const int n = y & 63;
        return Int(n >= 32 ? (x < 0 ? -1 : 0) : x >> n);
    });
}
void BitURShift(I* in, Ctx* c) {
    Bits(in, c, [](int32_t x, int32_t y) {
        const int n = y & 63;
        const uint32_t r = n >= 32 ? 0u : uint32_t(x) >> n;
        // Above the integer range the result is a number, as the shift is unsigned.
        return r > 0x7FFFFFFFu ? Float(float(r)) : Int(int32_t(r));
    });
}

// --- conversions ------------------------------------------------------------------------------

void ToInteger(I* in, Ctx* c) {
    if (!in->Need(c, 1)) return;
    OvoValue* a = in->stackAt(0);
    if (!V7Undefined(in, 1, a)) in->PopAndPush(1, Int(a->toInteger()));
}
void ToNumber(I* in, Ctx* c) {
    if (!in->Need(c, 1)) return;
    OvoValue* a = in->stackAt(0);
    if (IsNumber(a)) return;
    if (OvoIsNaN(a)) return (void)in->PopAndPush(1, gpUndefinedValue);
    if (V7Undefined(in, 1, a)) return;
    in->PopAndPush(1, Text(a).Find('.') >= 0 ? Float(a->toFloat()) : Int(a->toInteger()));
}
void ToString(I* in, Ctx* c) {
    if (!in->Need(c, 1)) return;
    OvoValue* a = in->stackAt(0);
    if (!IsStr(a)) in->PopAndPush(1, Str(Text(a).c_str()));
}

const char* TypeName(OvoValue* v) {
    if (!Defined(v) && v->getType() != OvoVFT_CIHNone) return "undefined";
    switch (v->getType()) {
    case OvoVFT_Integer:
    case OvoVFT_Float: return "number";
    case OvoVFT_Boolean: return "boolean";
    case OvoVFT_StringValue: return "string";
    case OvoVFT_Object:
    case OvoVFT_Array: return "object";
    case OvoVFT_CharacterInstHandle:
    case OvoVFT_CIHNone: {
        const int t = CharTypeOf(v);
        if (t == OvoCharacterType_Level) return "undefined";
        if (t == OvoCharacterType_Sprite || t == OvoCharacterType_CustomControl || t == OvoCharacterType_Animation)
            return "movieclip";
        return "object";
    }
    case OvoVFT_None: return "null";
    case OvoVFT_NativeFunction:
    case OvoVFT_ScriptFunction1:
    case OvoVFT_ScriptFunction2:
    case OvoVFT_ScriptFunctionByteCodeBlock: return "function";
    default: return "";
    }
}
void TypeOf(I* in, Ctx* c) {
    if (in->Need(c, 1)) in->PopAndPush(1, Str(TypeName(in->stackAt(0))));
}

// --- strings ----------------------------------------------------------------------------------

void StringAdd(I* in, Ctx* c) {
    OvoValue *a, *b;
    if (Two(in, c, a, b)) ConcatAsStrings(in, a, b);
}
void StringLength(I* in, Ctx* c) {
    if (in->Need(c, 1)) in->PopAndPush(1, Int(Text(in->stackAt(0)).GetLength()));
}
void MBLength(I* in, Ctx* c) {
    if (in->Need(c, 1)) in->PopAndPush(1, Int(Text(in->stackAt(0)).UTF8_Size()));
}
void SubString(I* in, Ctx* c) {
    if (!in->Need(c, 3)) return;
    const int32_t n = in->stackAt(0)->toInteger();
    int32_t start = in->stackAt(1)->toInteger() - 1;
    if (start < 0) start = 0;
    const QeStringC s = Text(in->stackAt(2));
    if (n == 0) return (void)in->PopAndPush(3, Str(""));
    const QeStringC r = n < 0 ? s.UTF8_Mid(start) : s.UTF8_Mid(start, n);
    in->PopAndPush(3, Str(r.c_str()));
}
void AsciiToChar(I* in, Ctx* c) {
    if (!in->Need(c, 1)) return;
    OvoValue* a = in->stackAt(0);
    if (!Defined(a)) return (void)in->PopAndPush(1, gpUndefinedValue);
    const char s[2] = {char(uint8_t(a->toInteger())), 0};
    in->PopAndPush(1, Str(s));
}
void CharToAscii(I* in, Ctx* c) {
    if (in->Need(c, 1)) in->PopAndPush(1, Int(uint8_t(Text(in->stackAt(0)).c_str()[0])));
}
void MBCharToAscii(I* in, Ctx* c) {
    if (in->Need(c, 1)) in->PopAndPush(1, Int(int32_t(QeStringC::UTF8_GetCharacter(Text(in->stackAt(0)).c_str()))));
}
void MBAsciiToChar(I* in, Ctx* c) {
    if (!in->Need(c, 1)) return;
    OvoValue* a = in->stackAt(0);
    if (!Defined(a)) return (void)in->PopAndPush(1, gpUndefinedValue);
    const int32_t cp = a->toInteger();
    char s[8] = {};
    if (cp > 0 && cp <= 0x10FFFF) QeStringC::UTF8_SetCharacter(s, uint32_t(cp));
    in->PopAndPush(1, Str(s));
}

}  // namespace

bool OvoIsNaN(const OvoValue* v) {
    if (IsNumber(v)) return false;
    if (!Defined(v) || v->getType() == OvoVFT_None) return OvoGetSwfVersion() >= 7;
    if (!IsStr(v)) return true;
    const QeStringC t = Text(v);
    const char* s = t.c_str();
    const int len = t.GetLength();
    if (len == 0) return true;
    if (len >= 3 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        for (int i = 2; i < len; ++i)
            if (!std::isxdigit(uint8_t(s[i]))) return true;
        return false;
    }
    auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    if (!digit(s[0]) && s[0] != '.' && s[0] != '+' && s[0] != '-') return true;
    bool sawDigit = digit(s[0]), sawPoint = s[0] == '.', sawExp = false;
    for (int i = 1; i < len; ++i) {
        const char ch = s[i];
        if (digit(ch)) {
            sawDigit = true;
        } else if (ch == '.') {
            if (sawPoint || sawExp) return true;
            sawPoint = true;
        } else if (ch == 'e' || ch == 'E') {
            if (sawExp || !sawDigit) return true;
            sawExp = true;
            if (i + 1 < len && s[i + 1] != '+' && s[i + 1] != '-' && !digit(s[i + 1])) return true;
            if (i + 1 < len && (s[i + 1] == '+' || s[i + 1] == '-')) ++i;
        } else {
            return true;
        }
    }
    return !sawDigit;
}

void OvoInstallValueHandlers(OvoActionInterpreter::Handler* t) {
    t[0x00] = End;
    t[0x3E] = Return;
    t[0x0A] = Add;
    t[0x0B] = Subtract;
    t[0x0C] = Multiply;
    t[0x0D] = Divide;
    t[0x0E] = Equals;
    t[0x0F] = LessThan;
    t[0x10] = And;
    t[0x11] = Or;
    t[0x12] = Not;
    t[0x13] = StringEquals;
    t[0x14] = StringLength;
    t[0x15] = SubString;
    t[0x17] = Pop;
    t[0x18] = ToInteger;
    t[0x21] = StringAdd;
    t[0x29] = StringLessThan;
    t[0x31] = MBLength;
    t[0x32] = CharToAscii;
    t[0x33] = AsciiToChar;
    t[0x35] = SubString;  // positions are UTF-8 characters in both forms
    t[0x36] = MBCharToAscii;
    t[0x37] = MBAsciiToChar;
    t[0x3F] = Modulo;
    t[0x44] = TypeOf;
    t[0x47] = Add2;
    t[0x48] = LessThan2;
    t[0x49] = Equals2;
    t[0x4A] = ToNumber;
    t[0x4B] = ToString;
    t[0x4C] = PushDuplicate;
    t[0x4D] = StackSwap;
    t[0x50] = Increment;
    t[0x51] = Decrement;
    t[0x56] = PushThis;
    t[0x58] = PushGlobal;
    t[0x59] = Push0;
    t[0x5A] = Push1;
    t[0x60] = BitAnd;
    t[0x61] = BitOr;
    t[0x62] = BitXor;
    t[0x63] = BitLShift;
    t[0x64] = BitRShift;
    t[0x65] = BitURShift;
    t[0x66] = StrictEq;
    t[0x67] = Greater;
    t[0x70] = PushThisVariable;
    t[0x71] = PushGlobalVariable;
    t[0x73] = PushTrue;
    t[0x74] = PushFalse;
    t[0x75] = PushUndefined;
    t[0x76] = PushUndefined;
    t[0x87] = StoreRegister;
    t[0x88] = DefineDictionary;
    t[0x96] = Push;
    t[0x99] = BranchAlways;
    t[0x9D] = BranchIfTrue;
    t[0xA1] = PushString;
    t[0xA2] = PushDictByte;
    t[0xA3] = PushDictWord;
    t[0xB4] = PushFloat;
    t[0xB5] = PushByte;
    t[0xB6] = PushWord;
    t[0xB7] = PushDWord;
    t[0xB8] = BranchIfFalse;
    t[0xB9] = PushRegister;
}
