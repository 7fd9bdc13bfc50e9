#pragma once
// The member table of script objects: open addressing over a power-of-two slot array, keys
// compared without regard to case through the cached text hash, a probe window of at most 17
// slots around the home slot that never wraps, tombstones for deleted keys, and two fields of
// their own for "prototype" and "__proto__". Every stored key and value holds one reference.
// The table also keeps a bit per event-handler name defined in it.

#include <cstddef>
#include <cstdint>

#include "ovo/QeStringC.h"

class OvoValue;

// A slot: empty while Key's buffer pointer is null, a tombstone while Key is the shared empty
// text, live otherwise.
struct OvoHashItem {
    QeStringC Key;
    OvoValue* mValue;

    bool IsEmpty() const { return Key.GetData() == nullptr; }
    bool IsTombstone() const { return Key.GetData() == QeStringC::EmptyData(); }
    bool IsLive() const { return !IsEmpty() && !IsTombstone(); }
};
using OvoNativeHashItem = OvoHashItem;

class OvoNativeHash {
public:
    static constexpr uint16_t kPrototypeHash = 1689;
    static constexpr uint16_t kProtoHash = 27581;
    static constexpr int kWindowHalf = 8;

    explicit OvoNativeHash(int capacity);  // rounded up to a power of two; no slots until the first insert
    ~OvoNativeHash();                      // drops every reference
    OvoNativeHash(const OvoNativeHash&) = delete;
    OvoNativeHash& operator=(const OvoNativeHash&) = delete;

    static void* operator new(size_t size) noexcept;  // the non-collected pool
    static void operator delete(void* memory, size_t size) noexcept;
    // A table kept inside a value is constructed in place.
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}

    bool Set(const QeStringC& name, OvoValue* value);  // null removes; false when the pool is out
    bool SetIfNotExists(const QeStringC& name, OvoValue* value);
    void Unset(const QeStringC& name);
    OvoValue* Lookup(const QeStringC& name) const;
    void SetPrototype(OvoValue* value);
    void Set__Proto__(OvoValue* value);
    void UnsetPrototype() { SetPrototype(nullptr); }
    void Unset__Proto__() { Set__Proto__(nullptr); }
    void SetAt(OvoHashItem* slot, OvoValue* value);

    // Keeps the event-handler bits: called when a member is assigned (removed: the value is
    // null or undefined). Clip handles keep theirs elsewhere and are left alone.
    void UpdateObjectMethods(const OvoValue* owner, const QeStringC& name, bool removed);
    static uint32_t EventBitOf(const char* name);  // 0: not an event name with a bit

    void RegisterReferences(OvoValue* owner);  // the __proto__, the prototype, every member
    void DestroyGCPointers();
    void ClearData();

    // Live slots in slot order; never the two dedicated fields.
    const OvoHashItem* GetFirstItem() const;
    const OvoHashItem* GetNextItem(const OvoHashItem* item) const;
    int GetCount() const;  // live members

    int GetTotalSize() const { return mnTotalSize; }
    int HomeSlotOf(const QeStringC& name) const;  // for tests and diagnostics; -1 without slots

    int32_t mnTotalSize = 0;
    OvoHashItem* mpData = nullptr;  // from the non-collected pool
    OvoValue* mp__proto__ = nullptr;
    OvoValue* mpPrototype = nullptr;
    uint32_t nEventHandlers = 0;

    // Times a crowded window sent an insert past it instead of doubling a sparse table.
    static uint32_t snOverflowInserts;

private:
    struct Window {
        int home, low, high;
    };
    Window WindowOf(uint16_t hash) const;
    int HashFindKey(const QeStringC& key) const;  // slot or -1
    int FindOutsideWindow(const QeStringC& key, const Window& w) const;
    int FreeOutsideWindow(const Window& w) const;
    enum class Grow { Allowed, Never };
    bool HashSet(const QeStringC& key, OvoValue* value, Grow grow);
    bool FirstAllocation();
    bool Expand();
    void Store(int slot, const QeStringC& key, OvoValue* value);
    void FreeSlots();
    static OvoHashItem* AllocSlots(int count);
};
