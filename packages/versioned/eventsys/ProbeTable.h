#pragma once
// The probing rules shared by every open-addressed table of the engine that keeps, in each home
// slot, the longest distance its keys were pushed (the search length). Lookups probe no further
// than that length; removal moves entries back into the hole instead of leaving tombstones.
//
// The algorithms work on a view of the table that provides:
//   uint32_t Size() const;                       slots
//   uint32_t Home(Key) const;                    home slot of a key
//   bool     IsEmpty(uint32_t) const;
//   Key      KeyAt(uint32_t) const;              key of an occupied slot
//   uint32_t MaxAt(uint32_t) const;              a slot's search length
//   void     SetMaxAt(uint32_t, uint32_t);
//   bool     IsMember(uint32_t slot, uint32_t home) const;  counts towards home's chain
//   void     MoveEntry(uint32_t to, uint32_t from);         `to` takes the entry, `from` empties;
//                                                           search lengths stay with their slots
//   uint32_t Worst() const; void SetWorst(uint32_t);

#include <cstdint>

namespace EventSys::Internal::probe {

template <typename View> uint32_t NextSlot(const View& t, uint32_t i) { return i + 1 == t.Size() ? 0 : i + 1; }

// The slot of `key`, or Size() when absent. `entries` 0 answers without touching the storage.
template <typename View, typename Key> uint32_t FindIndex(const View& t, uint32_t entries, Key key) {
    if (entries == 0) return t.Size();
    uint32_t i = t.Home(key);
    const uint32_t n = t.MaxAt(i);
    for (uint32_t step = 0; step < n; ++step) {
        if (!t.IsEmpty(i) && t.KeyAt(i) == key) break;
        i = NextSlot(t, i);
    }
    return (!t.IsEmpty(i) && t.KeyAt(i) == key) ? i : t.Size();
}

enum class FreeSlot { kFound, kPresent, kTooFar };

// Probes from `home` for a free slot; `steps` gets the distance. `limit` caps the distance (a
// search length field that cannot hold more). The table must have a free slot.
template <typename View, typename Key>
FreeSlot FindFreeSlot(const View& t, Key key, uint32_t home, uint32_t limit, uint32_t& slot, uint32_t& steps) {
    uint32_t i = home;
    uint32_t d = 0;
    while (!t.IsEmpty(i)) {
        if (t.KeyAt(i) == key) return FreeSlot::kPresent;
        if (d == limit) return FreeSlot::kTooFar;
        i = NextSlot(t, i);
        ++d;
    }
    slot = i;
    steps = d;
    return FreeSlot::kFound;
}

// Records that a key of `home` now lies `steps` slots from it.
template <typename View> void NoteDistance(View& t, uint32_t home, uint32_t steps) {
    if (steps > t.MaxAt(home)) t.SetMaxAt(home, steps);
    if (steps > t.Worst()) t.SetWorst(steps);
}

// Fills `hole` from the chain that covers it; answers the slot it emptied, or Size() or more when
// the repair is finished.
template <typename View> uint32_t UpdateSearchLength(View& t, uint32_t home, uint32_t hole) {
    const uint32_t size = t.Size();
    if (home == hole && t.MaxAt(hole) == 0) {
        uint32_t d = t.Worst();
        for (; d > 0; --d) {
            uint32_t candidate = (hole + size - (d % size)) % size;
            if (t.MaxAt(candidate) >= d) {
                home = candidate;
                break;
            }
        }
        if (d == 0) return size;
    }
    const uint32_t count = t.MaxAt(home);
    const uint32_t last = (home + count) % size;
    if (last != hole) t.MoveEntry(hole, last);
    uint32_t newMax = 0;
    for (uint32_t i = count > 0 ? count - 1 : 0; i >= 1; --i) {
        if (t.IsMember((home + i) % size, home)) {
            newMax = i;
            break;
        }
    }
    t.SetMaxAt(home, newMax);
    if (count == t.Worst() && t.MaxAt(hole) < count && newMax < count) {
        const uint32_t old = t.Worst();
        uint32_t worst = 0;
        for (uint32_t s = 0; s < size && worst < old; ++s) {
            if (t.MaxAt(s) > worst) worst = t.MaxAt(s);
        }
        t.SetWorst(worst);
    }
    return last;
}

// After the entry of a key whose home is `home` left slot `hole` empty: moves entries back until
// every chain is whole again.
template <typename View> void RepairAfterRemove(View& t, uint32_t home, uint32_t hole) {
    uint32_t next = UpdateSearchLength(t, home, hole);
    while (next < t.Size()) next = UpdateSearchLength(t, next, next);
}

}  // namespace EventSys::Internal::probe
