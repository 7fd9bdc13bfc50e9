#include "assets/ProcessArenaAsset.h"

#include "assets/VykAssetManager.h"
#include "didarez/WorldRegions.h"
#include "didarez/WorldRender.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "ztarena_base/Arena.h"
#include "ztarena_base/ArenaIdLookUp.h"

using zt::core::arena::Arena;
using zt::core::arena::ArenaDictEntry;
using zt::core::arena::ArenaGroup;
using zt::core::arena::GetGlobalArenaGroup;
using tTOCEntry = cProcessArenaAsset::tTOCEntry;

cVykAssetManager* cProcessArenaAsset::mAssetManager = nullptr;

namespace {

struct tPlainKind {
    uint32_t mEntryType;
    assman::cAssetType mAssetType;
};
// The kinds registered as the object itself, in registration order.
constexpr tPlainKind kPlainKinds[] = {
    {didarez::ZTOBJECTTYPE_RENDERMATERIALDATA, kAssetType_Material},
    {didarez::ZTOBJECTTYPE_LOCATIONDESCDATA, kAssetType_LocationList},
    {didarez::ZTOBJECTTYPE_SPLINEDATA, kAssetType_SplineList},
    {didarez::ZTOBJECTTYPE_RAINDATA, kAssetType_RAINData},
    {didarez::ZTOBJECTTYPE_NAVMESHDATA, kAssetType_NavMesh},
    {didarez::ZTOBJECTTYPE_MASSIVEDATA, kAssetType_MassiveData},
    {didarez::ZTOBJECTTYPE_AIPATHDATA, kAssetType_AIPathData},
    {didarez::ZTOBJECTTYPE_WAYPOINTDATA, kAssetType_WaypointData},
    {didarez::ZTOBJECTTYPE_DEPTHMAPDATA, kAssetType_DepthMapData},
    {didarez::ZTOBJECTTYPE_TYPEDSPLINEDATA, kAssetType_TypedSplineList},
};
constexpr uint32_t kWorldPainterKinds[] = {didarez::ZTOBJECTTYPE_WORLDPAINTERQUADTREEDATA,
                                           didarez::ZTOBJECTTYPE_WORLDPAINTERDICTIONARYDATA,
                                           didarez::ZTOBJECTTYPE_WORLDPAINTERLAYERDATA};

assman::cAssetType PlainAssetType(uint32_t entryType) {
    for (const tPlainKind& k : kPlainKinds)
        if (k.mEntryType == entryType) return k.mAssetType;
    return assman::kInvalidAssetType;
}

// The asset type of an instance list's kind, or kInvalidAssetType for a kind that registers
// nothing. Tested in this order.
assman::cAssetType InstanceAssetType(uint32_t kind) {
    const struct {
        assman::cAssetType listKind, assetType;
    } kinds[] = {
        {didarez::kAssetType_Instance_Marquee, kAssetType_MarqueeInstance},
        {didarez::kAssetType_Instance_CreateACharacter, kAssetType_CACInstance},
        {didarez::kAssetType_Instance_LivingWorld, kAssetType_LWInstance},
        {didarez::kAssetType_Instance_Environment, kAssetType_EnviroInstance},
        {didarez::kAssetType_Instance_DMO, kAssetType_DMOInstance},
        {didarez::kAssetType_Instance_Trigger, kAssetType_WorldTrigger},
    };
    for (const auto& k : kinds)
        if (uint32_t(k.listKind) == kind) return k.assetType;
    return assman::kInvalidAssetType;
}

// The object the entry names, when it is an arena object (not a sub-reference or a part of one)
// of dictionary type `type` holding at least `minSize` bytes; null otherwise.
void* Target(Arena* arena, const tTOCEntry& entry, uint32_t type, uint32_t minSize, uint32_t* size = nullptr) {
    void* object = entry.m_pObject.get();
    if (!object || !arena) return nullptr;
    const ArenaDictEntry* found = zt::core::arena::ArenaEntryOf(arena, object);
    if (!found) return nullptr;
    const ArenaDictEntry& e = *found;
    if (uint32_t(e.typeId) != type || uint32_t(e.size) < minSize) return nullptr;
    if (size) *size = e.size;
    return object;
}

// The records of a list object (a 20-byte head, then `count` records of `recordSize` at
// `records`), when they lie inside its `size` bytes.
template <typename Record> Record* Records(void* object, uint32_t size, Record* records, uint32_t count) {
    if (count == 0) return records;
    const auto* base = static_cast<const uint8_t*>(object);
    const auto* at = reinterpret_cast<const uint8_t*>(records);
    if (!records || at < base + 20 || at > base + size) return nullptr;
    const uint64_t offset = uint64_t(at - base);
    if (offset + uint64_t(count) * sizeof(Record) > size) return nullptr;
    if ((offset % alignof(uint32_t)) != 0) return nullptr;
    return records;
}

Arena* ArenaOf(cAssetList* list) { return static_cast<cArena*>(list)->mRwArena; }

void Append(cAssetList* list, assman::cAsset* asset) {
    if (asset) list->push_back(asset);
}

// The record at the cursor, when it is the one this entry's process handler appended for this
// id, type and data; the cursor moves past it and the record is removed from the registry.
// Returns the record's data, or null when the record is not there.
void* TakeBack(cProcessArenaAsset::tUnprocessCursor& cursor, uint64_t id, assman::cAssetType type, const void* data,
               bool texture) {
    cArena& list = *cursor.mArena;
    if (cursor.mNext >= list.size()) return nullptr;
    assman::cAsset* asset = list[cursor.mNext];
    if (!asset || uint64_t(asset->mAssetID) != id || asset->mAssetType != type) return nullptr;
    const void* held = texture ? static_cast<tGameTextureAsset*>(asset->mAssetData)->mTexture.get() : asset->mAssetData;
    if (held != data) return nullptr;
    list[cursor.mNext++] = nullptr;
    return cProcessArenaAsset::mAssetManager->RemRegistryAsset(asset);
}

bool IsTextureRecordType(assman::cAssetType type) { return type == kAssetType_Texture || type == kAssetType_MiniMapTexture; }

}  // namespace

