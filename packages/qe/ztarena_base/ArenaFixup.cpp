// Loading in place: checking an image, fixing it up, resolving ids, exporting and releasing.
#include <algorithm>
#include <cstring>

#include "ztarena_base/Arena.h"
#include "ztarena_base/Atoms.h"

namespace zt::core::arena {

namespace {

// Block 0 of an image not yet fixed up, with range tests that cannot overflow.
struct Image {
    uint8_t* b0;
    uint32_t size0;
    uint32_t base;
    bool In(uint32_t offset, uint64_t length) const { return offset <= size0 && length <= size0 - offset; }
    template <typename T> T* At(uint32_t offset) const { return reinterpret_cast<T*>(b0 + offset); }
};

constexpr uint32_t kMaxSlots = 1u << 22;

// The bytes that fix-up reads its tables from or writes into. They must not overlap each other
// or any object, or one step of fix-up could rewrite what a later step trusts.
struct Regions {
    uint32_t start[12];
    uint64_t end[12];
    uint32_t count = 0;
    bool Add(uint32_t offset, uint64_t length) {
        if (length == 0) return true;
        for (uint32_t i = 0; i < count; ++i)
            if (offset < end[i] && start[i] < offset + length) return false;
        start[count] = offset;
        end[count] = offset + length;
        ++count;
        return true;
    }
    bool Overlaps(uint32_t offset, uint64_t length) const {
        if (length == 0) return false;
        for (uint32_t i = 0; i < count; ++i)
            if (offset < end[i] && start[i] < offset + length) return true;
        return false;
    }
};

// One block-0 object's bytes, for the overlap test of objects in any order.
struct Span {
    uint32_t start;
    uint64_t end;
};

}  // namespace

// Every word fix-up will read or write, checked before anything changes.
const char* Arena::CheckImage(Arena* arena, const Resource& resource, bool typesMustBeRegistered,
                              IResourceAllocator* scratch) {
    if (resource.m_baseResources[0] != arena) return "block 0 is not the arena record";
    if (reinterpret_cast<uintptr_t>(arena) % alignof(Arena)) return "block 0 is not aligned for the arena record";
    if (std::memcmp(arena->header.prefix, zt_ArenaFileHeader.prefix, 12) != 0) return "not an arena file";
    if (arena->header.isBigEndian != 1 || arena->header.pointerSizeInBits != 32)
        return "not a big-endian image with 32-bit pointers";
    // A virtual arena's objects are never fixed up nor destroyed, so no written image is one.
    if (arena->virt) return "a virtual arena, which is never written";
    const ResourceDescriptor d = arena->m_resourceDescriptor.Get();
    Image im{reinterpret_cast<uint8_t*>(arena), d.GetSize(), arena->base};
    if (im.size0 < kArenaRecordSize) return "block 0 is smaller than the arena record";
    if (!IsInConsoleMemory(arena, im.size0)) return "block 0 is not in console memory";
    for (int k = 1; k < kNumResourceBlocks; ++k) {
        uint32_t size = d.m_baseResourceDescriptors[k].m_size;
        if (size && (!resource.m_baseResources[k] || !IsInConsoleMemory(resource.m_baseResources[k], size)))
            return "a payload block is missing or not in console memory";
    }

    // Dictionary.
    const uint32_t numEntries = arena->numEntries, numUsed = arena->numUsed;
    const uint32_t dictOffset = uint32_t(arena->dictStart) - im.base;
    if (numUsed > numEntries) return "more dictionary entries used than there are";
    if (numEntries >= kMaxSlots || dictOffset % 4 || !im.In(dictOffset, uint64_t(numEntries) * 24))
        return "dictionary outside block 0";
    const ArenaDictEntry* dict = im.At<ArenaDictEntry>(dictOffset);
    Regions regions;
    regions.Add(0, kArenaRecordSize);
    if (!regions.Add(dictOffset, uint64_t(numEntries) * 24)) return "dictionary overlaps the arena record";

    // Manifest: exactly the four sections, in their fixed order.
    const uint32_t mOffset = arena->sections;
    if (mOffset % 4 || !im.In(mOffset, 12)) return "section manifest outside block 0";
    auto* m = im.At<ArenaSectionManifest>(mOffset);
    if (uint32_t(m->typeReg) != ZTOBJECTTYPE_SECTIONMANIFEST || uint32_t(m->numEntries) != 4)
        return "section manifest does not list the four sections";
    const uint32_t listOffset = mOffset + uint32_t(m->dict);
    if (uint32_t(m->dict) > im.size0 || listOffset % 4 || !im.In(listOffset, 16)) return "section list outside block 0";
    const be<uint32_t>* list = im.At<be<uint32_t>>(listOffset);
    if (!regions.Add(mOffset, 12) || !regions.Add(listOffset, 16)) return "section manifest overlaps other tables";
    uint32_t at[4];
    static constexpr uint32_t kFixed[4] = {12, 12, 28, 12};
    for (uint32_t i = 0; i < 4; ++i) {
        if (uint32_t(list[i]) > im.size0) return "section outside block 0";
        at[i] = mOffset + uint32_t(list[i]);
        if (at[i] % 4 || !im.In(at[i], kFixed[i])) return "section outside block 0";
        if (uint32_t(im.At<ArenaSection>(at[i])->typeReg) != ZTOBJECTTYPE_SECTIONTYPES + i)
            return "sections not in their fixed order";
    }

    // Types: the forced slots 0 to 3 and a registry record for every slot an entry uses.
    auto* types = im.At<ArenaSectionTypes>(at[0]);
    const uint32_t numTypes = types->numEntries;
    const uint32_t typesList = at[0] + uint32_t(types->dict);
    if (numTypes < 4) return "types section has fewer than four slots";
    if (numTypes >= kMaxSlots || uint32_t(types->dict) > im.size0 || typesList % 4 ||
        !im.In(typesList, uint64_t(numTypes) * 4))
        return "types section outside block 0";
    if (!regions.Add(at[0], 12) || !regions.Add(typesList, uint64_t(numTypes) * 4)) return "types section overlaps other tables";
    const be<uint32_t>* typeIds = im.At<be<uint32_t>>(typesList);
    auto slotType = [&](uint32_t i) { return i < 4 ? BaseResourceIndexToTypeId(i) : uint32_t(typeIds[i]); };

    // External arenas: the arena words behind the header, the dictionary words right after.
    auto* ext = im.At<ArenaSectionExternalArenas>(at[1]);
    const uint32_t numExt = ext->numEntries;
    if (numExt < 3 || numExt > 1024 || uint32_t(ext->dict) != 12 + 4 * numExt || !im.In(at[1], 12 + uint64_t(numExt) * 8))
        return "external-arenas section outside block 0 or malformed";
    if (!regions.Add(at[1], 12 + uint64_t(numExt) * 8)) return "external-arenas section overlaps other tables";
    ArenaGroup* group = arena->Group() ? arena->Group() : GetGlobalArenaGroup();
    auto* arenaWords = reinterpret_cast<const be<uint32_t>*>(ext + 1);

    // An id stored in this image names a live object of known size, or nothing at all.
    auto entryOf = [&](uint32_t id) -> const ArenaDictEntry* {
        const uint32_t slot = id >> kIdSlotShift, index = id & kIdIndexMask;
        if (slot == 0) return index < numUsed && uint32_t(dict[index].typeId) != 0 ? &dict[index] : nullptr;
        if (slot == 2 || slot >= numExt) return nullptr;
        Arena* other = slot == 1 ? GetNullArena() : group->FindArena(arenaWords[slot]);
        if (!other || index >= uint32_t(other->numUsed)) return nullptr;
        return &other->Dict()[index];
    };

    // Sub-references.
    auto* subrefs = im.At<ArenaSectionSubreferences>(at[2]);
    const uint32_t numSub = subrefs->numUsed, subDict = subrefs->dict, subRecords = subrefs->records;
    if (numSub >= kMaxSlots || subDict % 4 || subRecords % 4 || !im.In(subDict, uint64_t(numSub) * 24) ||
        !im.In(subRecords, uint64_t(numSub) * 8))
        return "sub-reference tables outside block 0";
    if (!regions.Add(at[2], 28) || !regions.Add(subDict, uint64_t(numSub) * 24) ||
        !regions.Add(subRecords, uint64_t(numSub) * 8) || !regions.Add(at[3], 12))
        return "sub-reference tables overlap other tables";
    const auto* records = im.At<ArenaSectionSubreferencesRecord>(subRecords);
    for (uint32_t i = 0; i < numSub; ++i) {
        const uint32_t id = records[i].objectId;
        const ArenaDictEntry* target = entryOf(id);
        if (!target || (id >> kIdSlotShift) == 1) return "a sub-reference names no object";
        if (uint32_t(records[i].offset) > uint32_t(target->size)) return "a sub-reference lies outside its object";
    }

    // Dictionary entries.
    uint32_t numObjects = 0;
    bool inOrder = true;
    uint64_t lastEnd = 0;
    for (uint32_t i = 0; i < numUsed; ++i) {
        const ArenaDictEntry& e = dict[i];
        const uint32_t typeId = e.typeId;
        // An unused entry names nothing: anything it held would be laid out and copied by a
        // write-back, so it holds nothing.
        if (typeId == 0) {
            if (uint32_t(e.size) != 0 || e.ptr.address() != 0) return "an unused entry has a size or a pointer";
            continue;
        }
        const uint32_t typeIndex = e.typeIndex;
        // The slot an entry's type index names holds the entry's own type, so that the
        // callbacks that fix an object up are those of what the entry says it is.
        if (typeIndex != 0xFFFFFFFFu && (typeIndex >= numTypes || slotType(typeIndex) != typeId))
            return "an entry's type index names another type";
        if (typesMustBeRegistered && !zt_FindTypeReg(typeId)) return "an entry's type is not registered";
        // Section types are fixed up through the manifest only, never as objects.
        const uint32_t objectType = typeIndex != 0xFFFFFFFFu ? slotType(typeIndex) : typeId;
        if (objectType >= ZTOBJECTTYPE_SECTIONMANIFEST && objectType <= ZTOBJECTTYPE_SECTIONATOMS)
            return "an entry has a section type";
        const uint32_t size = e.size;
        if (!IsTypeIdOfMemoryResource(typeId)) {
            const uint32_t k = TypeIdToBaseResourceIndex(typeId);
            if (k > 3) return "a payload entry names a block that does not exist";
            const uint32_t blockSize = d.m_baseResourceDescriptors[k].m_size;
            const uint32_t offset = e.ptr.address();
            if (offset > blockSize || size > blockSize - offset) return "a payload lies outside its block";
            continue;
        }
        const uint32_t offset = e.ptr.address() - im.base;
        if (!im.In(offset, size)) return "an object lies outside block 0";
        // The loader reads atom tables through its own overlays.
        if (typeId == ZTOBJECTTYPE_ARENALOCALATOMTABLE &&
            (reinterpret_cast<uintptr_t>(im.b0 + offset) % alignof(StaticAtomTable) ||
             !StaticAtomTable::Validate(im.b0 + offset, size)))
            return "an atom table is malformed";
        if (size == 0) continue;
        // No object may share bytes with the tables fix-up rewrites, nor with another object, or
        // one step of fix-up could rewrite what a later step trusts.
        if (regions.Overlaps(offset, size)) return "an object overlaps the record, sections or dictionary";
        if (offset < lastEnd) inOrder = false;
        lastEnd = uint64_t(offset) + size;
        ++numObjects;
    }
    if (!inOrder) {
        // Objects in any order: sort their spans in scratch memory; files in dictionary order
        // (what our writers make) need none.
        IResourceAllocator* a = scratch ? scratch : GetDefaultAllocator();
        Resource block = a->DoAllocate(ResourceDescriptor(uint32_t(numObjects * sizeof(Span)), 8), "Arena::CheckImage");
        auto* spans = static_cast<Span*>(block.m_baseResources[0]);
        if (!spans) return "no memory to check objects for overlap";
        uint32_t n = 0;
        for (uint32_t i = 0; i < numUsed; ++i) {
            const ArenaDictEntry& e = dict[i];
            if (uint32_t(e.typeId) == 0 || !IsTypeIdOfMemoryResource(e.typeId) || uint32_t(e.size) == 0) continue;
            const uint32_t offset = e.ptr.address() - im.base;
            spans[n++] = {offset, uint64_t(offset) + uint32_t(e.size)};
        }
        std::sort(spans, spans + n, [](const Span& x, const Span& y) { return x.start < y.start; });
        bool overlap = false;
        for (uint32_t i = 1; i < n && !overlap; ++i) overlap = spans[i].start < spans[i - 1].end;
        a->DoFree(block);
        if (overlap) return "two objects overlap";
    }

    // Atoms: the table, when there is one, is an atom table object of this arena.
    auto* atoms = im.At<ArenaSectionAtoms>(at[3]);
    if (const uint32_t tableId = atoms->atomTable) {
        const ArenaDictEntry* e = (tableId >> kIdSlotShift) == 0 ? entryOf(tableId) : nullptr;
        if (!e || uint32_t(e->typeId) != ZTOBJECTTYPE_ARENALOCALATOMTABLE) return "the atom table is not an atom table of this arena";
    }
    return nullptr;
}

ArenaTypeReg* ArenaTypeRecordOf(Arena* arena, const ArenaDictEntry& e) {
    ArenaSectionManifest* m = arena->Manifest();
    ArenaSectionTypes* types = m ? m->Types() : nullptr;
    if (types && uint32_t(e.typeIndex) < uint32_t(types->numEntries)) return types->Slots()[uint32_t(e.typeIndex)].get();
    return zt_FindTypeReg(e.typeId);
}

bool Arena::CheckFile(const void* data, uint32_t fileSize, ResourceDescriptor* descriptor, const char** reason) {
    const char* why = nullptr;
    const auto* a = static_cast<const Arena*>(data);
    ResourceDescriptor d;
    if (!data || fileSize < kArenaRecordSize) {
        why = "shorter than the arena record";
    } else if (std::memcmp(a->header.prefix, zt_ArenaFileHeader.prefix, 12) != 0) {
        why = "not an arena file";
    } else {
        d = a->m_resourceDescriptor.Get();
        const uint64_t stored = uint64_t(d.m_baseResourceDescriptors[0].m_size) + d.m_baseResourceDescriptors[1].m_size;
        if (d.GetSize() < kArenaRecordSize) why = "block 0 is smaller than the arena record";
        else if (stored != fileSize) why = "blocks 0 and 1 do not add up to the file's size";
        for (const BaseResourceDescriptor& b : d.m_baseResourceDescriptors)
            if (!why && (b.m_alignment == 0 || (b.m_alignment & (b.m_alignment - 1)) || b.m_alignment > 4096))
                why = "a block alignment is not a power of two up to 4096";
    }
    if (reason) *reason = why;
    if (why) return false;
    if (descriptor) *descriptor = d;
    return true;
}

int Arena::FixupStart(Arena* arena, ArenaIterator* it, const Resource& resource, int* isFixupOk) {
    it->m_arena = arena;
    it->m_isFixupOk = isFixupOk;
    it->m_dictEntry = 0;
    if (CheckImage(arena, resource, true, it->m_temporaryStorageAllocator)) {
        *isFixupOk = 0;
        it->m_dictEntry = 0xFFFFFFFFu;  // FixupNext has nothing to do
        return 0;
    }
    *isFixupOk = 1;
    for (int i = 0; i < kNumResourceBlocks; ++i) arena->m_resource[i] = resource.m_baseResources[i];
    it->m_resourceDescriptor = arena->m_resourceDescriptor.Get();
    it->m_origOffset = arena->base;
    it->offset = arena->base;
    const uint32_t self = ToConsoleAddress(arena);
    const uint32_t base = arena->base;
    ArenaDictEntry* dict = reinterpret_cast<ArenaDictEntry*>(reinterpret_cast<uint8_t*>(arena) + (uint32_t(arena->dictStart) - base));
    const bool relocate = self != base;
    if (relocate) {
        arena->dictStart = uint32_t(arena->dictStart) - base + self;
        arena->base = self;
    }
    for (uint32_t i = 0, n = arena->numUsed; i < n; ++i) {
        ArenaDictEntry& e = dict[i];
        if (IsTypeIdOfMemoryResource(e.typeId)) {
            if (!relocate) continue;  // already where it was written
            e.reloc = e.ptr.address();
            e.ptr.setAddress(e.ptr.address() - base + self);
        } else {
            // Payload offsets always need their block's address, wherever block 0 landed.
            e.reloc = e.ptr.address();
            const uint32_t k = TypeIdToBaseResourceIndex(e.typeId);
            e.ptr.setAddress(e.ptr.address() + ToConsoleAddress(resource.m_baseResources[k]));
        }
    }
    it->m_dictStart = arena->dictStart;
    it->offset = kArenaRecordSize;
    arena->sections = self + uint32_t(arena->sections);
    ArenaSectionManifest* m = arena->Manifest();
    ArenaTypeReg* r = zt_FindTypeReg(m->typeReg);
    m->typeReg = ToConsoleAddress(r);
    ArenaFixupCB fn = r ? r->fixupCB.get() : nullptr;
    if (!fn || !fn(m, it)) *isFixupOk = 0;
    return 1;
}

int Arena::FixupNext(ArenaIterator* it) {
    if (!it->m_isFixupOk || !*it->m_isFixupOk) return 0;
    Arena* arena = it->m_arena;
    const uint32_t n = arena->numUsed;
    ArenaDictEntry* dict = arena->Dict();
    while (it->m_dictEntry < n && uint32_t(dict[it->m_dictEntry].typeId) == 0) ++it->m_dictEntry;
    if (it->m_dictEntry >= n) return 0;
    ArenaDictEntry& e = dict[it->m_dictEntry++];
    ArenaTypeReg* r = ArenaTypeRecordOf(arena, e);
    it->offset = e.reloc;
    it->m_objectSize = e.size;
    ArenaFixupCB fn = r ? r->fixupCB.get() : nullptr;
    if (fn && !fn(e.ptr.get(), it)) *it->m_isFixupOk = 0;
    return *it->m_isFixupOk;
}

void Arena::DestructStart(Arena* arena, ArenaIterator* it) {
    it->m_arena = arena;
    it->m_dictEntry = arena->virt ? 0u : uint32_t(arena->numUsed);
}

int Arena::DestructNext(ArenaIterator* it) {
    Arena* arena = it->m_arena;
    while (it->m_dictEntry > 0) {
        ArenaDictEntry& e = arena->Dict()[--it->m_dictEntry];
        if (uint32_t(e.typeId) == 0) continue;
        ArenaTypeReg* r = ArenaTypeRecordOf(arena, e);
        if (ArenaDestructCB fn = r ? r->destructCB.get() : nullptr) fn(e.ptr.get());
        return 1;
    }
    return 0;
}

void Arena::Release() {
    // The same walk as DestructStart/DestructNext, without an iterator's write-side vectors.
    for (uint32_t i = virt ? 0u : uint32_t(numUsed); i > 0; --i) {
        ArenaDictEntry& e = Dict()[i - 1];
        if (uint32_t(e.typeId) == 0) continue;
        ArenaTypeReg* r = ArenaTypeRecordOf(this, e);
        if (ArenaDestructCB fn = r ? r->destructCB.get() : nullptr) fn(e.ptr.get());
    }
    if (ArenaGroup* g = Group())
        if (g->FindArena(id) == this) g->RemoveArena(this);
}

void* Arena::IdToObject(uint32_t objectId) {
    ArenaSectionManifest* m = Manifest();
    ArenaSectionExternalArenas* ext = m ? m->ExternalArenas() : nullptr;
    if (!ext) return nullptr;
    const uint32_t slot = objectId >> kIdSlotShift, index = objectId & kIdIndexMask;
    if (slot >= uint32_t(ext->numEntries)) return nullptr;
    ArenaDictEntry* dict = ext->Dicts()[slot].get();
    if (!dict) return nullptr;
    uint32_t count;
    if (slot == 2) {
        ArenaSectionSubreferences* s = m->Subreferences();
        count = s ? uint32_t(s->numUsed) : 0;
    } else {
        Arena* a = ext->Arenas()[slot].get();
        count = a ? uint32_t(a->numUsed) : 0;
    }
    // An unused entry (type 0) of an arena names nothing, whatever its pointer word holds;
    // sub-reference entries carry no type.
    if (index >= count || (slot != 2 && uint32_t(dict[index].typeId) == 0)) return nullptr;
    return dict[index].ptr.get();
}

ArenaDictEntry* Arena::IdToEntry(uint32_t objectId) {
    ArenaSectionManifest* m = Manifest();
    ArenaSectionExternalArenas* ext = m ? m->ExternalArenas() : nullptr;
    const uint32_t slot = objectId >> kIdSlotShift, index = objectId & kIdIndexMask;
    if (!ext || slot == 2 || slot >= uint32_t(ext->numEntries)) return nullptr;
    ArenaDictEntry* dict = ext->Dicts()[slot].get();
    Arena* a = ext->Arenas()[slot].get();
    if (!dict || !a || index >= uint32_t(a->numUsed) || uint32_t(dict[index].typeId) == 0) return nullptr;
    return &dict[index];
}

namespace {
// Hands `entry` and the payload entries before it to `put`, each with its block index.
template <typename Put> void WalkExportedObject(const ArenaDictEntry* entry, const ArenaDictEntry* first, Put put) {
    auto visit = [&](const ArenaDictEntry& x) {
        const uint32_t k = TypeIdToBaseResourceIndex(x.typeId);
        if (k < uint32_t(kNumResourceBlocks)) put(k, x);
    };
    visit(*entry);
    for (const ArenaDictEntry* p = entry; p > first;) {
        --p;
        if (IsTypeIdOfMemoryResource(p->typeId)) break;
        visit(*p);
    }
}
}  // namespace

void ArenaAccumulateResourceForExportedObject(const ArenaDictEntry* entry, const ArenaDictEntry* first, Resource* out) {
    WalkExportedObject(entry, first, [&](uint32_t k, const ArenaDictEntry& x) { out->m_baseResources[k] = x.ptr.get(); });
}

void ArenaAccumulateResourceDescriptorForExportedObject(const ArenaDictEntry* entry, const ArenaDictEntry* first,
                                                        ResourceDescriptor* out) {
    WalkExportedObject(entry, first, [&](uint32_t k, const ArenaDictEntry& x) {
        out->m_baseResourceDescriptors[k] = BaseResourceDescriptor(x.size, x.align);
    });
}

bool Arena::GetExportedObjectByIndex(uint32_t index, ArenaExportedObject* out) {
    if (index >= uint32_t(numUsed)) return false;
    ArenaDictEntry* dict = Dict();
    const ArenaDictEntry& e = dict[index];
    *out = ArenaExportedObject();
    ArenaTypeReg* r = zt_FindTypeReg(e.typeId);
    out->typeId = r ? uint32_t(r->id) : 0u;
    out->ptr = e.ptr.get();
    ArenaAccumulateResourceForExportedObject(&e, dict, &out->resource);
    ArenaAccumulateResourceDescriptorForExportedObject(&e, dict, &out->resourceDescriptor);
    return true;
}

}  // namespace zt::core::arena
