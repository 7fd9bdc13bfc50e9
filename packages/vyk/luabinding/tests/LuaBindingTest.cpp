#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AttribSys/runtime/RefSpec.h"
#include "luaState/LuaSandbox.h"
#include "luaState/LuaStateManager.h"
#include "luabinding/LuaBindUtil.h"
#include "luabinding/LuaBinding.h"
#include "scaffold/HashName.h"

extern "C" {
#include "lauxlib.h"
}

namespace {

using Bytes = std::vector<uint8_t>;
namespace util = Vyk::LuaBindUtil;

class ScriptTables : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mManager.Init(&mBinding)); }
    lua_State* L() { return mManager.GetLuaState(); }

    // Evaluates `expression` and leaves its value on the stack.
    void Push(const char* expression) {
        const std::string chunk = std::string("return ") + expression;
        ASSERT_EQ(luaL_loadstring(L(), chunk.c_str()), 0) << expression;
        ASSERT_TRUE(Vyk::LuaProtectedCall(L(), 0, 1)) << expression;
    }
    Bytes Serialize(const char* expression, bool allowPointers) {
        Push(expression);
        const int top = lua_gettop(L());
        Bytes out(util::SerializeTable(L(), nullptr, allowPointers));
        EXPECT_EQ(util::SerializeTable(L(), out.data(), allowPointers), out.size());
        EXPECT_EQ(lua_gettop(L()), top);
        lua_pop(L(), 1);
        return out;
    }
    // Runs `check` with the table rebuilt from `bytes` as global `t`.
    bool RoundTrip(const Bytes& bytes, bool allowPointers, const char* check) {
        if (util::DeserializeTable(L(), bytes.data(), uint32_t(bytes.size()), allowPointers) != bytes.size()) return false;
        lua_setglobal(L(), "t");
        if (luaL_loadstring(L(), check) != 0) return false;
        return Vyk::LuaProtectedCall(L(), 0, 0);
    }

    Vyk::cNoLuaBinding mBinding;
    Vyk::cLuaStateManager mManager{Vyk::kChallengeLuaPoolSize, &mBinding};
};

TEST_F(ScriptTables, ThePackedScoreEntryIsEightBytes) {
    const Bytes packed = Serialize("{score = 5}", false);
    ASSERT_EQ(packed.size(), 8u);
    EXPECT_EQ(packed[0], 0x47);
    EXPECT_EQ(packed[5], 0x35);
    EXPECT_EQ(packed[6], 0x05);
    EXPECT_EQ(packed[7], 0x00);
    uint8_t code[8];
    ASSERT_EQ(util::PackIdentifier("score", code), 4u);
    EXPECT_EQ(Bytes(packed.begin() + 1, packed.begin() + 5), Bytes(code, code + 4));
    // Plain when packing is off.
    const Bytes plain = Serialize("{score = 5}", true);
    EXPECT_EQ(plain, (Bytes{0x43, 's', 'c', 'o', 'r', 'e', 0, 0x35, 0x05, 0}));
    EXPECT_TRUE(RoundTrip(packed, false, "assert(t.score == 5)"));
}

TEST_F(ScriptTables, NumbersAreCompactOnlyAsSignedBytes) {
    struct Case {
        const char* value;
        bool compact;
    };
    const Case cases[] = {{"127", true}, {"-128", true}, {"0", true},   {"128", false},
                          {"-129", false}, {"2.5", false}, {"-0.5", false}, {"1e30", false}};
    for (const Case& c : cases) {
        const std::string table = std::string("{[true] = ") + c.value + "}";
        const Bytes b = Serialize(table.c_str(), true);
        ASSERT_EQ(b[0], 0x1B) << c.value;  // boolean key, true
        EXPECT_EQ(b[1], c.compact ? 0x35 : 0x31) << c.value;
        EXPECT_EQ(b.size(), c.compact ? 4u : 7u) << c.value;
        const std::string check = std::string("assert(t[true] == ") + c.value + ")";
        EXPECT_TRUE(RoundTrip(b, true, check.c_str())) << c.value;
    }
}

