#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/os/OSMemory.h"
#include "tests/support/TestPlatform.h"
#include "tools/cli/Subcommands.h"
#include "tools/arena/ArenaWriter.h"
#include "ztarena_base/Arena.h"
#include "ztarena_base/Atoms.h"
#include "ztarena_base/FixupArchive.h"

using namespace zt::core::arena;
using corvalo::tools::arena::ArenaWriter;
using zt::Resource;
using zt::ResourceDescriptor;

namespace {

// Loaded arenas live in console memory; the tests take theirs for good from MEM2.
void* ConsoleAlloc(uint32_t size, uint32_t align = 32) {
    void* p = OSAllocFromMEM2ArenaLo(size ? size : 4, align);
    EXPECT_NE(p, nullptr);
    if (p) std::memset(p, 0, size);
    return p;
}

// The test type: one value, a pointer to another node (an id), an internal pointer (an offset),
// a pointer that may point anywhere (an id) and a mapped field.
struct tNode {
    be<uint32_t> value;
    ptr32<tNode> next;
    ptr32<void> inner;
    ptr32<void> any;
    be<uint32_t> mapped;
    be<uint32_t> tail[3];

    static uint32_t Map(uint32_t id) { return id + 1000; }
    static uint32_t UnMap(uint32_t entry) { return entry - 1000; }
    template <typename Archive> void Serialize(Archive& ar, uint32_t) {
        ar & Qe::Serialization::MakeNamedValue(value, "value");
        ar.TrackPointer(Qe::Serialization::MakeNamedPointer(next, "next"));
        ar.DoTrackInternalPointer(inner, false, "inner");
        ar.TrackPointer(Qe::Serialization::MakeNamedPointer(any, "any"));
        ar & Qe::Serialization::MappedValue{&mapped, Map, UnMap, "mapped"};
        ar & Qe::Serialization::MakeNamedArray(tail, 3, "tail");
    }
};
static_assert(sizeof(tNode) == 32);

// A type without pointers.
struct tPlain {
    be<uint32_t> a;
    be<float> b;
    template <typename Archive> void Serialize(Archive& ar, uint32_t) {
        ar & Qe::Serialization::MakeNamedValue(a, "a");
        ar & Qe::Serialization::MakeNamedValue(b, "b");
    }
};

constexpr uint32_t kNodeType = 0x20001;
constexpr uint32_t kPlainType = 0x20002;
constexpr uint32_t kFailType = 0x20003;
constexpr uint32_t kUnregisteredType = 0x2FFFF;

std::vector<uint32_t> gDestroyed;
void DestroyNode(void* object) { gDestroyed.push_back(static_cast<tNode*>(object)->value); }
int FailFixup(void*, ArenaIterator*) { return 0; }

class ArenaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (ztArenaIsOpen()) return;
        ztArenaOpen(ConsoleAlloc(0x4000), 0x4000, GetDefaultArenaMap());
        ArenaTypeReg* node = ArenaTypeRegGetType(kNodeType);
        node->SetFixup(ArenaFixupBySerialize<tNode>, "test::tNode::Fixup");
        node->SetDestruct(DestroyNode, "test::tNode::Destruct");
        ArenaTypeRegGetType(kPlainType)->SetFixup(ArenaFixupBySerialize<tPlain>, "test::tPlain::Fixup");
        ArenaTypeRegGetType(kFailType)->SetFixup(FailFixup, "test::Fail::Fixup");
    }
    void SetUp() override { gDestroyed.clear(); }
    void TearDown() override {
        for (Arena* a : mLoaded) a->Release();
    }

    struct Loaded {
        Arena* arena = nullptr;
        int ok = 0;
        int started = 0;
        Resource resource;
    };

    // Reads an image as the asset layer does: blocks from the stored descriptor, block 0 at an
    // address that is not the stored base (unless `at` says where), then the fix-up loop.
    Loaded Load(const std::vector<uint8_t>& image, void* at = nullptr, bool registerInGroup = true) {
        Loaded l;
        ResourceDescriptor d;
        if (!Arena::CheckFile(image.data(), uint32_t(image.size()), &d)) return l;
        for (int k = 2; k < 4; ++k)
            if (d.m_baseResourceDescriptors[k].m_size > (1u << 20)) return l;  // this loader's limit
        for (int k = 0; k < 4; ++k) {
            const uint32_t size = d.m_baseResourceDescriptors[k].m_size;
            if (k == 0 && at) l.resource.m_baseResources[0] = at;
            else if (size) l.resource.m_baseResources[k] = ConsoleAlloc(size + 8, 32);
        }
        auto* b0 = static_cast<uint8_t*>(l.resource.m_baseResources[0]);
        std::memcpy(b0, image.data(), d.GetSize());
        if (d.m_baseResourceDescriptors[1].m_size)
            std::memcpy(l.resource.m_baseResources[1], image.data() + d.GetSize(), d.m_baseResourceDescriptors[1].m_size);
        l.arena = reinterpret_cast<Arena*>(b0);
        l.arena->m_arenaGroup = 0u;
        ArenaIterator it;
        l.started = Arena::FixupStart(l.arena, &it, l.resource, &l.ok);
        while (Arena::FixupNext(&it)) {
        }
        if (l.ok && registerInGroup && GetGlobalArenaGroup()->AddArena(l.arena)) mLoaded.push_back(l.arena);
        return l;
    }

    static std::vector<uint8_t> NodeBytes(uint32_t value, uint32_t next, uint32_t inner, uint32_t any, uint32_t mapped = 0) {
        std::vector<uint8_t> b(sizeof(tNode), 0);
        const uint32_t words[5] = {value, next, inner, any, mapped};
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 4; ++j) b[4 * i + j] = uint8_t(words[i] >> (24 - 8 * j));
        return b;
    }

    std::vector<Arena*> mLoaded;
};

