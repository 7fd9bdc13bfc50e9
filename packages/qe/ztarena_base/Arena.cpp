#include "ztarena_base/Arena.h"

#include <cstring>
#include <initializer_list>

#include "platform/os/OSMemory.h"
#include "ztarena_base/Atoms.h"
#include "ztcore/Assert.h"
#include "ztcore/SharedGlobal.h"
#include "ztcore/StringHash.h"

namespace zt::core::arena {

const ArenaFileHeader zt_ArenaFileHeader = {
    {0x89, 'Z', 'T', '4'}, {'r', 'e', 'v', 0}, {0x0D, 0x0A, 0x1A, 0x0A}, 1, 32, 4, 0, {'4', '5', '4', 0},
    {'0', '0', '0', 0}, {}};

namespace {

constexpr uint32_t kNullArenaBytes = 1024;

struct ArenaManagerData {
    zt_ArenaTypeRegistry* m_typeRegistry = nullptr;
    ArenaGroup m_ArenaGroup;
    Arena* m_NullArena = nullptr;  // 1024 bytes of console memory
    uint32_t m_isOpen = 0;
};

ArenaManagerData& Data() { return SharedGlobal<ArenaManagerData, 1161361745u>::Data(); }


}  // namespace

ResourceDescriptor StoredResourceDescriptor::Get() const {
    ResourceDescriptor d;
    for (int i = 0; i < kNumResourceBlocks; ++i)
        d.m_baseResourceDescriptors[i] = BaseResourceDescriptor(blocks[i].size, blocks[i].alignment);
    return d;
}

void StoredResourceDescriptor::Set(const ResourceDescriptor& d) {
    for (int i = 0; i < kNumResourceBlocks; ++i) {
        blocks[i].size = d.m_baseResourceDescriptors[i].m_size;
        blocks[i].alignment = d.m_baseResourceDescriptors[i].m_alignment;
    }
}

// ---- Registry ----

uint32_t RegisterArenaCallback(const void* fn, const char* name) {
    if (!fn) return 0;
    if (uint32_t id = HostFunctionRegistry::IdOf(fn)) return id;
    uint32_t id = stringhash32(name);
    if (id == 0) id = 1;
    if (!HostFunctionRegistry::Register(id, fn, name)) {
        ZT_ASSERT_MSG(false, "arena callback id taken");
        return 0;
    }
    return id;
}

void ArenaTypeReg::SetUnfix(ArenaUnfixCB fn, const char* name) {
    unfixCB.setId(RegisterArenaCallback(reinterpret_cast<const void*>(fn), name));
}
void ArenaTypeReg::SetRefix(ArenaRefixCB fn, const char* name) {
    refixCB.setId(RegisterArenaCallback(reinterpret_cast<const void*>(fn), name));
}
void ArenaTypeReg::SetFixup(ArenaFixupCB fn, const char* name) {
    fixupCB.setId(RegisterArenaCallback(reinterpret_cast<const void*>(fn), name));
}
void ArenaTypeReg::SetDestruct(ArenaDestructCB fn, const char* name) {
    destructCB.setId(RegisterArenaCallback(reinterpret_cast<const void*>(fn), name));
}

int zt_PassthroughFixupCB(void*, ArenaIterator*) { return 1; }
SizeAndAlignment* zt_PassthroughUnfixCB(void*, SizeAndAlignment* sizes) { return sizes; }
void zt_PassthroughRefixCB(void*, void*, ArenaIterator*) {}

namespace {
void SetPassthrough(ArenaTypeReg* r) {
    r->SetUnfix(zt_PassthroughUnfixCB, "zt_PassthroughUnfixCB");
    r->SetRefix(zt_PassthroughRefixCB, "zt_PassthroughRefixCB");
    r->SetFixup(zt_PassthroughFixupCB, "zt_PassthroughFixupCB");
    r->destructCB.setId(0);
}
}  // namespace

zt_ArenaTypeRegistry* zt_ArenaTypeRegistry::Open(void* buffer, uint32_t size) {
    uint8_t* aligned = MemAlign(static_cast<uint8_t*>(buffer), 4);
    uint32_t skip = uint32_t(aligned - static_cast<uint8_t*>(buffer));
    if (size < skip + 8) return nullptr;
    auto* r = reinterpret_cast<zt_ArenaTypeRegistry*>(aligned);
    r->numEntries = (size - skip - 8) / uint32_t(sizeof(ArenaTypeReg));
    r->numUsed = 0;
    return r;
}

ArenaTypeReg* zt_ArenaTypeRegistry::Add(ZtObjectType id) {
    if (uint32_t(numUsed) >= uint32_t(numEntries)) return nullptr;  // the set of types must fit
    ArenaTypeReg* r = Records() + uint32_t(numUsed);
    numUsed = uint32_t(numUsed) + 1;
    r->id = id;
    SetPassthrough(r);
    return r;
}

ArenaTypeReg* zt_ArenaTypeRegistry::Find(ZtObjectType id) {
    ArenaTypeReg* r = Records();
    for (uint32_t i = 0, n = numUsed; i < n; ++i)
        if (uint32_t(r[i].id) == id) return &r[i];
    return nullptr;
}

ArenaTypeReg* zt_FindTypeReg(ZtObjectType id) {
    zt_ArenaTypeRegistry* reg = Data().m_typeRegistry;
    return reg ? reg->Find(id) : nullptr;
}

ArenaTypeReg* ArenaTypeRegGetType(ZtObjectType id) {
    zt_ArenaTypeRegistry* reg = Data().m_typeRegistry;
    if (!reg) return nullptr;
    if (ArenaTypeReg* r = reg->Find(id)) return r;
    return reg->Add(id);
}

void zt_RegisterBaseResourceTypes() {
    for (ZtObjectType t = ZTOBJECTTYPE_BASERESOURCE_START; t <= ZTOBJECTTYPE_BASERESOURCE_START + 3; ++t)
        if (ArenaTypeReg* r = ArenaTypeRegGetType(t)) SetPassthrough(r);
}

// ---- Groups ----

namespace {
ArenaGroup* gGroups[ArenaGroup::kMaxGroups];  // handle - 1 -> group
}

ArenaGroup::ArenaGroup(ArenaIdMap* map) : m_ArenaIdMap(map), mHandle(0) {
    for (uint32_t i = 0; i < kMaxGroups; ++i)
        if (!gGroups[i]) {
            gGroups[i] = this;
            mHandle = i + 1;
            return;
        }
    ZT_ASSERT_MSG(false, "too many arena groups");
}

ArenaGroup::~ArenaGroup() {
    if (mHandle) gGroups[mHandle - 1] = nullptr;
}

ArenaGroup* ArenaGroup::FromHandle(uint32_t handle) {
    return handle >= 1 && handle <= kMaxGroups ? gGroups[handle - 1] : nullptr;
}

Arena* ArenaGroup::FindArena(uint32_t arenaId) {
    if (!m_ArenaIdMap) return nullptr;
    auto it = m_ArenaIdMap->Find(arenaId);
    return it == m_ArenaIdMap->End() ? nullptr : it->datum;
}

bool ArenaGroup::AddArena(Arena* arena) {
    if (!m_ArenaIdMap || !mHandle) return false;
    UInt32KeyHashTraits<Arena*>::Slot slot;
    slot.key = arena->id;
    slot.datum = arena;
    if (!m_ArenaIdMap->Insert(slot)) return false;
    arena->m_arenaGroup = mHandle;
    return true;
}

void ArenaGroup::RemoveArena(Arena* arena) {
    if (m_ArenaIdMap) {
        auto it = m_ArenaIdMap->Find(arena->id);
        if (it != m_ArenaIdMap->End() && it->datum == arena) m_ArenaIdMap->Erase(it);
    }
    arena->m_arenaGroup = 0u;
}

ArenaGroup* Arena::Group() const { return ArenaGroup::FromHandle(m_arenaGroup); }

ArenaIdMap* GetDefaultArenaMap() {
    static UInt32KeyHashTraits<Arena*>::Slot sSlots[1024];
    static ArenaIdMap sMap(sSlots, 1024);
    return &sMap;
}

ArenaGroup* GetGlobalArenaGroup() { return &Data().m_ArenaGroup; }
Arena* GetNullArena() { return Data().m_NullArena; }
bool ztArenaIsOpen() { return Data().m_isOpen != 0; }

// ---- Sections ----

ArenaSectionTypes* ArenaSectionManifest::Types() {
    return uint32_t(numEntries) > 0 ? static_cast<ArenaSectionTypes*>(Section(0)) : nullptr;
}
ArenaSectionExternalArenas* ArenaSectionManifest::ExternalArenas() {
    return uint32_t(numEntries) > 1 ? static_cast<ArenaSectionExternalArenas*>(Section(1)) : nullptr;
}
ArenaSectionSubreferences* ArenaSectionManifest::Subreferences() {
    return uint32_t(numEntries) > 2 ? static_cast<ArenaSectionSubreferences*>(Section(2)) : nullptr;
}
ArenaSectionAtoms* ArenaSectionManifest::Atoms() {
    return uint32_t(numEntries) > 3 ? static_cast<ArenaSectionAtoms*>(Section(3)) : nullptr;
}

ResourceDescriptor ArenaSectionManifest::GetResourceDescriptor() { return ResourceDescriptor(4 * 4 + 12, 4); }
ResourceDescriptor ArenaSectionTypes::GetResourceDescriptor(uint32_t n) { return ResourceDescriptor(4 * n + 12, 4); }
ResourceDescriptor ArenaSectionExternalArenas::GetResourceDescriptor(uint32_t n) {
    return ResourceDescriptor(8 * n + 12, 4);
}
ResourceDescriptor ArenaSectionSubreferences::GetResourceDescriptor() { return ResourceDescriptor(28, 4); }
ResourceDescriptor ArenaSectionAtoms::GetResourceDescriptor() { return ResourceDescriptor(12, 4); }

int ArenaSectionManifest::Fixup(void* section, ArenaIterator* it) {
    auto* m = static_cast<ArenaSectionManifest*>(section);
    const uint32_t self = ToConsoleAddress(m);
    m->dict = self + uint32_t(m->dict);
    be<uint32_t>* list = m->List();
    const uint32_t n = m->numEntries;
    for (uint32_t i = 0; i < n; ++i) list[i] = self + uint32_t(list[i]);
    int ok = 1;
    for (uint32_t i = 0; i < n && ok; ++i) {
        ArenaSection* s = m->Section(i);
        ArenaTypeReg* r = zt_FindTypeReg(s->typeReg);
        ArenaFixupCB fn = r ? r->fixupCB.get() : nullptr;
        if (fn && !fn(s, it)) ok = 0;
        s->typeReg = ToConsoleAddress(r);
    }
    return ok;
}

int ArenaSectionTypes::Fixup(void* section, ArenaIterator*) {
    auto* t = static_cast<ArenaSectionTypes*>(section);
    t->dict = ToConsoleAddress(t) + uint32_t(t->dict);
    auto* slots = reinterpret_cast<be<uint32_t>*>(t->Slots());
    slots[0] = 0u;
    for (uint32_t k = 1; k <= 3; ++k) slots[k] = BaseResourceIndexToTypeId(k);
    for (uint32_t i = 0, n = t->numEntries; i < n; ++i) t->Slots()[i] = zt_FindTypeReg(slots[i]);
    return 1;
}

namespace {
ArenaGroup* ResolvingGroup(Arena* arena) {
    // Loaders clear the record's group before fix-up; other arenas are then found in the
    // global group, where loaded arenas are registered.
    ArenaGroup* g = arena->Group();
    return g ? g : GetGlobalArenaGroup();
}
}  // namespace

void ArenaSectionExternalArenas::SynchronizeInternalArenas(Arena* arena, ArenaSectionSubreferences* subrefs) {
    ArenaSectionManifest* m = arena->Manifest();
    ArenaSectionExternalArenas* ext = m ? m->ExternalArenas() : nullptr;
    if (!ext || uint32_t(ext->numEntries) < 3) return;
    ext->Arenas()[0] = arena;
    ext->Dicts()[0] = arena->Dict();
    ext->Arenas()[2] = arena;
    ext->Dicts()[2] = subrefs ? subrefs->Dict() : nullptr;
}

int ArenaSectionExternalArenas::Fixup(void* section, ArenaIterator* it) {
    auto* ext = static_cast<ArenaSectionExternalArenas*>(section);
    Arena* arena = it->m_arena;
    ext->dict = ToConsoleAddress(ext) + uint32_t(ext->dict);
    ext->Arenas()[0] = arena;
    ext->Dicts()[0] = arena->Dict();
    Arena* null = GetNullArena();
    ext->Arenas()[1] = null;
    ext->Dicts()[1] = null ? null->Dict() : nullptr;
    ArenaSectionSubreferences* subrefs = arena->Manifest()->Subreferences();
    ext->Arenas()[2] = arena;
    ext->Dicts()[2] = reinterpret_cast<ArenaDictEntry*>(reinterpret_cast<uint8_t*>(arena) + uint32_t(subrefs->dict));
    ArenaGroup* group = ResolvingGroup(arena);
    for (uint32_t i = 3, n = ext->numEntries; i < n; ++i) {
        Arena* other = group->FindArena(ext->Arenas()[i].address());
        ext->Arenas()[i] = other;
        ext->Dicts()[i] = other ? other->Dict() : nullptr;
    }
    return 1;
}

int ArenaSectionSubreferences::Fixup(void* section, ArenaIterator* it) {
    auto* s = static_cast<ArenaSectionSubreferences*>(section);
    Arena* arena = it->m_arena;
    const uint32_t a = ToConsoleAddress(arena);
    s->dict = a + uint32_t(s->dict);
    s->records = a + uint32_t(s->records);
    ArenaDictEntry* dict = s->Dict();
    ArenaSectionSubreferencesRecord* records = s->Records();
    for (uint32_t i = 0, n = s->numUsed; i < n; ++i) {
        auto* object = static_cast<uint8_t*>(arena->IdToObject(records[i].objectId));
        dict[i].ptr = object ? object + uint32_t(records[i].offset) : nullptr;
    }
    arena->Manifest()->ExternalArenas()->Dicts()[2] = dict;
    return 1;
}

int ArenaSectionAtoms::Fixup(void* section, ArenaIterator* it) {
    auto* s = static_cast<ArenaSectionAtoms*>(section);
    if (uint32_t(s->atomTable) == 0) return 1;
    auto* table = static_cast<StaticAtomTable*>(it->m_arena->IdToObject(s->atomTable));
    if (!table) return 0;
    table->Fixup();
    s->atomTable = ToConsoleAddress(table);
    it->m_fixupAtomTable = table;
    // The arena's atoms join the process-wide ones now, so that objects can translate their
    // ids during fix-up; an arena whose atoms cannot all be registered is not loaded.
    if (it->fixupAtomCallback) {
        for (uint32_t id = 0, n = table->table->numAtomIDs; id < n; ++id)
            if (const char* name = table->At(uint16_t(id)))
                if (it->fixupAtomCallback->At(name) == StaticAtomTable::kEmpty) return 0;
        it->m_arenaLocalAtomTableAdded = 1;
    }
    return 1;
}

void ArenaSectionRegisterArenaReadCallbacks() {
    ArenaTypeRegGetType(ZTOBJECTTYPE_SECTIONMANIFEST)->SetFixup(ArenaSectionManifest::Fixup, "ArenaSectionManifest::Fixup");
    ArenaTypeRegGetType(ZTOBJECTTYPE_SECTIONTYPES)->SetFixup(ArenaSectionTypes::Fixup, "ArenaSectionTypes::Fixup");
    ArenaTypeRegGetType(ZTOBJECTTYPE_SECTIONEXTERNALARENAS)
        ->SetFixup(ArenaSectionExternalArenas::Fixup, "ArenaSectionExternalArenas::Fixup");
    ArenaTypeRegGetType(ZTOBJECTTYPE_SECTIONSUBREFERENCES)
        ->SetFixup(ArenaSectionSubreferences::Fixup, "ArenaSectionSubreferences::Fixup");
    ArenaTypeRegGetType(ZTOBJECTTYPE_SECTIONATOMS)->SetFixup(ArenaSectionAtoms::Fixup, "ArenaSectionAtoms::Fixup");
}

// ---- Sections, write side ----

namespace {
ArenaTypeReg* RecordOf(const ArenaSection* s) { return static_cast<ArenaTypeReg*>(FromConsoleAddress(s->typeReg)); }
ZtObjectType TypeOf(const ArenaSection* s) {
    const ArenaTypeReg* r = RecordOf(s);
    return r ? uint32_t(r->id) : 0u;
}
void WriteWords(ArenaIterator* it, std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) {
        const be<uint32_t> v = w;
        it->CallWriteCB(&v, 4, 0);
    }
}
}  // namespace

