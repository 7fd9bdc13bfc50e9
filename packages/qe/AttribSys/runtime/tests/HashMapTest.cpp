#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "AttribFixture.h"
#include "AttribSys/runtime/Alloc.h"
#include "AttribSys/runtime/HashMap.h"
#include "AttribSys/runtime/Key.h"
#include "AttribSys/runtime/VecHashMap.h"
#include "eventsys/tests/ProbeTableChecks.h"

namespace {

using Attrib::HashMap;
using Attrib::Node;

// Tables take Attrib memory; every case gives back what it took.
class AttribTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        attrib_test::AttribMemory();
        mBefore = Vyk::UserAttribBytesInUse();
    }
    void TearDown() override { EXPECT_EQ(Vyk::UserAttribBytesInUse(), mBefore); }
    size_t mBefore = 0;
};

TEST(AttribKeyTest, KeysOfNames) {
    struct Case {
        const char* text;
        uint64_t key;
    };
    const Case cases[] = {
        {"challenges", 0x8876E0B556740E36ull},
        {"Attrib::DatabaseLoadData", 0x0B38846845E9C175ull},
        {"Attrib::ClassLoadData", 0x2A7895AC4A876152ull},
        {"Attrib::CollectionLoadData", 0xAD303B8F42B3307Eull},
        {"", 0},
        {nullptr, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Attrib::StringToKey(c.text), c.key) << (c.text ? c.text : "(null)");
        EXPECT_EQ(Attrib::StringHash64(c.text), c.key);
    }
    static_assert(Attrib::StringToKey("challenges") == 0x8876E0B556740E36ull);
    EXPECT_EQ(Attrib::StringHash64("challengesXYZ", 10), 0x8876E0B556740E36ull);
    EXPECT_EQ(Attrib::StringToLowerCaseKey("ChAlLeNgEs"), Attrib::StringToKey("challenges"));
    EXPECT_EQ(Attrib::StringToLowerCaseKey(nullptr), 0u);
    // Only the first 255 characters count.
    const std::string longText(300, 'A');
    EXPECT_EQ(Attrib::StringToLowerCaseKey(longText.c_str()), Attrib::StringToKey(std::string(255, 'a').c_str()));
}

TEST(AttribKeyTest, GrowthSizes) {
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 1}, {1, 4}, {4, 8}, {8, 12}, {16, 20}, {100, 128}};
    for (auto [from, to] : cases) EXPECT_EQ(Attrib::ATTRIB_GROWTABLE(from), to) << from;
}

TEST(AttribKeyTest, KeyShiftRotatesModulo64) {
    const uint64_t key = 0x0123456789ABCDEFull;
    EXPECT_EQ(Attrib::NodeHomeSlot(key, 0, 1000), uint32_t(key) % 1000);
    EXPECT_EQ(Attrib::NodeHomeSlot(key, 32, 1000), uint32_t(key >> 32) % 1000);
    EXPECT_EQ(Attrib::NodeHomeSlot(key, 4, 1000), uint32_t((key << 4) | (key >> 60)) % 1000);
    for (uint32_t shift : {0u, 5u, 63u}) {
        EXPECT_EQ(Attrib::NodeHomeSlot(key, shift + 64, 1000), Attrib::NodeHomeSlot(key, shift, 1000)) << shift;
        EXPECT_EQ(Attrib::NodeHomeSlot(key, shift + 128, 1000), Attrib::NodeHomeSlot(key, shift, 1000)) << shift;
    }
}

bool AddKey(HashMap& t, uint64_t key, bool noGrow = true) {
    return t.Add(key, 0, uint32_t(key * 3), false, Node::kFlag_ByValue, noGrow, nullptr);
}

struct Thing {
    int n = 0;
};
struct AttribPolicy {
    static void* Alloc(uint32_t bytes) { return Vyk::UserAttribAlloc(bytes, "test"); }
    static void Free(void* block, uint32_t bytes) { Vyk::UserAttribFree(block, bytes); }
};
template <uint32_t MaxSearch> using ThingTable = Attrib::VecHashMap<unsigned long long, Thing, AttribPolicy, false, MaxSearch>;

struct RepairCase {
    const char* name;
    std::vector<uint64_t> add;
    std::vector<uint64_t> remove;
    std::vector<uint64_t> slots;  // key per slot, 0 empty
    std::vector<uint32_t> lengths;
    uint32_t worst;
};

