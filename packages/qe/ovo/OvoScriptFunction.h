#pragma once
// Script functions, their activation records and the register block. The interpreter makes the
// functions from the movie's DefineFunction and DefineFunction2 records and byte-code blocks,
// brackets each call with SetupBeforeExecution and CleanupAfterExecution, and owns the byte-code
// side of a call; what lives here is the state a call needs and the scope chain it forms.

#include <cstdint>

#include "ovo/OvoObjects.h"

class OvoCIH;
struct OvoInitParmsT;

// One activation record: the locals of a running call, and the record of the function in which
// the running function was made.
class OvoFrameStack : public OvoValueWithHash {
public:
    static constexpr int kDefaultReserve = 4;
    OvoFrameStack(OvoFrameStack* parent, int reserve);
    static OvoFrameStack* Create(OvoFrameStack* parent, int reserve = kDefaultReserve);
    void RegisterReferences() override;
    void DestroyGCPointers() override;

    bool SetInLocalScope(const QeStringC& name, OvoValue* value) { return mNativeHash.Set(name, value); }
    OvoValue* GetInScopeChain(const QeStringC& name) const;  // null when no record holds it
    bool SetWhereExistsInScopeChain(const QeStringC& name, OvoValue* value);

    OvoFrameStack* mpParentScope = nullptr;
};

struct OvoConstantPool {
    int nItems = 0;
    OvoValue** apItems = nullptr;
};

struct OvoDefineFunctionRecord {
    const char* szName = "";
    int nParams = 0;
    const char* const* aszParams = nullptr;
    int nCodeSize = 0;
    OvoConstantPool constantPool;
    const uint8_t* pCode = nullptr;  // the body, nCodeSize bytes
};

struct OvoRegisterParam {
    uint32_t nRegister = 0;  // 0: the parameter is a local of the activation record
    const char* szParamName = "";
};

struct OvoDefineFunction2Record {
    const char* szName = "";
    int nParams = 0;
    uint16_t nRegisterCount = 0;
    uint16_t nFlags = 0;
    const OvoRegisterParam* aszParams = nullptr;
    int nCodeSize = 0;
    OvoConstantPool constantPool;
    const uint8_t* pCode = nullptr;
};

// Preloaded registers of a DefineFunction2 call, each taking the next register from 1.
enum OvoFunction2Flags : uint16_t {
    kPreloadThis = 0x0001,
    kPreloadArguments = 0x0004,
    kPreloadSuper = 0x0010,
    kPreloadRoot = 0x0040,
    kPreloadParent = 0x0080,
    kPreloadGlobal = 0x0100,
};

// Saved by the caller around one call.
struct OvoCallState {
    OvoFrameStack* mpSavedFrameStack = nullptr;
    OvoValue** mpSavedRegisterBase = nullptr;
};

class OvoScriptFunctionBase : public OvoObject {
public:
    void PreDestroy() override {}
    void DestroyGCPointers() override;
    void RegisterReferences() override;

    virtual OvoScriptFunctionBase* Duplicate(OvoCIH* clip) = 0;
    virtual const char* GetName() const = 0;
    virtual int GetNumArguments() const = 0;
    virtual const uint8_t* GetByteCodeBase() const = 0;
    virtual int GetByteCodeSize() const = 0;
    virtual const OvoConstantPool* GetConstantPool() const = 0;
    virtual void SetupBeforeExecution(OvoCallState& state, OvoValue* receiver, OvoValue* self, OvoValue* super);
    virtual bool SetArgument(OvoValue* value, int index) = 0;
    virtual void CleanupAfterExecution(OvoCallState& state);
    virtual void CreatingNestedFunction();

    void CreateFrameStack();  // the running call's record, with the remembered capacity
    // The scope chain of the running call: its record, else the creator's, then outwards.
    OvoValue* GetInScopeChain(const QeStringC& name) const;
    bool SetWhereExistsInScopeChain(const QeStringC& name, OvoValue* value);

    // The register block shared by every DefineFunction2 call.
    static bool InitializeStaticData(const OvoInitParmsT& parms);
    static void ShutdownStaticData();
    static OvoValue** PushStaticData();
    static void PopStaticData(OvoValue** oldBase);
    // Writes a register of the current window; a register past the block is refused (false)
    // and counted: a movie's register numbers are outside input.
    static bool SetRegisterValue(uint32_t index, OvoValue* value);
    static OvoValue* GetRegisterValue(uint32_t index);  // undefined outside the window's block

    OvoCIH* mpCIH = nullptr;
    OvoCIH* mpParentAnim = nullptr;
    OvoFrameStack* mpCreatorScope = nullptr;
    uint16_t mnFrameStackReserve = 0;

