#include "ovo/OvoObjects.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "ovo/OvoArray.h"
#include "ovo/OvoCIH.h"
#include "ovo/OvoGlobalFunctions.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoMemberIndices.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoScriptFunction.h"
#include "ovo/OvoStatics.h"
#include "ovo/OvoValueVector.h"
#include "ovo/StringPool.h"
#include "ovo/ZADUD_PoolManager.h"

bool OvoIsClip(const OvoValue* v) {
    return v && ((v->getType() == OvoVFT_CharacterInstHandle && v->getIsDefined()) || v->getType() == OvoVFT_CIHNone);
}

OvoCIH* OvoRootOfClip(OvoCIH* clip) {
    for (int steps = 0; clip && clip->mpParent && steps < kOvoMaxProtoChain; ++steps) clip = clip->mpParent;
    return clip;
}

namespace {

void Assign(OvoValue*& slot, OvoValue* value) { OvoAssignRef(slot, value); }

// The runtime lock is recursive: natives already hold it when they call back into an extension.
struct RuntimeLock {
    RuntimeLock() { gOvoSimThreadMutex.Lock(); }
    ~RuntimeLock() { gOvoSimThreadMutex.Unlock(); }
};

OvoNativeHash* HashOf(const OvoValue* v) { return v ? const_cast<OvoValue*>(v)->GetNativeHashVirtual() : nullptr; }

bool IsClip(const OvoValue* v) { return OvoIsClip(v); }

// True when target is met on the __proto__ chain starting at start's own __proto__.
bool OnProtoChain(const OvoValue* start, const OvoValue* target) {
    OvoNativeHash* h = HashOf(start);
    const OvoValue* v = h ? h->mp__proto__ : nullptr;
    for (int steps = 0; v && steps < kOvoMaxProtoChain; ++steps) {
        if (v == target) return true;
        h = HashOf(v);
        v = h ? h->mp__proto__ : nullptr;
    }
    return false;
}

OvoCIH* TopOfParentChain(OvoCIH* clip) { return OvoRootOfClip(clip); }

OvoValue* LookupThis(const OvoValue* receiver) {
    OvoValue* t = OvoInterp::TopThis();
    if (receiver == t) return t;
    OvoValue* w = OvoInterp::TopWith();
    if (w && w->getIsDefined()) {
        if (w == t) return t;
        if (t && OnProtoChain(w, t)) return w;
    }
    if (t && OnProtoChain(receiver, t)) return const_cast<OvoValue*>(receiver);
    return t;
}

OvoValue* LookupSuper(const OvoValue* receiver) {
    OvoValue* t = OvoInterp::TopThis();
    OvoNativeHash* th = HashOf(t);
    OvoValue* p = th ? th->mp__proto__ : nullptr;
    if (!p) return gpUndefinedValue;
    OvoNativeHash* ph = HashOf(p);
    if (receiver != t && !IsClip(t) && t->isMCInParentChain()) {
        if (t->getIsDefined() && t->getType() == OvoVFT_Object && static_cast<OvoObject*>(t)->mbIsInMainInst) {
            if (!ph) return p;
            return ph->mp__proto__;  // null when p's table has none
        }
        return p;
    }
    if (t->getType() == OvoVFT_Prototype) return p;
    if (p->getType() == OvoVFT_Prototype && static_cast<OvoPrototype*>(p)->mp__constructor__) {
        if (OvoInterp::TopWith() != t) return p;
        // A clip's constructor-in-progress flag belongs to the clip files; a clip counts as
        // constructed until they track it.
        const bool constructed = IsClip(t) || (t->getType() == OvoVFT_Object && t->GetHasClass());
        return constructed && ph ? ph->mp__proto__ : p;
    }
    if (ph && ph->mp__proto__) return ph->mp__proto__;
    return gpUndefinedValue;
}

OvoValue* SpecialName(int code, const OvoValue* receiver, OvoValue* scope, bool* handled) {
    *handled = true;
    if (code >= kObj_level0 && code <= kObj_level9) return _OvoGetAnimationAtLevel(code - kObj_level0);
    if (code >= kObj_level10 && code <= kObj_level24) return _OvoGetAnimationAtLevel(10 + code - kObj_level10);
    switch (code) {
        case kObj_target: case kObj_AlternateInput: return nullptr;
        case kObj_this: return LookupThis(receiver);
        case kObj_root:
            if (IsClip(scope)) return TopOfParentChain(static_cast<OvoCIH*>(scope));
            if (IsClip(OvoInterp::gpCurrentParentAnim)) return TopOfParentChain(OvoInterp::gpCurrentParentAnim);
            return _OvoGetAnimationAtLevel(0);
        case kObj_parent: return IsClip(scope) ? static_cast<OvoCIH*>(scope)->mpParent : nullptr;
        case kObj_Key: return gpGlobalKeyObject;
        case kObj_Math: return gpGlobalMathObject;
        case kObj_global: return gpGlobalGlobalObject;
        case kObj_String: return gpGlobalStringObject;
        case kObj_extern: return gpExternValue;
        case kObj_Mouse: case kObj_Stage: return gpUndefinedValue;
        case kObj_super: return LookupSuper(receiver);
        default: break;
    }
    *handled = false;
    return nullptr;
}

}  // namespace

