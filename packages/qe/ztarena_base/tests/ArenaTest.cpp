#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TwMalloc/GeneralAllocator.h"
#include "platform/os/OSMemory.h"
#include "tests/support/Poison.h"
#include "tests/support/TaggedArenaType.h"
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
constexpr uint32_t kScrambledType = 0x20004;
constexpr uint32_t kTaggedType = 0x20005;
constexpr uint32_t kUnregisteredType = 0x2FFFF;

std::vector<uint32_t> gDestroyed;
void DestroyNode(void* object) { gDestroyed.push_back(static_cast<tNode*>(object)->value); }
int FailFixup(void*, ArenaIterator*) { return 0; }

// Eight bytes stored scrambled: fix-up unscrambles them; the type has an unfix callback but no
// refix, so the writer puts the live bytes back itself.
void Scramble(void* object) {
    for (int i = 0; i < 8; ++i) static_cast<uint8_t*>(object)[i] ^= 0x5A;
}
int ScrambledFixup(void* object, ArenaIterator*) {
    Scramble(object);
    return 1;
}
SizeAndAlignment* ScrambledUnfix(void* object, SizeAndAlignment* sizes) {
    Scramble(object);
    return sizes;
}

using corvalo::test::tTagged;
using corvalo::test::TaggedFixup;
using corvalo::test::TaggedRefix;
using corvalo::test::TaggedUnfix;

// Write-side storage must be console memory: a heap over a MEM2 block that counts its blocks and
// can be told to refuse.
class ConsoleHeap final : public zt::IResourceAllocator {
public:
    explicit ConsoleHeap(uint32_t size) : mHeap(ConsoleAlloc(size, 64), size) {}
    Resource DoAllocate(const ResourceDescriptor& d, const char*) override {
        Resource r;
        if (mRefuse) return r;
        for (int k = 0; k < zt::kNumResourceBlocks; ++k) {
            const auto& b = d.m_baseResourceDescriptors[k];
            if (!b.m_size) continue;
            r.m_baseResources[k] = mHeap.MallocAligned(b.m_size, b.m_alignment < 8 ? 8 : b.m_alignment);
            ++mLive;
        }
        return r;
    }
    void DoFree(const Resource& r) override {
        for (void* p : r.m_baseResources)
            if (p) {
                mHeap.Free(p);
                --mLive;
            }
    }
    Qe::Allocator::GeneralAllocator mHeap;
    int mLive = 0;
    bool mRefuse = false;
};

