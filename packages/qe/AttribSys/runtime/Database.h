#pragma once
// The attribute database: its classes by key, the type descriptors of the loaded vault, and the
// garbage lists. Classes and collections are reference counted; a last release only queues the
// object, and CollectGarbage deletes whatever is still unreferenced.

#include <cstdint>

#include "AttribSys/runtime/TypeDesc.h"
#include "AttribSys/runtime/VecHashMap.h"

namespace Attrib {

class Class;
class Collection;
class ExportManager;
struct DatabaseLoadData;

// Missing values and missing layouts read from this block of zeros. It is read-only memory: no
// reader may write through what it is handed.
inline constexpr uint32_t kDefaultDataAreaSize = 2976;
const void* DefaultDataArea(uint32_t size = 0);  // the area whatever the size

// Storage of the class and collection tables.
struct TablePolicy {
    static void* Alloc(uint32_t bytes);
    static void Free(void* block, uint32_t bytes);
};

using ClassTable = VecHashMap<unsigned long long, Class, TablePolicy, false, 16>;

class Database {
public:
    // Builds a database from its record (`bytes` long, so the size table can be checked). Null when
    // the record is short, memory runs out, or the vault needs more default data than the area has.
    static Database* Create(const DatabaseLoadData& data, uint32_t bytes);
    virtual ~Database();  // destroys the classes still present

    Class* GetClass(uint64_t classKey) const;
    uint64_t GetFirstClass() const;                  // 0 when none
    uint64_t GetNextClass(uint64_t classKey) const;  // in table order, 0 at the end
    uint32_t GetNumClasses() const { return mClasses.Size(); }
    bool AddClass(Class* theClass);                  // false when its key is present
    void RemoveClass(Class* theClass);

    const TypeDesc& GetTypeDesc(uint64_t typeKey) const;  // the null type when unknown
    uint16_t GetTypeIndex(uint64_t typeKey) const;        // 0 (the null type) when unknown
    uint32_t GetNumIndexedTypes() const { return mNumCompiledTypes; }
    const TypeDesc& GetIndexedTypeDesc(uint16_t index) const;  // the null type out of range

    void Delete(Collection* collection);  // queues for the next garbage collection
    void Delete(Class* theClass);
    void CollectGarbage();  // may delete the database itself (gDatabaseSelfDestruct)
    void DumpContents(uint64_t) const {}

    // Through the one database; 0 (the null type) without one.
    static uint16_t TypeIndexOf(uint64_t typeKey);
    static const TypeDesc& IndexedType(uint16_t index);

    static Database* sThis;
    // The export policies of vault records (database, class, collection), made on first use.
    static ExportManager* GetExportPolicies();

private:
    Database() = default;
    bool Build(const DatabaseLoadData& data);
    void Unqueue(Collection* collection);  // an object destroyed while queued leaves its list
    void Unqueue(Class* theClass);
    template <typename T> static void Enqueue(T*& head, T*& tail, T* object);
    template <typename T> static void Unlink(T*& head, T*& tail, T* object);

    ClassTable mClasses;
    uint32_t mNumCompiledTypes = 0;
    TypeDesc* mCompiledTypes = nullptr;      // index 0 the null type, then the vault's in file order
    const TypeDesc** mTypes = nullptr;       // ordered by key
    uint32_t mNumOrderedTypes = 0;
    // Garbage lists, linked through the objects (queueing cannot fail).
    Collection* mGarbageCollections = nullptr;
    Collection* mGarbageCollectionsTail = nullptr;
    Class* mGarbageClasses = nullptr;
    Class* mGarbageClassesTail = nullptr;

    friend class Class;
    friend class Collection;
};

extern bool gDatabaseSelfDestruct;  // delete the database at the end of the next garbage collection

Collection* FindCollection(uint64_t classKey, uint64_t collectionKey);
uint64_t GetCollectionKey(const Collection* collection);       // 0 for null
uint64_t GetCollectionClassKey(const Collection* collection);  // 0 for null
void ReferenceCollection(Collection* collection, uint64_t = 0);
void ReleaseCollection(Collection* collection, uint64_t = 0);

// Hooks of an outside editing connection: told of an edited field, and sent texts. Null until set.
using EditNotifier = void (*)(Collection* collection, uint64_t fieldKey);
using MessageSender = void (*)(const char* text);
extern EditNotifier gEditNotifier;
extern MessageSender gMessageSender;
void SetEditNotifier(EditNotifier notifier);
void SetMessageSender(MessageSender sender);

}  // namespace Attrib
