#include "didarez/Didarez.h"

#include "didarez/ArenaDictionary.h"
#include "didarez/WorldDataWalk.h"
#include "didarez/WorldPaths.h"
#include "didarez/WorldRegions.h"
#include "didarez/WorldRender.h"

namespace didarez {

// ---- The small types ----

void tTableOfContents::Walk(WorldDataWalk& w, tTableOfContents& d) {
    const uint32_t n = d.m_uiItemsCount;
    w.Offset(d.m_pTypeMap, d.m_uiTypeCount, When::Always);
    tTOCEntry* entries = w.Offset(d.m_pArray, n, When::Always, true);
    w.Offset(d.m_pNames, 0, When::Always);
    for (uint32_t i = 0; entries && i < n; ++i) {
        // Any type: an entry's m_Type may be a kind's name hash, which its handler checks.
        w.Ref(entries[i].m_pObject, When::Always, {});
        w.Name(entries[i].m_Name, When::IfSet);
    }
}

void tVersionData::Walk(WorldDataWalk&, tVersionData&) {}
void tStatsData::Walk(WorldDataWalk& w, tStatsData& d) { w.Offset(d.m_pStats, w.Count(d.m_iNumStats), When::Always); }
void tLionData::Walk(WorldDataWalk&, tLionData&) {}

DIDAREZ_WALKED_TYPE(tTableOfContents)
DIDAREZ_WALKED_TYPE(tVersionData)
DIDAREZ_WALKED_TYPE(tStatsData)
DIDAREZ_WALKED_TYPE(tLionData)

// ---- Names and asset types ----

tTypeToString TypeToStringTable[kNumTypeToString];
assman::cAssetType kAssetType_Instance_Marquee;
assman::cAssetType kAssetType_Instance_CreateACharacter;
assman::cAssetType kAssetType_Instance_LivingWorld;
assman::cAssetType kAssetType_Instance_Environment;
assman::cAssetType kAssetType_Instance_Trigger;
assman::cAssetType kAssetType_Instance_Prop;
assman::cAssetType kAssetType_Instance_DMO;
assman::cAssetType kAssetType_Spline_Path;

namespace {

constexpr tTypeToString kNames[kNumTypeToString] = {
    {ZTOBJECTTYPE_RENDERMESHDATA, "DIDAREZ::ZTOBJECTTYPE_RENDERMESHDATA"},
    {ZTOBJECTTYPE_RENDERMODELDATA, "DIDAREZ::ZTOBJECTTYPE_RENDERMODELDATA"},
    {ZTOBJECTTYPE_SIMPLETRIMESHDATA, "DIDAREZ::ZTOBJECTTYPE_SIMPLETRIMESHDATA"},
    {ZTOBJECTTYPE_SPLINEDATA, "DIDAREZ::ZTOBJECTTYPE_SPLINEDATA"},
    {ZTOBJECTTYPE_RENDERMATERIALDATA, "DIDAREZ::ZTOBJECTTYPE_RENDERMATERIALDATA"},
    {ZTOBJECTTYPE_COLLISIONMATERIALDATA, "DIDAREZ::ZTOBJECTTYPE_COLLISIONMATERIALDATA"},
    {ZTOBJECTTYPE_ROLLERDESCDATA, "DIDAREZ::ZTOBJECTTYPE_ROLLERDESCDATA"},
    {ZTOBJECTTYPE_VERSIONDATA, "DIDAREZ::ZTOBJECTTYPE_VERSIONDATA"},
    {ZTOBJECTTYPE_LOCATIONDESCDATA, "DIDAREZ::ZTOBJECTTYPE_LOCATIONDESCDATA"},
    {ZTOBJECTTYPE_COLLISIONMODELDATA, "DIDAREZ::ZTOBJECTTYPE_COLLISIONMODELDATA"},
    {ZTOBJECTTYPE_TABLEOFCONTENTS, "DIDAREZ::ZTOBJECTTYPE_TABLEOFCONTENTS"},
    {ZTOBJECTTYPE_COLLISIONBEZIERDATA, "DIDAREZ::ZTOBJECTTYPE_COLLISIONBEZIERDATA"},
    {ZTOBJECTTYPE_INSTANCEDATA, "DIDAREZ::ZTOBJECTTYPE_INSTANCEDATA"},
    {ZTOBJECTTYPE_RENDERBLENDSHAPEEDATA, "DIDAREZ::ZTOBJECTTYPE_RENDERBLENDSHAPEEDATA"},
    {ZTOBJECTTYPE_WORLDPAINTERLAYERDATA, "DIDAREZ::ZTOBJECTTYPE_WORLDPAINTERLAYERDATA"},
    {ZTOBJECTTYPE_WORLDPAINTERQUADTREEDATA, "DIDAREZ::ZTOBJECTTYPE_WORLDPAINTERQUADTREEDATA"},
    {ZTOBJECTTYPE_WORLDPAINTERDICTIONARYDATA, "DIDAREZ::ZTOBJECTTYPE_WORLDPAINTERDICTIONARYDATA"},
    {ZTOBJECTTYPE_NAVMESHDATA, "DIDAREZ::ZTOBJECTTYPE_NAVMESHDATA"},
    {ZTOBJECTTYPE_RAINDATA, "DIDAREZ::ZTOBJECTTYPE_RAINDATA"},
    {ZTOBJECTTYPE_AIPATHDATA, "DIDAREZ::ZTOBJECTTYPE_AIPATHDATA"},
    {ZTOBJECTTYPE_STATSDATA, "DIDAREZ::ZTOBJECTTYPE_STATSDATA"},
    {ZTOBJECTTYPE_MASSIVEDATA, "DIDAREZ::ZTOBJECTTYPE_MASSIVEDATA"},
    {ZTOBJECTTYPE_DEPTHMAPDATA, "DIDAREZ::ZTOBJECTTYPE_DEPTHMAPDATA"},
    {ZTOBJECTTYPE_LIONDATA, "DIDAREZ::ZTOBJECTTYPE_LIONDATA"},
    {ZTOBJECTTYPE_TRIGGERINSTANCEDATA, "DIDAREZ::ZTOBJECTTYPE_TRIGGERINSTANCEDATA"},
    {ZTOBJECTTYPE_WAYPOINTDATA, "DIDAREZ::ZTOBJECTTYPE_WAYPOINTDATA"},
    {ZTOBJECTTYPE_EMBEDDEDDATA, "DIDAREZ::ZTOBJECTTYPE_EMBEDDEDDATA"},
    {ZTOBJECTTYPE_DMODATA, "DIDAREZ::ZTOBJECTTYPE_DMODATA"},
    {ZTOBJECTTYPE_HOTPOINTDATA, "DIDAREZ::ZTOBJECTTYPE_HOTPOINTDATA"},
    {ZTOBJECTTYPE_TYPEDSPLINEDATA, "DIDAREZ::ZTOBJECTTYPE_TYPEDSPLINEDATA"},
    {ZTOBJECTTYPE_SPLINESUBREF, "DIDAREZ::ZTOBJECTTYPE_SPLINESUBREF"},
    {ZTOBJECTTYPE_ROLLERDESCSUBREF, "DIDAREZ::ZTOBJECTTYPE_ROLLERDESCSUBREF"},
    {ZTOBJECTTYPE_RENDERMATERIALSUBREF, "DIDAREZ::ZTOBJECTTYPE_RENDERMATERIALSUBREF"},
    {ZTOBJECTTYPE_COLLISIONMATERIALSUBREF, "DIDAREZ::ZTOBJECTTYPE_COLLISIONMATERIALSUBREF"},
    {ZTOBJECTTYPE_LOCATIONDESCSUBREF, "DIDAREZ::ZTOBJECTTYPE_LOCATIONDESCSUBREF"},
    {ZTOBJECTTYPE_INSTANCESUBREF, "DIDAREZ::ZTOBJECTTYPE_INSTANCESUBREF"},
    {ZTOBJECTTYPE_WAYPOINTSUBREF, "DIDAREZ::ZTOBJECTTYPE_WAYPOINTSUBREF"},
    {ZTOBJECTTYPE_TRIGGERINSTANCESUBREF, "DIDAREZ::ZTOBJECTTYPE_TRIGGERINSTANCESUBREF"},
    {ZTOBJECTTYPE_DMOSUBREF, "DIDAREZ::ZTOBJECTTYPE_DMOSUBREF"},
    {ZTOBJECTTYPE_HOTPOINTSUBREF, "DIDAREZ::ZTOBJECTTYPE_HOTPOINTSUBREF"},
    {ZTOBJECTTYPE_TYPEDSPLINESUBREF, "DIDAREZ::ZTOBJECTTYPE_TYPEDSPLINESUBREF"},
    {ZTOBJECTTYPE_NOTDIDAREZTYPE, "NOT DIDAREZ TYPE"},
};

// The package's static initialiser: the name table and the asset types.
struct StaticInit {
    StaticInit() {
        for (uint32_t i = 0; i < kNumTypeToString; ++i) TypeToStringTable[i] = kNames[i];
        kAssetType_Instance_Marquee = assman::AssetTypeHashName("Instance_Marquee");
        kAssetType_Instance_CreateACharacter = assman::AssetTypeHashName("Instance_CreateACharacter");
        kAssetType_Instance_LivingWorld = assman::AssetTypeHashName("Instance_LivingWorld");
        kAssetType_Instance_Environment = assman::AssetTypeHashName("Instance_Environment");
        kAssetType_Instance_Trigger = assman::AssetTypeHashName("Instance_Trigger");
        kAssetType_Instance_Prop = assman::AssetTypeHashName("Instance_Prop");
        kAssetType_Instance_DMO = assman::AssetTypeHashName("Instance_DMO");
        kAssetType_Spline_Path = assman::AssetTypeHashName("TypeSpline_Path");
    }
};
const StaticInit sStaticInit;

template <typename T> int FixupThunk(void* object, ArenaIterator* it) { return T::Fixup(object, it) ? 1 : 0; }

struct Registration {
    uint32_t type;
    zt::core::arena::ArenaFixupCB fixup;
    zt::core::arena::ArenaUnfixCB unfix;
    zt::core::arena::ArenaRefixCB refix;
    const char* fixupName;
    const char* unfixName;
    const char* refixName;
    void (*describe)(void* object, uint32_t size, WalkObserver observer, void* context);
};
#define DIDAREZ_REGISTRATION(T)                                                                      \
    {T::GetZtType(), FixupThunk<T>, T::Unfix, T::Refix, "didarez::" #T "::Fixup", "didarez::" #T "::Unfix", \
     "didarez::" #T "::Refix", DescribeByWalk<T>}
const Registration kRegistrations[kNumRegisteredTypes] = {
    DIDAREZ_REGISTRATION(tRMeshData),
    DIDAREZ_REGISTRATION(tRModelData),
    DIDAREZ_REGISTRATION(tSimpleTriMeshData),
    DIDAREZ_REGISTRATION(tSplineData),
    DIDAREZ_REGISTRATION(tRMaterialData),
    DIDAREZ_REGISTRATION(tCMaterialData),
    DIDAREZ_REGISTRATION(tCModelData),
    DIDAREZ_REGISTRATION(tRollerDescData),
    DIDAREZ_REGISTRATION(tInstanceData),
    DIDAREZ_REGISTRATION(tTriggerInstanceData),
    DIDAREZ_REGISTRATION(tVersionData),
    DIDAREZ_REGISTRATION(tCollisionBezier),
    DIDAREZ_REGISTRATION(tLocationDescData),
    DIDAREZ_REGISTRATION(tRBlendShapeData),
    {Qe::ArenaDictionary::kType, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},  // registers itself
    DIDAREZ_REGISTRATION(tTableOfContents),
    DIDAREZ_REGISTRATION(tWorldPainterLayerData),
    DIDAREZ_REGISTRATION(tWorldPainterQuadTreeData),
    DIDAREZ_REGISTRATION(tWorldPainterDictionaryData),
    DIDAREZ_REGISTRATION(tNavMeshData),
    DIDAREZ_REGISTRATION(tRAINData),
    DIDAREZ_REGISTRATION(tAIPathData),
    DIDAREZ_REGISTRATION(tLionData),
    DIDAREZ_REGISTRATION(tStatsData),
    DIDAREZ_REGISTRATION(tMassiveData),
    DIDAREZ_REGISTRATION(tDepthMapCPUData),
    DIDAREZ_REGISTRATION(tWayPointData),
    DIDAREZ_REGISTRATION(tEmbeddedData),
    DIDAREZ_REGISTRATION(tDMOData),
    DIDAREZ_REGISTRATION(tHotPointData),
    DIDAREZ_REGISTRATION(tTypedSplineData),
};
#undef DIDAREZ_REGISTRATION

void Register(const Registration& r) {
    zt::core::arena::ArenaTypeReg* reg = zt::core::arena::ArenaTypeRegGetType(r.type);
    if (!reg) return;
    reg->SetFixup(r.fixup, r.fixupName);
    reg->SetDestruct(nullptr, nullptr);
    reg->SetUnfix(r.unfix, r.unfixName);
    reg->SetRefix(r.refix, r.refixName);
}

}  // namespace

const char* TypeToString(uint32_t type) {
    for (const tTypeToString& t : TypeToStringTable)
        if (t.m_iType == type && t.m_pszString) return t.m_pszString;
    return "NOT DIDAREZ TYPE";
}

bool DescribeWorldObject(uint32_t type, void* object, uint32_t size, WalkObserver observer, void* context) {
    for (const Registration& r : kRegistrations)
        if (r.type == type && r.describe) {
            r.describe(object, size, observer, context);
            return true;
        }
    return false;
}

void RegisterArenaTypes() {
    for (uint32_t i = 0; i < kNumRegisteredTypes; ++i) {
        if (!kRegistrations[i].fixup) Qe::ArenaDictionary::RegisterArenaType();
        else Register(kRegistrations[i]);
    }
}

}  // namespace didarez

void Qe::ArenaDictionary::RegisterArenaType() {
    zt::core::arena::ArenaTypeReg* reg = zt::core::arena::ArenaTypeRegGetType(kType);
    if (!reg) return;
    reg->SetUnfix(Unfix, "Qe::ArenaDictionary::Unfix");
    reg->SetRefix(Refix, "Qe::ArenaDictionary::Refix");
    reg->SetFixup(didarez::FixupThunk<ArenaDictionary>, "Qe::ArenaDictionary::Fixup");
    reg->SetDestruct(nullptr, nullptr);
}
