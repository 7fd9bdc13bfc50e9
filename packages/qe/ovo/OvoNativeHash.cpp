#include "ovo/OvoNativeHash.h"

#include <cstring>
#include <new>

#include "ovo/OvoMemberIndices.h"
#include "ovo/OvoValue.h"
#include "ovo/StringPool.h"
#include "ovo/ZADUD_PoolManager.h"

uint32_t OvoNativeHash::snOverflowInserts = 0;

namespace {

void Assign(OvoValue*& slot, OvoValue* value) { OvoAssignRef(slot, value); }

// The cached hash settles most comparisons with the two dedicated names before any byte is read.
bool IsProto(const QeStringC& name) {
    QeStringC& n = const_cast<QeStringC&>(name);
    return n.UpdateHashValue() == OvoNativeHash::kProtoHash && name.EqualNoCase(*StringPool::GetString(SC___proto__));
}

bool IsPrototype(const QeStringC& name) {
    QeStringC& n = const_cast<QeStringC&>(name);
    return n.UpdateHashValue() == OvoNativeHash::kPrototypeHash && name.EqualNoCase(*StringPool::GetString(SC_prototype));
}

int RoundUpToPowerOfTwo(int n) {
    if (n <= 0) return 0;
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

bool SameKey(const OvoHashItem& item, const QeStringC& key) { return item.IsLive() && item.Key.EqualNoCaseHash(key); }

}  // namespace

void* OvoNativeHash::operator new(size_t size) noexcept {
    return gpNonGCPoolManager ? gpNonGCPoolManager->Allocate(uint32_t(size)) : nullptr;
}

void OvoNativeHash::operator delete(void* memory, size_t size) noexcept {
    if (memory) gpNonGCPoolManager->Deallocate(memory, uint32_t(size));
}

OvoNativeHash::OvoNativeHash(int capacity) : mnTotalSize(RoundUpToPowerOfTwo(capacity)) {}

OvoNativeHash::~OvoNativeHash() { DestroyGCPointers(); }

OvoHashItem* OvoNativeHash::AllocSlots(int count) {
    if (!gpNonGCPoolManager) return nullptr;
    void* memory = gpNonGCPoolManager->Allocate(uint32_t(count) * sizeof(OvoHashItem));
    // A zeroed key is a null buffer pointer: the empty slot.
    if (memory) std::memset(memory, 0, size_t(count) * sizeof(OvoHashItem));
    return static_cast<OvoHashItem*>(memory);
}

bool OvoNativeHash::FirstAllocation() {
    if (mnTotalSize <= 0) mnTotalSize = 1;  // a table made with no room still takes one member
    mpData = AllocSlots(mnTotalSize);
    return mpData != nullptr;
}

int OvoNativeHash::HomeSlotOf(const QeStringC& name) const {
    if (!mpData) return -1;
    return const_cast<QeStringC&>(name).UpdateHashValue() & (mnTotalSize - 1);
}

OvoNativeHash::Window OvoNativeHash::WindowOf(uint16_t hash) const {
    Window w;
    const int size = mnTotalSize;
    w.home = hash & (size - 1);
    if (w.home > kWindowHalf - 1) {
        w.low = w.home - kWindowHalf;
        w.high = w.home + kWindowHalf;
        if (w.high > size - 1) {
            w.high = size - 1;
            w.low = size - 2 * kWindowHalf - 1 > 0 ? size - 2 * kWindowHalf - 1 : 0;
        }
    } else {
        w.low = 0;
        w.high = size > 2 * kWindowHalf ? 2 * kWindowHalf : size - 1;
    }
    return w;
}

// Outside the window is searched only when the window holds no empty slot: that is the one case
// in which an insert may have gone past it.
int OvoNativeHash::FindOutsideWindow(const QeStringC& key, const Window& w) const {
    for (int i = w.high + 1; i < mnTotalSize; ++i) {
        if (mpData[i].IsEmpty()) return -1;
        if (SameKey(mpData[i], key)) return i;
    }
    for (int i = 0; i < w.low; ++i) {
        if (mpData[i].IsEmpty()) return -1;
        if (SameKey(mpData[i], key)) return i;
    }
    return -1;
}

int OvoNativeHash::FreeOutsideWindow(const Window& w) const {
    for (int i = w.high + 1; i < mnTotalSize; ++i)
        if (!mpData[i].IsLive()) return i;
    for (int i = 0; i < w.low; ++i)
        if (!mpData[i].IsLive()) return i;
    return -1;
}

int OvoNativeHash::HashFindKey(const QeStringC& key) const {
    if (!mpData) return -1;
    const Window w = WindowOf(const_cast<QeStringC&>(key).UpdateHashValue());
    const OvoHashItem& home = mpData[w.home];
    if (home.IsEmpty()) return -1;
    if (SameKey(home, key)) return w.home;
    for (int i = w.home + 1; i <= w.high; ++i) {
        if (mpData[i].IsEmpty()) return -1;
        if (SameKey(mpData[i], key)) return i;
    }
    for (int i = w.home - 1; i >= w.low; --i) {
        if (mpData[i].IsEmpty()) return -1;
        if (SameKey(mpData[i], key)) return i;
    }
    return FindOutsideWindow(key, w);
}

void OvoNativeHash::Store(int slot, const QeStringC& key, OvoValue* value) {
    OvoHashItem& item = mpData[slot];
    if (!item.IsEmpty()) item.Key.~QeStringC();  // a tombstone's empty text
    ::new (&item.Key) QeStringC(key);
    item.mValue = nullptr;
    Assign(item.mValue, value);
}

bool OvoNativeHash::HashSet(const QeStringC& key, OvoValue* value, Grow grow) {
    for (;;) {
        const Window w = WindowOf(const_cast<QeStringC&>(key).UpdateHashValue());
        OvoHashItem& home = mpData[w.home];
        if (home.IsEmpty()) {
            Store(w.home, key, value);
            return true;
        }
        if (SameKey(home, key)) {
            SetAt(&home, value);
            return true;
        }
        int reusable = home.IsTombstone() ? w.home : -1;
        // One slot of the window: true when the entry was stored there.
        auto probe = [&](int i) {
            OvoHashItem& item = mpData[i];
            if (item.IsEmpty()) {
                Store(i, key, value);
                return true;
            }
            if (item.IsTombstone()) {
                if (reusable < 0) reusable = i;
                return false;
            }
            if (!SameKey(item, key)) return false;
            SetAt(&item, value);
            return true;
        };
        for (int i = w.home + 1; i <= w.high; ++i)
            if (probe(i)) return true;
        for (int i = w.home - 1; i >= w.low; --i)
            if (probe(i)) return true;
        // The window is full: the key may sit past it from an earlier crowded insert.
        const int outside = FindOutsideWindow(key, w);
        if (outside >= 0) {
            SetAt(&mpData[outside], value);
            return true;
        }
        if (reusable >= 0) {
            Store(reusable, key, value);
            return true;
        }
        // Doubling helps only while keys spread over more home slots; keys sharing one hash keep
        // one home slot at every size, so a table already four times its members goes past the
        // window instead of doubling without end.
        const int members = GetCount();
        if (grow == Grow::Allowed && mnTotalSize < 4 * (members + 1) && mnTotalSize < (1 << 29)) {
            if (!Expand()) return false;
            continue;
        }
        const int free = FreeOutsideWindow(w);
        if (free < 0) {
            if (grow == Grow::Never || !Expand()) return false;
            continue;
        }
        ++snOverflowInserts;
        Store(free, key, value);
        return true;
    }
}

bool OvoNativeHash::Expand() {
    OvoNativeHash bigger(mnTotalSize * 2);
    bigger.mpData = AllocSlots(bigger.mnTotalSize);
    if (!bigger.mpData) return false;
    for (int i = 0; i < mnTotalSize; ++i) {
        if (!mpData[i].IsLive()) continue;
        if (!bigger.HashSet(mpData[i].Key, mpData[i].mValue, Grow::Never)) return false;  // bigger drops its copies
    }
    OvoHashItem* oldData = mpData;
    const int oldSize = mnTotalSize;
    mpData = bigger.mpData;
    mnTotalSize = bigger.mnTotalSize;
    bigger.mpData = oldData;
    bigger.mnTotalSize = oldSize;
    return true;  // bigger's destructor releases the old references
}

bool OvoNativeHash::Set(const QeStringC& name, OvoValue* value) {
    if (!value) {
        Unset(name);
        return true;
    }
    if (name.GetLength() == 0) return true;
    if (IsPrototype(name)) {
        SetPrototype(value);
        return true;
    }
    if (IsProto(name)) {
        Set__Proto__(value);
        return true;
    }
    if (!mpData && !FirstAllocation()) return false;
    return HashSet(name, value, Grow::Allowed);
}

bool OvoNativeHash::SetIfNotExists(const QeStringC& name, OvoValue* value) {
    return Lookup(name) ? true : Set(name, value);
}

void OvoNativeHash::Unset(const QeStringC& name) {
    if (name.GetLength() == 0) return;
    const int i = HashFindKey(name);
    if (i >= 0) {
        OvoHashItem& item = mpData[i];
        item.Key = QeStringC();  // the tombstone
        OvoValue* old = item.mValue;
        item.mValue = nullptr;
        if (old) old->Release();
        return;
    }
    if (IsPrototype(name)) UnsetPrototype();
    else if (IsProto(name)) Unset__Proto__();
}

OvoValue* OvoNativeHash::Lookup(const QeStringC& name) const {
    const int i = HashFindKey(name);
    if (i >= 0) return mpData[i].mValue;
    if (IsPrototype(name)) return mpPrototype;
    if (IsProto(name)) return mp__proto__;
    return nullptr;
}

void OvoNativeHash::SetPrototype(OvoValue* value) { Assign(mpPrototype, value); }
void OvoNativeHash::Set__Proto__(OvoValue* value) { Assign(mp__proto__, value); }
void OvoNativeHash::SetAt(OvoHashItem* slot, OvoValue* value) { Assign(slot->mValue, value); }

uint32_t OvoNativeHash::EventBitOf(const char* name) {
    const OvoMemberWord* word = SpriteMembersIndex::in_word_set(name, std::strlen(name));
    if (!word || word->code < 200) return 0;
    static constexpr uint32_t kBits[] = {
        0x100,   // onData
        0x10000, // onDragOut
        0x8000,  // onDragOver
        0x2,     // onEnterFrame
        0x40,    // onKeyDown
        0x80,    // onKeyUp
        0,       // onKillFocus
        0x1,     // onLoad
        0x10,    // onMouseDown
        0x8,     // onMouseMove
        0x20,    // onMouseUp
        0x400,   // onPress
        0x800,   // onRelease
        0x1000,  // onReleaseOutside
        0x4000,  // onRollOut
        0x2000,  // onRollOver
        0,       // onSetFocus
        0x4,     // onUnload
        0x80000, // onMouseWheel
    };
    const int i = word->code - 200;
    return i < int(sizeof(kBits) / sizeof(kBits[0])) ? kBits[i] : 0;
}

void OvoNativeHash::UpdateObjectMethods(const OvoValue* owner, const QeStringC& name, bool removed) {
    if (owner && (owner->getType() == OvoVFT_CharacterInstHandle || owner->getType() == OvoVFT_CIHNone)) return;
    const uint32_t bit = EventBitOf(name.c_str());
    if (!bit) return;
    nEventHandlers = removed ? (nEventHandlers & ~bit) : (nEventHandlers | bit);
}

void OvoNativeHash::RegisterReferences(OvoValue* owner) {
    OvoValue::RegisterReference(owner, &mp__proto__, "__proto__", kOvoSlot_Value);
    OvoValue::RegisterReference(owner, &mpPrototype, "prototype", kOvoSlot_Value);
    if (!mpData) return;
    for (int i = 0; i < mnTotalSize; ++i)
        if (mpData[i].IsLive() && mpData[i].mValue)
            OvoValue::RegisterReference(owner, &mpData[i].mValue, mpData[i].Key.c_str(), kOvoSlot_Value);
}

// The slot array leaves the table before any value is released: a release that runs a
// destructor finds the table already empty.
void OvoNativeHash::FreeSlots() {
    OvoHashItem* data = mpData;
    const int size = mnTotalSize;
    mpData = nullptr;
    if (!data) return;
    for (int i = 0; i < size; ++i) {
        if (data[i].IsEmpty()) continue;
        OvoValue* value = data[i].mValue;
        data[i].Key.~QeStringC();
        if (value) value->Release();
    }
    gpNonGCPoolManager->Deallocate(data, uint32_t(size) * sizeof(OvoHashItem));
}

void OvoNativeHash::DestroyGCPointers() {
    Assign(mp__proto__, nullptr);
    Assign(mpPrototype, nullptr);
    FreeSlots();
    nEventHandlers = 0;
}

void OvoNativeHash::ClearData() { DestroyGCPointers(); }

const OvoHashItem* OvoNativeHash::GetFirstItem() const {
    for (int i = 0; mpData && i < mnTotalSize; ++i)
        if (mpData[i].IsLive()) return &mpData[i];
    return nullptr;
}

const OvoHashItem* OvoNativeHash::GetNextItem(const OvoHashItem* item) const {
    if (!mpData || !item) return nullptr;
    for (const OvoHashItem* p = item + 1; p < mpData + mnTotalSize; ++p)
        if (p->IsLive()) return p;
    return nullptr;
}

int OvoNativeHash::GetCount() const {
    int n = 0;
    for (int i = 0; mpData && i < mnTotalSize; ++i) n += mpData[i].IsLive() ? 1 : 0;
    return n;
}
