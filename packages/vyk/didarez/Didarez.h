#pragma once
// World data: the records the world-building tools store in arenas (levels, models, placement,
// collision, splines, navigation, roads, paths, painted layers, triggers, locations), read in
// place once each type's fix-up has turned its stored references into addresses.
//
// Stored references come in three kinds, all in 32-bit console-address slots (ptr32):
// - object offsets, from the start of the arena object holding the field (Offset2Addr);
// - nested offsets, from the start of the record holding the field, 0 meaning null
//   (FixupAddress; roads and AI paths);
// - arena references, ids of other arena objects (Arena::IdToObject / ObjectToId).
// World arenas are outside input: every fix-up first walks its object without writing and
// checks every count, offset, reference and link, and only then converts (WorldDataWalk.h).
#include <cstdint>

#include "assman/AssetType.h"
#include "ztarena_base/Arena.h"

namespace zt::collision {
struct Volume;  // collision volumes are fixed up by their own library; here only their type id
}

namespace didarez {

class WorldDataWalk;
using zt::core::arena::ArenaIterator;
using zt::core::arena::SizeAndAlignment;

// ---- Arena type ids ----
enum : uint32_t {
    ZTOBJECTTYPE_RENDERMESHDATA = 0xEB0000,
    ZTOBJECTTYPE_RENDERMODELDATA = 0xEB0001,
    ZTOBJECTTYPE_SIMPLETRIMESHDATA = 0xEB0003,
    ZTOBJECTTYPE_SPLINEDATA = 0xEB0004,
    ZTOBJECTTYPE_RENDERMATERIALDATA = 0xEB0005,
    ZTOBJECTTYPE_COLLISIONMATERIALDATA = 0xEB0006,
    ZTOBJECTTYPE_ROLLERDESCDATA = 0xEB0007,
    ZTOBJECTTYPE_VERSIONDATA = 0xEB0008,
    ZTOBJECTTYPE_LOCATIONDESCDATA = 0xEB0009,
    ZTOBJECTTYPE_COLLISIONMODELDATA = 0xEB000A,
    ZTOBJECTTYPE_TABLEOFCONTENTS = 0xEB000B,
    ZTOBJECTTYPE_COLLISIONBEZIERDATA = 0xEB000C,
    ZTOBJECTTYPE_INSTANCEDATA = 0xEB000D,
    ZTOBJECTTYPE_RENDERBLENDSHAPEEDATA = 0xEB000E,
    ZTOBJECTTYPE_WORLDPAINTERLAYERDATA = 0xEB000F,
    ZTOBJECTTYPE_WORLDPAINTERQUADTREEDATA = 0xEB0010,
    ZTOBJECTTYPE_WORLDPAINTERDICTIONARYDATA = 0xEB0011,
    ZTOBJECTTYPE_NAVMESHDATA = 0xEB0012,
    ZTOBJECTTYPE_RAINDATA = 0xEB0013,
    ZTOBJECTTYPE_AIPATHDATA = 0xEB0014,
    ZTOBJECTTYPE_STATSDATA = 0xEB0015,
    ZTOBJECTTYPE_MASSIVEDATA = 0xEB0016,
    ZTOBJECTTYPE_DEPTHMAPDATA = 0xEB0017,
    ZTOBJECTTYPE_LIONDATA = 0xEB0018,
    ZTOBJECTTYPE_TRIGGERINSTANCEDATA = 0xEB0019,
    ZTOBJECTTYPE_WAYPOINTDATA = 0xEB001A,
    ZTOBJECTTYPE_EMBEDDEDDATA = 0xEB001B,
    ZTOBJECTTYPE_DMODATA = 0xEB001C,
    ZTOBJECTTYPE_HOTPOINTDATA = 0xEB001D,
    ZTOBJECTTYPE_TYPEDSPLINEDATA = 0xEB001E,
    // Ids by which an arena refers to one element inside a world data object.
    ZTOBJECTTYPE_SPLINESUBREF = 0xEB0064,
    ZTOBJECTTYPE_ROLLERDESCSUBREF = 0xEB0065,
    ZTOBJECTTYPE_RENDERMATERIALSUBREF = 0xEB0066,
    ZTOBJECTTYPE_COLLISIONMATERIALSUBREF = 0xEB0067,
    ZTOBJECTTYPE_LOCATIONDESCSUBREF = 0xEB0068,
    ZTOBJECTTYPE_INSTANCESUBREF = 0xEB0069,
    ZTOBJECTTYPE_WAYPOINTSUBREF = 0xEB006A,
    ZTOBJECTTYPE_TRIGGERINSTANCESUBREF = 0xEB006B,
    ZTOBJECTTYPE_DMOSUBREF = 0xEB006C,
    ZTOBJECTTYPE_HOTPOINTSUBREF = 0xEB006D,
    ZTOBJECTTYPE_TYPEDSPLINESUBREF = 0xEB006E,
    ZTOBJECTTYPE_NOTDIDAREZTYPE = 0xFFFFFFFF,
};
inline constexpr uint32_t kArenaDictionaryType = 0xEC0010;

// Types of other libraries that world data refer to; their own fix-ups run elsewhere.
inline constexpr uint32_t kVertexDescriptorType = 0x200E9;
inline constexpr uint32_t kVertexBufferType = 0x200EA;
inline constexpr uint32_t kIndexBufferType = 0x200EB;
inline constexpr uint32_t kMeshHelperType = 0x20081;
inline constexpr uint32_t kCollisionVolumeType = 0x80001;

struct tTypeToString {
    uint32_t m_iType;
    const char* m_pszString;
};
inline constexpr uint32_t kNumTypeToString = 42;
extern tTypeToString TypeToStringTable[kNumTypeToString];  // filled by the package's static initialiser
const char* TypeToString(uint32_t type);                    // "NOT DIDAREZ TYPE" for others

// Asset types of the placed-instance and spline kinds.
extern assman::cAssetType kAssetType_Instance_Marquee;
extern assman::cAssetType kAssetType_Instance_CreateACharacter;
extern assman::cAssetType kAssetType_Instance_LivingWorld;
extern assman::cAssetType kAssetType_Instance_Environment;
extern assman::cAssetType kAssetType_Instance_Trigger;
extern assman::cAssetType kAssetType_Instance_Prop;
extern assman::cAssetType kAssetType_Instance_DMO;
extern assman::cAssetType kAssetType_Spline_Path;

// Registers the fix-up, unfix and refix callbacks of every world data type and of the arena
// dictionary (destruct cleared) before any arena loads.
void RegisterArenaTypes();
inline constexpr uint32_t kNumRegisteredTypes = 31;

// ---- Reference helpers ----

// Object offsets: unconditional in both directions.
template <typename T> T* Offset2Addr(const void* object, uint32_t offset) {
    return reinterpret_cast<T*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(object)) + offset);
}
template <typename T> uint32_t Addr2Offset(const void* object, const T* address) {
    return uint32_t(reinterpret_cast<const uint8_t*>(address) - static_cast<const uint8_t*>(object));
}
// Nested offsets: 0 stays null and null stays 0.
inline uint32_t FixupAddress(const void* record, uint32_t offset) {
    return offset ? zt::core::ToConsoleAddress(record) + offset : 0u;
}
inline uint32_t UnfixAddress(const void* record, uint32_t address) {
    return address ? address - zt::core::ToConsoleAddress(record) : 0u;
}