TEST_F(ArenaTest, RegistryHoldsRecordsOfTwentyBytesInItsBuffer) {
    std::vector<uint8_t> buffer(0x4000 + 1), other(0x4000 + 1);
    zt_ArenaTypeRegistry* r = zt_ArenaTypeRegistry::Open(buffer.data(), 0x4000);
    EXPECT_EQ(uint32_t(r->numEntries), 818u);
    uint8_t* odd = other.data() + ((reinterpret_cast<uintptr_t>(other.data()) % 4 == 0) ? 1 : 0);
    zt_ArenaTypeRegistry* shifted = zt_ArenaTypeRegistry::Open(odd, 0x4000);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(shifted) % 4, 0u);
    EXPECT_EQ(uint32_t(shifted->numEntries), (0x4000u - uint32_t(reinterpret_cast<uint8_t*>(shifted) - odd) - 8) / 20);
    for (uint32_t i = 0; i < 818; ++i) ASSERT_NE(r->Add(0x30000 + i), nullptr);
    EXPECT_EQ(r->Add(0x40000), nullptr);  // full: refused instead of writing past the buffer
    ArenaTypeReg* found = r->Find(0x30000 + 817);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->fixupCB.get(), &zt_PassthroughFixupCB);
    EXPECT_EQ(found->destructCB.get(), nullptr);
    EXPECT_EQ(zt_FindTypeReg(kUnregisteredType), nullptr);
}

TEST_F(ArenaTest, RelocatesToAnotherAddressAndResolvesEveryPointer) {
    // The second arena, referred to from the first.
    ArenaWriter other(0x5000);
    other.AddObject(kPlainType, std::vector<uint8_t>(8, 0x11));
    const uint32_t otherNode = other.AddObject(kNodeType, NodeBytes(99, kNullObjectId, 0, kNullObjectId));
    Loaded second = Load(other.Write());
    ASSERT_TRUE(second.ok);

    ArenaWriter w(0x4000, 0x00123400);
    const uint32_t slot = w.AddExternalArena(0x5000);
    const uint32_t n0 = w.AddObject(kNodeType, NodeBytes(10, 1, 8, ArenaWriter::ExternalId(slot, otherNode), 5));
    const uint32_t n1 = w.AddObject(kNodeType, NodeBytes(11, kNullObjectId, 0, 0));
    const uint32_t sub = w.AddSubreference(n1, 4);  // the inside of node 1
    w.PutU32(n1, 12, sub);
    EXPECT_EQ(sub, 0x00800000u);
    ArenaWriter::Layout layout;
    std::vector<uint8_t> image = w.Write(&layout);
    Loaded first = Load(image);
    ASSERT_EQ(first.started, 1);
    ASSERT_TRUE(first.ok);
    Arena* a = first.arena;
    const uint32_t self = zt::core::ToConsoleAddress(a);
    ASSERT_NE(self, 0x00123400u);
    EXPECT_EQ(uint32_t(a->base), self);
    EXPECT_EQ(uint32_t(a->dictStart), self + layout.dict);

    auto* node0 = static_cast<tNode*>(a->IdToObject(n0));
    auto* node1 = static_cast<tNode*>(a->IdToObject(n1));
    ASSERT_EQ(reinterpret_cast<uint8_t*>(node0), reinterpret_cast<uint8_t*>(a) + layout.objectOffsets[n0]);
    EXPECT_EQ(uint32_t(node0->value), 10u);
    EXPECT_EQ(node0->next.get(), node1);
    EXPECT_EQ(node0->inner.get(), reinterpret_cast<uint8_t*>(node0) + 8);
    EXPECT_EQ(node0->any.get(), second.arena->IdToObject(otherNode));
    EXPECT_EQ(static_cast<tNode*>(node0->any.get())->value, 99u);
    EXPECT_EQ(uint32_t(node0->mapped), 1005u);
    EXPECT_EQ(node1->next.get(), nullptr);
    EXPECT_EQ(node1->inner.get(), node1);  // offset 0 is the object itself
    EXPECT_EQ(node1->any.get(), reinterpret_cast<uint8_t*>(node1) + 4);
    EXPECT_EQ(uint32_t(a->Dict()[n0].reloc), 0x00123400u + layout.objectOffsets[n0]);

    // The sections now hold registry records and arenas.
    ArenaSectionManifest* m = a->Manifest();
    EXPECT_EQ(m->ExternalArenas()->Arenas()[slot].get(), second.arena);
    EXPECT_EQ(m->ExternalArenas()->Arenas()[1].get(), GetNullArena());
    EXPECT_EQ(reinterpret_cast<ArenaTypeReg*>(zt::core::FromConsoleAddress(m->Types()->typeReg)),
              zt_FindTypeReg(ZTOBJECTTYPE_SECTIONTYPES));
}

