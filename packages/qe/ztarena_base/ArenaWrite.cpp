// The write side: turning a fixed-up arena back into its file form, and fixing it up again.
#include <cstring>

#include "ztarena_base/Arena.h"
#include "ztarena_base/Atoms.h"

namespace zt::core::arena {

// ---- Support ----

uint32_t DynamicArenaSubreferencesData::AddNewSubreference(uint32_t containingId, uint32_t offset, void* target) {
    ArenaSectionSubreferencesRecord record{};
    ArenaDictEntry entry{};
    if (!m_records.push_back(record)) return 0xFFFFFFFFu;
    if (!m_dict.push_back(entry)) {
        --m_records.size;  // the two vectors stay the same length
        return 0xFFFFFFFFu;
    }
    const uint32_t index = m_records.size - 1;
    m_records[index].objectId = containingId;
    m_records[index].offset = offset;
    m_dict[index].ptr = target;
    return kSubreferenceIdBase | index;
}

RefixCopyList::Node* RefixCopyList::push_back(uint32_t size, uint32_t alignment) {
    Resource nodeBlock = allocator->DoAllocate(ResourceDescriptor(sizeof(Node), alignof(Node)), "RefixCopyList::Node");
    if (!nodeBlock.m_baseResources[0]) return nullptr;
    Resource block = allocator->DoAllocate(ResourceDescriptor(size ? size : 1, alignment), "RefixCopyList::Block");
    if (!block.m_baseResources[0]) {
        allocator->DoFree(nodeBlock);
        return nullptr;
    }
    auto* node = static_cast<Node*>(nodeBlock.m_baseResources[0]);
    node->next = nullptr;
    node->block = block;
    if (tail) tail->next = node;
    else head = node;
    tail = node;
    return node;
}

void RefixCopyList::erase(Node* node) {
    Node* previous = nullptr;
    for (Node* n = head; n; previous = n, n = n->next) {
        if (n != node) continue;
        (previous ? previous->next : head) = n->next;
        if (tail == n) tail = previous;
        allocator->DoFree(n->block);
        allocator->DoFree(Resource(n));
        return;
    }
}

void RefixCopyList::Free() {
    while (head) erase(head);
}

bool RefixContextImpl::CallWriteCB(const void* data, uint32_t size, uint32_t zeroBytes) {
    auto* it = static_cast<ArenaIterator*>(this);
    const uint32_t n = data ? size : zeroBytes;
    if (n == 0) return !m_writeFailed;
    if (!m_writeFailed) {
        const uint32_t dataSize = data ? size : 0, zeros = data ? 0 : zeroBytes;
        bool ok = false;
        if (m_writeCB) ok = m_writeCB(data, dataSize, zeros, it);
        else if (m_writeCBWithData) ok = m_writeCBWithData(data, dataSize, zeros, m_writeCBData, it);
        if (!ok) m_writeFailed = true;
    }
    it->AddOffset(n);
    return !m_writeFailed;
}

ArenaIterator::ArenaIterator(IResourceAllocator* temporaryStorage)
    : m_unfixRefixAtoms(&runtimeUnfixRefixToGlobalAtomTable),
      m_temporaryStorageAllocator(temporaryStorage ? temporaryStorage : GetDefaultAllocator()),
      m_autoRefixBlocks(m_temporaryStorageAllocator),
      m_subreferencesData(m_temporaryStorageAllocator) {
    fixupAtomCallback = &runtimeFixupToGlobalAtomTable;
}

ArenaIterator::~ArenaIterator() {
    // An arena left unfixed would point at the vectors about to be freed: restore it first.
    if (m_unfixed) {
        m_writeFailed = true;
        Arena::RefixWrite(this, 0);
    }
    m_autoRefixBlocks.Free();
}

void ArenaIterator::AddOffset(uint32_t bytes) {
    offset += bytes;
    m_resourceDescriptor.m_baseResourceDescriptors[0].m_size += bytes;
}

uint16_t ArenaIterator::FixupAtom(uint16_t localId) {
    const char* name = m_fixupAtomTable ? m_fixupAtomTable->At(localId) : nullptr;
    if (!name) return kNoAtom;
    return fixupAtomCallback ? fixupAtomCallback->At(name) : localId;
}

uint16_t ArenaIterator::UnfixAtom(void* object, uint16_t globalId) {
    const char* name = m_unfixRefixAtoms ? m_unfixRefixAtoms->At(object, globalId)
                       : m_fixupAtomTable   ? m_fixupAtomTable->At(globalId)
                                            : nullptr;
    uint16_t local = kNoAtom;
    if (!name || !m_fixupAtomTable || !m_fixupAtomTable->FindID(name, &local)) {
        m_unfixFailed = true;
        return kNoAtom;
    }
    return local;
}

uint16_t ArenaIterator::RefixAtom(void* object, uint16_t localId) {
    const char* name = m_fixupAtomTable ? m_fixupAtomTable->At(localId) : nullptr;
    if (!name) return kNoAtom;
    return m_unfixRefixAtoms ? m_unfixRefixAtoms->At(object, name) : localId;
}

uint32_t ArenaIterator::AddNewSubreference(uint32_t containingId, uint32_t subOffset, void* target) {
    const uint32_t id = m_subreferencesData.AddNewSubreference(containingId, subOffset, target);
    if (id == 0xFFFFFFFFu) return id;
    const uint32_t n = m_subreferencesData.Size();
    ArenaDictEntry* dict = m_subreferencesData.GetDict();
    ArenaSectionSubreferencesRecord* records = m_subreferencesData.GetRecords();
    // Ids of the new sub-references resolve while the arena is written, through the vectors.
    if (!IsInConsoleMemory(dict, n * 24) || !IsInConsoleMemory(records, n * 8)) return 0xFFFFFFFFu;
    ArenaSectionManifest* m = m_arena->Manifest();
    ArenaSectionSubreferences* s = m->Subreferences();
    s->numEntries = n;
    s->numUsed = n;
    s->dict = ToConsoleAddress(dict);
    s->records = ToConsoleAddress(records);
    m->ExternalArenas()->Dicts()[2] = dict;
    return id;
}

bool UnfixContextImpl::SerializeAddress(ptr32<void>& field) {
    uint32_t id = 0;
    if (!m_iterator->m_arena->ObjectToId(field.get(), m_iterator, &id)) {
        m_iterator->m_unfixFailed = true;
        return false;
    }
    field.setAddress(id);
    return true;
}

// ---- Ids ----

namespace {
bool Contains(const ArenaDictEntry& e, const uint8_t* p, uint32_t* offset) {
    const auto* start = static_cast<const uint8_t*>(e.ptr.get());
    if (!start || p <= start || p > start + uint32_t(e.size)) return false;
    *offset = uint32_t(p - start);
    return true;
}
}  // namespace

bool Arena::ObjectToId(const void* pointer, ArenaIterator* it, uint32_t* id) {
    ArenaSectionManifest* m = Manifest();
    ArenaSectionExternalArenas* ext = m ? m->ExternalArenas() : nullptr;
    if (!ext || uint32_t(ext->numEntries) < 3) return false;
    if (!pointer) {
        *id = kNullObjectId;
        return true;
    }
    const auto* p = static_cast<const uint8_t*>(pointer);
    ArenaDictEntry* dict = Dict();
    const uint32_t n = numUsed;
    for (uint32_t i = 0; i < n; ++i)
        if (uint32_t(dict[i].typeId) != 0 && dict[i].ptr.get() == p) {
            *id = i;
            return true;
        }
    DynamicArenaSubreferencesData& subs = it->m_subreferencesData;
    for (uint32_t i = 0, k = subs.Size(); i < k; ++i)
        if (subs.GetDict()[i].ptr.get() == p) {
            *id = kSubreferenceIdBase | i;
            return true;
        }
    uint32_t offset = 0;
    for (uint32_t i = 0; i < n; ++i)
        if (uint32_t(dict[i].typeId) != 0 && Contains(dict[i], p, &offset)) {
            const uint32_t sub = it->AddNewSubreference(i, offset, const_cast<uint8_t*>(p));
            if (sub == 0xFFFFFFFFu) return false;
            *id = sub;
            return true;
        }
    // Other arenas: the null arena and those named from slot 3 up, exact objects first.
    const uint32_t slots = ext->numEntries;
    for (int pass = 0; pass < 2; ++pass)
        for (uint32_t slot = 1; slot < slots; slot = slot == 1 ? 3 : slot + 1) {
            Arena* a = ext->Arenas()[slot].get();
            ArenaDictEntry* d = ext->Dicts()[slot].get();
            if (!a || !d) continue;
            for (uint32_t i = 0, k = a->numUsed; i < k; ++i) {
                if (uint32_t(d[i].typeId) == 0) continue;
                const uint32_t objectId = slot << kIdSlotShift | i;
                if (pass == 0 && d[i].ptr.get() == p) {
                    *id = objectId;
                    return true;
                }
                if (pass == 1 && Contains(d[i], p, &offset)) {
                    const uint32_t sub = it->AddNewSubreference(objectId, offset, const_cast<uint8_t*>(p));
                    if (sub == 0xFFFFFFFFu) return false;
                    *id = sub;
                    return true;
                }
            }
        }
    return false;
}

// ---- Unfix and refix ----

namespace {

bool IsPassthroughUnfix(ArenaUnfixCB fn) { return !fn || fn == &zt_PassthroughUnfixCB; }
bool IsPassthroughRefix(ArenaRefixCB fn) { return !fn || fn == &zt_PassthroughRefixCB; }

void SaveSubreferences(ArenaIterator* it) {
    ArenaSectionManifest* m = it->m_arena->Manifest();
    ArenaSectionSubreferences* s = m->Subreferences();
    it->m_savedSubreferences = {s->numEntries,       s->m_dictAfterRefix, s->m_recordsAfterRefix, s->dict,
                                s->records,          s->numUsed,          m->ExternalArenas()->Dicts()[2].address()};
}

void RestoreSubreferences(ArenaIterator* it) {
    ArenaSectionManifest* m = it->m_arena->Manifest();
    ArenaSectionSubreferences* s = m->Subreferences();
    const ArenaIterator::SavedSubreferences& v = it->m_savedSubreferences;
    s->numEntries = v.numEntries;
    s->m_dictAfterRefix = v.dictAfterRefix;
    s->m_recordsAfterRefix = v.recordsAfterRefix;
    s->dict = v.dict;
    s->records = v.records;
    s->numUsed = v.numUsed;
    m->ExternalArenas()->Dicts()[2].setAddress(v.slot2);
}

// Puts every object saved before its unfix back as it was, and forgets the copies.
void RestoreFromCopies(ArenaIterator* it) {
    for (RefixCopyList::Node* n = it->m_autoRefixBlocks.head; n; n = n->next) {
        if (n->block.m_baseResources[0] == it->m_atomTableFileForm) continue;
        auto* h = static_cast<RefixCopyHeader*>(n->block.m_baseResources[0]);
        std::memcpy(h->object, h + 1, h->size);
    }
    it->m_autoRefixBlocks.Free();
    it->m_atomTableFileForm = nullptr;
}

// A written arena needs the four sections, in their order, and the three internal arena slots.
bool SectionsComplete(Arena* arena) {
    ArenaSectionManifest* m = arena->Manifest();
    if (!m || uint32_t(m->numEntries) != 4) return false;
    for (uint32_t i = 0; i < 4; ++i) {
        const ArenaSection* s = m->Section(i);
        const auto* r = s ? static_cast<const ArenaTypeReg*>(FromConsoleAddress(s->typeReg)) : nullptr;
        if (!r || uint32_t(r->id) != ZTOBJECTTYPE_SECTIONTYPES + i) return false;
    }
    return uint32_t(m->ExternalArenas()->numEntries) >= 3;
}

// The file layout of block 0 and of the payload blocks, in dictionary order.
struct FileLayout {
    uint32_t dict, subDict, subRecords, objects;
    uint32_t blockSize[kNumResourceBlocks];
    uint32_t blockAlign[kNumResourceBlocks];
};

// An unused entry names nothing, so it takes no room in the file whatever its size word says.
uint32_t EntrySize(const ArenaDictEntry& e) { return uint32_t(e.typeId) == 0 ? 0u : uint32_t(e.size); }

// Where an object goes in the file: at the alignment its entry states, and at least at the one it
// has in memory (up to 8 bytes), since the host may read it through an overlay that needs that
// much and the entry may say less. Unused entries have only the stated one.
uint32_t PlacementAlignment(const ArenaDictEntry& e) {
    const uint32_t stated = e.align, address = e.ptr.address();
    if (uint32_t(e.typeId) == 0) return stated;
    const uint32_t held = address ? (address & (0u - address)) : 8u;  // its lowest set bit
    const uint32_t kept = held < 8u ? held : 8u;
    return stated > kept ? stated : kept;
}

// Calls `visit(index, block, offset)` for each used entry, placing it in its block at its
// alignment; returns the end of each block's contents in `end`.
template <typename Visit> void PlaceEntries(Arena* arena, const FileLayout& L, uint32_t end[kNumResourceBlocks], Visit visit) {
    end[0] = L.objects;
    for (int k = 1; k < kNumResourceBlocks; ++k) end[k] = 0;
    ArenaDictEntry* dict = arena->Dict();
    for (uint32_t i = 0, n = arena->numUsed; i < n; ++i) {
        const ArenaDictEntry& e = dict[i];
        const uint32_t k = TypeIdToBaseResourceIndex(e.typeId);
        if (k >= uint32_t(kNumResourceBlocks)) continue;
        end[k] = SizeAlign(end[k], PlacementAlignment(e));
        visit(i, k, end[k]);
        end[k] += EntrySize(e);
    }
}

// Whether the file form can be laid out: entry alignments that are powers of two (or none) up
// to 4096, and blocks that stay below 2 GiB, so that no offset wraps.
bool LayoutFits(Arena* arena, uint64_t objectsStart) {
    uint64_t end[kNumResourceBlocks] = {objectsStart, 0, 0, 0};
    ArenaDictEntry* dict = arena->Dict();
    for (uint32_t i = 0, n = arena->numUsed; i < n; ++i) {
        const uint32_t k = TypeIdToBaseResourceIndex(dict[i].typeId), stated = dict[i].align;
        if (k >= uint32_t(kNumResourceBlocks)) continue;
        if (stated > 4096 || (stated & (stated - 1))) return false;
        const uint32_t align = PlacementAlignment(dict[i]);
        const uint64_t a = align ? align : 1;
        end[k] = (end[k] + a - 1) / a * a + EntrySize(dict[i]);
        if (end[k] >= (1ull << 31)) return false;
    }
    return true;
}

}  // namespace

int Arena::UnfixStart(Arena* arena, ArenaIterator* it) {
    if (!arena || it->m_unfixed || !SectionsComplete(arena)) return 0;
    it->m_arena = arena;
    it->m_unfixFailed = false;
    it->m_writeFailed = false;
    it->m_unfixSizes = SizeAndAlignment();
    it->m_unfixSizes.m_iterator = it;
    it->m_unfixSizes.base = arena->base;
    SaveSubreferences(it);
    it->m_unfixed = true;

    // The recorded sub-references keep their indices.
    ArenaSectionManifest* m = arena->Manifest();
    ArenaSectionSubreferences* subrefs = m->Subreferences();
    const ArenaSectionSubreferencesRecord* records = subrefs->Records();  // the section moves to the vectors
    const ArenaDictEntry* subDict = subrefs->Dict();
    for (uint32_t i = 0, n = it->m_savedSubreferences.numUsed; i < n && !it->m_unfixFailed; ++i)
        if (it->AddNewSubreference(records[i].objectId, records[i].offset, subDict[i].ptr.get()) == 0xFFFFFFFFu)
            it->m_unfixFailed = true;

    // The atom table stays live while the other objects translate their atoms through it; its
    // file form is made in a block of its own.
    ArenaDictEntry* dict = arena->Dict();
    auto* table = static_cast<StaticAtomTable*>(FromConsoleAddress(m->Atoms()->atomTable));
    it->m_fixupAtomTable = table;
    it->m_atomTableEntry = 0xFFFFFFFFu;
    for (uint32_t i = 0, n = arena->numUsed; table && i < n; ++i)
        if (uint32_t(dict[i].typeId) == ZTOBJECTTYPE_ARENALOCALATOMTABLE && dict[i].ptr.get() == table)
            it->m_atomTableEntry = i;
    if (table && it->m_atomTableEntry == 0xFFFFFFFFu) it->m_unfixFailed = true;
    if (!it->m_unfixFailed && table) {
        const uint32_t size = dict[it->m_atomTableEntry].size;
        RefixCopyList::Node* node = it->m_autoRefixBlocks.push_back(size, 4);
        if (!node) {
            it->m_unfixFailed = true;
        } else {
            it->m_atomTableFileForm = node->block.m_baseResources[0];
            table->Unfix();
            std::memcpy(it->m_atomTableFileForm, table, size);
            table->Fixup();
        }
    }

    // Size pass over the sections.
    ArenaTypeReg* mr = static_cast<ArenaTypeReg*>(FromConsoleAddress(m->typeReg));
    if (ArenaUnfixCB fn = mr ? mr->unfixCB.get() : nullptr; fn && !it->m_unfixFailed) fn(m, &it->m_unfixSizes);

    // Id pass over the objects, each saved first so that it can be put back.
    for (uint32_t i = 0, n = arena->numUsed; i < n && !it->m_unfixFailed; ++i) {
        ArenaDictEntry& e = dict[i];
        if (uint32_t(e.typeId) == 0 || i == it->m_atomTableEntry) continue;
        ArenaTypeReg* r = ArenaTypeRecordOf(arena, e);
        ArenaUnfixCB fn = r ? r->unfixCB.get() : nullptr;
        if (IsPassthroughUnfix(fn)) continue;
        const uint32_t size = e.size;
        RefixCopyList::Node* node = it->m_autoRefixBlocks.push_back(uint32_t(sizeof(RefixCopyHeader)) + size, 8);
        if (!node) {
            it->m_unfixFailed = true;
            break;
        }
        auto* h = static_cast<RefixCopyHeader*>(node->block.m_baseResources[0]);
        *h = {e.ptr.get(), size, i};
        std::memcpy(h + 1, h->object, size);
        it->m_objectSize = size;
        it->offset = e.reloc;
        fn(h->object, &it->m_unfixSizes);
    }

    const uint64_t objectsStart = SizeAlign(kArenaRecordSize + it->m_unfixSizes.extraSize, 4) +
                                  24ull * uint32_t(arena->numEntries) + 32ull * it->m_subreferencesData.Size();
    if (!it->m_unfixFailed && !LayoutFits(arena, objectsStart)) it->m_unfixFailed = true;

    if (it->m_unfixFailed) {
        RestoreFromCopies(it);
        if (table) m->Atoms()->atomTable = ToConsoleAddress(table);
        RestoreSubreferences(it);
        it->m_unfixed = false;
        return 0;
    }
    return 1;
}

int Arena::RefixWrite(ArenaIterator* it, uint32_t base) {
    if (!it->m_unfixed) return 0;
    Arena* arena = it->m_arena;
    if (!it->m_writeCB && !it->m_writeCBWithData) it->m_writeFailed = true;  // restore only
    ArenaSectionManifest* m = arena->Manifest();
    ArenaSectionSubreferences* subrefs = m->Subreferences();
    ArenaDictEntry* dict = arena->Dict();
    const uint32_t numEntries = arena->numEntries, numUsed = arena->numUsed;
    const uint32_t numSub = it->m_subreferencesData.Size();

    FileLayout L{};
    L.dict = SizeAlign(kArenaRecordSize + it->m_unfixSizes.extraSize, 4);
    L.subDict = L.dict + 24 * numEntries;
    L.subRecords = L.subDict + 24 * numSub;
    L.objects = L.subRecords + 8 * numSub;
    const ResourceDescriptor stored = arena->m_resourceDescriptor.Get();
    uint32_t end[kNumResourceBlocks];
    PlaceEntries(arena, L, end, [](uint32_t, uint32_t, uint32_t) {});
    for (int k = 0; k < kNumResourceBlocks; ++k) {
        L.blockAlign[k] = stored.m_baseResourceDescriptors[k].m_alignment ? stored.m_baseResourceDescriptors[k].m_alignment : 1;
        L.blockSize[k] = SizeAlign(end[k], L.blockAlign[k]);
    }
    subrefs->m_dictAfterRefix = L.subDict;
    subrefs->m_recordsAfterRefix = L.subRecords;
    it->offset = base;
    it->m_origOffset = base;
    it->m_resourceDescriptor = ResourceDescriptor();
    auto padTo = [&](uint32_t at) {
        const uint32_t written = it->offset - base;
        if (at > written) it->CallWriteCB(nullptr, 0, at - written);
    };

    // The record.
    Arena record;
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    std::memcpy(&record.header, &zt_ArenaFileHeader, sizeof(ArenaFileHeader));
    record.id = uint32_t(arena->id);
    record.numEntries = numEntries;
    record.numUsed = numUsed;
    record.alignment = uint32_t(arena->alignment);
    record.virt = uint32_t(arena->virt);
    record.dictStart = base + L.dict;
    record.sections = kArenaRecordSize;
    record.base = base;
    ResourceDescriptor d;
    for (int k = 0; k < kNumResourceBlocks; ++k) d.m_baseResourceDescriptors[k] = BaseResourceDescriptor(L.blockSize[k], L.blockAlign[k]);
    record.m_resourceDescriptor.Set(d);
    record.m_resourcesUsed.Set(d);
    it->CallWriteCB(&record, kArenaRecordSize, 0);

    // The sections, then the dictionary and the sub-references.
    ArenaTypeReg* mr = static_cast<ArenaTypeReg*>(FromConsoleAddress(m->typeReg));
    if (ArenaRefixCB fn = mr ? mr->refixCB.get() : nullptr) fn(m, nullptr, it);
    padTo(L.dict);
    uint32_t placed[kNumResourceBlocks];
    PlaceEntries(arena, L, placed, [&](uint32_t i, uint32_t k, uint32_t at) {
        ArenaDictEntry out;
        std::memcpy(static_cast<void*>(&out), &dict[i], sizeof out);
        const uint32_t address = uint32_t(dict[i].typeId) == 0 ? 0u : k == 0 ? base + at : at;
        out.ptr.setAddress(address);
        out.reloc = address;
        out.size = EntrySize(dict[i]);
        padTo(L.dict + 24 * i);
        it->CallWriteCB(&out, 24, 0);
    });
    padTo(L.subDict);
    it->CallWriteCB(nullptr, 0, 24 * numSub);
    it->CallWriteCB(it->m_subreferencesData.GetRecords(), 8 * numSub, 0);

    // The objects of block 0, each put back once written.
    RefixCopyList::Node* saved = it->m_autoRefixBlocks.head;
    auto nextSaved = [&](uint32_t i) -> RefixCopyList::Node* {
        while (saved && (saved->block.m_baseResources[0] == it->m_atomTableFileForm ||
                         static_cast<RefixCopyHeader*>(saved->block.m_baseResources[0])->entry < i))
            saved = saved->next;
        return saved && static_cast<RefixCopyHeader*>(saved->block.m_baseResources[0])->entry == i ? saved : nullptr;
    };
    PlaceEntries(arena, L, placed, [&](uint32_t i, uint32_t k, uint32_t at) {
        if (k != 0) return;
        ArenaDictEntry& e = dict[i];
        padTo(at);
        const void* bytes = i == it->m_atomTableEntry ? it->m_atomTableFileForm : e.ptr.get();
        if (EntrySize(e)) it->CallWriteCB(bytes, e.size, 0);
        RefixCopyList::Node* node = nextSaved(i);
        if (!node) return;
        auto* h = static_cast<RefixCopyHeader*>(node->block.m_baseResources[0]);
        ArenaTypeReg* r = ArenaTypeRecordOf(arena, e);
        ArenaRefixCB fn = r ? r->refixCB.get() : nullptr;
        if (IsPassthroughRefix(fn)) {
            std::memcpy(h->object, h + 1, h->size);
        } else {
            it->m_objectSize = h->size;
            fn(h->object, nullptr, it);
        }
    });
    padTo(L.blockSize[0]);

    // Block 1 follows block 0 in the file; blocks 2 and 3 are only sized.
    const uint32_t block1 = it->offset - base;
    PlaceEntries(arena, L, placed, [&](uint32_t i, uint32_t k, uint32_t at) {
        if (k != 1) return;
        padTo(block1 + at);
        if (EntrySize(dict[i])) it->CallWriteCB(dict[i].ptr.get(), dict[i].size, 0);
    });
    padTo(block1 + L.blockSize[1]);

    RestoreSubreferences(it);
    it->m_autoRefixBlocks.Free();
    it->m_atomTableFileForm = nullptr;
    it->m_unfixed = false;
    return it->m_writeFailed ? 0 : 1;
}

int Arena::Write(Arena* arena, ArenaIterator* it, uint32_t base) {
    return UnfixStart(arena, it) ? RefixWrite(it, base) : 0;
}

}  // namespace zt::core::arena
