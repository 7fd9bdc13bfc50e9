#pragma once
// The one walk behind every world data callback. A type describes its references once, in
// Walk(WorldDataWalk&, T&), in fix-up order; the walk runs it
// - to check: nothing is written; every count × record size and offset is summed in 64 bits
//   against the object's size, texts must end inside the object, links must land on element
//   boundaries of their shared arrays, arena references must name an object of the field's type
//   (or an element of the right container), and no two record arrays may overlap;
// - to fix up: the same walk, converting each field, only after the check found nothing;
// - to unfix: addresses back to offsets and ids.
// Each helper returns the host address the field names (null for a null field), so a walk
// never reads back a field it has already converted.
#include <cstdint>
#include <initializer_list>

#include "didarez/Didarez.h"
#include "ztarena_base/ArenaIdLookUp.h"

namespace didarez {

enum class WalkMode { Check, Fixup, Unfix, Describe };  // Describe: reads a fixed-up object, writes nothing

// Told of every reference a Describe walk passes: the field's offset in the object, its kind
// ("offset", "text", "link", "nested", "arena", "element") and the address it holds.
using WalkObserver = void (*)(void* context, const char* kind, uint32_t fieldOffset, const void* target);
enum class When { Always, IfSet };  // IfSet: a stored 0 stays null

// The kinds of element an arena reference may name inside another world data object.
enum class ElementKind { RenderMaterial, HotPoint, Spline, WayPoint };

class WorldDataWalk {
public:
    static constexpr uint32_t kMaxRecordArrays = 1024;  // per object

    WorldDataWalk(WalkMode mode, void* object, uint32_t headerSize, ArenaIterator* it, SizeAndAlignment* sizes);
    ~WorldDataWalk();
    WorldDataWalk(const WorldDataWalk&) = delete;
    WorldDataWalk& operator=(const WorldDataWalk&) = delete;

    void SetObserver(WalkObserver observer, void* context) {
        mObserver = observer;
        mObserverContext = context;
    }
    bool Ok() const { return mOk; }
    WalkMode Mode() const { return mMode; }
    bool Require(bool condition);  // fails the walk when false
    // A signed stored count; negative fails the walk and counts as 0.
    uint64_t Count(int64_t value);

    // An object offset to `count` elements of T (`records`: the elements hold fields this walk
    // converts, so they must not overlap another such array).
    template <typename T> T* Offset(ptr32<T>& slot, uint64_t count, When when, bool records = false) {
        return static_cast<T*>(DoOffset(Raw(slot), count, sizeof(T), alignof(T), when, records));
    }
    // An object offset to a text that ends inside the object.
    const char* Name(tStringPtr& slot, When when) { return DoName(Raw(slot.m_Ptr), when); }
    const char* Name(ptr32<const char>& slot, When when) { return DoName(Raw(slot), when); }
    // An object offset into the shared array `array` of `arrayCount` elements: `linkCount`
    // elements from an element boundary must fit in it.
    template <typename T> T* Link(ptr32<T>& slot, const T* array, uint64_t arrayCount, uint64_t linkCount, When when) {
        return static_cast<T*>(DoLink(Raw(slot), array, arrayCount, sizeof(T), linkCount, false, when));
    }
    // The same for a link to one element, which may be null when it is only converted if set.
    template <typename T> T* LinkOne(ptr32<T>& slot, const T* array, uint64_t arrayCount, When when) {
        return static_cast<T*>(DoLink(Raw(slot), array, arrayCount, sizeof(T), 1, true, when));
    }
    // A nested offset from `record` to `count` elements; 0 stays null (refused for a count above
    // 0 unless `optional`).
    template <typename T> T* Nested(ptr32<T>& slot, const void* record, uint64_t count, bool records, bool optional = false) {
        return static_cast<T*>(DoNested(Raw(slot), record, count, sizeof(T), alignof(T), records, optional));
    }
    // An arena reference to a whole object of one of `types`.
    template <typename T> T* Ref(ptr32<T>& slot, When when, std::initializer_list<uint32_t> types) {
        return static_cast<T*>(DoRef(Raw(slot), when, types.begin(), uint32_t(types.size())));
    }
    // An arena reference to one element of a world data object.
    template <typename T> T* Element(ptr32<T>& slot, ElementKind kind) { return static_cast<T*>(DoElement(Raw(slot), kind)); }

private:
    template <typename T> static ptr32<void>& Raw(ptr32<T>& slot) { return reinterpret_cast<ptr32<void>&>(slot); }
    void* DoOffset(ptr32<void>& slot, uint64_t count, uint32_t size, uint32_t align, When when, bool records);
    const char* DoName(ptr32<void>& slot, When when);
    void* DoLink(ptr32<void>& slot, const void* array, uint64_t arrayCount, uint32_t size, uint64_t linkCount, bool one,
                 When when);
    void* DoNested(ptr32<void>& slot, const void* record, uint64_t count, uint32_t size, uint32_t align, bool records,
                   bool optional);
    void* DoRef(ptr32<void>& slot, When when, const uint32_t* types, uint32_t numTypes);
    void* DoElement(ptr32<void>& slot, ElementKind kind);
    uint32_t EntryIndex();
    void* UnfixOffset(ptr32<void>& slot, const void* from, When when);
    void* Describe(ptr32<void>& slot, const char* kind);
    void* UnfixRef(ptr32<void>& slot, When when);
    bool CheckRange(uint64_t offset, uint64_t count, uint32_t size, uint32_t align, bool records);
    bool AddRecordArray(uint64_t begin, uint64_t end);
    bool ElementInContainer(const zt::core::arena::ArenaIdEntry& e, ElementKind kind);
    void Fail() { mOk = false; }