TEST_F(ArenaTest, SameBaseLeavesEntriesAndDictionaryAlone) {
    ArenaWriter probe(0x4100);
    probe.AddObject(kNodeType, NodeBytes(1, 0, 0, kNullObjectId));
    void* at = ConsoleAlloc(uint32_t(probe.Write().size()) + 64);
    ArenaWriter w(0x4100, zt::core::ToConsoleAddress(at));
    const uint32_t n = w.AddObject(kNodeType, NodeBytes(1, 0, 4, kNullObjectId));
    ArenaWriter::Layout layout;
    std::vector<uint8_t> image = w.Write(&layout);
    const uint32_t relocAt = layout.dict + 24 * n + 4;
    image[relocAt] = 0xDE;  // a value that relocation would overwrite
    Loaded l = Load(image, at);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(uint32_t(l.arena->Dict()[n].reloc) >> 24, 0xDEu);
    EXPECT_EQ(uint32_t(l.arena->dictStart), zt::core::ToConsoleAddress(at) + layout.dict);
    auto* node = static_cast<tNode*>(l.arena->IdToObject(n));
    EXPECT_EQ(node->next.get(), node);
    EXPECT_EQ(node->inner.get(), reinterpret_cast<uint8_t*>(node) + 4);
}

TEST_F(ArenaTest, TypesSectionForcesTheFirstFourSlots) {
    ArenaWriter w(0x4200);
    w.AddObject(kPlainType, std::vector<uint8_t>(8));
    ArenaWriter::Layout layout;
    std::vector<uint8_t> image = w.Write(&layout);
    for (int slot = 0; slot < 4; ++slot) {  // the file claims the test types there
        const uint32_t at = layout.types + 12 + 4 * slot;
        image[at] = 0;
        image[at + 1] = 0x02;
        image[at + 2] = 0;
        image[at + 3] = 0x02;
    }
    Loaded l = Load(image);
    ASSERT_TRUE(l.ok);
    ArenaSectionTypes* types = l.arena->Manifest()->Types();
    EXPECT_EQ(types->Slots()[0].get(), zt_FindTypeReg(0));
    EXPECT_EQ(types->Slots()[1].get(), zt_FindTypeReg(0x10030));
    EXPECT_EQ(types->Slots()[2].get(), zt_FindTypeReg(0x10031));
    EXPECT_EQ(types->Slots()[3].get(), zt_FindTypeReg(0x10032));
    EXPECT_EQ(types->Slots()[4].get(), zt_FindTypeReg(kPlainType));
}

TEST_F(ArenaTest, UnusedEntriesAreSkippedAndReleaseDestroysInReverseOrder) {
    ArenaWriter w(0x4300);
    w.AddObject(kNodeType, NodeBytes(1, kNullObjectId, 0, kNullObjectId));
    w.AddUnusedEntry();
    w.AddObject(kNodeType, NodeBytes(2, kNullObjectId, 0, kNullObjectId));
    w.AddObject(kNodeType, NodeBytes(3, kNullObjectId, 0, kNullObjectId));
    Loaded l = Load(w.Write(), nullptr, false);
    ASSERT_TRUE(l.ok);
    ASSERT_TRUE(GetGlobalArenaGroup()->AddArena(l.arena));
    EXPECT_EQ(GetGlobalArenaGroup()->FindArena(0x4300), l.arena);
    l.arena->Release();
    EXPECT_EQ(gDestroyed, (std::vector<uint32_t>{3, 2, 1}));
    EXPECT_EQ(GetGlobalArenaGroup()->FindArena(0x4300), nullptr);
    EXPECT_EQ(uint32_t(l.arena->m_arenaGroup), 0u);
}

