#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BigTestSupport.h"
#include "tests/support/TestPlatform.h"
#include "tools/coilpack/CoilpackWriter.h"
#include "ztbigfile/BigHandler.h"
#include "ztfilesystem/AsyncOp.h"
#include "ztfilesystem/FileSystem.h"

namespace {

using namespace zt::core::filesys;
using zt::core::Big;
using zt::core::BigHandler;
namespace bw = corvalo::tools::big;
using bw::Archive;
using bw::Kind;
using bw::Member;
using BigOptions = bw::Options;
using bigtest::Handler;
using bigtest::Memory;
using Bytes = std::vector<uint8_t>;

constexpr const char* kZBufTag = "zt::core::BigHandler::temp Z buf";

// Half of every 16 bytes repeats the other half: compresses to somewhat more than half.
Bytes Mixed(size_t n) {
    Bytes random = bigtest::Pattern(n / 2 + 8, 77);
    Bytes out;
    for (size_t i = 0; out.size() < n; i += 8) {
        out.insert(out.end(), random.begin() + std::ptrdiff_t(i), random.begin() + std::ptrdiff_t(i + 8));
        out.insert(out.end(), random.begin() + std::ptrdiff_t(i), random.begin() + std::ptrdiff_t(i + 8));
    }
    out.resize(n);
    return out;
}

struct Contents {
    Bytes x = bigtest::Pattern(5000, 1);
    Bytes text = bigtest::Text(200000);
    Bytes tiny = {'a', 'b', 'c'};
    Bytes mixed = Mixed(200000);
    Bytes x2 = bigtest::Pattern(6000, 2);
    Bytes text2 = bigtest::Text(150000);
    Bytes first = bigtest::Pattern(100, 3);
    Bytes inplace;
    Bytes trunc = bigtest::Text(100000);
    Bytes truncStream;
};

// Every archive fixture is written before the disc comes up.
const Contents& Disc() {
    static const Contents* contents = [] {
        auto* c = new Contents;
        using corvalo::test::WriteDiscFile;
        auto write = [](const char* path, const Bytes& b) { WriteDiscFile(std::string("bigdisc/") + path, b); };
        BigOptions named;
        named.compress = true;
        write("one.big", bigtest::Build(named, {{"x.bin", c->x}, {"data/Text.bin", c->text}, {"tiny.bin", c->tiny}, {"mixed.bin", c->mixed}}));
        BigOptions hashed = named;
        hashed.kind = Kind::kHashed;
        write("two.big", bigtest::Build(hashed, {{"x.bin", c->x2}, {"h/text.bin", c->text2}}));
        write("first.big", bigtest::Build(BigOptions{}, {{"x.bin", c->first}}));
        BigOptions compact;
        compact.kind = Kind::kCompact;
        write("cmp.big", bigtest::Build(compact, {{"five/one.bin", Bytes(11, 1)},
                                                  {"five/two.bin", Bytes(22, 2)},
                                                  {"five/three.txt", Bytes(33, 3)},
                                                  {"four.bin", Bytes(44, 4)},
                                                  {"five\\sub\\deep.bin", Bytes(55, 5)}}));
        // The side header lists b.bin where the archive's own header lists a.bin.
        Archive a = *bw::Build(BigOptions{}, std::vector<Member>{{"a.bin", bigtest::Pattern(64, 4)}}, nullptr);
        Archive b = *bw::Build(BigOptions{}, std::vector<Member>{{"b.bin", bigtest::Pattern(64, 5)}}, nullptr);
        write("side.big", a.bytes);
        write("side.bh", b.header);
        write("noside.big", a.bytes);
        write("side.d/archive", a.bytes);  // side.bh beside its folder is not its side header
        BigOptions plainHashed;
        plainHashed.kind = Kind::kHashed;
        Archive p = *bw::Build(plainHashed, std::vector<Member>{{"p.bin", bigtest::Pattern(64, 6)}}, nullptr);
        Archive q = *bw::Build(plainHashed, std::vector<Member>{{"q.bin", bigtest::Pattern(64, 7)}}, nullptr);
        write("hs.big", p.bytes);
        write("hs.bh", q.header);
        write("orphan.bh", b.header);
        BigOptions whole = named;
        whole.alignment = 0x8000;
        write("whole.big", bigtest::Build(whole, {{"w.bin", c->text}}));
        // Output would overtake the input: a compressible start, an incompressible end.
        c->inplace = Bytes(60000, 0);
        Bytes tail = bigtest::Pattern(60000, 6);
        c->inplace.insert(c->inplace.end(), tail.begin(), tail.end());
        write("inplace.big", bigtest::Build(named, {{"ip.bin", c->inplace}}));
        // A stream cut in half, stored as it is: the header still says it is compressed.
        Bytes stream = corvalo::tools::coilpack::Compress(c->trunc, 9);
        c->truncStream.assign(stream.begin(), stream.begin() + std::ptrdiff_t(stream.size() / 2));
        write("trunc.big", bigtest::Build(BigOptions{}, {{"t.bin", c->truncStream}}));

        // Broken archives.
        write("bad/sig.big", Bytes{'B', 'I', 'X', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 1, 2});
        write("bad/short.big", Bytes{'B', 'I', 'G', 'F', 0});
        write("bad/empty.big", Bytes{});
        Bytes count = bigtest::Build(BigOptions{}, {{"x.bin", Bytes(8, 1)}});
        count[11] = 2;
        write("bad/count.big", count);
        Bytes past = bigtest::Build(BigOptions{}, {{"x.bin", Bytes(100, 1)}});
        past.resize(past.size() - 1);
        write("bad/past.big", past);
        Bytes hsize = bigtest::Build(BigOptions{}, {{"x.bin", Bytes(8, 1)}});
        hsize[12] = 0x7F;
        write("bad/hsize.big", hsize);
        Bytes unterminated = bigtest::Build(BigOptions{}, {{"x.bin", Bytes(8, 1)}});
        unterminated[15] = uint8_t(unterminated[15] - 1);  // the header ends before the name's zero
        write("bad/unterminated.big", unterminated);
        Bytes hashCount = bigtest::Build(hashed, {{"x.bin", Bytes(8, 1)}});
        hashCount[8] = 0x10;
        write("bad/hashcount.big", hashCount);
        Handler();
        return c;
    }();
    return *contents;
}

// Mounted for one scope.
struct Mount {
    Mount(const char* path, uint32_t flags = 0) : archive(Handler().AddArchiveFromFile(path, flags)) {}
    ~Mount() { Handler().RemoveArchive(archive); }
    BigHandler::BigFileStruct* archive;
};

class BigArchives : public ::testing::Test {
protected:
    void SetUp() override {
        Disc();
        mLive = Memory().LiveCount();
    }
    void TearDown() override { EXPECT_EQ(Memory().LiveCount(), mLive) << "everything given back"; }
    size_t mLive = 0;
};

Handle* OpenMember(const char* path, uint32_t mode = 0) {
    AsyncOp op;
    op.Open(path, mode);
    return op.GetResultHandle();
}

void CloseMember(Handle* h) {
    AsyncOp op;
    op.Close(h);
    op.GetStatus(Qe::Thread::kTimeoutNone);
}

Bytes ReadAt(Handle* h, uint64_t position, uint64_t size) {
    Bytes out(size, 0xEE);
    AsyncOp op;
    op.Read(h, out.data(), position, size);
    out.resize(op.GetResultSize());
    return out;
}

TEST_F(BigArchives, BrokenArchivesDoNotMount) {
    struct Case {
        const char* path;
        Big::eCheck why;
    };
    const Case cases[] = {
        {"dvd:bad/sig.big", Big::eCheck::kUnknownKind},        {"dvd:bad/short.big", Big::eCheck::kUnknownKind},
        {"dvd:bad/empty.big", Big::eCheck::kUnknownKind},      {"dvd:bad/count.big", Big::eCheck::kCountTooLarge},
        {"dvd:bad/past.big", Big::eCheck::kEntryPastArchive},  {"dvd:bad/hsize.big", Big::eCheck::kHeaderPastImage},
        {"dvd:bad/unterminated.big", Big::eCheck::kEntryPastHeader},
        {"dvd:bad/hashcount.big", Big::eCheck::kCountTooLarge}, {"dvd:missing.big", Big::eCheck::kOk},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Handler().AddArchiveFromFile(c.path, 0), nullptr) << c.path;
        EXPECT_EQ(Handler().LastMountCheck(), c.why) << c.path;
        EXPECT_EQ(Memory().LiveCount(), mLive) << c.path;
    }
    EXPECT_EQ(Handler().Archives().nNodes, 0u);
}