uint32_t ArenaSectionFileSize(const ArenaSection* s, ZtObjectType type) {
    const uint32_t n = s->numEntries;
    switch (type) {
    case ZTOBJECTTYPE_SECTIONMANIFEST: return 4 * n + 12;
    case ZTOBJECTTYPE_SECTIONTYPES: return 4 * n + 12;
    case ZTOBJECTTYPE_SECTIONEXTERNALARENAS: return 8 * n + 12;
    case ZTOBJECTTYPE_SECTIONSUBREFERENCES: return 28;
    case ZTOBJECTTYPE_SECTIONATOMS: return 12;
    default: return 0;
    }
}

SizeAndAlignment* ArenaSectionManifest::Unfix(void* section, SizeAndAlignment* sizes) {
    auto* m = static_cast<ArenaSectionManifest*>(section);
    sizes->extraSize += 4 * uint32_t(m->numEntries) + 12;
    for (uint32_t i = 0, n = m->numEntries; i < n; ++i) {
        ArenaSection* s = m->Section(i);
        ArenaTypeReg* r = RecordOf(s);
        if (ArenaUnfixCB fn = r ? r->unfixCB.get() : nullptr) sizes = fn(s, sizes);
    }
    return sizes;
}

void ArenaSectionManifest::Refix(void* section, void*, ArenaIterator* it) {
    auto* m = static_cast<ArenaSectionManifest*>(section);
    const uint32_t n = m->numEntries;
    WriteWords(it, {ZTOBJECTTYPE_SECTIONMANIFEST, n, 12});
    // The sections follow the list, each at a 4-aligned offset from the manifest.
    uint32_t at = 12 + 4 * n;
    for (uint32_t i = 0; i < n; ++i) {
        WriteWords(it, {at});
        at = SizeAlign(at + ArenaSectionFileSize(m->Section(i), TypeOf(m->Section(i))), 4);
    }
    for (uint32_t i = 0; i < n; ++i) {
        ArenaSection* s = m->Section(i);
        ArenaTypeReg* r = RecordOf(s);
        if (ArenaRefixCB fn = r ? r->refixCB.get() : nullptr) fn(s, nullptr, it);
        const uint32_t size = ArenaSectionFileSize(s, TypeOf(s));
        it->CallWriteCB(nullptr, 0, SizeAlign(size, 4) - size);
    }
}

