#include "vykgenerated/attribsys/TypeHandlers.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "AttribSys/runtime/Key.h"
#include "AttribSys/runtime/RefSpec.h"
#include "vykgenerated/attribsys/ValueTypes.h"

namespace Attrib {

namespace {

// Assignment and cleaning of each handled type.
void AssignValue(RefSpec& d, const RefSpec& s) { d = s; }
void CleanValue(RefSpec& v) { v.Clean(); }

template <typename T> void AssignFixed(T& d, const T& s) {
    d.Clean();
    d.mCollectionKey = uint64_t(s.mCollectionKey);  // the cache is not copied
}
template <typename T> void CleanFixed(T& v) { v.Clean(); }

void AssignValue(Vyk::BE::tGenericUnlockItem& d, const Vyk::BE::tGenericUnlockItem& s) {
    d.eType = s.eType;
    d.szItemName.setAddress(s.szItemName.address());
    d.szUnlockHALID.setAddress(s.szUnlockHALID.address());
    d.szUnlockHALIDArguments.setAddress(s.szUnlockHALIDArguments.address());
    d.movableobjectsinstance = s.movableobjectsinstance;
    d.bSponsor = s.bSponsor;
}
void CleanValue(Vyk::BE::tGenericUnlockItem& v) { v.movableobjectsinstance.Clean(); }

// A record whose only field is one reference.
template <typename T, RefSpec T::*Field> struct SingleReference {
    static void Assign(T& d, const T& s) { d.*Field = s.*Field; }
    static void Clean(T& v) { (v.*Field).Clean(); }
};

template <typename T> void AssignReferenceAndWords(T& d, const T& s) {
    d.mReference = s.mReference;
    std::copy(std::begin(s.mWords), std::end(s.mWords), std::begin(d.mWords));
}
template <typename T> void CleanReference(T& v) { v.mReference.Clean(); }

// Where each handled value keeps its cached collection: every one holds exactly one reference.
constexpr uint16_t kRefSpecCache = offsetof(RefSpec, mCollectionPtr);
template <typename T> constexpr uint16_t kCacheSlotOf = kRefSpecCache;  // a reference at offset 0
template <> constexpr uint16_t kCacheSlotOf<RefSpec> = kRefSpecCache;
template <> constexpr uint16_t kCacheSlotOf<Gen::ClassRefSpec_presentation_sprites> = 8;
template <> constexpr uint16_t kCacheSlotOf<Gen::ClassRefSpec_presentation_spriteflocks> = 8;
template <> constexpr uint16_t kCacheSlotOf<Gen::ClassRefSpec_presentation_sprites_challenges> = 8;
template <>
constexpr uint16_t kCacheSlotOf<Vyk::BE::tGenericUnlockItem> =
    offsetof(Vyk::BE::tGenericUnlockItem, movableobjectsinstance) + kRefSpecCache;
template <>
constexpr uint16_t kCacheSlotOf<Vyk::Challenge::tSpectatorSpawnInfo> =
    offsetof(Vyk::Challenge::tSpectatorSpawnInfo, mReference) + kRefSpecCache;
static_assert(kRefSpecCache == 16);

// Handlers by their operations; none constructs, only the fixed-class references destruct.
template <typename T, uint8_t Bits, void (*AssignFn)(T&, const T&), void (*CleanFn)(T&)>
class HandlerOf : public ITypeHandler {
public:
    HandlerOf() : ITypeHandler(Bits, kCacheSlotOf<T>, uint8_t(alignof(T)), uint32_t(sizeof(T))) {}
    void Construct(void*, const void*) const override {}
    void Destruct(void* value) const override {
        if constexpr ((Bits & kDestruct) != 0) CleanFn(*static_cast<T*>(value));
    }
    void Assign(void* destination, const void* source) const override {
        AssignFn(*static_cast<T*>(destination), *static_cast<const T*>(source));
    }
    void Clean(void* value) const override { CleanFn(*static_cast<T*>(value)); }
};

constexpr uint8_t kRefBits = ITypeHandler::kAssign | ITypeHandler::kClean;
constexpr uint8_t kFixedBits = ITypeHandler::kDestruct | ITypeHandler::kAssign | ITypeHandler::kClean;

template <typename T> using FixedHandler = HandlerOf<T, kFixedBits, AssignFixed<T>, CleanFixed<T>>;
template <typename T, RefSpec T::*F>
using SingleHandler = HandlerOf<T, kRefBits, SingleReference<T, F>::Assign, SingleReference<T, F>::Clean>;
template <typename T> using WordsHandler = HandlerOf<T, kRefBits, AssignReferenceAndWords<T>, CleanReference<T>>;

namespace C = Vyk::Challenge;

// The handlers are file-local as their bases are.

class Attrib_RefSpec_TypeHandler final : public HandlerOf<RefSpec, kRefBits, AssignValue, CleanValue> {};
class Attrib_Gen_ClassRefSpec_presentation_sprites_TypeHandler final
    : public FixedHandler<Gen::ClassRefSpec_presentation_sprites> {};
class Attrib_Gen_ClassRefSpec_presentation_spriteflocks_TypeHandler final
    : public FixedHandler<Gen::ClassRefSpec_presentation_spriteflocks> {};
class Attrib_Gen_ClassRefSpec_presentation_sprites_challenges_TypeHandler final
    : public FixedHandler<Gen::ClassRefSpec_presentation_sprites_challenges> {};
class Vyk_BE_tGenericUnlockItem_TypeHandler final
    : public HandlerOf<Vyk::BE::tGenericUnlockItem, kRefBits, AssignValue, CleanValue> {};
class Vyk_Challenge_tCompetitorDefinition_TypeHandler final
    : public SingleHandler<C::tCompetitorDefinition, &C::tCompetitorDefinition::Competitor> {};
class Vyk_Challenge_tContestRoundDefinition_TypeHandler final
    : public SingleHandler<C::tContestRoundDefinition, &C::tContestRoundDefinition::ContestRound> {};
class Vyk_Challenge_tOneUpObjectSelectorDefinition_TypeHandler final
    : public SingleHandler<C::tOneUpObjectSelectorDefinition, &C::tOneUpObjectSelectorDefinition::ObjectSelector> {};
class Vyk_Challenge_tRaceBranchDefinition_TypeHandler final
    : public SingleHandler<C::tRaceBranchDefinition, &C::tRaceBranchDefinition::RaceBranch> {};
class Vyk_Challenge_tRaceGateDefinition_TypeHandler final
    : public SingleHandler<C::tRaceGateDefinition, &C::tRaceGateDefinition::RaceGate> {};
class Vyk_Challenge_tRaceGroupDefinition_TypeHandler final
    : public SingleHandler<C::tRaceGroupDefinition, &C::tRaceGroupDefinition::RaceGroup> {};
class Vyk_Challenge_tRaceHeatDefinition_TypeHandler final
    : public SingleHandler<C::tRaceHeatDefinition, &C::tRaceHeatDefinition::RaceHeat> {};
class Vyk_Challenge_tRaceLegDefinition_TypeHandler final
    : public SingleHandler<C::tRaceLegDefinition, &C::tRaceLegDefinition::RaceLeg> {};
class Vyk_Challenge_tRaceMusicPaceDefinition_TypeHandler final
    : public SingleHandler<C::tRaceMusicPaceDefinition, &C::tRaceMusicPaceDefinition::RaceMusicPace> {};
class Vyk_Challenge_tGlobalSpawnCharacterInfo_TypeHandler final : public WordsHandler<C::tGlobalSpawnCharacterInfo> {};
class Vyk_Challenge_tSpawnLivingWorldOnWaypointInfo_TypeHandler final
    : public WordsHandler<C::tSpawnLivingWorldOnWaypointInfo> {};
class Vyk_Challenge_tSpectatorSpawnInfo_TypeHandler final : public WordsHandler<C::tSpectatorSpawnInfo> {};

const Attrib_RefSpec_TypeHandler Attrib_RefSpec_singleton;
const Attrib_Gen_ClassRefSpec_presentation_sprites_TypeHandler Attrib_Gen_ClassRefSpec_presentation_sprites_singleton;
const Attrib_Gen_ClassRefSpec_presentation_spriteflocks_TypeHandler
    Attrib_Gen_ClassRefSpec_presentation_spriteflocks_singleton;
const Attrib_Gen_ClassRefSpec_presentation_sprites_challenges_TypeHandler
    Attrib_Gen_ClassRefSpec_presentation_sprites_challenges_singleton;
const Vyk_BE_tGenericUnlockItem_TypeHandler Vyk_BE_tGenericUnlockItem_singleton;
const Vyk_Challenge_tCompetitorDefinition_TypeHandler Vyk_Challenge_tCompetitorDefinition_singleton;
const Vyk_Challenge_tContestRoundDefinition_TypeHandler Vyk_Challenge_tContestRoundDefinition_singleton;
const Vyk_Challenge_tOneUpObjectSelectorDefinition_TypeHandler Vyk_Challenge_tOneUpObjectSelectorDefinition_singleton;
const Vyk_Challenge_tRaceBranchDefinition_TypeHandler Vyk_Challenge_tRaceBranchDefinition_singleton;
const Vyk_Challenge_tRaceGateDefinition_TypeHandler Vyk_Challenge_tRaceGateDefinition_singleton;
const Vyk_Challenge_tRaceGroupDefinition_TypeHandler Vyk_Challenge_tRaceGroupDefinition_singleton;
const Vyk_Challenge_tRaceHeatDefinition_TypeHandler Vyk_Challenge_tRaceHeatDefinition_singleton;
const Vyk_Challenge_tRaceLegDefinition_TypeHandler Vyk_Challenge_tRaceLegDefinition_singleton;
const Vyk_Challenge_tRaceMusicPaceDefinition_TypeHandler Vyk_Challenge_tRaceMusicPaceDefinition_singleton;
const Vyk_Challenge_tGlobalSpawnCharacterInfo_TypeHandler Vyk_Challenge_tGlobalSpawnCharacterInfo_singleton;
const Vyk_Challenge_tSpawnLivingWorldOnWaypointInfo_TypeHandler
    Vyk_Challenge_tSpawnLivingWorldOnWaypointInfo_singleton;
const Vyk_Challenge_tSpectatorSpawnInfo_TypeHandler Vyk_Challenge_tSpectatorSpawnInfo_singleton;

struct Handled {
    const char* mName;
    const ITypeHandler* mHandler;
};

// The handled types by their qualified names; their keys are computed from these.
constexpr Handled kHandled[] = {
    {"Attrib::RefSpec", &Attrib_RefSpec_singleton},
    {"Attrib::Gen::ClassRefSpec_presentation_sprites", &Attrib_Gen_ClassRefSpec_presentation_sprites_singleton},
    {"Attrib::Gen::ClassRefSpec_presentation_spriteflocks",
     &Attrib_Gen_ClassRefSpec_presentation_spriteflocks_singleton},
    {"Attrib::Gen::ClassRefSpec_presentation_sprites_challenges",
     &Attrib_Gen_ClassRefSpec_presentation_sprites_challenges_singleton},
    {"Vyk::BE::tGenericUnlockItem", &Vyk_BE_tGenericUnlockItem_singleton},
    {"Vyk::Challenge::tCompetitorDefinition", &Vyk_Challenge_tCompetitorDefinition_singleton},
    {"Vyk::Challenge::tContestRoundDefinition", &Vyk_Challenge_tContestRoundDefinition_singleton},
    {"Vyk::Challenge::tOneUpObjectSelectorDefinition", &Vyk_Challenge_tOneUpObjectSelectorDefinition_singleton},
    {"Vyk::Challenge::tRaceBranchDefinition", &Vyk_Challenge_tRaceBranchDefinition_singleton},
    {"Vyk::Challenge::tRaceGateDefinition", &Vyk_Challenge_tRaceGateDefinition_singleton},
    {"Vyk::Challenge::tRaceGroupDefinition", &Vyk_Challenge_tRaceGroupDefinition_singleton},
    {"Vyk::Challenge::tRaceHeatDefinition", &Vyk_Challenge_tRaceHeatDefinition_singleton},
    {"Vyk::Challenge::tRaceLegDefinition", &Vyk_Challenge_tRaceLegDefinition_singleton},
    {"Vyk::Challenge::tRaceMusicPaceDefinition", &Vyk_Challenge_tRaceMusicPaceDefinition_singleton},
    {"Vyk::Challenge::tGlobalSpawnCharacterInfo", &Vyk_Challenge_tGlobalSpawnCharacterInfo_singleton},
    {"Vyk::Challenge::tSpawnLivingWorldOnWaypointInfo", &Vyk_Challenge_tSpawnLivingWorldOnWaypointInfo_singleton},
    {"Vyk::Challenge::tSpectatorSpawnInfo", &Vyk_Challenge_tSpectatorSpawnInfo_singleton},
};
static_assert(std::size(kHandled) == kTypeHandlerCount);

struct KeyedHandler {
    uint64_t mKey;
    const ITypeHandler* mHandler;
};
using Tree = std::array<KeyedHandler, kTypeHandlerCount>;

// In-order placement of the sorted keys: position i's children are 2i + 1 and 2i + 2.
constexpr void PlaceInOrder(const Tree& sorted, Tree& tree, uint32_t i, uint32_t& next) {
    if (i >= kTypeHandlerCount) return;
    PlaceInOrder(sorted, tree, 2 * i + 1, next);
    tree[i] = sorted[next++];
    PlaceInOrder(sorted, tree, 2 * i + 2, next);
}

constexpr Tree BuildTree() {
    Tree sorted{};
    for (uint32_t i = 0; i < kTypeHandlerCount; ++i) sorted[i] = {StringToTypeID(kHandled[i].mName), kHandled[i].mHandler};
    std::sort(sorted.begin(), sorted.end(), [](const KeyedHandler& a, const KeyedHandler& b) { return a.mKey < b.mKey; });
    Tree tree{};
    uint32_t next = 0;
    PlaceInOrder(sorted, tree, 0, next);
    return tree;
}

constexpr Tree kTree = BuildTree();

template <size_t... I> constexpr std::array<uint64_t, kTypeHandlerCount> Keys(std::index_sequence<I...>) {
    return {kTree[I].mKey...};
}

}  // namespace

constexpr std::array<uint64_t, kTypeHandlerCount> kTreeKeys = Keys(std::make_index_sequence<kTypeHandlerCount>());
const uint64_t kTypeHandlerIds[kTypeHandlerCount] = {
    kTreeKeys[0],  kTreeKeys[1],  kTreeKeys[2],  kTreeKeys[3],  kTreeKeys[4],  kTreeKeys[5],
    kTreeKeys[6],  kTreeKeys[7],  kTreeKeys[8],  kTreeKeys[9],  kTreeKeys[10], kTreeKeys[11],
    kTreeKeys[12], kTreeKeys[13], kTreeKeys[14], kTreeKeys[15], kTreeKeys[16]};
const ITypeHandler* const kTypeHandlers[kTypeHandlerCount] = {
    kTree[0].mHandler,  kTree[1].mHandler,  kTree[2].mHandler,  kTree[3].mHandler,  kTree[4].mHandler,
    kTree[5].mHandler,  kTree[6].mHandler,  kTree[7].mHandler,  kTree[8].mHandler,  kTree[9].mHandler,
    kTree[10].mHandler, kTree[11].mHandler, kTree[12].mHandler, kTree[13].mHandler, kTree[14].mHandler,
    kTree[15].mHandler, kTree[16].mHandler};

void InstallTypeHandlers() { TypeDesc::SetHandlerTable(kTypeHandlerIds, kTypeHandlers, kTypeHandlerCount); }

}  // namespace Attrib
