#include "dulk/System.h"

#include <cstddef>
#include <type_traits>

#include "TwMalloc/ICoreAllocator.h"
#include "platform/os/OSSync.h"
#include "ztcore/ConsoleAddress.h"

namespace Dulk {

namespace {

// Initialised on first use, so the lock exists before any broker or engine call can reach it.
OSMutex* MutexHandle() {
    static OSMutex* const sMutex = [] {
        static OSMutex mutex;
        OSInitMutex(&mutex);
        return &mutex;
    }();
    return sMutex;
}

ListStack gSystems;  // subscribed interface files, newest first (their link nodes)
// The same files on the host side, oldest first: a file reloaded into the memory of one already
// subscribed has overwritten its own links, so the list is rebuilt from here.
constexpr uint32_t kMaxFiles = 32;
DulkDef::SystemDesc* gFiles[kMaxFiles] = {};
uint32_t gNumFiles = 0;
int16_t gUniqueKeyId = 0;
Qe::Allocator::ICoreAllocator* gpCoreAllocator = nullptr;
bool gIsAllocSet = false;
System::InstanceObserverFn gInstanceObserver = nullptr;
void* gInstanceObserverData = nullptr;
bool gIsInited = false;

struct Locked {
    Locked() { System::Lock(); }
    ~Locked() { System::Unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

DulkDef::SystemDesc* SystemOf(ListNode* link) {
    return reinterpret_cast<DulkDef::SystemDesc*>(reinterpret_cast<uint8_t*>(link) - offsetof(DulkDef::SystemDesc, linkNode));
}

// Calls every client on a list, reading each successor first so a client may unsubscribe itself.
template <class Client, class Call> void ForEachClient(const ListStack& list, Call call) {
    for (ListNode* n = list.head.get(); n;) {
        ListNode* next = n->pnext.get();
        call(reinterpret_cast<Client*>(n));
        n = next;
    }
}

bool IsNameInside(const uint8_t* file, uint32_t size, uint32_t offset) {
    if (offset >= size) return false;
    return std::memchr(file + offset, 0, size - offset) != nullptr;
}

template <class Desc> Result Validate(HandleBase* handle, Desc** out) {
    const int32_t key = handle->mKey;
    if (key < 0) return key;
    auto* desc = static_cast<Desc*>(handle->mpPrivate.get());
    if (!desc) return RESULT_ERR_UNINITIALIZED;
    if (desc->DescriptorKey() != key) {
        handle->mKey = RESULT_ERR_HANDLEEXPIRED;
        handle->mpPrivate = nullptr;
        return RESULT_ERR_HANDLEEXPIRED;
    }
    *out = desc;
    return RESULT_OK;
}

enum class Table { kFunctions, kClasses, kGlobals };

template <class Desc> Result Bind(HandleBase* handle, const InterfaceId& id, Table table) {
    if (!id.pString) return RESULT_ERR_NOTFOUND;
    for (int pass = 0; pass < 2; ++pass) {
        for (ListNode* link = gSystems.head.get(); link; link = link->pnext.get()) {
            DulkDef::SystemDesc* sys = SystemOf(link);
            if (pass == 0 && int16_t(sys->crc) != id.systemCrc) continue;
            Desc* entries;
            uint32_t count;
            if constexpr (std::is_same_v<Desc, DulkDef::GlobalVariableDesc>) {
                entries = sys->pGlobalVariableDesc.get();
                count = sys->numGlobalVariables;
            } else {
                entries = table == Table::kClasses ? sys->pClassDesc.get() : sys->pFunctionDesc.get();
                count = table == Table::kClasses ? sys->numClasses : sys->numFunctions;
            }
            for (uint32_t i = 0; i < count; ++i) {
                Desc& e = entries[i];
                if (int16_t(e.crc) != id.interfaceCrc) continue;
                const char* name = e.pStringId.get();
                if (!name || std::strcmp(name, id.pString) != 0) continue;
                handle->mpPrivate = &e;
                handle->mKey = e.DescriptorKey();
                return RESULT_OK;
            }
        }
    }
    return RESULT_ERR_NOTFOUND;
}

void DropReference(Class* instance) {
    instance->mRefCount = int32_t(instance->mRefCount) - 1;
    if (int32_t(instance->mRefCount) == 0 && gIsAllocSet && gpCoreAllocator) gpCoreAllocator->Free(instance, 0);
}

// A client on one of an instance's lists holds a reference to it.
Result AddInstanceClient(Class* instance, ListStack& list, ListNode* node) {
    list.Push(node);
    instance->mRefCount = int32_t(instance->mRefCount) + 1;
    return RESULT_OK;
}

Result RemoveInstanceClient(Class* instance, ListStack& list, ListNode* node) {
    if (!list.Contains(node)) return RESULT_ERR_NOTFOUND;
    list.Remove(node);
    DropReference(instance);
    return RESULT_OK;
}

void SendMemberData(Class* instance, Parameter* params) {
    ForEachClient<FunctionClient>(instance->mUpdateClients, [&](FunctionClient* c) {
        if (FunctionClientFn fn = c->pClientFunc.get()) fn(params, c->pClientData.get());
    });
}

}  // namespace

int16_t Checksum(const char* text) {
    // CRC-16 (polynomial 0x1021, initial 0xFFFF) of the bytes, cut to 15 bits.
    uint16_t crc = 0xFFFF;
    for (const char* p = text ? text : ""; *p; ++p) {
        crc ^= uint16_t(uint8_t(*p)) << 8;
        for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return int16_t(crc & 0x7FFF);
}

void ListStack::Push(ListNode* node) {
    ListNode* old = head.get();
    node->pnext = old;
    node->pprev = nullptr;
    if (old) old->pprev = node;
    head = node;
}

bool ListStack::Contains(const ListNode* node) const {
    for (const ListNode* n = head.get(); n; n = n->pnext.get())
        if (n == node) return true;
    return false;
}

void ListStack::Remove(ListNode* node) {
    if (!node || !Contains(node)) return;
    ListNode* next = node->pnext.get();
    ListNode* prev = node->pprev.get();
    if (prev) prev->pnext = next;
    else head = next;
    if (next) next->pprev = prev;
    node->pnext = nullptr;
    node->pprev = nullptr;
}

Result System::SetAllocator(Qe::Allocator::ICoreAllocator* allocator) {
    if (gIsInited) return RESULT_ERR_ILLEGALOP;
    gpCoreAllocator = allocator;
    gIsAllocSet = true;
    return RESULT_OK;
}

Result System::Init() {
    MutexHandle();
    gSystems.head = nullptr;
    gNumFiles = 0;
    gIsInited = true;
    return RESULT_OK;
}

Result System::Restore() {
    gIsAllocSet = false;
    gIsInited = false;
    return RESULT_OK;
}

bool System::IsInited() { return gIsInited; }

Result System::Lock() {
    OSLockMutex(MutexHandle());
    return RESULT_OK;
}

Result System::Unlock() {
    OSUnlockMutex(MutexHandle());
    return RESULT_OK;
}

int16_t System::GenerateUniqueKeyId() {
    gUniqueKeyId = int16_t(uint16_t(gUniqueKeyId) + 1u);
    if (gUniqueKeyId < 0) gUniqueKeyId = 1;
    return gUniqueKeyId;
}

void System::SetUniqueKeyIdForTest(int16_t value) { gUniqueKeyId = value; }

Result System::Subscribe(void* file, uint32_t size) {
    auto* bytes = static_cast<uint8_t*>(file);
    if (!file || size < sizeof(DulkDef::SystemDesc) || !zt::core::IsInConsoleMemory(file, size)) return RESULT_ERR_ILLEGALOP;
    auto* sys = static_cast<DulkDef::SystemDesc*>(file);
    Locked lock;
    uint32_t slot = 0;
    while (slot < gNumFiles && gFiles[slot] != sys) ++slot;
    if (slot == gNumFiles && gNumFiles == kMaxFiles) return RESULT_ERR_ALLOCATE;
    const uint64_t nf = sys->numFunctions, nc = sys->numClasses, ng = sys->numGlobalVariables;
    if (40 + 12 * (nf + nc) + 16 * ng > size) return RESULT_ERR_ILLEGALOP;
    auto* functions = reinterpret_cast<DulkDef::FunctionDesc*>(bytes + 40);
    auto* classes = functions + nf;
    auto* globals = reinterpret_cast<DulkDef::GlobalVariableDesc*>(classes + nc);
    // Every name must lie inside the file before anything is patched.
    for (uint64_t i = 0; i < nf + nc; ++i)
        if (!IsNameInside(bytes, size, functions[i].pStringId.address())) return RESULT_ERR_ILLEGALOP;
    for (uint64_t i = 0; i < ng; ++i)
        if (!IsNameInside(bytes, size, globals[i].pStringId.address())) return RESULT_ERR_ILLEGALOP;
    sys->pFunctionDesc = functions;
    sys->pClassDesc = classes;
    sys->pGlobalVariableDesc = globals;
    for (uint64_t i = 0; i < nf + nc; ++i) {
        functions[i].pStringId = reinterpret_cast<const char*>(bytes + functions[i].pStringId.address());
        functions[i].clients.head = nullptr;
        functions[i].key = GenerateUniqueKeyId();
    }
    for (uint64_t i = 0; i < ng; ++i) {
        globals[i].pStringId = reinterpret_cast<const char*>(bytes + globals[i].pStringId.address());
        globals[i].clients.head = nullptr;
        globals[i].key = GenerateUniqueKeyId();
    }
    // Newest last on the host side, newest first on the list.
    if (slot == gNumFiles) ++gNumFiles;
    for (uint32_t i = slot; i + 1 < gNumFiles; ++i) gFiles[i] = gFiles[i + 1];
    gFiles[gNumFiles - 1] = sys;
    gSystems.head = nullptr;
    for (uint32_t i = 0; i < gNumFiles; ++i) gSystems.Push(&gFiles[i]->linkNode);
    return RESULT_OK;
}

void* System::Alloc(uint32_t size) {
    Locked lock;
    return AllocFast(size, 0);
}

void* System::AllocFast(uint32_t size, uint32_t flags) {
    if (!gIsAllocSet || !gpCoreAllocator) return nullptr;
    void* block = gpCoreAllocator->Alloc(size, "DulkAlloc", flags, 16, 0);
    // Broker records link through console addresses.
    if (block && !zt::core::IsInConsoleMemory(block, size)) {
        gpCoreAllocator->Free(block, 0);
        return nullptr;
    }
    return block;
}

void System::Free(void* block) {
    Locked lock;
    FreeFast(block);
}

void System::FreeFast(void* block) {
    if (block && gpCoreAllocator) gpCoreAllocator->Free(block, 0);
}

Result FunctionHandle::Set(FunctionHandle* handle, const InterfaceId& id) {
    Locked lock;
    return SetFast(handle, id);
}
Result FunctionHandle::SetFast(FunctionHandle* handle, const InterfaceId& id) {
    return Bind<DulkDef::FunctionDesc>(handle, id, Table::kFunctions);
}
Result ClassHandle::Set(ClassHandle* handle, const InterfaceId& id) {
    Locked lock;
    return SetFast(handle, id);
}
Result ClassHandle::SetFast(ClassHandle* handle, const InterfaceId& id) {
    return Bind<DulkDef::FunctionDesc>(handle, id, Table::kClasses);
}
Result GlobalVariableHandle::Set(GlobalVariableHandle* handle, const InterfaceId& id) {
    Locked lock;
    return SetFast(handle, id);
}
Result GlobalVariableHandle::SetFast(GlobalVariableHandle* handle, const InterfaceId& id) {
    return Bind<DulkDef::GlobalVariableDesc>(handle, id, Table::kGlobals);
}

Result Function::Call(FunctionHandle* handle, Parameter* params) {
    Locked lock;
    return CallFast(handle, params);
}

Result Function::CallFast(FunctionHandle* handle, Parameter* params) {
    DulkDef::FunctionDesc* desc = nullptr;
    if (const Result r = Validate(handle, &desc)) return r;
    if (!desc->clients.head) return RESULT_ERR_UNUSED;
    ForEachClient<FunctionClient>(desc->clients, [&](FunctionClient* c) {
        if (FunctionClientFn fn = c->pClientFunc.get()) fn(params, c->pClientData.get());
    });
    return RESULT_OK;
}

Result Function::Subscribe(FunctionHandle* handle, FunctionClient* client) {
    Locked lock;
    return SubscribeFast(handle, client);
}

Result Function::SubscribeFast(FunctionHandle* handle, FunctionClient* client) {
    DulkDef::FunctionDesc* desc = nullptr;
    if (const Result r = Validate(handle, &desc)) return r;
    desc->clients.Push(&client->reserved);
    return RESULT_OK;
}

Result Function::UnsubscribeFast(FunctionHandle* handle, FunctionClient* client) {
    DulkDef::FunctionDesc* desc = nullptr;
    if (const Result r = Validate(handle, &desc)) return r;
    desc->clients.Remove(&client->reserved);
    return RESULT_OK;
}

Result Class::CreateInstance(ClassHandle* handle, Parameter* params, Class** out) {
    Locked lock;
    return CreateInstanceFast(handle, params, out);
}

Result Class::CreateInstanceFast(ClassHandle* handle, Parameter* params, Class** out) {
    *out = nullptr;
    DulkDef::FunctionDesc* desc = nullptr;
    if (const Result r = Validate(handle, &desc)) return r;
    auto* instance = static_cast<Class*>(System::AllocFast(sizeof(Class), 0));
    if (!instance) return RESULT_ERR_MEM;
    instance->mpClassDesc = desc;
    instance->mRefCount = 1;
    instance->mUpdateClients.head = nullptr;
    instance->mDestroyClients.head = nullptr;
    ForEachClient<ClassConstructorClient>(desc->clients, [&](ClassConstructorClient* c) {
        if (ConstructorClientFn fn = c->pClientFunc.get()) fn(instance, params, c->pClientData.get());
    });
    SendMemberData(instance, params);
    *out = instance;
    if (gInstanceObserver) gInstanceObserver(instance, true, gInstanceObserverData);
    return RESULT_OK;
}

Result Class::Release(Class* instance) {
    Locked lock;
    return ReleaseFast(instance);
}

Result Class::ReleaseFast(Class* instance) {
    if (!instance) return RESULT_ERR_UNINITIALIZED;
    if (gInstanceObserver) gInstanceObserver(instance, false, gInstanceObserverData);
    ForEachClient<ClassDestructorClient>(instance->mDestroyClients, [&](ClassDestructorClient* c) {
        if (DestructorClientFn fn = c->pClientFunc.get()) fn(instance, c->pClientData.get());
    });
    DropReference(instance);
    return RESULT_OK;
}

Result Class::GetRefCount(const Class* instance, int32_t* out) {
    *out = instance ? int32_t(instance->mRefCount) : 0;
    return RESULT_OK;
}

Result Class::SetMemberData(Class* instance, Parameter* params) {
    Locked lock;
    return SetMemberDataFast(instance, params);
}

Result Class::SetMemberDataFast(Class* instance, Parameter* params) {
    if (instance) SendMemberData(instance, params);
    return RESULT_OK;
}

Result Class::SubscribeConstructorFast(ClassHandle* handle, ClassConstructorClient* client) {
    DulkDef::FunctionDesc* desc = nullptr;
    if (const Result r = Validate(handle, &desc)) return r;
    desc->clients.Push(&client->reserved);
    return RESULT_OK;
}

Result Class::UnsubscribeConstructorFast(ClassHandle* handle, ClassConstructorClient* client) {
    DulkDef::FunctionDesc* desc = nullptr;
    if (const Result r = Validate(handle, &desc)) return r;
    desc->clients.Remove(&client->reserved);
    return RESULT_OK;
}

Result Class::SubscribeDestructorFast(Class* instance, ClassDestructorClient* client) {
    return AddInstanceClient(instance, instance->mDestroyClients, &client->reserved);
}

Result Class::UnsubscribeDestructorFast(Class* instance, ClassDestructorClient* client) {
    return RemoveInstanceClient(instance, instance->mDestroyClients, &client->reserved);
}

Result Class::SubscribeMemberDataFast(Class* instance, FunctionClient* client) {
    return AddInstanceClient(instance, instance->mUpdateClients, &client->reserved);
}

Result Class::UnsubscribeMemberDataFast(Class* instance, FunctionClient* client) {
    return RemoveInstanceClient(instance, instance->mUpdateClients, &client->reserved);
}

Result GlobalVariable::Set(GlobalVariableHandle* handle, const Parameter* value) {
    Locked lock;
    return SetFast(handle, value);
}

Result GlobalVariable::SetFast(GlobalVariableHandle* handle, const Parameter* value) {
    DulkDef::GlobalVariableDesc* desc = nullptr;
    if (const Result r = Validate(handle, &desc)) return r;
    if (desc->curVal.raw.raw() == value->raw.raw()) return RESULT_OK;
    desc->curVal = *value;
    ForEachClient<FunctionClient>(desc->clients, [&](FunctionClient* c) {
        if (FunctionClientFn fn = c->pClientFunc.get()) fn(&desc->curVal, c->pClientData.get());
    });
    return RESULT_OK;
}

Result GlobalVariable::SubscribeFast(GlobalVariableHandle* handle, FunctionClient* client) {
    DulkDef::GlobalVariableDesc* desc = nullptr;
    if (const Result r = Validate(handle, &desc)) return r;
    desc->clients.Push(&client->reserved);
    if (FunctionClientFn fn = client->pClientFunc.get()) fn(&desc->curVal, client->pClientData.get());
    return RESULT_OK;
}

Result GlobalVariable::UnsubscribeFast(GlobalVariableHandle* handle, FunctionClient* client) {
    DulkDef::GlobalVariableDesc* desc = nullptr;
    if (const Result r = Validate(handle, &desc)) return r;
    desc->clients.Remove(&client->reserved);
    return RESULT_OK;
}

void System::SetInstanceObserver(InstanceObserverFn fn, void* data) {
    Locked lock;
    gInstanceObserver = fn;
    gInstanceObserverData = data;
}

const char* InstanceClassName(const Class* instance) {
    const DulkDef::FunctionDesc* desc = instance ? instance->mpClassDesc.get() : nullptr;
    const char* name = desc ? desc->pStringId.get() : nullptr;
    return name ? name : "";
}

}  // namespace Dulk