cProcessArenaAsset::cProcessArenaAsset(cVykAssetManager* manager) {
    mAssetManager = manager;
    manager->RegisterAssetCallbacks(assman::kAssetType_Arena, &ProcessArena, &UnprocessArena, this);
    RegisterTocCallbacks(kRenderTextureType, &ProcessTexture, &UnprocessTexture, this);
    RegisterTocCallbacks(assman::kAssetTocType_Texture, &ProcessTexture, &UnprocessTexture, this);
    RegisterTocCallbacks(assman::kAssetTocType_CubeMapTexture, &ProcessTexture, &UnprocessTexture, this);
    RegisterTocCallbacks(assman::kAssetTocType_MiniMapTexture, &ProcessMiniMapTexture, &UnprocessMiniMapTexture, this);
    RegisterTocCallbacks(assman::kAssetTocType_Palette, &ProcessPalette, &UnprocessPalette, this);
    RegisterTocCallbacks(didarez::ZTOBJECTTYPE_RENDERMATERIALDATA, &ProcessObject, &UnprocessObject, this);
    RegisterTocCallbacks(didarez::ZTOBJECTTYPE_INSTANCEDATA, &ProcessInstanceList, &UnprocessInstanceList, this);
    RegisterTocCallbacks(didarez::ZTOBJECTTYPE_TRIGGERINSTANCEDATA, &ProcessTriggerInstanceList,
                         &UnprocessTriggerInstanceList, this);
    RegisterTocCallbacks(didarez::ZTOBJECTTYPE_LOCATIONDESCDATA, &ProcessObject, &UnprocessObject, this);
    RegisterTocCallbacks(didarez::ZTOBJECTTYPE_DMODATA, &ProcessDMOData, &UnprocessDMOData, this);
    RegisterTocCallbacks(didarez::ZTOBJECTTYPE_SPLINEDATA, &ProcessObject, &UnprocessObject, this);
    for (uint32_t kind : kWorldPainterKinds) RegisterTocCallbacks(kind, &ProcessWorldPainter, &UnprocessObject, this);
    for (const tPlainKind& k : kPlainKinds) RegisterTocCallbacks(k.mEntryType, &ProcessObject, &UnprocessObject, this);
}