TEST_F(BigArchives, MountKeepsHeaderNameAndRecord) {
    size_t mark = Memory().Mark();
    Mount one("dvd:one.big");
    ASSERT_NE(one.archive, nullptr);
    EXPECT_EQ(one.archive->headerformat, zt::core::BFTYPE_N);
    EXPECT_STREQ(one.archive->name, "dvd:one.big");
    EXPECT_EQ(one.archive->mBig.GetCount(), 4u);
    bool header = false, record = false;
    for (const auto& b : Memory().AllocatedSince(mark)) {
        if (b.name == "zt::core::BigHandler::AddArchiveFromFile (dvd:one.big)" && b.align == 4) header = true;
        if (b.name == "BigFileHandler") record = b.flags == Qe::Allocator::MEM_PERM;
    }
    EXPECT_TRUE(header);
    EXPECT_TRUE(record);
    EXPECT_EQ(Memory().LiveCount(), mLive + 3) << "header, name and record";
}

TEST_F(BigArchives, MembersReadThroughTheFileSystem) {
    const Contents& c = Disc();
    Mount one("dvd:one.big");
    Mount two("dvd:two.big");
    ASSERT_NE(one.archive, nullptr);
    ASSERT_NE(two.archive, nullptr);
    struct Case {
        const char* path;
        const Bytes* bytes;
    };
    const Case cases[] = {
        {"big:one.big|x.bin", &c.x},        {"big:one.big|DATA/TEXT.BIN", &c.text}, {"big:tiny.bin", &c.tiny},
        {"big:two.big|x.bin", &c.x2},       {"big:two.big|h/text.bin", &c.text2},   {"big:/mixed.bin", &c.mixed},
        {"data/Text.bin", &c.text},          {"h/text.bin", &c.text2},
    };
    for (const Case& k : cases) {
        Handle* h = OpenMember(k.path);
        ASSERT_NE(h, nullptr) << k.path;
        EXPECT_EQ(GetSize(h), k.bytes->size()) << k.path;
        EXPECT_EQ(h->mDevice, Device::GetInstance("dvd:")) << "reads run on the disc's thread";
        EXPECT_TRUE(ReadAt(h, 0, k.bytes->size() + 100) == *k.bytes) << k.path;
        // Streamed in odd pieces, in order.
        Bytes pieces;
        for (uint64_t at = 0; at < k.bytes->size(); at += 7777) {
            Bytes piece = ReadAt(h, at, 7777);
            ASSERT_FALSE(piece.empty()) << k.path << " at " << at;
            pieces.insert(pieces.end(), piece.begin(), piece.end());
        }
        EXPECT_TRUE(pieces == *k.bytes) << k.path;
        // Back to the start: a compressed member starts again.
        EXPECT_TRUE(ReadAt(h, 0, 300) == Bytes(k.bytes->begin(), k.bytes->begin() + std::min<ptrdiff_t>(300, ptrdiff_t(k.bytes->size()))));
        CloseMember(h);
    }
    for (const char* missing : {"big:one.big|h/text.bin", "big:two.big|H/TEXT.BIN", "big:two.big|h\\text.bin",
                                "big:ONE.BIG|x.bin", "big:nope.big|x.bin", "big:one.big|data\\Text.bin", "big:"}) {
        EXPECT_EQ(OpenMember(missing), nullptr) << missing;
    }
}