// The callbacks every world data type has: Fixup (checked; false, nothing written, for an
// object that does not hold together), Unfix, Refix (= Fixup) and the one Walk they run.
#define DIDAREZ_ARENA_TYPE(T, ID)                                             \
    static constexpr uint32_t GetZtType() { return ID; }                      \
    static bool Fixup(void* object, ArenaIterator* it);                       \
    static SizeAndAlignment* Unfix(void* object, SizeAndAlignment* sizes);    \
    static void Refix(void* object, void* previous, ArenaIterator* it);       \
    static void Walk(WorldDataWalk& w, T& d)

// ---- Shared records ----

struct tVector4 {
    be<float> x, y, z, w;
};
static_assert(sizeof(tVector4) == 16);
struct tVector3 {
    be<float> x, y, z;
};
static_assert(sizeof(tVector3) == 12);
struct tAABB {
    tVector4 m_Min, m_Max;
};
static_assert(sizeof(tAABB) == 32);
struct tAffine {  // axes and position, three floats each
    tVector3 xAxis, yAxis, zAxis, wAxis;
};
static_assert(sizeof(tAffine) == 48);
struct tMatrix44 {
    tVector4 row[4];
};
static_assert(sizeof(tMatrix44) == 64);
struct tAttribPair {
    be<uint64_t> m_ClassKey;
    be<uint64_t> m_InstanceKey;
};
static_assert(sizeof(tAttribPair) == 16);

// A text field: an object offset in the file, the text's address once fixed up.
struct tStringPtr {
    ptr32<const char> m_Ptr;
    const char* Get() const { return m_Ptr.get(); }
    uint32_t Stored() const { return m_Ptr.address(); }
};
static_assert(sizeof(tStringPtr) == 4);

// ---- The small types ----

struct tTableOfContents {
    struct tTypeMap {
        be<uint32_t> m_Type;
        be<uint32_t> m_uiIndex;
    };
    struct tTOCEntry {
        tStringPtr m_Name;  // a stored 0 stays null
        uint8_t m_Pad[4];
        be<uint64_t> m_uiGuid;
        be<uint32_t> m_Type;  // arena type id of the object, or a kind's name hash
        ptr32<void> m_pObject;
    };
    be<uint32_t> m_uiItemsCount;
    ptr32<tTOCEntry> m_pArray;
    ptr32<const char> m_pNames;
    be<uint32_t> m_uiTypeCount;
    ptr32<tTypeMap> m_pTypeMap;

    DIDAREZ_ARENA_TYPE(tTableOfContents, ZTOBJECTTYPE_TABLEOFCONTENTS);
};
static_assert(sizeof(tTableOfContents) == 20 && sizeof(tTableOfContents::tTypeMap) == 8);
static_assert(sizeof(tTableOfContents::tTOCEntry) == 24 && offsetof(tTableOfContents::tTOCEntry, m_uiGuid) == 8 &&
              offsetof(tTableOfContents::tTOCEntry, m_Type) == 16 && offsetof(tTableOfContents::tTOCEntry, m_pObject) == 20);
static_assert(offsetof(tTableOfContents, m_pTypeMap) == 16);

// No callback checks or changes the values: world data carry no version check of their own.
struct tVersionData {
    be<uint32_t> m_uiVersion;
    be<uint32_t> m_uiRevision;
    DIDAREZ_ARENA_TYPE(tVersionData, ZTOBJECTTYPE_VERSIONDATA);
};
static_assert(sizeof(tVersionData) == 8);

struct tStatsData {
    be<int32_t> m_iNumStats;
    ptr32<be<int32_t>> m_pStats;
    DIDAREZ_ARENA_TYPE(tStatsData, ZTOBJECTTYPE_STATSDATA);
};
static_assert(sizeof(tStatsData) == 8);

struct tLionData {
    be<uint32_t> m_iDummy;
    DIDAREZ_ARENA_TYPE(tLionData, ZTOBJECTTYPE_LIONDATA);
};
static_assert(sizeof(tLionData) == 4);

}  // namespace didarez