TEST_F(ArenaTest, VirtualArenaRunsNoDestructionOnRelease) {
    const ResourceDescriptor d = Arena::GetResourceDescriptor(4, 1, 0x4400, 4, 3, ResourceDescriptor());
    EXPECT_EQ(d.GetSize(), 152u + 24u * 4);
    Resource r(ConsoleAlloc(d.GetSize()));
    ArenaGroup group(GetDefaultArenaMap());
    Arena* a = Arena::Initialize(r, 4, 1, 0x4400, nullptr, 4, 3, ResourceDescriptor(), nullptr);
    auto* node = static_cast<tNode*>(ConsoleAlloc(sizeof(tNode)));
    node->value = 7u;
    EXPECT_EQ(a->AddObject(Resource(node), kNodeType, ResourceDescriptor(sizeof(tNode), 4)), 0u);
    a->Release();
    EXPECT_TRUE(gDestroyed.empty());
}

TEST_F(ArenaTest, RunTimeArenaResolvesItsOwnObjectsAndNull) {
    const ResourceDescriptor d = Arena::GetResourceDescriptor(4, 0, 0x4500, 4, 3, ResourceDescriptor());
    Resource r(ConsoleAlloc(d.GetSize()));
    Arena* a = Arena::Initialize(r, 4, 0, 0x4500, nullptr, 4, 3, ResourceDescriptor(), nullptr);
    EXPECT_EQ(a->m_resourceDescriptor.Get(), d);
    auto* node = static_cast<tNode*>(ConsoleAlloc(sizeof(tNode)));
    node->value = 5u;
    const uint32_t index = a->AddObject(Resource(node), kNodeType, ResourceDescriptor(sizeof(tNode), 4));
    EXPECT_EQ(a->IdToObject(index), node);
    EXPECT_EQ(a->IdToObject(kNullObjectId), nullptr);
    EXPECT_EQ(a->IdToObject(index + 1), nullptr);  // beyond numUsed
    a->Release();
    EXPECT_EQ(gDestroyed, (std::vector<uint32_t>{5}));
}

TEST_F(ArenaTest, IdsResolveNullSubreferencesAndNothingOutOfRange) {
    ArenaWriter w(0x4600);
    const uint32_t n = w.AddObject(kPlainType, std::vector<uint8_t>(16));
    w.AddSubreference(n, 0);
    w.AddSubreference(n, 12);
    const uint32_t missing = w.AddExternalArena(0x7777);  // never loaded
    Loaded l = Load(w.Write());
    ASSERT_TRUE(l.ok);
    uint8_t* object = static_cast<uint8_t*>(l.arena->IdToObject(n));
    EXPECT_EQ(l.arena->IdToObject(kNullObjectId), nullptr);
    EXPECT_EQ(l.arena->IdToObject(0x00800000u), object);
    EXPECT_EQ(l.arena->IdToObject(0x00800001u), object + 12);
    for (uint32_t bad : {0x00800002u, 0x00400001u, n + 1, ArenaWriter::ExternalId(missing, 0), 0xFFC00000u})
        EXPECT_EQ(l.arena->IdToObject(bad), nullptr) << std::hex << bad;
    EXPECT_EQ(l.arena->Manifest()->ExternalArenas()->Arenas()[missing].get(), nullptr);
}

TEST_F(ArenaTest, ExportedObjectsGatherTheirPayloadBlocks) {
    ArenaWriter w(0x4700);
    w.AddObject(kPlainType, std::vector<uint8_t>(8));
    const uint32_t owner = w.AddObjectWithPayloads(kPlainType, std::vector<uint8_t>(8, 0x22),
                                                   {std::vector<uint8_t>(40, 0xA1), {}, std::vector<uint8_t>(64, 0xA3)});
    Loaded l = Load(w.Write());
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.arena->GetNumExportedObjects(), 4u);
    ArenaExportedObject e;
    EXPECT_FALSE(l.arena->GetExportedObjectByIndex(l.arena->GetNumExportedObjects(), &e));
    ASSERT_TRUE(l.arena->GetExportedObjectByIndex(owner, &e));
    EXPECT_EQ(e.typeId, kPlainType);
    EXPECT_EQ(e.ptr, l.arena->IdToObject(owner));
    EXPECT_EQ(e.resource.m_baseResources[0], e.ptr);
    EXPECT_EQ(e.resource.m_baseResources[1], l.resource.m_baseResources[1]);
    EXPECT_EQ(e.resource.m_baseResources[2], nullptr);
    EXPECT_EQ(e.resource.m_baseResources[3], l.resource.m_baseResources[3]);
    EXPECT_EQ(*static_cast<uint8_t*>(e.resource.m_baseResources[1]), 0xA1);
    EXPECT_EQ(e.resourceDescriptor.m_baseResourceDescriptors[1].m_size, 40u);
    EXPECT_EQ(e.resourceDescriptor.m_baseResourceDescriptors[3].m_size, 64u);
    EXPECT_EQ(e.resourceDescriptor.m_baseResourceDescriptors[0].m_size, 8u);
}

