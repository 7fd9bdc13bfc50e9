#pragma once
// The game's tricks as the attribute vault holds them: every leaf collection of class
// scoring_trick, numbered in the order the attribute system lists them (so a numbering holds for
// one vault), with a set of tricks per trick type. Built once at application initialisation; the
// database registers itself as the one every TrickScoringSettings lookup uses.

#include <cstdint>
#include <vector>

#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "dizov/QestlAllocator.h"
#include "vykscore/ScorableID.h"
#include "ztcore/HashContainer.h"

namespace Vyk::Score {

class TrickDatabase {
public:
    struct TrickInfo {
        uint32_t mTrickIndex;
        EScorableID mScorableID;
        uint32_t mSubstituteTrickGroup;
    };
    template <typename T> using Vector = std::vector<T, dizov::qestl_allocator<dizov::kMemCategory_Attrib.mCatId, 0, T>>;
    using TrickInfoVector = Vector<TrickInfo>;

    TrickDatabase();           // registers itself as the lookups' database
    virtual ~TrickDatabase();  // unregisters itself
    TrickDatabase(const TrickDatabase&) = delete;
    TrickDatabase& operator=(const TrickDatabase&) = delete;

    void ConstructFromAttribSys();  // lists the trick collections, numbers and groups them
    bool IsConstructed() const { return mIsConstructed; }
    uint32_t GetNumTricksInAttribulator() const { return uint32_t(mTrickScoringKeyList.size()); }
    int32_t FindTrickIndexFromKey(uint64_t key) const;  // -1 when unknown
    uint64_t GetTrickKey(uint32_t trickIndex) const;   // 0 at or past the end
    const TrickInfoVector& GetTrickTypeSet(ETrickType type) const;  // empty for a bad type
    uint32_t GetNumTricksWithBadType() const { return mNumTricksWithBadType; }  // in no set

private:
    struct IndexMapTraits {
        using Key = uint64_t;
        using Slot = zt::SeparateKeyAndDatumContained<uint64_t, uint32_t, 0>;  // key 0 names no collection
        static uint32_t Hash(uint64_t key) { return uint32_t(key) ^ uint32_t(key >> 32); }
    };
    using IndexMap = zt::HashContainer<zt::PreallocatedBufferPolicy<IndexMapTraits::Slot>, IndexMapTraits>;

    void ReserveTrickTypes();
    void CollectTrickData();

    Vector<IndexMapTraits::Slot> mIndexMapSlots;
    IndexMap mTrickIndexMap{nullptr, 0};  // collection key -> trick index, over mIndexMapSlots
    Vector<uint64_t> mTrickScoringKeyList;  // a key's position is its trick index
    TrickInfoVector mTrickTypeSets[eTrickTypeMax];
    uint32_t mNumTricksWithBadType = 0;
    bool mIsConstructed = false;
};

}  // namespace Vyk::Score

template <> const char* dizov::SingletonHolder<Vyk::Score::TrickDatabase>::sName;