TEST_F(BigArchives, SearchOrderAndArchiveNames) {
    const Contents& c = Disc();
    Mount one("dvd:one.big");
    {
        Mount first("dvd:first.big", BigHandler::kFlagSearchFirst);
        ASSERT_NE(first.archive, nullptr);
        EXPECT_EQ(Handler().Archives().head, first.archive);
        EXPECT_EQ(Handler().Archives().tail, one.archive);
        Handle* h = OpenMember("big:x.bin");
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(ReadAt(h, 0, 1000) == c.first) << "the archive mounted first in order wins";
        CloseMember(h);
        h = OpenMember("big:one.big|x.bin");
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GetSize(h), c.x.size());
        CloseMember(h);
    }
    Handle* h = OpenMember("big:x.bin");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetSize(h), c.x.size());
    CloseMember(h);

    // Two archives of one name: a miss in the first named one ends a search that names it.
    Mount fromSide("dvd:side.big", BigHandler::kFlagSideHeader);
    Mount fromSelf("dvd:side.big", 0);
    ASSERT_NE(fromSide.archive, nullptr);
    ASSERT_NE(fromSelf.archive, nullptr);
    EXPECT_EQ(OpenMember("big:side.big|a.bin"), nullptr);
    h = OpenMember("big:a.bin");
    EXPECT_NE(h, nullptr) << "without a name every archive is searched";
    CloseMember(h);

    // A miss in a hashed archive of that name goes on to the next one.
    Mount hashedSide("dvd:hs.big", BigHandler::kFlagSideHeader);
    Mount hashedSelf("dvd:hs.big", 0);
    h = OpenMember("big:hs.big|p.bin");
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(ReadAt(h, 0, 64) == bigtest::Pattern(64, 6));
    CloseMember(h);
}

