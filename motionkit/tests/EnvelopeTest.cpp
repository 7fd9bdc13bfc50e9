// The checksummed envelope of classifier files: the checksum, the header checks and their
// messages, the version rules with their once-per-name warning, and the bytes the kit writes.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "motionkit/checksumSerializer.h"
#include "motionkit/lmInterface.h"
#include "motionkit/lmSerial.h"
#include "motionkit/motion.h"
#include "motionkit/tests/LmcSupport.h"
#include "tools/lmc/LmcBytes.h"
#include "tools/lmc/LmcWriter.h"

namespace {

using namespace RuRode;
using corvalo::tools::lmc::LmcBytes;
using corvalo::tools::lmc::PatchHeader;
using corvalo::tools::lmc::WriteLmc;
using Bytes = std::vector<uint8_t>;

class LmcEnvelope : public kittest::LmcTest {
protected:
    persistent* Load(const Bytes& file, const char* objectName, uint32_t minimum) {
        lm::serial reader;
        reader.setObjectName(objectName);
        return reader.unserialize(file.data(), int32_t(file.size()), minimum);
    }
    // A plain motion file of one revision, laid out byte by byte.
    static Bytes MotionFile(uint32_t revision) {
        LmcBytes bytes(revision);
        bytes.envelope().motion(kittest::MotionDescWith(6, "ollie"));
        return bytes.Finish();
    }
    static void SetInt32(Bytes& file, size_t at, int32_t value) {
        for (int i = 0; i < 4; ++i) file[at + size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
    }
};

TEST(LmcChecksum, KnownSums) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t sum;
    } cases[] = {
        {{'a', 'b', 'c'}, 1473},
        {{0xFF}, 4294967295u},
        {{0x00, 0x01, 0xFF}, 2},  // sums to 0, raised to 2
        {{0x01, 0x02, 0x03}, 33},
        {{}, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ikChecksum(reinterpret_cast<const int8_t*>(c.bytes.data()), uint32_t(c.bytes.size())), c.sum);
        EXPECT_EQ(corvalo::tools::lmc::Checksum(c.bytes.data(), c.bytes.size()), c.sum);
    }
}