TEST_F(ArenaTest, FailingFixupStopsTheWalkWithTheFlagCleared) {
    ArenaWriter w(0x4800);
    w.AddObject(kFailType, std::vector<uint8_t>(8));
    w.AddObject(kNodeType, NodeBytes(1, 0, 0, kNullObjectId));
    Loaded l = Load(w.Write(), nullptr, false);
    EXPECT_EQ(l.started, 1);
    EXPECT_EQ(l.ok, 0);
    auto* node = static_cast<tNode*>(l.arena->Dict()[1].ptr.get());
    EXPECT_EQ(node->next.address(), 0u);  // never visited: still the stored id 0
}

TEST_F(ArenaTest, ObjectShorterThanItsTypeFailsItsFixup) {
    ArenaWriter w(0x4810);
    w.AddObject(kNodeType, std::vector<uint8_t>(8));
    Loaded l = Load(w.Write(), nullptr, false);
    EXPECT_EQ(l.started, 1);
    EXPECT_EQ(l.ok, 0);
}

TEST_F(ArenaTest, FixupArchiveLeavesPlainObjectsAndResolvesNull) {
    ArenaWriter w(0x4900);
    std::vector<uint8_t> plain = {1, 2, 3, 4, 0x3F, 0x80, 0, 0};
    const uint32_t p = w.AddObject(kPlainType, plain);
    Loaded l = Load(w.Write());
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(std::memcmp(l.arena->IdToObject(p), plain.data(), plain.size()), 0);
}

// ---- Bad input: rejected before anything changes ----

struct Corruption {
    const char* name;
    uint32_t (*where)(const ArenaWriter::Layout&);
    uint32_t value;
};

TEST_F(ArenaTest, OutOfRangeImagesAreRejectedUntouched) {
    ArenaWriter w(0x4A00);
    const uint32_t n = w.AddObject(kNodeType, NodeBytes(1, 0, 0, kNullObjectId));
    w.AddSubreference(n, 4);
    std::vector<std::string> names = {"alpha", "beta"};
    w.SetAtomTable(w.AddObject(ZTOBJECTTYPE_ARENALOCALATOMTABLE, corvalo::tools::arena::BuildAtomTable(4, names)));
    ArenaWriter::Layout L;
    const std::vector<uint8_t> good = w.Write(&L);
    const Corruption cases[] = {
        {"magic", [](const ArenaWriter::Layout&) { return 0u; }, 0x00000000},
        {"little-endian flag", [](const ArenaWriter::Layout&) { return 12u; }, 0x00200400},
        {"numUsed above numEntries", [](const ArenaWriter::Layout&) { return 36u; }, 9},
        {"numEntries beyond block", [](const ArenaWriter::Layout&) { return 32u; }, 0x00100000},
        {"dictStart outside", [](const ArenaWriter::Layout&) { return 48u; }, 0x7FFFFFF0},
        {"sections outside", [](const ArenaWriter::Layout&) { return 52u; }, 0x00FFFF00},
        {"sections misaligned", [](const ArenaWriter::Layout&) { return 52u; }, 154},
        {"manifest count", [](const ArenaWriter::Layout& l) { return l.manifest + 4; }, 40},
        {"manifest list", [](const ArenaWriter::Layout& l) { return l.manifest + 8; }, 0xFFFFFFF0},
        {"section offset", [](const ArenaWriter::Layout& l) { return l.manifest + 16; }, 0x40000000},
        {"section type", [](const ArenaWriter::Layout& l) { return l.externalArenas; }, 0x10005},
        {"types count", [](const ArenaWriter::Layout& l) { return l.types + 4; }, 0x01000000},
        {"types too few", [](const ArenaWriter::Layout& l) { return l.types + 4; }, 3},
        {"external count", [](const ArenaWriter::Layout& l) { return l.externalArenas + 4; }, 0x00010000},
        {"type index", [](const ArenaWriter::Layout& l) { return l.dict + 16; }, 77},
        {"object of a section type", [](const ArenaWriter::Layout& l) { return l.types + 12 + 16; }, 0x10004},
        {"unregistered type", [](const ArenaWriter::Layout& l) { return l.types + 12 + 16; }, kUnregisteredType},
        {"object outside", [](const ArenaWriter::Layout& l) { return l.dict; }, 0x00400000u + 0x01000000u},
        {"object size", [](const ArenaWriter::Layout& l) { return l.dict + 8; }, 0x10000000},
        {"objects overlap", [](const ArenaWriter::Layout& l) { return l.dict + 8; }, 36},
        {"payload block", [](const ArenaWriter::Layout& l) { return l.dict + 20; }, 0x10035},
        {"sub-reference count", [](const ArenaWriter::Layout& l) { return l.subreferences + 24; }, 0x00300000},
        {"sub-reference id", [](const ArenaWriter::Layout& l) { return l.subRecords; }, 0x00000005},
        {"sub-reference into null", [](const ArenaWriter::Layout& l) { return l.subRecords; }, kNullObjectId},
        {"sub-reference offset", [](const ArenaWriter::Layout& l) { return l.subRecords + 4; }, 33},
        {"atom table id", [](const ArenaWriter::Layout& l) { return l.atoms + 8; }, kNullObjectId},
        {"atom table is a sub-reference", [](const ArenaWriter::Layout& l) { return l.atoms + 8; }, 0x00800000u},
        {"object over the dictionary", [](const ArenaWriter::Layout& l) { return l.dict; }, 0x00400000u + L.dict},
        {"sections overlap", [](const ArenaWriter::Layout& l) { return l.manifest + 16; }, L.types - L.manifest},
        {"atom table string index", [](const ArenaWriter::Layout& l) { return l.objectOffsets[1] + 4; }, 0x7FFF},
    };
    for (const Corruption& c : cases) {
        std::vector<uint8_t> image = good;
        const uint32_t at = c.where(L);
        uint32_t value = c.value;
        for (int j = 0; j < 4; ++j) image[at + j] = uint8_t(value >> (24 - 8 * j));
        ResourceDescriptor d;
        if (!Arena::CheckFile(image.data(), uint32_t(image.size()), &d)) continue;  // refused even earlier
        Loaded l = Load(image, nullptr, false);
        EXPECT_EQ(l.started, 0) << c.name;
        EXPECT_EQ(l.ok, 0) << c.name;
        if (l.arena) {
            EXPECT_EQ(std::memcmp(l.arena, image.data(), d.GetSize()), 0) << c.name << ": image changed";
        }
    }
    Loaded fine = Load(good);
    ASSERT_TRUE(fine.ok);
    ArenaIterator it;
    (void)it;
}