TEST_F(BigArchives, SideHeaders) {
    {
        Mount side("dvd:side.big", BigHandler::kFlagSideHeader);
        ASSERT_NE(side.archive, nullptr);
        Handle* h = OpenMember("big:side.big|b.bin");
        ASSERT_NE(h, nullptr) << "the header came from side.bh";
        EXPECT_TRUE(ReadAt(h, 0, 64) == bigtest::Pattern(64, 4)) << "the bytes come from the archive";
        CloseMember(h);
        EXPECT_EQ(OpenMember("big:side.big|a.bin"), nullptr);
    }
    {
        Mount self("dvd:noside.big", BigHandler::kFlagSideHeader);
        ASSERT_NE(self.archive, nullptr) << "no .bh: the archive's own header";
        Handle* h = OpenMember("big:noside.big|a.bin");
        EXPECT_NE(h, nullptr);
        CloseMember(h);
    }
    {
        Mount plain("dvd:side.d/archive", BigHandler::kFlagSideHeader);
        ASSERT_NE(plain.archive, nullptr);
        Handle* h = OpenMember("big:side.d/archive|a.bin");
        EXPECT_NE(h, nullptr) << "a file name without an extension has no side header";
        CloseMember(h);
    }
    EXPECT_EQ(Handler().AddArchiveFromFile("dvd:orphan.big", BigHandler::kFlagSideHeader), nullptr)
        << "a side header without its archive";
}

TEST_F(BigArchives, WholeMemberReadsDecodeInPlace) {
    const Contents& c = Disc();
    Mount whole("dvd:whole.big");
    size_t mark = Memory().Mark();
    Handle* h = OpenMember("big:whole.big|w.bin", BigHandler::kOpenWholeMember);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetLocation(h), 0x8000u);
    EXPECT_TRUE(ReadAt(h, 0, c.text.size() + 64) == c.text);
    for (const auto& b : Memory().AllocatedSince(mark)) EXPECT_NE(b.name, kZBufTag) << "no input buffer";
    CloseMember(h);
}