TEST_F(LmcEnvelope, RefusalsAndTheirMessages) {
    const Bytes good = MotionFile(45639);
    const int32_t size = int32_t(good.size());
    struct Row {
        const char* what;
        std::function<Bytes()> make;
        const char* objectName;
        uint32_t minimum;
        bool loads;
        std::string message;
    };
    const std::string name = "lmClassifier";
    Row rows[] = {
        {"seven bytes", [&] { return Bytes(good.begin(), good.begin() + 7); }, "lmClassifier", 36696, false, ""},
        {"serialSize equal to the buffer", [&] { return good; }, "lmClassifier", 36696, true, ""},
        {"serialSize one more than the buffer",
         [&] {
             Bytes b = good;
             SetInt32(b, 0, size + 1);
             return b;
         },
         "lmClassifier", 36696, false,
         "Error loading lmClassifier. Buffer size mismatch. Buffer size=" + std::to_string(size) +
             ", but expected size=" + std::to_string(size + 1) + ".\n"},
        {"serialSize -1",
         [&] {
             Bytes b = good;
             SetInt32(b, 0, -1);
             return b;
         },
         nullptr, 36696, false, "Error loading buffer. Buffer header reported expected data size = -1 bytes.\n"},
        {"eight bytes, serialSize 8, checksum 2", [] { return Bytes{8, 0, 0, 0, 2, 0, 0, 0}; }, "lmClassifier", 36696,
         false, ""},
        {"a whole file behind serialSize 8",
         [&] {
             Bytes b = good;
             SetInt32(b, 0, 8);
             SetInt32(b, 4, 2);
             return b;
         },
         "lmClassifier", 36696, false, ""},
        {"a bad checksum",
         [&] {
             Bytes b = good;
             b[20] ^= 0x40;
             return b;
         },
         "lmClassifier", 36696, false, "Data load error. Buffer data is corrupted (invalid checksum).\n"},
        {"revision 36695 at minimum 36696", [] { return MotionFile(36695); }, "lmClassifier", 36696, false,
         "RidaZezi runtime library version is: r45639 but the lmClassifier object being loaded is version: r36695.\n"
         "This warning won't be repeated.\n"
         "Unserialize failed due to version incompatability.\n"},
        {"revision 36695 at minimum 0", [] { return MotionFile(36695); }, nullptr, 0, true,
         "RidaZezi runtime library version is: r45639 but the object being loaded is version: r36695.\n"
         "This warning won't be repeated.\n"},
        {"revision 36696 at minimum 36696", [] { return MotionFile(36696); }, "lmClassifier", 36696, true,
         "RidaZezi runtime library version is: r45639 but the lmClassifier object being loaded is version: r36696.\n"
         "This warning won't be repeated.\n"},
        {"an unknown type name",
         [] {
             LmcBytes b;
             b.envelope().newObject("noSuchMotion").i32(0);
             return b.Finish();
         },
         "lmClassifier", 36696, false,
         "Unknown type 'noSuchMotion' in typeManager::getTypeTraits.\nAn IMPLEMENT_PERSISTENCE() may be missing, or "
         "the application's\nmain() procedure may need an IK_USING_PERSISTENT() macro."},
        {"a null root",
         [] {
             LmcBytes b;
             b.envelope().null();
             return b.Finish();
         },
         "lmClassifier", 36696, false, ""},
        {"the root record cut short",
         [&] {
             Bytes b(good.begin(), good.end() - 3);
             PatchHeader(b);
             return b;
         },
         "lmClassifier", 36696, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row is a fresh run: the warned names go when the kit closes.
        lmClose();
        lmOpenMemoryCallback(&kittest::CountingAlloc, &kittest::CountingFree);
        sunk.clear();
        Bytes file = row.make();
        persistent* root = Load(file, row.objectName, row.minimum);
        EXPECT_EQ(root != nullptr, row.loads);
        if (root) { EXPECT_TRUE(root->_r1_()->isKindOf(lm::motion::getR2())); }
        kitDelete(root);
        EXPECT_EQ(sunk, row.message);
    }
}

TEST_F(LmcEnvelope, AnOlderRevisionWarnsOncePerNameUntilTheKitCloses) {
    Bytes file = MotionFile(40000);
    const std::string warning =
        "RidaZezi runtime library version is: r45639 but the lmClassifier object being loaded is version: r40000.\n"
        "This warning won't be repeated.\n";
    for (int load = 0; load < 2; ++load) {
        persistent* root = Load(file, "lmClassifier", 36696);
        EXPECT_NE(root, nullptr);
        kitDelete(root);
    }
    EXPECT_EQ(sunk, warning);
    // Another name is warned about on its own; the current revision never is.
    sunk.clear();
    kitDelete(Load(file, "lmMotion", 36696));
    kitDelete(Load(MotionFile(45639), "other", 36696));
    EXPECT_NE(sunk.find("lmMotion object"), std::string::npos);
    EXPECT_EQ(sunk.find("other"), std::string::npos);
    lmClose();
    lmOpenMemoryCallback(&kittest::CountingAlloc, &kittest::CountingFree);
    sunk.clear();
    kitDelete(Load(file, "lmClassifier", 36696));
    EXPECT_EQ(sunk, warning);
}

TEST_F(LmcEnvelope, TrailingBytesAreNeitherParsedNorChecksummed) {
    Bytes file = MotionFile(45639);
    Bytes longer = file;
    for (uint8_t b : {0x5Au, 0x01u, 0xFFu, 0x80u}) longer.push_back(b);
    auto* plain = static_cast<lm::motion*>(Load(file, nullptr, 0));
    auto* trailed = static_cast<lm::motion*>(Load(longer, nullptr, 0));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(trailed, nullptr);
    EXPECT_EQ(WriteLmc(plain), WriteLmc(trailed));
    kitDelete(plain);
    kitDelete(trailed);
    EXPECT_EQ(sunk, "");

    // A file whose objects need more than serialSize holds is refused even when the buffer has
    // the bytes: only checksummed data is parsed.
    Bytes shortened = file;
    int32_t cut = int32_t(file.size()) - 4;
    SetInt32(shortened, 0, cut);
    SetInt32(shortened, 4, int32_t(ikChecksum(reinterpret_cast<const int8_t*>(shortened.data()) + 8, uint32_t(cut - 8))));
    EXPECT_EQ(Load(shortened, nullptr, 0), nullptr);
}

TEST_F(LmcEnvelope, TheKitWritesItsRevisionAndReadableHeaderFirst) {
    lm::motion m("kick", 2);
    Bytes file = WriteLmc(&m);
    ASSERT_GT(file.size(), 33u);
    const uint8_t expected[] = {0x47, 0xB2, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x0E, 0x00};
    EXPECT_EQ(Bytes(file.begin() + 8, file.begin() + 19), Bytes(std::begin(expected), std::end(expected)));
    EXPECT_EQ(std::string(file.begin() + 19, file.begin() + 33), "readableHeader");
    uint32_t size = uint32_t(file[0]) | uint32_t(file[1]) << 8 | uint32_t(file[2]) << 16 | uint32_t(file[3]) << 24;
    EXPECT_EQ(size, file.size());

    // The three header texts, then the root: new object, index 1, its type name.
    size_t at = 33;
    for (const char* text : {lm::readableHeader::copyrightBanner(), "", lm::readableHeader::versionBanner()}) {
        size_t length = size_t(file[at]) | size_t(file[at + 1]) << 8;
        ASSERT_EQ(length, std::strlen(text));
        EXPECT_EQ(std::string(file.begin() + long(at) + 2, file.begin() + long(at + 2 + length)), text);
        at += 2 + length;
    }
    const uint8_t root[] = {0x01, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 'm', 'o', 't', 'i', 'o', 'n'};
    EXPECT_EQ(Bytes(file.begin() + long(at), file.begin() + long(at + sizeof root)), Bytes(std::begin(root), std::end(root)));
}

TEST_F(LmcEnvelope, TwoPointersToOneObjectAreOneRecordAndOneReference) {
    auto* node = kitNew<kittest::testNode>();
    node->child = kitNew<kittest::testNode>();
    node->child->value = 7;
    node->link = node->child;
    Bytes file = WriteLmc(node);
    kitDelete(node);
    ASSERT_FALSE(file.empty());
    // The child is object 2 (header 0, root 1): one new record, then a reference to id 2.
    LmcBytes layout;
    layout.envelope(lm::readableHeader::copyrightBanner(), "", lm::readableHeader::versionBanner());
    layout.newObject("testNode").i32(0).newObject("testNode").i32(7);
    size_t childEnd = layout.bytes.size();
    ASSERT_GT(file.size(), childEnd + 36);
    EXPECT_TRUE(std::equal(layout.bytes.begin() + 8, layout.bytes.end(), file.begin() + 8));
    // The child's own three empty pointers, then the root's link: a reference to id 2.
    size_t link = childEnd + 3 * 9;
    EXPECT_EQ(file[link], 0);
    int32_t id = int32_t(uint32_t(file[link + 5]) | uint32_t(file[link + 6]) << 8 | uint32_t(file[link + 7]) << 16 |
                         uint32_t(file[link + 8]) << 24);
    EXPECT_EQ(id, 2);
    auto* back = static_cast<kittest::testNode*>(Load(file, nullptr, 0));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->child, nullptr);
    EXPECT_EQ(back->child->link, nullptr);
    EXPECT_EQ(back->link, back->child);
    EXPECT_EQ(back->child->value, 7);
    kitDelete(back);
}

}  // namespace
