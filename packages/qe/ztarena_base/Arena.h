#pragma once
// Arenas: load-in-place images of typed objects. The file is the memory image of base resource
// blocks 0 and 1, big-endian with 32-bit pointers; every stored pointer is an object id until the
// image is fixed up, after which it is a console address. All the records below are overlays on
// that image: fields are be<T>, pointer slots ptr32<T>, code slots fnid32<Fn>.
#include <cstddef>
#include <cstdint>

#include "ztcore/Endian.h"
#include "ztcore/HashContainer.h"
#include "ztcore/HostFunctionRegistry.h"
#include "ztcore/Ptr32.h"
#include "ztcore/Resource.h"
#include "ztcore/ResourceAllocator.h"

namespace zt::core::arena {

using ZtObjectType = uint32_t;
inline constexpr ZtObjectType ZTOBJECTTYPE_NULL = 0;
inline constexpr ZtObjectType ZTOBJECTTYPE_NA = 0x10000;
inline constexpr ZtObjectType ZTOBJECTTYPE_ARENA = 0x10001;
inline constexpr ZtObjectType ZTOBJECTTYPE_RAW = 0x10002;
inline constexpr ZtObjectType ZTOBJECTTYPE_SUBREFERENCE = 0x10003;
inline constexpr ZtObjectType ZTOBJECTTYPE_SECTIONMANIFEST = 0x10004;
inline constexpr ZtObjectType ZTOBJECTTYPE_SECTIONTYPES = 0x10005;
inline constexpr ZtObjectType ZTOBJECTTYPE_SECTIONEXTERNALARENAS = 0x10006;
inline constexpr ZtObjectType ZTOBJECTTYPE_SECTIONSUBREFERENCES = 0x10007;
inline constexpr ZtObjectType ZTOBJECTTYPE_SECTIONATOMS = 0x10008;
inline constexpr ZtObjectType ZTOBJECTTYPE_DEFARENAIMPORTS = 0x10009;
inline constexpr ZtObjectType ZTOBJECTTYPE_DEFARENAEXPORTS = 0x1000A;
inline constexpr ZtObjectType ZTOBJECTTYPE_DEFARENATYPES = 0x1000B;
inline constexpr ZtObjectType ZTOBJECTTYPE_DEFARENADEFINEDARENAID = 0x1000C;
inline constexpr ZtObjectType ZTOBJECTTYPE_ATTRIBUTEPACKET = 0x1000D;
inline constexpr ZtObjectType ZTOBJECTTYPE_ATTRIBUTEPACKET_DELEGATE = 0x1000E;
inline constexpr ZtObjectType ZTOBJECTTYPE_BITTABLE = 0x1000F;
inline constexpr ZtObjectType ZTOBJECTTYPE_ARENALOCALATOMTABLE = 0x10010;
inline constexpr ZtObjectType ZTOBJECTTYPE_BASERESOURCE_START = 0x10030;
inline constexpr ZtObjectType ZTOBJECTTYPE_BASERESOURCE_RESERVEDTO = 0x1003F;
inline constexpr ZtObjectType ZTOBJECTTYPE_FORCEENUMSIZEINT = 0x7FFFFFFF;

inline constexpr uint32_t kArenaRecordSize = 152;
inline constexpr uint32_t kNullArenaId = 0xFFB00000u;
inline constexpr uint32_t kNullObjectId = 0x00400000u;
inline constexpr uint32_t kSubreferenceIdBase = 0x00800000u;
inline constexpr uint32_t kIdSlotShift = 22;
inline constexpr uint32_t kIdIndexMask = 0x3FFFFFu;

constexpr uint32_t TypeIdToBaseResourceIndex(ZtObjectType t) {
    return t >= ZTOBJECTTYPE_BASERESOURCE_START && t <= ZTOBJECTTYPE_BASERESOURCE_RESERVEDTO ? t - 0x1002F : 0;
}
constexpr ZtObjectType BaseResourceIndexToTypeId(uint32_t i) { return i == 0 ? 0 : i + 0x1002F; }
constexpr bool IsTypeIdOfMemoryResource(ZtObjectType t) {
    return t < ZTOBJECTTYPE_BASERESOURCE_START || t > ZTOBJECTTYPE_BASERESOURCE_RESERVEDTO;
}

struct Arena;
struct ArenaIterator;
class ArenaGroup;

// ---- On-image records ----

struct ArenaFileHeader {
    uint8_t prefix[4];  // 0x89 'Z' 'T' '4'
    uint8_t body[4];    // "rev\0"
    uint8_t suffix[4];  // 0x0D 0x0A 0x1A 0x0A
    uint8_t isBigEndian;
    uint8_t pointerSizeInBits;
    uint8_t pointerAlignment;
    uint8_t unused;
    char majorVersion[4];
    char minorVersion[4];
    be<uint32_t> buildNo;
};
static_assert(sizeof(ArenaFileHeader) == 28);
extern const ArenaFileHeader zt_ArenaFileHeader;

// Four {size, alignment} pairs as the image stores them.
struct StoredResourceDescriptor {
    struct Block {
        be<uint32_t> size;
        be<uint32_t> alignment;
    } blocks[kNumResourceBlocks];
    ResourceDescriptor Get() const;
    void Set(const ResourceDescriptor& d);
};
static_assert(sizeof(StoredResourceDescriptor) == 32);

struct ArenaDictEntry {
    ptr32<void> ptr;          // file: address as written (block 0) or offset into block k
    be<uint32_t> reloc;       // after fix-up: what ptr held in the file
    be<uint32_t> size;
    be<uint32_t> align;
    be<uint32_t> typeIndex;   // index into the types section; 0xFFFFFFFF when built at run time
    be<uint32_t> typeId;      // 0: unused entry
};
static_assert(sizeof(ArenaDictEntry) == 24);

struct SizeAndAlignment;
using ArenaUnfixCB = SizeAndAlignment* (*)(void* object, SizeAndAlignment* sizes);
using ArenaRefixCB = void (*)(void* object, void* ignored, ArenaIterator* it);
using ArenaFixupCB = int (*)(void* object, ArenaIterator* it);
using ArenaDestructCB = void (*)(void* object);

// A type's record in the process-wide registry. Callbacks are host-function ids so that the
// record keeps its 20 bytes and can be pointed at from fixed-up sections.
struct ArenaTypeReg {
    be<uint32_t> id;
    fnid32<ArenaUnfixCB> unfixCB;
    fnid32<ArenaRefixCB> refixCB;
    fnid32<ArenaFixupCB> fixupCB;
    fnid32<ArenaDestructCB> destructCB;

