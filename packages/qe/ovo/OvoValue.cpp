#include "ovo/OvoValue.h"

#include <cmath>
#include <cstring>

#include "ovo/OvoArray.h"
#include "ovo/OvoClipMethods.h"
#include "ovo/OvoTextField.h"
#include "ovo/OvoLoadVars.h"
#include "ovo/OvoMathKey.h"
#include "ovo/OvoTextFormat.h"
#include "ovo/OvoCIH.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoNativeHash.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoScriptFunction.h"
#include "ovo/OvoStringObject.h"
#include "ovo/OvoValueVector.h"
#include "ovo/StringPool.h"
#include "ovo/ZADUD_PoolManager.h"
#include "ztcore/Stdc.h"
#include "ztmath/Scalar.h"

namespace stdc = zt::core::stdc;

bool OvoValue::sbSuspendRefcountDeletions = false;
OvoReferenceRegistrationCb OvoValue::sReferenceRegistrationCb = nullptr;
OvoValue::KindTextFn OvoValue::sKindText[OvoVFT_NumVFTs] = {};
OvoString* (*OvoValue::spfnStringObjectValue)(OvoValue* value) = nullptr;

OvoNone* gpUndefinedValue = nullptr;
OvoExtern* gpExternValue = nullptr;
OvoCIH* gpUndefinedCIH = nullptr;
OvoString* gpGlobalStringObject = nullptr;
OvoNativeHash* gpObjRegistrationHash = nullptr;
OvoValue* gpGlobalMathObject = nullptr;
OvoValue* gpGlobalKeyObject = nullptr;
OvoValue* gpGlobalGlobalObject = nullptr;
OvoValue* gpGlobalExtensionObject = nullptr;
OvoValue* gpObjectPrototype = nullptr;
OvoValue* gpGlobalObjectPrototype = nullptr;
OvoValue* gpGlobalMovieclipPrototype = nullptr;

namespace {

// Kinds that are never parked at birth: their makers store them at once.
bool StartsOutsideReleaseVector(uint8_t kind) {
    return kind == OvoVFT_NativeFunction || kind == OvoVFT_Prototype || kind == OvoVFT_Extension ||
           kind == OvoVFT_ScriptFunction1 || kind == OvoVFT_ScriptFunction2;
}

int sDeleteDepth = 0;                      // deletes running; guarded by the runtime lock
OvoValueVector* sDeleteQueue = nullptr;  // deletes reached inside a delete

}  // namespace

// --- construction and counting ----------------------------------------------------------------

OvoValue::OvoValue(uint8_t kind) : mnValueData((kind & kKindMask) | kDefinedBit | kDelayedDeletionBit) {
    if (!StartsOutsideReleaseVector(kind)) OvoDeferRelease(this);
}

OvoValue::OvoValue(uint8_t kind, CIH_ONLY_T) : mnValueData((kind & kKindMask) | kDefinedBit) {}

OvoValue::~OvoValue() = default;

void OvoValue::setRefCount(uint32_t n) {
    if (n > kRefCountMax) {
        n = kRefCountMax;
        mnValueData |= kMaxRefHitBit;
    }
    mnValueData = (mnValueData & ~(kRefCountMax << kRefCountShift)) | (n << kRefCountShift);
}

int OvoValue::AddRef() {
    const uint32_t n = getRefCount() + 1;
    setRefCount(n);  // past 4095 pins for good
    return int(getRefCount());
}

void OvoValue::Release() {
    if (getMaxRefCountHit()) return;
    const uint32_t n = getRefCount();
    if (n == 0) return;  // an extra release never wraps the 12-bit count
    setRefCount(n - 1);
    if (n - 1 != 0) return;
    if (sbSuspendRefcountDeletions && IsGarbageCollected()) return;
    // A value still held by a vector is deleted when that vector lets it go, never behind its back.
    if (IsInDeferredVector()) return;
    if (GetAllowDelayedDeletion() && OvoDeferRelease(this)) return;
    OvoDeleteValue(this);
}

bool OvoDeleteQueueInitialize() {
    if (!sDeleteQueue) sDeleteQueue = OvoValueVector::Create(64, true);
    return sDeleteQueue != nullptr;
}

void OvoDeleteQueueShutdown() {
    OvoValueVector::Destroy(sDeleteQueue);
    sDeleteQueue = nullptr;
}

