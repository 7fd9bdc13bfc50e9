#include "scaffold/GlobalAttributeCollection.h"

#include <new>

#include "AttribSys/runtime/Alloc.h"
#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Instance.h"
#include "AttribSys/runtime/Key.h"
#include "vykgenerated/attribsys/AttribClasses.h"

template <> const char* dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::sName = "Vyk::TheGlobalAttributeCollection";

namespace Vyk {

namespace {

// Every "_default" member shares the one key of the default collection.
constexpr uint64_t CollectionKey(const char* name) { return Attrib::StringToKey(name); }

// A plain instance allocated and accounted as the generated classes' heap objects are.
Attrib::Instance* NewPlainInstance(uint64_t classKey, uint64_t collectionKey) {
    void* memory = Vyk::UserAttribAlloc(sizeof(Attrib::Instance), "Attrib::Instance");
    if (!memory) return nullptr;
    Attrib::AllocationAccounting(sizeof(Attrib::Instance), true);
    return new (memory) Attrib::Instance(Attrib::FindCollection(classKey, collectionKey), 0);
}

void DeletePlainInstance(Attrib::Instance* instance) {
    if (!instance) return;
    instance->~Instance();
    Attrib::AllocationAccounting(sizeof(Attrib::Instance), false);
    Vyk::UserAttribFree(instance, sizeof(Attrib::Instance));
}

}  // namespace

GlobalAttributeCollection::GlobalAttributeCollection() {
#define VYK_GLOBAL_ATTRIB_GEN(member, cls, collection) member = new Attrib::Gen::cls(CollectionKey(#collection), 0);
#define VYK_GLOBAL_ATTRIB_PLAIN(member, cls, collection) \
    member = NewPlainInstance(Attrib::StringToKey(#cls), CollectionKey(#collection));
    VYK_GLOBAL_ATTRIBUTES(VYK_GLOBAL_ATTRIB_GEN, VYK_GLOBAL_ATTRIB_PLAIN)
#undef VYK_GLOBAL_ATTRIB_GEN
#undef VYK_GLOBAL_ATTRIB_PLAIN
}

GlobalAttributeCollection::~GlobalAttributeCollection() {
#define VYK_GLOBAL_ATTRIB_GEN(member, cls, collection) delete member;
#define VYK_GLOBAL_ATTRIB_PLAIN(member, cls, collection) DeletePlainInstance(member);
    VYK_GLOBAL_ATTRIBUTES(VYK_GLOBAL_ATTRIB_GEN, VYK_GLOBAL_ATTRIB_PLAIN)
#undef VYK_GLOBAL_ATTRIB_GEN
#undef VYK_GLOBAL_ATTRIB_PLAIN
}

}  // namespace Vyk
