#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "luaState/LuaSandbox.h"
#include "luaState/LuaStateManager.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "platform/os/Host.h"
#include "platform/os/OSTime.h"
#include "tests/support/TestDisc.h"
#include "tests/support/TestPlatform.h"
#include "ztfilesystem/FileSystem.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "tests/support/CountingAllocator.h"
}

namespace {

// The category allocator takes the arenas whole, so it is made first, once, for this binary.
void MakeDisc() {
    static const bool made = [] {
        dizov::XAllocator::Instance();
        corvalo::test::WriteDiscFile("luastate/data/script/ok.lua", "loaded = (loaded or 0) + 1\nreturn 7\n");
        corvalo::test::WriteDiscFile("luastate/data/script/notes.txt", "first line\nsecond\n42 7.5\n");
        corvalo::test::WriteDiscFile("luastate/data/x.lua", "return 1\n");
        lua_State* plain = luaL_newstate();
        luaL_loadstring(plain, "return 11");
        std::string code;
        lua_dump(plain, [](lua_State*, const void* p, size_t n, void* out) {
            static_cast<std::string*>(out)->append(static_cast<const char*>(p), n);
            return 0;
        }, &code);
        lua_close(plain);
        corvalo::test::WriteDiscFile("luastate/data/script/compiled.luc",
                                     std::span(reinterpret_cast<const uint8_t*>(code.data()), code.size()));
        return corvalo::test::MountTestDisc("luastate");
    }();
    ASSERT_TRUE(made);
}

[[maybe_unused]] ::testing::Environment* const gDisc = ::testing::AddGlobalTestEnvironment(new corvalo::test::TestDiscEnvironment);

std::string gPrinted;
void CapturePrint(const char* line, size_t length) { gPrinted.append(line, length).append("\n"); }

class LuaHost : public ::testing::Test {
protected:
    void SetUp() override {
        MakeDisc();
        gPrinted.clear();
        Vyk::SetLuaPrintHandler(CapturePrint);
    }
    void TearDown() override { Vyk::SetLuaPrintHandler(nullptr); }

