// Every persistable type and container written through each formatter and read back.

#include <gtest/gtest.h>

#include <vector>

#include "motionkit/lmInterface.h"
#include "motionkit/matrixDynamic.h"
#include "motionkit/persistContainers.h"
#include "motionkit/tests/KitTestSupport.h"

namespace {

using namespace RuRode;
using kittest::Format;
using Bytes = std::vector<uint8_t>;

class KitRoundTrip : public kittest::KitTest, public ::testing::WithParamInterface<Format> {
protected:
    // Writes the object as the root pointer, reads it back as T; null when anything failed.
    template <class T> T* RoundTrip(T* object) {
        T::getR2();
        Bytes bytes = kittest::Save(GetParam(), object);
        kitDelete(object);
        EXPECT_FALSE(bytes.empty());
        persistent* root = kittest::Load(GetParam(), bytes);
        if (!root) return nullptr;
        EXPECT_TRUE(root->_r1_()->isKindOf(T::getR2())) << root->getTypeName();
        if (!root->_r1_()->isKindOf(T::getR2())) {
            kitDelete(root);
            return nullptr;
        }
        return static_cast<T*>(root);
    }
    template <class L, class... E> L* MakeList(E... elements) {
        L* list = kitNew<L>();
        (list->items.push_back(elements), ...);
        return list;
    }
};

TEST_P(KitRoundTrip, ListsOfEveryElementType) {
    auto* ints = RoundTrip(MakeList<consolePersistList<int32_t>>(1, -2, 0x7FFFFFFF));
    ASSERT_NE(ints, nullptr);
    EXPECT_EQ(ints->items, (consoleList<int32_t>{1, -2, 0x7FFFFFFF}));
    kitDelete(ints);

    auto* shorts = RoundTrip(MakeList<consolePersistList<int16_t>>(int16_t(-1), int16_t(300)));
    ASSERT_NE(shorts, nullptr);
    EXPECT_EQ(shorts->items, (consoleList<int16_t>{-1, 300}));
    kitDelete(shorts);

    auto* floats = RoundTrip(MakeList<consolePersistList<float>>(0.25f, -1e30f, 3.40282347e+38f));
    ASSERT_NE(floats, nullptr);
    EXPECT_EQ(floats->items, (consoleList<float>{0.25f, -1e30f, 3.40282347e+38f}));
    kitDelete(floats);

    auto* strings = RoundTrip(MakeList<consolePersistList<kitString>>(kitString(""), kitString("ollie"),
                                                                      kitString(300, 'k')));
    ASSERT_NE(strings, nullptr);
    ASSERT_EQ(strings->items.size(), 3u);
    EXPECT_EQ(strings->items[1], "ollie");
    EXPECT_EQ(strings->items[2], kitString(300, 'k'));
    kitDelete(strings);

    auto* empty = RoundTrip(kitNew<consolePersistList<float>>());
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->items.empty());
    kitDelete(empty);
}

TEST_P(KitRoundTrip, ListsOfListsNest) {
    using inner = consolePersistList<int32_t>;
    auto* outer = kitNew<consolePersistList<inner>>();
    outer->items.resize(3);
    outer->items[0].items = {1};
    outer->items[2].items = {2, 3};
    auto* back = RoundTrip(outer);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->items.size(), 3u);
    EXPECT_EQ(back->items[0].items, (consoleList<int32_t>{1}));
    EXPECT_TRUE(back->items[1].items.empty());
    EXPECT_EQ(back->items[2].items, (consoleList<int32_t>{2, 3}));
    kitDelete(back);
}

