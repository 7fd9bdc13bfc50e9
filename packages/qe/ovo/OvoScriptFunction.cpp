#include "ovo/OvoScriptFunction.h"

#include <new>

#include "ovo/OvoArray.h"
#include "ovo/OvoCIH.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoHost.h"
#include "ovo/ZADUD_PoolManager.h"

OvoFrameStack* OvoScriptFunctionBase::spFrameStack = nullptr;
OvoValue** OvoScriptFunctionBase::spRegBlockBase = nullptr;
int32_t OvoScriptFunctionBase::snRegisterBlockSize = 0;
OvoValue** OvoScriptFunctionBase::spRegBlockCurrentFrameBase = nullptr;
int32_t OvoScriptFunctionBase::snRegBlockCurrentFrameCount = 0;
uint32_t OvoScriptFunctionBase::snRefusedRegisterWrites = 0;

namespace {

template <typename T> void Assign(T*& slot, T* value) { OvoAssignRef(slot, value); }

OvoValue* FindFrom(OvoValue* from, const char* name, OvoValue* scope = nullptr) {
    const QeStringC key(name);
    return (from ? from : gpUndefinedValue)->findChild(&key, scope, false);
}

}  // namespace

// --- activation records -----------------------------------------------------------------------

OvoFrameStack::OvoFrameStack(OvoFrameStack* parent, int reserve)
    : OvoValueWithHash(OvoVFT_FrameStack, reserve > 0 ? reserve : kDefaultReserve) {
    Assign(mpParentScope, parent);
}

OvoFrameStack* OvoFrameStack::Create(OvoFrameStack* parent, int reserve) {
    void* memory = OvoValueGC::NewOfKind(OvoVFT_FrameStack, sizeof(OvoFrameStack));
    return memory ? ::new (memory) OvoFrameStack(parent, reserve) : nullptr;
}

void OvoFrameStack::RegisterReferences() {
    if (mpParentScope) RegisterReference(this, reinterpret_cast<OvoValue**>(&mpParentScope), "ParentScope", kOvoSlot_Value);
    OvoValueWithHash::RegisterReferences();
}

void OvoFrameStack::DestroyGCPointers() {
    Assign(mpParentScope, static_cast<OvoFrameStack*>(nullptr));
    OvoValueWithHash::DestroyGCPointers();
}

// Chains are walked with a bound, like every chain a script can shape.
OvoValue* OvoFrameStack::GetInScopeChain(const QeStringC& name) const {
    const OvoFrameStack* f = this;
    for (int steps = 0; f && steps < kOvoMaxProtoChain; ++steps, f = f->mpParentScope)
        if (OvoValue* v = f->mNativeHash.Lookup(name)) return v;
    return nullptr;
}

bool OvoFrameStack::SetWhereExistsInScopeChain(const QeStringC& name, OvoValue* value) {
    OvoFrameStack* f = this;
    for (int steps = 0; f && steps < kOvoMaxProtoChain; ++steps, f = f->mpParentScope) {
        if (f->mNativeHash.Lookup(name)) return f->mNativeHash.Set(name, value);
    }
    return false;
}

// --- script functions -------------------------------------------------------------------------

void OvoScriptFunctionBase::AttachClip(OvoCIH* clip) {
    Assign(mpCIH, clip);
    OvoCIH* anim = OvoIsClip(clip) ? OvoRootOfClip(clip) : _OvoGetAnimationAtLevel(0);
    Assign(mpParentAnim, anim);
    if (mpParentAnim) mpParentAnim->IncZombieCount();
}

OvoScriptFunctionBase::OvoScriptFunctionBase(uint8_t kind, OvoScriptFunctionBase* parent, OvoCIH* clip, bool makePrototype)
    : OvoObject(kind, 8) {
    if (parent) {
        parent->CreatingNestedFunction();
        Assign(mpCreatorScope, spFrameStack);
    }
    AttachClip(clip);
    if (makePrototype) {
        if (OvoPrototype* proto = OvoPrototype::Create()) {
            proto->mNativeHash.Set__Proto__(gpObjectPrototype);
            mNativeHash.SetPrototype(proto);
        }
    }
}