SizeAndAlignment* ArenaSectionTypes::Unfix(void* section, SizeAndAlignment* sizes) {
    sizes->extraSize += 4 * uint32_t(static_cast<ArenaSectionTypes*>(section)->numEntries) + 12;
    return sizes;
}

void ArenaSectionTypes::Refix(void* section, void*, ArenaIterator* it) {
    auto* t = static_cast<ArenaSectionTypes*>(section);
    const uint32_t n = t->numEntries;
    WriteWords(it, {ZTOBJECTTYPE_SECTIONTYPES, n, 12});
    for (uint32_t i = 0; i < n; ++i) {
        const ArenaTypeReg* r = t->Slots()[i].get();
        WriteWords(it, {r ? uint32_t(r->id) : 0u});
    }
}

SizeAndAlignment* ArenaSectionExternalArenas::Unfix(void* section, SizeAndAlignment* sizes) {
    sizes->extraSize += 8 * uint32_t(static_cast<ArenaSectionExternalArenas*>(section)->numEntries) + 12;
    return sizes;
}

void ArenaSectionExternalArenas::Refix(void* section, void*, ArenaIterator* it) {
    auto* ext = static_cast<ArenaSectionExternalArenas*>(section);
    const uint32_t n = ext->numEntries;
    WriteWords(it, {ZTOBJECTTYPE_SECTIONEXTERNALARENAS, n, 12 + 4 * n});
    // A slot whose arena was not loaded lost its id at fix-up; it is written as 0.
    for (uint32_t i = 0; i < n; ++i) {
        const Arena* a = ext->Arenas()[i].get();
        WriteWords(it, {a ? uint32_t(a->id) : 0u});
    }
    it->CallWriteCB(nullptr, 0, 4 * n);
}