    void SetUnfix(ArenaUnfixCB fn, const char* name);
    void SetRefix(ArenaRefixCB fn, const char* name);
    void SetFixup(ArenaFixupCB fn, const char* name);
    void SetDestruct(ArenaDestructCB fn, const char* name);  // null clears
};
static_assert(sizeof(ArenaTypeReg) == 20);

// Registers a callback with the host-function registry under a stable id derived from its name;
// returns the id (0 when the id is taken by another function).
uint32_t RegisterArenaCallback(const void* fn, const char* name);

struct zt_ArenaTypeRegistry {
    be<uint32_t> numEntries;
    be<uint32_t> numUsed;
    ArenaTypeReg* Records() { return reinterpret_cast<ArenaTypeReg*>(this + 1); }

    // Opens over `buffer` (console memory, since fixed-up sections point at the records).
    static zt_ArenaTypeRegistry* Open(void* buffer, uint32_t size);
    ArenaTypeReg* Add(ZtObjectType id);  // null when full
    ArenaTypeReg* Find(ZtObjectType id);
};
static_assert(sizeof(zt_ArenaTypeRegistry) == 8);

ArenaTypeReg* ArenaTypeRegGetType(ZtObjectType id);  // adds with default callbacks when missing
ArenaTypeReg* zt_FindTypeReg(ZtObjectType id);

int zt_PassthroughFixupCB(void* object, ArenaIterator* it);
SizeAndAlignment* zt_PassthroughUnfixCB(void* object, SizeAndAlignment* sizes);
void zt_PassthroughRefixCB(void* object, void* ignored, ArenaIterator* it);
void zt_RegisterBaseResourceTypes();

// ---- Sections ----

struct ArenaSection {
    be<uint32_t> typeReg;  // file: type id; after fix-up: console address of its ArenaTypeReg
    be<uint32_t> numEntries;
};

struct ArenaSectionManifest : ArenaSection {
    be<uint32_t> dict;  // file: offset from the manifest; after fix-up: address of the list
    // the list: one word per section (offset, then address)
    be<uint32_t>* List() { return static_cast<be<uint32_t>*>(FromConsoleAddress(dict)); }
    ArenaSection* Section(uint32_t i) { return static_cast<ArenaSection*>(FromConsoleAddress(List()[i])); }
    struct ArenaSectionTypes* Types();
    struct ArenaSectionExternalArenas* ExternalArenas();
    struct ArenaSectionSubreferences* Subreferences();
    struct ArenaSectionAtoms* Atoms();
    static ResourceDescriptor GetResourceDescriptor();
    static int Fixup(void* section, ArenaIterator* it);
    static SizeAndAlignment* Unfix(void* section, SizeAndAlignment* sizes);
    static void Refix(void* section, void* ignored, ArenaIterator* it);
};
static_assert(sizeof(ArenaSectionManifest) == 12);

struct ArenaSectionTypes : ArenaSection {
    be<uint32_t> dict;
    ptr32<ArenaTypeReg>* Slots() { return static_cast<ptr32<ArenaTypeReg>*>(FromConsoleAddress(dict)); }
    static ResourceDescriptor GetResourceDescriptor(uint32_t n);
    static int Fixup(void* section, ArenaIterator* it);
    static SizeAndAlignment* Unfix(void* section, SizeAndAlignment* sizes);
    static void Refix(void* section, void* ignored, ArenaIterator* it);
};
static_assert(sizeof(ArenaSectionTypes) == 12);

struct ArenaSectionExternalArenas : ArenaSection {
    be<uint32_t> dict;  // the dictionary words; the arena words follow this header
    ptr32<Arena>* Arenas() { return reinterpret_cast<ptr32<Arena>*>(this + 1); }
    ptr32<ArenaDictEntry>* Dicts() { return static_cast<ptr32<ArenaDictEntry>*>(FromConsoleAddress(dict)); }
    static ResourceDescriptor GetResourceDescriptor(uint32_t n);
    static int Fixup(void* section, ArenaIterator* it);
    static SizeAndAlignment* Unfix(void* section, SizeAndAlignment* sizes);
    static void Refix(void* section, void* ignored, ArenaIterator* it);
    static void SynchronizeInternalArenas(Arena* arena, struct ArenaSectionSubreferences* subrefs);
};
static_assert(sizeof(ArenaSectionExternalArenas) == 12);

struct ArenaSectionSubreferencesRecord {
    be<uint32_t> objectId;
    be<uint32_t> offset;
};
static_assert(sizeof(ArenaSectionSubreferencesRecord) == 8);

struct ArenaSectionSubreferences : ArenaSection {
    be<uint32_t> m_dictAfterRefix;
    be<uint32_t> m_recordsAfterRefix;
    be<uint32_t> dict;     // file: offset from the arena record; after fix-up: address
    be<uint32_t> records;  // likewise
    be<uint32_t> numUsed;
    ArenaDictEntry* Dict() { return static_cast<ArenaDictEntry*>(FromConsoleAddress(dict)); }
    ArenaSectionSubreferencesRecord* Records() {
        return static_cast<ArenaSectionSubreferencesRecord*>(FromConsoleAddress(records));
    }
    static ResourceDescriptor GetResourceDescriptor();
    static int Fixup(void* section, ArenaIterator* it);
    static SizeAndAlignment* Unfix(void* section, SizeAndAlignment* sizes);
    static void Refix(void* section, void* ignored, ArenaIterator* it);
};
static_assert(sizeof(ArenaSectionSubreferences) == 28);

struct ArenaSectionAtoms : ArenaSection {
    be<uint32_t> atomTable;  // file: object id of the table or 0; after fix-up: its address
    static ResourceDescriptor GetResourceDescriptor();
    static int Fixup(void* section, ArenaIterator* it);
    // Unfix turns the table's address into its object id (which Refix turns back), so the
    // table stays known across the write.
    static SizeAndAlignment* Unfix(void* section, SizeAndAlignment* sizes);
    static void Refix(void* section, void* ignored, ArenaIterator* it);
};
static_assert(sizeof(ArenaSectionAtoms) == 12);

void ArenaSectionRegisterArenaReadCallbacks();
void ArenaSectionRegisterArenaWriteCallbacks();
// Bytes of a section's file form; 0 for a section of unknown type.
uint32_t ArenaSectionFileSize(const ArenaSection* section, ZtObjectType type);

// Sections of an arena built at run time, laid out behind each other in their fixed-up form.
uint32_t zt_ArenaGetSectionsSize(uint32_t numTypes, uint32_t numExternalArenas);
ArenaSectionManifest* zt_InitializeSections(void* at, uint32_t numTypes, uint32_t numExternalArenas);

// The null arena's sections: 5 types (null, the three base resources, the local atom table).
struct zt_NullSections {
    static constexpr uint32_t kNumTypes = 5;
    static constexpr uint32_t kNumExternalArenas = 3;
    static ArenaSectionManifest* Initialize(void* at);
};

// ---- The arena record ----

struct ArenaExportedObject {
    uint32_t typeId = 0;
    void* ptr = nullptr;
    Resource resource;
    ResourceDescriptor resourceDescriptor;
};

struct Arena {
    ArenaFileHeader header;
    be<uint32_t> id;
    be<uint32_t> numEntries;
    be<uint32_t> numUsed;
    be<uint32_t> alignment;
    be<uint32_t> virt;
    be<uint32_t> dictStart;  // address of the dictionary (as written, then relocated)
    be<uint32_t> sections;   // file: offset of the manifest from the record; after fix-up: address
    be<uint32_t> base;       // the record's address when written; after fix-up: its address
    be<uint32_t> m_unfixContext;
    be<uint32_t> m_fixContext;
    StoredResourceDescriptor m_resourceDescriptor;
    StoredResourceDescriptor m_resourcesUsed;
    ptr32<void> m_resource[kNumResourceBlocks];
    be<uint32_t> m_arenaGroup;  // handle of the group the arena is registered in, 0 for none

