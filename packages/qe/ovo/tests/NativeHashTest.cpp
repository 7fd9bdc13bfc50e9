#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OvoTestSupport.h"
#include "ovo/OvoCIH.h"
#include "ovo/OvoMemberIndices.h"
#include "ovo/OvoNativeHash.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoRand.h"
#include "ovo/OvoRecycledValues.h"

namespace ovotest {
namespace {

using NativeHashTest = OvoRuntimeTest;

// The key hash written out from its definition, apart from the runtime's own.
uint16_t ReferenceHash(const char* s) {
    uint32_t h = 40389;
    for (; *s; ++s) {
        int32_t c = int8_t(*s);
        if (c >= 'A' && c <= 'Z') c += 32;
        h = ((h ^ uint32_t(c)) * 403u) & 0xFFFF;
    }
    return h ? uint16_t(h) : uint16_t(17767);
}

// Names whose hash satisfies the test, found by counting upwards.
std::vector<std::string> NamesWhere(int count, bool (*want)(uint16_t)) {
    std::vector<std::string> names;
    for (int i = 0; int(names.size()) < count; ++i) {
        std::string n = "k" + std::to_string(i);
        if (want(ReferenceHash(n.c_str()))) names.push_back(n);
    }
    return names;
}

TEST_F(NativeHashTest, KeyHashMatchesItsDefinitionAndTheTwoDedicatedNames) {
    EXPECT_EQ(ReferenceHash("prototype"), 1689);
    EXPECT_EQ(ReferenceHash("__proto__"), 27581);
    for (const char* s : {"prototype", "__proto__", "Name", "onEnterFrame", "\xc3\xa9t\xc3\xa9", "x"})
        EXPECT_EQ(QeStringC::CalculateHashValue(s), ReferenceHash(s)) << s;
}

TEST_F(NativeHashTest, KeysCompareWithoutCaseAndEachValueHoldsOneReference) {
    OvoNativeHash h(8);
    OvoInteger* one = OvoInteger::Create(1);
    OvoInteger* two = OvoInteger::Create(2);
    ASSERT_TRUE(h.Set("Name", one));
    EXPECT_EQ(h.Lookup("NAME"), one);
    EXPECT_EQ(one->getRefCount(), 1u);
    ASSERT_TRUE(h.Set("name", two));
    EXPECT_EQ(h.GetCount(), 1);
    EXPECT_EQ(h.Lookup("Name"), two);
    EXPECT_EQ(one->getRefCount(), 0u) << "the replaced value was released";
    EXPECT_EQ(two->getRefCount(), 1u);
    h.Set("nAmE", nullptr);
    EXPECT_EQ(h.Lookup("name"), nullptr);
    EXPECT_EQ(two->getRefCount(), 0u);
    Flush();
}

TEST_F(NativeHashTest, DedicatedNamesStayOutOfTheSlotsAndTheEnumeration) {
    OvoNativeHash h(8);
    OvoInteger* a = OvoInteger::Create(1);
    OvoInteger* b = OvoInteger::Create(2);
    h.Set("PROTOTYPE", a);
    h.Set("__proto__", b);
    h.Set("m", a);
    EXPECT_EQ(h.mpPrototype, a);
    EXPECT_EQ(h.mp__proto__, b);
    EXPECT_EQ(h.Lookup("prototype"), a);
    std::vector<std::string> seen;
    for (const OvoHashItem* i = h.GetFirstItem(); i; i = h.GetNextItem(i)) seen.push_back(i->Key.c_str());
    EXPECT_EQ(seen, std::vector<std::string>{"m"});
    h.Unset("Prototype");
    EXPECT_EQ(h.mpPrototype, nullptr);
    EXPECT_EQ(a->getRefCount(), 1u);
    h.ClearData();
    EXPECT_EQ(b->getRefCount(), 0u);
    EXPECT_EQ(h.GetFirstItem(), nullptr);
    Flush();
}

TEST_F(NativeHashTest, EightKeysOfHomeSlotZeroFillTheTableAndTheNinthDoubles) {
    const auto names = NamesWhere(9, [](uint16_t x) { return (x & 15) == 0; });
    OvoNativeHash h(8);
    OvoInteger* v = OvoInteger::Create(5);
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(h.Set(names[i].c_str(), v));
    EXPECT_EQ(h.GetTotalSize(), 8);
    // A deleted key leaves a tombstone; with no empty slot left in the window the next key takes it.
    h.Unset(names[3].c_str());
    ASSERT_TRUE(h.Set(names[8].c_str(), v));
    EXPECT_EQ(h.GetTotalSize(), 8) << "the tombstone was reused";
    EXPECT_EQ(h.Lookup(names[3].c_str()), nullptr);
    ASSERT_TRUE(h.Set(names[3].c_str(), v));
    EXPECT_EQ(h.GetTotalSize(), 16) << "a full window without a tombstone doubles the table";
    for (const auto& n : names) EXPECT_EQ(h.Lookup(n.c_str()), v) << n;
    EXPECT_EQ(h.GetCount(), 9);
    EXPECT_EQ(v->getRefCount(), 9u);
    h.ClearData();
    Flush();
}

TEST_F(NativeHashTest, KeysOfOneHashPastTheWindowAreAllFoundAndTheTableStaysBounded) {
    const uint16_t target = ReferenceHash("k0");
    std::vector<std::string> names;
    for (int i = 0; names.size() < 20; ++i) {
        std::string n = "q" + std::to_string(i);
        if (ReferenceHash(n.c_str()) == target) names.push_back(n);
    }
    const uint32_t overflowsBefore = OvoNativeHash::snOverflowInserts;
    OvoNativeHash h(8);
    std::vector<OvoInteger*> values;
    for (size_t i = 0; i < names.size(); ++i) {
        values.push_back(OvoInteger::Create(int(i)));
        ASSERT_TRUE(h.Set(names[i].c_str(), values.back())) << i;
    }
    EXPECT_LE(h.GetTotalSize(), 128) << "keys of one hash never double the table without end";
    EXPECT_GT(OvoNativeHash::snOverflowInserts, overflowsBefore) << "some keys went past the window";
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(h.Lookup(names[i].c_str()), values[i]) << names[i];
    // Deleting inside the window must not hide the keys that went past it.
    h.Unset(names[0].c_str());
    h.Unset(names[1].c_str());
    for (size_t i = 2; i < names.size(); ++i) EXPECT_EQ(h.Lookup(names[i].c_str()), values[i]) << names[i];
    ASSERT_TRUE(h.Set(names[19].c_str(), values[0]));
    EXPECT_EQ(h.GetCount(), 18) << "a key past the window is replaced, not added twice";
    EXPECT_EQ(h.Lookup(names[19].c_str()), values[0]);
    h.ClearData();
    Flush();
}

TEST_F(NativeHashTest, ATableMadeWithoutRoomStillTakesMembers) {
    OvoNativeHash h(0);
    EXPECT_EQ(h.GetTotalSize(), 0);
    OvoInteger* v = OvoInteger::Create(1);
    ASSERT_TRUE(h.Set("a", v));
    ASSERT_TRUE(h.Set("b", v));
    EXPECT_EQ(h.Lookup("a"), v);
    EXPECT_EQ(h.Lookup("b"), v);
    OvoNativeHash odd(5);
    EXPECT_EQ(odd.GetTotalSize(), 8);
    h.ClearData();
    Flush();
}

TEST_F(NativeHashTest, EventBitsFollowHandlerNamesOnObjectsButNotOnClips) {
    OvoObject* object = OvoObject::Create();
    ASSERT_NE(object, nullptr);
    OvoNativeHash& h = object->mNativeHash;
    h.UpdateObjectMethods(object, "onEnterFrame", false);
    h.UpdateObjectMethods(object, "onMouseWheel", false);
    h.UpdateObjectMethods(object, "onSetFocus", false);
    h.UpdateObjectMethods(object, "onenterframe", false);  // event names match exactly
    EXPECT_EQ(h.nEventHandlers, 0x2u | 0x80000u);
    h.UpdateObjectMethods(object, "onEnterFrame", true);
    EXPECT_EQ(h.nEventHandlers, 0x80000u);
    OvoCIH* clip = _OvoGetAnimationAtLevel(3);
    ASSERT_NE(clip, nullptr);
    OvoNativeHash clipTable(4);
    clipTable.UpdateObjectMethods(clip, "onLoad", false);
    EXPECT_EQ(clipTable.nEventHandlers, 0u);
    struct Bit {
        const char* name;
        uint32_t bit;
    };
    const Bit bits[] = {{"onLoad", 0x1}, {"onUnload", 0x4}, {"onMouseMove", 0x8}, {"onKeyUp", 0x80}, {"onData", 0x100},
                        {"onReleaseOutside", 0x1000}, {"onRollOver", 0x2000}, {"onDragOut", 0x10000},
                        {"onKillFocus", 0}, {"_x", 0}};
    for (const Bit& b : bits) EXPECT_EQ(OvoNativeHash::EventBitOf(b.name), b.bit) << b.name;
    Flush();
}

// The generator as usually written (one state array, an index), for comparison.
struct ReferenceTwister {
    uint32_t mt[624];
    int index = 624;
    explicit ReferenceTwister(uint32_t seed) {
        mt[0] = seed | 1u;
        for (int i = 1; i < 624; ++i) mt[i] = mt[i - 1] * 69069u;
    }
    uint32_t Next() {
        if (index >= 624) {
            for (int k = 0; k < 624; ++k) {
                const uint32_t y = (mt[k] & 0x80000000u) | (mt[(k + 1) % 624] & 0x7FFFFFFFu);
                mt[k] = mt[(k + 397) % 624] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
            }
            index = 0;
        }
        uint32_t y = mt[index++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        return y ^ (y >> 18);
    }
};

TEST(OvoRandTest, SeedsItselfWith4357AndRestartsOnAnotherSeed) {
    s_RandLeft = -1;  // as at program start
    const uint32_t first[] = {3510405877u, 4290933890u, 2191955339u};
    for (uint32_t expected : first) EXPECT_EQ(OvoRand(), expected);
    ReferenceTwister reference(4357);
    for (int i = 0; i < 3; ++i) reference.Next();
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(OvoRand(), reference.Next()) << "draw " << i + 3;
    OvoSeedRand(12345);
    ReferenceTwister other(12345);
    const uint32_t a = OvoRand();
    EXPECT_EQ(a, other.Next());
    EXPECT_NE(a, first[0]);
    for (int i = 0; i < 700; ++i) ASSERT_EQ(OvoRand(), other.Next()) << "draw " << i + 1;
}

TEST(MemberIndexTest, EachIndexTakesExactlyItsWords) {
    struct Case {
        const char* index;
        int32_t (*code)(const char*);
        const char* name;
        int32_t expected;
    };
    const Case cases[] = {
        {"object", ObjectIndex::Code, "_level0", 6},     {"object", ObjectIndex::Code, "_level24", 35},
        {"object", ObjectIndex::Code, "_level25", 0},    {"object", ObjectIndex::Code, "AlternateInput", 38},
        {"object", ObjectIndex::Code, "string", 0},      {"object", ObjectIndex::Code, "String", 36},
        {"object", ObjectIndex::Code, "_t", 0},          {"key", KeyMembersIndex::Code, "getAnalogTriggerInfo", 108},
        {"key", KeyMembersIndex::Code, "UP", 18},        {"key", KeyMembersIndex::Code, "up", 0},
        {"math", MathMembersIndex::Code, "atan2", 3},    {"math", MathMembersIndex::Code, "random", 16},
        {"math", MathMembersIndex::Code, "randoms", 0},  {"loadvars", LoadVarsMembersIndex::Code, "toString", 7},
        {"loadvars", LoadVarsMembersIndex::Code, "contentType", 8},
        {"sprite", SpriteMembersIndex::Code, "_renderflags", 131},
        {"sprite", SpriteMembersIndex::Code, "createEmptyMovieClip", 116},
        {"sprite", SpriteMembersIndex::Code, "onMouseWheel", 218}, {"sprite", SpriteMembersIndex::Code, "_X", 0},
        {"textformat", TextFormatMembersIndex::Code, "url", 16},
        {"textformat", TextFormatMembersIndex::Code, "blockIndent", 2},
        {"array", ArrayMembersIndex::Code, "length", 1}, {"array", ArrayMembersIndex::Code, "Length", 0},
        {"array", ArrayMembersIndex::Code, "toString", 13}, {"array", ArrayMembersIndex::Code, "sortOn", 12},
        {"array", ArrayMembersIndex::Code, "len", 0},    {"string", StringMembersIndex::Code, "toString", 0},
        {"string", StringMembersIndex::Code, "length", 1}, {"string", StringMembersIndex::Code, "Length", 0},
        {"string", StringMembersIndex::Code, "toUpperCase", 13},
        {"string", StringMembersIndex::Code, "toUpperCases", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.code(c.name), c.expected) << c.index << " " << c.name;
    // A name that is a prefix of a word, or a word followed by more text, is no member.
    EXPECT_EQ(ArrayMembersIndex::in_word_set("length", 4), nullptr);
    EXPECT_EQ(StringMembersIndex::in_word_set("substring", 6)->code, kStr_substr);
    EXPECT_EQ(ObjectIndex::in_word_set(nullptr, 0), nullptr);
}

}  // namespace
}  // namespace ovotest