SizeAndAlignment* ArenaSectionSubreferences::Unfix(void*, SizeAndAlignment* sizes) {
    sizes->extraSize += 28;
    return sizes;
}

void ArenaSectionSubreferences::Refix(void* section, void*, ArenaIterator* it) {
    auto* s = static_cast<ArenaSectionSubreferences*>(section);
    const uint32_t used = s->numUsed;
    WriteWords(it, {ZTOBJECTTYPE_SECTIONSUBREFERENCES, used, 0, 0, s->m_dictAfterRefix, s->m_recordsAfterRefix, used});
}

SizeAndAlignment* ArenaSectionAtoms::Unfix(void* section, SizeAndAlignment* sizes) {
    auto* s = static_cast<ArenaSectionAtoms*>(section);
    if (void* table = FromConsoleAddress(s->atomTable)) {
        uint32_t id = 0;
        if (!sizes->m_iterator->m_arena->ObjectToId(table, sizes->m_iterator, &id)) sizes->m_iterator->m_unfixFailed = true;
        else s->atomTable = id;
    }
    sizes->extraSize = SizeAlign(sizes->extraSize, 4) + 12;
    return sizes;
}

void ArenaSectionAtoms::Refix(void* section, void*, ArenaIterator* it) {
    auto* s = static_cast<ArenaSectionAtoms*>(section);
    WriteWords(it, {ZTOBJECTTYPE_SECTIONATOMS, s->numEntries, s->atomTable});
    if (uint32_t(s->atomTable)) s->atomTable = ToConsoleAddress(it->m_arena->IdToObject(s->atomTable));
}