OvoValue* OvoValue::findChild(const QeStringC* name, OvoValue* scopeArg, bool) const {
    if (!name) return nullptr;
    OvoValue* scope = scopeArg ? scopeArg : const_cast<OvoValue*>(this);
    if (const int code = ObjectIndex::Code(name->c_str())) {
        bool handled = false;
        OvoValue* v = SpecialName(code, this, scope, &handled);
        if (handled) return v;
    }
    if (!scope->getIsDefined()) return nullptr;
    OvoNativeHash* h = scope->GetNativeHashVirtual();
    for (int steps = 0; h && steps < kOvoMaxProtoChain; ++steps) {
        if (OvoValue* v = h->Lookup(*name)) return v;
        h = HashOf(h->mp__proto__);
    }
    if (OvoNativeHash* ext = HashOf(gpGlobalExtensionObject))
        if (OvoValue* v = ext->Lookup(*name)) return v;
    if (scopeArg && scopeArg == this) return nullptr;
    OvoNativeHash* global = HashOf(gpGlobalGlobalObject);
    return global ? global->Lookup(*name) : nullptr;
}

// --- values with a table, objects, prototypes -------------------------------------------------

OvoValueWithHash::OvoValueWithHash(uint8_t kind, int hashCapacity) : OvoValueGC(kind), mNativeHash(hashCapacity) {}
OvoValueWithHash::~OvoValueWithHash() = default;

OvoObject::OvoObject(uint8_t kind, int hashCapacity)
    : OvoValueWithHash(kind, hashCapacity), mnReserved(0), mbIsInMainInst(0), mbHasClass(0), mnImplementedObjects(0) {}

OvoObject* OvoObject::Create(int hashCapacity) {
    void* memory = OvoValueGC::NewOfKind(OvoVFT_Object, sizeof(OvoObject));
    return memory ? ::new (memory) OvoObject(OvoVFT_Object, hashCapacity) : nullptr;
}

OvoValue* OvoObject::objectMemberLookup(OvoValue*, const QeStringC* name) const {
    return name && *name == "registerClass" ? gpObjRegistrationFunc : nullptr;
}

// The interface list is an ordinary member: a script may have replaced it with anything.
void OvoObject::SetImplementedObjects(OvoArray* interfaces, int count) {
    mNativeHash.Set("__INTERFACES__", interfaces);
    mnImplementedObjects = uint32_t(count) & 0xFF;
}

OvoArray* OvoObject::GetImplementedObjects(int& count) {
    count = int(mnImplementedObjects);
    if (count == 0) return nullptr;
    OvoValue* v = mNativeHash.Lookup("__INTERFACES__");
    if (!v || !v->getIsDefined() || v->getType() != OvoVFT_Array) return nullptr;
    return static_cast<OvoArray*>(v);
}

bool OvoObject::DoesImplementObject(const OvoValue* prototype) {
    if (!prototype) return false;
    if (OnProtoChain(this, prototype)) return true;
    int count = 0;
    OvoArray* list = GetImplementedObjects(count);
    if (!list) return false;
    if (count > list->mnLength) count = list->mnLength;
    for (int i = 0; i < count; ++i)
        if (list->GetAt(i) == prototype) return true;
    return false;
}

