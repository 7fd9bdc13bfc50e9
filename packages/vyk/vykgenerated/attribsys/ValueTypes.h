#pragma once
// The game's attribute value records as they lie in layouts and data blocks: big-endian, 32-bit
// string pointers (console addresses), references as Attrib::RefSpec. Read them through
// Attrib::Attribute::Get; a missing value reads as zeros.

#include <cstddef>
#include <cstdint>

#include "AttribSys/runtime/Key.h"
#include "AttribSys/runtime/RefSpec.h"
#include "vykgenerated/attribsys/AttribEnums.h"
#include "ztcore/Endian.h"
#include "ztcore/Ptr32.h"
#include "ztcore/StringHash.h"

namespace Attrib::Gen {

// Fixed-class references: the class key's halves and the 32-bit hash of the class name.
template <uint64_t ClassKey, uint32_t NameHash>
using FixedClassRefSpec = TemplateClassRefSpec<uint32_t(ClassKey >> 32), uint32_t(ClassKey), NameHash>;

struct ClassRefSpec_presentation_sprites
    : FixedClassRefSpec<StringToKey("presentation_sprites"), stringhash32("presentation_sprites")> {};
struct ClassRefSpec_presentation_spriteflocks
    : FixedClassRefSpec<StringToKey("presentation_spriteflocks"), stringhash32("presentation_spriteflocks")> {};
struct ClassRefSpec_presentation_sprites_challenges
    : FixedClassRefSpec<StringToKey("presentation_sprites_challenges"),
                        stringhash32("presentation_sprites_challenges")> {};
static_assert(sizeof(ClassRefSpec_presentation_sprites) == 16);

}  // namespace Attrib::Gen

namespace ChallengeRuntime {

// A challenge handler's Lua chunk: byte count and the console address of the bytes.
struct tLuaBlob {
    be<uint32_t> Size;
    ptr32<const char> Data;
};
static_assert(sizeof(tLuaBlob) == 8);

}  // namespace ChallengeRuntime

namespace Vyk::BE {

struct tGenericUnlockItem {
    be<eUNLOCK_CATEGORY> eType;
    ptr32<const char> szItemName;
    ptr32<const char> szUnlockHALID;
    ptr32<const char> szUnlockHALIDArguments;
    Attrib::RefSpec movableobjectsinstance;
    uint8_t bSponsor;
    uint8_t mPad[7];
};
static_assert(sizeof(tGenericUnlockItem) == 48 && offsetof(tGenericUnlockItem, movableobjectsinstance) == 16 &&
              offsetof(tGenericUnlockItem, bSponsor) == 40);

struct tOwnTheLotRequirements {
    be<eStatistic> mStat;
    be<int32_t> mThreshold;
    ptr32<const char> HALString;
    ptr32<const char> HALStringArguments;
};
static_assert(sizeof(tOwnTheLotRequirements) == 16);

struct tHallOfMeatRequirements {
    be<eHOMStatistic> mStat;
    be<int32_t> mThreshold;
    ptr32<const char> HALString;
    ptr32<const char> HALStringArguments;
};
static_assert(sizeof(tHallOfMeatRequirements) == 16);

}  // namespace Vyk::BE