    // Runs `source` as chunk "=name"; false with the report in `report`.
    static bool Run(lua_State* L, const char* source, std::string* report = nullptr) {
        const int top = lua_gettop(L);
        if (Vyk::LoadBufferChunk(L, source, std::strlen(source), "=test", false) != 0) {
            if (report) *report = lua_tostring(L, -1);
            lua_settop(L, top);
            return false;
        }
        char text[1024] = {};
        const bool ok = Vyk::LuaProtectedCall(L, 0, 0, text, sizeof text);
        if (report) *report = text;
        EXPECT_EQ(lua_gettop(L), top);
        return ok;
    }
};

using LuaPool = LuaHost;
using LuaReset = LuaHost;

constexpr uint32_t kTestPool = 0x10000;

// A manager made before the memory categories exist gives its blocks back to the allocator they
// came from, not to the category allocator made meanwhile. Run in a fresh process, since the
// categories, once made, stay for the rest of the process.
TEST(LuaPoolAllocator, AManagerMadeBeforeTheCategoriesFreesIntoTheAllocatorItTookFrom) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (dizov::XAllocator::Get()) std::_Exit(2);
            static corvalo::test::HostBlockAllocator counting;
            Qe::Allocator::ICoreAllocator::SetDefaultAllocator(&counting);
            auto* m = new Vyk::cLuaStateManager(kTestPool, nullptr);
            const bool gotPool = m->GetMemPoolBlock() != nullptr && m->Alloc(kTestPool) != nullptr;  // and one from the heap
            const size_t taken = counting.live.size();
            dizov::XAllocator::Instance();
            delete m;
            std::_Exit(gotPool && taken == 2 && counting.live.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(LuaPool, SizeClassesReuseOnlyBlocksOfTheirOwnClass) {
    struct Case {
        uint32_t freed, asked;
        bool reused;
    };
    const Case cases[] = {
        {120, 113, true},  {120, 120, true},  {120, 121, false}, {121, 128, true}, {121, 120, false},
        {24, 17, true},    {24, 24, true},    {24, 16, false},   {8, 1, true},     {1000, 993, true},
        {1000, 1001, false},
    };
    for (const Case& c : cases) {
        Vyk::cLuaStateManager m(kTestPool, nullptr);
        void* a = m.Alloc(c.freed);
        ASSERT_TRUE(m.OwnsPoolBlock(a));
        m.Free(a, c.freed);
        const uint32_t used = m.GetMemPoolUsed();
        void* b = m.Alloc(c.asked);
        EXPECT_EQ(b == a, c.reused) << c.freed << " then " << c.asked;
        EXPECT_EQ(m.GetMemPoolUsed() == used, c.reused) << c.freed << " then " << c.asked;
    }
}

TEST_F(LuaPool, FreedBlocksOfAClassComeBackLastInFirstOut) {
    Vyk::cLuaStateManager m(kTestPool, nullptr);
    for (uint32_t n : {40u, 400u}) {
        void* a = m.Alloc(n);
        void* b = m.Alloc(n);
        m.Free(a, n);
        m.Free(b, n);
        EXPECT_EQ(m.Alloc(n), b);
        EXPECT_EQ(m.Alloc(n), a);
        EXPECT_NE(m.Alloc(n), a);
    }
}

TEST_F(LuaPool, BumpKeepsEightByteStepsAndFlagsTheLowWaterMark) {
    Vyk::cLuaStateManager m(kTestPool, nullptr);
    ASSERT_EQ(m.GetMemPoolSize(), kTestPool);
    EXPECT_EQ(m.Alloc(3), m.GetMemPoolBlock());
    EXPECT_EQ(m.GetMemPoolUsed(), 8u);
    // Up to just above the mark: still clear.
    m.Alloc(kTestPool - Vyk::kLuaLowWaterBytes - 8);
    EXPECT_EQ(m.GetMemPoolUsed(), kTestPool - Vyk::kLuaLowWaterBytes);
    EXPECT_FALSE(m.GetNeedToResetHeap());
    void* low = m.Alloc(1);
    EXPECT_TRUE(m.OwnsPoolBlock(low));
    EXPECT_TRUE(m.GetNeedToResetHeap());
    EXPECT_EQ(m.GetEmergencyBlockCount(), 0u);
}

TEST_F(LuaPool, RequestsThePoolCannotServeComeFromTheHeapAndGoBackThere) {
    Vyk::cLuaStateManager m(kTestPool, nullptr);
    void* big = m.Alloc(kTestPool);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(m.OwnsPoolBlock(big));
    EXPECT_EQ(m.GetEmergencyBlockCount(), 1u);
    EXPECT_TRUE(m.GetNeedToResetHeap());
    EXPECT_EQ(m.GetMemPoolUsed(), 0u);
    m.Free(big, kTestPool);
    EXPECT_EQ(m.GetEmergencyBlockCount(), 0u);
    // Beyond the emergency bound nothing is taken, whatever the heap could give.
    EXPECT_EQ(m.Alloc(Vyk::kLuaMaxEmergencyBlock + 1), nullptr);
    EXPECT_EQ(m.GetEmergencyBlockCount(), 0u);
    // A pointer the manager never gave out is left alone.
    int foreign = 0;
    m.Free(&foreign, 16);
    EXPECT_EQ(m.Alloc(16), m.GetMemPoolBlock());
}

TEST_F(LuaPool, LuaAllocKeepsTheOldBlockWhenAGrowFailsAndNeverFailsAShrink) {
    Vyk::cLuaStateManager m(kTestPool, nullptr);
    auto* block = static_cast<char*>(Vyk::cLuaStateManager::LuaAlloc(&m, nullptr, 0, 64));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "keep me", 8);
    EXPECT_EQ(Vyk::cLuaStateManager::LuaAlloc(&m, block, 64, size_t(1) << 30), nullptr);
    EXPECT_EQ(Vyk::cLuaStateManager::LuaAlloc(&m, block, 64, size_t(1) << 40), nullptr);
    EXPECT_STREQ(block, "keep me");
    EXPECT_EQ(m.GetEmergencyBlockCount(), 0u);
    // Moving copies the bytes and frees the old block into its class.
    auto* moved = static_cast<char*>(Vyk::cLuaStateManager::LuaAlloc(&m, block, 64, 200));
    ASSERT_NE(moved, block);
    EXPECT_STREQ(moved, "keep me");
    EXPECT_EQ(m.Alloc(64), block);
    EXPECT_EQ(Vyk::cLuaStateManager::LuaAlloc(&m, moved, 200, 0), nullptr);
    EXPECT_EQ(m.Alloc(200), moved);
}

TEST_F(LuaPool, AShrinkThatFindsNoBlockAnswersTheOldOne) {
    Vyk::cLuaStateManager m(0, nullptr);  // no pool: every block is an emergency block
    auto* block = static_cast<char*>(Vyk::cLuaStateManager::LuaAlloc(&m, nullptr, 0, 64));
    ASSERT_NE(block, nullptr);
    // The shrink's new block must come from the heap too; when even that is refused the old
    // block answers. Here the heap serves, so the bytes move.
    auto* smaller = static_cast<char*>(Vyk::cLuaStateManager::LuaAlloc(&m, block, 64, 32));
    ASSERT_NE(smaller, nullptr);
    EXPECT_EQ(m.GetEmergencyBlockCount(), 1u);
    Vyk::cLuaStateManager::LuaAlloc(&m, smaller, 32, 0);
    EXPECT_EQ(m.GetEmergencyBlockCount(), 0u);
}

class Binder : public Vyk::ILuaStateUtility {
public:
    void PerformLuaCBinding(lua_State* L, void** slot) override {
        order += "C";
        closureSlot = slot;
        if (fail) luaL_error(L, "binding broke");
    }
    void PerformLuaGlobalBinding(lua_State* L) override {
        order += "G";
        lua_pushnumber(L, 3);
        lua_setglobal(L, "boundBeforeSnapshot");
    }
    void PerformChallengeBinding(lua_State*) override { order += "P"; }
    std::string order;
    void** closureSlot = nullptr;
    bool fail = false;
};

TEST_F(LuaReset, InitBindsInOrderStopsTheCollectorAndFailsCleanly) {
    Binder binder;
    Vyk::cLuaStateManager m(Vyk::kChallengeLuaPoolSize, &binder);
    ASSERT_TRUE(m.Init(&binder));
    EXPECT_EQ(binder.order, "CGP");
    EXPECT_NE(binder.closureSlot, nullptr);
    lua_State* L = m.GetLuaState();
    EXPECT_EQ(Vyk::cLuaStateManager::FromState(L), &m);
    EXPECT_EQ(lua_gettop(L), 0);
    // The bound state leaves room above the low-water mark in both pool sizes.
    EXPECT_LT(m.GetMemPoolUsed() + Vyk::kLuaLowWaterBytes, Vyk::kObjectivesLuaPoolSize);
    EXPECT_FALSE(m.GetNeedToResetHeap());
    EXPECT_EQ(m.GetEmergencyBlockCount(), 0u);
    ASSERT_TRUE(m.TakeResetSnapshot());
    // The collector is stopped: garbage stays in the pool.
    const uint32_t before = m.GetMemPoolUsed();
    ASSERT_TRUE(Run(L, "for i = 1, 200 do local t = {i} end collectgarbage('step')"));
    EXPECT_GT(m.GetMemPoolUsed(), before);
    for (const char* name : {Vyk::kMultiDataProviderMetaTable, Vyk::kLuaAttribArrayInfoMetaTable, Vyk::kRefSpecMetaTable}) {
        luaL_getmetatable(L, name);
        EXPECT_TRUE(lua_istable(L, -1)) << name;
        lua_pop(L, 1);
    }

    Binder broken;
    broken.fail = true;
    Vyk::cLuaStateManager failing(Vyk::kChallengeLuaPoolSize, &broken);
    EXPECT_FALSE(failing.Init(&broken));
    EXPECT_EQ(failing.GetLuaState(), nullptr);
}

TEST_F(LuaReset, AResetRestoresGlobalsAndThePoolExactly) {
    Binder binder;
    Vyk::cLuaStateManager m(Vyk::kChallengeLuaPoolSize, &binder);
    ASSERT_TRUE(m.Init(&binder));
    lua_State* L = m.GetLuaState();
    ASSERT_TRUE(m.TakeResetSnapshot());
    EXPECT_TRUE(m.IsSnapshotCompressed());
    const uint32_t used = m.GetMemPoolUsed();
    const std::vector<uint8_t> pool(m.GetMemPoolBlock(), m.GetMemPoolBlock() + m.GetMemPoolSize());
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(Run(L, "made = {} for i = 1, 300 do made[i] = 'x' .. i end boundBeforeSnapshot = nil"));
        EXPECT_GT(m.GetMemPoolUsed(), used);
        m.ResetHeap();
        EXPECT_EQ(m.GetMemPoolUsed(), used);
        EXPECT_FALSE(m.GetNeedToResetHeap());
        EXPECT_TRUE(std::equal(pool.begin(), pool.end(), m.GetMemPoolBlock()));
        std::string report;
        ASSERT_TRUE(Run(L, "assert(made == nil) assert(boundBeforeSnapshot == 3)", &report)) << report;
        m.ResetHeap();
    }
}