    ArenaDictEntry* Dict() { return static_cast<ArenaDictEntry*>(FromConsoleAddress(dictStart)); }
    ArenaSectionManifest* Manifest() { return static_cast<ArenaSectionManifest*>(FromConsoleAddress(sections)); }
    ArenaGroup* Group() const;

    static ResourceDescriptor GetResourceDescriptor(uint32_t numEntries, uint32_t virt, uint32_t arenaId,
                                                    uint32_t numTypes, uint32_t numExternalArenas,
                                                    const ResourceDescriptor& extra);
    // Builds an arena at the start of block 0 of `resource` (console memory). `manifest` may be
    // null, in which case run-time sections for `numTypes`/`numExternalArenas` are built behind
    // the record.
    static Arena* Initialize(const Resource& resource, uint32_t numEntries, uint32_t virt, uint32_t arenaId,
                             ArenaSectionManifest* manifest, uint32_t numTypes, uint32_t numExternalArenas,
                             const ResourceDescriptor& extra, ArenaGroup* group);
    // Returns the index of the object's own entry; kNoEntry, with nothing appended, when its
    // entries do not fit in the dictionary.
    uint32_t AddObject(const Resource& resource, ZtObjectType typeId, const ResourceDescriptor& descriptor);
    static constexpr uint32_t kNoEntry = 0xFFFFFFFFu;