TEST_F(ArenaTest, FilesWhoseSizeDisagreesWithTheirDescriptorAreRefused) {
    ArenaWriter w(0x4B00);
    w.AddObject(kPlainType, std::vector<uint8_t>(8));
    std::vector<uint8_t> image = w.Write();
    ResourceDescriptor d;
    EXPECT_TRUE(Arena::CheckFile(image.data(), uint32_t(image.size()), &d));
    EXPECT_FALSE(Arena::CheckFile(image.data(), uint32_t(image.size()) - 32, &d));
    EXPECT_FALSE(Arena::CheckFile(image.data(), 100, &d));
    image[68] = 0xFF;  // block 0 size
    EXPECT_FALSE(Arena::CheckFile(image.data(), uint32_t(image.size()), &d));
}

TEST_F(ArenaTest, FlippedBytesNeverCrashOrWriteOutsideTheArena) {
    ArenaWriter other(0x4C01);
    other.AddObject(kNodeType, NodeBytes(4, kNullObjectId, 0, kNullObjectId));
    ASSERT_TRUE(Load(other.Write()).ok);

    ArenaWriter w(0x4C00);
    const uint32_t slot = w.AddExternalArena(0x4C01);
    const uint32_t n0 = w.AddObject(kNodeType, NodeBytes(1, 1, 4, ArenaWriter::ExternalId(slot, 0)));
    const uint32_t n1 = w.AddObjectWithPayloads(kNodeType, NodeBytes(2, 0, 0, kNullObjectId),
                                                {std::vector<uint8_t>(32, 1), {}, {}});
    w.PutU32(n1, 12, w.AddSubreference(n0, 8));
    w.SetAtomTable(w.AddObject(ZTOBJECTTYPE_ARENALOCALATOMTABLE, corvalo::tools::arena::BuildAtomTable(8, {"x", "yy"})));
    const std::vector<uint8_t> good = w.Write();
    ResourceDescriptor d;
    ASSERT_TRUE(Arena::CheckFile(good.data(), uint32_t(good.size()), &d));

    // One region with guard bytes around block 0; fix-up must not touch them.
    const uint32_t guard = 256;
    auto* region = static_cast<uint8_t*>(ConsoleAlloc(uint32_t(good.size()) + 2 * guard + 4096));
    uint8_t* block0 = region + guard;
    uint32_t state = 12345;
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> image = good;
        const int flips = 1 + round % 4;
        for (int f = 0; f < flips; ++f) {
            state = state * 1664525u + 1013904223u;
            const uint32_t at = (state >> 8) % uint32_t(image.size());
            state = state * 1664525u + 1013904223u;
            image[at] ^= uint8_t(1u << ((state >> 16) & 7));
        }
        ResourceDescriptor dd;
        if (!Arena::CheckFile(image.data(), uint32_t(image.size()), &dd)) continue;
        if (dd.GetSize() > good.size() + 4096 - guard) continue;
        std::memset(region, 0xA5, guard);
        std::memset(block0 + dd.GetSize(), 0xA5, guard);
        Loaded l = Load(image, block0, false);
        accepted += l.ok;
        for (uint32_t i = 0; i < guard; ++i) {
            ASSERT_EQ(region[i], 0xA5) << "round " << round;
            ASSERT_EQ(block0[dd.GetSize() + i], 0xA5) << "round " << round;
        }
        if (l.ok)
            for (uint32_t i = 0; i < uint32_t(l.arena->numUsed); ++i) (void)l.arena->IdToObject(i);
    }
    EXPECT_GT(accepted, 0);  // flips in plain data load fine
}