    struct Span {
        uint64_t begin, end;
    };
    WalkMode mMode;
    uint8_t* mObject;
    uint32_t mSize;
    ArenaIterator* mIt;
    SizeAndAlignment* mSizes;
    bool mOk = true;
    WalkObserver mObserver = nullptr;
    void* mObserverContext = nullptr;
    uint32_t mEntryIndex = 0xFFFFFFFFu;  // of the object being walked, found on first need
    uint32_t mNumSpans = 0;
    // Sorted by begin. Per thread rather than on the stack (threads may have 16 KiB stacks); a
    // thread runs one checking walk at a time.
    Span* mSpans = nullptr;
    static thread_local Span sSpans[kMaxRecordArrays];
    static thread_local bool sSpansInUse;
};

// Runs a type's walk as a checked fix-up, an unfix and a refix.
template <typename T> bool FixupByWalk(void* object, ArenaIterator* it) {
    if (!object || !it || it->m_objectSize < sizeof(T) || zt::core::ToConsoleAddress(object) % alignof(T)) return false;
    {
        WorldDataWalk check(WalkMode::Check, object, sizeof(T), it, nullptr);
        T::Walk(check, *static_cast<T*>(object));
        if (!check.Ok()) return false;
    }
    WorldDataWalk fix(WalkMode::Fixup, object, sizeof(T), it, nullptr);
    T::Walk(fix, *static_cast<T*>(object));
    return fix.Ok();
}
// Refix puts back what this arena's own unfix wrote: the converting pass alone.
template <typename T> void RefixByWalk(void* object, ArenaIterator* it) {
    WorldDataWalk fix(WalkMode::Fixup, object, sizeof(T), it, nullptr);
    T::Walk(fix, *static_cast<T*>(object));
}
template <typename T> SizeAndAlignment* UnfixByWalk(void* object, SizeAndAlignment* sizes) {
    WorldDataWalk unfix(WalkMode::Unfix, object, sizeof(T), sizes->m_iterator, sizes);
    T::Walk(unfix, *static_cast<T*>(object));
    if (!unfix.Ok()) sizes->m_iterator->m_unfixFailed = true;
    return sizes;
}

template <typename T> void DescribeByWalk(void* object, uint32_t size, WalkObserver observer, void* context) {
    ArenaIterator it;
    it.m_objectSize = size;
    WorldDataWalk walk(WalkMode::Describe, object, sizeof(T), &it, nullptr);
    walk.SetObserver(observer, context);
    if (size >= sizeof(T)) T::Walk(walk, *static_cast<T*>(object));
}

// Describes a fixed-up object of a world data type; false for a type that is not one.
bool DescribeWorldObject(uint32_t type, void* object, uint32_t size, WalkObserver observer, void* context);

#define DIDAREZ_WALKED_TYPE(T)                                                                       \
    bool T::Fixup(void* object, ArenaIterator* it) { return FixupByWalk<T>(object, it); }            \
    SizeAndAlignment* T::Unfix(void* object, SizeAndAlignment* sizes) { return UnfixByWalk<T>(object, sizes); } \
    void T::Refix(void* object, void*, ArenaIterator* it) { RefixByWalk<T>(object, it); }

}  // namespace didarez