TEST_F(LuaReset, OverflowIntoTheHeapIsReclaimedAndBlocksTheSnapshot) {
    Binder binder;
    Vyk::cLuaStateManager m(Vyk::kChallengeLuaPoolSize, &binder);
    ASSERT_TRUE(m.Init(&binder));
    lua_State* L = m.GetLuaState();
    // Without a snapshot a reset does nothing.
    ASSERT_TRUE(Run(L, "early = 1"));
    const uint32_t used = m.GetMemPoolUsed();
    m.ResetHeap();
    EXPECT_EQ(m.GetMemPoolUsed(), used);
    ASSERT_TRUE(m.TakeResetSnapshot());
    ASSERT_TRUE(Run(L, "big = string.rep('z', 200000)"));
    EXPECT_GT(m.GetEmergencyBlockCount(), 0u);
    EXPECT_TRUE(m.GetNeedToResetHeap());
    EXPECT_TRUE(m.HasSnapshot());
    // A snapshot now would own memory the next reset frees: refused.
    EXPECT_FALSE(m.TakeResetSnapshot());
    EXPECT_FALSE(m.HasSnapshot());
}

TEST_F(LuaReset, EmergencyBlocksGoAtTheReset) {
    Binder binder;
    Vyk::cLuaStateManager m(Vyk::kChallengeLuaPoolSize, &binder);
    ASSERT_TRUE(m.Init(&binder));
    lua_State* L = m.GetLuaState();
    ASSERT_TRUE(m.TakeResetSnapshot());
    ASSERT_TRUE(Run(L, "big = string.rep('z', 200000)"));
    ASSERT_GT(m.GetEmergencyBlockCount(), 0u);
    m.ResetHeap();
    EXPECT_EQ(m.GetEmergencyBlockCount(), 0u);
    ASSERT_TRUE(Run(L, "assert(big == nil) early = 2"));
}