// ---- Atoms, bit table, vector ----

TEST_F(ArenaTest, LoadedAtomTableIsFixedUpAndAnswersLookups) {
    ArenaWriter w(0x4D00);
    w.AddObject(kPlainType, std::vector<uint8_t>(8));  // id 0 would mean "no table"
    const uint32_t t = w.AddObject(ZTOBJECTTYPE_ARENALOCALATOMTABLE, corvalo::tools::arena::BuildAtomTable(8, {"skate", "grind", "Grind"}, 16));
    w.SetAtomTable(t);
    ArenaIterator it;
    Loaded l = Load(w.Write());
    ASSERT_TRUE(l.ok);
    auto* table = static_cast<StaticAtomTable*>(l.arena->IdToObject(t));
    EXPECT_EQ(table->table.get(), reinterpret_cast<StaticAtomTable::Members*>(reinterpret_cast<uint8_t*>(table) + 4));
    EXPECT_STREQ(table->At(uint16_t(1)), "grind");
    EXPECT_EQ(table->At("Grind"), 2);
    EXPECT_EQ(table->At("GRIND"), StaticAtomTable::kEmpty);
    EXPECT_EQ(table->Register("ollie"), 3);
    EXPECT_STREQ(table->At(uint16_t(3)), "ollie");
    EXPECT_EQ(l.arena->Manifest()->Atoms()->atomTable, zt::core::ToConsoleAddress(table));
}

TEST_F(ArenaTest, AtomTableRegisterAndFind) {
    auto* t = StaticAtomTable::Initialize(ConsoleAlloc(StaticAtomTable::GetSize(4, 64)), 4, 64);
    EXPECT_EQ(t->HashIDArrayIndex("a"), ((0x811C9DC5u * 0x01000193u) ^ 'a') % 4);
    const uint16_t a = t->Register("a");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(t->Register("a"), a);  // already present: no new id
    EXPECT_EQ(uint16_t(t->table->freeAtomIDs), 3);
    EXPECT_EQ(uint16_t(t->table->nextAvailableID), 1);
    EXPECT_TRUE(t->Register("c", 3));
    EXPECT_EQ(t->Register("b"), 1);
    EXPECT_EQ(t->Register("d"), 2);
    EXPECT_EQ(uint16_t(t->table->freeAtomIDs), 0);
    uint16_t id = 0xAAAA;
    EXPECT_FALSE(t->FindID("e", &id));  // full of other names: every slot visited once
    EXPECT_EQ(id, 0xAAAA);
    EXPECT_EQ(t->Register("e"), StaticAtomTable::kEmpty);
    EXPECT_FALSE(t->Exists(4));
    EXPECT_EQ(t->At(uint16_t(9)), nullptr);

    auto* small = StaticAtomTable::Initialize(ConsoleAlloc(StaticAtomTable::GetSize(4, 4)), 4, 4);
    EXPECT_EQ(small->Register("abc"), 0);
    EXPECT_EQ(small->Register("toolong"), StaticAtomTable::kEmpty);  // no string space left
}

