// The bytes each formatter writes: values, strings, blocks, pointer records, containers and
// matrices, all little-endian.

#include <gtest/gtest.h>

#include <vector>

#include "motionkit/consoleExceptionUtil.h"
#include "motionkit/lmInterface.h"
#include "motionkit/matrixDynamic.h"
#include "motionkit/persistContainers.h"
#include "motionkit/tests/KitTestSupport.h"
#include "motionkit/uniEnd.h"

namespace {

using namespace RuRode;
using kittest::BytesOf;
using kittest::Format;
using Bytes = std::vector<uint8_t>;

class KitFormat : public kittest::KitTest {};

TEST_F(KitFormat, BasicValuesAreLittleEndianAtTheirNaturalSize) {
    int32_t run[2] = {1, 258};
    Bytes ints = BytesOf([&](archive& ar) { ar.persistArray("data", run, 2); });
    EXPECT_EQ(ints, (Bytes{0x01, 0, 0, 0, 0x02, 0x01, 0, 0}));
    EXPECT_EQ(run[0], 1);
    EXPECT_EQ(run[1], 258);

    float f = 1.0f;
    double d = 1.0;
    bool b = true;
    int16_t s = -2;
    uint32_t u = 1;
    Bytes values = BytesOf([&](archive& ar) {
        ar.persist("f", f);
        ar.persist("d", d);
        ar.persist("b", b);
        ar.persist("s", s);
        ar.persist("u", u);
    });
    EXPECT_EQ(values, (Bytes{0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x01, 0xFE, 0xFF, 0x01, 0, 0, 0}));

    int32_t* none = nullptr;
    EXPECT_TRUE(BytesOf([&](archive& ar) { ar.persistArray("data", none, 0); }).empty());
}

TEST_F(KitFormat, StringsAreAnInt16LengthAndTheirCharacters) {
    kitString empty;
    kitString abc("abc");
    EXPECT_EQ(BytesOf([&](archive& ar) { ar.persist("s", empty); }), (Bytes{0x00, 0x00}));
    EXPECT_EQ(BytesOf([&](archive& ar) { ar.persist("s", abc); }), (Bytes{0x03, 0x00, 'a', 'b', 'c'}));
}

TEST_F(KitFormat, BlockFormatterHeadsEveryFieldAndBinaryFormatterDoesNot) {
    int32_t seven = 7;
    EXPECT_EQ(BytesOf([&](archive& ar) { ar.persist("x", seven); }, Format::Block),
              (Bytes{0x01, 0x04, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0, 0, 0}));
    EXPECT_EQ(BytesOf([&](archive& ar) { ar.persist("x", seven); }, Format::Binary), (Bytes{0x07, 0, 0, 0}));
}

TEST_F(KitFormat, NullPointersAreAReferenceToIdMinusOne) {
    kittest::testLeaf* leaf = nullptr;
    // Binary and block records agree here: marker 0, the pointer's type index, id -1.
    for (Format format : {Format::Binary, Format::Block}) {
        Bytes bytes = BytesOf([&](archive& ar) { ar.persistPointer("p", leaf); }, format);
        ASSERT_EQ(bytes.size(), 9u) << kittest::FormatName(format);
        EXPECT_EQ(bytes[0], 0);
        EXPECT_EQ((Bytes(bytes.begin() + 5, bytes.end())), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    }
}

TEST_F(KitFormat, ATypeIsNamedAtItsFirstObjectOnlyAndStreamIndexesCountFromZero) {
    auto* a = kitNew<kittest::testLeaf>();
    auto* b = kitNew<kittest::testLeaf>();
    auto* m = kitNew<matrixDynamic<int>>();
    a->weight = 1.0f;
    b->weight = 1.0f;
    Bytes bytes = BytesOf([&](archive& ar) {
        ar.persistPointer("m", m);
        ar.persistPointer("a", a);
        ar.persistPointer("b", b);
    });
    kittest::ByteWriter expected;
    expected.newObject(0, "matrixDynamic<int32>").i32(0).i32(0);
    expected.newObject(1, "testLeaf").f32(1.0f);
    expected.newObject(1).f32(1.0f);
    EXPECT_EQ(bytes, expected.bytes);

    Bytes block = BytesOf([&](archive& ar) {
        ar.persistPointer("a", a);
        ar.persistPointer("b", b);
    }, Format::Block);
    kittest::ByteWriter blockExpected;
    // Dynamic header: marker, stream index, name once, count -1; then the weight's own block.
    blockExpected.u8(1).i32(0).str("testLeaf").i32(-1).u8(1).i32(9).i32(-1).f32(1.0f);
    blockExpected.u8(1).i32(0).i32(-1).u8(1).i32(9).i32(-1).f32(1.0f);
    EXPECT_EQ(block, blockExpected.bytes);
    kitDelete(a);
    kitDelete(b);
    kitDelete(m);
}

TEST_F(KitFormat, ContainersWriteCountsThenElements) {
    consolePersistList<int32_t> list;
    list.items = {1, 2, 3};
    EXPECT_EQ(BytesOf([&](archive& ar) { list.persist(ar); }),
              (Bytes{3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
    consolePersistList<int32_t> empty;
    EXPECT_EQ(BytesOf([&](archive& ar) { empty.persist(ar); }), (Bytes{0, 0, 0, 0}));

    persistPair<int32_t, float> pair(7, 1.0f);
    EXPECT_EQ(BytesOf([&](archive& ar) { pair.persist(ar); }), (Bytes{7, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F}));

    consolePersistMap<kitString, int32_t> map;
    map.entries[kitString("b")] = 2;
    map.entries[kitString("a")] = 1;
    EXPECT_EQ(BytesOf([&](archive& ar) { map.persist(ar); }),
              (Bytes{2, 0, 0, 0, 1, 0, 'a', 1, 0, 'b', 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}));

    propertyMap properties;
    EXPECT_EQ(BytesOf([&](archive& ar) { properties.persist(ar); }), Bytes(16, 0));
}

// A formatter that records the array wrap a matrix asks for.
class wrapRecorder : public consoleBinaryGenerator {
public:
    int32_t setArrayWrap(int32_t columns) override {
        wraps.push_back(columns);
        int32_t previous = current;
        current = columns;
        return previous;
    }
    std::vector<int32_t> wraps;
    int32_t current = 0;
};

TEST_F(KitFormat, MatricesWriteShapeThenElementsRowByRowWithTheWrapSet) {
    matrixDynamic<float> m;
    m.setRowColCount(2, 3);
    for (int i = 0; i < 6; ++i) m.getData()[i] = float(i + 1);
    kittest::ByteWriter expected;
    expected.i32(2).i32(3);
    for (int i = 1; i <= 6; ++i) expected.f32(float(i));
    EXPECT_EQ(BytesOf([&](archive& ar) { m.persist(ar); }), expected.bytes);

    std::vector<int32_t> wraps;
    auto record = [&](matrixDynamic<float>& matrix) {
        BytesOf([&](archive& ar) {
            auto* recorder = kitNew<wrapRecorder>();
            auto* stream = kitNew<outputDataStream>();
            stream->setIPC(aptr<serialIPC>());
            recorder->setDataStream(stream);
            ar.appendFormatter(recorder);
            matrix.persist(ar);
            wraps = recorder->wraps;
        });
    };
    record(m);
    EXPECT_EQ(wraps, (std::vector<int32_t>{3, 0}));
    matrixDynamic<float> column;
    column.setRowColCount(3, 1);
    column.set(0.5f);
    record(column);
    EXPECT_TRUE(wraps.empty());
}

TEST_F(KitFormat, ResizingToTheSameCountKeepsTheElements) {
    matrixDynamic<int> m;
    m.setRowColCount(3, 2);
    int* elements = m.getData();
    for (int i = 0; i < 6; ++i) elements[i] = i;
    m.setRowColCount(2, 3);
    EXPECT_EQ(m.getData(), elements);
    EXPECT_EQ(m.at(1, 0), 3);
    m.setRowColCount(2, 2);
    EXPECT_EQ(m.getRowCount() * m.getColCount(), 4);
    m.setRowColCount(0, 5);
    EXPECT_EQ(m.getData(), nullptr);
}

TEST(KitByteOrder, TheConsoleAdapterReversesEveryMultiByteValue) {
    uniEnd console(uniEnd::gamecube);
    uniEnd host(uniEnd::nativeArchitecture());
    EXPECT_TRUE(console.reverses());
    EXPECT_FALSE(host.reverses());  // this host is little-endian, like the streams
    uint8_t value[4] = {1, 2, 3, 4};
    console.convert(value, 4);
    EXPECT_EQ((std::vector<uint8_t>(value, value + 4)), (std::vector<uint8_t>{4, 3, 2, 1}));
    uint8_t out[2];
    const uint8_t in[2] = {0xAA, 0xBB};
    uniEnd::gamecubeAdapterToHost(out, in, 2);
    EXPECT_EQ(out[0], 0xBB);
    EXPECT_EQ(out[1], 0xAA);
}

TEST(KitFormatDeathTest, WritingA64BitIntegerIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            lmOpenMemoryCallback(&kittest::CountingAlloc, &kittest::CountingFree);
            ikPrintF = &kittest::PrintToStderr;
            long long wide = 1;
            BytesOf([&](archive& ar) { ar.persist("w", wide); });
        },
        ::testing::ExitedWithCode(1), "RuRode: toUni: Implement case long long\nMachine halt.\n");
}

}  // namespace
