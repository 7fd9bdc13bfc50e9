// The manager's whole life in one binary of its own: everything it allocated goes back to its
// allocator when it is destroyed, and a new manager starts clean.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "TwMalloc/ICoreAllocator.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "tests/support/TestPlatform.h"
#include "ztfilesystem/AsyncOp.h"
#include "ztfilesystem/DvdDriver.h"
#include "ztfilesystem/FileSystem.h"
#include "ztfilesystem/NullDriver.h"

namespace {

using namespace zt::core::filesys;

class CountingAllocator : public Qe::Allocator::ICoreAllocator {
public:
    void* Alloc(size_t size, const char* name, unsigned int flags) override { return Alloc(size, name, flags, 16, 0); }
    void* Alloc(size_t size, const char*, unsigned int, unsigned int align, unsigned int) override {
        size_t a = align < 16 ? 16 : align;
        void* p = std::aligned_alloc(a, (size + a - 1) / a * a);
        if (p) ++live;
        return p;
    }
    void Free(void* block, size_t) override {
        if (!block) return;
        --live;
        std::free(block);
    }
    std::atomic<int> live{0};
};

Manager* Create(CountingAllocator& allocator) {
    Options options;
    options.mAllocator = &allocator;
    return Manager::CreateInstance(options);
}

void Use() {
    AsyncOp op;
    op.Open("dvd:/life/a.bin", 0);
    Handle* h = op.GetResultHandle();
    ASSERT_NE(h, nullptr);
    char text[8] = {};
    op.Read(h, text, 1, 3);
    EXPECT_EQ(op.GetResultSize(), 3u);
    EXPECT_STREQ(text, "bcd");
    op.Close(h);
    op.GetStatus(Qe::Thread::kTimeoutNone);
    op.Open("life/missing.bin", 0);
    EXPECT_EQ(op.GetResultHandle(), nullptr);
    auto* heapOp = new AsyncOp;
    ASSERT_NE(heapOp, nullptr);
    heapOp->Open("nodevice:/x", 0);
    EXPECT_EQ(heapOp->GetResultHandle(), nullptr);
    delete heapOp;
    EXPECT_TRUE(Exists("life/a.bin"));
    DeviceDriver::FindData data;
    void* find = gDeviceDriverImpl.FindBegin("dvd:/life/*", &data);
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(gDeviceDriverImpl.FindEnd(find));
    EXPECT_TRUE(Manager::GetInstance()->AddSearchLocation("null:", 0));
}

TEST(FileSystemLifecycle, DestroyingTheManagerGivesBackEverything) {
    corvalo::test::WriteDiscFile("life/a.bin", "abcdef");
    platform::dvd::SetDiscRoot(corvalo::test::DiscPath().string());
    DVDInit();

    Options none;
    EXPECT_EQ(Manager::CreateInstance(none), nullptr) << "no allocator";

    CountingAllocator first;
    ASSERT_NE(Create(first), nullptr);
    Use();
    Device* dvd = Device::GetInstance("dvd:");
    EXPECT_TRUE(dvd->IsRunning());
    EXPECT_GT(first.live.load(), 0);
    Manager::DestroyInstance();
    EXPECT_EQ(Manager::GetInstance(), nullptr);
    EXPECT_EQ(first.live.load(), 0);
    EXPECT_EQ(gDeviceDriverImpl.Roots().Count(), 0u);

    CountingAllocator second;
    ASSERT_NE(Create(second), nullptr);
    EXPECT_EQ(gDeviceDriverImpl.Roots().Count(), 1u);
    EXPECT_EQ(NullFileDriverInst.Roots().Count(), 1u);
    Use();
    Manager::DestroyInstance();
    EXPECT_EQ(second.live.load(), 0);
}

}  // namespace