void OvoDeleteValue(OvoValue* value) {
    if (sDeleteDepth > 0 && sDeleteQueue) {
        value->SetReleaseAtEnd();
        if (sDeleteQueue->PushValue(value)) return;
    }
    ++sDeleteDepth;
    value->ForceDelete();
    if (sDeleteDepth == 1 && sDeleteQueue) {
        while (OvoValue* next = sDeleteQueue->PopValue()) {
            next->ClearReleaseAtEnd();
            if (next->getRefCount() == 0 && !next->getMaxRefCountHit()) next->ForceDelete();
        }
    }
    --sDeleteDepth;
}

OvoNativeHash* OvoValue::GetNativeHashVirtual() { return nullptr; }
bool OvoValue::ContainsNativeHashVirtual() const { return false; }
bool OvoValue::GetHasClass() const { return false; }
void OvoValue::SetHasClass(int) {}
OvoValue* OvoValue::objectMemberLookup(OvoValue*, const QeStringC*) const { return nullptr; }
int OvoValue::objectMemberSet(OvoValue*, const QeStringC*, OvoValue*) { return 0; }
void OvoValue::DeleteThis() { delete this; }
void OvoValue::PreDestroy() {}
void OvoValue::DestroyGCPointers() {}

void OvoValue::ForceDelete() {
    PreDestroy();
    DestroyGCPointers();
    DeleteThis();
}

void OvoValue::RegisterReference(OvoValue* owner, OvoValue** slot, const char* name, int kind) {
    if (sReferenceRegistrationCb) sReferenceRegistrationCb(owner, slot, name, kind);
}

// --- predicates -------------------------------------------------------------------------------

bool OvoValue::isString() const {
    return getIsDefined() && (getType() == OvoVFT_StringValue || getType() == OvoVFT_StringObject);
}

bool OvoValue::isCIH(bool allowUndefined) const {
    return (getType() == OvoVFT_CharacterInstHandle && (allowUndefined || getIsDefined())) ||
           getType() == OvoVFT_CIHNone;
}

bool OvoValue::isScriptFunction() const {
    const uint8_t k = getType();
    return getIsDefined() &&
           (k == OvoVFT_ScriptFunction1 || k == OvoVFT_ScriptFunction2 || k == OvoVFT_ScriptFunctionByteCodeBlock);
}

bool OvoValue::isNativeFunction() const { return getIsDefined() && getType() == OvoVFT_NativeFunction; }

bool OvoValue::CanCreateScriptObject() const {
    switch (getType()) {
        case OvoVFT_StringValue: case OvoVFT_NativeFunction: case OvoVFT_Array: case OvoVFT_Object:
        case OvoVFT_Date: case OvoVFT_MovieClip: case OvoVFT_Xml: case OvoVFT_LoadVars: case OvoVFT_TextFormat:
        case OvoVFT_Error: case OvoVFT_StringObject: case OvoVFT_ScriptFunction1: case OvoVFT_ScriptFunction2:
            return true;
        default:
            return false;
    }
}

// The chain is walked with a bound: a script can make a __proto__ cycle.
bool OvoValue::isMCInParentChain() const {
    if (!gpGlobalMovieclipPrototype) return false;
    const OvoValue* v = this;
    for (int steps = 0; v && steps < kOvoMaxProtoChain; ++steps) {
        if (v == gpGlobalMovieclipPrototype) return true;
        if (v == gpGlobalObjectPrototype) return false;
        OvoNativeHash* hash = const_cast<OvoValue*>(v)->GetNativeHashVirtual();
        v = hash ? hash->mp__proto__ : nullptr;
    }
    return false;
}

OvoString* OvoValue::c_string() {
    if (getType() == OvoVFT_StringValue) return reinterpret_cast<OvoString*>(this);
    if (getType() == OvoVFT_StringObject && spfnStringObjectValue) return spfnStringObjectValue(this);
    return nullptr;
}

// --- conversions ------------------------------------------------------------------------------