    // Checks the first bytes of a file before any memory is taken for it: the header, and that
    // blocks 0 and 1 of the stored descriptor add up to the file's size. Fills `descriptor`.
    // `reason`, when given, receives one line saying why a file is refused (null when not).
    static bool CheckFile(const void* data, uint32_t fileSize, ResourceDescriptor* descriptor,
                          const char** reason = nullptr);
    // What FixupStart checks before it writes anything: null when every header field, table, id
    // and offset that fix-up follows is sound, else one line saying what is not. With
    // `typesMustBeRegistered` false the layout alone is checked (a file of types this process
    // does not know). Objects out of dictionary order take a short-lived table from `scratch`
    // (null: the default allocator).
    static const char* CheckImage(Arena* arena, const Resource& resource, bool typesMustBeRegistered = true,
                                  IResourceAllocator* scratch = nullptr);

    // Returns 1 and starts the walk when the image is sound; returns 0 with the success flag
    // cleared and nothing changed when any header field, table, id or offset is out of range.
    static int FixupStart(Arena* arena, ArenaIterator* it, const Resource& resource, int* isFixupOk);
    static int FixupNext(ArenaIterator* it);
    static void DestructStart(Arena* arena, ArenaIterator* it);
    static int DestructNext(ArenaIterator* it);
    void Release();

