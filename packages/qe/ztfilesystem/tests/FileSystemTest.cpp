#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FsTestSupport.h"
#include "platform/dvd/DiscHost.h"
#include "platform/os/Host.h"
#include "platform/os/OSThread.h"
#include "ztfilesystem/AsyncOp.h"
#include "ztfilesystem/FileSystem.h"
#include "ztfilesystem/NullDriver.h"

namespace {

using namespace zt::core::filesys;
using fstest::Fs;
using fstest::Scripted;

class FileSystem : public ::testing::Test {
protected:
    void SetUp() override {
        Fs();
        Scripted();
        Fs().SetCWD("dvd:");
        ASSERT_TRUE(Fs().SetSearchPath("dvd:"));
        Fs().SetReadSchedulePolicy(READ_SCHEDULE_POLICY_FCFS);
        Scripted().maxReadSize = 0xFFFFFFFFu;
        Scripted().existing.clear();
        Scripted().TakeOpens();
        Scripted().TakeReads();
    }
    static Device* Dvd() { return Device::GetInstance("dvd:"); }
};

TEST_F(FileSystem, PathsResolveAgainstTheCurrentDirectory) {
    struct Case {
        const char* cwd;
        const char* path;
        const char* full;
    };
    const Case cases[] = {
        {"dvd:", "./data/x", "dvd:/data/x"},   {"dvd:", "/x", "dvd:/x"},
        {"dvd:", ".\\data\\x", "dvd:/data\\x"}, {"dvd:/data", "y", "dvd:/data/y"},
        {"dvd:/data", "\\y", "dvd:\\y"},       {"dvd:", "DVD:/a", "DVD:/a"},
    };
    for (const Case& c : cases) {
        Fs().SetCWD(c.cwd);
        char full[256];
        EXPECT_EQ(Device::GetInstance(c.path, full, sizeof full), Dvd()) << c.path;
        EXPECT_STREQ(full, c.full) << c.cwd << " + " << c.path;
    }
    Fs().SetCWD("dvd:");
    EXPECT_NE(Dvd(), nullptr);
    EXPECT_NE(Dvd(), Fs().GetNullDevice());
    EXPECT_EQ(Device::GetInstance("Null:/x"), Fs().GetNullDevice());
    EXPECT_EQ(Device::GetInstance("data/x"), Fs().GetNullDevice()) << "without a buffer the name stays unprefixed";
    EXPECT_EQ(Device::GetInstance("TEST:/5"), Device::GetInstance("test:/5"));
    EXPECT_EQ(Device::GetInstance("big:/a.big|x"), nullptr) << "no archive device registered";
    EXPECT_EQ(Device::GetInstance("dvd-but-a-long-name:/x"), nullptr) << "prefix longer than 15";
    EXPECT_EQ(Device::GetInstance(nullptr), nullptr);

    char small[8];
    EXPECT_EQ(Device::GetInstance("data/far", small, sizeof small), nullptr) << "full path does not fit";
    EXPECT_STREQ(small, "");
}

TEST_F(FileSystem, CaseFoldingTouchesOnlyLetters) {
    EXPECT_EQ(StringNoCaseCompare("DvD:", "dvd:"), 0);
    EXPECT_NE(StringNoCaseCompare("[", "{"), 0) << "'[' and '{' differ by the case bit but are not letters";
    EXPECT_NE(StringNoCaseCompare("dvd", "dvd:"), 0);
}

TEST_F(FileSystem, SearchPathSplitsIntoLocations) {
    ASSERT_TRUE(Fs().SetSearchPath("dvd:/a/;dvd:/b"));
    EXPECT_STREQ(Fs().GetSearchLocation(0).mPath, "dvd:/a");
    EXPECT_STREQ(Fs().GetSearchLocation(1).mPath, "dvd:/b");
    EXPECT_EQ(Fs().GetSearchLocation(2).mPath, nullptr);
    EXPECT_EQ(Fs().GetSearchLocation(0).mDevice, Dvd());

    ASSERT_TRUE(Fs().SetSearchPath("dvd:"));
    ASSERT_TRUE(Fs().AddSearchLocation("big:", 0));
    EXPECT_STREQ(Fs().GetSearchLocation(0).mPath, "dvd:");
    EXPECT_STREQ(Fs().GetSearchLocation(1).mPath, "big:");
    EXPECT_EQ(Fs().GetSearchLocation(1).mDevice, nullptr) << "no archive device yet";
    EXPECT_EQ(Fs().GetSearchLocation(2).mPath, nullptr);
    ASSERT_TRUE(Fs().AddSearchLocation("test:\\", 1));
    EXPECT_STREQ(Fs().GetSearchLocation(0).mPath, "test:");
    EXPECT_STREQ(Fs().GetSearchLocation(1).mPath, "dvd:");
    EXPECT_STREQ(Fs().GetSearchLocation(2).mPath, "big:");
}

TEST_F(FileSystem, UnprefixedNamesWalkTheLocationsInOrder) {
    ASSERT_TRUE(Fs().SetSearchPath("big:;test:/a/;test:/b"));
    Scripted().existing = {"test:/b/x.bin"};
    EXPECT_TRUE(Exists("x.bin"));
    EXPECT_EQ(Scripted().TakeOpens(), std::vector<std::string>({"test:/a/x.bin", "test:/b/x.bin"}))
        << "a location of an unregistered device is skipped";
    EXPECT_FALSE(Exists("./y.bin"));
    EXPECT_EQ(Scripted().TakeOpens(), std::vector<std::string>({"test:/a/y.bin", "test:/b/y.bin"}));
    EXPECT_FALSE(Exists("/z.bin"));
    EXPECT_EQ(Scripted().TakeOpens(), std::vector<std::string>({"/z.bin", "/z.bin"})) << "a rooted name is tried as it is";

    // On the disc: the first location holding the file wins.
    ASSERT_TRUE(Fs().SetSearchPath("dvd:/a/;dvd:/b"));
    AsyncOp op;
    op.Open("x.bin", 0);
    Handle* h = op.GetResultHandle();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->mDevice, Dvd()) << "the file belongs to the device that opened it";
    EXPECT_EQ(h->mpParentFile, h);
    char text[8] = {};
    op.Read(h, text, 0, 6);
    EXPECT_EQ(op.GetResultSize(), 6u);
    EXPECT_STREQ(text, "from a");
    op.Close(h);
    EXPECT_EQ(op.GetStatus(Qe::Thread::kTimeoutNone), OPSTATUS_COMPLETE);
    EXPECT_TRUE(Exists("only_b.bin"));
    EXPECT_EQ(GetSize("only_b.bin"), 6u);
    EXPECT_EQ(GetSize("missing.bin"), 0u);
}