namespace {

const QeStringC* StringText(const OvoValue* v) {
    OvoString* s = const_cast<OvoValue*>(v)->c_string();
    return s ? &s->str : nullptr;
}

bool IsHexText(const QeStringC& t) { return t.GetLength() > 2 && t.c_str()[0] == '0' && t.c_str()[1] == 'x'; }

// Base 16 after the "0x", as a 32-bit long: stops at the first other character, saturates.
int32_t HexValue(const char* p) {
    int64_t v = 0;
    for (p += 2;; ++p) {
        int d;
        if (*p >= '0' && *p <= '9') d = *p - '0';
        else if (*p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
        else break;
        v = v * 16 + d;
        if (v > 0x7FFFFFFF) return 0x7FFFFFFF;
    }
    return int32_t(v);
}

// Leading blanks, a sign, digits, a fraction and an exponent; 0.0 when no number starts the text.
float TextToFloat(const char* p) {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    double mantissa = 0.0;
    int exponent = 0;
    bool digits = false;
    for (; *p >= '0' && *p <= '9'; ++p, digits = true) mantissa = mantissa * 10.0 + (*p - '0');
    if (*p == '.') {
        for (++p; *p >= '0' && *p <= '9'; ++p, digits = true) {
            mantissa = mantissa * 10.0 + (*p - '0');
            --exponent;
        }
    }
    if (!digits) return 0.0f;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        bool negativeExp = false;
        if (*q == '+' || *q == '-') negativeExp = *q++ == '-';
        if (*q >= '0' && *q <= '9') {
            int e = 0;
            for (; *q >= '0' && *q <= '9'; ++q)
                if (e < 10000) e = e * 10 + (*q - '0');
            exponent += negativeExp ? -e : e;
        }
    }
    const double value = mantissa * std::pow(10.0, double(exponent));
    return float(negative ? -value : value);
}

}  // namespace

int OvoValue::toInteger() const {
    if (!getIsDefined()) return 0;
    switch (getType()) {
        case OvoVFT_StringValue:
        case OvoVFT_StringObject: {
            const QeStringC* t = StringText(this);
            if (!t) return 0;
            return IsHexText(*t) ? HexValue(t->c_str()) : stdc::ConvertAToI(t->c_str());
        }
        case OvoVFT_Boolean: return reinterpret_cast<const OvoBoolean*>(this)->mbValue ? 1 : 0;
        case OvoVFT_Integer: return reinterpret_cast<const OvoInteger*>(this)->mnValue;
        case OvoVFT_Float: return zt::math::fpu::detail::TruncToInt32(reinterpret_cast<const OvoFloat*>(this)->mfValue);
        default: return 1;
    }
}

float OvoValue::toFloat() const {
    if (!getIsDefined()) return 0.0f;
    switch (getType()) {
        case OvoVFT_StringValue:
        case OvoVFT_StringObject: {
            const QeStringC* t = StringText(this);
            return t ? TextToFloat(t->c_str()) : 0.0f;
        }
        case OvoVFT_Boolean: return reinterpret_cast<const OvoBoolean*>(this)->mbValue ? 1.0f : 0.0f;
        case OvoVFT_Integer: return float(reinterpret_cast<const OvoInteger*>(this)->mnValue);
        case OvoVFT_Float: return reinterpret_cast<const OvoFloat*>(this)->mfValue;
        default: return 1.0f;
    }
}

bool OvoValue::toBool() const {
    switch (getType()) {
        case OvoVFT_StringValue:
        case OvoVFT_StringObject: {
            if (!getIsDefined()) break;
            const QeStringC* t = StringText(this);
            if (!t) return false;
            if (OvoGetSwfVersion() == 7) return t->GetLength() != 0;
            if (IsHexText(*t)) return HexValue(t->c_str()) != 0;
            return TextToFloat(t->c_str()) != 0.0f;
        }
        case OvoVFT_Boolean: return reinterpret_cast<const OvoBoolean*>(this)->mbValue;
        case OvoVFT_Integer: return reinterpret_cast<const OvoInteger*>(this)->mnValue != 0;
        case OvoVFT_Float: return reinterpret_cast<const OvoFloat*>(this)->mfValue != 0.0f;  // NaN is true
        default: break;
    }
    return this != gpUndefinedValue;
}