// Driver calls as the asynchronous reads make them, with the archive file's reads counted.
class CountingParent : public DeviceDriver {
public:
    explicit CountingParent(Handle* archive) : inner(archive->mDriver), file(archive->mDevFileHandle) {}
    void* Open(const char*, uint32_t, Handle**) override { return nullptr; }
    void Close(void*) override {}
    uint32_t Read(void* f, void* dest, uint32_t size, DeviceDriver*, void*) override {
        reads.push_back(size);
        return inner->Read(f, dest, size, nullptr, nullptr);
    }
    uint64_t Seek(void* f, uint64_t position, int32_t origin, DeviceDriver*, void*) override {
        return inner->Seek(f, position, origin, nullptr, nullptr);
    }
    uint64_t GetSize(void* f) override { return inner->GetSize(f); }
    DeviceDriver* inner;
    void* file;
    std::vector<uint32_t> reads;
};

struct DirectMember {
    DirectMember(const char* path, uint32_t mode) {
        Handle* archive = nullptr;
        member = static_cast<BigHandler::MemberFileStruct*>(Handler().Open(path, mode, &archive));
        if (archive) parent = new CountingParent(archive);
    }
    ~DirectMember() {
        Handler().Close(member);
        delete parent;
    }
    uint32_t Read(uint64_t position, uint8_t* dest, uint32_t size) {
        Handler().Seek(member, position, 0, parent, parent->file);
        return Handler().Read(member, dest, size, parent, parent->file);
    }
    size_t ZBufSize() {
        for (const auto& b : Memory().Live())
            if (b.name == kZBufTag) return b.size;
        return 0;
    }
    BigHandler::MemberFileStruct* member = nullptr;
    CountingParent* parent = nullptr;
};

TEST_F(BigArchives, StreamedReadsTakeInputInPieces) {
    const Contents& c = Disc();
    Mount one("dvd:one.big");
    {
        DirectMember m("one.big|mixed.bin", 0);
        ASSERT_NE(m.member, nullptr);
        const uint64_t zLength = m.member->zLength;
        ASSERT_GT(zLength, 3u * 0x8000) << "the fixture must span several pieces";
        ASSERT_EQ(m.member->length, c.mixed.size());
        Bytes out(c.mixed.size());
        EXPECT_EQ(m.Read(0, out.data(), uint32_t(out.size())), out.size());
        EXPECT_TRUE(out == c.mixed);
        EXPECT_EQ(m.ZBufSize(), (zLength + 0x7FF) & ~uint64_t(0x7FF)) << "a whole-member read: one buffer for everything";
        EXPECT_EQ(m.parent->reads, std::vector<uint32_t>{uint32_t(zLength)});
        EXPECT_EQ(m.Read(c.mixed.size(), out.data(), 100), 0u) << "nothing past the end";

        // From the start again, in small reads: 32 KiB input pieces.
        m.parent->reads.clear();
        Bytes pieces;
        uint8_t buffer[5000];
        for (uint64_t at = 0;;) {
            uint32_t n = m.Read(at, buffer, sizeof buffer);
            if (n == 0) break;
            pieces.insert(pieces.end(), buffer, buffer + n);
            at += n;
        }
        EXPECT_TRUE(pieces == c.mixed);
        EXPECT_EQ(m.ZBufSize(), 0x8000u);
        ASSERT_GT(m.parent->reads.size(), 3u);
        for (size_t i = 0; i + 1 < m.parent->reads.size(); ++i) EXPECT_EQ(m.parent->reads[i], 0x8000u) << i;
        EXPECT_EQ(m.parent->reads.back(), zLength % 0x8000);

        // A whole read after small ones keeps the 32 KiB buffer.
        m.parent->reads.clear();
        m.Read(0, buffer, 10);
        m.Read(10, out.data(), uint32_t(out.size()));
        EXPECT_EQ(m.ZBufSize(), 0x8000u);
        for (uint32_t r : m.parent->reads) EXPECT_LE(r, 0x8000u);
    }
    {
        // Whole-member mode needs 20 bytes of room beyond the member.
        DirectMember m("one.big|data/Text.bin", BigHandler::kOpenWholeMember);
        ASSERT_NE(m.member, nullptr);
        Bytes out(c.text.size() + 20, 0xEE);
        EXPECT_EQ(m.Read(0, out.data(), uint32_t(out.size())), c.text.size());
        EXPECT_TRUE(Bytes(out.begin(), out.begin() + std::ptrdiff_t(c.text.size())) == c.text);
        EXPECT_EQ(m.ZBufSize(), 0u) << "decoded in the destination";
        Bytes tight(c.text.size() + 19);
        EXPECT_EQ(m.Read(0, tight.data(), uint32_t(tight.size())), c.text.size());
        EXPECT_NE(m.ZBufSize(), 0u) << "too little room: streamed";
    }
}