OvoObject* OvoObject::Clone(bool) {
    OvoObject* copy = Create(8);
    if (!copy) return nullptr;
    copy->SetHasClass(GetHasClass());
    copy->mbIsInMainInst = mbIsInMainInst;
    copy->mNativeHash.Set__Proto__(mNativeHash.mp__proto__);
    copy->mNativeHash.SetPrototype(mNativeHash.mpPrototype);
    for (const OvoHashItem* item = mNativeHash.GetFirstItem(); item; item = mNativeHash.GetNextItem(item)) {
        OvoValue* v = item->mValue;
        if (!v) continue;
        OvoValue* member = nullptr;
        if (!v->getIsDefined()) {
            member = v == gpUndefinedValue ? gpUndefinedValue : nullptr;
        } else if (v->getType() == OvoVFT_Integer) {
            member = OvoInteger::Create(v->c_integer()->mnValue);
        } else if (v->getType() == OvoVFT_Float) {
            member = OvoFloat::Create(v->c_float()->mfValue);
        } else if (v->getType() == OvoVFT_Boolean) {
            member = OvoBoolean::Create(v->c_boolean()->mbValue);
        } else if (v->isString()) {
            OvoString* s = v->c_string();
            member = s ? StringPool::GetFromPool(s->str.c_str()) : nullptr;
        }
        if (member) copy->mNativeHash.Set(item->Key, member);
    }
    return copy;
}

OvoPrototype::OvoPrototype() : OvoValueWithHash(OvoVFT_Prototype, 8) { SetAllowDelayedDeletion(false); }

OvoPrototype* OvoPrototype::Create() {
    void* memory = OvoValueGC::NewOfKind(OvoVFT_Prototype, sizeof(OvoPrototype));
    return memory ? ::new (memory) OvoPrototype() : nullptr;
}

OvoValue* OvoPrototype::objectMemberLookup(OvoValue*, const QeStringC* name) const {
    return name && *name == "__constructor__" ? mp__constructor__ : nullptr;
}

int OvoPrototype::objectMemberSet(OvoValue*, const QeStringC* name, OvoValue* value) {
    if (!name || *name != "__constructor__") return 0;
    SetSuperConstructor(value);
    return 1;
}

void OvoPrototype::SetSuperConstructor(OvoValue* value) { Assign(mp__constructor__, value); }

void OvoPrototype::RegisterReferences() {
    if (mp__constructor__) RegisterReference(this, &mp__constructor__, "SuperConstructor", kOvoSlot_Value);
    OvoValueWithHash::RegisterReferences();
}

void OvoPrototype::DestroyGCPointers() {
    Assign(mp__constructor__, nullptr);
    OvoValueWithHash::DestroyGCPointers();
}

// --- native functions -------------------------------------------------------------------------

OvoNativeFunction::OvoNativeFunction(OvoNativeFn fn) : OvoObject(OvoVFT_NativeFunction, 8), pFunc(fn) {
    SetAllowDelayedDeletion(false);
}

OvoNativeFunction* OvoNativeFunction::Create(OvoNativeFn fn) {
    void* memory = OvoValueGC::NewOfKind(OvoVFT_NativeFunction, sizeof(OvoNativeFunction));
    return memory ? ::new (memory) OvoNativeFunction(fn) : nullptr;
}

namespace {
constexpr int kMaxSharedSlots = 64;
OvoNativeFunction** sSharedSlots[kMaxSharedSlots];
int sSharedCount = 0;
}  // namespace

OvoNativeFunction* OvoNativeFunction::Shared(OvoNativeFunction*& slot, OvoNativeFn fn) {
    if (!slot && (slot = Create(fn))) {
        slot->setGCRoot(1);
        slot->AddRef();
        bool known = false;
        for (int i = 0; i < sSharedCount; ++i) known |= sSharedSlots[i] == &slot;
        if (!known && sSharedCount < kMaxSharedSlots) sSharedSlots[sSharedCount++] = &slot;
    }
    return slot;
}

