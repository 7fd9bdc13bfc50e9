#pragma once
// The script object model: values carrying a member table, plain objects, prototypes, native
// functions, the host's extension objects, the global and global-extension objects, and the
// interpreter services natives read their arguments through.

#include <cstddef>
#include <cstdint>

#include "ovo/OvoNativeHash.h"
#include "ovo/OvoValue.h"

class OvoArray;
class OvoCIH;

// A collected value with its member table held inside it.
class OvoValueWithHash : public OvoValueGC {
public:
    OvoValueWithHash(uint8_t kind, int hashCapacity);
    ~OvoValueWithHash() override;
    bool Set(const QeStringC& name, OvoValue* value) { return mNativeHash.Set(name, value); }
    OvoNativeHash* GetNativeHashVirtual() override { return &mNativeHash; }
    bool ContainsNativeHashVirtual() const override { return true; }
    void RegisterReferences() override { mNativeHash.RegisterReferences(this); }
    void DestroyGCPointers() override { mNativeHash.DestroyGCPointers(); }

    OvoNativeHash mNativeHash;
};

class OvoObject : public OvoValueWithHash {
public:
    explicit OvoObject(uint8_t kind = OvoVFT_Object, int hashCapacity = 8);
    static OvoObject* Create(int hashCapacity = 8);  // a plain object; null when the pool is out

    bool GetHasClass() const override { return mbHasClass; }
    void SetHasClass(int hasClass) override { mbHasClass = hasClass != 0; }
    OvoValue* objectMemberLookup(OvoValue* self, const QeStringC* name) const override;

    void SetImplementedObjects(OvoArray* interfaces, int count);
    OvoArray* GetImplementedObjects(int& count);  // null when none are recorded or the member is no array
    bool DoesImplementObject(const OvoValue* prototype);
    OvoObject* Clone(bool deep);  // primitive members only; the flag is unused

    uint32_t mnReserved : 22;
    uint32_t mbIsInMainInst : 1;
    uint32_t mbHasClass : 1;
    uint32_t mnImplementedObjects : 8;
};

class OvoPrototype : public OvoValueWithHash {
public:
    OvoPrototype();
    static OvoPrototype* Create();
    OvoValue* objectMemberLookup(OvoValue* self, const QeStringC* name) const override;
    int objectMemberSet(OvoValue* self, const QeStringC* name, OvoValue* value) override;
    void RegisterReferences() override;
    void DestroyGCPointers() override;
    void SetSuperConstructor(OvoValue* value);

    OvoValue* mp__constructor__ = nullptr;
};

// A native routine: it gets the this value and the argument count and reads the arguments from
// the interpreter stack (argument 0 on top).
using OvoNativeFn = OvoValue* (*)(OvoValue* self, int argCount);

class OvoNativeFunction : public OvoObject {
public:
    explicit OvoNativeFunction(OvoNativeFn fn);
    static OvoNativeFunction* Create(OvoNativeFn fn);
    // A shared method value: made on first use, a collector root with one reference.
    static OvoNativeFunction* Shared(OvoNativeFunction*& slot, OvoNativeFn fn);
    static void ReleaseShared(OvoNativeFunction*& slot);
    // After a collection destroyed every value: every shared slot and permanent object is
    // forgotten (never released again).
    static void ForgetShared();

    OvoNativeFn pFunc;
};

// The host's native extension objects publish their functions to scripts. Members can be added
// but a bound member is never replaced. Each entry takes the runtime lock itself.
class OvoExtObject : public OvoValueGC {
public:
    explicit OvoExtObject(int hashCapacity = 8);
    ~OvoExtObject() override;
    static void* operator new(size_t size) noexcept;  // records the size in mnObjectSize
    static void operator delete(void* memory) noexcept;  // the size the destructor recorded
    void DeleteThis() override;  // frees the size recorded at allocation

    OvoNativeHash* GetNativeHashVirtual() override { return mpNativeHash; }
    bool ContainsNativeHashVirtual() const override { return true; }
    OvoValue* objectMemberLookup(OvoValue* self, const QeStringC* name) const override;
    int objectMemberSet(OvoValue* self, const QeStringC* name, OvoValue* value) override;
    void DestroyGCPointers() override;
    void RegisterReferences() override;
    virtual const char* GetName() = 0;
    virtual void Initialize() = 0;

    bool SetFunction(const char* name, OvoNativeFunction* function);

