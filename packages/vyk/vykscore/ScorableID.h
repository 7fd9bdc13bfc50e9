#pragma once
// The fixed vocabulary of everything scoring recognises: 253 scorable ids, each with a constant
// record (category, trick type, name, variant chain), the lookup from an animation's trick name
// to its id, and the enumerations the trick data use.

#include <cstdint>

#include "vykscore/ScorableIDList.h"
#include "ztcore/HashContainer.h"
#include "ztcore/FastString.h"

namespace Vyk::Score {

enum EScorableID : int32_t {
    eScorableID_INVALID = -1,
#define VYK_SCORABLE_ENUMERATOR(name, category, type, consumed, base) eScorableID_##name,
    VYK_SCORABLE_IDS(VYK_SCORABLE_ENUMERATOR)
#undef VYK_SCORABLE_ENUMERATOR
    eScorableID_NUM
};
static_assert(eScorableID_NUM == 253 && eScorableID_air_metric == 237 && eScorableID_bunnyhop == 252);

enum EScorableIDCategory : int32_t {
    eScorableIDCategory_INVALID = -1,
    eScorableIDCategory_GROUND = 0,
    eScorableIDCategory_GRINDS = 1,
    eScorableIDCategory_GRABS = 2,
    eScorableIDCategory_FLIPS = 3,
    eScorableIDCategory_AIR = 4,
    eScorableIDCategory_METRIC = 5,
    eScorableIDCategory_HANDPLANT = 6,
    eScorableIDCategory_NOCOMPLY = 7,  // carried by no record
    eScorableIDCategory_HIPPYJUMP = 8,  // carried by no record
    eScorableIDCategory_NUM = 9
};

enum ETrickType : int32_t {
    eTrickTypeNone = 0,
    eTrickTypeAir = 1,
    eTrickTypeFlip = 2,
    eTrickTypeFingerFlip = 3,
    eTrickTypeGrab = 4,
    eTrickTypeGrind = 5,
    eTrickTypeHandplant = 6,
    eTrickTypeNoComply = 7,
    eTrickTypeManual = 8,
    eTrickTypeSlide = 9,
    eTrickTypeHippyJump = 10,
    eTrickTypeRevert = 11,
    eTrickTypeBoneless = 12,
    eTrickTypeFootplant = 13,
    eTrickTypeMax = 14
};

enum ETrickDifficulty : int32_t {
    eTrickDifficultyBasic = 0,
    eTrickDifficultyMedium = 1,
    eTrickDifficultyHard = 2,
    eTrickDifficultyNone = 3
};

enum ETrickMetricType : int32_t {
    eTrickMetricTypeNone = 0,
    eTrickMetricTypeDistanceAccumulated = 1,
    eTrickMetricTypeDistanceOverall = 2,
    eTrickMetricTypeHeight = 3,
    eTrickMetricTypeStepUp = 4,
    eTrickMetricTypeBoardRoll = 5,
    eTrickMetricTypePlayerYaw = 6,
    eTrickMetricTypePlayerPitch = 7,
    eTrickMetricTypeTime = 8,
    eTrickMetricTypeMax = 9
};

struct ScorableInfo {
    EScorableID mTrick;          // the record's own id, equal to its index
    EScorableID mTrickConsumed;  // the variant this one replaces in the same air
    EScorableID mBaseScorable;   // base trick of its variant family
    EScorableIDCategory mCategory;
    ETrickType mTrickType;
    const char* mName;  // lower case; also the key of the trick's attribute collection
};

extern const ScorableInfo gScorableInfo[eScorableID_NUM];

bool IsValidScorableID(EScorableID id);                    // 0 <= id < 253
EScorableIDCategory GetScorableIDCategory(EScorableID id);  // INVALID for a bad id
ETrickType GetTrickType(EScorableID id);                    // None for a bad id
bool IsScorableIDATrick(EScorableID id);                    // valid and not a metric
const char* GetScorableIDString(EScorableID id);            // "INVALID" for a bad id
EScorableID GetBaseScorableID(EScorableID id);              // the family's base, else id itself
EScorableID AnimNameToScorableID(const Util::FastString<36>& name);  // INVALID when unknown
// A number read from data as an id: anything outside -1..252 reads as INVALID.
EScorableID ScorableIDFromData(int32_t value);

// Names the ground collector gives the tricks it makes itself.
inline constexpr Util::FastString<36> kFSPowerslideAnimName{"fspowerslide"};
inline constexpr Util::FastString<36> kBSPowerslideAnimName{"bspowerslide"};
inline constexpr Util::FastString<36> kNoseManualAnimName{"nosemanual"};
inline constexpr Util::FastString<36> kTailManualAnimName{"tailmanual"};
inline constexpr Util::FastString<36> kFSRevertAnimName{"fsrevert"};
inline constexpr Util::FastString<36> kBSRevertAnimName{"bsrevert"};

// The name-to-id map: an open-addressing table over a fixed array. The container always keeps
// one slot empty, so the array has room beyond the 253 names.
struct AnimNameHashTraits {
    using Key = Util::FastString<36>;
    struct Slot {
        static constexpr Key kEmptyKey{};  // the empty name never names a trick
        Key key;
        EScorableID datum = eScorableID_INVALID;
        bool IsEmpty() const { return key == kEmptyKey; }
        void MakeEmpty() {
            key = kEmptyKey;
            datum = eScorableID_INVALID;
        }
    };
    static uint32_t Hash(const Key& key) { return key.GetHash(); }
};
using AnimNameToScorableIDHashtable =
    zt::HashContainer<zt::PreallocatedBufferPolicy<AnimNameHashTraits::Slot>, AnimNameHashTraits>;
inline constexpr uint32_t kAnimNameHashtableSlots = 509;

// Fills a table with every id under its name. The table is built on first use, so no order of
// static initialisation matters, and is constant afterwards.
struct AnimScorableIDInitializer {
    explicit AnimScorableIDInitializer(AnimNameToScorableIDHashtable& table);
};

const AnimNameToScorableIDHashtable& animNameToScorableIDHashtable();

}  // namespace Vyk::Score