void OvoNativeFunction::ForgetShared() {
    for (int i = 0; i < sSharedCount; ++i) *sSharedSlots[i] = nullptr;
}

void OvoNativeFunction::ReleaseShared(OvoNativeFunction*& slot) {
    if (!slot) return;
    slot->setGCRoot(0);
    OvoNativeFunction* f = slot;
    slot = nullptr;
    f->Release();
}

// --- extension objects ------------------------------------------------------------------------

uint32_t OvoExtObject::snBytesAllocated = 0;

namespace {
// The size operator new took, handed to the constructor (runtime lock).
uint32_t sPendingExtensionSize = 0;
}  // namespace

void* OvoExtObject::operator new(size_t size) noexcept {
    RuntimeLock lock;
    void* memory = gpGCPoolManager ? gpGCPoolManager->AllocateOvoValueGC(uint32_t(size)) : nullptr;
    if (!memory) return nullptr;
    sPendingExtensionSize = uint32_t(size);
    snBytesAllocated += uint32_t(size);
    return memory;
}

// A delete expression: the destructor left the recorded size behind (runtime lock).
void OvoExtObject::operator delete(void* memory) noexcept {
    if (!memory) return;
    RuntimeLock lock;
    snBytesAllocated -= sPendingExtensionSize;
    gpGCPoolManager->DeallocateOvoValueGC(memory, sPendingExtensionSize);
}

OvoExtObject::OvoExtObject(int hashCapacity) : OvoValueGC(OvoVFT_Extension), mnObjectSize(sPendingExtensionSize) {
    RuntimeLock lock;
    sPendingExtensionSize = 0;
    mpNativeHash = new OvoNativeHash(hashCapacity);
    SetAllowDelayedDeletion(false);
}

// The concrete class's size was recorded at allocation: it goes back whole.
void OvoExtObject::DeleteThis() {
    RuntimeLock lock;
    const uint32_t size = mnObjectSize;
    this->~OvoExtObject();
    snBytesAllocated -= size;
    gpGCPoolManager->DeallocateOvoValueGC(this, size);
}

OvoExtObject::~OvoExtObject() {
    RuntimeLock lock;
    sPendingExtensionSize = mnObjectSize;
    delete mpNativeHash;
    mpNativeHash = nullptr;
}

OvoValue* OvoExtObject::objectMemberLookup(OvoValue*, const QeStringC* name) const {
    RuntimeLock lock;
    return mpNativeHash && name ? mpNativeHash->Lookup(*name) : nullptr;
}

int OvoExtObject::objectMemberSet(OvoValue*, const QeStringC* name, OvoValue* value) {
    RuntimeLock lock;
    if (mpNativeHash && name && !mpNativeHash->Lookup(*name)) mpNativeHash->Set(*name, value);
    return 1;
}

void OvoExtObject::DestroyGCPointers() {
    RuntimeLock lock;
    if (mpNativeHash) mpNativeHash->DestroyGCPointers();
}

void OvoExtObject::RegisterReferences() {
    RuntimeLock lock;
    if (mpNativeHash) mpNativeHash->RegisterReferences(this);
}

bool OvoExtObject::SetFunction(const char* name, OvoNativeFunction* function) {
    RuntimeLock lock;
    return mpNativeHash && name && mpNativeHash->Set(name, function);
}

OvoValue* OvoExtObject::GetParam(int i) {
    RuntimeLock lock;
    if (i < 0 || i >= OvoInterp::CurrentArgCount()) return nullptr;
    OvoValue* v = OvoInterp::Peek(i);
    return v && v->getIsDefined() ? v : nullptr;
}

OvoValue* OvoExtObject::GetUndefinedValue() { return gpUndefinedValue; }

OvoObject* OvoExtObject::CreateNewOvoObject(int capacity) {
    RuntimeLock lock;
    return OvoObject::Create(capacity);
}

OvoNativeFunction* OvoExtObject::CreateNewOvoFunction(OvoNativeFn fn) {
    RuntimeLock lock;
    return OvoNativeFunction::Create(fn);
}

