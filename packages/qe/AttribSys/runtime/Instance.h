#pragma once
// Reading the database: an Instance holds one collection (and a reference to it) plus the base of
// its laid-out fields; an Attribute is the node of one field found through an instance. Values lie
// as in the vault (big-endian): read them through be<T>, ptr32<T> and the value records.

#include <cstdint>

#include "AttribSys/runtime/Database.h"

namespace Attrib {

class Collection;
class Instance;
class RefSpec;
struct Node;

class Attribute {
public:
    Attribute() = default;

    bool IsValid() const { return mInternal != nullptr; }
    uint64_t GetType() const;     // 0 without a node
    uint32_t GetLength() const;   // 0 without a node, 1 for a plain value, the count of an array
    void* GetInternalPointer(uint32_t index) const;
    void* GetElementPointer(uint32_t index) const;

    // Element `index` as T, or the default data area when it is missing: always readable.
    template <typename T> const T& Get(uint32_t index = 0) const {
        static_assert(sizeof(T) <= kDefaultDataAreaSize && alignof(T) <= 16);
        const void* p = GetElementPointer(index);
        return *static_cast<const T*>(p ? p : DefaultDataArea(sizeof(T)));
    }

    const Instance* mInstance = nullptr;
    const Collection* mCollection = nullptr;  // the owner of the node
    const Node* mInternal = nullptr;
    void* mDataPointer = nullptr;             // the value of a non-array node
};

class Instance {
public:
    static constexpr uint32_t kFlag_RunTime = 0x1;  // the collection has no source vault

    Instance() = default;
    Instance(Collection* collection, uint32_t msgPort);
    Instance(const RefSpec& reference, uint32_t msgPort);
    Instance(const Instance& other);
    Instance& operator=(const Instance& other);
    ~Instance();

    uint64_t GetClass() const;       // keys, 0 without a collection
    uint64_t GetCollection() const;
    uint64_t GetParent() const;
    Collection* GetCollectionPtr() const { return mCollection; }
    const void* GetLayoutPointer() const { return mLayoutPtr; }
    Attribute Get(uint64_t fieldKey) const;
    void* GetAttributePointer(uint64_t fieldKey, uint32_t index) const;  // null when missing
    void SetDefaultLayout(uint32_t size);  // without a layout, laid-out fields read as zeros
    void Change(Collection* collection);
    void Unmodify();

private:
    void Bind(Collection* collection);

    Collection* mCollection = nullptr;  // holds one reference
    const void* mLayoutPtr = nullptr;
    uint32_t mMsgPort = 0;
    uint32_t mFlags = 0;
};
static_assert(sizeof(Instance) == 24);

class AttributeIterator {
public:
    explicit AttributeIterator(const Collection* collection);
    bool Advance();  // false once the keys are exhausted
    uint64_t CurrentKey() const { return mCurrentKey; }
    bool InLayout() const { return mInLayout != 0; }

private:
    uint64_t mCurrentKey = 0;
    const Collection* mCollection;
    uint8_t mInLayout = 0;
};

}  // namespace Attrib