class Recorder : public Vyk::IFlushedStateNotifier {
public:
    Recorder(std::string& log, char tag) : mLog(log), mTag(tag) {}
    void NofityLuaStateFlushed() override { mLog += mTag; }

private:
    std::string& mLog;
    char mTag;
};

TEST_F(LuaReset, NestedDeliveriesResetAtTheOutermostEndAfterTellingNotifiers) {
    Binder binder;
    Vyk::cMessageLuaStateManager m(Vyk::kChallengeLuaPoolSize, &binder);
    ASSERT_TRUE(m.Init(&binder));
    ASSERT_TRUE(m.TakeResetSnapshot());
    std::string log;
    Recorder a(log, 'a'), b(log, 'b');
    m.AddNotifier(&a);
    m.AddNotifier(&b);
    m.AddNotifier(&a);
    m.RemoveNotifier(&a);
    m.AddNotifier(&a);
    const uint32_t used = m.GetMemPoolUsed();
    m.BeginDelivery();
    m.BeginDelivery();
    ASSERT_TRUE(Run(m.GetLuaState(), "x = {1, 2, 3}"));
    m.ResetHeapWhenSafe();
    EXPECT_TRUE(m.GetNeedToResetHeap());
    EXPECT_EQ(log, "");
    m.ResetHeap();  // refused during a delivery
    EXPECT_EQ(log, "");
    m.EndDelivery();
    EXPECT_EQ(log, "");
    EXPECT_NE(m.GetMemPoolUsed(), used);
    m.EndDelivery();
    EXPECT_EQ(log, "ba");
    EXPECT_EQ(m.GetMemPoolUsed(), used);
    EXPECT_FALSE(m.GetNeedToResetHeap());
}