OvoScriptFunctionBase::OvoScriptFunctionBase(uint8_t kind, const OvoScriptFunctionBase& source, OvoCIH* clip)
    : OvoObject(kind, 8) {
    AttachClip(clip);
    Assign(mpCreatorScope, source.mpCreatorScope);
    mNativeHash.SetPrototype(source.mNativeHash.mpPrototype);
    mNativeHash.Set__Proto__(source.mNativeHash.mp__proto__);
}

void OvoScriptFunctionBase::RegisterReferences() {
    OvoObject::RegisterReferences();
    if (mpCreatorScope) RegisterReference(this, reinterpret_cast<OvoValue**>(&mpCreatorScope), "ParentScope", kOvoSlot_Value);
    if (mpCIH) RegisterReference(this, reinterpret_cast<OvoValue**>(&mpCIH), "CIH", kOvoSlot_CIH);
    if (mpParentAnim) RegisterReference(this, reinterpret_cast<OvoValue**>(&mpParentAnim), "ParentAnim", kOvoSlot_CIH);
}

void OvoScriptFunctionBase::DestroyGCPointers() {
    if (mpParentAnim) mpParentAnim->DecZombieCount();
    Assign(mpParentAnim, static_cast<OvoCIH*>(nullptr));
    Assign(mpCIH, static_cast<OvoCIH*>(nullptr));
    Assign(mpCreatorScope, static_cast<OvoFrameStack*>(nullptr));
    OvoObject::DestroyGCPointers();
}

void OvoScriptFunctionBase::CreateFrameStack() {
    OvoFrameStack* record = OvoFrameStack::Create(mpCreatorScope, mnFrameStackReserve ? mnFrameStackReserve : OvoFrameStack::kDefaultReserve);
    if (record) record->AddRef();
    spFrameStack = record;
}

void OvoScriptFunctionBase::CreatingNestedFunction() {
    if (!spFrameStack) CreateFrameStack();
}

OvoValue* OvoScriptFunctionBase::GetInScopeChain(const QeStringC& name) const {
    const OvoFrameStack* f = spFrameStack ? spFrameStack : mpCreatorScope;
    return f ? f->GetInScopeChain(name) : nullptr;
}

bool OvoScriptFunctionBase::SetWhereExistsInScopeChain(const QeStringC& name, OvoValue* value) {
    OvoFrameStack* f = spFrameStack ? spFrameStack : mpCreatorScope;
    return f && f->SetWhereExistsInScopeChain(name, value);
}

void OvoScriptFunctionBase::SetupBeforeExecution(OvoCallState& state, OvoValue*, OvoValue*, OvoValue*) {
    state.mpSavedFrameStack = spFrameStack;
    spFrameStack = nullptr;
}

void OvoScriptFunctionBase::CleanupAfterExecution(OvoCallState& state) {
    if (OvoFrameStack* record = spFrameStack) {
        mnFrameStackReserve = uint16_t(record->mNativeHash.mnTotalSize & 0xFFFF);
        spFrameStack = nullptr;
        record->Release();
    }
    spFrameStack = state.mpSavedFrameStack;
}

// --- the register block -----------------------------------------------------------------------

bool OvoScriptFunctionBase::InitializeStaticData(const OvoInitParmsT& parms) {
    ShutdownStaticData();
    if (parms.iRegArraySize <= 0 || !gpNonGCPoolManager) return false;
    auto** block = static_cast<OvoValue**>(gpNonGCPoolManager->Allocate(uint32_t(parms.iRegArraySize) * sizeof(OvoValue*)));
    if (!block) return false;
    for (int i = 0; i < parms.iRegArraySize; ++i) block[i] = gpUndefinedValue;
    spRegBlockBase = spRegBlockCurrentFrameBase = block;
    snRegisterBlockSize = parms.iRegArraySize;
    snRegBlockCurrentFrameCount = 0;
    return true;
}