void OvoValue::toString(QeStringC& out) const {
    if (!getIsDefined()) {
        out = OvoGetSwfVersion() == 7 ? *StringPool::GetString(SC_Undefined) : QeStringC();
        return;
    }
    const uint8_t kind = getType();
    if (sKindText[kind]) {
        sKindText[kind](this, out);
        return;
    }
    const char* fixed = nullptr;
    switch (kind) {
        case OvoVFT_StringValue:
        case OvoVFT_StringObject: {
            const QeStringC* t = StringText(this);
            out = t ? *t : QeStringC();
            return;
        }
        case OvoVFT_Boolean:
            out = *StringPool::GetString(reinterpret_cast<const OvoBoolean*>(this)->mbValue ? SC_true : SC_false);
            return;
        case OvoVFT_Integer: out.Format("%d", reinterpret_cast<const OvoInteger*>(this)->mnValue); return;
        case OvoVFT_Float: {
            const float f = reinterpret_cast<const OvoFloat*>(this)->mfValue;
            if (std::fmod(f, 1.0f) == 0.0f) {
                out.Format("%d", zt::math::fpu::detail::TruncToInt32(f));
            } else {
                out.Format("%f", double(f));
            }
            return;
        }
        case OvoVFT_CharacterInstHandle: out = reinterpret_cast<const OvoCIH*>(this)->mMyName; return;
        // The routine's address is the host's business, not the script's.
        case OvoVFT_NativeFunction: fixed = "[native function]"; break;
        case OvoVFT_ScriptFunction1: case OvoVFT_ScriptFunction2: case OvoVFT_ScriptFunctionByteCodeBlock:
            fixed = "[function]"; break;
        case OvoVFT_Math: case OvoVFT_Key: case OvoVFT_Global: case OvoVFT_Object: case OvoVFT_Mouse:
        case OvoVFT_LoadVars: case OvoVFT_TextFormat: case OvoVFT_Stage:
            fixed = "[object Object]"; break;
        case OvoVFT_XmlNode: case OvoVFT_Xml: case OvoVFT_XmlAttributes: fixed = "[object]"; break;
        case OvoVFT_Prototype: fixed = "[object (prototype)]"; break;
        case OvoVFT_MovieClip: fixed = "[MovieClip]"; break;
        case OvoVFT_Date: fixed = "[object Date]"; break;
        case OvoVFT_Register: fixed = "[Register]"; break;
        case OvoVFT_Lookup: fixed = "[Lookup]"; break;
        case OvoVFT_Extern: fixed = "[Extern]"; break;
        case OvoVFT_FrameStack: fixed = "[FrameStack]"; break;
        case OvoVFT_Extension: fixed = "[Extension]"; break;
        case OvoVFT_GlobalExtension: fixed = "[GlobalExtension]"; break;
        case OvoVFT_Array: case OvoVFT_Error: fixed = ""; break;  // their classes install the text
        default: out.Format("[Type=0x%X]", unsigned(kind)); return;
    }
    out = fixed;
}

bool OvoValue::toString(char* buffer, size_t size) const {
    if (!buffer || size == 0) return false;
    QeStringC text;
    toString(text);
    const size_t n = size_t(text.GetLength());
    const size_t copied = n < size - 1 ? n : size - 1;
    std::memcpy(buffer, text.c_str(), copied);
    buffer[copied] = 0;
    return copied == n;
}

const QeStringC* OvoValue::Get_ToString(QeStringC& scratch) const {
    if (getIsDefined() && getType() == OvoVFT_StringValue) return &reinterpret_cast<const OvoString*>(this)->str;
    toString(scratch);
    return &scratch;
}

bool OvoValue::Append_ToString(QeStringC& out) const {
    if (getIsDefined() && getType() == OvoVFT_StringValue) return out.Append(reinterpret_cast<const OvoString*>(this)->str);
    if (out.GetLength() == 0) {
        toString(out);
        return true;
    }
    QeStringC text;
    toString(text);
    return out.Append(text);
}

namespace {

template <typename Skip> bool EncodeMembers(const OvoValue* value, QeStringC& out, Skip skip) {
    out.Clear();
    OvoValue* self = const_cast<OvoValue*>(value);
    OvoNativeHash* hash = value->getIsDefined() ? self->GetNativeHashVirtual() : nullptr;
    if (!hash) return true;
    bool ok = true;
    for (const OvoNativeHashItem* item = hash->GetFirstItem(); item && ok; item = hash->GetNextItem(item)) {
        if (!item->mValue || skip(*item)) continue;
        ok = out.Append(item->Key) && out.Append("=") && item->mValue->Append_ToString(out) && out.Append("&");
    }
    if (!ok) {
        out.Clear();
        return false;
    }
    out.EndWithRemove("&");
    return true;
}

}  // namespace

bool OvoValue::urlEncode(QeStringC& out) const {
    return EncodeMembers(this, out, [](const OvoNativeHashItem& item) {
        return item.Key.EqualNoCase("__proto__") || item.Key.EqualNoCase("prototype");
    });
}