bool OvoExtObject::SetVariable(OvoValue* scope, const char* name, OvoValue* value) {
    RuntimeLock lock;
    if (!scope || !name) return false;
    const QeStringC key(name);
    if (OvoInterp::gpfnSetVariable) return OvoInterp::gpfnSetVariable(scope, key, value);
    if (scope->objectMemberSet(scope, &key, value)) return true;
    OvoNativeHash* h = scope->GetNativeHashVirtual();
    return h && h->Set(key, value);
}

bool OvoRegisterExtension(OvoExtObject* extension) {
    RuntimeLock lock;
    OvoNativeHash* ext = HashOf(gpGlobalExtensionObject);
    if (!extension || !ext) return false;
    extension->Initialize();
    return ext->Set(extension->GetName(), extension);
}

// --- the global objects -----------------------------------------------------------------------

OvoGlobal::OvoGlobal() : OvoObject(OvoVFT_Global, 11) { setGCRoot(1); }

OvoValue* OvoGlobal::objectMemberLookup(OvoValue*, const QeStringC* name) const {
    if (!name) return nullptr;
    if (OvoNativeHash* ext = HashOf(gpGlobalExtensionObject))
        if (OvoValue* v = ext->Lookup(*name); v && v->getIsDefined()) return v;
    return mNativeHash.Lookup(*name);
}

int OvoGlobal::objectMemberSet(OvoValue*, const QeStringC* name, OvoValue* value) {
    if (!name) return 1;
    OvoNativeHash* ext = HashOf(gpGlobalExtensionObject);
    if (ext && ext->Lookup(*name)) return 1;
    mNativeHash.Set(*name, value);
    return 1;
}

OvoGlobalExtensionObject::OvoGlobalExtensionObject() : OvoObject(OvoVFT_GlobalExtension, 8) { setGCRoot(1); }

// --- interpreter services ---------------------------------------------------------------------

namespace OvoInterp {

namespace {
OvoValue* sStack[kMaxStack];
int sDepth = 0;
int sArgCount = 0;
constexpr int kMaxScopes = 256;  // above any configured call depth
OvoValue* sThis[kMaxScopes];
int sThisDepth = 0;
OvoValue* sWith[kMaxScopes];
int sWithDepth = 0;

int Capacity() {
    const int configured = gOvoInitParms.iStackSize;
    return configured > 0 && configured < kMaxStack ? configured : kMaxStack;
}
}  // namespace

OvoCIH* gpCurrentParentAnim = nullptr;
CallFunctionFn gpfnCallFunction = nullptr;
SetVariableFn gpfnSetVariable = nullptr;
GetVariableFn gpfnGetVariable = nullptr;

bool Push(OvoValue* value) {
    if (sDepth >= Capacity()) return false;
    if (value) value->AddRef();
    sStack[sDepth++] = value;
    return true;
}

OvoValue* Pop() { return sDepth > 0 ? sStack[--sDepth] : nullptr; }
OvoValue* Peek(int depth) { return depth >= 0 && depth < sDepth ? sStack[sDepth - 1 - depth] : nullptr; }
int Depth() { return sDepth; }

void Clear(bool release) {
    while (sDepth > 0)
        if (OvoValue* v = sStack[--sDepth]; v && release) v->Release();
    sArgCount = 0;
    sThisDepth = sWithDepth = 0;
}

int CurrentArgCount() { return sArgCount; }

OvoValue* CallNative(OvoNativeFunction* fn, OvoValue* self, int argCount, OvoValue* const* args) {
    if (!fn || !fn->pFunc || argCount < 0) return nullptr;
    const int base = sDepth;
    for (int i = argCount - 1; i >= 0; --i) {
        if (!Push(args[i])) {
            while (sDepth > base)
                if (OvoValue* v = Pop()) v->Release();
            return nullptr;
        }
    }
    const int savedArgs = sArgCount;
    sArgCount = argCount;
    OvoValue* result = fn->pFunc(self, argCount);
    // The result may be one of the arguments: keep it alive while they go.
    if (result) result->AddRef();
    sArgCount = savedArgs;
    while (sDepth > base)
        if (OvoValue* v = Pop()) v->Release();
    OvoReleaseToCaller(result);
    return result;
}

OvoValue* CallNativeInPlace(OvoNativeFunction* fn, OvoValue* self, int argCount) {
    if (!fn || !fn->pFunc || argCount < 0 || argCount > sDepth) return nullptr;
    const int savedArgs = sArgCount;
    sArgCount = argCount;
    OvoValue* result = fn->pFunc(self, argCount);
    sArgCount = savedArgs;
    return result;
}

bool PushThis(OvoValue* value) {
    if (sThisDepth >= kMaxScopes) return false;
    sThis[sThisDepth++] = value;
    return true;
}
void PopThis() { if (sThisDepth > 0) --sThisDepth; }
OvoValue* TopThis() { return sThisDepth > 0 ? sThis[sThisDepth - 1] : nullptr; }
bool PushWith(OvoValue* value) {
    if (sWithDepth >= kMaxScopes) return false;
    sWith[sWithDepth++] = value;
    return true;
}
void PopWith() { if (sWithDepth > 0) --sWithDepth; }
OvoValue* TopWith() { return sWithDepth > 0 ? sWith[sWithDepth - 1] : nullptr; }

}  // namespace OvoInterp