// Once a request has left PENDING its owner may end the record at once; the device thread must
// not touch it after publishing the result (the sanitizer build shows a late read).
TEST_F(FileSystem, ARecordMayBeFreedAsSoonAsItsResultShows) {
    ASSERT_TRUE(Fs().SetSearchPath("dvd:/a/;dvd:/b"));
    AsyncOp open;
    open.Open("x.bin", 0);
    Handle* h = open.GetResultHandle();
    ASSERT_NE(h, nullptr);
    char text[8] = {};
    for (int i = 0; i < 10000; ++i) {
        auto* op = new AsyncOp;
        op->Read(h, text, 0, 6);
        // A yield is a platform wait: the drive's completion comes in the step it lets run.
        while (op->mStatus.load() == OPSTATUS_PENDING) OSYieldThread();
        ASSERT_EQ(op->mStatus.load(), OPSTATUS_COMPLETE);
        delete op;
    }
    EXPECT_STREQ(text, "from a");
    open.Close(h);
    EXPECT_EQ(open.GetStatus(Qe::Thread::kTimeoutNone), OPSTATUS_COMPLETE);
}

// A request the device thread ended while its requester ran on is seen by a look without a
// deadline only from the requester's next wait that found every thread waiting, whichever of the
// two the host ran first; a waiting look sees it at once, and the real clock hands it over as it
// ends. Each case lets the device thread finish before the first look (the requester spins on the
// host until it has), the order a fast host gives.
struct HandOverCase {
    const char* name;
    platform::os::ClockMode clock;
    const char* open;      // opened, or read from when `read` is set
    bool read;             // a read of the opened file instead of its open
    bool waitingLook;      // the first look waits (a deadline) instead of looking once
    void (*between)();     // what the requester does between the end and its first look
    bool seen;
    OpStatus status;       // the request's outcome
};

void PrintTo(const HandOverCase& c, std::ostream* os) { *os << c.name; }

