// Damaged archives: every truncation and corruption ends the load with null, without reading
// past the data, allocating what the data merely claims, or leaking what was built so far.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "motionkit/matrixDynamic.h"
#include "motionkit/persistContainers.h"
#include "motionkit/tests/KitTestSupport.h"

namespace {

using namespace RuRode;
using kittest::ByteWriter;
using kittest::Format;
using kittest::testLeaf;
using kittest::testNode;
using Bytes = std::vector<uint8_t>;

class testWide : public persistable<testWide> {
public:
    void persist(archive& ar) override { ar.persist("w", wide); }
    static const char* getTypeNameStatic() { return "testWide"; }
    long long wide = 0;
};

class testLongDouble : public persistable<testLongDouble> {
public:
    // A long double member would need more alignment than kit blocks have: read into a local.
    void persist(archive& ar) override {
        long double value = 0;
        ar.persist("x", value);
    }
    static const char* getTypeNameStatic() { return "testLongDouble"; }
};

class testFlag : public persistable<testFlag> {
public:
    void persist(archive& ar) override { ar.persist("on", on); }
    static const char* getTypeNameStatic() { return "testFlag"; }
    bool on = false;
};

class KitBadInput : public kittest::KitTest, public ::testing::WithParamInterface<Format> {
protected:
    void SetUp() override {
        kittest::KitTest::SetUp();
        testWide::getR2();
        testLongDouble::getR2();
        testFlag::getR2();
        consolePersistList<int32_t>::getR2();
        consolePersistList<kitString>::getR2();
        matrixDynamic<float>::getR2();
    }
};

// The graph of the round-trip tests, with every kind of record in it.
Bytes GraphBytes(Format format) {
    auto* root = kitNew<testNode>();
    root->value = 1;
    root->child = kitNew<testNode>();
    root->child->value = 2;
    root->child->child = kitNew<testNode>();
    root->child->child->link = root;
    root->link = root->child->child;
    root->shared = aptr<testLeaf>(kitNew<testLeaf>());
    root->child->child->shared = root->shared;
    Bytes bytes = kittest::Save(format, root);
    kitDelete(root);
    return bytes;
}

void FreeLoaded(persistent* loaded) { kitDelete(loaded); }

TEST_P(KitBadInput, EveryTruncationGivesNull) {
    Bytes whole = GraphBytes(GetParam());
    ASSERT_FALSE(whole.empty());
    persistent* complete = kittest::Load(GetParam(), whole);
    EXPECT_NE(complete, nullptr);
    FreeLoaded(complete);
    for (size_t n = 0; n < whole.size(); ++n) {
        Bytes cut(whole.begin(), whole.begin() + ptrdiff_t(n));
        persistent* loaded = kittest::Load(GetParam(), cut);
        EXPECT_EQ(loaded, nullptr) << "cut at " << n << " of " << whole.size();
        FreeLoaded(loaded);
    }
}

TEST_P(KitBadInput, CorruptedBytesNeverCrashOrLeak) {
    Bytes whole = GraphBytes(GetParam());
    ASSERT_FALSE(whole.empty());
    for (size_t i = 0; i < whole.size(); ++i) {
        for (uint8_t change : {uint8_t(0xFF), uint8_t(0x01), uint8_t(0x80)}) {
            Bytes damaged = whole;
            damaged[i] ^= change;
            FreeLoaded(kittest::Load(GetParam(), damaged));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, KitBadInput, ::testing::Values(Format::Binary, Format::Block),
                         [](const auto& info) { return std::string(kittest::FormatName(info.param)); });

class KitBadStream : public KitBadInput {};

Bytes Chain(int depth) {
    ByteWriter w;
    for (int i = 0; i < depth; ++i) {
        if (i == 0) w.newObject(0, "testNode");
        else w.newObject(0);
        w.i32(i);
    }
    w.reference(-1);
    for (int i = 0; i < depth; ++i) w.reference(-1).reference(-1);
    return w.bytes;
}

TEST_F(KitBadStream, DamagedStreamsGiveNull) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    auto leafList = [](int32_t size) { return ByteWriter().newObject(0, "consolePersistList<int32>").i32(size); };
    std::vector<Case> cases = {
        {"empty buffer", {}},
        {"unregistered type name", ByteWriter().newObject(0, "noSuchType").i32(0).bytes},
        {"64-bit integer", ByteWriter().newObject(0, "testWide").i32(1).i32(0).bytes},
        {"long double", ByteWriter().newObject(0, "testLongDouble").i32(0).i32(0).i32(0).i32(0).bytes},
        {"bool that is neither 0 nor 1", ByteWriter().newObject(0, "testFlag").u8(2).bytes},
        {"stream type index out of order", ByteWriter().newObject(1, "testNode").i32(0).reference(-1).bytes},
        {"object of the wrong type in a pointer field",
         ByteWriter().newObject(0, "testNode").i32(0).newObject(1, "testLeaf").f32(0).bytes},
        {"reference to an object of the wrong type",
         ByteWriter().newObject(0, "testNode").i32(0).reference(-1).reference(-1).reference(0).bytes},
        {"stream that ends inside the root", ByteWriter().newObject(0, "testNode").i32(0).reference(-1).bytes},
        {"object owning the root",
         ByteWriter().newObject(0, "testNode").i32(0).reference(0).reference(-1).reference(-1).bytes},
        {"object owning itself",
         ByteWriter().newObject(0, "testNode").i32(0).newObject(0).i32(1).reference(1).bytes},
        {"new object in a reference",
         ByteWriter().newObject(0, "testNode").i32(0).reference(-1).newObject(0).i32(1).bytes},
        {"negative object id", ByteWriter().newObject(0, "testNode").i32(0).reference(-5).bytes},
        {"negative list size", leafList(-1).bytes},
        {"list size beyond the data", leafList(0x7FFFFFFF).i32(1).i32(2).bytes},
        {"negative string length",
         ByteWriter().newObject(0, "consolePersistList<string>").i32(1).i16(-5).bytes},
        {"string longer than the data",
         ByteWriter().newObject(0, "consolePersistList<string>").i32(1).i16(100).u8('a').u8('b').bytes},
        {"negative matrix shape", ByteWriter().newObject(0, "matrixDynamic<float>").i32(-1).i32(-1).f32(0).bytes},
        {"matrix shape beyond the data",
         ByteWriter().newObject(0, "matrixDynamic<float>").i32(0x10000).i32(0x10000).f32(0).bytes},
        {"map with fewer values than keys",
         ByteWriter().newObject(0, "consolePersistMap<string:int32>").i32(2).str("a").str("b").i32(1).i32(7).bytes},
        {"objects nested too deep", Chain(archive::kMaxObjectDepth + 1)},
    };
    for (const Case& c : cases) {
        persistent* loaded = kittest::Load(Format::Binary, c.bytes);
        EXPECT_EQ(loaded, nullptr) << c.what;
        FreeLoaded(loaded);
    }
    persistent* deep = kittest::Load(Format::Binary, Chain(archive::kMaxObjectDepth - 1));
    EXPECT_NE(deep, nullptr);
    FreeLoaded(deep);
}

TEST_F(KitBadStream, BlockCountsThatDisagreeWithTheFieldGiveNull) {
    // A block header claiming three values for a single int field.
    Bytes bytes = ByteWriter().u8(1).i32(0).str("testWide").i32(-1).u8(1).i32(6).i32(3).bytes;
    testFlag::getR2();
    Bytes flag = ByteWriter().u8(1).i32(0).str("testFlag").i32(-1).u8(1).i32(8).i32(3).u8(1).u8(1).u8(1).bytes;
    persistent* loaded = kittest::Load(Format::Block, flag);
    EXPECT_EQ(loaded, nullptr);
    FreeLoaded(loaded);
    loaded = kittest::Load(Format::Block, bytes);
    EXPECT_EQ(loaded, nullptr);
    FreeLoaded(loaded);
}

TEST_F(KitBadStream, AFullBufferStopsTheWriterAtItsEnd) {
    consolePersistList<int32_t> list;
    list.items.assign(100, 7);
    std::vector<uint8_t> buffer(16 + 8, 0xEE);
    aptr<serialIPC> channel(kitNew<consoleMemorySerialIPC>(static_cast<void*>(buffer.data()), 16u));
    bool failed = false;
    {
        consoleBinaryArchive ar(channel, true);
        ar.persist("l", list);
        ar.close();
        failed = ar.failed();
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(static_cast<consoleMemorySerialIPC*>(channel.get())->getTransferred(), 16u);
    for (size_t i = 16; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE) << i;
}

}  // namespace