void OvoScriptFunctionBase::ShutdownStaticData() {
    if (!spRegBlockBase) return;
    for (int i = 0; i < snRegisterBlockSize; ++i) {
        OvoValue* v = spRegBlockBase[i];
        spRegBlockBase[i] = gpUndefinedValue;
        if (v && v != gpUndefinedValue) v->Release();
    }
    gpNonGCPoolManager->Deallocate(spRegBlockBase, uint32_t(snRegisterBlockSize) * sizeof(OvoValue*));
    spRegBlockBase = spRegBlockCurrentFrameBase = nullptr;
    snRegisterBlockSize = snRegBlockCurrentFrameCount = 0;
}

// A window may start past the block's end (its writes are then all refused), never be read there.
bool OvoScriptFunctionBase::SetRegisterValue(uint32_t index, OvoValue* value) {
    if (!spRegBlockBase) return false;
    const int64_t slot = int64_t(spRegBlockCurrentFrameBase - spRegBlockBase) + int64_t(index);
    if (slot >= snRegisterBlockSize) {
        ++snRefusedRegisterWrites;
        return false;
    }
    if (int32_t(index) + 1 > snRegBlockCurrentFrameCount) snRegBlockCurrentFrameCount = int32_t(index) + 1;
    OvoValue*& cell = spRegBlockBase[slot];
    if (!value) value = gpUndefinedValue;
    value->AddRef();
    OvoValue* old = cell;
    cell = value;
    if (old) old->Release();
    return true;
}

OvoValue* OvoScriptFunctionBase::GetRegisterValue(uint32_t index) {
    if (!spRegBlockBase) return gpUndefinedValue;
    const int64_t slot = int64_t(spRegBlockCurrentFrameBase - spRegBlockBase) + int64_t(index);
    return slot < snRegisterBlockSize ? spRegBlockBase[slot] : gpUndefinedValue;
}

void OvoScriptFunctionBase::ClearWindow() {
    for (int32_t i = 0; i < snRegBlockCurrentFrameCount; ++i) {
        const int64_t slot = int64_t(spRegBlockCurrentFrameBase - spRegBlockBase) + i;
        if (slot >= snRegisterBlockSize) break;
        OvoValue* old = spRegBlockBase[slot];
        spRegBlockBase[slot] = gpUndefinedValue;
        if (old) old->Release();
    }
}

OvoValue** OvoScriptFunctionBase::PushStaticData() {
    OvoValue** old = spRegBlockCurrentFrameBase;
    // The base never passes the block's end: a window there takes no writes.
    const int32_t used = int32_t(spRegBlockCurrentFrameBase - spRegBlockBase);
    const int32_t advance = snRegBlockCurrentFrameCount < snRegisterBlockSize - used ? snRegBlockCurrentFrameCount : snRegisterBlockSize - used;
    spRegBlockCurrentFrameBase += advance;
    snRegBlockCurrentFrameCount = 0;
    return old;
}

void OvoScriptFunctionBase::PopStaticData(OvoValue** oldBase) {
    ClearWindow();
    snRegBlockCurrentFrameCount = int32_t(spRegBlockCurrentFrameBase - oldBase);
    spRegBlockCurrentFrameBase = oldBase;
}

// --- the three classes ------------------------------------------------------------------------

OvoScriptFunction1::OvoScriptFunction1(OvoScriptFunctionBase* parent, const OvoDefineFunctionRecord* record, OvoCIH* clip)
    : OvoRecordFunction(OvoVFT_ScriptFunction1, parent, record, clip) {}

OvoScriptFunction1::OvoScriptFunction1(const OvoScriptFunction1& source, OvoCIH* clip)
    : OvoRecordFunction(OvoVFT_ScriptFunction1, source, clip) {}