cProcessArenaAsset::~cProcessArenaAsset() {
    mTocCallbackMap.Clear();
    mAssetManager->UnregisterAssetCallbacks(assman::kAssetType_Arena);
}

bool cProcessArenaAsset::RegisterTocCallbacks(uint32_t type, void (*process)(cAssetList*, tTOCEntry&, void*),
                                              void (*unprocess)(tUnprocessCursor&, tTOCEntry&, void*), void* userData) {
    tCallback callback;
    callback.mProcess = process;
    callback.mUnprocess = unprocess;
    callback.mUserData = userData;
    return mTocCallbackMap.Insert(type, callback);
}

void cProcessArenaAsset::UnregisterTocCallbacks(uint32_t type) { mTocCallbackMap.Erase(type); }

zt::core::arena::Arena* cProcessArenaAsset::InitializeFromMemoryDump(const zt::Resource& resource) {
    auto* arena = static_cast<Arena*>(resource.m_baseResources[0]);
    if (!arena) return nullptr;
    arena->m_arenaGroup = 0u;
    zt::core::arena::ArenaIterator it;
    int ok = 1;
    if (!Arena::FixupStart(arena, &it, resource, &ok)) return nullptr;
    while (Arena::FixupNext(&it)) {
    }
    return ok ? arena : nullptr;
}

namespace {

didarez::tTableOfContents* FirstTableOfContents(Arena* arena) {
    zt::core::arena::ArenaExportedObject object;
    for (uint32_t i = 0, n = arena->GetNumExportedObjects(); i < n; ++i)
        if (arena->GetExportedObjectByIndex(i, &object) && object.typeId == didarez::ZTOBJECTTYPE_TABLEOFCONTENTS)
            return static_cast<didarez::tTableOfContents*>(object.ptr);
    return nullptr;
}

// What is left of an arena's records after its entries were walked: removed by record.
void RemoveRemaining(cArena* list) {
    for (assman::cAsset*& asset : *list) {
        if (!asset) continue;
        const bool texture = IsTextureRecordType(asset->mAssetType);
        void* data = cProcessArenaAsset::mAssetManager->RemRegistryAsset(asset);
        if (texture) dizov::Delete(static_cast<tGameTextureAsset*>(data));
        asset = nullptr;
    }
}

}  // namespace

assman::cAsset* cProcessArenaAsset::ProcessArena(assman::cAssetID id, const zt::Resource& resource, void* userData) {
    auto* self = static_cast<cProcessArenaAsset*>(userData);
    Arena* arena = InitializeFromMemoryDump(resource);
    if (!arena) {
        self->mRefusedArenas.Increment();
        OSReport("Arena asset 0x%016llx refused by its fix-up\n", static_cast<unsigned long long>(uint64_t(id)));
        return nullptr;
    }
    // Loaded arenas join the global group under their ids, so that an arena loaded later that
    // names this one among its external arenas finds it (a level's simulation world pointing into
    // its presentation world); an id already there keeps its first arena.
    if (!arena->Group()) GetGlobalArenaGroup()->AddArena(arena);
    didarez::tTableOfContents* toc = FirstTableOfContents(arena);
    const uint32_t count = toc ? uint32_t(toc->m_uiItemsCount) : 0u;
    cArena* list = new (dizov::kMemCategory_Asset, "cArena", 0) cArena(arena, count);
    if (!list) {
        arena->Release();
        return nullptr;
    }
    if (toc) {
        tTOCEntry* entries = toc->m_pArray.get();
        for (uint32_t i = 0; entries && i < count; ++i)
            if (const tCallback* callback = self->mTocCallbackMap.Find(entries[i].m_Type))
                callback->mProcess(list, entries[i], callback->mUserData);
    }
    assman::cAsset* record = mAssetManager->AddRegistryAsset(id, assman::kAssetType_Arena, list);
    if (!record) {
        RemoveRemaining(list);
        dizov::Delete(list);
        arena->Release();
    }
    return record;
}

