#include "didarez/WorldDataWalk.h"

#include <cstring>

namespace didarez {

using zt::core::FromConsoleAddress;
using zt::core::ToConsoleAddress;
using zt::core::arena::ArenaIdEntry;
using zt::core::arena::ArenaLookUpId;

namespace {

// Where the elements that an element reference may name live inside their container.
struct ContainerLayout {
    ElementKind kind;
    uint32_t type;
    uint32_t arrayField;  // offset of the array's object offset in the container
    uint32_t countField;  // offset of its u32 count
    uint32_t elementSize;
};
constexpr ContainerLayout kContainers[] = {
    {ElementKind::RenderMaterial, ZTOBJECTTYPE_RENDERMATERIALDATA, 8, 0, 12},
    {ElementKind::HotPoint, ZTOBJECTTYPE_HOTPOINTDATA, 4, 0, 84},
    {ElementKind::Spline, ZTOBJECTTYPE_SPLINEDATA, 8, 0, 32},
    {ElementKind::Spline, ZTOBJECTTYPE_TYPEDSPLINEDATA, 12, 4, 32},
    {ElementKind::WayPoint, ZTOBJECTTYPE_WAYPOINTDATA, 16, 4, 48},
};

uint32_t ReadWord(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

}  // namespace

thread_local WorldDataWalk::Span WorldDataWalk::sSpans[kMaxRecordArrays];
thread_local bool WorldDataWalk::sSpansInUse = false;

WorldDataWalk::WorldDataWalk(WalkMode mode, void* object, uint32_t headerSize, ArenaIterator* it, SizeAndAlignment* sizes)
    : mMode(mode), mObject(static_cast<uint8_t*>(object)), mSize(it ? it->m_objectSize : 0), mIt(it), mSizes(sizes) {
    if (mode != WalkMode::Check && mode != WalkMode::Fixup) return;  // only these check overlaps
    if (sSpansInUse) {
        Fail();
        return;
    }
    sSpansInUse = true;
    mSpans = sSpans;
    if (!AddRecordArray(0, headerSize)) Fail();
}

WorldDataWalk::~WorldDataWalk() {
    if (mSpans) sSpansInUse = false;
}

bool WorldDataWalk::Require(bool condition) {
    if (!condition) Fail();
    return condition && mOk;
}

uint64_t WorldDataWalk::Count(int64_t value) {
    if (value >= 0) return uint64_t(value);
    if (mMode == WalkMode::Check || mMode == WalkMode::Fixup) Fail();
    return 0;
}

bool WorldDataWalk::AddRecordArray(uint64_t begin, uint64_t end) {
    if (begin == end) return true;
    if (!mSpans) return false;
    uint32_t lo = 0, hi = mNumSpans;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (mSpans[mid].begin < begin) lo = mid + 1;
        else hi = mid;
    }
    if (lo > 0 && mSpans[lo - 1].end > begin) return false;
    if (lo < mNumSpans && mSpans[lo].begin < end) return false;
    if (mNumSpans == kMaxRecordArrays) return false;
    std::memmove(&mSpans[lo + 1], &mSpans[lo], (mNumSpans - lo) * sizeof(Span));
    mSpans[lo] = {begin, end};
    ++mNumSpans;
    return true;
}

bool WorldDataWalk::CheckRange(uint64_t offset, uint64_t count, uint32_t size, uint32_t align, bool records) {
    const uint64_t end = offset + count * size;  // both below 2^33 × 2^32: no wrap
    if (count > 0xFFFFFFFFull || end > mSize) return false;
    if ((ToConsoleAddress(mObject) + offset) % align) return false;
    return !records || AddRecordArray(offset, end);
}

void* WorldDataWalk::Describe(ptr32<void>& slot, const char* kind) {
    if (mObserver && slot.address()) mObserver(mObserverContext, kind, uint32_t(reinterpret_cast<uint8_t*>(&slot) - mObject), slot.get());
    return slot.get();
}

void* WorldDataWalk::UnfixOffset(ptr32<void>& slot, const void* from, When when) {
    const uint32_t stored = slot.address();
    if (stored == 0 && when == When::IfSet) return nullptr;
    slot.setAddress(stored - ToConsoleAddress(from));
    return FromConsoleAddress(stored);
}

void* WorldDataWalk::DoOffset(ptr32<void>& slot, uint64_t count, uint32_t size, uint32_t align, When when, bool records) {
    if (!mOk) return nullptr;
    if (mMode == WalkMode::Describe) return Describe(slot, "offset");
    if (mMode == WalkMode::Unfix) return UnfixOffset(slot, mObject, when);
    const uint32_t stored = slot.address();
    if (stored == 0 && when == When::IfSet) {
        if (count) Fail();
        return nullptr;
    }
    if (!CheckRange(stored, count, size, align, records)) {
        Fail();
        return nullptr;
    }
    void* p = mObject + stored;
    if (mMode == WalkMode::Fixup) slot.set(p);
    return p;
}

const char* WorldDataWalk::DoName(ptr32<void>& slot, When when) {
    if (!mOk) return nullptr;
    if (mMode == WalkMode::Describe) return static_cast<const char*>(Describe(slot, "text"));
    if (mMode == WalkMode::Unfix) return static_cast<const char*>(UnfixOffset(slot, mObject, when));
    const uint32_t stored = slot.address();
    if (stored == 0 && when == When::IfSet) return nullptr;
    if (stored >= mSize || !std::memchr(mObject + stored, 0, mSize - stored)) {
        Fail();
        return nullptr;
    }
    char* p = reinterpret_cast<char*>(mObject + stored);
    if (mMode == WalkMode::Fixup) slot.set(p);
    return p;
}

void* WorldDataWalk::DoLink(ptr32<void>& slot, const void* array, uint64_t arrayCount, uint32_t size, uint64_t linkCount,
                            bool one, When when) {
    if (!mOk) return nullptr;
    if (mMode == WalkMode::Describe) return Describe(slot, "link");
    if (mMode == WalkMode::Unfix) return UnfixOffset(slot, mObject, when);
    const uint32_t stored = slot.address();
    if (stored == 0 && when == When::IfSet) {
        if (linkCount && !one) Fail();
        return nullptr;
    }
    bool fits = stored <= mSize;
    if (fits && linkCount) {
        const uint64_t first = array ? uint64_t(static_cast<const uint8_t*>(array) - mObject) : ~0ull;
        fits = array && stored >= first && (stored - first) % size == 0 && (stored - first) / size + linkCount <= arrayCount;
    }
    if (!fits) {
        Fail();
        return nullptr;
    }
    void* p = mObject + stored;
    if (mMode == WalkMode::Fixup) slot.set(p);
    return p;
}

void* WorldDataWalk::DoNested(ptr32<void>& slot, const void* record, uint64_t count, uint32_t size, uint32_t align,
                              bool records, bool optional) {
    if (!mOk || !record) return nullptr;
    if (mMode == WalkMode::Describe) return Describe(slot, "nested");
    if (mMode == WalkMode::Unfix) {
        const uint32_t stored = slot.address();
        if (stored == 0) return nullptr;
        slot.setAddress(stored - ToConsoleAddress(record));
        return FromConsoleAddress(stored);
    }
    const uint32_t stored = slot.address();
    if (stored == 0) {
        if (count && !optional) Fail();
        return nullptr;
    }
    const uint64_t offset = uint64_t(static_cast<const uint8_t*>(record) - mObject) + stored;
    if (!CheckRange(offset, count, size, align, records)) {
        Fail();
        return nullptr;
    }
    void* p = mObject + offset;
    if (mMode == WalkMode::Fixup) slot.set(p);
    return p;
}

void* WorldDataWalk::UnfixRef(ptr32<void>& slot, When when) {
    const uint32_t stored = slot.address();
    if (stored == 0 && when == When::IfSet) return nullptr;
    if (!mSizes->SerializeAddress(slot)) Fail();
    return FromConsoleAddress(stored);
}

void* WorldDataWalk::DoRef(ptr32<void>& slot, When when, const uint32_t* types, uint32_t numTypes) {
    if (!mOk) return nullptr;
    if (mMode == WalkMode::Describe) return Describe(slot, "arena");
    if (mMode == WalkMode::Unfix) return UnfixRef(slot, when);
    const uint32_t id = slot.address();
    if (id == 0 && when == When::IfSet) return nullptr;
    ArenaIdEntry e;
    if (!ArenaLookUpId(mIt->m_arena, id, &e)) {
        Fail();
        return nullptr;
    }
    if (e.object) {
        bool typed = numTypes == 0;
        for (uint32_t i = 0; i < numTypes; ++i) typed = typed || uint32_t(e.entry->typeId) == types[i];
        if (e.subreference || !typed) {
            Fail();
            return nullptr;
        }
    }
    if (mMode == WalkMode::Fixup) slot.set(e.object);  // an arena that is not loaded: null
    return e.object;
}

void* WorldDataWalk::DoElement(ptr32<void>& slot, ElementKind kind) {
    if (!mOk) return nullptr;
    if (mMode == WalkMode::Describe) return Describe(slot, "element");
    if (mMode == WalkMode::Unfix) return UnfixRef(slot, When::Always);
    ArenaIdEntry e;
    if (!ArenaLookUpId(mIt->m_arena, slot.address(), &e) || (e.object && (!e.subreference || !ElementInContainer(e, kind)))) {
        Fail();
        return nullptr;
    }
    if (mMode == WalkMode::Fixup) slot.set(e.object);
    return e.object;
}

uint32_t WorldDataWalk::EntryIndex() {
    if (mEntryIndex == 0xFFFFFFFFu) mEntryIndex = zt::core::arena::ArenaEntryIndexOf(mIt->m_arena, mObject);
    return mEntryIndex;
}

bool WorldDataWalk::ElementInContainer(const ArenaIdEntry& e, ElementKind kind) {
    const auto* container = static_cast<const uint8_t*>(e.entry->ptr.get());
    const uint32_t containerSize = e.entry->size;
    // Objects of this arena after the one being walked are not fixed up yet: their array field
    // still holds an offset.
    const bool sameArena = e.owner == mIt->m_arena;
    if (sameArena && e.index == EntryIndex()) return false;
    const bool fixed = !sameArena || e.index < EntryIndex();
    for (const ContainerLayout& c : kContainers) {
        if (c.kind != kind || c.type != uint32_t(e.entry->typeId)) continue;
        if (c.arrayField + 4u > containerSize || c.countField + 4u > containerSize) return false;
        const uint32_t stored = ReadWord(container + c.arrayField);
        const uint32_t first = fixed ? stored - ToConsoleAddress(container) : stored;
        const uint64_t count = ReadWord(container + c.countField);
        return e.offset >= first && (e.offset - first) % c.elementSize == 0 &&
               (e.offset - first) / c.elementSize < count && uint64_t(e.offset) + c.elementSize <= containerSize;
    }
    return false;
}

}  // namespace didarez