    // Services for the host's natives.
    static OvoValue* GetParam(int i);  // null past the arguments or for an undefined one
    static OvoValue* GetUndefinedValue();
    static OvoObject* CreateNewOvoObject(int capacity);
    static OvoNativeFunction* CreateNewOvoFunction(OvoNativeFn fn);
    static bool SetVariable(OvoValue* scope, const char* name, OvoValue* value);

    OvoNativeHash* mpNativeHash = nullptr;
    uint32_t mnObjectSize = 0;

    static uint32_t snBytesAllocated;  // live extension bytes, for the host's accounting
};

// Publishes an extension under its name in the global extension object after its Initialize.
bool OvoRegisterExtension(OvoExtObject* extension);

class OvoGlobal : public OvoObject {
public:
    OvoGlobal();
    OvoValue* objectMemberLookup(OvoValue* self, const QeStringC* name) const override;
    int objectMemberSet(OvoValue* self, const QeStringC* name, OvoValue* value) override;
};

class OvoGlobalExtensionObject : public OvoObject {
public:
    OvoGlobalExtensionObject();
};

// What the object model asks of the interpreter, whose own work fills these in: its value stack
// as natives read it, the this and with stacks, the running script function, and calls into
// script code. Runtime lock.
namespace OvoInterp {
constexpr int kMaxStack = 1024;  // the stack size of the init parameters is capped at this
bool Push(OvoValue* value);      // takes a reference; false when full
OvoValue* Pop();                 // the caller gets the stack's reference
OvoValue* Peek(int depth);       // 0 is the top; null outside the stack
int Depth();
void Clear(bool release = true);  // false: the values are gone already
int CurrentArgCount();           // arguments of the running native call
// Calls a native with the arguments pushed so that argument 0 is on top; pops them after.
OvoValue* CallNative(OvoNativeFunction* fn, OvoValue* self, int argCount, OvoValue* const* args);
// The interpreter's form: the arguments are on the stack already and stay there; the result
// comes back as a fresh value would (the caller stores it).
OvoValue* CallNativeInPlace(OvoNativeFunction* fn, OvoValue* self, int argCount);

bool PushThis(OvoValue* value);
void PopThis();
OvoValue* TopThis();
bool PushWith(OvoValue* value);
void PopWith();
OvoValue* TopWith();
extern OvoCIH* gpCurrentParentAnim;  // the running script function's parent clip, when any

// A call into script code: function, this, argument count with the arguments on the stack
// (argument 0 on top); the result is pushed. Installed by the interpreter; null: no script runs.
using CallFunctionFn = void (*)(OvoValue* function, OvoValue* self, int argCount);
extern CallFunctionFn gpfnCallFunction;
// setVariable by name from a scope; installed by the interpreter. Null: the name is set in the
// scope's own member table.
using SetVariableFn = bool (*)(OvoValue* scope, const QeStringC& name, OvoValue* value);
extern SetVariableFn gpfnSetVariable;
// getVariable by name (a path) from a scope; installed by the interpreter. Null: no lookup.
using GetVariableFn = OvoValue* (*)(OvoValue* scope, const QeStringC& name);
extern GetVariableFn gpfnGetVariable;
}  // namespace OvoInterp

// Gives up a reference so the value goes back to a fresh value's standing: it survives to the
// end of the update (the release vector) unless something stores it. Used for results handed
// to the interpreter that a container or the stack held until now.
void OvoReleaseToCaller(OvoValue* value);

// A clip: a defined clip handle or the undefined clip handle.
bool OvoIsClip(const OvoValue* value);
OvoCIH* OvoRootOfClip(OvoCIH* clip);  // the top of its parent chain

// The movie at a level (0 to 24); an empty level clip is made when none is there. Null when
// the level is outside the range or the pool is out.
OvoCIH* _OvoGetAnimationAtLevel(int level);
void OvoReleaseLevels();
OvoCIH* OvoFindLevel(int level);  // the level clip when there is one; makes none
// The level slot holding oldClip holds newClip from now on (the zombie conversion of a level);
// the level's reference moves over. False when oldClip is no level.
bool OvoReplaceLevel(OvoCIH* oldClip, OvoCIH* newClip);

// The class registrations behind registerClass, and its native function value.
extern OvoNativeFunction* gpObjRegistrationFunc;
OvoValue* OvoRegisterClass(OvoValue* self, int argCount);

// The built-in constructors (object, array, date, textformat, movieclip, XML, loadvars, error,
// string) in the global object with their prototypes; made by OvoValueInitialize.
bool OvoObjectsInitialize();
void OvoObjectsShutdown();
void OvoObjectsForgetCollected();  // the final collection destroyed them all
