#pragma once
// An attribute class: its field definitions (sorted by key), the layout table of its keyed
// laid-out fields and its collections. Its reference count lives in the layout table.

#include <cstdint>

#include "AttribSys/runtime/HashMap.h"
#include "AttribSys/runtime/LoadData.h"
#include "AttribSys/runtime/VecHashMap.h"

namespace Attrib {

class Collection;
class Database;
class Vault;
struct TablePolicy;

class Class {
public:
    using CollectionHashMap = VecHashMap<unsigned long long, Collection, TablePolicy, true, 96>;

    // Builds a class from its record and adds it to the database, with one reference. Null when
    // there is no database or it has the key already, a size is out of range (a layout larger
    // than the default data area), or memory runs out.
    static Class* Create(const ClassLoadData& data, Vault* source);

    uint64_t GetKey() const { return mKey; }
    const Definition* GetDefinition(uint64_t fieldKey) const;
    uint64_t GetFirstDefinition() const;
    uint64_t GetNextDefinition(uint64_t fieldKey) const;  // 0 after the last, or for a missing key
    Collection* GetCollection(uint64_t collectionKey) const;
    uint32_t GetNumCollections() const { return mCollections.Size(); }
    uint64_t GetFirstCollection() const;
    uint64_t GetNextCollection(uint64_t collectionKey) const;
    void* StaticData() const { return nullptr; }  // no class has static data
    bool AddCollection(Collection* collection);
    void RemoveCollection(Collection* collection);

    void AddRef(uint64_t = 0) { mLayoutTable.AddRef(); }
    void Release(uint64_t = 0);  // the last release queues the class for deletion
    bool IsReferenced() const { return mLayoutTable.RefCount() != 0; }
    uint16_t RefCount() const { return mLayoutTable.RefCount(); }
    void FreeLayout(void* block) const;
    void Delete();  // destroys the class now, with its remaining collections

    uint32_t LayoutSize() const { return mLayoutSize; }
    const HashMap& LayoutTable() const { return mLayoutTable; }
    uint32_t NumDefinitions() const { return mNumDefinitions; }
    const Definition* Definitions() const { return mDefinitions; }
    Vault* Source() const { return mSource; }

private:
    Class(const ClassLoadData& data, Vault* source);
    ~Class();

    uint64_t mKey;
    HashMap mLayoutTable;
    CollectionHashMap mCollections;
    uint16_t mLayoutSize;
    uint16_t mNumDefinitions;
    const Definition* mDefinitions;
    Vault* mSource;
    Class* mNextGarbage = nullptr;
    bool mQueued = false;

    friend class Database;
};

}  // namespace Attrib