TEST_P(KitRoundTrip, PairsMapsAndPropertyMaps) {
    auto* pair = RoundTrip(kitNew<persistPair<int32_t, float>>(7, 1.5f));
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->first, 7);
    EXPECT_EQ(pair->second, 1.5f);
    kitDelete(pair);

    auto* counts = kitNew<consolePersistMap<kitString, int32_t>>();
    counts->entries[kitString("kickflip")] = 3;
    counts->entries[kitString("heelflip")] = -1;
    counts = RoundTrip(counts);
    ASSERT_NE(counts, nullptr);
    EXPECT_EQ(counts->entries.size(), 2u);
    EXPECT_EQ(counts->entries[kitString("kickflip")], 3);
    EXPECT_EQ(counts->entries[kitString("heelflip")], -1);
    kitDelete(counts);

    auto* properties = kitNew<propertyMap>();
    properties->intProperties.entries[kitString("take")] = 12;
    properties->stringProperties.entries[kitString("who")] = kitString("tester");
    properties->stringProperties.entries[kitString("")] = kitString("empty key");
    properties = RoundTrip(properties);
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->intProperties.entries[kitString("take")], 12);
    EXPECT_EQ(properties->stringProperties.entries.size(), 2u);
    EXPECT_EQ(properties->stringProperties.entries[kitString("who")], "tester");
    EXPECT_EQ(properties->stringProperties.entries[kitString("")], "empty key");
    kitDelete(properties);
}

TEST_P(KitRoundTrip, Matrices) {
    auto* floats = kitNew<matrixDynamic<float>>();
    floats->setRowColCount(4, 3);
    for (int i = 0; i < 12; ++i) floats->getData()[i] = float(i) * 0.5f;
    floats = RoundTrip(floats);
    ASSERT_NE(floats, nullptr);
    ASSERT_EQ(floats->getRowCount(), 4);
    ASSERT_EQ(floats->getColCount(), 3);
    EXPECT_EQ(floats->at(3, 2), 5.5f);
    EXPECT_EQ(floats->at(1, 0), 1.5f);
    kitDelete(floats);

    auto* ints = kitNew<matrixDynamic<int>>();
    ints->setRowColCount(1, 2);
    ints->set(-9);
    ints = RoundTrip(ints);
    ASSERT_NE(ints, nullptr);
    EXPECT_EQ(ints->at(0, 1), -9);
    kitDelete(ints);

    auto* empty = RoundTrip(kitNew<matrixDynamic<float>>());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getData(), nullptr);
    kitDelete(empty);
}

TEST_P(KitRoundTrip, VersionRecordWithItsMetadata) {
    propertyMap::getR2();  // the reader creates metadata by its type name
    auto* props = kitNew<propertyMap>();
    props->intProperties.entries[kitString("rev")] = 5;
    Bytes bytes = kittest::BytesOf(
        [&](archive& ar) {
            ar.getVersion().metaData = props;
            ar.persistVersion();
        },
        GetParam());
    uint32_t readVersion = 0;
    int32_t rev = 0;
    bool ok = kittest::ReadWith(
        bytes,
        [&](archive& ar) {
            ar.getVersion().versionID = 0;
            ar.persistVersion();
            readVersion = ar.getVersion().versionID;
            persistent* meta = ar.getVersion().metaData;
            if (meta && meta->_r1_()->isKindOf(propertyMap::getR2()))
                rev = static_cast<propertyMap*>(meta)->intProperties.entries[kitString("rev")];
        },
        GetParam());
    EXPECT_TRUE(ok);
    EXPECT_EQ(readVersion, 45639u);
    EXPECT_EQ(rev, 5);
}

TEST_P(KitRoundTrip, ReadingIntoAFilledObjectReplacesItsContent) {
    consolePersistList<int32_t> two;
    two.items = {4, 5};
    Bytes bytes = kittest::BytesOf([&](archive& ar) { ar.persist("l", two); }, GetParam());
    consolePersistList<int32_t> five;
    five.items = {9, 9, 9, 9, 9};
    EXPECT_TRUE(kittest::ReadWith(bytes, [&](archive& ar) { ar.persist("l", five); }, GetParam()));
    EXPECT_EQ(five.items, (consoleList<int32_t>{4, 5}));

    // Reading a pointer field first destroys what it held.
    auto* leaf = kitNew<kittest::testLeaf>();
    leaf->weight = 2.0f;
    Bytes leafBytes = kittest::BytesOf([&](archive& ar) { ar.persistOwnedPointer("p", leaf); }, GetParam());
    // The object held before is freed (the fixture checks every block comes back).
    kittest::testLeaf* held = kitNew<kittest::testLeaf>();
    EXPECT_TRUE(kittest::ReadWith(leafBytes, [&](archive& ar) { ar.persistOwnedPointer("p", held); }, GetParam()));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->weight, 2.0f);
    kitDelete(held);
    kitDelete(leaf);
}