TEST_F(ScriptTables, IdentifierPackingCoversLettersEscapesAndRefusals) {
    struct Case {
        const char* text;
        uint32_t bytes;  // 0: cannot be packed
    };
    const Case cases[] = {{"a", 2}, {"ab", 2}, {"abc", 3}, {"Score", 5}, {"my_var", 5}, {"x1", 0}, {"a b", 0}, {"", 1}};
    for (const Case& c : cases) {
        uint8_t packed[64];
        EXPECT_EQ(util::PackIdentifier(c.text, nullptr), c.bytes) << c.text;
        ASSERT_EQ(util::PackIdentifier(c.text, packed), c.bytes) << c.text;
        if (!c.bytes) continue;
        char text[128];
        EXPECT_EQ(util::UnpackIdentifier(packed, c.bytes, text, sizeof text), c.bytes) << c.text;
        EXPECT_STREQ(text, c.text);
        // Cut short, or into too small a buffer: refused.
        EXPECT_EQ(util::UnpackIdentifier(packed, c.bytes - 1, text, sizeof text), 0u) << c.text;
        EXPECT_EQ(util::UnpackIdentifier(packed, c.bytes, text, uint32_t(std::strlen(c.text))), 0u) << c.text;
    }
    // Codes 29 to 31 are skipped: "a", 30, "b", end.
    const uint8_t odd[] = {uint8_t(1 | (30 << 5)), uint8_t((30 >> 3) | (2 << 2)), 0};
    char text[8];
    EXPECT_EQ(util::UnpackIdentifier(odd, sizeof odd, text, sizeof text), 3u);
    EXPECT_STREQ(text, "ab");
    // Keys with digits stay plain, and so do long keys.
    const Bytes digit = Serialize("{x1 = true}", false);
    EXPECT_EQ(digit, (Bytes{0x43, 'x', '1', 0, 0x19, 0}));
    const Bytes longKey = Serialize("{[string.rep('a', 128)] = 1}", false);
    EXPECT_EQ(longKey[0], 0x43);
    EXPECT_TRUE(RoundTrip(longKey, false, "assert(t[string.rep('a', 128)] == 1)"));
}