    static OvoFrameStack* spFrameStack;
    static OvoValue** spRegBlockBase;
    static int32_t snRegisterBlockSize;
    static OvoValue** spRegBlockCurrentFrameBase;
    static int32_t snRegBlockCurrentFrameCount;
    static uint32_t snRefusedRegisterWrites;

protected:
    OvoScriptFunctionBase(uint8_t kind, OvoScriptFunctionBase* parent, OvoCIH* clip, bool makePrototype);
    OvoScriptFunctionBase(uint8_t kind, const OvoScriptFunctionBase& source, OvoCIH* clip);

private:
    void AttachClip(OvoCIH* clip);
    static void ClearWindow();
};

// A function made from a definition record of the movie: the record answers the data operations.
template <typename Record> class OvoRecordFunction : public OvoScriptFunctionBase {
public:
    const char* GetName() const override { return mpFunction->szName; }
    int GetNumArguments() const override { return mpFunction->nParams; }
    const uint8_t* GetByteCodeBase() const override { return mpFunction->pCode; }
    int GetByteCodeSize() const override { return mpFunction->nCodeSize; }
    const OvoConstantPool* GetConstantPool() const override { return &mpFunction->constantPool; }

    const Record* mpFunction;

protected:
    OvoRecordFunction(uint8_t kind, OvoScriptFunctionBase* parent, const Record* record, OvoCIH* clip)
        : OvoScriptFunctionBase(kind, parent, clip, true), mpFunction(record) {}
    OvoRecordFunction(uint8_t kind, const OvoRecordFunction& source, OvoCIH* clip)
        : OvoScriptFunctionBase(kind, source, clip), mpFunction(source.mpFunction) {}
};

class OvoScriptFunction1 : public OvoRecordFunction<OvoDefineFunctionRecord> {
public:
    OvoScriptFunction1(OvoScriptFunctionBase* parent, const OvoDefineFunctionRecord* record, OvoCIH* clip);
    OvoScriptFunction1(const OvoScriptFunction1& source, OvoCIH* clip);
    static OvoScriptFunction1* Create(OvoScriptFunctionBase* parent, const OvoDefineFunctionRecord* record, OvoCIH* clip);
    OvoScriptFunctionBase* Duplicate(OvoCIH* clip) override;
    bool SetArgument(OvoValue* value, int index) override;
};

class OvoScriptFunction2 : public OvoRecordFunction<OvoDefineFunction2Record> {
public:
    OvoScriptFunction2(OvoScriptFunctionBase* parent, const OvoDefineFunction2Record* record, OvoCIH* clip);
    OvoScriptFunction2(const OvoScriptFunction2& source, OvoCIH* clip);
    static OvoScriptFunction2* Create(OvoScriptFunctionBase* parent, const OvoDefineFunction2Record* record, OvoCIH* clip);
    OvoScriptFunctionBase* Duplicate(OvoCIH* clip) override;
    void SetupBeforeExecution(OvoCallState& state, OvoValue* receiver, OvoValue* self, OvoValue* super) override;
    bool SetArgument(OvoValue* value, int index) override;
    void CleanupAfterExecution(OvoCallState& state) override;
};

class OvoScriptFunctionByteCodeBlock : public OvoScriptFunctionBase {
public:
    OvoScriptFunctionByteCodeBlock(const uint8_t* code, int size, const OvoConstantPool& pool, const char* name,
                                   OvoCIH* clip, OvoScriptFunctionBase* parent);
    static OvoScriptFunctionByteCodeBlock* Create(const uint8_t* code, int size, const OvoConstantPool& pool,
                                                  const char* name, OvoCIH* clip, OvoScriptFunctionBase* parent);
    OvoScriptFunctionBase* Duplicate(OvoCIH* clip) override;
    const char* GetName() const override { return mpName; }
    int GetNumArguments() const override { return 0; }
    const uint8_t* GetByteCodeBase() const override { return mpByteCodeBase; }
    int GetByteCodeSize() const override { return mnByteCodeSize; }
    const OvoConstantPool* GetConstantPool() const override { return &mConstantPool; }
    bool SetArgument(OvoValue*, int) override { return false; }

    const uint8_t* mpByteCodeBase;
    int mnByteCodeSize;
    const char* mpName;
    OvoConstantPool mConstantPool;
};

// Class relations the interpreter performs on these objects.
bool OvoExtends(OvoValue* subclass, OvoValue* superclass);
bool OvoImplements(OvoValue* cls, OvoValue* const* interfaces, int count);

bool OvoScriptFunctionsInitialize();  // installs the scope-clip hook of the collector
