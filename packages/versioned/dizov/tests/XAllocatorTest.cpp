#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "XAllocatorTestSupport.h"
#include "dizov/Allocator.h"
#include "dizov/MemCategoryMap.h"
#include "platform/os/OSMemory.h"
#include "ztcore/MemoryFunctions.h"
#include "ztcore/ResourceAllocator.h"

namespace dizov::test {

namespace {

struct State {
    Arenas arenas;
    XAllocator* allocator;
};

State& TheState() {
    static State state = [] {
        State s;
        s.arenas = {reinterpret_cast<uintptr_t>(OSGetMEM1ArenaLo()), reinterpret_cast<uintptr_t>(OSGetMEM1ArenaHi()),
                    reinterpret_cast<uintptr_t>(OSGetMEM2ArenaLo()), reinterpret_cast<uintptr_t>(OSGetMEM2ArenaHi())};
        s.allocator = XAllocator::Instance();
        return s;
    }();
    return state;
}

}  // namespace

XAllocator& TheAllocator() { return *TheState().allocator; }
const Arenas& ArenasBeforeAllocator() { return TheState().arenas; }

const char* HeapOf(const void* pBlock) {
    XAllocator& a = TheAllocator();
    auto* p = static_cast<const uint8_t*>(pBlock);
    for (uint32_t i = 0; i < a.GetNumHeaps(); ++i) {
        const tHeapInfo* info = a.GetHeapInfo(i);
        auto* base = static_cast<const uint8_t*>(info->mHeapBase);
        if (p >= base && p < base + info->mHeapSize) return info->mName;
    }
    return nullptr;
}

namespace {

using MemCategoryMapTest = WithXAllocator;
using XAllocatorTest = WithXAllocator;
using CategoryOperatorsTest = WithXAllocator;


using Qe::Allocator::ICoreAllocator;
using Qe::Allocator::MEM_PERM;
using Qe::Allocator::MEM_TEMP;

ICoreAllocator* Core(MemCategoryID category) { return TheAllocator().GetCoreAllocator(category); }

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST_F(MemCategoryMapTest, LooksNamesUpByHash) {
    const struct {
        const char* name;
        uint32_t index;
    } cases[] = {
        {"Default", 0}, {"Audio", 5}, {"QESTL", 17}, {"Zolt", 25}, {"Physics", 37}, {"StateGraph", 49},
        {"WorldStream", 52}, {"NoSuchCategory", 0}, {"physics", 0}, {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetMemCategoryIndex(c.name), c.index) << c.name;
        EXPECT_EQ(MemCategoryID(c.name).mCatId, c.index) << c.name;
    }
    for (uint32_t i = 0; i < kCategorySetups.size(); ++i) EXPECT_EQ(GetMemCategoryIndex(kCategorySetups[i].mName), i);
    EXPECT_EQ(kMemCategory_Physics.mCatId, 37u);
    EXPECT_EQ(kMemCategory_WorldStream.mCatId, 52u);
    EXPECT_EQ(kMemCategory_Mem1Container_PostFX.mCatId, 31u);
    EXPECT_EQ(HashCategoryName("Physics"), zt::ZtHash32String("Physics", 0x84222325u));
}

TEST_F(XAllocatorTest, CarvesTheArenasInTableOrder) {
    XAllocator& a = TheAllocator();
    const Arenas& before = ArenasBeforeAllocator();
    ASSERT_EQ(a.GetNumHeaps(), 5u);
    const struct {
        const char* name;
        uintptr_t base;
        uintptr_t size;
    } expected[] = {
        {"StateHeap", before.mem2Lo, 0x1E1000},
        {"Mem1Container", before.mem1Lo, 0x532000},
        {"AudioContainer", before.mem2Lo + 0x1E1000, 0xC00000},
        {"MainHeap", before.mem1Lo + 0x532000, before.mem1Hi - before.mem1Lo - 0x532000},
        {"MainHeap2", before.mem2Lo + 0x1E1000 + 0xC00000, before.mem2Hi - before.mem2Lo - 0x1E1000 - 0xC00000},
    };
    for (uint32_t i = 0; i < 5; ++i) {
        const tHeapInfo* info = a.GetHeapInfo(i);
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->mName, expected[i].name);
        EXPECT_EQ(info->mID, i);
        EXPECT_EQ(Address(info->mHeapBase), expected[i].base) << expected[i].name;
        EXPECT_EQ(info->mHeapSize, expected[i].size) << expected[i].name;
    }
    EXPECT_EQ(a.GetHeapInfo(5), nullptr);
    // The heaps of the rest leave nothing behind.
    EXPECT_EQ(OSGetMEM1ArenaLo(), OSGetMEM1ArenaHi());
    EXPECT_EQ(OSGetMEM2ArenaLo(), OSGetMEM2ArenaHi());
}

TEST_F(XAllocatorTest, KeepsTheCategoryTable) {
    XAllocator& a = TheAllocator();
    ASSERT_EQ(a.GetNumCategories(), 53u);
    const tCategoryInfo* physics = a.GetCategoryInfo(kMemCategory_Physics);
    ASSERT_NE(physics, nullptr);
    EXPECT_STREQ(physics->mName, "Physics");
    EXPECT_EQ(physics->mLimit, 0x132000u);
    const tCategoryInfo* charLW = a.GetCategoryInfo(kMemCategory_CharLW);
    EXPECT_EQ(charLW->mMemFlagsMask, 0xFFFFFFFEu);
    EXPECT_EQ(charLW->mMemFlagsOR, 0x4u);
    EXPECT_EQ(a.GetCategoryInfo(MemCategoryID(53)), nullptr);
}

TEST_F(XAllocatorTest, SmallObjectRegionIsAtTheHighEndOfMainHeap2) {
    const tHeapInfo* mainHeap2 = TheAllocator().GetHeapInfo(4);
    const uintptr_t end = Address(mainHeap2->mHeapBase) + mainHeap2->mHeapSize;
    void* p = Core(kMemCategory_Default)->Alloc(24, "test", MEM_TEMP);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(TheAllocator().IsSmallBlock(p));
    EXPECT_STREQ(HeapOf(p), "MainHeap2");
    // The region's 0x480000 bytes plus at most a page of alignment and the heap's own fence.
    EXPECT_GT(Address(p), end - 0x480000 - 0x8000);
    EXPECT_EQ(Address(p) % 16, 0u);
    Core(kMemCategory_Default)->Free(p);
}

// Where a request of each category lands: small requests go to the small-object allocator unless
// the category forbids it; larger ones to the category's heap.
TEST_F(XAllocatorTest, PlacesEveryCategorysRequests) {
    for (uint32_t i = 0; i < kCategorySetups.size(); ++i) {
        const tCategorySetup& setup = kCategorySetups[i];
        const char* heapName = kHeapSetups[setup.mHeapID].mName;
        const bool noSmall = setup.mMemFlagsOR & kMemFlag_NoSmallBlock;
        ICoreAllocator* core = Core(MemCategoryID(i));

        void* small = core->Alloc(24, "small", MEM_TEMP);
        ASSERT_NE(small, nullptr) << setup.mName;
        EXPECT_EQ(TheAllocator().IsSmallBlock(small), !noSmall) << setup.mName;
        if (noSmall) {
            EXPECT_STREQ(HeapOf(small), heapName) << setup.mName;
        }

        void* large = core->Alloc(5000, "large", MEM_TEMP);
        ASSERT_NE(large, nullptr) << setup.mName;
        EXPECT_FALSE(TheAllocator().IsSmallBlock(large)) << setup.mName;
        EXPECT_STREQ(HeapOf(large), heapName) << setup.mName;
        EXPECT_EQ(Address(large) % 16, 0u);

        core->Free(small);
        core->Free(large);
    }
}

TEST_F(XAllocatorTest, Mem1FlagTakesMainHeap) {
    for (uint32_t size : {24u, 5000u}) {
        void* p = Core(kMemCategory_Physics)->Alloc(size, "mem1", kMemFlag_Mem1 | kMemFlag_NoSmallBlock);
        EXPECT_STREQ(HeapOf(p), "MainHeap") << size;
        Core(kMemCategory_Physics)->Free(p);
    }
}

TEST_F(XAllocatorTest, SmallObjectAllocatorTakesOnlySmallAlignments) {
    void* p = Core(kMemCategory_Physics)->Alloc(24, "aligned", MEM_TEMP, 64, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(TheAllocator().IsSmallBlock(p));
    EXPECT_EQ(Address(p) % 64, 0u);
    Core(kMemCategory_Physics)->Free(p);
}

TEST_F(XAllocatorTest, FallsBackToMainHeapThenNull) {
    ICoreAllocator* audio = Core(kMemCategory_Audio);
    void* big = audio->Alloc(16u << 20, "bigger than the audio heap", MEM_TEMP);
    ASSERT_NE(big, nullptr);
    EXPECT_STREQ(HeapOf(big), "MainHeap");
    audio->Free(big);

    void* fits = audio->Alloc(1u << 20, "fits", MEM_TEMP);
    EXPECT_STREQ(HeapOf(fits), "AudioContainer");
    audio->Free(fits);

    EXPECT_EQ(audio->Alloc(0xF0000000u, "too big for any heap", unsigned(MEM_TEMP) | kMemFlag_Clear), nullptr);
    EXPECT_EQ(Core(kMemCategory_Physics)->Alloc(0xF0000000u, "too big", MEM_PERM), nullptr);
}

TEST_F(XAllocatorTest, BudgetsAreNotEnforced) {
    // "BigFile" has a budget of 0x400 bytes.
    void* p = Core(kMemCategory_BigFile)->Alloc(0x10000, "over budget", MEM_TEMP);
    EXPECT_NE(p, nullptr);
    Core(kMemCategory_BigFile)->Free(p);
}

TEST_F(XAllocatorTest, ClearFlagZeroFills) {
    for (uint32_t size : {24u, 5000u}) {
        ICoreAllocator* core = Core(kMemCategory_Sim);
        auto* dirty = static_cast<uint8_t*>(core->Alloc(size, "dirty", MEM_TEMP));
        ASSERT_NE(dirty, nullptr);
        std::memset(dirty, 0xA5, size);
        core->Free(dirty);
        auto* clean = static_cast<uint8_t*>(core->Alloc(size, "clean", unsigned(MEM_TEMP) | kMemFlag_Clear));
        ASSERT_NE(clean, nullptr);
        EXPECT_EQ(clean, dirty) << "the freed block is reused, so the zeros are the allocator's";
        for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(clean[i], 0) << size << " at " << i;
        core->Free(clean);
    }
}

TEST_F(XAllocatorTest, PermanentBlocksGoHighAndTemporaryLow) {
    ICoreAllocator* core = Core(kMemCategory_Physics);
    void* temp = core->Alloc(5000, "temp", MEM_TEMP);
    void* perm = core->Alloc(5000, "perm", MEM_PERM);
    EXPECT_LT(Address(temp), Address(perm));
    core->Free(temp);
    core->Free(perm);
}

TEST_F(XAllocatorTest, AnyCategoryFreesAnyBlockAndNullIsIgnored) {
    void* p = Core(kMemCategory_Physics)->Alloc(5000, "physics", MEM_TEMP);
    Core(kMemCategory_Audio)->Free(p);
    void* again = Core(kMemCategory_Physics)->Alloc(5000, "physics", MEM_TEMP);
    EXPECT_EQ(again, p);
    TheAllocator().Free(again);
    Core(kMemCategory_Audio)->Free(nullptr);
    int onTheStack = 0;
    TheAllocator().Free(&onTheStack);  // lies in no heap: ignored
}

TEST_F(XAllocatorTest, ReportsWholeBlockSizes) {
    auto* core = static_cast<Allocator*>(Core(kMemCategory_Physics));
    void* small = core->Alloc(24, "small", MEM_TEMP);
    void* large = core->Alloc(5000, "large", MEM_TEMP);
    EXPECT_EQ(core->GetBlockSize(small), 32u);
    EXPECT_GE(core->GetBlockSize(large), 5000u);
    EXPECT_LT(core->GetBlockSize(large), 5000u + 64);
    EXPECT_EQ(core->GetContainerId(), -1);
    core->Free(small);
    core->Free(large);
}

TEST_F(XAllocatorTest, ResourceFlagsFollowTheMask) {
    zt::ResourceDescriptor descriptor(5000, 128);
    descriptor.m_baseResourceDescriptors[2] = {64, 16};

    zt::IResourceAllocator* physics = TheAllocator().GetResourceAllocator(kMemCategory_Physics);
    zt::Resource r = physics->DoAllocate(descriptor, "resource");
    ASSERT_NE(r.m_baseResources[0], nullptr);
    EXPECT_EQ(Address(r.m_baseResources[0]) % 128, 0u);
    EXPECT_STREQ(HeapOf(r.m_baseResources[0]), "MainHeap2");
    EXPECT_EQ(r.m_baseResources[1], nullptr);
    EXPECT_TRUE(TheAllocator().IsSmallBlock(r.m_baseResources[2]));
    EXPECT_EQ(r.m_baseResources[3], nullptr);
    physics->DoFree(r);

    // "CharLW" resources carry every flag but bit 0: cleared, no small blocks, MEM1's heap.
    zt::IResourceAllocator* charLW = TheAllocator().GetResourceAllocator(kMemCategory_CharLW);
    zt::Resource lw = charLW->DoAllocate(zt::ResourceDescriptor(64, 16), "lw");
    EXPECT_STREQ(HeapOf(lw.m_baseResources[0]), "MainHeap");
    EXPECT_FALSE(TheAllocator().IsSmallBlock(lw.m_baseResources[0]));
    charLW->DoFree(lw);

    // "Render" resources are temporary and "Render_PERM" ones permanent, in the same heap.
    zt::Resource temp = TheAllocator().GetResourceAllocator(kMemCategory_Render)->DoAllocate({5000, 16}, "t");
    zt::Resource perm = TheAllocator().GetResourceAllocator(kMemCategory_Render_PERM)->DoAllocate({5000, 16}, "p");
    EXPECT_LT(Address(temp.m_baseResources[0]), Address(perm.m_baseResources[0]));
    TheAllocator().GetResourceAllocator(kMemCategory_Render)->DoFree(temp);
    TheAllocator().GetResourceAllocator(kMemCategory_Render)->DoFree(perm);
}

TEST_F(XAllocatorTest, ResourceSideSharesTheCategorysBlocks) {
    zt::IResourceAllocator* resources = TheAllocator().GetResourceAllocator(kMemCategory_Physics);
    void* p = resources->Alloc(24, "through the resource side", MEM_TEMP);
    EXPECT_TRUE(TheAllocator().IsSmallBlock(p));
    resources->Free(p);
}

struct FailureRecord {
    std::vector<std::string> heaps;
    int dumps = 0;
};

void RecordFailure(const char* pHeapName, uint32_t, uint32_t, uint32_t, void* pUserPtr, bool) {
    static_cast<FailureRecord*>(pUserPtr)->heaps.push_back(pHeapName);
}

struct CountingLog : IMemoryLog {
    int* dumps;
    explicit CountingLog(int* d) : dumps(d) {}
    void Dump() override { ++*dumps; }
};

TEST_F(XAllocatorTest, FailureHandlerHearsOnlyTheLastHeap) {
    FailureRecord record;
    CountingLog log(&record.dumps);
    TheAllocator().SetAllocFailureFunction(RecordFailure, &record);
    TheAllocator().SetMemoryLog(&log);
    EXPECT_EQ(Core(kMemCategory_Audio)->Alloc(0xF0000000u, "too big", MEM_TEMP), nullptr);
    TheAllocator().SetAllocFailureFunction(nullptr, nullptr);
    TheAllocator().SetMemoryLog(nullptr);

    ASSERT_FALSE(record.heaps.empty());
    for (const std::string& heap : record.heaps) EXPECT_EQ(heap, "MainHeap");
    EXPECT_EQ(record.dumps, int(record.heaps.size()));
}

// (what happened, category, tag, size, block)
struct Event {
    bool alloc;
    uint32_t category;
    std::string tag;
    uint32_t size;
    const void* block;
};
struct RecordingObserver : IAllocationObserver {
    std::vector<Event> events;
    void OnAlloc(MemCategoryID category, const char* pName, uint32_t size, const void* pBlock) override {
        events.push_back({true, category.mCatId, pName ? pName : "(null)", size, pBlock});
    }
    void OnFree(const void* pBlock) override { events.push_back({false, 0, "", 0, pBlock}); }
};

struct Tagged {
    char bytes[40];
};

TEST_F(XAllocatorTest, AnObserverHearsEachBlockWithItsCategoryAndTagAndEachFree) {
    RecordingObserver seen;
    seen.events.reserve(16);
    TheAllocator().SetAllocationObserver(&seen);
    // A small block and one too big for the small-object allocator: both paths are heard.
    auto* small = new (kMemCategory_Physics, "Small thing", 0) Tagged;
    void* big = Core(kMemCategory_Anim)->Alloc(0x20000, "Big thing", MEM_TEMP);
    void* untagged = zt::ztMemoryFunctions.malloc(24);
    dizov::Delete(small);
    Core(kMemCategory_Anim)->Free(big, 0x20000);
    zt::ztMemoryFunctions.free(untagged);
    TheAllocator().SetAllocationObserver(nullptr);
    void* unheard = Core(kMemCategory_Physics)->Alloc(32, "Unheard", MEM_TEMP);
    Core(kMemCategory_Physics)->Free(unheard, 32);

    ASSERT_NE(big, nullptr);
    const struct {
        bool alloc;
        uint32_t category;
        const char* tag;
        uint32_t size;
        const void* block;
    } expected[] = {
        {true, kMemCategory_Physics.mCatId, "Small thing", uint32_t(sizeof(Tagged)), small},
        {true, kMemCategory_Anim.mCatId, "Big thing", 0x20000, big},
        {true, kMemCategory_Default.mCatId, "(null)", 24, untagged},
        {false, 0, "", 0, small},
        {false, 0, "", 0, big},
        {false, 0, "", 0, untagged},
    };
    ASSERT_EQ(seen.events.size(), std::size(expected)) << "nothing after the observer was removed";
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Event& e = seen.events[i];
        EXPECT_EQ(e.alloc, expected[i].alloc) << i;
        EXPECT_EQ(e.block, expected[i].block) << i;
        if (!e.alloc) continue;
        EXPECT_EQ(e.category, expected[i].category) << i;
        EXPECT_EQ(e.tag, expected[i].tag) << i;
        EXPECT_EQ(e.size, expected[i].size) << i;
    }
}

TEST_F(XAllocatorTest, IsTheEngineDefault) {
    XAllocator& a = TheAllocator();
    EXPECT_EQ(ICoreAllocator::GetDefaultAllocator(), a.GetDefaultCoreAllocator());
    EXPECT_EQ(zt::ResourceAllocatorRegistry::GetDefaultAllocator(), a.GetResourceAllocator(kMemCategory_Default));

    void* aligned = zt::ztMemoryAlignedFunctions.malloc(100, 64);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(Address(aligned) % 64, 0u);
    EXPECT_NE(HeapOf(aligned), nullptr);
    EXPECT_EQ(zt::ztMemoryAlignedFunctions.realloc(aligned, 200, 64), nullptr);
    zt::ztMemoryAlignedFunctions.free(aligned);

    void* plain = zt::ztMemoryFunctions.malloc(24);
    EXPECT_TRUE(a.IsSmallBlock(plain));
    EXPECT_EQ(zt::ztMemoryFunctions.realloc(plain, 48), nullptr);
    zt::ztMemoryFunctions.free(plain);

    a.UnsetAsDefaultAllocator();
    EXPECT_NE(ICoreAllocator::GetDefaultAllocator(), a.GetDefaultCoreAllocator());
    EXPECT_NE(zt::ResourceAllocatorRegistry::GetDefaultAllocator(), a.GetResourceAllocator(kMemCategory_Default));
    a.SetAsDefaultAllocator();
    EXPECT_EQ(ICoreAllocator::GetDefaultAllocator(), a.GetDefaultCoreAllocator());
}

std::vector<std::string> gSwapLog;
void PostFXIn() { gSwapLog.push_back("postfx in"); }
void PostFXOut() { gSwapLog.push_back("postfx out"); }
void MovieIn() { gSwapLog.push_back("movie in"); }
void MovieOut() { gSwapLog.push_back("movie out"); }
void OtherIn1() { gSwapLog.push_back("other in 1"); }
void OtherOut1() { gSwapLog.push_back("other out 1"); }
void OtherIn2() { gSwapLog.push_back("other in 2"); }
void OtherOut2() { gSwapLog.push_back("other out 2"); }
void DebugIn() { gSwapLog.push_back("debug in"); }
void DebugOut() { gSwapLog.push_back("debug out"); }

using Log = std::vector<std::string>;

// The callbacks stay registered for the rest of the process, so one test covers them all.
TEST_F(XAllocatorTest, SwapsContainerCategoriesInOrder) {
    XAllocator& a = TheAllocator();
    ASSERT_TRUE(a.RegisterContainerCategorySwapCallbacks(kMemCategory_Mem1Container_PostFX, PostFXIn, PostFXOut));
    ASSERT_TRUE(a.RegisterContainerCategorySwapCallbacks(kMemCategory_Mem1Container_MoviePlayer, MovieIn, MovieOut));

    gSwapLog.clear();
    a.SwapInContainerCategory(kMemCategory_Mem1Container_MoviePlayer);
    EXPECT_EQ(gSwapLog, (Log{"postfx out", "movie in"}));
    gSwapLog.clear();
    a.SwapOutContainerCategory(kMemCategory_Mem1Container_MoviePlayer);
    EXPECT_EQ(gSwapLog, (Log{"movie out", "postfx in"}));

    // Registration order within a category; map order across categories.
    ASSERT_TRUE(a.RegisterContainerCategorySwapCallbacks(kMemCategory_Mem1Container_Other, OtherIn1, OtherOut1));
    ASSERT_TRUE(a.RegisterContainerCategorySwapCallbacks(kMemCategory_Mem1Container_Other, OtherIn2, OtherOut2));
    gSwapLog.clear();
    a.SwapInContainerCategory(kMemCategory_Mem1Container_PostFX);
    EXPECT_EQ(gSwapLog, (Log{"movie out", "other out 1", "other out 2", "postfx in"}));

    // A category without callbacks swaps only the others.
    gSwapLog.clear();
    a.SwapInContainerCategory(kMemCategory_Physics);
    EXPECT_EQ(gSwapLog, (Log{"movie out", "other out 1", "other out 2", "postfx out"}));

    // Lists grow past their ten places.
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(a.RegisterContainerCategorySwapCallbacks(kMemCategory_Debug, DebugIn, DebugOut));
    gSwapLog.clear();
    a.SwapOutContainerCategory(kMemCategory_Debug);
    ASSERT_EQ(gSwapLog.size(), 12u + 4u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(gSwapLog[i], "debug out");
}

struct Tracked {
    Tracked() { ++constructed; }
    ~Tracked() { ++destroyed; }
    uint64_t payload[4] = {1, 2, 3, 4};
    static inline int constructed = 0;
    static inline int destroyed = 0;
};

struct Base {
    virtual ~Base() = default;
    uint64_t a = 0;
};
struct Other {
    virtual ~Other() = default;
    uint64_t b = 0;
};
struct Both : Base, Other {
    uint8_t bytes[4000] = {};
};

TEST_F(CategoryOperatorsTest, AllocateInTheNamedCategory) {
    Tracked::constructed = Tracked::destroyed = 0;
    Tracked* t = new (kMemCategory_Physics, "tracked", MEM_TEMP) Tracked;
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(TheAllocator().IsSmallBlock(t));
    EXPECT_EQ(t->payload[3], 4u);
    Delete(t);
    EXPECT_EQ(Tracked::destroyed, 1);
    Delete<Tracked>(nullptr);
    EXPECT_EQ(Tracked::destroyed, 1);

    // Deleting through a second base gives back the whole object's block.
    Both* both = new (kMemCategory_Physics, "both", MEM_TEMP) Both;
    ASSERT_NE(both, nullptr);
    Other* other = both;
    EXPECT_NE(static_cast<void*>(other), static_cast<void*>(both));
    Delete(other);
    Both* again = new (kMemCategory_Physics, "both", MEM_TEMP) Both;
    EXPECT_EQ(again, both);
    Delete(again);

    auto* words = new (kMemCategory_System, "words", MEM_TEMP, 64, 0) uint32_t[2000];
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(Address(words) % 64, 0u);
    EXPECT_STREQ(HeapOf(words), "MainHeap");
    Free(words);

    auto* bytes = new (kMemCategory_StateGraph, "bytes", MEM_TEMP) uint8_t[24];
    EXPECT_STREQ(HeapOf(bytes), "StateHeap");
    Free(bytes);

    void* given = ::operator new(100, "given", MEM_TEMP, Core(kMemCategory_Audio));
    EXPECT_TRUE(TheAllocator().IsSmallBlock(given));
    Free(given);
    EXPECT_EQ(::operator new(100, "none", MEM_TEMP, static_cast<ICoreAllocator*>(nullptr)), nullptr);
}

TEST_F(CategoryOperatorsTest, FailedNewConstructsNothing) {
    struct Huge {
        Huge() { ++Tracked::constructed; }
        uint8_t bytes[0xF0000000u];
    };
    Tracked::constructed = 0;
    Huge* h = new (kMemCategory_Audio, "huge", MEM_TEMP) Huge;
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(Tracked::constructed, 0);
}

TEST_F(CategoryOperatorsTest, ContainerLibraryFormsUseItsCategory) {
    void* p = ::operator new[](5000, "qestl", 0, 0, __FILE__, __LINE__);
    EXPECT_STREQ(HeapOf(p), "MainHeap2");
    void* q = ::operator new[](5000, 128, 0, "qestl aligned", 0, 0, __FILE__, __LINE__);
    EXPECT_EQ(Address(q) % 128, 0u);
    DIzov_QESTL_Category_Free(p, 5000, kMemCategory_QESTL.mCatId);
    DIzov_QESTL_Category_Free(q, 5000, kMemCategory_QESTL.mCatId);

    void* r = DIzov_QESTL_Category_Alloc(5000, kMemCategory_System.mCatId, "system", MEM_TEMP);
    EXPECT_STREQ(HeapOf(r), "MainHeap");
    void* s = DIzov_QESTL_Category_AlignAlloc(5000, kMemCategory_Audio.mCatId, 256, 0, "audio", MEM_TEMP);
    EXPECT_STREQ(HeapOf(s), "AudioContainer");
    EXPECT_EQ(Address(s) % 256, 0u);
    DIzov_QESTL_Category_Free(r, 0, kMemCategory_System.mCatId);
    DIzov_QESTL_Category_Free(s, 0, kMemCategory_Audio.mCatId);
}

}  // namespace

}  // namespace dizov::test
