#pragma once
// The sound interface broker: the meeting point of game code and the sound designers' modules.
// Interface files (".csi") declare functions, classes and global variables; game code binds
// handles to them by id, the sound-event runtime subscribes clients, and the broker delivers
// calls, instance creation, member updates, releases and variable changes to those clients.
//
// Interface files are read in place in console memory: numbers big-endian, pointer slots console
// addresses (`ptr32`), client functions ids of the host function registry (`fnid32`). Instances
// and client records live in console memory too, so every link the broker writes is 32 bits.
// All state lives under one recursive OS mutex, which the audio engine shares once the game's
// audio core has vectored its lock here.

#include <cstdint>
#include <cstring>

#include "ztcore/Endian.h"
#include "ztcore/HostFunctionRegistry.h"
#include "ztcore/Ptr32.h"

namespace Qe::Allocator {
class ICoreAllocator;
}

namespace Dulk {

using Result = int32_t;  // 0 success, negative codes for failures

enum : Result {
    RESULT_OK = 0,
    RESULT_ERR_MEM = -1,
    RESULT_ERR_ALLOCATE = -2,
    RESULT_ERR_HANDLEEXPIRED = -3,
    RESULT_ERR_UNUSED = -4,
    RESULT_ERR_NOTFOUND = -5,
    RESULT_ERR_UNINITIALIZED = -6,
    RESULT_ERR_ILLEGALOP = -7,
};

// A 32-bit parameter in console byte order: an int or a float.
struct Parameter {
    be<uint32_t> raw;
    int32_t intVal() const { return int32_t(uint32_t(raw)); }
    float floatVal() const {
        float f;
        const uint32_t u = raw;
        std::memcpy(&f, &u, 4);
        return f;
    }
    void setInt(int32_t v) { raw = uint32_t(v); }
    void setFloat(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        raw = u;
    }
};
static_assert(sizeof(Parameter) == 4);

// Names an item: its text, the checksum of the file (system) declaring it and of its name.
struct InterfaceId {
    const char* pString;
    int16_t systemCrc;
    int16_t interfaceCrc;
};

// The project-wide 15-bit checksum of names (0..32767), shared by the interface-file writer and
// generated ids; ids whose values are fixed elsewhere state them explicitly.
int16_t Checksum(const char* text);

// Doubly linked list links (`CListDNode`) and a one-pointer list head (`CListDStack`).
struct ListNode {
    ptr32<ListNode> pnext;
    ptr32<ListNode> pprev;
};
struct ListStack {
    ptr32<ListNode> head;
    void Push(ListNode* node);
    void Remove(ListNode* node);  // a node not on this list is left alone
    bool Contains(const ListNode* node) const;
};
static_assert(sizeof(ListNode) == 8 && sizeof(ListStack) == 4);

class Class;

using FunctionClientFn = void (*)(Parameter* params, void* clientData);
using ConstructorClientFn = void (*)(Class* instance, Parameter* params, void* clientData);
using DestructorClientFn = void (*)(Class* instance, void* clientData);

// Client records: owned and placed (in console memory) by the subscriber, linked by the broker.
struct FunctionClient {
    ListNode reserved;
    zt::core::fnid32<FunctionClientFn> pClientFunc;
    ptr32<void> pClientData;
};
struct ClassConstructorClient {
    ListNode reserved;
    zt::core::fnid32<ConstructorClientFn> pClientFunc;
    ptr32<void> pClientData;
};
struct ClassDestructorClient {
    ListNode reserved;
    zt::core::fnid32<DestructorClientFn> pClientFunc;
    ptr32<void> pClientData;
};
static_assert(sizeof(FunctionClient) == 16 && sizeof(ClassConstructorClient) == 16 && sizeof(ClassDestructorClient) == 16);

}  // namespace Dulk

namespace DulkDef {

// A function or class descriptor of an interface file.
struct FunctionDesc {
    Dulk::ListStack clients;
    ptr32<const char> pStringId;  // an offset from the file's start until subscribed
    be<int16_t> crc;
    be<int16_t> key;
    int32_t DescriptorKey() const { return int32_t(uint32_t(uint16_t(int16_t(crc))) << 16 | uint16_t(int16_t(key))); }
};
struct GlobalVariableDesc {
    Dulk::ListStack clients;
    Dulk::Parameter curVal;
    ptr32<const char> pStringId;
    be<int16_t> crc;
    be<int16_t> key;
    int32_t DescriptorKey() const { return int32_t(uint32_t(uint16_t(int16_t(crc))) << 16 | uint16_t(int16_t(key))); }
};
static_assert(sizeof(FunctionDesc) == 12 && sizeof(GlobalVariableDesc) == 16);

// The 40-byte header of an interface file; the descriptor tables follow it without gaps.
struct SystemDesc {
    uint8_t id[4];
    uint8_t ver, verDulkxMajor, verDulkxMinor, verDulkxPatch;
    uint8_t platform, resolved;
    be<uint16_t> numFunctions;
    be<uint16_t> numClasses;
    be<uint16_t> numGlobalVariables;
    be<int16_t> crc;
    be<uint16_t> pad;
    ptr32<FunctionDesc> pFunctionDesc;
    ptr32<FunctionDesc> pClassDesc;
    ptr32<GlobalVariableDesc> pGlobalVariableDesc;
    Dulk::ListNode linkNode;
};
static_assert(sizeof(SystemDesc) == 40);

}  // namespace DulkDef

