#pragma once
// Interned, reference-counted strings. Equal texts share one SharedString record, found in a
// global pool by the text's stringhash32 and then by the text itself, so two different texts
// whose hashes collide stay two strings.

#include <cstdint>

#include "thread/AtomicInt.h"

namespace Qe::Thread {
class SpinLock;
}
namespace Qe::Allocator {
class ICoreAllocator;
}

namespace Util {

// One allocation: the record, then the text and its NUL.
struct SharedString {
    Qe::Thread::AtomicInt32 mRefCount;  // number of PooledStrings here; interrupts disabled
    const char* mString;                // the interned copy, NUL-terminated
    uint32_t mLength;                   // without the NUL
    uint32_t mHash;                     // stringhash32 of the text
    SharedString* mpNextInBucket;       // pool chain; the pool's spin lock
    Qe::Allocator::ICoreAllocator* mpAllocator;  // where the record goes back to
};

// The pool: a fixed table of buckets chained through the records, so it never allocates.
// Only touched under PooledString::GetLock().
class StringPool {
public:
    static constexpr uint32_t kBucketCount = 2048;

    SharedString* Find(const char* text, uint32_t length, uint32_t hash) const;
    void Insert(SharedString* record);
    bool Remove(SharedString* record);  // false when the record is not pooled
    uint32_t Size() const { return mCount; }

private:
    SharedString* mBuckets[kBucketCount];  // zero in static storage
    uint32_t mCount;
};

class PooledString {
public:
    PooledString() : mString(nullptr) {}
    PooledString(const char* text);                   // a null or empty text is the empty string
    PooledString(const char* text, uint32_t length);  // the first `length` characters
    PooledString(const PooledString& other);
    PooledString& operator=(const PooledString& other);
    ~PooledString();

    const char* c_str() const { return mString ? mString->mString : ""; }
    uint32_t GetLength() const { return mString ? mString->mLength : 0; }
    uint32_t GetHash() const { return mString ? mString->mHash : 0; }  // the empty string: 0
    bool IsEmpty() const { return mString == nullptr; }

    // Equal texts share a record, so equality is identity.
    bool operator==(const PooledString& o) const { return mString == o.mString; }
    bool operator!=(const PooledString& o) const { return mString != o.mString; }
    // Keyed maps order by hash, unsigned ascending; texts of equal hash by their characters.
    bool operator<(const PooledString& o) const;

    // The record of a text, created when absent, without taking a reference (null for length 0
    // or when no memory is left). Until a PooledString refers to it the record stays pooled.
    static SharedString* GetString(const char* text, uint32_t length);
    static bool RmvString(SharedString* record);  // takes the record out of the pool
    static const StringPool& GetStrings();
    static Qe::Thread::SpinLock& GetLock();

private:
    static SharedString* Acquire(const char* text, uint32_t length);  // found or made, referenced
    static void Release(SharedString* record);

    SharedString* mString;  // null: the empty string
};

}  // namespace Util
