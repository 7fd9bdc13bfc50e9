#pragma once
// The member table of script objects: names compare without regard to case through the cached
// hash, "prototype" and "__proto__" live in fields of their own, and every stored value holds one
// reference. This is the first cut the value layer needs (members in the order they were first
// set, a table that grows by doubling); the objects and name lookup that come later build on the
// same interface.

#include <cstddef>
#include <cstdint>

#include "ovo/QeStringC.h"

class OvoValue;

struct OvoNativeHashItem {
    QeStringC mName;
    OvoValue* mpValue;
};

class OvoNativeHash {
public:
    explicit OvoNativeHash(int capacity);
    ~OvoNativeHash();  // drops every reference
    OvoNativeHash(const OvoNativeHash&) = delete;
    OvoNativeHash& operator=(const OvoNativeHash&) = delete;

    static void* operator new(size_t size) noexcept;  // the non-collected pool
    static void operator delete(void* memory, size_t size) noexcept;

    bool Set(const QeStringC& name, OvoValue* value);  // null removes; false when the table is out
    bool SetIfNotExists(const QeStringC& name, OvoValue* value);
    void Unset(const QeStringC& name);
    OvoValue* Lookup(const QeStringC& name) const;
    void SetPrototype(OvoValue* value);
    void Set__Proto__(OvoValue* value);

    void RegisterReferences(OvoValue* owner);  // every member, the prototype and the __proto__
    void DestroyGCPointers();
    void ClearData() { DestroyGCPointers(); }

    const OvoNativeHashItem* GetFirstItem() const { return mnCount ? &mpItems[0] : nullptr; }
    const OvoNativeHashItem* GetNextItem(const OvoNativeHashItem* item) const;
    int GetCount() const { return mnCount; }

    OvoValue* mpPrototype = nullptr;
    OvoValue* mp__proto__ = nullptr;

private:
    int Find(const QeStringC& name) const;
    bool Grow();

    OvoNativeHashItem* mpItems = nullptr;  // from the non-collected pool
    int mnCount = 0;
    int mnCapacity = 0;
};