void ArenaSectionRegisterArenaWriteCallbacks() {
    ArenaTypeReg* r = ArenaTypeRegGetType(ZTOBJECTTYPE_SECTIONMANIFEST);
    r->SetUnfix(ArenaSectionManifest::Unfix, "ArenaSectionManifest::Unfix");
    r->SetRefix(ArenaSectionManifest::Refix, "ArenaSectionManifest::Refix");
    r = ArenaTypeRegGetType(ZTOBJECTTYPE_SECTIONTYPES);
    r->SetUnfix(ArenaSectionTypes::Unfix, "ArenaSectionTypes::Unfix");
    r->SetRefix(ArenaSectionTypes::Refix, "ArenaSectionTypes::Refix");
    r = ArenaTypeRegGetType(ZTOBJECTTYPE_SECTIONEXTERNALARENAS);
    r->SetUnfix(ArenaSectionExternalArenas::Unfix, "ArenaSectionExternalArenas::Unfix");
    r->SetRefix(ArenaSectionExternalArenas::Refix, "ArenaSectionExternalArenas::Refix");
    r = ArenaTypeRegGetType(ZTOBJECTTYPE_SECTIONSUBREFERENCES);
    r->SetUnfix(ArenaSectionSubreferences::Unfix, "ArenaSectionSubreferences::Unfix");
    r->SetRefix(ArenaSectionSubreferences::Refix, "ArenaSectionSubreferences::Refix");
    r = ArenaTypeRegGetType(ZTOBJECTTYPE_SECTIONATOMS);
    r->SetUnfix(ArenaSectionAtoms::Unfix, "ArenaSectionAtoms::Unfix");
    r->SetRefix(ArenaSectionAtoms::Refix, "ArenaSectionAtoms::Refix");
}