zt::Resource cProcessArenaAsset::UnprocessArena(assman::cAsset* asset, void* userData) {
    auto* self = static_cast<cProcessArenaAsset*>(userData);
    if (!asset) return zt::Resource();
    auto* list = static_cast<cArena*>(asset->mAssetData);
    Arena* arena = list ? list->mRwArena : nullptr;
    if (list && arena) {
        if (didarez::tTableOfContents* toc = FirstTableOfContents(arena)) {
            tUnprocessCursor cursor{list, 0};
            tTOCEntry* entries = toc->m_pArray.get();
            for (uint32_t i = 0, n = toc->m_uiItemsCount; entries && i < n; ++i)
                if (const tCallback* callback = self->mTocCallbackMap.Find(entries[i].m_Type))
                    callback->mUnprocess(cursor, entries[i], callback->mUserData);
        }
        RemoveRemaining(list);
    }
    mAssetManager->RemRegistryAsset(asset);
    dizov::Delete(list);
    // Out of the group now: the next level's arena of the same id may load before this one goes.
    if (ArenaGroup* group = arena ? arena->Group() : nullptr) group->RemoveArena(arena);
    mAssetManager->DeferArenaRelease(arena);
    return zt::Resource();
}

void cProcessArenaAsset::Skip(const tTOCEntry& entry, const char* why, bool processing) {
    if (!processing) return;  // reported once, when the arena was processed
    mSkippedEntries.Increment();
    OSReport("Table-of-contents entry 0x%016llx (type 0x%08x) skipped: %s\n",
             static_cast<unsigned long long>(uint64_t(entry.m_uiGuid)), uint32_t(entry.m_Type), why);
}

// ---- Textures and palettes ----

void cProcessArenaAsset::ProcessTexture(cAssetList* list, tTOCEntry& entry, void* userData) {
    ProcessTextureAs(list, entry, userData, kAssetType_Texture, "tGameTextureAsset");
}

void cProcessArenaAsset::UnprocessTexture(tUnprocessCursor& cursor, tTOCEntry& entry, void*) {
    UnprocessTextureAs(cursor, entry, kAssetType_Texture);
}

void cProcessArenaAsset::ProcessMiniMapTexture(cAssetList* list, tTOCEntry& entry, void* userData) {
    ProcessTextureAs(list, entry, userData, kAssetType_MiniMapTexture, "RENDER_MiniMapTexture");
}

void cProcessArenaAsset::UnprocessMiniMapTexture(tUnprocessCursor& cursor, tTOCEntry& entry, void*) {
    UnprocessTextureAs(cursor, entry, kAssetType_MiniMapTexture);
}

void cProcessArenaAsset::ProcessTextureAs(cAssetList* list, tTOCEntry& entry, void* userData, assman::cAssetType type,
                                          const char* tag) {
    void* object = Target(ArenaOf(list), entry, kRenderTextureType, 1);
    if (!object) return static_cast<cProcessArenaAsset*>(userData)->Skip(entry, "not a texture", true);
    auto* record = new (dizov::kMemCategory_Asset, tag, 0) tGameTextureAsset();
    if (!record) return;
    record->mTexture = static_cast<renderengine::Texture*>(object);
    record->mMassiveAssetId = 0;
    assman::cAsset* asset = mAssetManager->AddRegistryAsset(uint64_t(entry.m_uiGuid), type, record);
    if (asset) list->push_back(asset);
    else dizov::Delete(record);
}