void Nothing() {}
void Yield() { OSYieldThread(); }

class FileSystemHandOver : public FileSystem, public ::testing::WithParamInterface<HandOverCase> {
protected:
    void TearDown() override { platform::os::SetClockMode(platform::os::ClockMode::Virtual); }
};

TEST_P(FileSystemHandOver, AnEndedRequestIsSeenFromTheSameLookOnAnyHost) {
    const HandOverCase& c = GetParam();
    platform::os::SetClockMode(c.clock);
    AsyncOp op;
    Handle* opened = nullptr;
    char buffer[32] = {};
    if (c.read) {
        op.Open(c.open, 0);
        opened = op.GetResultHandle();
        ASSERT_NE(opened, nullptr);
        op.Read(opened, buffer, 0, sizeof buffer);
    } else {
        op.Open(c.open, 0);
    }
    while (op.mStatus.load() == OPSTATUS_PENDING) {
    }
    c.between();
    const OpStatus first = op.GetStatus(c.waitingLook ? Qe::Thread::kTimeoutNone : Qe::Thread::kTimeoutImmediate);
    EXPECT_EQ(first, c.seen ? c.status : OPSTATUS_PENDING) << c.name;
    if (c.seen) { EXPECT_EQ(op.GetStatus(), c.status) << c.name << ": a later look sees it too"; }
    OSYieldThread();
    EXPECT_EQ(op.GetStatus(), c.status) << c.name << ", after a yield";
    if (Handle* h = c.read ? opened : op.mFileHandle) {
        op.Close(h);
        op.GetStatus(Qe::Thread::kTimeoutNone);
    }
}

const HandOverCase kHandOverCases[] = {
    {"an open looked at before any wait", platform::os::ClockMode::Virtual, "test:/10", false, false, Nothing, false,
     OPSTATUS_COMPLETE},
    {"an open looked at after a yield", platform::os::ClockMode::Virtual, "test:/10", false, false, Yield, true,
     OPSTATUS_COMPLETE},
    {"an open that fails, looked at before any wait", platform::os::ClockMode::Virtual, "test:/none", false, false,
     Nothing, false, OPSTATUS_FAILED},
    {"a read looked at before any wait", platform::os::ClockMode::Virtual, "test:/20", true, false, Nothing, false,
     OPSTATUS_COMPLETE},
    {"an open waited for", platform::os::ClockMode::Virtual, "test:/10", false, true, Nothing, true, OPSTATUS_COMPLETE},
    {"the real clock, an open looked at before any wait", platform::os::ClockMode::Real, "test:/10", false, false,
     Nothing, true, OPSTATUS_COMPLETE},
};

