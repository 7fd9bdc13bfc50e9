#include "ztcore/PooledString.h"

#include <cstring>
#include <new>

#include "TwMalloc/ICoreAllocator.h"
#include "thread/SpinLock.h"
#include "ztcore/StringHash.h"

namespace Util {

namespace {

// Zero-initialised before any constructor runs and never destroyed, so static PooledStrings may
// be built and dropped in any order at start-up and exit.
StringPool gPool;

// Records come from the default allocator until the memory categories exist; they will come
// from the container-library category then.
Qe::Allocator::ICoreAllocator* RecordAllocator() { return Qe::Allocator::ICoreAllocator::GetDefaultAllocator(); }

size_t RecordSize(uint32_t length) { return sizeof(SharedString) + size_t(length) + 1; }

SharedString* NewRecord(const char* text, uint32_t length, uint32_t hash) {
    Qe::Allocator::ICoreAllocator* allocator = RecordAllocator();
    void* block = allocator->Alloc(RecordSize(length), "PooledString", Qe::Allocator::MEM_TEMP,
                                           alignof(SharedString));
    if (block == nullptr) return nullptr;
    char* copy = static_cast<char*>(block) + sizeof(SharedString);
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    auto* record = new (block) SharedString;
    record->mRefCount.SetValue(0);
    record->mString = copy;
    record->mLength = length;
    record->mHash = hash;
    record->mpNextInBucket = nullptr;
    record->mpAllocator = allocator;
    return record;
}

void DeleteRecord(SharedString* record) {
    const size_t size = RecordSize(record->mLength);
    Qe::Allocator::ICoreAllocator* allocator = record->mpAllocator;
    record->~SharedString();
    allocator->Free(record, size);
}

// Must run under the pool lock.
SharedString* FindOrMake(const char* text, uint32_t length) {
    const uint32_t hash = stringhash32(text, length);
    SharedString* record = gPool.Find(text, length, hash);
    if (record == nullptr) {
        record = NewRecord(text, length, hash);
        if (record != nullptr) gPool.Insert(record);
    }
    return record;
}

class PoolLock {
public:
    PoolLock() { PooledString::GetLock().Lock(); }
    ~PoolLock() { PooledString::GetLock().Unlock(); }
    PoolLock(const PoolLock&) = delete;
    PoolLock& operator=(const PoolLock&) = delete;
};

}  // namespace

SharedString* StringPool::Find(const char* text, uint32_t length, uint32_t hash) const {
    for (SharedString* r = mBuckets[hash % kBucketCount]; r != nullptr; r = r->mpNextInBucket) {
        if (r->mHash == hash && r->mLength == length && std::memcmp(r->mString, text, length) == 0) return r;
    }
    return nullptr;
}

void StringPool::Insert(SharedString* record) {
    SharedString*& head = mBuckets[record->mHash % kBucketCount];
    record->mpNextInBucket = head;
    head = record;
    ++mCount;
}

bool StringPool::Remove(SharedString* record) {
    for (SharedString** link = &mBuckets[record->mHash % kBucketCount]; *link != nullptr;
         link = &(*link)->mpNextInBucket) {
        if (*link == record) {
            *link = record->mpNextInBucket;
            record->mpNextInBucket = nullptr;
            --mCount;
            return true;
        }
    }
    return false;
}

PooledString::PooledString(const char* text)
    : mString(text != nullptr ? Acquire(text, static_cast<uint32_t>(std::strlen(text))) : nullptr) {}

PooledString::PooledString(const char* text, uint32_t length)
    : mString(text != nullptr ? Acquire(text, length) : nullptr) {}

PooledString::PooledString(const PooledString& other) : mString(other.mString) {
    if (mString != nullptr) mString->mRefCount.Increment();
}

PooledString& PooledString::operator=(const PooledString& other) {
    if (mString == other.mString) return *this;
    if (other.mString != nullptr) other.mString->mRefCount.Increment();
    Release(mString);
    mString = other.mString;
    return *this;
}

PooledString::~PooledString() { Release(mString); }

bool PooledString::operator<(const PooledString& o) const {
    if (GetHash() != o.GetHash()) return GetHash() < o.GetHash();
    if (mString == o.mString) return false;
    return std::strcmp(c_str(), o.c_str()) < 0;
}

SharedString* PooledString::GetString(const char* text, uint32_t length) {
    if (text == nullptr || length == 0) return nullptr;
    PoolLock lock;
    return FindOrMake(text, length);
}

bool PooledString::RmvString(SharedString* record) {
    PoolLock lock;
    return gPool.Remove(record);
}

const StringPool& PooledString::GetStrings() { return gPool; }

Qe::Thread::SpinLock& PooledString::GetLock() {
    static Qe::Thread::SpinLock sLock;
    return sLock;
}

// The reference is taken under the pool lock, so a record found in the pool cannot be freed by
// a last release racing with this lookup.
SharedString* PooledString::Acquire(const char* text, uint32_t length) {
    if (length == 0) return nullptr;
    PoolLock lock;
    SharedString* record = FindOrMake(text, length);
    if (record != nullptr) record->mRefCount.Increment();
    return record;
}

// Dropping the last reference happens under the pool lock for the same reason.
void PooledString::Release(SharedString* record) {
    if (record == nullptr) return;
    bool last;
    {
        PoolLock lock;
        last = record->mRefCount.Decrement() == 0;
        if (last) gPool.Remove(record);
    }
    if (last) DeleteRecord(record);
}

}  // namespace Util