bool OvoValue::urlEncodeCustomRender(QeStringC& out) const {
    return EncodeMembers(this, out, [](const OvoNativeHashItem& item) {
        return item.Key.c_str()[0] != '_' || item.Key == "__proto__" || item.Key == "_type" ||
               item.mValue->isNativeFunction();
    });
}

// --- the two memories -------------------------------------------------------------------------

OvoValueGC::OvoValueGC(uint8_t kind) : OvoValue(kind) { mnValueData |= kAllocatedBit; }
OvoValueGC::OvoValueGC(uint8_t kind, CIH_ONLY_T) : OvoValue(kind, CIH_ONLY) { mnValueData |= kAllocatedBit; }

void* OvoValueGC::operator new(size_t size) noexcept {
    return gpGCPoolManager ? gpGCPoolManager->AllocateOvoValueGC(uint32_t(size)) : nullptr;
}

void OvoValueGC::operator delete(void* memory, size_t size) noexcept {
    if (memory && gpGCPoolManager) gpGCPoolManager->DeallocateOvoValueGC(memory, uint32_t(size));
}

void* OvoValueGC::NewOfKind(uint8_t kind, size_t size) noexcept {
    const size_t registered = kind < OvoVFT_NumVFTs ? OvoValueSizesByVType[kind] : 0;
    return operator new(registered > size ? registered : size);
}

void OvoValueGC::DeleteThis() {
    const uint32_t bytes = OvoGetSizeOfOvoValue(this);
    if (!bytes) {
        delete this;  // a kind nobody registered: the class's own size
        return;
    }
    this->~OvoValueGC();  // the whole object: the destructor is virtual
    operator delete(this, bytes);
}

void* OvoValueNoGC::operator new(size_t size) noexcept {
    return gpNonGCPoolManager ? gpNonGCPoolManager->Allocate(uint32_t(size)) : nullptr;
}

void OvoValueNoGC::operator delete(void* memory, size_t size) noexcept {
    if (memory && gpNonGCPoolManager) gpNonGCPoolManager->Deallocate(memory, uint32_t(size));
}

OvoPinnedValue::OvoPinnedValue(uint8_t kind) : OvoValueNoGC(kind) { setRefCount(kRefCountMax); }

OvoNone::OvoNone() : OvoPinnedValue(OvoVFT_None) { setIsDefined(false); }

OvoExtern::OvoExtern() : OvoPinnedValue(OvoVFT_Extern) { setGCRoot(1); }

int OvoExtern::objectMemberSet(OvoValue*, const QeStringC* name, OvoValue* value) {
    if (!name || !gOvoFuncs.pfnSetExternVariable) return 1;
    QeStringC text;
    if (value) value->toString(text);
    gOvoFuncs.pfnSetExternVariable(name->c_str(), text.c_str());
    return 1;
}

OvoBoolean* OvoBoolean::spBooleanTrue = nullptr;
OvoBoolean* OvoBoolean::spBooleanFalse = nullptr;

OvoBoolean::OvoBoolean(bool value) : OvoPinnedValue(OvoVFT_Boolean), mbValue(value) {}

bool OvoBoolean::Initialize() {
    if (!spBooleanTrue) spBooleanTrue = new OvoBoolean(true);
    if (!spBooleanFalse) spBooleanFalse = new OvoBoolean(false);
    return spBooleanTrue && spBooleanFalse;
}

void OvoBoolean::Shutdown() {
    if (spBooleanTrue) spBooleanTrue->ForceDelete();
    if (spBooleanFalse) spBooleanFalse->ForceDelete();
    spBooleanTrue = spBooleanFalse = nullptr;
}

// --- sizes ------------------------------------------------------------------------------------