// Collects what a write produces.
struct Sink {
    std::vector<uint8_t> bytes;
    int calls = 0;
    int failAfter = -1;  // calls that succeed before the writes fail
    static bool Write(const void* data, uint32_t size, uint32_t zeroBytes, void* userData, ArenaIterator*) {
        auto* s = static_cast<Sink*>(userData);
        if (s->failAfter >= 0 && s->calls >= s->failAfter) return false;
        ++s->calls;
        if (data) s->bytes.insert(s->bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        else s->bytes.insert(s->bytes.end(), zeroBytes, 0);
        return true;
    }
    void Attach(ArenaIterator& it) {
        it.m_writeCBWithData = Write;
        it.m_writeCBData = this;
    }
};

class ArenaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (ztArenaIsOpen()) return;
        ztArenaOpen(ConsoleAlloc(0x4000), 0x4000, GetDefaultArenaMap());
        ArenaTypeReg* node = ArenaTypeRegGetType(kNodeType);
        node->SetFixup(ArenaFixupBySerialize<tNode>, "test::tNode::Fixup");
        node->SetDestruct(DestroyNode, "test::tNode::Destruct");
        ArenaTypeRegGetType(kPlainType)->SetFixup(ArenaFixupBySerialize<tPlain>, "test::tPlain::Fixup");
        node->SetUnfix(ArenaUnfixBySerialize<tNode>, "test::tNode::Unfix");
        node->SetRefix(ArenaRefixBySerialize<tNode>, "test::tNode::Refix");
        ArenaTypeRegGetType(kFailType)->SetFixup(FailFixup, "test::Fail::Fixup");
        ArenaTypeReg* scrambled = ArenaTypeRegGetType(kScrambledType);
        scrambled->SetFixup(ScrambledFixup, "test::Scrambled::Fixup");
        scrambled->SetUnfix(ScrambledUnfix, "test::Scrambled::Unfix");
        ArenaTypeReg* tagged = ArenaTypeRegGetType(kTaggedType);
        tagged->SetFixup(TaggedFixup, "test::Tagged::Fixup");
        tagged->SetUnfix(TaggedUnfix, "test::Tagged::Unfix");
        tagged->SetRefix(TaggedRefix, "test::Tagged::Refix");
        sHeap = new ConsoleHeap(1u << 20);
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
    // address that is not the stored base (unless `at` says where), blocks 1 to 3 fresh (unless
    // `payloadAt` says where), then the fix-up loop.
    Loaded Load(const std::vector<uint8_t>& image, void* at = nullptr, bool registerInGroup = true,
                void* const* payloadAt = nullptr) {
        Loaded l;
        ResourceDescriptor d;
        if (!Arena::CheckFile(image.data(), uint32_t(image.size()), &d)) return l;
        for (int k = 2; k < 4; ++k)
            if (d.m_baseResourceDescriptors[k].m_size > (1u << 20)) return l;  // this loader's limit
        for (int k = 0; k < 4; ++k) {
            const uint32_t size = d.m_baseResourceDescriptors[k].m_size;
            if (k == 0 && at) l.resource.m_baseResources[0] = at;
            else if (k > 0 && payloadAt) l.resource.m_baseResources[k] = size ? payloadAt[k - 1] : nullptr;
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

    // Block 0 of a loaded arena, as it is now.
    static std::vector<uint8_t> Snapshot(Arena* a) {
        const uint32_t size = a->m_resourceDescriptor.Get().GetSize();
        const auto* p = reinterpret_cast<const uint8_t*>(a);
        return std::vector<uint8_t>(p, p + size);
    }

    std::vector<Arena*> mLoaded;
    static ConsoleHeap* sHeap;
};
ConsoleHeap* ArenaTest::sHeap = nullptr;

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
        {"a virtual arena", [](const ArenaWriter::Layout&) { return 44u; }, 1},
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
        {"type index of another type", [](const ArenaWriter::Layout& l) { return l.dict + 16; }, 1},
        {"type id other than its slot's", [](const ArenaWriter::Layout& l) { return l.dict + 20; }, kPlainType},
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

TEST_F(ArenaTest, ObjectsInAnyOrderAndAtTheirOwnAlignmentLoadAndWriteBack) {
    // Raw bytes at odd offsets and the objects laid out against dictionary order: nothing in the
    // format asks for more.
    ArenaWriter w(0x4A80);
    const uint32_t raw3 = w.AddObject(ZTOBJECTTYPE_RAW, {1, 2, 3}, 1);
    const uint32_t node = w.AddObject(kNodeType, NodeBytes(7, 1, 4, kNullObjectId));  // next: itself
    const uint32_t raw5 = w.AddObject(ZTOBJECTTYPE_RAW, {4, 5, 6, 7, 8}, 1);
    const uint32_t raw2 = w.AddObject(ZTOBJECTTYPE_RAW, {9, 10}, 2);
    w.SetPlacementOrder({raw5, raw3, raw2, node});
    ArenaWriter::Layout L;
    const std::vector<uint8_t> image = w.Write(&L);
    ASSERT_GT(L.objectOffsets[raw3], L.objectOffsets[raw5]);
    ASSERT_NE(L.objectOffsets[raw3] % 4, 0u);
    Loaded l = Load(image, nullptr, false);
    ASSERT_EQ(l.started, 1);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(std::memcmp(l.arena->IdToObject(raw3), "\x01\x02\x03", 3), 0);
    EXPECT_EQ(std::memcmp(l.arena->IdToObject(raw5), "\x04\x05\x06\x07\x08", 5), 0);
    auto* n = static_cast<tNode*>(l.arena->IdToObject(node));
    EXPECT_EQ(n->next.get(), n);
    EXPECT_EQ(n->inner.get(), reinterpret_cast<uint8_t*>(n) + 4);

    Sink sink;
    {
        ArenaIterator it(sHeap);
        sink.Attach(it);
        ASSERT_EQ(Arena::Write(l.arena, &it, 0x00200000u), 1);
    }
    Loaded again = Load(sink.bytes, nullptr, false);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(std::memcmp(again.arena->IdToObject(raw5), "\x04\x05\x06\x07\x08", 5), 0);
    EXPECT_EQ(static_cast<tNode*>(again.arena->IdToObject(node))->value, 7u);
}

// An entry may state less alignment than its object has; written back, the object keeps the
// alignment it was read at, or its fix-up could not read it when the file loads again.
TEST_F(ArenaTest, WriteBackKeepsTheAlignmentAnObjectWasLoadedAt) {
    for (uint32_t stated : {0u, 1u, 2u}) {
        ArenaWriter w(0x4A88);
        w.AddObject(ZTOBJECTTYPE_RAW, {1, 2, 3}, 1);
        const uint32_t node = w.AddObject(kNodeType, NodeBytes(7, 1, 0, kNullObjectId));
        ArenaWriter::Layout L;
        std::vector<uint8_t> image = w.Write(&L);
        image[L.dict + 24 * node + 15] = uint8_t(stated);
        Loaded l = Load(image, nullptr, false);
        ASSERT_TRUE(l.ok) << stated;
        Sink sink;
        {
            ArenaIterator it(sHeap);
            sink.Attach(it);
            ASSERT_EQ(Arena::Write(l.arena, &it, 0x00200000u), 1) << stated;
        }
        Loaded again = Load(sink.bytes, nullptr, false);
        ASSERT_TRUE(again.ok) << "stated alignment " << stated;
        EXPECT_EQ(static_cast<tNode*>(again.arena->IdToObject(node))->value, 7u);
    }
}

TEST_F(ArenaTest, ObjectsOutOfOrderStillMayNotOverlapOrSitWhereTheirOverlayCannot) {
    struct Case {
        const char* name;
        uint32_t nodeAlign;  // of the node, placed after a 3-byte object
        uint32_t growFirst;  // bytes added to the first object's size word
        bool loads;
    };
    const Case cases[] = {
        {"sound", 4, 0, true},
        {"the two objects overlap", 4, 4, false},
        {"a node its overlay cannot read", 1, 0, false},
    };
    for (const Case& c : cases) {
        ArenaWriter w(0x4A90);
        const uint32_t node = w.AddObject(kNodeType, NodeBytes(7, 0, 0, kNullObjectId), c.nodeAlign);
        const uint32_t raw = w.AddObject(ZTOBJECTTYPE_RAW, {1, 2, 3}, 1);
        w.SetPlacementOrder({raw, node});
        ArenaWriter::Layout L;
        std::vector<uint8_t> image = w.Write(&L);
        ASSERT_LT(L.objectOffsets[raw], L.objectOffsets[node]) << c.name;
        image[L.dict + 24 * raw + 11] = uint8_t(3 + c.growFirst);
        Loaded l = Load(image, nullptr, false);
        EXPECT_EQ(bool(l.ok), c.loads) << c.name;
        if (c.growFirst) {
            EXPECT_EQ(l.started, 0) << c.name << ": refused before anything is written";
        }
    }
}

// An atom table whose `table` offset is 0 would be fixed up outside the arena and written back
// over console memory that is not the arena's.
TEST_F(ArenaTest, AtomTableWithMembersOverItsOwnTableWordIsRefused) {
    ArenaWriter w(0x4AA0);
    w.AddObject(kPlainType, std::vector<uint8_t>(8));
    const uint32_t t = w.AddObject(ZTOBJECTTYPE_ARENALOCALATOMTABLE, corvalo::tools::arena::BuildAtomTable(4, {"kick"}));
    w.SetAtomTable(t);
    ArenaWriter::Layout L;
    std::vector<uint8_t> image = w.Write(&L);
    ASSERT_TRUE(Load(image, nullptr, false).ok);
    std::memset(image.data() + L.objectOffsets[t], 0, 24);
    Loaded l = Load(image, nullptr, false);
    EXPECT_EQ(l.started, 0);
    EXPECT_EQ(l.ok, 0);
}

// An unused entry is laid out and copied by nobody, so it may not claim bytes or a place.
TEST_F(ArenaTest, UnusedEntriesHoldingASizeOrAPointerAreRefused) {
    struct Case {
        const char* name;
        uint32_t word;  // offset in the entry
        uint32_t value;
    };
    const Case cases[] = {
        {"a size of 1 MiB", 8, 0x00100000u},
        {"a pointer past console memory", 0, 0xF9000000u},
        {"a pointer at the arena's own object", 0, 0x00400000u + 0x100u},
    };
    for (const Case& c : cases) {
        ArenaWriter w(0x4AB0);
        w.AddObject(kPlainType, std::vector<uint8_t>(8));
        w.AddUnusedEntry();
        ArenaWriter::Layout L;
        std::vector<uint8_t> image = w.Write(&L);
        ASSERT_TRUE(Load(image, nullptr, false).ok) << c.name;
        const uint32_t at = L.dict + 24 + c.word;
        for (int j = 0; j < 4; ++j) image[at + j] = uint8_t(c.value >> (24 - 8 * j));
        Loaded l = Load(image, nullptr, false);
        EXPECT_EQ(l.started, 0) << c.name;
        EXPECT_EQ(l.ok, 0) << c.name;
    }
}

// An atom table object that the atoms section does not name is fixed up like the named one, so
// that writing the arena back gives the file it came from.
TEST_F(ArenaTest, SecondAtomTableIsLiveAndWrittenBackAsItWasRead) {
    const uint32_t base = 0x00356700;
    ArenaWriter w(0x4AC0, base);
    w.AddObject(kPlainType, std::vector<uint8_t>(8));
    w.SetAtomTable(w.AddObject(ZTOBJECTTYPE_ARENALOCALATOMTABLE, corvalo::tools::arena::BuildAtomTable(4, {"kick"})));
    const uint32_t second = w.AddObject(ZTOBJECTTYPE_ARENALOCALATOMTABLE, corvalo::tools::arena::BuildAtomTable(4, {"ollie", "nollie"}));
    const std::vector<uint8_t> image = w.Write();
    Loaded l = Load(image, nullptr, false);
    ASSERT_TRUE(l.ok);
    auto* table = static_cast<StaticAtomTable*>(l.arena->IdToObject(second));
    EXPECT_EQ(table->table.get(), reinterpret_cast<StaticAtomTable::Members*>(reinterpret_cast<uint8_t*>(table) + 4));
    EXPECT_STREQ(table->At(uint16_t(1)), "nollie");
    EXPECT_EQ(table->At("ollie"), 0);
    const std::vector<uint8_t> live = Snapshot(l.arena);
    const uint32_t clock[2] = {*reinterpret_cast<const uint32_t*>(zt::core::FromConsoleAddress(0xF8)),
                               *reinterpret_cast<const uint32_t*>(zt::core::FromConsoleAddress(0xFC))};

    Sink sink;
    {
        ArenaIterator it(sHeap);
        sink.Attach(it);
        ASSERT_EQ(Arena::Write(l.arena, &it, base), 1);
    }
    EXPECT_TRUE(sink.bytes == image) << "the written image differs from the file";
    EXPECT_TRUE(Snapshot(l.arena) == live);
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(zt::core::FromConsoleAddress(0xF8)), clock[0]);
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(zt::core::FromConsoleAddress(0xFC)), clock[1]);
}

