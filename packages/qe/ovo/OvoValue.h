#pragma once
// Script values of the UI runtime: a virtual table and one 32-bit flag word packing the kind, the
// reference count, the collector's root count and seven flags. Values die by counting (with the
// release vector delaying fresh values to the end of the update) or in a collection.

#include <cstddef>
#include <cstdint>

class QeStringC;
class OvoNativeHash;
class OvoString;
class OvoCIH;
class OvoValueVector;
class OvoValue;

enum OvoVirtualFunctionTable_Indices : uint8_t {
    OvoVFT_xxx = 0,
    OvoVFT_StringValue = 1,
    OvoVFT_Property = 2,
    OvoVFT_None = 3,
    OvoVFT_Register = 4,
    OvoVFT_Boolean = 5,
    OvoVFT_Float = 6,
    OvoVFT_Integer = 7,
    OvoVFT_Lookup = 8,
    OvoVFT_NativeFunction = 9,
    OvoVFT_FrameStack = 10,
    OvoVFT_Extern = 11,
    OvoVFT_CharacterInstHandle = 12,
    OvoVFT_Sound = 13,
    OvoVFT_Array = 14,
    OvoVFT_Math = 15,
    OvoVFT_Key = 16,
    OvoVFT_Global = 17,
    OvoVFT_ScriptColour = 18,
    OvoVFT_Object = 19,
    OvoVFT_Prototype = 20,
    OvoVFT_Date = 21,
    OvoVFT_MovieClip = 22,
    OvoVFT_Mouse = 23,
    OvoVFT_XmlNode = 24,
    OvoVFT_Xml = 25,
    OvoVFT_XmlAttributes = 26,
    OvoVFT_LoadVars = 27,
    OvoVFT_TextFormat = 28,
    OvoVFT_Extension = 29,
    OvoVFT_GlobalExtension = 30,
    OvoVFT_Stage = 31,
    OvoVFT_Error = 32,
    OvoVFT_StringObject = 33,
    OvoVFT_ScriptFunction1 = 34,
    OvoVFT_ScriptFunction2 = 35,
    OvoVFT_ScriptFunctionByteCodeBlock = 36,
    OvoVFT_CIHNone = 37,
    OvoVFT_NumVFTs = 38,
};

// How a reported reference slot may be rewritten by the replacing and removing walks.
enum OvoReferenceSlotKind : int {
    kOvoSlot_Value = 0,     // emptied to the undefined value
    kOvoSlot_CIH = 1,       // holds a clip handle; emptied to the undefined clip handle
    kOvoSlot_Traverse = 2,  // only traversed, never rewritten
};

// Every RegisterReferences reports each slot it owns through this: owner, slot, debug label, kind.
using OvoReferenceRegistrationCb = void (*)(OvoValue* owner, OvoValue** slot, const char* name, int kind);

class OvoValue {
public:
    enum CIH_ONLY_T { CIH_ONLY };

    static constexpr uint32_t kAllocatedBit = 1u << 31;
    static constexpr uint32_t kMarkBit = 1u << 30;
    static constexpr uint32_t kDeferredBit = 1u << 29;
    static constexpr uint32_t kDestroyedGCBit = 1u << 28;
    static constexpr uint32_t kDefinedBit = 1u << 27;
    static constexpr uint32_t kDelayedDeletionBit = 1u << 26;
    static constexpr int kRefCountShift = 14;
    static constexpr uint32_t kRefCountMax = 4095;
    static constexpr int kRootShift = 8;
    static constexpr uint32_t kRootMax = 63;
    static constexpr uint32_t kMaxRefHitBit = 1u << 7;
    static constexpr uint32_t kKindMask = 0x7F;
    static constexpr uint32_t kFlagWordOffset = sizeof(void*);  // the flag word follows the vtable

    explicit OvoValue(uint8_t kind);  // count 0; most kinds start in the release vector
    OvoValue(uint8_t kind, CIH_ONLY_T);  // no delayed deletion, never in the release vector
    OvoValue(const OvoValue&) = delete;
    OvoValue& operator=(const OvoValue&) = delete;