uint32_t zt_ArenaGetSectionsSize(uint32_t numTypes, uint32_t numExternalArenas) {
    ResourceDescriptor d = ArenaSectionManifest::GetResourceDescriptor();
    d += ArenaSectionTypes::GetResourceDescriptor(numTypes);
    d += ArenaSectionExternalArenas::GetResourceDescriptor(numExternalArenas);
    d += ArenaSectionSubreferences::GetResourceDescriptor();
    d += ArenaSectionAtoms::GetResourceDescriptor();
    return d.GetSize();
}

ArenaSectionManifest* zt_InitializeSections(void* at, uint32_t numTypes, uint32_t numExternalArenas) {
    auto* p = MemAlign(static_cast<uint8_t*>(at), 4);
    std::memset(p, 0, zt_ArenaGetSectionsSize(numTypes, numExternalArenas));
    auto* m = reinterpret_cast<ArenaSectionManifest*>(p);
    auto* types = reinterpret_cast<ArenaSectionTypes*>(p + 28);
    auto* ext = reinterpret_cast<ArenaSectionExternalArenas*>(p + 28 + 12 + 4 * numTypes);
    auto* subrefs = reinterpret_cast<ArenaSectionSubreferences*>(reinterpret_cast<uint8_t*>(ext) + 12 + 8 * numExternalArenas);
    auto* atoms = reinterpret_cast<ArenaSectionAtoms*>(subrefs + 1);
    m->typeReg = ToConsoleAddress(zt_FindTypeReg(ZTOBJECTTYPE_SECTIONMANIFEST));
    m->numEntries = 4u;
    m->dict = ToConsoleAddress(m) + 12;
    ArenaSection* list[4] = {types, ext, subrefs, atoms};
    const ZtObjectType kinds[4] = {ZTOBJECTTYPE_SECTIONTYPES, ZTOBJECTTYPE_SECTIONEXTERNALARENAS,
                                   ZTOBJECTTYPE_SECTIONSUBREFERENCES, ZTOBJECTTYPE_SECTIONATOMS};
    for (int i = 0; i < 4; ++i) {
        m->List()[i] = ToConsoleAddress(list[i]);
        list[i]->typeReg = ToConsoleAddress(zt_FindTypeReg(kinds[i]));
    }
    types->numEntries = numTypes;
    types->dict = ToConsoleAddress(types) + 12;
    for (uint32_t i = 0; i < numTypes && i < 4; ++i) types->Slots()[i] = zt_FindTypeReg(i == 0 ? 0 : BaseResourceIndexToTypeId(i));
    ext->numEntries = numExternalArenas;
    ext->dict = ToConsoleAddress(ext) + 12 + 4 * numExternalArenas;
    subrefs->dict = ToConsoleAddress(subrefs);  // no sub-references yet: an empty list
    subrefs->records = ToConsoleAddress(subrefs);
    return m;
}

