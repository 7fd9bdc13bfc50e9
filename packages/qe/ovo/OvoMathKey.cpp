#include "ovo/OvoMathKey.h"

#include <cctype>
#include <cmath>
#include <new>

#include "ovo/OvoCIH.h"
#include "ovo/OvoInput.h"
#include "ovo/OvoInterpreter.h"
#include "ovo/OvoMemberIndices.h"
#include "ovo/OvoNativeHash.h"
#include "ovo/OvoRand.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoTarget.h"

namespace {

enum MathMember : int32_t {
    kM_sin = 1, kM_cos, kM_atan2, kM_round, kM_min, kM_max, kM_abs, kM_acos, kM_asin, kM_atan, kM_ceil, kM_exp,
    kM_floor, kM_log, kM_pow, kM_random, kM_sqrt, kM_tan, kM_Count,
};
enum KeyMember : int32_t {
    kK_isDown = 100, kK_isToggled, kK_getCode, kK_getController, kK_addListener, kK_removeListener,
    kK_getAnalogStickInfo, kK_getAscii, kK_getAnalogTriggerInfo, kK_End,
};
// The constants, by their index code 1-18.
constexpr int32_t kKeyConstants[] = {8, 20, 17, 46, 40, 35, 13, 27, 36, 45, 37, 34, 33, 39, 16, 32, 9, 38};

// Key codes of the button input types 0-19.
constexpr int32_t BUTTONACTIONCODE_TO_KEYCODE[20] = {-1, 37, 39, 36, 35, 45, 46, -1, 8, -1, -1, -1, -1, 13, 38, 40, 33, 34, 9, 27};

OvoNativeFunction* psMathMethods[kM_Count] = {};
OvoNativeFunction* psKeyMethods[kK_End - kK_isDown] = {};

OvoValue* Or(OvoValue* v) { return v ? v : gpUndefinedValue; }
OvoValue* Float(float f) { return Or(OvoFloat::Create(f)); }
OvoValue* Integer(int32_t n) { return Or(OvoInteger::Create(n)); }
OvoValue* Bool(bool b) { return Or(OvoBoolean::Create(b)); }
OvoValue* Arg(int argCount, int i) { return i < argCount ? OvoInterp::Peek(i) : nullptr; }
float F(int i) { return OvoInterp::Peek(i)->toFloat(); }

template <double (*Fn)(double)>
OvoValue* Unary(OvoValue*, int n) {
    return n < 1 ? gpUndefinedValue : Float(float(Fn(double(F(0)))));
}
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
double Asin(double x) { return std::asin(x); }
double Acos(double x) { return std::acos(x); }
double Atan(double x) { return std::atan(x); }
double Exp(double x) { return std::exp(x); }
double Log(double x) { return std::log(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Ceil(double x) { return std::ceil(x); }
double Floor(double x) { return std::floor(x); }

OvoValue* Atan2(OvoValue*, int n) { return n < 2 ? gpUndefinedValue : Float(std::atan2(F(0), F(1))); }
OvoValue* Pow(OvoValue*, int n) { return n < 2 ? gpUndefinedValue : Float(std::pow(F(0), F(1))); }
OvoValue* Round(OvoValue*, int n) {
    if (n < 1) return gpUndefinedValue;
    const float x = F(0);
    const float r = x > 0 ? x + 0.5f : x - 0.5f;
    return Integer(std::isfinite(r) && std::fabs(r) < 2147483648.0f ? int32_t(r) : 0);
}
OvoValue* Min(OvoValue*, int n) {
    if (n < 2) return gpUndefinedValue;
    const float a = F(0), b = F(1);
    return Float(a >= b ? b : a);
}
OvoValue* Max(OvoValue*, int n) {
    if (n < 2) return gpUndefinedValue;
    const float a = F(0), b = F(1);
    return Float(a <= b ? b : a);
}
OvoValue* Abs(OvoValue*, int n) {
    if (n < 1) return gpUndefinedValue;
    OvoValue* a = OvoInterp::Peek(0);
    if (a->getIsDefined() && a->getType() == OvoVFT_Integer) {
        const int64_t v = a->toInteger();
        return Integer(int32_t(v < 0 ? -v : v));
    }
    return Float(std::fabs(a->toFloat()));
}
OvoValue* Random(OvoValue*, int) { return Float(float(OvoRand()) / 4294967296.0f); }

// By index code: sin, cos, atan2, round, min, max, abs, acos, asin, atan, ceil, exp, floor, log,
// pow, random, sqrt, tan.
constexpr OvoNativeFn kMathFns[kM_Count] = {
    nullptr,     Unary<Sin>,  Unary<Cos>,  Atan2,        Round,      Min,        Max,
    Abs,         Unary<Acos>, Unary<Asin>, Unary<Atan>,  Unary<Ceil>, Unary<Exp>, Unary<Floor>,
    Unary<Log>,  Pow,         Random,      Unary<Sqrt>,  Unary<Tan>,
};

uint32_t CurrentInput() { return gOvoActionInterpreter.input; }
bool IsKeyObject(const OvoValue* v) { return v && v->getIsDefined() && v->getType() == OvoVFT_Key; }
OvoAnimationTarget* Pool() { return GetTargetSim() ? GetTargetSim()->mpPool : nullptr; }
int32_t ControllerNumber(uint32_t controller) { return int32_t(controller) - 2; }

OvoValue* IsDown(OvoValue*, int n) {
    const uint32_t w = CurrentInput();
    if (n < 1 || !OvoIsButtonWord(w)) return Bool(false);
    return Bool(OvoKey::KeyCodeOf(w) == OvoInterp::Peek(0)->toInteger());
}
OvoValue* IsToggled(OvoValue*, int) { return Bool(false); }
OvoValue* GetCode(OvoValue*, int) { return Integer(OvoKey::KeyCodeOf(CurrentInput())); }
OvoValue* GetAscii(OvoValue*, int) { return Integer(OvoKey::AsciiOf(CurrentInput())); }
OvoValue* GetController(OvoValue*, int) { return Integer(ControllerNumber(OvoWordController(CurrentInput()))); }

OvoValue* AddListener(OvoValue*, int n) {
    OvoValue* l = n == 1 ? Arg(n, 0) : nullptr;
    OvoAnimationTarget* pool = Pool();
    if (!l || !l->getIsDefined() || !pool) return gpUndefinedValue;
    if (l->isCIH(false) && l->c_cih()->GetCIHState() != 0) return gpUndefinedValue;
    if (!pool->mListenerSet.has(l)) pool->mListenerSet.add(l);
    return gpUndefinedValue;
}
OvoValue* RemoveListener(OvoValue*, int n) {
    OvoValue* l = n == 1 ? Arg(n, 0) : nullptr;
    OvoAnimationTarget* pool = Pool();
    if (!l || !l->getIsDefined() || !pool || !pool->mListenerSet.has(l)) return Bool(false);
    return Bool(pool->mListenerSet.remove(l));
}

OvoValue* InfoObject(int32_t controller, const char* xName, float x, const char* yName, float y) {
    OvoObject* o = OvoObject::Create(8);
    if (!o) return gpUndefinedValue;
    OvoNativeHash* h = o->GetNativeHashVirtual();
    h->Set(QeStringC("controller"), Integer(controller));
    h->Set(QeStringC(xName), Float(x));
    h->Set(QeStringC(yName), Float(y));
    return o;
}

// A word whose type is not a stick reads zeros; a controller past the tables reads zeros.
OvoValue* GetAnalogStickInfo(OvoValue*, int) {
    const uint32_t w = CurrentInput();
    const uint32_t c = OvoWordController(w), type = OvoWordType(w);
    OvoAnalogStickInfo info;
    if (w == 0) info = OvoAnalog::Read(OvoAnalog::sgAStickLeft, 0);
    else if (type == kOvoInputType_LeftAnalogStick) info = OvoAnalog::Read(OvoAnalog::sgAStickLeft, c);
    else if (type == kOvoInputType_RightAnalogStick) info = OvoAnalog::Read(OvoAnalog::sgAStickRight, c);
    return InfoObject(ControllerNumber(c), "fXAxisValue", info.fXAxisValue, "fYAxisValue", info.fYAxisValue);
}
OvoValue* GetAnalogTriggerInfo(OvoValue*, int) {
    const uint32_t w = CurrentInput();
    const uint32_t c = w == 0 ? kOvoInputController_Gamepad0 : OvoWordController(w);
    const OvoAnalogStickInfo info = OvoAnalog::Read(OvoAnalog::sgATriggers, c);
    return InfoObject(ControllerNumber(c), "fLeftTrigger", info.fXAxisValue, "fRightTrigger", info.fYAxisValue);
}

constexpr OvoNativeFn kKeyFns[kK_End - kK_isDown] = {
    IsDown, IsToggled, GetCode, GetController, AddListener, RemoveListener, GetAnalogStickInfo, GetAscii, GetAnalogTriggerInfo,
};

template <typename T>
T* MakeRoot(uint8_t kind, OvoValue*& global) {
    if (global) return static_cast<T*>(global);
    void* memory = OvoValueGC::NewOfKind(kind, sizeof(T));
    if (!memory) return nullptr;
    T* o = ::new (memory) T();
    o->setGCRoot(1);
    o->AddRef();
    global = o;
    return o;
}

void DropRoot(OvoValue*& global) {
    if (!global) return;
    global->setGCRoot(0);
    global->Release();
    global = nullptr;
}

}  // namespace

int32_t OvoKey::KeyCodeOf(uint32_t word) {
    const uint32_t t = OvoWordType(word);
    if (t >= 32 && t <= 126) return std::toupper(int(t));
    if (t < 20) return BUTTONACTIONCODE_TO_KEYCODE[t];
    return int32_t(t);
}

int32_t OvoKey::AsciiOf(uint32_t word) {
    const uint32_t t = OvoWordType(word);
    if (OvoWordController(word) != kOvoInputController_Keyboard && t < 20) return BUTTONACTIONCODE_TO_KEYCODE[t];
    return int32_t(t);
}

OvoValue* OvoMathObj::objectMemberLookup(OvoValue* self, const QeStringC* name) const {
    if (!self || !name) return nullptr;
    const int32_t code = MathMembersIndex::Code(name->c_str());
    if (code <= 0 || code >= kM_Count) return nullptr;
    return OvoNativeFunction::Shared(psMathMethods[code], kMathFns[code]);
}

void OvoMathObj::CleanNativeFunctions() {
    for (OvoNativeFunction*& slot : psMathMethods) OvoNativeFunction::ReleaseShared(slot);
}

OvoValue* OvoKey::objectMemberLookup(OvoValue* self, const QeStringC* name) const {
    if (!IsKeyObject(self) || !name) return nullptr;
    const int32_t code = KeyMembersIndex::Code(name->c_str());
    if (code >= 1 && code <= 18) return Integer(kKeyConstants[code - 1]);
    if (code < kK_isDown || code >= kK_End) return nullptr;
    return OvoNativeFunction::Shared(psKeyMethods[code - kK_isDown], kKeyFns[code - kK_isDown]);
}

void OvoKey::CleanNativeFunctions() {
    for (OvoNativeFunction*& slot : psKeyMethods) OvoNativeFunction::ReleaseShared(slot);
}

bool OvoMathKeyInitialize() {
    return MakeRoot<OvoMathObj>(OvoVFT_Math, gpGlobalMathObject) && MakeRoot<OvoKey>(OvoVFT_Key, gpGlobalKeyObject);
}

void OvoMathKeyShutdown() {
    OvoMathObj::CleanNativeFunctions();
    OvoKey::CleanNativeFunctions();
    DropRoot(gpGlobalMathObject);
    DropRoot(gpGlobalKeyObject);
}