// Slot contents after adds and removals in a table of 8 slots whose home is key % 8 (the node
// table with shift 0, and the object tables).
const RepairCase kRepairCases[] = {
    {"a chain's last member leaves: the length shortens", {1, 9, 17}, {17},
     {0, 1, 9, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}, 1},
    {"a chain's only other member leaves: the length drops to 0", {1, 9}, {9},
     {0, 1, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
    {"the farthest member fills the hole", {1, 9, 17}, {1},
     {0, 17, 9, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}, 1},
    {"a moved member's old slot is filled from its own chain", {1, 9, 2, 10}, {1},
     {0, 9, 10, 2, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0, 0}, 1},
    {"a chain wrapping from the last slot into slot 0", {7, 15, 23, 0x100000008ull}, {15},
     {23, 0x100000008ull, 0, 0, 0, 0, 0, 7}, {1, 0, 0, 0, 0, 0, 0, 1}, 1},
    {"a key of slot 0 pushed out by a wrapped chain", {7, 15, 8}, {7},
     {8, 0, 0, 0, 0, 0, 0, 15}, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
    {"removing a missing key changes nothing", {3, 11}, {99},
     {0, 0, 0, 3, 11, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0, 0}, 1},
};

TEST_F(AttribTableTest, NodeTableRepairCases) {
    for (const RepairCase& c : kRepairCases) {
        SCOPED_TRACE(c.name);
        HashMap t(8, 0, true);
        for (uint64_t k : c.add) ASSERT_TRUE(AddKey(t, k)) << k;
        for (uint64_t k : c.remove) {
            if (Node* n = t.Find(k)) t.Remove(n, nullptr, nullptr, true);
        }
        ASSERT_EQ(t.TableSize(), 8u);
        uint32_t entries = 0;
        for (uint32_t i = 0; i < 8; ++i) {
            const Node& n = t.Table()[i];
            EXPECT_EQ(n.IsValid() ? n.mKey : 0, c.slots[i]) << "slot " << i;
            EXPECT_EQ(n.mMax, c.lengths[i]) << "slot " << i;
            if (n.IsValid()) {
                ++entries;
                EXPECT_EQ(t.Find(n.mKey), &n);
                EXPECT_EQ(uint32_t(n.mWord), uint32_t(n.mKey * 3)) << "the word moves with its key";
            } else {
                EXPECT_EQ(uint32_t(n.mWord), zt::core::ToConsoleAddress(&n)) << "an empty node points at itself";
            }
        }
        EXPECT_EQ(t.NumEntries(), entries);
        EXPECT_EQ(t.WorstCollision(), c.worst);
        for (uint64_t k : c.remove) EXPECT_EQ(t.Find(k), nullptr);
    }
}

TEST_F(AttribTableTest, ObjectTableRepairCases) {
    auto* things = static_cast<Thing*>(Vyk::UserAttribAlloc(64 * sizeof(Thing), "things"));
    ASSERT_NE(things, nullptr);
    for (const RepairCase& c : kRepairCases) {
        SCOPED_TRACE(c.name);
        ThingTable<96> t(8);
        for (uint64_t k : c.add) ASSERT_TRUE(t.Add(k, &things[k % 64])) << k;
        for (uint64_t k : c.remove) t.Remove(k);
        ASSERT_EQ(t.TableSize(), 8u);
        uint32_t entries = 0;
        for (uint32_t i = 0; i < 8; ++i) {
            const auto& n = t.NodeAt(i);
            EXPECT_EQ(n.IsEmpty() ? 0 : n.mKey, c.slots[i]) << "slot " << i;
            EXPECT_EQ(n.mMax, c.lengths[i]) << "slot " << i;
            if (!n.IsEmpty()) {
                ++entries;
                EXPECT_EQ(t.Find(n.mKey), &things[n.mKey % 64]) << "the object moves with its key";
            }
        }
        EXPECT_EQ(t.Size(), entries);
        EXPECT_EQ(t.WorstCollision(), c.worst);
    }
    Vyk::UserAttribFree(things, 64 * sizeof(Thing));
}

TEST_F(AttribTableTest, NodeTableReserveAndGrowth) {
    HashMap empty(0, 0, true);
    EXPECT_EQ(empty.FindIndex(5), 0u);  // no storage to touch
    EXPECT_EQ(empty.Table(), nullptr);
    ASSERT_TRUE(AddKey(empty, 5));
    EXPECT_EQ(empty.TableSize(), 1u);

    HashMap one(1, 0, true);
    ASSERT_TRUE(AddKey(one, 5));
    EXPECT_EQ(one.TableSize(), 1u);
    ASSERT_TRUE(AddKey(one, 6));
    EXPECT_EQ(one.TableSize(), 4u);
    EXPECT_NE(one.Find(5), nullptr);
    EXPECT_NE(one.Find(6), nullptr);

    HashMap inexact(10, 0, false);
    EXPECT_EQ(inexact.TableSize(), Attrib::ATTRIB_GROWTABLE(9));

    // Past a search length of 16 an add grows the table unless told not to.
    HashMap crowded(100, 0, true), fixed(100, 0, true);
    for (uint64_t k = 1; k <= 18; ++k) {
        ASSERT_TRUE(AddKey(crowded, k * 100, false));
        ASSERT_TRUE(AddKey(fixed, k * 100, true));
    }
    EXPECT_EQ(fixed.TableSize(), 100u);
    EXPECT_EQ(fixed.WorstCollision(), 17u);
    EXPECT_GT(crowded.TableSize(), 100u);
    for (uint64_t k = 1; k <= 18; ++k) EXPECT_NE(crowded.Find(k * 100), nullptr) << k;
    EXPECT_FALSE(AddKey(crowded, 300)) << "a present key";
}

TEST_F(AttribTableTest, NodeTableLimits) {
    // A slot's search length is 8-bit: a probe of 256 slots fails and adds nothing.
    HashMap t(300, 0, true);
    for (uint64_t k = 1; k <= 256; ++k) ASSERT_TRUE(AddKey(t, k * 300)) << k;
    EXPECT_EQ(t.WorstCollision(), 255u);
    EXPECT_FALSE(AddKey(t, 257 * 300));
    EXPECT_EQ(t.NumEntries(), 256u);
    EXPECT_EQ(t.Find(257 * 300), nullptr);

    // Sizes are 16-bit: a full table of 65535 slots cannot grow.
    HashMap full(Attrib::kMaxTableSize, 0, true);
    for (uint64_t k = 1; k <= Attrib::kMaxTableSize; ++k) ASSERT_TRUE(AddKey(full, k));
    EXPECT_FALSE(AddKey(full, 0x10000ull + Attrib::kMaxTableSize));
    EXPECT_EQ(full.TableSize(), Attrib::kMaxTableSize);
    EXPECT_EQ(full.NumEntries(), Attrib::kMaxTableSize);
    EXPECT_FALSE(full.RebuildTable(Attrib::kMaxTableSize + 1));
    EXPECT_NE(full.Find(777), nullptr);

    EXPECT_FALSE(AddKey(t, 0)) << "key 0 is the key of every empty slot";
}

TEST_F(AttribTableTest, NodeTableRemovalWithoutRepairDropsTheSlotsLength) {
    HashMap t(8, 0, true);
    for (uint64_t k : {1, 9, 17}) ASSERT_TRUE(AddKey(t, k));
    t.Remove(t.Find(1), nullptr, nullptr, false);
    EXPECT_EQ(t.Table()[1].mMax, 0u);
    EXPECT_EQ(t.NumEntries(), 2u);
    EXPECT_FALSE(t.ValidIndex(1));
    EXPECT_EQ(t.GetNextValidIndex(UINT32_MAX), 2u);
    EXPECT_EQ(t.GetNextValidIndex(3), 8u);
}

TEST_F(AttribTableTest, SearchCacheLines) {
    HashMap t(64, 0, true);
    ASSERT_TRUE(AddKey(t, 3));
    for (uint64_t k = 1; k <= 9; ++k) ASSERT_TRUE(AddKey(t, k * 64 + 6));  // home 6, slots 6 to 14
    EXPECT_EQ(t.CountSearchCacheLines(3, 7), 1u);
    EXPECT_EQ(t.CountSearchCacheLines(64 + 6, 7), 1u);
    // 16-byte slots, 8 to a 128-byte line: slot 14 lies one line past slot 6 when the table
    // starts on a line; otherwise the walk may touch one more.
    const uint32_t far = t.CountSearchCacheLines(9 * 64 + 6, 7);
    EXPECT_GE(far, 2u);
    EXPECT_LE(far, 3u);
    EXPECT_EQ(t.CountSearchCacheLines(0, 7), 0u);
}

// The node table through the shared checks of the probing rules.
struct NodeTableAdaptor {
    static constexpr bool kEmptySlotsJoinSlotZero = true;
    HashMap& t;
    uint32_t Size() const { return t.TableSize(); }
    uint32_t Entries() const { return t.NumEntries(); }
    uint32_t Worst() const { return t.WorstCollision(); }
    uint32_t Home(uint64_t key) const { return t.Home(key); }
    uint32_t MaxAt(uint32_t i) const { return t.Table()[i].mMax; }
    uint32_t FindIndex(uint64_t key) const { return t.FindIndex(key); }
    bool IsEmpty(uint32_t i) const { return !t.Table()[i].IsValid(); }
    uint64_t KeyAt(uint32_t i) const { return t.Table()[i].mKey; }
    bool Add(uint64_t key) { return AddKey(t, key, false); }
    bool Remove(uint64_t key) {
        Node* n = t.Find(key);
        if (!n) return false;
        t.Remove(n, nullptr, nullptr, true);
        return true;
    }
    bool Has(uint64_t key) const {
        const Node* n = t.Find(key);
        return n && uint32_t(n->mWord) == uint32_t(key * 3);
    }
};

TEST_F(AttribTableTest, NodeTableRandomisedAgainstStdMap) {
    for (uint32_t shift : {0u, 3u, 64u}) {
        for (uint32_t size : {499u, 7u, 1u}) {
            SCOPED_TRACE(testing::Message() << "size " << size << " shift " << shift);
            HashMap t(size, shift, true);
            NodeTableAdaptor a{t};
            eventsys_test::RunAgainstStdMap(a, 99 + size + shift, 499, 4000);
        }
    }
}

template <uint32_t MaxSearch> struct ObjectTableAdaptor {
    static constexpr bool kEmptySlotsJoinSlotZero = true;
    ThingTable<MaxSearch>& t;
    Thing* things;  // console memory: the table keeps console addresses
    uint32_t Size() const { return t.TableSize(); }
    uint32_t Entries() const { return t.Size(); }
    uint32_t Worst() const { return t.WorstCollision(); }
    uint32_t Home(uint64_t key) const { return t.Home(key); }
    uint32_t MaxAt(uint32_t i) const { return t.NodeAt(i).mMax; }
    uint32_t FindIndex(uint64_t key) const { return t.FindIndex(key); }
    bool IsEmpty(uint32_t i) const { return t.NodeAt(i).IsEmpty(); }
    uint64_t KeyAt(uint32_t i) const { return t.NodeAt(i).mKey; }
    bool Add(uint64_t key) { return t.Add(key, &things[key % 64]); }
    bool Remove(uint64_t key) {
        Thing* got = t.Remove(key);
        if (got) {
            EXPECT_EQ(got, &things[key % 64]);
        }
        return got != nullptr;
    }
    bool Has(uint64_t key) const { return t.Find(key) == &things[key % 64]; }
};

TEST_F(AttribTableTest, ObjectTablesRandomisedAgainstStdMap) {
    auto* things = static_cast<Thing*>(Vyk::UserAttribAlloc(64 * sizeof(Thing), "things"));
    ASSERT_NE(things, nullptr);
    {
        ThingTable<16> classes(8);
        ObjectTableAdaptor<16> a{classes, things};
        eventsys_test::RunAgainstStdMap(a, 7, 499, 4000);
        EXPECT_LE(classes.WorstCollision(), 16u);
    }
    {
        ThingTable<96> collections(0);
        ObjectTableAdaptor<96> a{collections, things};
        eventsys_test::RunAgainstStdMap(a, 8, 499, 4000);
        EXPECT_LE(collections.WorstCollision(), 96u);
    }
    Vyk::UserAttribFree(things, 64 * sizeof(Thing));
}

TEST_F(AttribTableTest, ObjectTableRetriesOneSlotLargerUntilKeysAreNearHome) {
    auto* things = static_cast<Thing*>(Vyk::UserAttribAlloc(4 * sizeof(Thing), "things"));
    ASSERT_NE(things, nullptr);
    {
        // Keys 8, 16 and 24 share a home at 4 and at 8 slots; at 9 they lie apart.
        ThingTable<1> t(4);
        ASSERT_TRUE(t.Add(8, &things[0]));
        ASSERT_TRUE(t.Add(16, &things[1]));
        EXPECT_EQ(t.TableSize(), 4u);
        ASSERT_TRUE(t.Add(24, &things[2]));
        EXPECT_EQ(t.TableSize(), 9u);
        EXPECT_EQ(t.WorstCollision(), 0u);
        EXPECT_EQ(t.Find(8), &things[0]);
        EXPECT_EQ(t.Find(16), &things[1]);
        EXPECT_EQ(t.Find(24), &things[2]);
        EXPECT_FALSE(t.Add(16, &things[3]));
        EXPECT_EQ(t.Find(16), &things[1]);
        t.Clear();
        EXPECT_EQ(t.TableSize(), 0u);
        EXPECT_EQ(t.Find(8), nullptr);
    }
    {
        // Keys 1 and 1 + 65534 * 65535 share a home at 65534 and at 65535 slots: the retries stop at
        // the size limit and keep that table, every key in it.
        const uint64_t far = 1 + 65534ull * 65535ull;
        ThingTable<0> t(4);
        ASSERT_TRUE(t.Add(1, &things[0]));
        ASSERT_TRUE(t.Add(far, &things[1]));
        EXPECT_EQ(t.WorstCollision(), 0u);
        EXPECT_TRUE(t.RebuildTable(65534));
        EXPECT_EQ(t.TableSize(), Attrib::kMaxTableSize);
        EXPECT_EQ(t.WorstCollision(), 1u);
        EXPECT_EQ(t.Find(1), &things[0]);
        EXPECT_EQ(t.Find(far), &things[1]);
    }
    {
        ThingTable<96> t(9);  // a full table grows: 9 -> 12
        for (uint64_t k = 1; k <= 9; ++k) ASSERT_TRUE(t.Add(k, &things[0]));
        EXPECT_EQ(t.TableSize(), 9u);
        ASSERT_TRUE(t.Add(10, &things[0]));
        EXPECT_EQ(t.TableSize(), 12u);
    }
    {
        // Sizes are 16-bit: a full table of 65535 slots cannot take another key.
        ThingTable<16> full(Attrib::kMaxTableSize);
        for (uint64_t k = 1; k <= Attrib::kMaxTableSize; ++k) ASSERT_TRUE(full.Add(k, &things[0]));
        EXPECT_FALSE(full.Add(0x10000ull + Attrib::kMaxTableSize, &things[1]));
        EXPECT_EQ(full.TableSize(), Attrib::kMaxTableSize);
        EXPECT_EQ(full.Size(), Attrib::kMaxTableSize);
        EXPECT_FALSE(full.RebuildTable(Attrib::kMaxTableSize + 1));
    }
    Vyk::UserAttribFree(things, 4 * sizeof(Thing));
}

TEST_F(AttribTableTest, ObjectTableStopsGrowingWhenNoSizeCanHelp) {
    // Keys whose low words crowd into a short run lie far from home at every size: the table is
    // rebuilt once at each growth step instead of at every size up to the limit, and still finds
    // every key. Keys spread widely still grow until they are near home.
    struct Crowd {
        const char* name;
        std::vector<uint64_t> keys;
        bool grows;  // reaches a table where every key is near home
    };
    std::vector<uint64_t> same, pair, spread;
    for (uint64_t i = 1; i <= 40; ++i) same.push_back(i << 32 | 7);
    for (uint64_t i = 1; i <= 20; ++i) {
        pair.push_back(i << 32 | 100);
        pair.push_back(i << 32 | 101);
    }
    for (uint64_t i = 1; i <= 40; ++i) spread.push_back(i * 7919);
    const Crowd cases[] = {
        {"forty keys with one low word", same, false},
        {"two neighbouring low words, twenty keys each", pair, false},
        {"forty keys with distinct low words", spread, true},
    };
    auto* things = static_cast<Thing*>(Vyk::UserAttribAlloc(sizeof(Thing), "things"));
    ASSERT_NE(things, nullptr);
    for (const Crowd& c : cases) {
        SCOPED_TRACE(c.name);
        ThingTable<16> t(8);
        for (uint64_t k : c.keys) ASSERT_TRUE(t.Add(k, things));
        for (uint64_t k : c.keys) EXPECT_EQ(t.Find(k), things);
        EXPECT_EQ(t.Size(), c.keys.size());
        EXPECT_LT(t.TableSize(), 1000u);
        EXPECT_EQ(t.WorstCollision() <= 16u, c.grows);
    }
    Vyk::UserAttribFree(things, sizeof(Thing));
}

}  // namespace
