#include "entitytypes/Intents.h"

#include "scaffold/BoundedList.h"

namespace Vyk {

namespace {
bool sReportedFull = false;
}

void Intents::Clear() {
    mCount = 0;
    for (uint8_t& b : mBuckets) b = kNone;
}

const Intents::Entry* Intents::Find(const Name& name) const {
    for (uint8_t i = mBuckets[name.GetHash() % kBuckets]; i != kNone; i = mEntries[i].next) {
        if (mEntries[i].name == name) return &mEntries[i];
    }
    return nullptr;
}

Intents::Entry* Intents::Add(const Name& name, float value) {
    if (mCount >= kCapacity) {
        if (!sReportedFull) {
            sReportedFull = true;
            ReportBoundedListFull("Vyk::Intents", kCapacity);
        }
        return nullptr;
    }
    const uint32_t bucket = name.GetHash() % kBuckets;
    Entry& e = mEntries[mCount];
    e.name = name;
    e.value = value;
    e.next = mBuckets[bucket];
    mBuckets[bucket] = static_cast<uint8_t>(mCount);
    ++mCount;
    return &e;
}

bool Intents::Remove(const Name& name) {
    const Entry* e = Find(name);
    if (!e) return false;
    for (uint32_t i = uint32_t(e - mEntries) + 1; i < mCount; ++i) mEntries[i - 1] = mEntries[i];
    --mCount;
    // The chains point at positions, which moved: build them again, as the adds did.
    for (uint8_t& b : mBuckets) b = kNone;
    for (uint32_t i = 0; i < mCount; ++i) {
        const uint32_t bucket = mEntries[i].name.GetHash() % kBuckets;
        mEntries[i].next = mBuckets[bucket];
        mBuckets[bucket] = static_cast<uint8_t>(i);
    }
    return true;
}

bool Intents::Insert(const Name& name, float value) {
    if (Find(name)) return true;
    return Add(name, value) != nullptr;
}

bool Intents::HasIntent(const Name& name, float& out) const {
    const Entry* e = Find(name);
    if (!e) return false;
    out = e->value;
    return true;
}

float& Intents::operator[](const Name& name) {
    if (Entry* e = const_cast<Entry*>(Find(name))) return e->value;
    if (Entry* e = Add(name, 0.0f)) return e->value;
    mScratch = 0.0f;
    return mScratch;
}

}  // namespace Vyk
