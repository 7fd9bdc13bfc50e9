#pragma once
// Values that name another collection and cache it, holding one reference while cached. Both lie
// in loaded data as the vault has them: big-endian keys and a 32-bit console address. Their fields
// are held as bytes (alignment 1): records that carry one come in arrays whose element size the
// data gives (36 and 44 bytes among them), so a reference may lie off an 8-byte boundary.

#include <cstdint>

#include "ztcore/Endian.h"
#include "ztcore/Ptr32.h"
#include "ztcore/Unaligned.h"

namespace Attrib {

class Class;
class Collection;

namespace Internal {
// The collection of (class, collection), with a reference taken for the cache; null when missing.
Collection* FindAndReference(uint64_t classKey, uint64_t collectionKey);
void ReleaseCached(unaligned_ptr32<Collection>& cache);
}  // namespace Internal

class RefSpec {
public:
    RefSpec() = default;
    RefSpec(uint64_t classKey, uint64_t collectionKey) : mClassKey(classKey), mCollectionKey(collectionKey) {}
    RefSpec(const RefSpec& other) { *this = other; }
    RefSpec& operator=(const RefSpec& other);  // copies the cache with a reference of its own

    Class* GetClass() const;
    // The cached collection, or the one the keys name (cached, with a reference); a miss is not
    // cached. A value with both keys 0 is never written, so the default data area can be read.
    Collection* GetCollection() const;
    void Clean();  // drops the cache and its reference
    uint64_t GetClassKey() const { return mClassKey; }
    uint64_t GetCollectionKey() const { return mCollectionKey; }
    Collection* CachedCollection() const { return mCollectionPtr.get(); }

    unaligned_be<uint64_t> mClassKey{0};
    unaligned_be<uint64_t> mCollectionKey{0};
    mutable unaligned_ptr32<Collection> mCollectionPtr{};
    unaligned_be<uint32_t> mPad{0};
};
static_assert(sizeof(RefSpec) == 24 && alignof(RefSpec) == 1);

// A reference to a collection of one fixed class, given as the halves of its key (the hash of the
// class name is carried for the tools).
template <uint32_t ClassKeyHigh, uint32_t ClassKeyLow, uint32_t ClassNameHash> class TemplateClassRefSpec {
public:
    static constexpr uint64_t kClassKey = (uint64_t(ClassKeyHigh) << 32) | ClassKeyLow;
    static constexpr uint32_t kClassNameHash = ClassNameHash;

    TemplateClassRefSpec() = default;
    explicit TemplateClassRefSpec(uint64_t collectionKey) : mCollectionKey(collectionKey) {}
    TemplateClassRefSpec(const TemplateClassRefSpec&) = delete;
    TemplateClassRefSpec& operator=(const TemplateClassRefSpec&) = delete;
    ~TemplateClassRefSpec() { Clean(); }

    void Clean() { Internal::ReleaseCached(mCollectionPtr); }
    // Only a found collection is cached, so a missing one is looked up again next time and a
    // value in the default data area is never written.
    Collection* GetCollection() const {
        if (mCollectionPtr) return mCollectionPtr.get();
        Collection* found = Internal::FindAndReference(kClassKey, mCollectionKey);
        if (found) mCollectionPtr = found;
        return found;
    }
    uint64_t GetCollectionKey() const { return mCollectionKey; }
    Collection* CachedCollection() const { return mCollectionPtr.get(); }

    unaligned_be<uint64_t> mCollectionKey{0};
    mutable unaligned_ptr32<Collection> mCollectionPtr{};
    unaligned_be<uint32_t> mPad{0};
};

}  // namespace Attrib