ArenaSectionManifest* zt_NullSections::Initialize(void* at) {
    ArenaSectionManifest* m = zt_InitializeSections(at, kNumTypes, kNumExternalArenas);
    m->Types()->Slots()[4] = zt_FindTypeReg(ZTOBJECTTYPE_ARENALOCALATOMTABLE);
    return m;
}

// ---- Building at run time ----

ResourceDescriptor Arena::GetResourceDescriptor(uint32_t numEntries, uint32_t virt, uint32_t, uint32_t numTypes,
                                                uint32_t numExternalArenas, const ResourceDescriptor& extra) {
    ResourceDescriptor d(kArenaRecordSize, 4);
    if (!virt) {
        d += ArenaSectionManifest::GetResourceDescriptor();
        d += ArenaSectionTypes::GetResourceDescriptor(numTypes);
        d += ArenaSectionExternalArenas::GetResourceDescriptor(numExternalArenas);
        d += ArenaSectionSubreferences::GetResourceDescriptor();
        d += ArenaSectionAtoms::GetResourceDescriptor();
        d += extra;
    }
    d += ResourceDescriptor(24 * numEntries, 4);
    return d;
}

Arena* Arena::Initialize(const Resource& resource, uint32_t numEntries, uint32_t virt, uint32_t arenaId,
                         ArenaSectionManifest* manifest, uint32_t numTypes, uint32_t numExternalArenas,
                         const ResourceDescriptor& extra, ArenaGroup* group) {
    auto* a = static_cast<Arena*>(resource.m_baseResources[0]);
    std::memset(static_cast<void*>(a), 0, kArenaRecordSize);
    std::memcpy(&a->header, &zt_ArenaFileHeader, sizeof(ArenaFileHeader));
    uint8_t* behind = MemAlign(reinterpret_cast<uint8_t*>(a) + kArenaRecordSize, 4);
    uint8_t* dict;
    if (!virt) {
        if (!manifest) manifest = zt_InitializeSections(behind, numTypes, numExternalArenas);
        dict = MemAlign(MemAlign(behind + zt_ArenaGetSectionsSize(numTypes, numExternalArenas), 4) + extra.GetSize(), 4);
    } else {
        dict = behind;
    }
    a->sections = ToConsoleAddress(manifest);
    a->id = arenaId;
    a->dictStart = ToConsoleAddress(dict);
    a->numEntries = numEntries;
    a->numUsed = 0u;
    ResourceDescriptor d = GetResourceDescriptor(numEntries, virt, arenaId, numTypes, numExternalArenas, extra);
    a->m_resourceDescriptor.Set(d);
    for (int i = 0; i < kNumResourceBlocks; ++i) a->m_resource[i] = resource.m_baseResources[i];
    a->m_resourcesUsed.Set(virt ? d : ResourceDescriptor(kArenaRecordSize, 4));
    a->base = ToConsoleAddress(a);
    a->virt = virt;
    if (manifest) ArenaSectionExternalArenas::SynchronizeInternalArenas(a, manifest->Subreferences());
    if (manifest && manifest->ExternalArenas() && uint32_t(manifest->ExternalArenas()->numEntries) > 1) {
        Arena* null = GetNullArena() ? GetNullArena() : a;
        manifest->ExternalArenas()->Arenas()[1] = null;
        manifest->ExternalArenas()->Dicts()[1] = null->Dict();
    }
    a->m_arenaGroup = 0u;
    if (group) group->AddArena(a);
    return a;
}