namespace Dulk {

// Handles: the bound descriptor and a copy of its descriptor key. A new handle holds key -3.
struct HandleBase {
    ptr32<void> mpPrivate{nullptr};
    be<int32_t> mKey = RESULT_ERR_HANDLEEXPIRED;
};
static_assert(sizeof(HandleBase) == 8);

struct FunctionHandle : HandleBase {
    static Result Set(FunctionHandle* handle, const InterfaceId& id);
    static Result SetFast(FunctionHandle* handle, const InterfaceId& id);
};
struct ClassHandle : HandleBase {
    static Result Set(ClassHandle* handle, const InterfaceId& id);
    static Result SetFast(ClassHandle* handle, const InterfaceId& id);
};
struct GlobalVariableHandle : HandleBase {
    static Result Set(GlobalVariableHandle* handle, const InterfaceId& id);
    static Result SetFast(GlobalVariableHandle* handle, const InterfaceId& id);
};
static_assert(sizeof(FunctionHandle) == 8 && sizeof(ClassHandle) == 8 && sizeof(GlobalVariableHandle) == 8);

// A class instance (`ClassData`), allocated by the broker in console memory.
class Class {
public:
    ptr32<DulkDef::FunctionDesc> mpClassDesc;
    be<int32_t> mRefCount;
    ListStack mUpdateClients;
    ListStack mDestroyClients;

    static Result CreateInstance(ClassHandle* handle, Parameter* params, Class** out);
    static Result CreateInstanceFast(ClassHandle* handle, Parameter* params, Class** out);
    static Result Release(Class* instance);
    static Result ReleaseFast(Class* instance);
    static Result GetRefCount(const Class* instance, int32_t* out);
    static Result SetMemberData(Class* instance, Parameter* params);
    static Result SetMemberDataFast(Class* instance, Parameter* params);
    static Result SubscribeConstructorFast(ClassHandle* handle, ClassConstructorClient* client);
    static Result UnsubscribeConstructorFast(ClassHandle* handle, ClassConstructorClient* client);
    static Result SubscribeDestructorFast(Class* instance, ClassDestructorClient* client);
    static Result UnsubscribeDestructorFast(Class* instance, ClassDestructorClient* client);
    static Result SubscribeMemberDataFast(Class* instance, FunctionClient* client);
    static Result UnsubscribeMemberDataFast(Class* instance, FunctionClient* client);
};
static_assert(sizeof(Class) == 16);

class Function {
public:
    static Result CallFast(FunctionHandle* handle, Parameter* params);
    static Result Call(FunctionHandle* handle, Parameter* params);  // locks, then CallFast
    static Result Subscribe(FunctionHandle* handle, FunctionClient* client);
    static Result SubscribeFast(FunctionHandle* handle, FunctionClient* client);
    static Result UnsubscribeFast(FunctionHandle* handle, FunctionClient* client);
};

class GlobalVariable {
public:
    static Result Set(GlobalVariableHandle* handle, const Parameter* value);
    static Result SetFast(GlobalVariableHandle* handle, const Parameter* value);
    static Result SubscribeFast(GlobalVariableHandle* handle, FunctionClient* client);  // notifies at once
    static Result UnsubscribeFast(GlobalVariableHandle* handle, FunctionClient* client);
};

class System {
public:
    static Result SetAllocator(Qe::Allocator::ICoreAllocator* allocator);  // -7 after Init
    static Result Init();
    static Result Restore();
    static Result Lock();    // recursive: the owner may lock again; returns 0
    static Result Unlock();  // returns 0
    // Patches and links an interface file of `size` bytes in console memory; it must stay there,
    // unmoved, while the broker runs. A file whose counts or name offsets leave it (an image
    // already patched among them) is refused with -7 and left untouched; a file reloaded into the
    // memory of a subscribed one replaces it, and handles bound to the old contents expire.
    static Result Subscribe(void* file, uint32_t size);
    static void* Alloc(uint32_t size);
    static void* AllocFast(uint32_t size, uint32_t flags);
    static void Free(void* block);
    static void FreeFast(void* block);
    static bool IsInited();
    static int16_t GenerateUniqueKeyId();
    static void SetUniqueKeyIdForTest(int16_t value);
    // One observer told of every instance made (`created` true) and released, under the broker's
    // lock, before a release's destructor clients run; null stops it. For traces and tests.
    using InstanceObserverFn = void (*)(const Class* instance, bool created, void* data);
    static void SetInstanceObserver(InstanceObserverFn fn, void* data);
};
// The interface name of an instance's class ("" when it has none).
const char* InstanceClassName(const Class* instance);

// Function ids under which the broker's clients register their callbacks with the host function
// registry; the runtime registers its own at start-up.
inline constexpr uint32_t kClientFunctionIdBase = 0x44554C00;  // "DUL\0"

}  // namespace Dulk