    uint32_t GetNumExportedObjects() { return numUsed; }
    bool GetExportedObjectByIndex(uint32_t index, ArenaExportedObject* out);
    // The object an id names; null for ids outside the tables (and for the null object).
    void* IdToObject(uint32_t objectId);
    // The dictionary entry an id names, so that a caller can check its type and size; null for
    // ids outside the tables, unused entries and sub-references (which carry no type).
    ArenaDictEntry* IdToEntry(uint32_t objectId);

    // Write side. The id the file stores for a pointer held by one of this arena's objects:
    // an entry of this arena, a sub-reference (recorded, or added to the iterator's dynamic
    // sub-references), or an entry of the null or an external arena. False, `id` untouched,
    // for a pointer found nowhere.
    bool ObjectToId(const void* pointer, ArenaIterator* it, uint32_t* id);

    // Unfix: every object's pointers become ids in place, through its type's unfix callback,
    // and the sizes of the file form are summed. Returns 0 with every object restored when an
    // object cannot be unfixed (a pointer found nowhere, an atom the arena's table lacks, no
    // memory) or the arena has no sections.
    static int UnfixStart(Arena* arena, ArenaIterator* it);
    // Refix: writes the file form, its record written as lying at `base`, through the
    // iterator's write callback, restoring each object after it is written. Returns 0 when a
    // write failed; every object is restored either way.
    static int RefixWrite(ArenaIterator* it, uint32_t base);
    // Both, for a caller with nothing to do in between.
    static int Write(Arena* arena, ArenaIterator* it, uint32_t base);
};
static_assert(sizeof(Arena) == kArenaRecordSize);
static_assert(offsetof(Arena, id) == 28 && offsetof(Arena, dictStart) == 48 && offsetof(Arena, base) == 56);
static_assert(offsetof(Arena, m_resourceDescriptor) == 68 && offsetof(Arena, m_resource) == 132);

// The registry record of an entry's type: its types-section slot, or by id for entries built at
// run time.
ArenaTypeReg* ArenaTypeRecordOf(Arena* arena, const ArenaDictEntry& entry);

// Appends the entries of an object: one per non-null payload block (1 to 3), then its own.
struct ArenaDictAdder {
    ArenaDictEntry* entry;  // the next entry to fill
    uint32_t* numUsed;      // counted up per entry
};
void AddResourceToArena(const Resource& resource, const ResourceDescriptor& descriptor, ZtObjectType typeId,
                        ArenaDictAdder* adder);
// An exported object's resource and descriptor: `entry` goes to the block its type names, then
// each preceding payload entry to its own, back to the first entry of an ordinary type.
void ArenaAccumulateResourceForExportedObject(const ArenaDictEntry* entry, const ArenaDictEntry* first, Resource* out);
void ArenaAccumulateResourceDescriptorForExportedObject(const ArenaDictEntry* entry, const ArenaDictEntry* first,
                                                        ResourceDescriptor* out);

// ---- Groups ----

using ArenaIdMap = HashContainer<PreallocatedBufferPolicy<UInt32KeyHashTraits<Arena*>::Slot>, UInt32KeyHashTraits<Arena*>>;

class ArenaGroup {
public:
    static constexpr uint32_t kMaxGroups = 64;
    explicit ArenaGroup(ArenaIdMap* map = nullptr);
    ~ArenaGroup();
    ArenaGroup(const ArenaGroup&) = delete;
    ArenaGroup& operator=(const ArenaGroup&) = delete;
    void SetMap(ArenaIdMap* map) { m_ArenaIdMap = map; }
    Arena* FindArena(uint32_t arenaId);
    bool AddArena(Arena* arena);
    void RemoveArena(Arena* arena);
    uint32_t Handle() const { return mHandle; }
    static ArenaGroup* FromHandle(uint32_t handle);

private:
    ArenaIdMap* m_ArenaIdMap;
    uint32_t mHandle;
};

ArenaIdMap* GetDefaultArenaMap();
ArenaGroup* GetGlobalArenaGroup();
Arena* GetNullArena();

// Opens the library once: the registry over `buffer` (console memory), the null arena.
void ztArenaOpen(void* registryBuffer, uint32_t size, ArenaIdMap* map);
bool ztArenaIsOpen();

// ---- Support types ----

template <typename T> class SimpleVector {
public:
    explicit SimpleVector(IResourceAllocator* allocator = nullptr) : allocator(allocator ? allocator : GetDefaultAllocator()) {
        reserve(16);
    }
    ~SimpleVector() {
        if (data) allocator->DoFree(storage);
    }
    SimpleVector(const SimpleVector&) = delete;
    SimpleVector& operator=(const SimpleVector&) = delete;
    // False when the allocator has no memory; the vector is then unchanged.
    bool reserve(uint32_t n) {
        if (n < capacity) return true;
        uint32_t newCapacity = n > 2 * capacity ? n : 2 * capacity;
        Resource fresh = allocator->DoAllocate(ResourceDescriptor(uint32_t(newCapacity * sizeof(T)), 4), "SimpleVector");
        if (!fresh.m_baseResources[0]) return false;
        T* newData = static_cast<T*>(fresh.m_baseResources[0]);
        for (uint32_t i = 0; i < size; ++i) newData[i] = data[i];
        if (data) allocator->DoFree(storage);
        storage = fresh;
        data = newData;
        capacity = newCapacity;
        return true;
    }
    bool resize(uint32_t n) {
        if (!reserve(n)) return false;
        size = n;
        return true;
    }
    bool push_back(const T& value) {
        if (!resize(size + 1)) return false;
        data[size - 1] = value;
        return true;
    }
    T& operator[](uint32_t i) { return data[i]; }

    IResourceAllocator* allocator;
    Resource storage;
    T* data = nullptr;
    uint32_t capacity = 0;
    uint32_t size = 0;
};

struct DynamicArenaSubreferencesData {
    explicit DynamicArenaSubreferencesData(IResourceAllocator* allocator = nullptr)
        : m_records(allocator), m_dict(allocator) {}
    SimpleVector<ArenaSectionSubreferencesRecord> m_records;
    SimpleVector<ArenaDictEntry> m_dict;
    // Returns the new sub-reference's id (0x00800000 | index); 0xFFFFFFFF when out of memory.
    uint32_t AddNewSubreference(uint32_t containingId, uint32_t offset, void* target);
    ArenaSectionSubreferencesRecord* GetRecords() { return m_records.data; }
    ArenaDictEntry* GetDict() { return m_dict.data; }
    uint32_t Size() const { return m_records.size; }
};

// Blocks allocated for one write, freed with the list. A node's block starts with a
// RefixCopyHeader when it holds the fixed-up bytes of an object, to be copied back after the
// object is written ("auto refix").
struct RefixCopyHeader {
    void* object;
    uint32_t size;
    uint32_t entry;  // dictionary index of the object
};
class RefixCopyList {
public:
    struct Node {
        Node* next;
        Resource block;
    };
    explicit RefixCopyList(IResourceAllocator* allocator) : allocator(allocator) {}
    ~RefixCopyList() { Free(); }
    RefixCopyList(const RefixCopyList&) = delete;
    RefixCopyList& operator=(const RefixCopyList&) = delete;
    Node* push_back(uint32_t size, uint32_t alignment);  // null when out of memory
    void erase(Node* node);                              // unlinks, frees the block, then the node
    void Free();                                         // erases every node