TEST_F(ArenaTest, DumpRefusesWhatTheLoaderRefusesAndSaysWhy) {
    ArenaWriter w(0x4AD0);
    w.AddObject(kNodeType, NodeBytes(1, 0, 0, kNullObjectId));
    ArenaWriter::Layout L;
    const std::vector<uint8_t> good = w.Write(&L);
    struct Case {
        const char* name;
        size_t keep;     // bytes of the file kept (0: all)
        uint32_t at;     // a word to overwrite (0: none)
        uint32_t value;
        const char* reason;
    };
    const Case cases[] = {
        {"truncated", good.size() - 32, 0, 0, "do not add up to the file's size"},
        {"types count", 0, L.types + 4, 0x7FFFFFFFu, "types section outside block 0"},
        {"object outside", 0, L.dict, 0x7FFF0000u, "an object lies outside block 0"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = good;
        if (c.keep) image.resize(c.keep);
        if (c.at)
            for (int j = 0; j < 4; ++j) image[c.at + j] = uint8_t(c.value >> (24 - 8 * j));
        std::string text;
        EXPECT_FALSE(corvalo::tools::arena::DumpArena(image.data(), image.size(), text)) << c.name;
        EXPECT_NE(text.find(c.reason), std::string::npos) << c.name << ": " << text;
        const std::string path = corvalo::test::WriteDiscFile("refused.arena", image).string();
        const char* argv[] = {"corvalo-tool", "arena", "dump", path.c_str()};
        EXPECT_EQ(corvalo::tools::RunTool(4, argv), 1) << c.name;
    }
    // A type this process has never registered is no reason to refuse a dump.
    ArenaWriter unknown(0x4AD1);
    unknown.AddObject(kUnregisteredType, std::vector<uint8_t>(4));
    const std::vector<uint8_t> image = unknown.Write();
    std::string text;
    EXPECT_TRUE(corvalo::tools::arena::DumpArena(image.data(), image.size(), text)) << text;
    EXPECT_EQ(zt_FindTypeReg(kUnregisteredType), nullptr);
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

// A block with guard bytes on both sides, poisoned under AddressSanitizer so that a read or
// write there stops the test at once; without it the guards are checked afterwards.
class GuardedBlock {
public:
    static constexpr uint32_t kGuard = 256;
    explicit GuardedBlock(uint32_t capacity) : mCapacity(capacity) {
        mRegion = static_cast<uint8_t*>(ConsoleAlloc(capacity + 2 * kGuard, 32));
    }
    uint8_t* Arm(uint32_t size) {
        Disarm();
        mSize = size;
        std::memset(mRegion, 0xA5, kGuard);
        std::memset(mRegion + kGuard + size, 0xA5, kGuard);
        Poison(true);
        return mRegion + kGuard;
    }
    void Disarm() {
        Poison(false);
        mSize = 0xFFFFFFFFu;
    }
    bool Intact() {
        if (mSize == 0xFFFFFFFFu) return true;
        Poison(false);  // the check itself reads the guards
        bool intact = true;
        for (uint32_t i = 0; i < kGuard; ++i)
            if (mRegion[i] != 0xA5 || mRegion[kGuard + mSize + i] != 0xA5) intact = false;
        Poison(true);
        return intact;
    }
    uint32_t capacity() const { return mCapacity; }

private:
    void Poison(bool on) {
        if (mSize == 0xFFFFFFFFu) return;
        if (on) {
            corvalo::test::Poison(mRegion, kGuard);
            corvalo::test::Poison(mRegion + kGuard + mSize, kGuard);
        } else {
            corvalo::test::Unpoison(mRegion, mCapacity + 2 * kGuard);
        }
    }
    uint8_t* mRegion;
    uint32_t mCapacity;
    uint32_t mSize = 0xFFFFFFFFu;
};

TEST_F(ArenaTest, FlippedBytesNeverCrashOrWriteOutsideTheArena) {
    ArenaWriter other(0x4C01);
    other.AddObject(kNodeType, NodeBytes(4, kNullObjectId, 0, kNullObjectId));
    ASSERT_TRUE(Load(other.Write()).ok);

    // Every kind of entry: nodes with ids, payloads in blocks 1 and 3, a sub-reference, an
    // unused entry, the arena's atom table and a second one the atoms section does not name.
    ArenaWriter w(0x4C00);
    const uint32_t slot = w.AddExternalArena(0x4C01);
    const uint32_t n0 = w.AddObject(kNodeType, NodeBytes(1, 1, 4, ArenaWriter::ExternalId(slot, 0)));
    const uint32_t n1 = w.AddObjectWithPayloads(kNodeType, NodeBytes(2, 0, 0, kNullObjectId),
                                                {std::vector<uint8_t>(32, 1), {}, std::vector<uint8_t>(16)});
    w.PutU32(n1, 12, w.AddSubreference(n0, 8));
    w.AddUnusedEntry();
    w.SetAtomTable(w.AddObject(ZTOBJECTTYPE_ARENALOCALATOMTABLE, corvalo::tools::arena::BuildAtomTable(8, {"x", "yy"})));
    w.AddObject(ZTOBJECTTYPE_ARENALOCALATOMTABLE, corvalo::tools::arena::BuildAtomTable(4, {"zzz"}, 4));
    const std::vector<uint8_t> good = w.Write();
    ResourceDescriptor d;
    ASSERT_TRUE(Arena::CheckFile(good.data(), uint32_t(good.size()), &d));
    ASSERT_TRUE(Load(good, nullptr, false).ok);

    // Fix-up must touch nothing outside the four blocks.
    std::vector<GuardedBlock> blocks;
    blocks.reserve(4);
    for (int k = 0; k < 4; ++k) blocks.emplace_back(uint32_t(good.size()) + 4096);
    uint32_t state = 12345;
    int accepted = 0, written = 0;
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
        bool fits = true;
        for (const auto& b : dd.m_baseResourceDescriptors) fits = fits && b.m_size <= blocks[0].capacity();
        if (!fits) continue;
        void* at[4];
        for (int k = 0; k < 4; ++k) at[k] = blocks[k].Arm(dd.m_baseResourceDescriptors[k].m_size);
        Loaded l = Load(image, at[0], false, at + 1);
        accepted += l.ok;
        for (int k = 0; k < 4; ++k) ASSERT_TRUE(blocks[k].Intact()) << "block " << k << ", round " << round;
        if (!l.ok) continue;
        for (uint32_t i = 0; i < uint32_t(l.arena->numUsed); ++i) (void)l.arena->IdToObject(i);
        // Writing it back either is refused (an alignment that cannot be laid out, say) or
        // gives an image that loads again.
        Sink sink;
        int wrote;
        {
            ArenaIterator it(sHeap);
            sink.Attach(it);
            wrote = Arena::Write(l.arena, &it, 0x00100000u);
        }
        for (int k = 0; k < 4; ++k) ASSERT_TRUE(blocks[k].Intact()) << "write-back, block " << k << ", round " << round;
        written += wrote;
        if (wrote) {
            ASSERT_LE(sink.bytes.size(), image.size() + 4096) << "round " << round;
            ASSERT_TRUE(Load(sink.bytes, nullptr, false).ok) << "round " << round;
        }
    }
    for (GuardedBlock& b : blocks) b.Disarm();
    EXPECT_GT(accepted, 0);  // flips in plain data load fine
    EXPECT_GT(written, 0);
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

// ---- Write side ----

TEST_F(ArenaTest, WrittenArenaEqualsTheImageItWasLoadedFromAndStaysLive) {
    ArenaWriter other(0x5100);
    const uint32_t target = other.AddObject(kPlainType, std::vector<uint8_t>(16, 0x33));
    ASSERT_TRUE(Load(other.Write()).ok);

    const uint32_t base = 0x00345600;
    ArenaWriter w(0x5000, base);
    const uint32_t slot = w.AddExternalArena(0x5100);
    const uint32_t n0 = w.AddObject(kNodeType, NodeBytes(10, 2, 8, ArenaWriter::ExternalId(slot, target), 5));
    w.AddUnusedEntry();
    const uint32_t n2 = w.AddObjectWithPayloads(kNodeType, NodeBytes(12, kNullObjectId, 0, 0),
                                                {std::vector<uint8_t>(40, 0xB1), {}, std::vector<uint8_t>(24)});
    w.PutU32(n2, 12, w.AddSubreference(n0, 20));                                 // into node 0
    w.PutU32(n0, 4, ArenaWriter::ExternalId(slot, target));                       // an external object...
    w.PutU32(n0, 12, w.AddSubreference(ArenaWriter::ExternalId(slot, target), 4));  // ...and its inside
    w.AddObject(kScrambledType, {1, 2, 3, 4, 5, 6, 7, 8});
    w.AddObject(ZTOBJECTTYPE_RAW, std::vector<uint8_t>(5, 0x44), 16);  // odd size, wide alignment
    w.SetAtomTable(w.AddObject(ZTOBJECTTYPE_ARENALOCALATOMTABLE, corvalo::tools::arena::BuildAtomTable(8, {"kick", "flip"}, 8)));
    w.ReserveEntries(2);
    const std::vector<uint8_t> image = w.Write();
    Loaded l = Load(image);
    ASSERT_TRUE(l.ok);
    auto* node0 = static_cast<tNode*>(l.arena->IdToObject(n0));
    auto* node2 = static_cast<tNode*>(l.arena->IdToObject(n2));
    ASSERT_EQ(uint32_t(node0->value), 10u);  // scrambled and unscrambled objects are live
    const std::vector<uint8_t> live = Snapshot(l.arena);
    const std::vector<uint8_t> payload1(static_cast<uint8_t*>(l.resource.m_baseResources[1]),
                                        static_cast<uint8_t*>(l.resource.m_baseResources[1]) + 40);

    Sink sink;
    ArenaIterator it(sHeap);
    sink.Attach(it);
    ASSERT_EQ(Arena::Write(l.arena, &it, base), 1);
    EXPECT_EQ(sink.bytes.size(), image.size());
    EXPECT_TRUE(sink.bytes == image) << "the written image differs from the file";

    // Refixed: every byte of block 0 as it was, the payload untouched, pointers live.
    EXPECT_TRUE(Snapshot(l.arena) == live);
    EXPECT_EQ(std::memcmp(l.resource.m_baseResources[1], payload1.data(), 40), 0);
    EXPECT_EQ(node2->any.get(), reinterpret_cast<uint8_t*>(node0) + 20);
    EXPECT_EQ(l.arena->IdToObject(0x00800000u), reinterpret_cast<uint8_t*>(node0) + 20);
}

TEST_F(ArenaTest, WrittenArenaLoadsElsewhereWithPointersMovedSinceLoading) {
    ArenaWriter w(0x5200);
    const uint32_t n0 = w.AddObject(kNodeType, NodeBytes(1, kNullObjectId, 0, kNullObjectId));
    const uint32_t n1 = w.AddObject(kNodeType, NodeBytes(2, kNullObjectId, 0, kNullObjectId));
    Loaded l = Load(w.Write());
    ASSERT_TRUE(l.ok);
    auto* node0 = static_cast<tNode*>(l.arena->IdToObject(n0));
    auto* node1 = static_cast<tNode*>(l.arena->IdToObject(n1));
    // Pointers set at run time: to an object, inside an object, to the null object's arena.
    node0->next = node1;
    node0->any = reinterpret_cast<uint8_t*>(node1) + 16;
    node1->any = reinterpret_cast<uint8_t*>(node0) + 28;
    node1->inner = reinterpret_cast<uint8_t*>(node1) + 12;
    const std::vector<uint8_t> live = Snapshot(l.arena);

    Sink sink;
    ArenaIterator it(sHeap);
    sink.Attach(it);
    ASSERT_EQ(Arena::Write(l.arena, &it, 0x00100000), 1);
    EXPECT_TRUE(Snapshot(l.arena) == live);  // the two new sub-references are not left behind
    EXPECT_EQ(uint32_t(l.arena->Manifest()->Subreferences()->numUsed), 0u);
    EXPECT_EQ(it.m_subreferencesData.Size(), 2u);

    GetGlobalArenaGroup()->RemoveArena(l.arena);
    Loaded again = Load(sink.bytes);
    ASSERT_TRUE(again.ok);
    auto* copy0 = static_cast<tNode*>(again.arena->IdToObject(n0));
    auto* copy1 = static_cast<tNode*>(again.arena->IdToObject(n1));
    EXPECT_EQ(copy0->next.get(), copy1);
    EXPECT_EQ(copy0->any.get(), reinterpret_cast<uint8_t*>(copy1) + 16);
    EXPECT_EQ(copy1->any.get(), reinterpret_cast<uint8_t*>(copy0) + 28);
    EXPECT_EQ(copy1->inner.get(), reinterpret_cast<uint8_t*>(copy1) + 12);
    EXPECT_EQ(copy1->next.get(), nullptr);
}

TEST_F(ArenaTest, RunTimeArenaIsWrittenAndLoadsBack) {
    const ResourceDescriptor d = Arena::GetResourceDescriptor(4, 0, 0x5300, 4, 3, ResourceDescriptor());
    Resource r(ConsoleAlloc(d.GetSize()));
    Arena* a = Arena::Initialize(r, 4, 0, 0x5300, nullptr, 4, 3, ResourceDescriptor(), nullptr);
    auto* nodes = static_cast<tNode*>(ConsoleAlloc(2 * sizeof(tNode)));
    nodes[0].value = 7u;
    nodes[1].value = 8u;
    nodes[0].next = &nodes[1];
    nodes[1].next = nullptr;
    nodes[0].inner = &nodes[0].tail[0];
    nodes[1].inner = &nodes[1];
    nodes[0].any = nullptr;
    nodes[1].any = &nodes[0].mapped;
    nodes[0].mapped = 1003u;
    nodes[1].mapped = 1000u;
    const ResourceDescriptor nd(sizeof(tNode), 4);
    ASSERT_EQ(a->AddObject(Resource(&nodes[0]), kNodeType, nd), 0u);
    ASSERT_EQ(a->AddObject(Resource(&nodes[1]), kNodeType, nd), 1u);

    Sink sink;
    ArenaIterator it(sHeap);
    sink.Attach(it);
    ASSERT_EQ(Arena::Write(a, &it, 0x00200000), 1);
    EXPECT_EQ(nodes[0].next.get(), &nodes[1]);
    EXPECT_EQ(uint32_t(nodes[0].mapped), 1003u);
    Loaded l = Load(sink.bytes);
    ASSERT_TRUE(l.ok);
    auto* c0 = static_cast<tNode*>(l.arena->IdToObject(0));
    auto* c1 = static_cast<tNode*>(l.arena->IdToObject(1));
    EXPECT_EQ(uint32_t(c0->value), 7u);
    EXPECT_EQ(c0->next.get(), c1);
    EXPECT_EQ(c0->inner.get(), &c0->tail[0]);
    EXPECT_EQ(c0->any.get(), nullptr);
    EXPECT_EQ(c1->any.get(), &c0->mapped);
    EXPECT_EQ(uint32_t(c0->mapped), 1003u);
    gDestroyed.clear();
}

TEST_F(ArenaTest, UnwritableArenasAreRefusedWithNothingWrittenAndObjectsIntact) {
    ArenaWriter w(0x5400);
    const uint32_t n0 = w.AddObject(kNodeType, NodeBytes(1, kNullObjectId, 0, kNullObjectId));
    w.AddObject(kScrambledType, {9, 9, 9, 9, 9, 9, 9, 9});
    const uint32_t n2 = w.AddObject(kNodeType, NodeBytes(3, kNullObjectId, 0, kNullObjectId));
    Loaded l = Load(w.Write());
    ASSERT_TRUE(l.ok);
    auto* node2 = static_cast<tNode*>(l.arena->IdToObject(n2));
    auto* stray = ConsoleAlloc(16);  // console memory no arena knows
    node2->any = stray;
    const std::vector<uint8_t> live = Snapshot(l.arena);

    {
        Sink sink;
        ArenaIterator it(sHeap);
        sink.Attach(it);
        EXPECT_EQ(Arena::Write(l.arena, &it, 0x00100000), 0);
        EXPECT_EQ(sink.calls, 0);
        EXPECT_TRUE(Snapshot(l.arena) == live);
        EXPECT_EQ(node2->any.get(), stray);
    }
    node2->any = nullptr;
    const std::vector<uint8_t> fixedUp = Snapshot(l.arena);

    struct Case {
        const char* name;
        int failAfter;
        bool noCallback;
        bool refuseMemory;
    };
    const Case cases[] = {
        {"write fails at once", 0, false, false},
        {"write fails midway", 5, false, false},
        {"no write callback", -1, true, false},
        {"no temporary memory", -1, false, true},
    };
    for (const Case& c : cases) {
        Sink sink;
        sink.failAfter = c.failAfter;
        sHeap->mRefuse = c.refuseMemory;
        {
            ArenaIterator it(sHeap);
            if (!c.noCallback) sink.Attach(it);
            EXPECT_EQ(Arena::Write(l.arena, &it, 0x00100000), 0) << c.name;
        }
        sHeap->mRefuse = false;
        EXPECT_TRUE(Snapshot(l.arena) == fixedUp) << c.name;
        EXPECT_LE(sink.calls, c.failAfter < 0 ? 0 : c.failAfter) << c.name;
    }
    EXPECT_EQ(static_cast<tNode*>(l.arena->IdToObject(n0))->next.get(), nullptr);

    // A virtual arena has no sections to write with.
    const ResourceDescriptor vd = Arena::GetResourceDescriptor(2, 1, 0x5401, 4, 3, ResourceDescriptor());
    Arena* v = Arena::Initialize(Resource(ConsoleAlloc(vd.GetSize())), 2, 1, 0x5401, nullptr, 4, 3, ResourceDescriptor(), nullptr);
    Sink sink;
    ArenaIterator it(sHeap);
    sink.Attach(it);
    EXPECT_EQ(Arena::Write(v, &it, 0), 0);
    EXPECT_EQ(sink.calls, 0);

    // Entries that cannot be laid out: an alignment that is no power of two, a size that wraps.
    for (const ResourceDescriptor& bad : {ResourceDescriptor(8, 3), ResourceDescriptor(0xFFFFFFF0u, 4)}) {
        const ResourceDescriptor rd = Arena::GetResourceDescriptor(2, 0, 0x5402, 4, 3, ResourceDescriptor());
        Arena* r = Arena::Initialize(Resource(ConsoleAlloc(rd.GetSize())), 2, 0, 0x5402, nullptr, 4, 3, ResourceDescriptor(), nullptr);
        r->AddObject(Resource(ConsoleAlloc(8)), kPlainType, bad);
        Sink s2;
        ArenaIterator i2(sHeap);
        s2.Attach(i2);
        EXPECT_EQ(Arena::Write(r, &i2, 0), 0);
        EXPECT_EQ(s2.calls, 0);
    }
}

TEST_F(ArenaTest, IteratorLeftBetweenUnfixAndRefixPutsTheArenaBack) {
    ArenaWriter w(0x5500);
    const uint32_t n0 = w.AddObject(kNodeType, NodeBytes(1, 1, 4, kNullObjectId));
    w.AddObject(kScrambledType, {1, 1, 1, 1, 1, 1, 1, 1});
    Loaded l = Load(w.Write());
    ASSERT_TRUE(l.ok);
    auto* node = static_cast<tNode*>(l.arena->IdToObject(n0));
    node->any = reinterpret_cast<uint8_t*>(node) + 24;  // becomes a sub-reference in the vectors
    const std::vector<uint8_t> live = Snapshot(l.arena);
    const int blocksBefore = sHeap->mLive;
    {
        ArenaIterator it(sHeap);
        ASSERT_EQ(Arena::UnfixStart(l.arena, &it), 1);
        EXPECT_EQ(node->next.address(), 1u);  // ids now
        EXPECT_EQ(node->any.address(), 0x00800000u);
        EXPECT_EQ(node->inner.address(), 4u);
        EXPECT_EQ(Arena::UnfixStart(l.arena, &it), 0);  // once per run
    }
    EXPECT_TRUE(Snapshot(l.arena) == live);
    EXPECT_EQ(sHeap->mLive, blocksBefore);  // copies, vectors and nodes all given back
}

TEST_F(ArenaTest, RefixCopyListFreesBlocksAndNodes) {
    const int before = sHeap->mLive;
    RefixCopyList list(sHeap);
    RefixCopyList::Node* a = list.push_back(16, 8);
    RefixCopyList::Node* b = list.push_back(32, 8);
    RefixCopyList::Node* c = list.push_back(8, 8);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(sHeap->mLive, before + 6);
    list.erase(c);  // the tail
    EXPECT_EQ(list.tail, b);
    list.erase(a);  // the head
    EXPECT_EQ(list.head, b);
    EXPECT_EQ(sHeap->mLive, before + 2);
    list.Free();
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(sHeap->mLive, before);
    sHeap->mRefuse = true;
    EXPECT_EQ(list.push_back(8, 8), nullptr);
    sHeap->mRefuse = false;
}

TEST_F(ArenaTest, WritesGoToWhicheverCallbackIsSetAndAdvanceTheOffset) {
    static std::vector<uint8_t> plain;
    ArenaIterator it;
    it.m_writeCB = [](const void* data, uint32_t size, uint32_t zeroBytes, ArenaIterator*) {
        if (data) plain.insert(plain.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        else plain.insert(plain.end(), zeroBytes, 0);
        return true;
    };
    it.offset = 100;
    const uint8_t bytes[3] = {1, 2, 3};
    EXPECT_TRUE(it.CallWriteCB(bytes, 3, 0));
    EXPECT_TRUE(it.CallWriteCB(nullptr, 0, 2));
    EXPECT_EQ(plain, (std::vector<uint8_t>{1, 2, 3, 0, 0}));
    EXPECT_EQ(it.offset, 105u);
    EXPECT_EQ(it.m_resourceDescriptor.GetSize(), 5u);
    it.m_writeCB = nullptr;
    EXPECT_FALSE(it.CallWriteCB(bytes, 1, 0));  // nowhere to write
    EXPECT_FALSE(it.CallWriteCB(bytes, 1, 0));
}

TEST_F(ArenaTest, AddObjectRefusesEntriesBeyondTheDictionary) {
    const ResourceDescriptor d = Arena::GetResourceDescriptor(3, 0, 0x5600, 4, 3, ResourceDescriptor());
    auto* block = static_cast<uint8_t*>(ConsoleAlloc(d.GetSize() + 24));
    std::memset(block + d.GetSize(), 0xEE, 24);
    Arena* a = Arena::Initialize(Resource(block), 3, 0, 0x5600, nullptr, 4, 3, ResourceDescriptor(), nullptr);
    auto* payload = ConsoleAlloc(8);
    Resource withPayloads(ConsoleAlloc(8));
    withPayloads.m_baseResources[1] = payload;
    withPayloads.m_baseResources[2] = payload;
    EXPECT_EQ(a->AddObject(Resource(ConsoleAlloc(8)), kPlainType, ResourceDescriptor(8, 4)), 0u);
    EXPECT_EQ(a->AddObject(withPayloads, kPlainType, ResourceDescriptor(8, 4)), Arena::kNoEntry);  // needs 3
    EXPECT_EQ(uint32_t(a->numUsed), 1u);
    withPayloads.m_baseResources[2] = nullptr;
    EXPECT_EQ(a->AddObject(withPayloads, kPlainType, ResourceDescriptor(8, 4)), 2u);
    EXPECT_EQ(a->AddObject(Resource(ConsoleAlloc(8)), kPlainType, ResourceDescriptor(8, 4)), Arena::kNoEntry);
    for (int i = 0; i < 24; ++i) ASSERT_EQ(block[d.GetSize() + i], 0xEE);
}

// ---- Atoms across arenas ----

TEST_F(ArenaTest, ArenaAtomsMergeIntoTheProcessWideTable) {
    ArenaWriter w1(0x5700);
    const uint32_t t1 = w1.AddObject(kTaggedType, {0, 1, 0, 0});  // "grind"
    w1.SetAtomTable(w1.AddObject(ZTOBJECTTYPE_ARENALOCALATOMTABLE, corvalo::tools::arena::BuildAtomTable(4, {"ollie", "grind"})));
    ArenaWriter w2(0x5701);
    const uint32_t t2 = w2.AddObject(kTaggedType, {0, 0, 0, 0});  // "grind" too, under another local id
    w2.AddObject(kTaggedType, {0, 1, 0, 0});                     // "manual"
    w2.SetAtomTable(w2.AddObject(ZTOBJECTTYPE_ARENALOCALATOMTABLE, corvalo::tools::arena::BuildAtomTable(4, {"grind", "manual"})));
    Loaded a1 = Load(w1.Write());
    Loaded a2 = Load(w2.Write());
    ASSERT_TRUE(a1.ok);
    ASSERT_TRUE(a2.ok);

    const uint16_t ollie = globalAtomTable.At("ollie"), grind = globalAtomTable.At("grind"), manual = globalAtomTable.At("manual");
    ASSERT_NE(ollie, StaticAtomTable::kEmpty);
    ASSERT_NE(grind, StaticAtomTable::kEmpty);
    ASSERT_NE(manual, StaticAtomTable::kEmpty);
    EXPECT_NE(ollie, grind);
    EXPECT_STREQ(globalAtomTable.At(grind), "grind");
    EXPECT_EQ(uint16_t(static_cast<tTagged*>(a1.arena->IdToObject(t1))->atom), grind);
    EXPECT_EQ(uint16_t(static_cast<tTagged*>(a2.arena->IdToObject(t2))->atom), grind);
    EXPECT_EQ(uint16_t(static_cast<tTagged*>(a2.arena->IdToObject(t2 + 1))->atom), manual);

    // Released arenas leave the process-wide atoms where they are.
    const uint32_t count = globalAtomTable.NumAtoms();
    a1.arena->Release();
    a2.arena->Release();
    mLoaded.clear();
    EXPECT_EQ(globalAtomTable.NumAtoms(), count);
    EXPECT_EQ(globalAtomTable.At("manual"), manual);

    // Written back, each arena stores its own ids again.
    Loaded again = Load(w2.Write());
    ASSERT_TRUE(again.ok);
    Sink sink;
    ArenaIterator it(sHeap);
    sink.Attach(it);
    ASSERT_EQ(Arena::Write(again.arena, &it, 0x00400000u), 1);
    EXPECT_TRUE(sink.bytes == w2.Write());
    EXPECT_EQ(uint16_t(static_cast<tTagged*>(again.arena->IdToObject(t2))->atom), grind);
}

TEST_F(ArenaTest, ArenaWhoseAtomsCannotBeWrittenIsRefused) {
    ArenaWriter w(0x5800);
    const uint32_t t = w.AddObject(kTaggedType, {0, 0, 0, 0});
    w.SetAtomTable(w.AddObject(ZTOBJECTTYPE_ARENALOCALATOMTABLE, corvalo::tools::arena::BuildAtomTable(2, {"tailslide"})));
    Loaded l = Load(w.Write());
    ASSERT_TRUE(l.ok);
    auto* tagged = static_cast<tTagged*>(l.arena->IdToObject(t));
    tagged->atom = globalAtomTable.Register("nosegrind");  // not in the arena's table
    const std::vector<uint8_t> live = Snapshot(l.arena);
    Sink sink;
    ArenaIterator it(sHeap);
    sink.Attach(it);
    EXPECT_EQ(Arena::Write(l.arena, &it, 0x00400000u), 0);
    EXPECT_EQ(sink.calls, 0);
    EXPECT_TRUE(Snapshot(l.arena) == live);

    // A local atom that the hook cannot register fails the load.
    struct Refusing final : RuntimeAtomFixup {
        uint16_t At(const char*) override { return StaticAtomTable::kEmpty; }
    } refusing;
    std::vector<uint8_t> image = w.Write();
    ResourceDescriptor d;
    ASSERT_TRUE(Arena::CheckFile(image.data(), uint32_t(image.size()), &d));
    Resource r(ConsoleAlloc(d.GetSize()));
    std::memcpy(r.m_baseResources[0], image.data(), d.GetSize());
    ArenaIterator fix;
    fix.fixupAtomCallback = &refusing;
    int ok = 0;
    Arena::FixupStart(static_cast<Arena*>(r.m_baseResources[0]), &fix, r, &ok);
    while (Arena::FixupNext(&fix)) {
    }
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(fix.m_arenaLocalAtomTableAdded, 0u);
}

TEST_F(ArenaTest, DynamicAtomTableGrowsKeepsIdsAndReleasesEverything) {
    const int before = sHeap->mLive;
    DynamicAtomTable t;
    t.Initialize(sHeap);
    char name[16];
    for (int i = 0; i < 200; ++i) {  // 64 + 128 ids, then a third table
        std::snprintf(name, sizeof name, "atom%d", i);
        ASSERT_EQ(t.Register(name), i) << name;
    }
    EXPECT_EQ(t.numTables, 3u);
    EXPECT_EQ(t.Register("atom5"), 5);  // present: same id, nothing added
    EXPECT_EQ(t.NumAtoms(), 200u);
    EXPECT_STREQ(t.At(uint16_t(150)), "atom150");
    EXPECT_EQ(t.At("atom199"), 199);
    EXPECT_EQ(t.At("atom200"), StaticAtomTable::kEmpty);
    EXPECT_EQ(t.At(uint16_t(60000)), nullptr);
    sHeap->mRefuse = true;
    for (int i = 200; i < 448; ++i) {  // fills the third table; the fourth cannot be had
        std::snprintf(name, sizeof name, "atom%d", i);
        t.Register(name);
    }
    EXPECT_EQ(t.Register("one-too-many"), StaticAtomTable::kEmpty);
    sHeap->mRefuse = false;
    EXPECT_EQ(sHeap->mLive, before + 4);  // the array and three tables
    t.Release();
    EXPECT_EQ(sHeap->mLive, before);
    EXPECT_EQ(t.numTables, 0u);
    EXPECT_EQ(t.At(uint16_t(5)), nullptr);
}

}  // namespace