void cProcessArenaAsset::UnprocessTextureAs(tUnprocessCursor& cursor, tTOCEntry& entry, assman::cAssetType type) {
    if (void* object = Target(cursor.mArena->mRwArena, entry, kRenderTextureType, 1))
        dizov::Delete(static_cast<tGameTextureAsset*>(TakeBack(cursor, entry.m_uiGuid, type, object, true)));
}

void cProcessArenaAsset::ProcessPalette(cAssetList* list, tTOCEntry& entry, void* userData) {
    void* object = Target(ArenaOf(list), entry, kRenderPaletteType, 1);
    if (!object) return static_cast<cProcessArenaAsset*>(userData)->Skip(entry, "not a palette", true);
    Append(list, mAssetManager->AddRegistryAsset(uint64_t(entry.m_uiGuid), kAssetType_Palette, object));
}

void cProcessArenaAsset::UnprocessPalette(tUnprocessCursor& cursor, tTOCEntry& entry, void*) {
    if (void* object = Target(cursor.mArena->mRwArena, entry, kRenderPaletteType, 1))
        TakeBack(cursor, entry.m_uiGuid, kAssetType_Palette, object, false);
}

// ---- Objects registered as themselves ----

void cProcessArenaAsset::ProcessObject(cAssetList* list, tTOCEntry& entry, void* userData) {
    const uint32_t type = entry.m_Type;
    void* object = Target(ArenaOf(list), entry, type, 1);
    if (!object) return static_cast<cProcessArenaAsset*>(userData)->Skip(entry, "object of another type", true);
    Append(list, mAssetManager->AddRegistryAsset(uint64_t(entry.m_uiGuid), PlainAssetType(type), object));
}

void cProcessArenaAsset::ProcessWorldPainter(cAssetList* list, tTOCEntry& entry, void* userData) {
    void* object = Target(ArenaOf(list), entry, entry.m_Type, 1);
    if (!object) return static_cast<cProcessArenaAsset*>(userData)->Skip(entry, "object of another type", true);
    // A layer another loaded arena registered stays that arena's.
    if (mAssetManager->GetRegistry()->GetAsset(uint64_t(entry.m_uiGuid))) return;
    Append(list, mAssetManager->AddRegistryAsset(uint64_t(entry.m_uiGuid), kAssetType_WorldPainterLayer, object));
}

void cProcessArenaAsset::UnprocessObject(tUnprocessCursor& cursor, tTOCEntry& entry, void*) {
    const uint32_t type = entry.m_Type;
    void* object = Target(cursor.mArena->mRwArena, entry, type, 1);
    if (!object) return;
    bool painter = false;
    for (uint32_t kind : kWorldPainterKinds) painter |= kind == type;
    TakeBack(cursor, entry.m_uiGuid, painter ? kAssetType_WorldPainterLayer : PlainAssetType(type), object, false);
}

// ---- Lists: one record per element ----