void OvoReleaseToCaller(OvoValue* v) {
    if (!v || v->getMaxRefCountHit() || v->getRefCount() >= OvoValue::kRefCountMax) return;  // pinned
    const uint32_t n = v->getRefCount();
    if (n == 0) return;
    v->setRefCount(n - 1);
    if (n > 1 || v->IsInDeferredVector()) return;
    // Kept (one reference too many) rather than freed under the caller when the vector is out.
    if (!OvoDeferRelease(v)) v->setRefCount(1);
}

// --- levels -----------------------------------------------------------------------------------

namespace {
constexpr int kLevels = 25;
OvoCIH* sLevels[kLevels];
}  // namespace

OvoCIH* _OvoGetAnimationAtLevel(int level) {
    RuntimeLock lock;
    if (level < 0 || level >= kLevels) return nullptr;
    if (!sLevels[level]) {
        void* memory = OvoValueGC::NewOfKind(OvoVFT_CharacterInstHandle, sizeof(OvoCIH));
        if (!memory) return nullptr;
        OvoCIH* clip = ::new (memory) OvoCIH();
        clip->mMyName.Format("_level%d", level);
        clip->SetDepth(level);
        clip->setGCRoot(1);
        clip->AddRef();
        sLevels[level] = clip;
    }
    return sLevels[level];
}

OvoCIH* OvoFindLevel(int level) { return level >= 0 && level < kLevels ? sLevels[level] : nullptr; }

bool OvoReplaceLevel(OvoCIH* oldClip, OvoCIH* newClip) {
    for (OvoCIH*& clip : sLevels) {
        if (clip != oldClip || !oldClip) continue;
        clip = newClip;
        if (newClip) {
            newClip->AddRef();
            newClip->setGCRoot(1);
        }
        oldClip->setGCRoot(0);
        oldClip->Release();
        return true;
    }
    return false;
}

void OvoReleaseLevels() {
    for (OvoCIH*& clip : sLevels) {
        if (!clip) continue;
        clip->setGCRoot(0);
        OvoCIH* c = clip;
        clip = nullptr;
        c->Release();
    }
}

// --- class registration and the built-in constructors -----------------------------------------

OvoNativeFunction* gpObjRegistrationFunc = nullptr;

OvoValue* OvoRegisterClass(OvoValue*, int argCount) {
    if (argCount < 2) return OvoBoolean::Create(false);
    OvoValue* name = OvoInterp::Peek(0);
    OvoValue* ctor = OvoInterp::Peek(1);
    if (!name || !name->isString()) return OvoBoolean::Create(false);
    QeStringC text;
    name->toString(text);
    if (!ctor || !ctor->getIsDefined()) {
        if (gpObjRegistrationHash) gpObjRegistrationHash->Unset(text);
        return OvoBoolean::Create(true);
    }
    if (!gpObjRegistrationHash && !(gpObjRegistrationHash = new OvoNativeHash(8))) return OvoBoolean::Create(false);
    return OvoBoolean::Create(gpObjRegistrationHash->Set(text, ctor));
}