uint16_t OvoValueSizesByVType[OvoVFT_NumVFTs] = {
    0,                        // xxx
    sizeof(OvoString),        // StringValue
    0,                        // Property
    sizeof(OvoNone),          // None
    sizeof(OvoRegister),      // Register
    sizeof(OvoBoolean),       // Boolean
    sizeof(OvoFloat),         // Float
    sizeof(OvoInteger),       // Integer
    sizeof(OvoLookup),        // Lookup
    sizeof(OvoNativeFunction),  // NativeFunction
    sizeof(OvoFrameStack),    // FrameStack
    sizeof(OvoExtern),        // Extern
    sizeof(OvoCIH),           // CharacterInstHandle
    0,                        // Sound
    sizeof(OvoArray),         // Array
    sizeof(OvoMathObj),       // Math
    sizeof(OvoKey),           // Key
    sizeof(OvoGlobal),        // Global
    sizeof(OvoScriptColour),  // ScriptColour
    sizeof(OvoObject),        // Object
    sizeof(OvoPrototype),     // Prototype
    sizeof(OvoDate),          // Date
    0, 0,                     // MovieClip, Mouse
    sizeof(OvoXml),           // XmlNode
    0, 0,                     // Xml, XmlAttributes
    sizeof(OvoLoadVars),      // LoadVars
    sizeof(OvoTextFormat),    // TextFormat
    sizeof(OvoExtObject),     // Extension: the host's class records its own
    sizeof(OvoGlobalExtensionObject),  // GlobalExtension
    0,                        // Stage
    sizeof(OvoError),         // Error
    sizeof(OvoStringObject),  // StringObject
    sizeof(OvoScriptFunction1),  // ScriptFunction1
    sizeof(OvoScriptFunction2),  // ScriptFunction2
    sizeof(OvoScriptFunctionByteCodeBlock),  // ScriptFunctionByteCodeBlock
    sizeof(OvoCIHNone),       // CIHNone
};

void OvoRegisterValueSize(uint8_t kind, uint32_t size) {
    if (kind < OvoVFT_NumVFTs) OvoValueSizesByVType[kind] = uint16_t(size);
}

uint32_t OvoGetSizeOfOvoValue(const OvoValue* value) {
    // An extension's concrete class is the host's: its size was recorded when it was made.
    if (value->getType() == OvoVFT_Extension) return static_cast<const OvoExtObject*>(value)->mnObjectSize;
    return OvoValueSizesByVType[value->getType()];
}

// --- start-up and shutdown of the built-in values ---------------------------------------------

bool OvoValueInitialize() {
    if (!gpUndefinedValue) gpUndefinedValue = new OvoNone();
    if (!OvoBoolean::Initialize() || !gpUndefinedValue || !OvoLookup::Initialize() || !OvoRegister::Initialize())
        return false;
    if (!gpUndefinedCIH) {
        gpUndefinedCIH = new OvoCIHNone();
        if (!gpUndefinedCIH) return false;
        gpUndefinedCIH->mMyName = "EmptyCIH";
        // Slots emptied of a clip point at it: it must outlive every collection.
        gpUndefinedCIH->setGCRoot(1);
        gpUndefinedCIH->AddRef();
    }
    if (!gpExternValue && !(gpExternValue = new OvoExtern())) return false;
    if (!gpGlobalStringObject) {
        gpGlobalStringObject = OvoString::Create("");
        if (!gpGlobalStringObject) return false;
        gpGlobalStringObject->setGCRoot(1);
        gpGlobalStringObject->AddRef();
    }
    gpObjRegistrationHash = nullptr;
    if (!OvoArray::Initialize() || !OvoStringObject::Initialize() || !OvoScriptFunctionsInitialize() ||
        !OvoObjectsInitialize() || !OvoMathKeyInitialize()) return false;
    OvoReleaseDeferredValues();
    return true;
}

void OvoValueShutdown(int) {
    OvoScriptFunctionBase::ShutdownStaticData();
    OvoArray::CleanNativeFunctions();
    OvoString::CleanNativeFunctions();
    OvoCIHNativeFunctionHelper::CleanNativeFunctions();
    OvoCharacterHelper::Shutdown();
    OvoLoadVars::CleanNativeFunctions();
    OvoError::CleanNativeFunctions();
    OvoMathKeyShutdown();
    OvoObjectsShutdown();
    delete gpObjRegistrationHash;
    gpObjRegistrationHash = nullptr;
    if (gpGlobalStringObject) {
        gpGlobalStringObject->DestroyGCPointers();
        gpGlobalStringObject->setGCRoot(0);
        gpGlobalStringObject->Release();
        gpGlobalStringObject = nullptr;
    }
}

void OvoValueShutdownRemaining() {
    if (gpUndefinedValue) gpUndefinedValue->ForceDelete();
    gpUndefinedValue = nullptr;
    OvoBoolean::Shutdown();
    OvoLookup::Shutdown();
    OvoRegister::Shutdown();
    if (gpExternValue) gpExternValue->ForceDelete();
    gpExternValue = nullptr;
}