    virtual int AddRef();                                   // the new count; saturates and pins at 4095
    virtual void Release();                                 // see OvoValue.cpp for the order of checks
    virtual OvoNativeHash* GetNativeHashVirtual();          // the member hash or null
    virtual bool ContainsNativeHashVirtual() const;
    virtual bool GetHasClass() const;
    virtual void SetHasClass(int hasClass);
    virtual OvoValue* objectMemberLookup(OvoValue* self, const QeStringC* name) const;  // null: none
    virtual int objectMemberSet(OvoValue* self, const QeStringC* name, OvoValue* value);  // 1: handled
    virtual void DeleteThis();                              // the deleting destructor
    virtual void PreDestroy();
    virtual void DestroyGCPointers();                       // drops every reference held
    virtual void ForceDelete();                             // PreDestroy, DestroyGCPointers, DeleteThis
    virtual bool IsGarbageCollected() const = 0;
    virtual void RegisterReferences() = 0;                  // reports each held reference
    virtual ~OvoValue();

    // The flag word.
    uint32_t mnValueData;

    uint8_t getType() const { return uint8_t(mnValueData & kKindMask); }
    void setType(uint8_t kind) { mnValueData = (mnValueData & ~kKindMask) | (kind & kKindMask); }
    uint32_t getRefCount() const { return (mnValueData >> kRefCountShift) & kRefCountMax; }
    void setRefCount(uint32_t n);  // 4096 or more stores 4095 and pins
    bool getMaxRefCountHit() const { return mnValueData & kMaxRefHitBit; }
    bool getIsDefined() const { return mnValueData & kDefinedBit; }
    void setIsDefined(bool defined) { SetBit(kDefinedBit, defined); }
    bool getGCMark() const { return mnValueData & kMarkBit; }
    void setGCMark(bool mark) { SetBit(kMarkBit, mark); }
    uint32_t getGCRoot() const { return (mnValueData >> kRootShift) & kRootMax; }
    void setGCRoot(uint32_t n) { mnValueData = (mnValueData & ~(kRootMax << kRootShift)) | ((n & kRootMax) << kRootShift); }
    void incGCRoot() { if (getGCRoot() < kRootMax) setGCRoot(getGCRoot() + 1); }
    void decGCRoot() { if (getGCRoot() > 0) setGCRoot(getGCRoot() - 1); }
    bool IsInDeferredVector() const { return mnValueData & kDeferredBit; }
    void SetReleaseAtEnd() { SetBit(kDeferredBit, true); }
    void ClearReleaseAtEnd() { SetBit(kDeferredBit, false); }
    bool GetAllowDelayedDeletion() const { return mnValueData & kDelayedDeletionBit; }
    void SetAllowDelayedDeletion(bool allow) { SetBit(kDelayedDeletionBit, allow); }
    bool getIsAllocated() const { return mnValueData & kAllocatedBit; }

    bool isString() const;
    bool isCIH(bool allowUndefined) const;
    bool isScriptFunction() const;
    bool isNativeFunction() const;
    bool CanCreateScriptObject() const;
    bool isMCInParentChain() const;

    // Resolves a bare name from this value: special names, the member tables along the
    // __proto__ chain of scope (this value when scope is null), then the extensions and, unless
    // this value was passed as its own scope, the global object. Null: not found.
    OvoValue* findChild(const QeStringC* name, OvoValue* scope, bool unused) const;

    // Casts without checks.
    class OvoInteger* c_integer() { return reinterpret_cast<OvoInteger*>(this); }
    class OvoFloat* c_float() { return reinterpret_cast<OvoFloat*>(this); }
    class OvoBoolean* c_boolean() { return reinterpret_cast<OvoBoolean*>(this); }
    OvoCIH* c_cih() { return reinterpret_cast<OvoCIH*>(this); }
    OvoString* c_string();  // kind 33 gives the string value its String object wraps

    int toInteger() const;
    float toFloat() const;
    bool toBool() const;
    void toString(QeStringC& out) const;
    // Copies the text and its terminator into buffer, cut to size - 1 bytes; false when cut.
    bool toString(char* buffer, size_t size) const;
    const QeStringC* Get_ToString(QeStringC& scratch) const;
    bool Append_ToString(QeStringC& out) const;  // false when the text would pass the string limit
    bool urlEncode(QeStringC& out) const;         // name=text pairs joined by "&"; false: too long
    bool urlEncodeCustomRender(QeStringC& out) const;

    // Reports one slot to the installed callback (nothing when none is installed).
    static void RegisterReference(OvoValue* owner, OvoValue** slot, const char* name, int kind);

    // Statics under the runtime lock, like every value.
    static bool sbSuspendRefcountDeletions;  // set by a collection while it destroys
    static OvoReferenceRegistrationCb sReferenceRegistrationCb;

