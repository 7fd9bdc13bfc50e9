#include "AttribSys/runtime/RefSpec.h"

#include "AttribSys/runtime/Class.h"
#include "AttribSys/runtime/Collection.h"
#include "AttribSys/runtime/Database.h"

namespace Attrib {

namespace Internal {

Collection* FindAndReference(uint64_t classKey, uint64_t collectionKey) {
    if (collectionKey == 0) return nullptr;
    Collection* found = FindCollection(classKey, collectionKey);
    if (found) found->AddRef();
    return found;
}

void ReleaseCached(unaligned_ptr32<Collection>& cache) {
    Collection* cached = cache.get();
    cache = nullptr;
    if (cached) cached->Release();
}

}  // namespace Internal

RefSpec& RefSpec::operator=(const RefSpec& other) {
    // Cleaning first: assigning a value to itself leaves it uncached, keys kept.
    Clean();
    mClassKey = uint64_t(other.mClassKey);
    mCollectionKey = uint64_t(other.mCollectionKey);
    Collection* cached = other.mCollectionPtr.get();
    mCollectionPtr = cached;
    if (cached) cached->AddRef();
    return *this;
}

Class* RefSpec::GetClass() const {
    if (Collection* cached = mCollectionPtr.get()) return cached->GetClassPtr();
    if (mClassKey == 0 || !Database::sThis) return nullptr;
    return Database::sThis->GetClass(mClassKey);
}

Collection* RefSpec::GetCollection() const {
    if (mCollectionKey == 0) return nullptr;
    if (Collection* cached = mCollectionPtr.get()) return cached;
    Class* c = GetClass();
    Collection* found = c ? c->GetCollection(mCollectionKey) : nullptr;
    if (found) {
        found->AddRef();
        mCollectionPtr = found;
    }
    return found;
}

void RefSpec::Clean() { Internal::ReleaseCached(mCollectionPtr); }

}  // namespace Attrib