TEST_F(BigArchives, WholeReadWhereOutputWouldOvertakeInput) {
    const Contents& c = Disc();
    Mount ip("dvd:inplace.big");
    DirectMember m("inplace.big|ip.bin", BigHandler::kOpenWholeMember);
    ASSERT_NE(m.member, nullptr);
    ASSERT_NE(m.member->zLength, 0u);
    Bytes out(c.inplace.size() + 20, 0xEE);
    EXPECT_EQ(m.Read(0, out.data(), uint32_t(out.size())), c.inplace.size());
    EXPECT_TRUE(Bytes(out.begin(), out.begin() + std::ptrdiff_t(c.inplace.size())) == c.inplace);
}

TEST_F(BigArchives, TruncatedCompressedMemberEndsShort) {
    const Contents& c = Disc();
    Mount t("dvd:trunc.big");
    Handle* h = OpenMember("big:trunc.big|t.bin");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetSize(h), c.trunc.size()) << "the stream's declared size";
    Bytes got = ReadAt(h, 0, c.trunc.size());
    EXPECT_LT(got.size(), c.trunc.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), c.trunc.begin()));
    CloseMember(h);
    DirectMember m("trunc.big|t.bin", BigHandler::kOpenWholeMember);
    Bytes out(c.trunc.size() + 64);
    EXPECT_EQ(m.Read(0, out.data(), uint32_t(out.size())), 0u) << "a whole read of a broken stream gives nothing";
}

TEST_F(BigArchives, DirectorySearch) {
    Mount cmp("dvd:cmp.big");
    Mount two("dvd:two.big");  // names nothing
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"big:/*", {"one.bin", "two.bin", "three.txt", "four.bin", "deep.bin"}},
        {"big:five\\*.bin", {"one.bin", "two.bin", "deep.bin"}},
        {"big:four.?in", {"four.bin"}},
        {"big:/*.txt", {"three.txt"}},
        {"big:five/sub/", {}},
        {"big:five/sub/deep.bin", {"deep.bin"}},
        {"big:", {}},
        {"big:nothing*", {}},
    };
    for (const Case& c : cases) {
        DeviceDriver::FindData data;
        std::vector<std::string> names;
        std::vector<uint64_t> sizes;
        void* find = Handler().FindBegin(c.pattern, &data);
        if (find) {
            do {
                names.push_back(data.mName);
                sizes.push_back(data.mSize);
                EXPECT_EQ(data.mFlags, 1u);
            } while (Handler().FindNext(find, &data));
            EXPECT_TRUE(Handler().FindEnd(find));
        }
        EXPECT_EQ(names, c.names) << c.pattern;
        if (c.names.size() == 5) {
            EXPECT_EQ(sizes, (std::vector<uint64_t>{11, 22, 33, 44, 55}));
        }
    }
}

TEST(BigSearchStrings, PatternsMatchAsTheyShould) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"", "", true},       {"*", "", false},      {"*", "a", true},       {"a*", "a", true},
        {"a?c", "abc", true}, {"a?c", "ac", false},  {"A*", "abc", false},   {"*.bin", "x/y.bin", true},
        {"*b*b", "abab", true}, {"a*c", "abcd", false}, {"", "a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(zt::core::SearchStringMatches(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
    char path[] = "a\\b\\c\\";
    zt::core::CleanPath(path);
    EXPECT_STREQ(path, "a/b/c");
}

}  // namespace