// A challenge-sized state, bound and started, for the sandbox cases.
class LuaSandbox : public LuaHost {
protected:
    void SetUp() override {
        LuaHost::SetUp();
        ASSERT_TRUE(m.Init(&binder));
        L = m.GetLuaState();
    }
    Binder binder;
    Vyk::cLuaStateManager m{Vyk::kChallengeLuaPoolSize, &binder};
    lua_State* L = nullptr;
};

TEST_F(LuaSandbox, HostReachingChunksFailInsideTheProtectedCall) {
    const char* const chunks[] = {
        "os.execute('true')",
        "os.remove('x')",
        "os.exit(3)",
        "os.getenv('HOME')",
        "io.popen('ls')",
        "assert(io.open('../x.lua'))",
        "assert(io.open('/etc/passwd'))",
        "assert(io.open('script/ok.lua', 'w'))",
        "assert(io.open('script/ok.lua', 'r+'))",
        "io.write('x')",
        "require('os')",
        "package.loaded.os.execute('true')",
        "debug.setupvalue(print, 1, nil)",
        "debug.getregistry()",
        "assert(loadstring(string.dump(function() end)))",
        "assert(load(function() return nil end) == nil) assert(loadstring('\\27Lua'))",
        "dofile('../x.lua')",
        "dofile('data/../x.lua')",
        "assert(loadfile('/etc/passwd'))",
    };
    for (const char* chunk : chunks) {
        std::string report;
        EXPECT_FALSE(Run(L, chunk, &report)) << chunk;
        EXPECT_EQ(report.rfind("test:1:", 0), 0u) << chunk << " -> " << report;
        EXPECT_NE(report.find("stack traceback:"), std::string::npos) << report;
        // Still usable.
        ASSERT_TRUE(Run(L, "ok = 1 + 1")) << chunk;
    }
}