TEST_F(ScriptTables, NestedTablesFunctionsAndPointersRoundTrip) {
    EXPECT_EQ(Serialize("{}", true), Bytes{0});
    int anchor = 0;
    lua_pushlightuserdata(L(), &anchor);
    lua_setglobal(L(), "anchor");
    const char* source = "{ name = 'deck', list = {1, 2, {deep = true}}, f = function(a) return a * 3 end,"
                         "  [4] = 'four', p = anchor, skip = coroutine.create(function() end), n = print }";
    const Bytes withPointers = Serialize(source, true);
    EXPECT_TRUE(RoundTrip(withPointers, true, R"(
        assert(t.name == 'deck' and t.list[2] == 2 and t.list[3].deep == true and t[4] == 'four')
        assert(t.f(4) == 12 and t.skip == nil and t.p == anchor)
        assert(type(t.n) == 'function' and t.n() == nil))"));
    // Without pointers the light userdata is left out, the rest kept.
    const Bytes persistent = Serialize(source, false);
    EXPECT_TRUE(RoundTrip(persistent, false, "assert(t.p == nil and t.name == 'deck' and t.list[3].deep)"));
    // A stream with pointers is refused by a reader that allows none.
    const int top = lua_gettop(L());
    EXPECT_EQ(util::DeserializeTable(L(), withPointers.data(), uint32_t(withPointers.size()), false), 0u);
    EXPECT_EQ(lua_gettop(L()), top);
}

TEST_F(ScriptTables, CyclesAndDeepNestingAreLeftOut) {
    const Bytes cycle = Serialize("(function() local a = {x = 1} a.self = a a.again = {a} return a end)()", true);
    EXPECT_TRUE(RoundTrip(cycle, true, "assert(t.x == 1 and t.self == nil and t.again[1] == nil)"));
    const Bytes deep = Serialize("(function() local r = {} local c = r for i = 1, 100 do c.n = {} c = c.n end return r end)()", true);
    EXPECT_TRUE(RoundTrip(deep, true, R"(
        local depth, c = 0, t
        while c.n do depth, c = depth + 1, c.n end
        assert(depth > 8 and depth < 100))"));
}

TEST_F(ScriptTables, UserdataKeepTheirBlockAndFindTheirMetatableByName) {
    util::LoadMetatable(L(), "TestMeta");
    lua_pop(L(), 1);
    lua_newtable(L());
    auto* block = static_cast<uint8_t*>(lua_newuserdata(L(), 3));
    block[0] = 7, block[1] = 8, block[2] = 9;
    util::AttachMetatable(L(), "TestMeta");
    lua_setfield(L(), -2, "u");
    Bytes bytes(util::SerializeTable(L(), nullptr, true));
    util::SerializeTable(L(), bytes.data(), true);
    lua_pop(L(), 1);
    const Bytes expected = {0x43, 'u', 0, 0x71, 3, 7, 8, 9};
    ASSERT_GE(bytes.size(), expected.size() + 5);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin()));
    const uint32_t hash = GetHashValue32("TestMeta");
    EXPECT_EQ(bytes[8], uint8_t(hash >> 24));
    ASSERT_EQ(util::DeserializeTable(L(), bytes.data(), uint32_t(bytes.size()), true), bytes.size());
    lua_getfield(L(), -1, "u");
    ASSERT_EQ(lua_type(L(), -1), LUA_TUSERDATA);
    EXPECT_EQ(static_cast<uint8_t*>(lua_touserdata(L(), -1))[2], 9);
    ASSERT_TRUE(lua_getmetatable(L(), -1));
    luaL_getmetatable(L(), "TestMeta");
    EXPECT_TRUE(lua_rawequal(L(), -1, -2));
    lua_settop(L(), 0);
    // An unknown metatable fails the whole table.
    bytes[8] ^= 0xFF;
    EXPECT_EQ(util::DeserializeTable(L(), bytes.data(), uint32_t(bytes.size()), true), 0u);
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(ScriptTables, BrokenStreamsFailAndLeaveTheStackAsItWas) {
    const Bytes cases[] = {
        {0x43, 'k', 0, 0},                    // a key without its value
        {0x43, 'k', 0},                       // no terminator
        {0x35, 5, 0},                         // a value where a key belongs
        {0x43, 'k', 0, 0x43, 'v', 0, 0},      // a key where a value belongs
        {0x01, 0},                            // nil
        {0x83, 0x19, 0},                      // a thread key
        {0x93, 0x19, 0},                      // a type beyond thread
        {0x02, 0},                            // bit 0 clear
        {0x43, 'k'},                          // string without its end
        {0x53, 0, 0x19, 0},                   // a table as key
        {0x33, 0x7F, 0xC0, 0, 0, 0x19, 0},    // a NaN key
        {0x31, 0x35},                         // truncated float
        {0x43, 'k', 0, 0x61, 0, 0, 1, 0, 0},  // function longer than the stream
        {0x47, 0xFF, 0xFF},                   // packed key that never ends
        {0x43, 'k', 0, 0x21, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // light userdata without permission
    };
    lua_pushnumber(L(), 42);
    for (const Bytes& b : cases) {
        EXPECT_EQ(util::DeserializeTable(L(), b.data(), uint32_t(b.size()), false), 0u) << int(b[0]);
        EXPECT_EQ(lua_gettop(L()), 1);
    }
    EXPECT_EQ(util::DeserializeTable(L(), nullptr, 0, true), 0u);
    // Deeper than the bound: refused rather than recursing on.
    Bytes deep;
    deep.push_back(0x33), deep.push_back(1);
    for (int i = 0; i < 40; ++i) deep.push_back(0x51), deep.push_back(0x33), deep.push_back(1);
    deep.insert(deep.end(), 40 + 1, 0);
    EXPECT_EQ(util::DeserializeTable(L(), deep.data(), uint32_t(deep.size()), true), 0u);
    EXPECT_EQ(lua_gettop(L()), 1);
    // A chunk that does not load becomes its message; a trailing byte is not consumed.
    const Bytes badCode = {0x43, 'f', 0, 0x61, 0, 0, 0, 2, 'x', '=', 0, 0xAA};
    ASSERT_EQ(util::DeserializeTable(L(), badCode.data(), uint32_t(badCode.size()), false), badCode.size() - 1);
    lua_getfield(L(), -1, "f");
    EXPECT_EQ(lua_type(L(), -1), LUA_TSTRING);
}

TEST(ScriptBinding, RoundIntTakesHalvesAwayFromZeroAndSaturates) {
    const std::pair<float, int32_t> cases[] = {
        {2.5f, 3},  {-2.5f, -3}, {2.49f, 2},  {-0.4f, 0}, {0.49999997f, 0}, {1e20f, INT32_MAX},
        {-1e20f, INT32_MIN}, {NAN, INT32_MIN}, {0.0f, 0}, {-0.5f, -1},
    };
    for (auto [x, want] : cases) EXPECT_EQ(Lua::Binding::RoundInt(x), want) << x;
}

int Echo(lua_State* L) {
    auto* slot = static_cast<void**>(Lua::Binding::GetClosureData(L, 1, nullptr));
    lua_pushnumber(L, slot ? *static_cast<int*>(*slot) : -1);
    Lua::Binding::PushData(L, Lua::BindUtil::GetManagerData<void*>(L));
    return 2;
}

int FillColours(lua_State* L) {
    lua_pushnumber(L, 2);
    lua_setfield(L, 1, "Blue");
    return 0;
}

TEST_F(ScriptTables, BindModuleAndTheArgumentHelpers) {
    int current = 9, manager = 0;
    void* slot = &current;
    const Lua::Binding::BIND table[] = {
        {Lua::Binding::kBindFunction, "Echo", Echo, 0},
        {Lua::Binding::kBindNumber, "Half", nullptr, 0.5f},
        {Lua::Binding::kBindEnum, "eColour", FillColours, 0},
        {99, "Stop", nullptr, 0},
        {Lua::Binding::kBindNumber, "Never", nullptr, 1},
        {0, nullptr, nullptr, 0},
    };
    Lua::Binding::BindModule(L(), "Mod", &slot, &manager, table);
    const Lua::Binding::BIND empty[] = {{0, nullptr, nullptr, 0}};
    Lua::Binding::BindModule(L(), "Empty", nullptr, nullptr, empty);
    EXPECT_EQ(lua_gettop(L()), 0);
    Push("(function() local a, b = Mod.Echo() return {a, b, Mod.Half, Mod.eColour.Blue, Mod.Stop, Mod.Never, next(Empty)} end)()");
    lua_rawgeti(L(), -1, 1);
    EXPECT_EQ(lua_tonumber(L(), -1), 9);
    lua_rawgeti(L(), -2, 2);
    EXPECT_EQ(lua_touserdata(L(), -1), &manager);
    lua_rawgeti(L(), -3, 3);
    EXPECT_EQ(lua_tonumber(L(), -1), 0.5f);
    lua_rawgeti(L(), -4, 4);
    EXPECT_EQ(lua_tonumber(L(), -1), 2);
    lua_settop(L(), 1);
    EXPECT_EQ(lua_objlen(L(), 1), 4u);  // Stop, Never and Empty's entry are nil
    lua_settop(L(), 0);

    // Argument helpers never raise.
    lua_pushnumber(L(), 1);                  // 1
    lua_pushstring(L(), "true");             // 2
    lua_pushboolean(L(), 0);                 // 3
    lua_newuserdata(L(), 8);                 // 4
    lua_pushlightuserdata(L(), &manager);    // 5
    lua_pushnumber(L(), -2.5f);              // 6
    using namespace Lua::Binding;
    EXPECT_TRUE(GetBool(L(), 1, false) == false && GetBool(L(), 2, true) && !GetBool(L(), 3, true));
    EXPECT_TRUE(GetBool(L(), 1) && !GetBool(L(), 3) && !GetBool(L(), 9));
    EXPECT_EQ(GetInt(L(), 6), -3);
    EXPECT_EQ(GetInt(L(), 2, 7), 7);
    EXPECT_EQ(GetInt(L(), 9), 0);
    void* fallback = &current;
    EXPECT_EQ(GetData(L(), 4, fallback), fallback);
    EXPECT_EQ(GetData(L(), 4), lua_touserdata(L(), 4));
    EXPECT_EQ(GetData(L(), 5, fallback), &manager);
    EXPECT_EQ(GetString(L(), 9), nullptr);
    lua_settop(L(), 0);
}

TEST_F(ScriptTables, LoadMetatableKeepsTheFirstAndTheAccessorsCheckTheirArgument) {
    util::LoadMetatable(L(), "Once");
    lua_pushnumber(L(), 1);
    lua_setfield(L(), -2, "marker");
    util::LoadMetatable(L(), "Once");
    EXPECT_TRUE(lua_rawequal(L(), -1, -2));
    lua_getfield(L(), -1, "metatablename");
    EXPECT_STREQ(lua_tostring(L(), -1), "Once");
    lua_getfield(L(), -2, "__index");
    EXPECT_TRUE(lua_rawequal(L(), -1, -2 - 1));
    lua_settop(L(), 0);

    util::AttachRefSpecLookup(L(), Attrib::RefSpec(0x1111, 0x2222));
    auto* keys = static_cast<util::tRefSpecKeys*>(lua_touserdata(L(), -1));
    EXPECT_EQ(keys->mCollectionKey, 0x2222u);
    lua_setglobal(L(), "ref");
    Push("{ref.anything, rawequal(getmetatable(ref), getmetatable(ref))}");
    lua_rawgeti(L(), -1, 1);
    EXPECT_TRUE(lua_isnil(L(), -1));  // no accessors yet
    lua_settop(L(), 0);
    // The accessor of another metatable's userdata refuses it.
    luaL_getmetatable(L(), Vyk::kRefSpecMetaTable);
    lua_getfield(L(), -1, "__index");
    lua_pushlightuserdata(L(), this);
    lua_pushstring(L(), "x");
    char report[256];
    EXPECT_FALSE(Vyk::LuaProtectedCall(L(), 2, 1, report, sizeof report));
    EXPECT_NE(std::string(report).find("cLuaStateManager::GetRefSpecMetaTableName expected"), std::string::npos);
    lua_settop(L(), 0);
}

TEST_F(ScriptTables, FormatValueRendersEachType) {
    struct Case {
        const char* expression;
        const char* text;  // prefix
    };
    const Case cases[] = {{"nil", "nil"},       {"true", "true"},    {"4", "4"},   {"2.25", "2.25"},
                          {"'hi'", "\"hi\""},   {"{}", ""},          {"print", "C Function: 0x"},
                          {"function() end", "Lua Function"}, {"coroutine.create(function() end)", "THREAD: 0x"}};
    for (const Case& c : cases) {
        Push(c.expression);
        char text[128], type[32];
        util::FormatValue(L(), -1, text, sizeof text, type, sizeof type);
        EXPECT_EQ(std::string(text).rfind(c.text, 0), 0u) << c.expression << " -> " << text;
        EXPECT_STREQ(type, lua_typename(L(), lua_type(L(), -1)));
        lua_pop(L(), 1);
    }
}

}  // namespace
