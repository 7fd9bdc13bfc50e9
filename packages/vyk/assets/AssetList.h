#pragma once
// What a loaded arena or streamed collection holds, for the threads that receive its
// announcement: lists of asset records walked by type, and the registry's texture record.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assman/Asset.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/QestlAllocator.h"
#include "thread/AtomicInt.h"
#include "ztcore/Ptr32.h"

namespace zt::core::arena {
struct Arena;
}
namespace renderengine {
class Texture;  // the render device's texture object, which lives in an arena
}

using tAssetListVector =
    std::vector<assman::cAsset*, dizov::qestl_allocator<dizov::kMemCategory_Asset.mCatId, 0, assman::cAsset*>>;

// Deleting a list leaves the assets it points to alone.
class cAssetList : public tAssetListVector {
public:
    class cTypeIterator {
    public:
        cTypeIterator(cAssetList* list, assman::cAssetType type) : mType(type), mList(list) { Start(type); }
        // Each returns the asset now under the iterator. With kInvalidAssetType every asset is
        // visited; otherwise only those of the iterator's own type.
        assman::cAsset* Start(assman::cAssetType type) {
            mIt = 0;
            return Skip(type);
        }
        assman::cAsset* Next(assman::cAssetType type) {
            if (mIt < mList->size()) ++mIt;
            return Skip(type);
        }
        assman::cAsset* Asset() const { return mIt < mList->size() ? (*mList)[mIt] : nullptr; }

        assman::cAssetType mType;
        size_t mIt = 0;
        cAssetList* mList;

    private:
        assman::cAsset* Skip(assman::cAssetType type) {
            if (type != assman::kInvalidAssetType)
                while (mIt < mList->size() && (!(*mList)[mIt] || (*mList)[mIt]->mAssetType != mType)) ++mIt;
            return Asset();
        }
    };

    explicit cAssetList(uint32_t count) { reserve(count); }
    cTypeIterator Begin(assman::cAssetType type) { return cTypeIterator(this, type); }
};

// The records an arena registered, and the arena itself.
class cArena : public cAssetList {
public:
    cArena(zt::core::arena::Arena* arena, uint32_t count) : cAssetList(count), mRwArena(arena) {}
    zt::core::arena::Arena* mRwArena;
};

// The assets a streamed collection created and the total length of its records.
class cCollection : public cAssetList {
public:
    explicit cCollection(uint32_t count) : cAssetList(count), mSize(0) {}
    Qe::Thread::AtomicInt32 mSize;
};

// What the registry holds for a texture. The texture lies in an arena (console memory), and the
// level loader copies this slot into a material's 32-bit texture slot, hence a 32-bit pointer.
struct tGameTextureAsset {
    zt::core::ptr32<renderengine::Texture> mTexture{nullptr};  // the slot alone does not start null
    uint32_t mMassiveAssetId = 0;
};