TEST_F(LuaSandbox, ScriptsReadDiscFilesRunDiscChunksAndPrintToTheChannel) {
    std::string report;
    ASSERT_TRUE(Run(L, R"(
        local f = assert(io.open('script/notes.txt'))
        assert(f:read() == 'first line')
        assert(f:read('*l') == 'second')
        local a, b = f:read('*n', '*n')
        assert(a == 42 and b == 7.5)
        assert(f:read('*a') == '\n')
        assert(f:read('*l') == nil)
        f:close()
        local n = 0
        for line in io.lines('script/notes.txt') do n = n + 1 end
        assert(n == 3)
        assert(dofile('data/script/ok.lua') == 7)
        assert(loadfile('data/script/ok.lua'))()
        assert(loaded == 2)
        assert(loadstring('return 5')() == 5)
        assert(type(os.time()) == 'number' and type(os.clock()) == 'number' and os.date and os.difftime)
        assert(type(debug.traceback()) == 'string')
        assert(package == nil and require == nil and io.popen == nil and os.execute == nil)
        print('hello', 1, nil)
    )", &report)) << report;
    EXPECT_EQ(gPrinted, "hello\t1\tnil\n");
    // A runtime error carries its line; arguments and the function are gone from the stack.
    EXPECT_FALSE(Run(L, "local x = 1\nlocal y = nil + x\n", &report));
    EXPECT_EQ(report.rfind("test:2:", 0), 0u) << report;
    lua_pushcfunction(L, [](lua_State* S) { return luaL_error(S, "native %d", 5); });
    lua_pushnumber(L, 1);
    char text[256];
    EXPECT_FALSE(Vyk::LuaProtectedCall(L, 1, 1, text, sizeof text));
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_NE(std::string(text).find("native 5"), std::string::npos);
}

TEST_F(LuaSandbox, TimeAndDateFollowTheConsoleClock) {
    std::string report;
    ASSERT_TRUE(Run(L, "t0, c0 = os.time(), os.clock()", &report)) << report;
    // Single-precision numbers hold calendar seconds to 128 s, so move on by far more.
    platform::os::AdvanceClock(OSSecondsToTicks(3600));
    ASSERT_TRUE(Run(L, R"(
        local dt, dc = os.difftime(os.time(), t0), os.clock() - c0
        assert(dt >= 3600 - 256 and dt <= 3600 + 256, 'time moved ' .. dt)
        assert(dc >= 3599 and dc <= 3601, 'clock moved ' .. dc)
        assert(os.date('!%Y', os.time()) == os.date('!%Y'))
        assert(os.time({year = 2020, month = 1, day = 1, hour = 12}) ~= nil)
        assert(os.clock() - c0 < 7200, 'clock counts from the state, not the epoch')
    )", &report)) << report;
}

TEST_F(LuaSandbox, DatesOutOfRangeAnswerNil) {
    std::string report;
    ASSERT_TRUE(Run(L, R"(
        local nils = {
            os.date('*t', 1e30), os.date('!%c', -1), os.date('%Y', 0/0), os.date('*t', 1/0), os.date('*t', '1e30'),
            os.time({year = 1e30, month = 1, day = 1}), os.time({year = 2000, month = -1e30, day = 1}),
            os.time({year = '-2147483648', month = 1, day = 1}), os.time({year = 10000, month = 1, day = 1}),
            os.time({year = 1960, month = 1, day = 1}),
        }
        for i = 1, 10 do assert(nils[i] == nil, 'answer ' .. i .. ' is ' .. tostring(nils[i])) end
        assert(os.date('!*t', 0).year == 1970 and os.date('!%Y', 253402300000) == '9999')
        -- A metatable answering differently on each read gets one read of each field.
        local reads = 0
        local sly = setmetatable({}, {__index = function(_, k)
            if k == 'year' then reads = reads + 1 return reads == 1 and 2020 or 1e30 end
            return ({month = 1, day = 1})[k] end})
        assert(os.time(sly) ~= nil and reads == 1)
    )", &report)) << report;
}

TEST_F(LuaSandbox, LibraryCallsAtTheEdgesOfIntegersAreDefined) {
    std::string report;
    // Counts saturate; a -2^31 key is an ordinary hash key.
    ASSERT_TRUE(Run(L, R"(
        assert(string.rep('x', -2^31) == '' and string.rep('', 2^31) == '' and string.rep('ab', 2) == 'abab')
        assert(not pcall(string.rep, 'x', 2^31))
        assert(string.format('%d', 2^63) == string.format('%d', 2^62 * 4))
        assert(string.format('%d', -2^70) == string.format('%d', -2^63) and string.format('%d', 0/0) ~= nil)
        assert(string.format('%x', -1) ~= nil and #string.format('%c', 1e20) == 1 and #string.format('%c', 65) == 1)
        local t = {}
        t[-2^31] = 1
        t[-2147483648] = t[-2^31] + 1
        assert(t[-2^31] == 2 and #t == 0 and ({[-2^31] = 5})[-2147483648] == 5)
        assert(('abc'):sub(-2^31, 2^31) == 'abc' and ('abc'):byte(-2^31) == nil)
    )", &report)) << report;
}

TEST_F(LuaSandbox, ABudgetedCallStopsWhateverTheScriptCatches) {
    const struct {
        const char* source;
        bool ends;
    } cases[] = {
        {"local n = 0 for i = 1, 1000 do n = n + i end", true},
        {"while true do end", false},
        {"while true do pcall(function() while true do end end) end", false},
        {"while true do pcall(error) end", false},
        {"while true do xpcall(function() while true do end end, function() while true do end end) end", false},
        {"local co = coroutine.wrap(function() while true do end end) while true do pcall(co) end", false},
        {"return string.find(string.rep('a', 40), string.rep('a-', 20) .. 'b')", false},
        {"while true do pcall(string.find, string.rep('a', 40), string.rep('a-', 20) .. 'b') end", false},
        {"return string.find(string.rep('a', 400), 'a-b')", true},
    };
    // A coroutine made before any budget, resumed inside one.
    ASSERT_TRUE(Run(L, "early = coroutine.wrap(function() while true do end end)"));
    for (const auto& c : cases) {
        ASSERT_EQ(luaL_loadstring(L, c.source), 0) << c.source;
        char text[256] = {};
        EXPECT_EQ(Vyk::LuaBudgetedCall(L, 0, 0, Vyk::kLuaInstructionBudget, text, sizeof text, false), c.ends) << c.source;
        if (!c.ends) { EXPECT_NE(std::strstr(text, Vyk::kLuaBudgetSpent), nullptr) << c.source << ": " << text; }
        EXPECT_EQ(lua_gettop(L), 0);
        EXPECT_EQ(lua_gethook(L), nullptr) << "the hook outlives the call";
    }
    lua_getglobal(L, "early");
    char text[256] = {};
    EXPECT_FALSE(Vyk::LuaBudgetedCall(L, 0, 0, 5000, text, sizeof text, false));
    // A call inside a budgeted call gets what is left and spends the outer budget with its own.
    lua_pushcfunction(L, [](lua_State* S) {
        luaL_loadstring(S, "while true do end");
        const bool inner = Vyk::LuaBudgetedCall(S, 0, 0, Vyk::kLuaInstructionBudget, nullptr, 0, false);
        lua_pushboolean(S, inner);
        return 1;
    });
    lua_setglobal(L, "nested");
    ASSERT_EQ(luaL_loadstring(L, "local ok = nested() assert(not ok) local n = 0 while n < 10 do n = n + 1 end"), 0);
    EXPECT_FALSE(Vyk::LuaBudgetedCall(L, 0, 0, 50000, text, sizeof text, false));
    EXPECT_NE(std::strstr(text, Vyk::kLuaBudgetSpent), nullptr) << text;
    // Outside a budget, the same script runs unbounded patterns as before.
    EXPECT_TRUE(Run(L, "assert(string.find(string.rep('a', 12), string.rep('a-', 6) .. 'b') == nil)"));
}

TEST_F(LuaSandbox, TheEngineLoadsPrecompiledDiscChunksScriptsCannot) {
    EXPECT_NE(Vyk::LoadDiscChunk(L, "data/script/compiled.luc", false), 0);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("precompiled"), std::string::npos);
    lua_pop(L, 1);
    ASSERT_EQ(Vyk::LoadDiscChunk(L, "data/script/compiled.luc", true), 0);
    ASSERT_TRUE(Vyk::LuaProtectedCall(L, 0, 1));
    EXPECT_EQ(lua_tonumber(L, -1), 11);
    lua_pop(L, 1);
    EXPECT_EQ(Vyk::LoadDiscChunk(L, "data/script/none.lua", true), LUA_ERRFILE);
    lua_pop(L, 1);
    EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
