#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "scaffold/GameLua.h"
#include "tests/support/TestDisc.h"
#include "tests/support/TestPlatform.h"
#include "ztcore/TokenFile.h"
#include "ztfilesystem/FileSystem.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

namespace {

// One disc, one category allocator and one loader for the whole binary, made by the first case
// that runs (the platform is up by then), the allocator first so that it takes the arenas whole.
void MakeScriptDisc() {
    static const bool made = [] {
        dizov::XAllocator::Instance();
        corvalo::test::WriteDiscFile("luadisc/data/script/third.lua", "result = tostring(1/3)\n");
        corvalo::test::WriteDiscFile("luadisc/data/script/broken.lua", "x = = 1\n");
        corvalo::test::WriteDiscFile("luadisc/data/script/empty.lua", "");
        corvalo::test::WriteDiscFile("luadisc/data/camera/shake.txt", "  amp 0.25\n\tfreq\r\n12 ");
        return corvalo::test::MountTestDisc("luadisc");
    }();
    ASSERT_TRUE(made);
}

[[maybe_unused]] ::testing::Environment* const gDisc =
    ::testing::AddGlobalTestEnvironment(new corvalo::test::TestDiscEnvironment);

class ScriptDisc : public ::testing::Test {
protected:
    void SetUp() override { MakeScriptDisc(); }
};
using GameLuaFullPath = ScriptDisc;
using GameLuaFiles = ScriptDisc;
using GameLuaChunks = ScriptDisc;
using TokenFileOpen = ScriptDisc;

// The category allocator keeps no per-category counts: a block is known to be its own by where it
// lies, and a block that was not given back shows when the next load of the same file lands
// elsewhere (its heaps and small-object allocator hand a freed block out again).
bool IsCategoryBlock(const void* block) {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    if (categories->IsSmallBlock(block)) return true;
    auto* p = static_cast<const uint8_t*>(block);
    for (uint32_t i = 0; i < categories->GetNumHeaps(); ++i) {
        const dizov::tHeapInfo* info = categories->GetHeapInfo(i);
        auto* base = static_cast<const uint8_t*>(info->mHeapBase);
        if (base && p >= base && p < base + info->mHeapSize) return true;
    }
    return false;
}

const void* WhereTheNextLuaBufferGoes() {
    uint32_t size = 0;
    void* buffer = GameLuaLoadFile("data\\script/third.lua", &size);
    GameLuaDeleteFileBuffer(buffer);
    return buffer;
}

class LuaState {
public:
    LuaState() : L(luaL_newstate()) { luaL_openlibs(L); }
    ~LuaState() { lua_close(L); }
    lua_State* const L;
};

TEST_F(GameLuaFullPath, PrefixesTheDataFolderAndRefusesPathsThatLeaveIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"script/x.lua", "data\\script/x.lua"},
        {"script\\sub\\x.lua", "data\\script/sub/x.lua"},
        {"data\\x.lua", "data\\data/x.lua"},  // already prefixed paths get the prefix again
        {"a/..b/c..", "data\\a/..b/c.."},     // only a whole ".." part climbs
        {"/etc/passwd", ""},
        {"\\x.lua", ""},
        {"../x.lua", ""},
        {"script\\..\\..\\x.lua", ""},
        {"script/..", ""},
        {"dvd:x.lua", ""},
        {"C:x.lua", ""},
        {"big:x.lua", ""},
    };
    for (auto [in, out] : cases) {
        char dest[kGameLuaFullPathSize];
        std::memset(dest, 'z', sizeof dest);
        EXPECT_EQ(GameLuaGetFullPath(in, dest), out[0] != 0) << in;
        EXPECT_STREQ(dest, out) << in;
    }
    std::string longest(kGameLuaMaxPathLength, 'a');
    char dest[kGameLuaFullPathSize];
    ASSERT_TRUE(GameLuaGetFullPath(longest.c_str(), dest));
    EXPECT_EQ(std::string(dest), "data\\" + longest);
    EXPECT_FALSE(GameLuaGetFullPath((longest + "b").c_str(), dest));
    EXPECT_STREQ(dest, "");
}

TEST_F(GameLuaFiles, LoadGivesTheWholeFileInTheLuaCategoryAndDeleteGivesItBack) {
    const void* spot = WhereTheNextLuaBufferGoes();
    ASSERT_NE(spot, nullptr);
    uint32_t size = 7;
    void* buffer = GameLuaLoadFile("data\\script/third.lua", &size);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(size, std::strlen("result = tostring(1/3)\n"));
    EXPECT_EQ(std::memcmp(buffer, "result = tostring(1/3)\n", size), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % 16, 0u);
    EXPECT_TRUE(IsCategoryBlock(buffer));
    EXPECT_EQ(buffer, spot);
    // Held buffers push the next one elsewhere; given back, their place is taken again.
    uint32_t otherSize = 0;
    void* other = GameLuaLoadFile("data\\script/third.lua", &otherSize);
    EXPECT_NE(other, buffer);
    GameLuaDeleteFileBuffer(other);
    GameLuaDeleteFileBuffer(buffer);
    GameLuaDeleteFileBuffer(nullptr);
    EXPECT_EQ(WhereTheNextLuaBufferGoes(), spot);

    buffer = GameLuaLoadFile("dvd:data/script/third.lua", &size);
    EXPECT_NE(buffer, nullptr) << "the disc's own device is allowed";
    GameLuaDeleteFileBuffer(buffer);
}

