#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BigTestSupport.h"
#include "ztbigfile/Big.h"
#include "ztcore/ZtHash.h"

namespace {

using zt::core::Big;
using namespace corvalo::tools::big;
using Bytes = std::vector<uint8_t>;

// A copy on the heap of exactly its size, so that a read past the end is caught by the sanitizer.
struct Image {
    explicit Image(const Bytes& b) : size(uint32_t(b.size())), data(new uint8_t[b.size() ? b.size() : 1]) {
        if (!b.empty()) std::memcpy(data.get(), b.data(), b.size());
        big.SetFile(data.get(), nullptr, size);
    }
    uint32_t size;
    std::unique_ptr<uint8_t[]> data;
    Big big;
};

void Put(Bytes& b, uint64_t v, int width) {
    for (int i = width; i-- > 0;) b.push_back(uint8_t(v >> (8 * i)));
}

void PutText(Bytes& b, const char* text) { b.insert(b.end(), text, text + std::strlen(text) + 1); }

// "BIG" + width, total length, count, header size; entries appended by the caller.
Bytes NamedHead(char width, uint32_t count) {
    Bytes b = {'B', 'I', 'G', uint8_t(width)};
    Put(b, 0, 4);
    Put(b, count, 4);
    Put(b, 0, 4);
    return b;
}

void SetHeaderSize(Bytes& b, uint32_t size) {
    for (int i = 0; i < 4; ++i) b[12 + i] = uint8_t(size >> (8 * (3 - i)));
}

TEST(BigHeader, NamedLookupIgnoresLetterCaseButNotSlashes) {
    Bytes b = NamedHead('F', 1);
    Put(b, 0x800, 4);
    Put(b, 0x1234, 4);
    PutText(b, "Data\\A.bin");
    SetHeaderSize(b, uint32_t(b.size()));
    Image image(b);
    EXPECT_EQ(image.big.Check(0x800 + 0x1234), Big::eCheck::kOk);
    EXPECT_EQ(image.big.GetType(), zt::core::BFTYPE_N);
    EXPECT_EQ(image.big.GetCount(), 1u);
    for (const char* name : {"data\\a.bin", "DATA\\A.BIN", "Data\\A.bin"}) {
        uint64_t offset = 1, size = 1;
        EXPECT_STREQ(image.big.LocateEntry(name, 0, &offset, &size, nullptr, nullptr), "Data\\A.bin") << name;
        EXPECT_EQ(offset, 0x800u);
        EXPECT_EQ(size, 0x1234u);
    }
    for (const char* name : {"data/a.bin", "data\\a.bi", "data\\a.bin2", ""}) {
        uint64_t offset = 1, size = 1;
        EXPECT_EQ(image.big.LocateEntry(name, 0, &offset, &size, nullptr, nullptr), nullptr) << name;
        EXPECT_EQ(offset, 0u);
        EXPECT_EQ(size, 0u);
    }
    EXPECT_EQ(image.big.Check(0x800 + 0x1233), Big::eCheck::kEntryPastArchive);
}

TEST(BigHeader, WidthCharacterSetsTheFieldWidths) {
    struct Case {
        char width;
        uint32_t offsetBytes, sizeBytes;
    };
    for (const Case c : {Case{'1', 1, 1}, Case{'3', 3, 3}, Case{'5', 5, 4}, Case{'8', 8, 4}, Case{'F', 4, 4}}) {
        Options o;
        o.width = c.width;
        o.alignment = 16;
        Archive a = *corvalo::tools::big::Build(o, std::vector<Member>{{"a", Bytes(7, 1)}, {"bb", Bytes(9, 2)}}, nullptr);
        Image image(a.header);
        // The second entry starts after the first one's fields and its name "a" with its zero.
        const uint32_t second = 16 + c.offsetBytes + c.sizeBytes + 2;
        ASSERT_GT(a.header.size(), second + c.offsetBytes + c.sizeBytes) << c.width;
        uint64_t rawOffset = 0, rawSize = 0;
        for (uint32_t i = 0; i < c.offsetBytes; ++i) rawOffset = rawOffset << 8 | a.header[second + i];
        for (uint32_t i = 0; i < c.sizeBytes; ++i) rawSize = rawSize << 8 | a.header[second + c.offsetBytes + i];
        EXPECT_EQ(rawSize, 9u) << c.width;
        EXPECT_STREQ(reinterpret_cast<const char*>(&a.header[second + c.offsetBytes + c.sizeBytes]), "bb");
        uint64_t offset, size;
        ASSERT_NE(image.big.LocateEntry("BB", 0, &offset, &size, nullptr, nullptr), nullptr) << c.width;
        EXPECT_EQ(offset, rawOffset);
        EXPECT_EQ(size, 9u);
        EXPECT_EQ(Bytes(a.bytes.begin() + std::ptrdiff_t(offset), a.bytes.begin() + std::ptrdiff_t(offset + 9)), Bytes(9, 2));
        EXPECT_EQ(image.big.Check(a.bytes.size()), Big::eCheck::kOk) << c.width;
    }
    Options narrow;
    narrow.width = '1';
    std::string error;
    EXPECT_FALSE(corvalo::tools::big::Build(narrow, std::vector<Member>{{"a", Bytes(300, 1)}}, &error)) << "a size over 255";
    EXPECT_FALSE(error.empty());
}

TEST(BigHeader, VersionSuffixIsNotAnEntry) {
    Bytes b = NamedHead('F', 1);
    Put(b, 32, 4);
    Put(b, 4, 4);
    PutText(b, "x");
    b.insert(b.end(), {'V', '1', '2', '3', 0xAA, 0xBB, 0xCC, 0xDD});
    SetHeaderSize(b, uint32_t(b.size()));
    Image image(b);
    uint32_t version = 0;
    EXPECT_EQ(image.big.GetDebugInfo(&version), 8u);
    EXPECT_EQ(version, 123u);
    EXPECT_EQ(image.big.Check(36), Big::eCheck::kOk) << "the suffix would be a broken entry if walked";
    EXPECT_NE(image.big.LocateEntry(nullptr, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(image.big.LocateEntry(nullptr, 1, nullptr, nullptr, nullptr, nullptr), nullptr);

    // Our writer keeps a last entry that ends like a tag from reading as one.
    Options o;
    Archive tricky = *corvalo::tools::big::Build(o, std::vector<Member>{{"xV123abc", Bytes(1, 0)}}, nullptr);
    Image plain(tricky.header);
    EXPECT_EQ(plain.big.GetDebugInfo(&version), 0u);
    EXPECT_NE(plain.big.LocateEntry("xV123abc", 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    o.version = 42;
    Image tagged(corvalo::tools::big::Build(o, std::vector<Member>{{"m", Bytes(1, 0)}}, nullptr)->header);
    EXPECT_EQ(tagged.big.GetDebugInfo(&version), 8u);
    EXPECT_EQ(version, 42u);
}

TEST(BigHeader, HashedEntriesMatchTheExactName) {
    Options o;
    o.kind = Kind::kHashed;
    Archive a = *corvalo::tools::big::Build(o, std::vector<Member>{{"data/b.bin", Bytes(5, 9)}, {"data/a.bin", Bytes(3, 7)}}, nullptr);
    Image image(a.header);
    EXPECT_EQ(image.big.Check(a.bytes.size()), Big::eCheck::kOk);
    uint64_t offset, size, stored;
    int32_t index = 0;
    ASSERT_TRUE(image.big.FindFileByHash(zt::GetDJB2HashBigEndian("data/a.bin", 5381), &offset, &size, &stored, &index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(stored, 3u);
    EXPECT_EQ(a.bytes[offset], 7);
    for (const char* other : {"DATA/A.BIN", "data\\a.bin"}) {
        index = 0;
        EXPECT_FALSE(image.big.FindFileByHash(zt::GetDJB2HashBigEndian(other, 5381), &offset, &size, &stored, &index));
        EXPECT_EQ(index, -1);
        EXPECT_EQ(size, 0u);
    }
    index = 1;
    EXPECT_FALSE(image.big.FindFileByHash(zt::GetDJB2HashBigEndian("data/b.bin", 5381), &offset, &size, &stored, &index))
        << "the scan starts at the given index";
    // The hash is h * 33 + byte from 5381.
    EXPECT_EQ(zt::GetDJB2HashBigEndian("ab", 5381), (5381u * 33 + 'a') * 33 + 'b');
}

TEST(BigHeader, IndexWalkUsesTheCursor) {
    Options o;
    o.kind = Kind::kCompact;
    std::vector<Member> members;
    for (int i = 0; i < 5; ++i) members.push_back({"m" + std::to_string(i), Bytes(size_t(i + 1), uint8_t(i))});
    Archive a = *corvalo::tools::big::Build(o, members, nullptr);
    Image image(a.header);
    ASSERT_EQ(image.big.Check(a.bytes.size()), Big::eCheck::kOk);
    EXPECT_EQ(image.big.GetCount(), 5u);
    const uint8_t* cursor = nullptr;
    int32_t at = 0;
    for (uint32_t i = 0; i < 5; ++i) {
        uint64_t offset, size;
        EXPECT_STREQ(image.big.LocateEntry(nullptr, i, &offset, &size, &cursor, &at), ("m" + std::to_string(i)).c_str());
        EXPECT_EQ(at, int32_t(i));
        EXPECT_EQ(size, i + 1);
    }
    // A cursor past the wanted index is not used.
    EXPECT_STREQ(image.big.LocateEntry(nullptr, 1, nullptr, nullptr, &cursor, &at), "m1");
    char name[8];
    EXPECT_STREQ(image.big.GetName(3, name, sizeof name), "m3");
    EXPECT_EQ(image.big.GetName(5, name, sizeof name), nullptr);
    EXPECT_STREQ(name, "");
    char tiny[2];
    EXPECT_EQ(image.big.GetName(3, tiny, sizeof tiny), nullptr) << "a name that does not fit is not cut";
}

// Every broken header is refused by Check, and no lookup on it reads outside the image.
TEST(BigHeader, BrokenHeadersAreRefused) {
    auto named = [](char width, uint32_t count, std::initializer_list<uint8_t> entries, int64_t headerSize = -1) {
        Bytes b = NamedHead(width, count);
        b.insert(b.end(), entries);
        SetHeaderSize(b, headerSize < 0 ? uint32_t(b.size()) : uint32_t(headerSize));
        return b;
    };
    auto hashed = [](uint32_t count, uint32_t headerSize, size_t entryBytes, uint32_t offset) {
        Bytes b = {'V', 'i', 'v', '4'};
        Put(b, 0, 4);
        Put(b, count, 4);
        Put(b, headerSize, 4);
        for (size_t i = 0; i < entryBytes / 16; ++i) {
            Put(b, offset, 4);
            Put(b, 8, 4);
            Put(b, 0, 4);
            Put(b, 0x1234, 4);
        }
        return b;
    };
    struct Case {
        const char* what;
        Bytes image;
        Big::eCheck expected;
    };
    const Case cases[] = {
        {"empty", {}, Big::eCheck::kUnknownKind},
        {"bad signature", {'B', 'I', 'H', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16}, Big::eCheck::kUnknownKind},
        {"width 9", named('9', 0, {}), Big::eCheck::kUnknownKind},
        {"width 0", named('0', 0, {}), Big::eCheck::kUnknownKind},
        {"width f", named('f', 0, {}), Big::eCheck::kUnknownKind},
        {"hashed misspelt", {'V', 'i', 'v', '5', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16}, Big::eCheck::kUnknownKind},
        {"compact misspelt", {0xC0, 0xFC, 0, 2, 0, 0}, Big::eCheck::kUnknownKind},
        {"named cut short", {'B', 'I', 'G', 'F', 0, 0, 0}, Big::eCheck::kHeaderPastImage},
        {"header size below the fixed fields", named('F', 0, {}, 12), Big::eCheck::kHeaderTooSmall},
        {"header size past the image", named('F', 0, {}, 4096), Big::eCheck::kHeaderPastImage},
        {"entry fields past the header", named('F', 1, {0, 0, 0, 1, 0}), Big::eCheck::kEntryPastHeader},
        {"name without terminator", named('F', 1, {0, 0, 0, 1, 0, 0, 0, 1, 'a', 'b'}), Big::eCheck::kEntryPastHeader},
        {"count larger than the entries", named('F', 3, {0, 0, 0, 1, 0, 0, 0, 1, 'a', 0}), Big::eCheck::kCountTooLarge},
        {"count of 0 before an entry", named('F', 0, {0, 0, 0, 1, 0, 0, 0, 1, 'a', 0}), Big::eCheck::kCountTooSmall},
        {"count below the entries", named('F', 1, {0, 0, 0, 1, 0, 0, 0, 1, 'a', 0, 0, 0, 0, 1, 0, 0, 0, 1, 'b', 0}),
         Big::eCheck::kCountTooSmall},
        {"compact count below the entries", {0xC0, 0xFB, 0, 10, 0, 0, 0, 0, 1, 0, 0, 1, 'a', 0}, Big::eCheck::kCountTooSmall},
        {"entry past the archive", named('F', 1, {0, 0, 0x10, 0, 0, 0, 0, 1, 'a', 0}), Big::eCheck::kEntryPastArchive},
        {"entry size wraps", named('8', 1, {0, 0, 0, 0, 0, 0, 0, 0x20, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}), Big::eCheck::kEntryPastArchive},
        {"compact size field below 6", {0xC0, 0xFB, 0, 0}, Big::eCheck::kHeaderPastImage},
        {"compact header size 5", {0xC0, 0xFB, 0, 1, 0, 0}, Big::eCheck::kHeaderTooSmall},
        {"compact count too large", {0xC0, 0xFB, 0, 10, 0, 2, 0, 0, 1, 0, 0, 1, 'a', 0}, Big::eCheck::kCountTooLarge},
        {"compact name unterminated", {0xC0, 0xFB, 0, 10, 0, 1, 0, 0, 1, 0, 0, 1, 'a', 'b'}, Big::eCheck::kEntryPastHeader},
        {"hashed count does not fit", hashed(2, 32, 16, 16), Big::eCheck::kCountTooLarge},
        {"hashed count wraps 32 bits", hashed(0x10000000, 32, 16, 16), Big::eCheck::kCountTooLarge},
        {"hashed entry past the archive", hashed(1, 32, 16, 0x7FFF), Big::eCheck::kEntryPastArchive},
    };
    for (const Case& c : cases) {
        Image image(c.image);
        EXPECT_EQ(image.big.Check(64), c.expected) << c.what;
        // None of these may read outside the image.
        uint64_t offset, size, stored;
        int32_t index = 0;
        char name[16];
        uint32_t version;
        image.big.GetCount();
        image.big.LocateEntry("a", 0, &offset, &size, nullptr, nullptr);
        for (uint32_t i = 0; i < 4; ++i) image.big.GetName(i, name, sizeof name);
        image.big.FindFileByHash(0x1234, &offset, &size, &stored, &index);
        image.big.GetDebugInfo(&version);
    }
    // Zero bytes after the counted entries are padding, however many, and hold no entries.
    for (size_t zeros : {3, 24}) {
        Bytes entries = {0, 0, 0, 1, 0, 0, 0, 1, 'a', 0};
        entries.insert(entries.end(), zeros, 0);
        Bytes b = NamedHead('F', 1);
        b.insert(b.end(), entries.begin(), entries.end());
        SetHeaderSize(b, uint32_t(b.size()));
        Image padded(b);
        EXPECT_EQ(padded.big.Check(64), Big::eCheck::kOk) << zeros;
        char name[16];
        EXPECT_NE(padded.big.GetName(0, name, sizeof name), nullptr) << zeros;
        EXPECT_EQ(padded.big.GetName(1, name, sizeof name), nullptr) << zeros;
    }
}

}  // namespace