namespace {

// Calls `each` for every record of the list object the entry names, when the object is of
// `Data`'s type and holds its head and records; false when it does not.
template <typename Data, typename Record, typename Each>
bool ForEachRecord(Arena* arena, tTOCEntry& entry, Record* (*records)(Data&, uint32_t&), Each each) {
    uint32_t size = 0;
    auto* data = static_cast<Data*>(Target(arena, entry, Data::GetZtType(), sizeof(Data), &size));
    if (!data) return false;
    uint32_t n = 0;
    Record* first = Records(data, size, records(*data, n), n);
    if (!first && n) return false;
    for (uint32_t i = 0; i < n; ++i) each(first[i]);
    return true;
}

didarez::tInstance* InstancesOf(didarez::tInstanceData& d, uint32_t& n) {
    n = d.m_uiNumInstances;
    return d.m_Instances.get();
}
didarez::tTriggerInstance* TriggersOf(didarez::tTriggerInstanceData& d, uint32_t& n) {
    n = d.m_uiNumInstances;
    return d.m_Instances.get();
}
didarez::tDMO* DMOsOf(didarez::tDMOData& d, uint32_t& n) {
    n = d.m_uiNumDMOs;
    return d.m_DMOs.get();
}

// The asset type an instance list entry registers under; kInvalidAssetType for anything else.
assman::cAssetType InstanceListType(Arena* arena, const tTOCEntry& entry) {
    auto* data = static_cast<didarez::tInstanceData*>(
        Target(arena, entry, didarez::ZTOBJECTTYPE_INSTANCEDATA, sizeof(didarez::tInstanceData)));
    return data ? InstanceAssetType(data->m_TypeID) : assman::kInvalidAssetType;
}

}  // namespace

void cProcessArenaAsset::ProcessInstanceList(cAssetList* list, tTOCEntry& entry, void* userData) {
    const assman::cAssetType type = InstanceListType(ArenaOf(list), entry);
    const bool ok = ForEachRecord(ArenaOf(list), entry, &InstancesOf, [&](didarez::tInstance& r) {
        // A list of a kind without an asset type registers nothing.
        if (type != assman::kInvalidAssetType)
            Append(list, mAssetManager->AddRegistryAsset(uint64_t(r.m_uiGuid), type, &r));
    });
    if (!ok) static_cast<cProcessArenaAsset*>(userData)->Skip(entry, "not an instance list that holds its records", true);
}

void cProcessArenaAsset::UnprocessInstanceList(tUnprocessCursor& cursor, tTOCEntry& entry, void*) {
    Arena* arena = cursor.mArena->mRwArena;
    const assman::cAssetType type = InstanceListType(arena, entry);
    if (type == assman::kInvalidAssetType) return;
    ForEachRecord(arena, entry, &InstancesOf, [&](didarez::tInstance& r) { TakeBack(cursor, r.m_uiGuid, type, &r, false); });
}

void cProcessArenaAsset::ProcessTriggerInstanceList(cAssetList* list, tTOCEntry& entry, void* userData) {
    const bool ok = ForEachRecord(ArenaOf(list), entry, &TriggersOf, [&](didarez::tTriggerInstance& r) {
        Append(list, mAssetManager->AddRegistryAsset(uint64_t(r.m_uiGuidLocal), kAssetType_WorldTriggerFull, &r));
    });
    if (!ok) static_cast<cProcessArenaAsset*>(userData)->Skip(entry, "not a trigger list that holds its records", true);
}

void cProcessArenaAsset::UnprocessTriggerInstanceList(tUnprocessCursor& cursor, tTOCEntry& entry, void*) {
    ForEachRecord(cursor.mArena->mRwArena, entry, &TriggersOf, [&](didarez::tTriggerInstance& r) {
        TakeBack(cursor, r.m_uiGuidLocal, kAssetType_WorldTriggerFull, &r, false);
    });
}

void cProcessArenaAsset::ProcessDMOData(cAssetList* list, tTOCEntry& entry, void* userData) {
    const bool ok = ForEachRecord(ArenaOf(list), entry, &DMOsOf, [&](didarez::tDMO& r) {
        Append(list, mAssetManager->AddRegistryAsset(uint64_t(r.m_uiGuid), kAssetType_DMO, &r));
    });
    if (!ok) static_cast<cProcessArenaAsset*>(userData)->Skip(entry, "not a moving-object list that holds its records", true);
}

void cProcessArenaAsset::UnprocessDMOData(tUnprocessCursor& cursor, tTOCEntry& entry, void*) {
    ForEachRecord(cursor.mArena->mRwArena, entry, &DMOsOf,
                  [&](didarez::tDMO& r) { TakeBack(cursor, r.m_uiGuid, kAssetType_DMO, &r, false); });
}