OvoScriptFunction1* OvoScriptFunction1::Create(OvoScriptFunctionBase* parent, const OvoDefineFunctionRecord* record, OvoCIH* clip) {
    if (!record) return nullptr;
    void* memory = OvoValueGC::NewOfKind(OvoVFT_ScriptFunction1, sizeof(OvoScriptFunction1));
    return memory ? ::new (memory) OvoScriptFunction1(parent, record, clip) : nullptr;
}

OvoScriptFunctionBase* OvoScriptFunction1::Duplicate(OvoCIH* clip) {
    void* memory = OvoValueGC::NewOfKind(OvoVFT_ScriptFunction1, sizeof(OvoScriptFunction1));
    return memory ? ::new (memory) OvoScriptFunction1(*this, clip) : nullptr;
}

bool OvoScriptFunction1::SetArgument(OvoValue* value, int index) {
    if (index < 0 || index >= mpFunction->nParams || !mpFunction->aszParams) return false;
    if (!spFrameStack) CreateFrameStack();
    return spFrameStack && spFrameStack->SetInLocalScope(mpFunction->aszParams[index], value ? value : gpUndefinedValue);
}

OvoScriptFunction2::OvoScriptFunction2(OvoScriptFunctionBase* parent, const OvoDefineFunction2Record* record, OvoCIH* clip)
    : OvoRecordFunction(OvoVFT_ScriptFunction2, parent, record, clip) {}

OvoScriptFunction2::OvoScriptFunction2(const OvoScriptFunction2& source, OvoCIH* clip)
    : OvoRecordFunction(OvoVFT_ScriptFunction2, source, clip) {}

OvoScriptFunction2* OvoScriptFunction2::Create(OvoScriptFunctionBase* parent, const OvoDefineFunction2Record* record, OvoCIH* clip) {
    if (!record) return nullptr;
    void* memory = OvoValueGC::NewOfKind(OvoVFT_ScriptFunction2, sizeof(OvoScriptFunction2));
    return memory ? ::new (memory) OvoScriptFunction2(parent, record, clip) : nullptr;
}

OvoScriptFunctionBase* OvoScriptFunction2::Duplicate(OvoCIH* clip) {
    void* memory = OvoValueGC::NewOfKind(OvoVFT_ScriptFunction2, sizeof(OvoScriptFunction2));
    return memory ? ::new (memory) OvoScriptFunction2(*this, clip) : nullptr;
}

void OvoScriptFunction2::SetupBeforeExecution(OvoCallState& state, OvoValue* receiver, OvoValue* self, OvoValue* super) {
    OvoScriptFunctionBase::SetupBeforeExecution(state, receiver, self, super);
    state.mpSavedRegisterBase = PushStaticData();
    const uint16_t flags = mpFunction->nFlags;
    uint32_t next = 1;
    if (flags & kPreloadThis) SetRegisterValue(next++, self ? self : FindFrom(mpCIH, "this"));
    if (flags & kPreloadArguments) SetRegisterValue(next++, gpUndefinedValue);  // no arguments object
    if (flags & kPreloadSuper) {
        OvoValue* s = super;
        if (!s) {
            s = FindFrom(receiver, "super");
            if (!s || !s->getIsDefined()) s = FindFrom(mpCIH, "super");
        }
        SetRegisterValue(next++, s);
    }
    if (flags & kPreloadRoot) SetRegisterValue(next++, FindFrom(mpCIH, "_root"));
    if (flags & kPreloadParent) {
        OvoValue* p = FindFrom(mpCIH, "_parent");
        SetRegisterValue(next++, p ? p : gpUndefinedValue);
    }
    if (flags & kPreloadGlobal) SetRegisterValue(next++, gpGlobalGlobalObject);
}

bool OvoScriptFunction2::SetArgument(OvoValue* value, int index) {
    if (index < 0 || index >= mpFunction->nParams || !mpFunction->aszParams) return false;
    const OvoRegisterParam& param = mpFunction->aszParams[index];
    if (param.nRegister) return SetRegisterValue(param.nRegister, value);
    if (!spFrameStack) CreateFrameStack();
    return spFrameStack && spFrameStack->SetInLocalScope(param.szParamName, value ? value : gpUndefinedValue);
}