TEST_F(GameLuaFiles, MissingAndUnsafePathsLoadNothing) {
    const void* spot = WhereTheNextLuaBufferGoes();
    for (const char* path : {"data\\script/missing.lua", "/data/script/third.lua", "data/../data/script/third.lua",
                             "big:data/script/third.lua", "dvd:../data/script/third.lua"}) {
        uint32_t size = 7;
        EXPECT_EQ(GameLuaLoadFile(path, &size), nullptr) << path;
        EXPECT_EQ(size, 0u) << path;
    }
    EXPECT_EQ(WhereTheNextLuaBufferGoes(), spot);
}

TEST_F(GameLuaChunks, AChunkFromTheDiscRunsWithSinglePrecisionNumbers) {
    LuaState lua;
    char path[kGameLuaFullPathSize];
    ASSERT_TRUE(GameLuaGetFullPath("script/third.lua", path));
    const void* spot = WhereTheNextLuaBufferGoes();
    ASSERT_EQ(GameLuaLoadChunk(lua.L, path), 0) << lua_tostring(lua.L, -1);
    EXPECT_EQ(lua_gettop(lua.L), 1) << "only the chunk is left";
    EXPECT_EQ(WhereTheNextLuaBufferGoes(), spot) << "the file buffer went back";
    ASSERT_EQ(lua_pcall(lua.L, 0, 0, 0), 0) << lua_tostring(lua.L, -1);
    lua_getglobal(lua.L, "result");
    EXPECT_STREQ(lua_tostring(lua.L, -1), "0.3333333");
}

TEST_F(GameLuaChunks, AnEmptyFileIsAnEmptyChunk) {
    LuaState lua;
    ASSERT_EQ(GameLuaLoadChunk(lua.L, "data\\script/empty.lua"), 0);
    EXPECT_EQ(lua_gettop(lua.L), 1);
    EXPECT_EQ(lua_pcall(lua.L, 0, 0, 0), 0);
}

TEST_F(GameLuaChunks, FailuresLeaveOneMessageAndGiveTheBufferBack) {
    const std::string tooLong = "data\\" + std::string(kGameLuaMaxPathLength, 'a');
    struct Case {
        const char* path;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"data\\script/missing.lua", LUA_ERRFILE, "cannot read data\\script/missing.lua"},
        {"../script/third.lua", LUA_ERRFILE, "cannot read ../script/third.lua"},
        {tooLong.c_str(), LUA_ERRFILE, "cannot read data\\aaa"},
        {"data\\script/broken.lua", LUA_ERRSYNTAX, "data\\script/broken.lua:1:"},
    };
    for (const Case& c : cases) {
        LuaState lua;
        lua_pushinteger(lua.L, 5);  // something below, which must survive
        const void* spot = WhereTheNextLuaBufferGoes();
        EXPECT_EQ(GameLuaLoadChunk(lua.L, c.path), c.status) << c.path;
        ASSERT_EQ(lua_gettop(lua.L), 2) << c.path;
        EXPECT_EQ(lua_tointeger(lua.L, 1), 5);
        const char* message = lua_tostring(lua.L, -1);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(std::string(message).rfind(c.message, 0), 0u) << message;
        EXPECT_EQ(WhereTheNextLuaBufferGoes(), spot) << c.path;
    }
}

TEST_F(GameLuaChunks, TheReaderHandsTheFileOverOnceThenEnds) {
    GameLuaReaderState state;
    std::strcpy(state.mFileName, "data\\script/third.lua");
    size_t size = 0;
    const char* piece = GameLuaReader(nullptr, &state, &size);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece, state.mBuffer);
    EXPECT_EQ(size, std::strlen("result = tostring(1/3)\n"));
    EXPECT_TRUE(state.mDone);
    EXPECT_EQ(GameLuaReader(nullptr, &state, &size), nullptr);
    EXPECT_EQ(size, 0u);
    GameLuaDeleteFileBuffer(state.mBuffer);
}

TEST_F(TokenFileOpen, ReadsTheFileThroughTheLoaderInTheSystemMem2Category) {
    // The token text shares the Lua category's heap.
    const void* spot = WhereTheNextLuaBufferGoes();
    {
        TokenFile f("data\\camera/shake.txt");
        EXPECT_NE(WhereTheNextLuaBufferGoes(), spot) << "the text is held";
        const char* expected[] = {"amp", "0.25", "freq", "12"};
        for (const char* token : expected) {
            const char* got = f.ReadStr();
            ASSERT_NE(got, nullptr) << token;
            EXPECT_STREQ(got, token);
        }
        EXPECT_EQ(f.ReadStr(), nullptr);
        EXPECT_FALSE(f.Open("data\\camera/missing.txt"));
        EXPECT_EQ(f.ReadStr(), nullptr) << "a failed open leaves nothing to read";
        EXPECT_EQ(WhereTheNextLuaBufferGoes(), spot) << "opening again closes";
        EXPECT_TRUE(f.Open("data/camera/shake.txt"));
        EXPECT_STREQ(f.ReadStr(), "amp");
    }
    EXPECT_EQ(WhereTheNextLuaBufferGoes(), spot);
}

}  // namespace
