#pragma once
// An open-addressing hash map over an array the caller provides: linear probing from the key's
// home slot, backward-shift deletion (no tombstones), never allocates. At least one slot always
// stays empty so that every probe ends; an insert that would take the last one is refused.

#include <cstdint>

#include "ztcore/ZtHash.h"

namespace zt {

// A slot: the key and its datum. An empty slot holds EmptyKey and a default datum.
template <typename Key, typename Datum, Key EmptyKey> struct SeparateKeyAndDatumContained {
    Key key = EmptyKey;
    Datum datum{};

    static constexpr Key kEmptyKey = EmptyKey;
    bool IsEmpty() const { return key == EmptyKey; }
    void MakeEmpty() {
        key = EmptyKey;
        datum = Datum{};
    }
};

// 32-bit keys (arena ids), 0xFFFFFFFF marking an empty slot, homed by FNV-1 of the key.
template <typename Datum> struct UInt32KeyHashTraits {
    using Key = uint32_t;
    using Slot = SeparateKeyAndDatumContained<uint32_t, Datum, 0xFFFFFFFFu>;
    static uint32_t Hash(uint32_t key) { return ZtHash32UInt32(key, ZTHASH32_INIT); }
};

template <typename Slot> struct PreallocatedBufferPolicy {
    struct BufferPolicyDetails {
        BufferPolicyDetails(Slot* array, uint32_t slots) : contents(array), capacity(slots) {
            for (uint32_t i = 0; i < capacity; ++i) contents[i].MakeEmpty();
        }
        Slot* contents;     // the caller's array
        uint32_t capacity;  // number of slots
    };
};

template <typename BufferPolicy, typename Traits> class HashContainer : public BufferPolicy::BufferPolicyDetails {
    using Base = typename BufferPolicy::BufferPolicyDetails;

public:
    using Key = typename Traits::Key;
    using Slot = typename Traits::Slot;
    using iterator = Slot*;

    // A slot number that steps forward, wrapping from the last slot to 0.
    struct Index {
        uint32_t slot;
        uint32_t capacity;
        Index& operator++() {
            slot = slot + 1 == capacity ? 0 : slot + 1;
            return *this;
        }
    };

    HashContainer(Slot* array, uint32_t capacity) : Base(array, capacity) {}

    void Clear() {
        for (uint32_t i = 0; i < this->capacity; ++i) this->contents[i].MakeEmpty();
        size = 0;
    }

    // Writes the slot under its key, replacing the datum when the key is already present. False
    // (and nothing written) for the empty key or when no empty slot would remain.
    bool Insert(const Slot& value) {
        if (value.key == Slot::kEmptyKey || this->capacity == 0) return false;
        Slot& slot = this->contents[FindIndexForKey(value.key).slot];
        if (slot.IsEmpty()) {
            if (size + 1 >= this->capacity) return false;
            ++size;
        }
        slot = value;
        return true;
    }

    iterator Find(Key key) {
        if (key == Slot::kEmptyKey || this->capacity == 0) return End();
        Slot& slot = this->contents[FindIndexForKey(key).slot];
        return slot.IsEmpty() ? End() : &slot;
    }
    iterator End() { return this->contents + this->capacity; }
    void Erase(iterator it) {
        if (it != End() && !it->IsEmpty()) Remove(Index{uint32_t(it - this->contents), this->capacity});
    }

    uint32_t size = 0;  // occupied slots

private:
    Index Home(Key key) const { return Index{Traits::Hash(key) % this->capacity, this->capacity}; }

    // The key's slot, or the empty slot that ends its probe sequence.
    Index FindIndexForKey(Key key) const {
        Index i = Home(key);
        while (!this->contents[i.slot].IsEmpty() && this->contents[i.slot].key != key) ++i;
        return i;
    }

    static bool IsInRange(uint32_t x, uint32_t from, uint32_t to) {
        return from <= to ? (from <= x && x <= to) : (x >= from || x <= to);
    }

    // Pulls back every later entry of the run whose probe would otherwise cross the new hole.
    void Remove(Index i) {
        Index j = i;
        for (++j; j.slot != i.slot && !this->contents[j.slot].IsEmpty(); ++j) {
            Index afterHole = i;
            ++afterHole;
            if (!IsInRange(Home(this->contents[j.slot].key).slot, afterHole.slot, j.slot)) {
                this->contents[i.slot] = this->contents[j.slot];
                i = j;
            }
        }
        this->contents[i.slot].MakeEmpty();
        --size;
    }
};

}  // namespace zt