void OvoScriptFunction2::CleanupAfterExecution(OvoCallState& state) {
    OvoScriptFunctionBase::CleanupAfterExecution(state);
    if (state.mpSavedRegisterBase) PopStaticData(state.mpSavedRegisterBase);
}

OvoScriptFunctionByteCodeBlock::OvoScriptFunctionByteCodeBlock(const uint8_t* code, int size, const OvoConstantPool& pool,
                                                               const char* name, OvoCIH* clip, OvoScriptFunctionBase* parent)
    : OvoScriptFunctionBase(OvoVFT_ScriptFunctionByteCodeBlock, parent, clip, false),
      mpByteCodeBase(code), mnByteCodeSize(size), mpName(name ? name : ""), mConstantPool(pool) {}

OvoScriptFunctionByteCodeBlock* OvoScriptFunctionByteCodeBlock::Create(const uint8_t* code, int size, const OvoConstantPool& pool,
                                                                       const char* name, OvoCIH* clip, OvoScriptFunctionBase* parent) {
    void* memory = OvoValueGC::NewOfKind(OvoVFT_ScriptFunctionByteCodeBlock, sizeof(OvoScriptFunctionByteCodeBlock));
    return memory ? ::new (memory) OvoScriptFunctionByteCodeBlock(code, size, pool, name, clip, parent) : nullptr;
}

OvoScriptFunctionBase* OvoScriptFunctionByteCodeBlock::Duplicate(OvoCIH* clip) {
    return Create(mpByteCodeBase, mnByteCodeSize, mConstantPool, mpName, clip, nullptr);
}

// --- class relations --------------------------------------------------------------------------

namespace {

OvoPrototype* PrototypeOf(OvoValue* ctor) {
    OvoNativeHash* h = ctor->GetNativeHashVirtual();
    if (!h) return nullptr;
    if (!h->mpPrototype) {
        if (OvoPrototype* p = OvoPrototype::Create()) h->SetPrototype(p);
    }
    OvoValue* p = h->mpPrototype;
    return p && p->getType() == OvoVFT_Prototype ? static_cast<OvoPrototype*>(p) : nullptr;
}

}  // namespace

bool OvoExtends(OvoValue* subclass, OvoValue* superclass) {
    if (!subclass || !superclass || !superclass->GetNativeHashVirtual() || !subclass->isScriptFunction()) return false;
    OvoPrototype* subProto = PrototypeOf(subclass);
    OvoPrototype* superProto = PrototypeOf(superclass);
    if (!subProto || !superProto) return false;
    subProto->SetSuperConstructor(superclass);
    subclass->SetHasClass(1);
    superclass->SetHasClass(1);
    subProto->mNativeHash.Set__Proto__(superProto);
    return true;
}

bool OvoImplements(OvoValue* cls, OvoValue* const* interfaces, int count) {
    if (!cls || !(cls->isScriptFunction() || cls->isNativeFunction()) || count < 0) return false;
    OvoArray* list = OvoArray::Create();
    if (!list) return false;
    for (int i = 0; i < count; ++i) {
        OvoValue* proto = interfaces[i] ? PrototypeOf(interfaces[i]) : nullptr;
        list->push(proto ? proto : gpUndefinedValue);
    }
    if (cls->GetNativeHashVirtual()) static_cast<OvoObject*>(cls)->SetImplementedObjects(list, count);
    return true;
}

namespace {
OvoValue* ScopeClipOf(OvoValue* function) {
    return function && function->isScriptFunction() ? static_cast<OvoScriptFunctionBase*>(function)->mpCIH : nullptr;
}
}  // namespace

bool OvoScriptFunctionsInitialize() {
    gpfnScriptFunctionScopeClip = ScopeClipOf;
    return true;
}