void AddResourceToArena(const Resource& resource, const ResourceDescriptor& descriptor, ZtObjectType typeId,
                        ArenaDictAdder* adder) {
    auto append = [&](void* p, const BaseResourceDescriptor& d, ZtObjectType t) {
        ArenaDictEntry& e = *adder->entry++;
        e.ptr = p;
        e.reloc = 0u;
        e.size = d.m_size;
        e.align = d.m_alignment;
        e.typeIndex = 0xFFFFFFFFu;
        e.typeId = t;
        ++*adder->numUsed;
    };
    for (int k = 1; k < kNumResourceBlocks; ++k)
        if (resource.m_baseResources[k])
            append(resource.m_baseResources[k], descriptor.m_baseResourceDescriptors[k], BaseResourceIndexToTypeId(k));
    append(resource.m_baseResources[0], descriptor.m_baseResourceDescriptors[0], typeId);
}

uint32_t Arena::AddObject(const Resource& resource, ZtObjectType typeId, const ResourceDescriptor& descriptor) {
    uint32_t needed = 1;
    for (int k = 1; k < kNumResourceBlocks; ++k) needed += resource.m_baseResources[k] ? 1 : 0;
    const uint32_t used = numUsed;
    if (needed > uint32_t(numEntries) - used) return kNoEntry;  // the dictionary is full
    uint32_t count = used;
    ArenaDictAdder adder{Dict() + used, &count};
    AddResourceToArena(resource, descriptor, typeId, &adder);
    numUsed = count;
    return count - 1;
}

// ---- Opening ----

namespace {
// Memory taken for good from the low end of MEM2, for what lives as long as the process and is
// pointed at by console addresses.
class PermanentConsoleAllocator final : public IResourceAllocator {
public:
    Resource DoAllocate(const ResourceDescriptor& descriptor, const char*) override {
        Resource r;
        for (int i = 0; i < kNumResourceBlocks; ++i) {
            const BaseResourceDescriptor& d = descriptor.m_baseResourceDescriptors[i];
            if (d.m_size && !(r.m_baseResources[i] = OSAllocFromMEM2ArenaLo(d.m_size, d.m_alignment < 4 ? 4 : d.m_alignment)))
                return Resource();
        }
        return r;
    }
    void DoFree(const Resource&) override {}
};
PermanentConsoleAllocator gPermanentAllocator;
}  // namespace

void ztArenaOpen(void* registryBuffer, uint32_t size, ArenaIdMap* map) {
    ArenaManagerData& d = Data();
    if (d.m_isOpen) return;
    d.m_ArenaGroup.SetMap(map);
    d.m_typeRegistry = zt_ArenaTypeRegistry::Open(registryBuffer, size);
    for (ZtObjectType t : {ZTOBJECTTYPE_NULL, ZTOBJECTTYPE_NA, ZTOBJECTTYPE_RAW}) SetPassthrough(ArenaTypeRegGetType(t));
    zt_RegisterBaseResourceTypes();
    for (ZtObjectType t = ZTOBJECTTYPE_SECTIONMANIFEST; t <= ZTOBJECTTYPE_SECTIONATOMS; ++t) ArenaTypeRegGetType(t);
    ArenaSectionRegisterArenaWriteCallbacks();
    ArenaSectionRegisterArenaReadCallbacks();
    StaticAtomTable::InitializeArenaReadCallbacks();
    StaticAtomTable::InitializeArenaWriteCallbacks();
    globalAtomTable.Initialize(&gPermanentAllocator);
    // The null arena is pointed at from every arena's external-arenas table, so it lives in
    // console memory; it is taken once, for good, from the low end of MEM2.
    void* nullMemory = OSAllocFromMEM2ArenaLo(kNullArenaBytes, 32);
    if (nullMemory) {
        std::memset(nullMemory, 0, kNullArenaBytes);
        uint8_t* p = static_cast<uint8_t*>(nullMemory);
        ArenaSectionManifest* m = zt_NullSections::Initialize(p + kArenaRecordSize);
        Resource r(nullMemory);
        Arena* null = Arena::Initialize(r, 1, 0, kNullArenaId, m, zt_NullSections::kNumTypes,
                                        zt_NullSections::kNumExternalArenas, ResourceDescriptor(), nullptr);
        d.m_NullArena = null;
        m->ExternalArenas()->Arenas()[1] = null;
        m->ExternalArenas()->Dicts()[1] = null->Dict();
        null->AddObject(Resource(), ZTOBJECTTYPE_NULL, ResourceDescriptor());
        d.m_ArenaGroup.AddArena(null);
    }
    d.m_isOpen = 1;
}

}  // namespace zt::core::arena
