#pragma once
// A collection: the attribute nodes of one set of values of a class, an optional parent in the
// same class whose values it inherits, and an optional layout block holding the class's laid-out
// fields at fixed offsets. Its reference count lives in its node table.

#include <cstdint>

#include "AttribSys/runtime/HashMap.h"
#include "AttribSys/runtime/LoadData.h"

namespace Attrib {

class Attribute;
class Class;
class Instance;
class Vault;
struct TypeDesc;

class Collection {
public:
    // Builds a collection from its record (`bytes` long) into its class, with one reference. Null
    // without a vault, when the record is short, the database has no such class or the class has the key already,
    // the table size is out of range, or memory runs out. A parent key naming the collection itself
    // or a collection the class does not have leaves it without a parent.
    static Collection* Create(const CollectionLoadData& data, uint64_t bytes, Vault* source);

    // The node of a key: this collection's own, then its parents', then (with a layout) its class's
    // layout table. `owner` gets the collection the node belongs to.
    Node* GetNode(uint64_t fieldKey, const Collection** owner) const;
    Attribute Get(const Instance& instance, uint64_t fieldKey) const;
    void* GetData(uint64_t fieldKey, uint32_t index) const;  // null when missing
    uint32_t Count() const;                                   // own nodes and the class's layout nodes
    uint64_t FirstKey(bool& inLayout) const;                  // 0 when there is none
    uint64_t NextKey(uint64_t key, bool& inLayout) const;
    uint64_t GetClass() const;
    uint64_t GetParent() const;
    uint64_t GetKey() const { return mKey; }
    void Clear();
    void Clean();

    void AddRef(uint64_t = 0) { mTable.AddRef(); }
    void Release(uint64_t = 0);  // the last release queues the collection for deletion
    uint16_t RefCount() const { return mTable.RefCount(); }
    void Delete();  // destroys the collection now

    Class* GetClassPtr() const { return mClass; }
    Collection* GetParentPtr() const { return mParent; }
    void* Layout() const { return mLayout; }
    Vault* Source() const { return mSource; }
    const HashMap& Table() const { return mTable; }

    // A value's address with `layoutBase` for laid-out nodes, or null when the node reads as missing
    // (static; laid out without a base or past the class's layout size).
    void* ResolveValue(const Node& node, const void* layoutBase) const;
    // The same for an array node; a laid-out array must fit the layout whole.
    Array* ResolveArray(const Node& node, const void* layoutBase) const;

private:
    Collection(const CollectionLoadData& data, Class* theClass, Vault* source);
    ~Collection();
    void DestroyValue(const Node& node, void* address, bool mayFree);
    void CleanValue(const TypeDesc& type, bool isArray, void* address);

    HashMap mTable;
    Collection* mParent = nullptr;
    uint64_t mKey;
    Class* mClass;
    void* mLayout;
    Vault* mSource;
    Collection* mNextGarbage = nullptr;
    bool mQueued = false;

    friend class Database;
};

}  // namespace Attrib