INSTANTIATE_TEST_SUITE_P(Cases, FileSystemHandOver, ::testing::ValuesIn(kHandOverCases),
                         [](const ::testing::TestParamInfo<HandOverCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST_F(FileSystem, BoundsAreRefusedNotOverrun) {
    // Six locations at most.
    EXPECT_FALSE(Fs().SetSearchPath("dvd:;dvd:;dvd:;dvd:;dvd:;dvd:;dvd:"));
    EXPECT_STREQ(Fs().GetSearchLocation(0).mPath, "dvd:") << "a refused search path leaves the old one";
    EXPECT_EQ(Fs().GetSearchLocation(1).mPath, nullptr);
    EXPECT_TRUE(Fs().SetSearchPath("dvd:;dvd:;dvd:;dvd:;dvd:;dvd:"));
    EXPECT_FALSE(Fs().AddSearchLocation("test:", 0));
    EXPECT_STREQ(Fs().GetSearchLocation(5).mPath, "dvd:");

    // 256 bytes of text, terminator included.
    std::string text = "test:/" + std::string(249, 'a');
    EXPECT_TRUE(Fs().SetSearchPath(text.c_str()));
    EXPECT_FALSE(Fs().SetSearchPath((text + "b").c_str()));

    // Candidates of at most 255 characters: "test:" + "/" + name.
    ASSERT_TRUE(Fs().SetSearchPath("test:"));
    std::string fits(249, 'n'), tooLong(250, 'n');
    EXPECT_FALSE(Exists(fits.c_str()));
    EXPECT_EQ(Scripted().TakeOpens(), std::vector<std::string>({"test:/" + fits}));
    EXPECT_FALSE(Exists(tooLong.c_str()));
    EXPECT_TRUE(Scripted().TakeOpens().empty()) << "a candidate that does not fit is not tried";

    // Root names of at most 15 characters.
    NullFileDriver spare;
    EXPECT_FALSE(spare.AddRoot("sixteen-chars-x:"));
    EXPECT_TRUE(spare.AddRoot("fifteen-chars-:"));
    spare.Restore();
}

TEST_F(FileSystem, MissingFilesFailThroughTheCallback) {
    struct Seen {
        std::atomic<int> calls{0};
        std::atomic<int> status{0};
    };
    const char* paths[] = {"dvd:/nothing.bin", "missing.bin", "nodevice:/x.bin", "null:/x.bin", "big:/a.big|m"};
    for (const char* path : paths) {
        Seen seen;
        AsyncOp op;
        op.Open(path, 0, [](AsyncOp* o) {
            auto* s = static_cast<Seen*>(o->mContext);
            s->status = o->mStatus.load();
            ++s->calls;
        }, &seen);
        EXPECT_EQ(op.GetResultHandle(), nullptr) << path;
        EXPECT_EQ(op.GetStatus(), OPSTATUS_FAILED) << path;
        EXPECT_EQ(seen.calls.load(), 1) << path;
        EXPECT_EQ(seen.status.load(), OPSTATUS_FAILED) << path;
        EXPECT_EQ(op.GetResultSize(), 0u);
    }
}

TEST_F(FileSystem, DeviceThreadsStartOnFirstUseWithTheManagersName) {
    AsyncOp op;
    op.Open("dvd:/small.txt", 0);
    Handle* h = op.GetResultHandle();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(Dvd()->IsRunning());
    EXPECT_STREQ(Dvd()->GetThreadName(), "ztfilesys_vyk");
    EXPECT_EQ(OSGetThreadPriority(Dvd()->GetThreadId()), 14) << "wrapper priority 2";
    op.Close(h);
    op.GetStatus(Qe::Thread::kTimeoutNone);
    op.Open("small.txt", 0);  // unprefixed: opened on the null device's thread
    h = op.GetResultHandle();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->mDevice, Dvd());
    EXPECT_STREQ(Fs().GetNullDevice()->GetThreadName(), "ztfilesys_vyk");
    op.Close(h);
    op.GetStatus(Qe::Thread::kTimeoutNone);
}

// Records the order in which queued requests complete.
struct Order {
    std::mutex lock;
    std::vector<int> ids;
};

struct Tagged {
    Order* order;
    int id;
    static void Done(AsyncOp* op) {
        auto* self = static_cast<Tagged*>(op->mContext);
        std::lock_guard<std::mutex> lk(self->order->lock);
        self->order->ids.push_back(self->id);
    }
};

TEST_F(FileSystem, QueuedRequestsRunByPriorityThenArrival) {
    Handle* busy = fstest::OpenScripted(7);
    Handle* file = fstest::OpenScripted(0);
    uint8_t buffer[6][64];
    Order order;
    Tagged tags[6];
    AsyncOp ops[6];
    Scripted().Hold(7);
    ops[0].Read(busy, buffer[0], 0, 64, nullptr, nullptr, 0);
    Scripted().WaitUntilHeld();
    const int priorities[] = {1, 5, 5, 3, 1};
    for (int i = 1; i <= 5; ++i) {
        tags[i] = {&order, i};
        ops[i].Read(file, buffer[i], 0, 64, Tagged::Done, &tags[i], priorities[i - 1]);
    }
    EXPECT_EQ(ops[1].GetStatus(0), OPSTATUS_PENDING) << "a zero deadline does not wait";
    ops[0].SetPriority(9);  // already running: nothing changes
    ops[5].SetPriority(4);  // still queued: moves ahead of the 3
    EXPECT_EQ(ops[5].mPriority, 4);
    Scripted().Release();
    for (AsyncOp& op : ops) EXPECT_EQ(op.GetStatus(Qe::Thread::kTimeoutNone), OPSTATUS_COMPLETE);
    EXPECT_EQ(ops[0].mPriority, 0);
    EXPECT_EQ(order.ids, std::vector<int>({2, 3, 5, 4, 1}));
    delete busy;
    delete file;
}

TEST_F(FileSystem, SortedPolicyPicksTheNextReadAheadOfTheLast) {
    Fs().SetReadSchedulePolicy(READ_SCHEDULE_POLICY_SORTED);
    Handle* files[4] = {fstest::OpenScripted(1000), fstest::OpenScripted(200), fstest::OpenScripted(1500),
                        fstest::OpenScripted(800)};
    uint8_t buffer[4][32];
    AsyncOp ops[4];
    Scripted().Hold(1000);
    ops[0].Read(files[0], buffer[0], 0, 32);
    Scripted().WaitUntilHeld();
    for (int i = 1; i < 4; ++i) ops[i].Read(files[i], buffer[i], 0, 32);
    Scripted().Release();
    for (AsyncOp& op : ops) op.GetStatus(Qe::Thread::kTimeoutNone);
    std::vector<uint64_t> ran;
    for (const auto& r : Scripted().TakeReads()) ran.push_back(r.location);
    EXPECT_EQ(ran, std::vector<uint64_t>({1000, 1500, 200, 800}));
    for (Handle* h : files) delete h;
}

TEST_F(FileSystem, AReadKeepsItsTurnAcrossItsSteps) {
    Scripted().maxReadSize = 16;
    Handle* a = fstest::OpenScripted(100000);
    Handle* b = fstest::OpenScripted(300000);
    uint8_t bufA[64], bufB[32];
    AsyncOp opA, opB;
    Scripted().Hold(100000);
    opA.Read(a, bufA, 0, 64);
    Scripted().WaitUntilHeld();
    opB.Read(b, bufB, 0, 32);  // arrives during the first step of opA
    Scripted().Release();
    EXPECT_EQ(opA.GetResultSize(), 64u);
    EXPECT_EQ(opB.GetResultSize(), 32u);
    std::vector<uint64_t> ran;
    for (const auto& r : Scripted().TakeReads()) {
        ran.push_back(r.location);
        EXPECT_EQ(r.size, 16u);
    }
    EXPECT_EQ(ran, std::vector<uint64_t>({100000, 100016, 100032, 100048, 300000, 300016}));
    delete a;
    delete b;
}

TEST_F(FileSystem, WritesMoveTheParentOffsetAndRefreshTheLength) {
    Handle* h = fstest::OpenScripted(0);
    const uint8_t data[100] = {};
    AsyncOp op;
    op.Write(h, data, (1u << 20) - 10, 100);
    EXPECT_EQ(op.GetResultSize(), 100u);
    EXPECT_EQ(op.mAmount, 100u) << "the bytes written";
    EXPECT_EQ(h->mOffset, (1u << 20) + 90);
    EXPECT_EQ(h->mLength, (1u << 20) + 90);
    delete h;
}

TEST_F(FileSystem, TheOpenHookMayChangeTheFlags) {
    Fs().SetAsyncOpOpenCallback([](AsyncOp*, const char**, uint32_t* flags) { *flags = 0x77; });
    AsyncOp op;
    op.Open("test:/5", 3);
    Handle* h = op.GetResultHandle();
    Fs().SetAsyncOpOpenCallback(nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(op.mValue, 0x77u);
    EXPECT_EQ(Scripted().lastMode.load(), 0x77u);
    delete h;
}

TEST_F(FileSystem, RequestsOnAHandleWithoutFileDoNotTouchADevice) {
    AsyncOp op;
    uint8_t buffer[8];
    op.Read(nullptr, buffer, 0, 8);
    EXPECT_EQ(op.GetResultSize(), 0u);
    EXPECT_EQ(op.GetStatus(), OPSTATUS_COMPLETE);
    op.Close(nullptr);
    EXPECT_EQ(op.GetStatus(Qe::Thread::kTimeoutNone), OPSTATUS_COMPLETE);
}

// Members of the disc file data/big.bin, as an archive driver would serve them: each member is
// 5000 bytes at the location given in its name, read through the parent file.
class MemberDriver : public DeviceDriver {
public:
    struct Member {
        Handle* parent;
        uint64_t base;
        uint64_t position;
    };
    void* Open(const char* path, uint32_t mode, Handle** parent) override {
        if (std::strncmp(path, "vt:/", 4) != 0) return nullptr;
        auto* archive = new Handle("dvd:/data/big.bin", mode, Device::GetInstance("dvd:"));
        if (!archive || !archive->IsOpen()) {
            delete archive;
            return nullptr;
        }
        *parent = archive;
        openedOn = Qe::Thread::GetThreadId();
        return new Member{archive, std::strtoull(path + 4, nullptr, 10), 0};
    }
    void Close(void* file) override {
        delete static_cast<Member*>(file)->parent;
        delete static_cast<Member*>(file);
    }
    uint32_t Read(void* file, void* dest, uint32_t size, DeviceDriver* parentDriver, void* parentFile) override {
        auto* m = static_cast<Member*>(file);
        readOn = Qe::Thread::GetThreadId();
        parentDriver->Seek(parentFile, m->base + m->position, 0, nullptr, nullptr);
        uint32_t n = parentDriver->Read(parentFile, dest, uint32_t(std::min<uint64_t>(size, 5000 - m->position)), nullptr, nullptr);
        m->position += n;
        return n;
    }
    uint64_t Seek(void* file, uint64_t position, int32_t, DeviceDriver*, void*) override {
        return static_cast<Member*>(file)->position = position;
    }
    uint64_t GetSize(void*) override { return 5000; }
    uint64_t QueryLocation(void* file) override { return static_cast<Member*>(file)->base; }
    std::atomic<Qe::Thread::ThreadId> openedOn{nullptr}, readOn{nullptr};
};

TEST_F(FileSystem, FilesInsideFilesAreReadOnTheirParentsDevice) {
    static MemberDriver driver;
    static Device* device = [] {
        driver.AddRoot("vt:");
        return Fs().RegisterDevice(&driver, 1);
    }();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->IsVirtual());
    EXPECT_EQ(Device::GetInstance("VT:/1"), device);

    AsyncOp op;
    op.Open("vt:/32000", 0);
    Handle* h = op.GetResultHandle();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(driver.openedOn.load(), Fs().GetNullDevice()->GetThreadId()) << "virtual devices run on the null thread";
    EXPECT_EQ(h->mDriver, &driver);
    ASSERT_NE(h->mpParentFile, h);
    EXPECT_EQ(h->mDevice, Dvd()) << "reads go to the parent's device";
    EXPECT_EQ(GetSize(h), 5000u);
    EXPECT_EQ(GetLocation(h), 32000u);

    std::vector<uint8_t> bytes(6000, 0);
    platform::dvd::ClearTransfers();
    op.Read(h, bytes.data(), 100, 6000);
    EXPECT_EQ(op.GetResultSize(), 4900u) << "short at the member's end";
    EXPECT_EQ(driver.readOn.load(), Dvd()->GetThreadId());
    for (uint64_t i = 0; i < 4900; ++i) ASSERT_EQ(bytes[i], fstest::PatternByte(32100 + i)) << i;
    EXPECT_EQ(h->mpParentFile->mOffset, 100u + 668) << "the step cut at 32 KiB of the medium reseeks the parent";
    EXPECT_EQ(platform::dvd::Transfer(0).offset, 32096u);
    op.Close(h);
    EXPECT_EQ(op.GetStatus(Qe::Thread::kTimeoutNone), OPSTATUS_COMPLETE);
}

TEST(FileSystemLists, SingleListKeepsHeadAndTail) {
    struct Node : detail::ListNodeS {
        int v;
    };
    Node n[4];
    for (int i = 0; i < 4; ++i) n[i].v = i;
    detail::ListSingle<Node> list;
    list.Append(&n[1]);
    list.Push(&n[0]);
    list.InsertAfter(&n[1], &n[3]);
    list.InsertAfter(&n[1], &n[2]);
    ASSERT_EQ(list.Count(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list.GetNode(uint32_t(i))->v, i);
    EXPECT_EQ(list.Tail(), &n[3]);
    EXPECT_TRUE(list.Remove(&n[3], &n[1]));
    EXPECT_EQ(list.Tail(), &n[2]);
    EXPECT_FALSE(list.Remove(&n[3]));
    EXPECT_TRUE(list.Remove(&n[0], &n[2]));
    EXPECT_EQ(list.Head(), &n[1]);
    EXPECT_EQ(list.Pop(), &n[1]);
    EXPECT_EQ(n[1].next, nullptr);
    EXPECT_EQ(list.Pop(), &n[2]);
    EXPECT_EQ(list.Pop(), nullptr);
    EXPECT_EQ(list.Tail(), nullptr);
}

}  // namespace
