#include "vykscore/TrickDatabase.h"

#include "platform/os/OSReport.h"
#include "scaffold/AttribSysUtils.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykscore/TrickScoringSettings.h"

template <> const char* dizov::SingletonHolder<Vyk::Score::TrickDatabase>::sName = "Vyk::Score::TheTrickDatabase";

namespace Vyk::Score {

namespace {

// The trick type as data give it, or -1 for a number outside the 14 types.
int32_t TrickTypeOf(const Attrib::Gen::scoring_trick& trick) {
    const int32_t type = trick.TrickType();
    return type >= 0 && type < eTrickTypeMax ? type : -1;
}

}  // namespace

TrickDatabase::TrickDatabase() { TrickScoringSettings::sTrickDatabase = this; }

TrickDatabase::~TrickDatabase() {
    if (TrickScoringSettings::sTrickDatabase == this) TrickScoringSettings::sTrickDatabase = nullptr;
}

void TrickDatabase::ConstructFromAttribSys() {
    AttribSysUtils::KeyVector leaves;
    AttribSysUtils::GetLeafCollections(Attrib::Gen::scoring_trick::kClassKey, leaves);
    mTrickScoringKeyList.assign(leaves.begin(), leaves.end());
    ReserveTrickTypes();
    CollectTrickData();
    mIsConstructed = true;
}

void TrickDatabase::ReserveTrickTypes() {
    uint32_t counts[eTrickTypeMax] = {};
    for (uint64_t key : mTrickScoringKeyList) {
        const Attrib::Gen::scoring_trick trick(key, 0);
        const int32_t type = TrickTypeOf(trick);
        if (type >= 0) ++counts[type];
    }
    for (int32_t type = 0; type < eTrickTypeMax; ++type) {
        mTrickTypeSets[type].clear();
        mTrickTypeSets[type].reserve(counts[type]);
    }
}

void TrickDatabase::CollectTrickData() {
    // Twice the keys and one more, so the map never fills and its probes stay short.
    mIndexMapSlots.assign(mTrickScoringKeyList.size() * 2 + 1, IndexMapTraits::Slot{});
    mTrickIndexMap = IndexMap(mIndexMapSlots.data(), uint32_t(mIndexMapSlots.size()));
    mNumTricksWithBadType = 0;
    for (uint32_t i = 0; i < mTrickScoringKeyList.size(); ++i) {
        const uint64_t key = mTrickScoringKeyList[i];
        mTrickIndexMap.Insert({key, i});
        const Attrib::Gen::scoring_trick trick(key, 0);
        const int32_t type = TrickTypeOf(trick);
        if (type < 0) {
            ++mNumTricksWithBadType;
            OSReport("TrickDatabase: trick %u has trick type %d, outside 0-13; it joins no type set\n", i,
                     int32_t(trick.TrickType()));
            continue;
        }
        mTrickTypeSets[type].push_back({i, ScorableIDFromData(trick.ScorableID()), trick.SubstituteTrickGroup()});
    }
}

int32_t TrickDatabase::FindTrickIndexFromKey(uint64_t key) const {
    IndexMap& map = const_cast<IndexMap&>(mTrickIndexMap);  // the container's lookups are not const
    const auto it = map.Find(key);
    return it == map.End() ? -1 : int32_t(it->datum);
}

uint64_t TrickDatabase::GetTrickKey(uint32_t trickIndex) const {
    return trickIndex < mTrickScoringKeyList.size() ? mTrickScoringKeyList[trickIndex] : 0;
}

const TrickDatabase::TrickInfoVector& TrickDatabase::GetTrickTypeSet(ETrickType type) const {
    static const TrickInfoVector kEmpty;
    return type >= 0 && type < eTrickTypeMax ? mTrickTypeSets[type] : kEmpty;
}

}  // namespace Vyk::Score