    Node* head = nullptr;
    Node* tail = nullptr;
    IResourceAllocator* allocator;
};

struct StaticAtomTable;
class RuntimeAtomFixup;
class RuntimeUnfixRefixAtoms;

// The unfix context: what an unfix callback turns pointers into ids with.
struct UnfixContextImpl {
    ArenaIterator* m_iterator = nullptr;
    // Replaces the pointer in `field` by its id; false, field untouched and the write failed,
    // for a pointer found nowhere.
    template <typename T> bool Serialize(ptr32<T>& field) { return SerializeAddress(reinterpret_cast<ptr32<void>&>(field)); }
    bool SerializeAddress(ptr32<void>& field);
};

// The size pass's running totals, handed to every unfix callback.
struct SizeAndAlignment : UnfixContextImpl {
    uint32_t base = 0;
    uint32_t size = 0;
    uint32_t extraSize = 0;  // bytes of the sections
    uint32_t alignment = 4;
};

// Written data goes to whichever callback is set. A call writes `size` bytes of `data`, or
// `zeroBytes` zero bytes when `data` is null; it returns false when the bytes could not be
// written.
using ArenaWriteCB = bool (*)(const void* data, uint32_t size, uint32_t zeroBytes, ArenaIterator* context);
using ArenaWriteWithDataCB = bool (*)(const void* data, uint32_t size, uint32_t zeroBytes, void* userData,
                                      ArenaIterator* context);

struct RefixContextImpl {
    ArenaWriteCB m_writeCB = nullptr;
    ArenaWriteWithDataCB m_writeCBWithData = nullptr;
    void* m_writeCBData = nullptr;
    bool m_writeFailed = false;  // once set, nothing more is written
    // Writes, then advances the iterator's offset and block-0 descriptor by what was written.
    bool CallWriteCB(const void* data, uint32_t size, uint32_t zeroBytes);
};

struct ArenaFixupContext {
    int* m_isFixupOk = nullptr;
    StaticAtomTable* m_fixupAtomTable = nullptr;
    RuntimeAtomFixup* fixupAtomCallback;  // null: atom ids are left as the arena's own
};

// The context handed to every fix-up, unfix and refix callback. Lives for one run.
struct ArenaIterator : ArenaFixupContext, RefixContextImpl {
    // `temporaryStorage` serves the write side's blocks and vectors; they are pointed at from
    // the arena while it is written, so it must hand out console memory. Null: the default.
    explicit ArenaIterator(IResourceAllocator* temporaryStorage = nullptr);
    ~ArenaIterator();
    ArenaIterator(const ArenaIterator&) = delete;
    ArenaIterator& operator=(const ArenaIterator&) = delete;