namespace {

OvoValue* CalledAsFunction(OvoValue*, int) { return gpUndefinedValue; }

constexpr StringCode kConstructorNames[] = {SC_Object, SC_Array, SC_Date, SC_TextFormat, SC_MovieClip,
                                            SC_XML, SC_LoadVars, SC_Error, SC_String};
OvoNativeFunction* sConstructors[sizeof(kConstructorNames) / sizeof(kConstructorNames[0])];

}  // namespace

bool OvoObjectsInitialize() {
    if (!gpGlobalExtensionObject) {
        void* memory = OvoValueGC::NewOfKind(OvoVFT_GlobalExtension, sizeof(OvoGlobalExtensionObject));
        if (!memory) return false;
        gpGlobalExtensionObject = ::new (memory) OvoGlobalExtensionObject();
        gpGlobalExtensionObject->AddRef();
    }
    if (!gpGlobalGlobalObject) {
        void* memory = OvoValueGC::NewOfKind(OvoVFT_Global, sizeof(OvoGlobal));
        if (!memory) return false;
        gpGlobalGlobalObject = ::new (memory) OvoGlobal();
        gpGlobalGlobalObject->AddRef();
    }
    if (!OvoNativeFunction::Shared(gpObjRegistrationFunc, OvoRegisterClass)) return false;
    OvoNativeHash* global = gpGlobalGlobalObject->GetNativeHashVirtual();
    for (size_t i = 0; i < sizeof(kConstructorNames) / sizeof(kConstructorNames[0]); ++i) {
        if (sConstructors[i]) continue;
        OvoNativeFunction* ctor = OvoNativeFunction::Shared(sConstructors[i], CalledAsFunction);
        OvoPrototype* proto = ctor ? OvoPrototype::Create() : nullptr;
        if (!proto) return false;
        proto->setGCRoot(1);
        ctor->mNativeHash.SetPrototype(proto);
        if (i == 0) {
            gpObjectPrototype = proto;
            gpGlobalObjectPrototype = proto;
        } else {
            ctor->mNativeHash.Set__Proto__(gpObjectPrototype);
        }
        if (kConstructorNames[i] == SC_MovieClip) gpGlobalMovieclipPrototype = proto;
        if (!global->Set(*StringPool::GetString(kConstructorNames[i]), ctor)) return false;
    }
    return OvoGlobalFunctionsInitialize();
}

void OvoObjectsForgetCollected() {
    OvoNativeFunction::ForgetShared();
    gpObjectPrototype = gpGlobalObjectPrototype = gpGlobalMovieclipPrototype = nullptr;
    gpGlobalGlobalObject = gpGlobalExtensionObject = nullptr;
    gpGlobalMathObject = gpGlobalKeyObject = nullptr;
    for (OvoCIH*& clip : sLevels) clip = nullptr;
    OvoInterp::Clear(false);
    OvoScriptFunctionBase::spFrameStack = nullptr;
}

void OvoObjectsShutdown() {
    OvoNativeHash* global = gpGlobalGlobalObject ? gpGlobalGlobalObject->GetNativeHashVirtual() : nullptr;
    for (OvoNativeFunction*& ctor : sConstructors) {
        if (!ctor) continue;
        if (OvoValue* proto = ctor->mNativeHash.mpPrototype) proto->setGCRoot(0);
        OvoNativeFunction::ReleaseShared(ctor);
    }
    gpObjectPrototype = gpGlobalObjectPrototype = gpGlobalMovieclipPrototype = nullptr;
    if (global) global->DestroyGCPointers();
    OvoNativeFunction::ReleaseShared(gpObjRegistrationFunc);
    OvoGlobalFunctionsShutdown();
    for (OvoValue** slot : {&gpGlobalGlobalObject, &gpGlobalExtensionObject}) {
        if (!*slot) continue;
        OvoValue* v = *slot;
        *slot = nullptr;
        v->GetNativeHashVirtual()->DestroyGCPointers();
        v->setGCRoot(0);
        v->Release();
    }
    OvoReleaseLevels();
    OvoInterp::Clear();
}