    // Text of kinds whose classes sit in other files (array join, error message, the name of a
    // clip with an instance); each class installs its own. Null: the kind's fixed text.
    using KindTextFn = void (*)(const OvoValue* value, QeStringC& out);
    static KindTextFn sKindText[OvoVFT_NumVFTs];
    // The string value a String object (kind 33) wraps; installed by that class.
    static OvoString* (*spfnStringObjectValue)(OvoValue* value);

protected:
    void SetBit(uint32_t bit, bool on) { mnValueData = on ? (mnValueData | bit) : (mnValueData & ~bit); }
};

// A counted store: the new value gains a reference before the old one is released, so storing a
// value over itself is safe. T is OvoValue or one of its classes.
template <typename T> inline void OvoAssignRef(T*& slot, T* value) {
    if (slot == value) return;
    if (value) value->AddRef();
    T* old = slot;
    slot = value;
    if (old) old->Release();
}

// Every walk along __proto__ links stops after this many steps: a script can make a cycle.
constexpr int kOvoMaxProtoChain = 1024;

// Deletes a value now, or, when a delete is already running, right after it: a release reached
// inside a destructor is queued, never nested, so long chains unwind without deep recursion.
void OvoDeleteValue(OvoValue* value);
bool OvoDeleteQueueInitialize();  // without the queue, deletes nest
void OvoDeleteQueueShutdown();

// Collected values: made in the collected pool so the collector can walk them all.
class OvoValueGC : public OvoValue {
public:
    explicit OvoValueGC(uint8_t kind);
    OvoValueGC(uint8_t kind, CIH_ONLY_T);
    bool IsGarbageCollected() const override { return true; }

    static void* operator new(size_t size) noexcept;  // null when the host has no memory left
    static void operator delete(void* memory, size_t size) noexcept;

    // Memory for a value of a kind: the kind's registered size when it passes the class's, so
    // the pool walk, the allocation and the free always agree on one size per kind.
    static void* NewOfKind(uint8_t kind, size_t size) noexcept;
    void DeleteThis() override;  // returns the kind's size
};

// Counted-only values: made in the non-collected pool.
class OvoValueNoGC : public OvoValue {
public:
    explicit OvoValueNoGC(uint8_t kind) : OvoValue(kind) {}
    bool IsGarbageCollected() const override { return false; }
    void RegisterReferences() override {}

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* memory, size_t size) noexcept;
};

// A value whose count and deletion are fixed: its AddRef and Release do nothing.
class OvoPinnedValue : public OvoValueNoGC {
public:
    explicit OvoPinnedValue(uint8_t kind);
    int AddRef() override { return int(getRefCount()); }
    void Release() override {}
};

class OvoNone : public OvoPinnedValue {  // the undefined value
public:
    OvoNone();
};

// The extern object: assigning one of its members hands the name and the value's text to the host.
class OvoExtern : public OvoPinnedValue {
public:
    OvoExtern();
    int objectMemberSet(OvoValue* self, const QeStringC* name, OvoValue* value) override;
};

class OvoBoolean : public OvoPinnedValue {
public:
    explicit OvoBoolean(bool value);
    static OvoBoolean* Create(bool value) { return value ? spBooleanTrue : spBooleanFalse; }
    bool GetBool() const { return mbValue; }
    static bool Initialize();
    static void Shutdown();

    bool mbValue;
    static OvoBoolean* spBooleanTrue;
    static OvoBoolean* spBooleanFalse;
};

// Bytes of a live value by kind: the collected pool walks by it. Classes of later files add
// their own size with OvoRegisterValueSize before the allocators start.
extern uint16_t OvoValueSizesByVType[OvoVFT_NumVFTs];
void OvoRegisterValueSize(uint8_t kind, uint32_t size);
uint32_t OvoGetSizeOfOvoValue(const OvoValue* value);

// Built-in values, under the runtime lock.
extern OvoNone* gpUndefinedValue;
extern OvoExtern* gpExternValue;
extern OvoCIH* gpUndefinedCIH;
extern OvoString* gpGlobalStringObject;
extern OvoNativeHash* gpObjRegistrationHash;
// Values of classes that come with later files (Math, Key, the global objects, prototypes,
// native functions): null until those classes make them.
extern OvoValue* gpGlobalMathObject;
extern OvoValue* gpGlobalKeyObject;
extern OvoValue* gpGlobalGlobalObject;
extern OvoValue* gpGlobalExtensionObject;
extern OvoValue* gpObjectPrototype;
extern OvoValue* gpGlobalObjectPrototype;
extern OvoValue* gpGlobalMovieclipPrototype;

bool OvoValueInitialize();            // false when the host could not give the built-in values
void OvoValueShutdown(int flags);
void OvoValueShutdownRemaining();