namespace Vyk::Challenge {

struct tCompetitorDefinition { Attrib::RefSpec Competitor; };
struct tContestRoundDefinition { Attrib::RefSpec ContestRound; };
struct tOneUpObjectSelectorDefinition { Attrib::RefSpec ObjectSelector; };
struct tRaceBranchDefinition { Attrib::RefSpec RaceBranch; };
struct tRaceGateDefinition { Attrib::RefSpec RaceGate; };
struct tRaceGroupDefinition { Attrib::RefSpec RaceGroup; };
struct tRaceHeatDefinition { Attrib::RefSpec RaceHeat; };
struct tRaceLegDefinition { Attrib::RefSpec RaceLeg; };
struct tRaceMusicPaceDefinition { Attrib::RefSpec RaceMusicPace; };
static_assert(sizeof(tRaceLegDefinition) == 24);

// The next two are 36 and 44 bytes in data, so every other element of an array of them lies off
// an 8-byte boundary: their words are held as bytes like the reference's. Their words are copied
// as they are: nothing reads them.
struct tGlobalSpawnCharacterInfo {
    static constexpr uint32_t kDataSize = 36;
    Attrib::RefSpec mReference;
    unaligned_be<uint32_t> mWords[3];
};
static_assert(offsetof(tGlobalSpawnCharacterInfo, mWords) == 24 &&
              sizeof(tGlobalSpawnCharacterInfo) == tGlobalSpawnCharacterInfo::kDataSize &&
              alignof(tGlobalSpawnCharacterInfo) == 1);

struct tSpawnLivingWorldOnWaypointInfo {
    static constexpr uint32_t kDataSize = 44;
    Attrib::RefSpec mReference;
    unaligned_be<uint32_t> mWords[5];
};
static_assert(offsetof(tSpawnLivingWorldOnWaypointInfo, mWords) == 24 &&
              sizeof(tSpawnLivingWorldOnWaypointInfo) == tSpawnLivingWorldOnWaypointInfo::kDataSize &&
              alignof(tSpawnLivingWorldOnWaypointInfo) == 1);

struct tSpectatorSpawnInfo {
    be<uint32_t> mWords[5];
    be<uint32_t> mPad;
    Attrib::RefSpec mReference;
};
static_assert(sizeof(tSpectatorSpawnInfo) == 48 && offsetof(tSpectatorSpawnInfo, mReference) == 24);

struct tTriggerVolumeInstanceID {
    ptr32<const char> VolumeName;
    be<uint32_t> mPad;
    be<uint64_t> VolumeID;
};
static_assert(sizeof(tTriggerVolumeInstanceID) == 16 && offsetof(tTriggerVolumeInstanceID, VolumeID) == 8);

// Lua source of an objective condition; the compiled blob beside it is not used by the game.
struct tCompiledLua {
    ptr32<const char> SourceLua;
    be<uint32_t> Size;
    ptr32<const uint8_t> Data;
};
static_assert(sizeof(tCompiledLua) == 12);

struct tObjectiveDefinition {
    tCompiledLua Script;
    ptr32<const char> Title;      // a localisation label
    ptr32<const char> TitleArgs;  // the label's argument text
};
static_assert(sizeof(tObjectiveDefinition) == 20 && offsetof(tObjectiveDefinition, Title) == 12);

// The events an objective is tested on, one byte each; also built by the groups, one flag per event.
struct tObjectiveTriggers {
    uint8_t WipedOut = 0;
    uint8_t SequenceComplete = 0;
    uint8_t ChallengeComplete = 0;
    uint8_t GroupObjectiveComplete = 0;
    uint8_t FailObjectiveOnBoundaryExit = 0;
    uint8_t TriggerEnter = 0;
};
static_assert(sizeof(tObjectiveTriggers) == 6);

struct tHighlightDefinition {
    be<float> RewindSeconds;
    ptr32<const char> SceneName;
    be<uint32_t> mUnused8;
    ptr32<const char> SceneNameKilled;
    be<uint32_t> mUnused16;
};
static_assert(sizeof(tHighlightDefinition) == 20 && offsetof(tHighlightDefinition, SceneNameKilled) == 12);

struct tCompetitorInfo {
    ptr32<const char> ProfileName;
    be<int32_t> intRootCategory;
};
static_assert(sizeof(tCompetitorInfo) == 8);

struct tLocationID {
    ptr32<const char> LocationName;
};
static_assert(sizeof(tLocationID) == 4);

struct tVisualEditorData {
    uint8_t isTrigger;
    uint8_t mPad0[3];
    tLocationID locationData;
    tTriggerVolumeInstanceID triggerData;
    be<eVykChallengeIndicators> Indicator;
    be<uint32_t> mPad1;
};
static_assert(sizeof(tVisualEditorData) == 32 && offsetof(tVisualEditorData, locationData) == 4 &&
              offsetof(tVisualEditorData, triggerData) == 8 && offsetof(tVisualEditorData, Indicator) == 24);

}  // namespace Vyk::Challenge

namespace Vyk {

// A tuning graph of 8 points: its x and y ranges, then the points' x values and y values.
// Scoring evaluates only the points.
struct PointNegGraphData8 {
    be<float> min_x, min_y, max_x, max_y;
    be<float> x[8];
    be<float> y[8];
};
static_assert(sizeof(PointNegGraphData8) == 80);

// A placed sprite of a presentation_sprites collection: the location it stands at and the key of
// its presentation_spritetemplates collection.
struct SpriteData {
    ptr32<const char> location_name;
    be<uint32_t> mPad;
    be<uint64_t> spriteTemplate;
};
static_assert(sizeof(SpriteData) == 16 && offsetof(SpriteData, spriteTemplate) == 8);

}  // namespace Vyk

namespace Vyk::Score::HoM {

// One skeleton part's wipeout tuning: damage flows along its links, and its levels turn damage
// into points. A link's part is -1 for none.
struct BoneAttribData {
    struct Link {
        be<int32_t> mPart;
        be<float> mTransferFactor;
    };
    struct Level {
        be<int32_t> mPoints;
        be<float> mDamageThreshold;
    };
    static constexpr int kNumLinks = 4;
    static constexpr int kNumLevels = 6;  // Scrape to BreakAll

    be<uint32_t> mUnused;
    Link mLinks[kNumLinks];
    Level mLevels[kNumLevels];
};
static_assert(sizeof(BoneAttribData) == 84);

// Parts 1 to 23 in order, as the tuning lays them out.
struct BoneAttribTable {
    static constexpr int kNumParts = 23;
    BoneAttribData mBones[kNumParts];
};
static_assert(sizeof(BoneAttribTable) == 1932);

}  // namespace Vyk::Score::HoM
