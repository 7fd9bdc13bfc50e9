#pragma once
// A skater's intents of one step: named float values ("Turn" 0.4, "Trick" beside "kickflip") that
// the input listener writes and the graphs read. A fixed hash map of 64 entries in 65 buckets with
// no overflow storage; the first Insert of a name in a step wins, the subscript replaces.

#include <cstdint>

#include "ztcore/FastString.h"

namespace Vyk {

class Intents {
public:
    using Name = Util::FastString<36>;
    static constexpr uint32_t kCapacity = 64;
    static constexpr uint32_t kBuckets = 65;

    Intents() { Clear(); }
    Intents(const Intents& o) = default;
    Intents& operator=(const Intents& o) = default;

    // Adds the pair when the name is absent; a present name keeps its value. False when the name
    // is absent and the set is full (the first refusal is reported).
    bool Insert(const Name& name, float value);
    bool HasIntent(const Name& name) const { return Find(name) != nullptr; }
    // Writes the value and answers true when present; the output is untouched otherwise.
    bool HasIntent(const Name& name, float& out) const;
    // The value of the name, added as 0 when absent; when the set is full, a scratch value that
    // no lookup sees.
    float& operator[](const Name& name);

    // Erases the name; the others keep their insertion order. False when it was absent.
    bool Remove(const Name& name);
    void Clear();
    uint32_t Size() const { return mCount; }
    // The entry at position i in insertion order (i < Size()).
    const Name& GetName(uint32_t i) const { return mEntries[i].name; }
    float GetValue(uint32_t i) const { return mEntries[i].value; }

private:
    static constexpr uint8_t kNone = 0xFF;
    struct Entry {
        Name name;
        float value;
        uint8_t next;
    };

    const Entry* Find(const Name& name) const;
    Entry* Add(const Name& name, float value);

    Entry mEntries[kCapacity];
    uint8_t mBuckets[kBuckets];
    uint32_t mCount = 0;
    float mScratch = 0.0f;
};

}  // namespace Vyk