TEST_F(ArenaTest, BitTableAddressesBitsRowMajor) {
    const ResourceDescriptor d = BitTable::GetResourceDescriptor(3, 11);
    EXPECT_EQ(d.GetSize(), 5u * 4);
    BitTable* t = BitTable::Initialize(Resource(ConsoleAlloc(d.GetSize())), 3, 11);
    EXPECT_EQ(uint32_t(t->m_arraySize), 2u);
    t->SetBit(2, 10);
    EXPECT_EQ(uint32_t(t->Words()[1]), 1u);
    EXPECT_NE(t->GetBit(2, 10), 0u);
    t->SetBit(0, 1);
    EXPECT_EQ(uint32_t(t->Words()[0]), 2u);
    t->ClearBit(2, 10);
    EXPECT_EQ(t->GetBit(2, 10), 0u);
    t->SetBit(3, 0);  // outside: ignored
    EXPECT_EQ(t->GetBit(3, 0), 0u);
    t->ClearTable();
    EXPECT_EQ(uint32_t(t->Words()[0]), 0u);
}

TEST_F(ArenaTest, SimpleVectorGrowth) {
    SimpleVector<uint32_t> v;
    EXPECT_EQ(v.capacity, 16u);
    for (uint32_t i = 0; i < 15; ++i) v.push_back(i);
    EXPECT_EQ(v.capacity, 16u);
    v.push_back(15);
    EXPECT_EQ(v.capacity, 32u);
    EXPECT_EQ(v[15], 15u);
    EXPECT_EQ(v[3], 3u);
    SimpleVector<uint32_t> w;
    w.reserve(40);
    EXPECT_EQ(w.capacity, 40u);
    w.reserve(50);
    EXPECT_EQ(w.capacity, 80u);
    w.reserve(10);
    EXPECT_EQ(w.capacity, 80u);
}

TEST_F(ArenaTest, DynamicSubreferencesAppendRecordsAndEntries) {
    DynamicArenaSubreferencesData data;
    auto* target = static_cast<uint8_t*>(ConsoleAlloc(16));
    EXPECT_EQ(data.AddNewSubreference(3, 8, target + 8), 0x00800000u);
    EXPECT_EQ(data.AddNewSubreference(0x00C00001u, 4, target + 4), 0x00800001u);
    EXPECT_EQ(data.Size(), 2u);
    EXPECT_EQ(uint32_t(data.GetRecords()[1].objectId), 0x00C00001u);
    EXPECT_EQ(uint32_t(data.GetRecords()[0].offset), 8u);
    EXPECT_EQ(data.GetDict()[0].ptr.get(), target + 8);
    EXPECT_EQ(uint32_t(data.GetDict()[1].typeId), 0u);
}

TEST_F(ArenaTest, NullArenaHoldsTheNullObject) {
    Arena* null = GetNullArena();
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(uint32_t(null->id), kNullArenaId);
    EXPECT_EQ(uint32_t(null->numUsed), 1u);
    EXPECT_EQ(null->IdToObject(0), nullptr);
    EXPECT_EQ(GetGlobalArenaGroup()->FindArena(kNullArenaId), null);
    EXPECT_EQ(null->Manifest()->Types()->Slots()[4].get(), zt_FindTypeReg(ZTOBJECTTYPE_ARENALOCALATOMTABLE));
}

TEST_F(ArenaTest, DumpListsHeaderSectionsDictionaryAndTypes) {
    ArenaWriter w(0xABCD);
    w.AddExternalArena(0x77);
    w.AddObject(kNodeType, NodeBytes(1, 0, 0, kNullObjectId));
    std::vector<uint8_t> image = w.Write();
    std::string text;
    ASSERT_TRUE(corvalo::tools::arena::DumpArena(image.data(), image.size(), text));
    EXPECT_NE(text.find("id 0x0000ABCD"), std::string::npos) << text;
    EXPECT_NE(text.find("type 4: 0x20001"), std::string::npos) << text;
    EXPECT_NE(text.find("arena 3: id 0x00000077"), std::string::npos) << text;
    EXPECT_NE(text.find("entry 0:"), std::string::npos) << text;
    const std::string path = corvalo::test::WriteDiscFile("dump.arena", image).string();
    const char* ok[] = {"corvalo-tool", "arena", "dump", path.c_str()};
    EXPECT_EQ(corvalo::tools::RunTool(4, ok), 0);
    const char* usage[] = {"corvalo-tool", "arena", "show", path.c_str()};
    EXPECT_EQ(corvalo::tools::RunTool(4, usage), 2);
    const std::string junk = corvalo::test::WriteDiscFile("junk.arena", std::string_view("not an arena")).string();
    const char* bad1[] = {"corvalo-tool", "arena", "dump", junk.c_str()};
    EXPECT_EQ(corvalo::tools::RunTool(4, bad1), 1);
    std::string bad;
    EXPECT_FALSE(corvalo::tools::arena::DumpArena(image.data(), 40, bad));
    image.resize(200);
    EXPECT_FALSE(corvalo::tools::arena::DumpArena(image.data(), image.size(), bad));
}

}  // namespace
