#include "vykscore/ScorableID.h"

#include "ztcore/Assert.h"

namespace Vyk::Score {

const ScorableInfo gScorableInfo[eScorableID_NUM] = {
#define VYK_SCORABLE_RECORD(name, category, type, consumed, base) \
    {eScorableID_##name, eScorableID_##consumed, eScorableID_##base, eScorableIDCategory_##category, eTrickType##type, #name},
    VYK_SCORABLE_IDS(VYK_SCORABLE_RECORD)
#undef VYK_SCORABLE_RECORD
};

bool IsValidScorableID(EScorableID id) { return id >= 0 && id < eScorableID_NUM; }

EScorableIDCategory GetScorableIDCategory(EScorableID id) {
    return IsValidScorableID(id) ? gScorableInfo[id].mCategory : eScorableIDCategory_INVALID;
}

ETrickType GetTrickType(EScorableID id) { return IsValidScorableID(id) ? gScorableInfo[id].mTrickType : eTrickTypeNone; }

bool IsScorableIDATrick(EScorableID id) {
    return IsValidScorableID(id) && gScorableInfo[id].mCategory != eScorableIDCategory_METRIC;
}

const char* GetScorableIDString(EScorableID id) { return IsValidScorableID(id) ? gScorableInfo[id].mName : "INVALID"; }

EScorableID GetBaseScorableID(EScorableID id) {
    if (!IsValidScorableID(id)) return id;
    const EScorableID base = gScorableInfo[id].mBaseScorable;
    return IsValidScorableID(base) ? base : id;
}

EScorableID ScorableIDFromData(int32_t value) {
    return value >= 0 && value < eScorableID_NUM ? static_cast<EScorableID>(value) : eScorableID_INVALID;
}

AnimScorableIDInitializer::AnimScorableIDInitializer(AnimNameToScorableIDHashtable& table) {
    for (int32_t id = 0; id < eScorableID_NUM; ++id) {
        [[maybe_unused]] const bool inserted = table.Insert({Util::FastString<36>(gScorableInfo[id].mName), static_cast<EScorableID>(id)});
        ZT_ASSERT_MSG(inserted, "the scorable name table is too small");
    }
}

namespace {

AnimNameToScorableIDHashtable& Table() {
    struct Storage {
        AnimNameHashTraits::Slot slots[kAnimNameHashtableSlots];
        AnimNameToScorableIDHashtable table{slots, kAnimNameHashtableSlots};
        AnimScorableIDInitializer initializer{table};
    };
    static Storage storage;
    return storage.table;
}

}  // namespace

const AnimNameToScorableIDHashtable& animNameToScorableIDHashtable() { return Table(); }

EScorableID AnimNameToScorableID(const Util::FastString<36>& name) {
    AnimNameToScorableIDHashtable& table = Table();  // its lookups are not const; nothing writes it after
    const auto it = table.Find(name);
    return it == table.End() ? eScorableID_INVALID : it->datum;
}

}  // namespace Vyk::Score