    // Fix-up: the process-wide id of the arena's local atom `localId`; kNoAtom when the arena
    // has no such atom or the hook cannot register it.
    uint16_t FixupAtom(uint16_t localId);
    // Unfix: the arena-local id of a process-wide atom, for `object`; kNoAtom (and the write
    // fails) when the name is not in the arena's atom table.
    uint16_t UnfixAtom(void* object, uint16_t globalId);
    // Refix: the process-wide id of the arena's local atom `localId`, for `object`.
    uint16_t RefixAtom(void* object, uint16_t localId);
    static constexpr uint16_t kNoAtom = 0xFFFF;

    // Records a pointer into the inside of an object as a new sub-reference and points the
    // arena's sub-reference tables at the vectors; returns its id, 0xFFFFFFFF when out of memory.
    uint32_t AddNewSubreference(uint32_t containingId, uint32_t offset, void* target);
    void AddOffset(uint32_t bytes);  // the write position and block-0 size advance

    Arena* m_arena = nullptr;
    uint32_t offset = 0;        // fix-up: address as written of the object being fixed up; write: the write address
    uint32_t m_origOffset = 0;  // the arena's stored base
    uint32_t m_dictStart = 0;
    uint32_t m_align = 0;
    uint32_t m_dictEntry = 0;
    uint32_t m_objectSize = 0;  // bytes of the object being fixed up, so a type can refuse a short one
    uint32_t m_arenaLocalAtomTableAdded = 0;  // the local atoms are in the process-wide table
    RuntimeUnfixRefixAtoms* m_unfixRefixAtoms;
    ResourceDescriptor m_resourceDescriptor;
    IResourceAllocator* m_temporaryStorageAllocator;
    RefixCopyList m_autoRefixBlocks;
    DynamicArenaSubreferencesData m_subreferencesData;

    // Write-side state of the arena between UnfixStart and RefixWrite.
    SizeAndAlignment m_unfixSizes;
    bool m_unfixed = false;
    bool m_unfixFailed = false;  // a pointer or atom could not be turned into its file form
    uint32_t m_atomTableEntry = 0xFFFFFFFFu;  // dictionary index of the arena's atom table
    void* m_atomTableFileForm = nullptr;      // its file form, in a block of m_autoRefixBlocks
    struct SavedSubreferences {
        uint32_t numEntries, dictAfterRefix, recordsAfterRefix, dict, records, numUsed, slot2;
    } m_savedSubreferences{};
};

}  // namespace zt::core::arena
