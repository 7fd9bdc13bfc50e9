#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/BigFile.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "tests/support/TestPlatform.h"
#include "tools/big/BigWriter.h"
#include "ztfilesystem/AsyncOp.h"
#include "ztfilesystem/FileSystem.h"

namespace {

using namespace zt::core::filesys;
using Bytes = std::vector<uint8_t>;
namespace big = corvalo::tools::big;

// Counts live blocks so that an unmount can be seen to give everything back.
class CountingAllocator : public Qe::Allocator::ICoreAllocator {
public:
    void* Alloc(size_t size, const char* name, unsigned int flags) override { return Alloc(size, name, flags, 16, 0); }
    void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int align, unsigned int offset) override {
        void* p = GetDefaultAllocator()->Alloc(size, name, flags, align, offset);
        if (p) ++live;
        return p;
    }
    void Free(void* block, size_t size) override {
        if (!block) return;
        --live;
        GetDefaultAllocator()->Free(block, size);
    }
    std::atomic<int> live{0};
};

CountingAllocator& Memory() {
    static auto* a = new CountingAllocator;
    return *a;
}

class ManagerEnvironment : public ::testing::Environment {
public:
    void TearDown() override { Manager::DestroyInstance(); }
};
[[maybe_unused]] ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new ManagerEnvironment);

Bytes Archive(const char* member, const Bytes& data) {
    big::Options o;
    o.compress = true;
    return big::Build(o, std::vector<big::Member>{{member, data}}, nullptr)->bytes;
}

Bytes Text() {
    std::string s;
    for (int i = 0; i < 3000; ++i) s += "manual " + std::to_string(i % 11) + "\n";
    return {s.begin(), s.end()};
}

void PrepareDisc() {
    static bool done = [] {
        using corvalo::test::WriteDiscFile;
        WriteDiscFile("bfdisc/a.big", Archive("inside/m.bin", Text()));
        WriteDiscFile("bfdisc/b.big", Archive("other.bin", Bytes(10, 1)));
        big::Options o;
        WriteDiscFile("bfdisc/b.bh", big::Build(o, std::vector<big::Member>{{"viaside.bin", Bytes(10, 1)}}, nullptr)->header);
        platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "bfdisc").string());
        DVDInit();
        Options options;
        options.mMaxSearchLocations = 4;
        options.mMaxSearchPathLength = 256;
        options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        Manager::CreateInstance(options);
        return true;
    }();
    (void)done;
}

Bytes ReadMember(const char* path) {
    AsyncOp op;
    op.Open(path, 0);
    Handle* h = op.GetResultHandle();
    if (!h) return {};
    Bytes out(GetSize(h));
    op.Read(h, out.data(), 0, out.size());
    out.resize(op.GetResultSize());
    op.Close(h);
    op.GetStatus(Qe::Thread::kTimeoutNone);
    return out;
}

TEST(BigFile, CreateRegistersTheDeviceAndMountsThroughIt) {
    PrepareDisc();
    Manager* m = Manager::GetInstance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(dizov::BigFile::msHandler, nullptr);
    uint32_t devices = m->GetDeviceCount();
    ASSERT_TRUE(dizov::BigFile::Create(&Memory()));
    ASSERT_NE(dizov::BigFile::msHandler, nullptr);
    EXPECT_EQ(dizov::BigFile::msAllocator, &Memory());
    ASSERT_NE(dizov::BigFile::msDevice, nullptr);
    EXPECT_TRUE(dizov::BigFile::msDevice->IsVirtual());
    EXPECT_EQ(Device::GetInstance("big:x"), dizov::BigFile::msDevice);
    EXPECT_STREQ(m->GetSearchLocation(0).mPath, "dvd:");
    EXPECT_STREQ(m->GetSearchLocation(1).mPath, "big:") << "appended to the search path";
    EXPECT_TRUE(dizov::BigFile::Create(&Memory()));
    EXPECT_EQ(m->GetDeviceCount(), devices + 1) << "one handler for the run";
    const int base = Memory().live.load();

    EXPECT_TRUE(ReadMember("inside/m.bin").empty());
    {
        dizov::BigFile a("dvd:a.big", 0);
        ASSERT_TRUE(a.IsMounted());
        EXPECT_EQ(ReadMember("inside/m.bin"), Text()) << "an unprefixed name found in the archive";
        EXPECT_EQ(ReadMember("big:a.big|inside/m.bin"), Text());
        a.UnMount();
        EXPECT_FALSE(a.IsMounted());
        EXPECT_TRUE(ReadMember("inside/m.bin").empty());
        EXPECT_EQ(Memory().live.load(), base);
        EXPECT_TRUE(a.Mount("dvd:a.big", 0));
    }
    EXPECT_EQ(Memory().live.load(), base) << "the destructor unmounts";
    EXPECT_TRUE(ReadMember("inside/m.bin").empty());

    dizov::BigFile b;
    EXPECT_FALSE(b.IsMounted());
    ASSERT_TRUE(b.Mount("dvd:b.big", 1));
    EXPECT_FALSE(ReadMember("viaside.bin").empty()) << "flag set: the side header";
    ASSERT_TRUE(b.Mount("dvd:b.big", 0));
    EXPECT_TRUE(ReadMember("viaside.bin").empty()) << "mounting again unmounts first";
    EXPECT_FALSE(ReadMember("other.bin").empty());
    EXPECT_FALSE(b.Mount("dvd:none.big", 0));
    EXPECT_FALSE(b.IsMounted());
    EXPECT_EQ(Memory().live.load(), base);
}

}  // namespace