TEST_P(KitRoundTrip, BasicValuesOfEveryStorableType) {
    struct Values {
        int8_t i8 = -5;
        uint8_t u8 = 250;
        char c = 'q';
        int16_t i16 = -30000;
        uint16_t u16 = 65000;
        int32_t i32 = -2000000000;
        uint32_t u32 = 4000000000u;
        bool b = true;
        float f = -0.125f;
        double d = 1e300;
        kitString s{"kit"};
        void persist(archive& ar) {
            ar.persist("i8", i8);
            ar.persist("u8", u8);
            ar.persist("c", c);
            ar.persist("i16", i16);
            ar.persist("u16", u16);
            ar.persist("i32", i32);
            ar.persist("u32", u32);
            ar.persist("b", b);
            ar.persist("f", f);
            ar.persist("d", d);
            ar.persist("s", s);
        }
    };
    Values written;
    std::vector<uint8_t> bytes = kittest::BytesOf([&](archive& ar) { written.persist(ar); }, GetParam());
    Values read{0, 0, 0, 0, 0, 0, 0, false, 0.0f, 0.0, kitString()};
    EXPECT_TRUE(kittest::ReadWith(bytes, [&](archive& ar) { read.persist(ar); }, GetParam()));
    EXPECT_EQ(read.i8, written.i8);
    EXPECT_EQ(read.u8, written.u8);
    EXPECT_EQ(read.c, written.c);
    EXPECT_EQ(read.i16, written.i16);
    EXPECT_EQ(read.u16, written.u16);
    EXPECT_EQ(read.i32, written.i32);
    EXPECT_EQ(read.u32, written.u32);
    EXPECT_EQ(read.b, written.b);
    EXPECT_EQ(read.f, written.f);
    EXPECT_EQ(read.d, written.d);
    EXPECT_EQ(read.s, written.s);
}

INSTANTIATE_TEST_SUITE_P(Formats, KitRoundTrip, ::testing::Values(Format::Binary, Format::Block),
                         [](const auto& info) { return std::string(kittest::FormatName(info.param)); });

class KitArrayField : public kittest::KitTest {};

// The block format carries each field's count, so an owned array can be read without knowing it.
TEST_F(KitArrayField, BlockFormatReadsAnOwnedArrayWithTheCountItStores) {
    int32_t values[3] = {4, 5, 6};
    int32_t* array = values;
    int32_t count = 3;
    std::vector<uint8_t> bytes =
        kittest::BytesOf([&](archive& ar) { ar.persistPointer("a", array, count); }, Format::Block);
    int32_t* back = nullptr;
    int32_t backCount = 0;
    EXPECT_TRUE(kittest::ReadWith(bytes, [&](archive& ar) { ar.persistPointer("a", back, backCount); }, Format::Block));
    ASSERT_EQ(backCount, 3);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back[2], 6);
    kitDeleteArray(back);

    // A count beyond the data is refused before anything is allocated for it.
    std::vector<uint8_t> damaged = bytes;
    damaged[5] = 0xFF;
    damaged[6] = 0xFF;
    damaged[7] = 0xFF;
    damaged[8] = 0x0F;
    back = nullptr;
    backCount = 0;
    EXPECT_FALSE(kittest::ReadWith(damaged, [&](archive& ar) { ar.persistPointer("a", back, backCount); }, Format::Block));
    EXPECT_EQ(back, nullptr);
}

TEST(KitMapRead, RepeatedKeysKeepTheLaterValue) {
    kittest::Counters() = {};
    lmOpenMemoryCallback(&kittest::CountingAlloc, &kittest::CountingFree);
    {
        kittest::ByteWriter w;
        w.i32(2).str("x").str("x").i32(2).i32(1).i32(2);
        consolePersistMap<kitString, int32_t> map;
        map.entries[kitString("old")] = 0;
        EXPECT_TRUE(kittest::ReadWith(w.bytes, [&](archive& ar) { map.persist(ar); }));
        ASSERT_EQ(map.entries.size(), 1u);
        EXPECT_EQ(map.entries[kitString("x")], 2);
    }
    lmClose();
    EXPECT_EQ(kittest::Counters().outstanding, 0);
}

}  // namespace
