#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "AttribSys/runtime/Alloc.h"
#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Key.h"
#include "AttribSys/runtime/RefSpec.h"
#include "AttribSys/runtime/Vault.h"
#include "code/main/vykattribsys/AttribSys.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "code/script/LuaManager.h"
#include "dizov/XAllocator.h"
#include "luaState/LuaAttributes.h"
#include "luaState/LuaStateManager.h"
#include "luabinding/LuaBindUtil.h"
#include "tools/vault/VaultFile.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace {

namespace vault = corvalo::tools::vault;
using Attrib::StringToKey;

// Eight big-endian bytes of a key, as "HH HH ...".
std::string KeyBytes(uint64_t key) {
    std::string out;
    char hex[4];
    for (int i = 7; i >= 0; --i) {
        std::snprintf(hex, sizeof hex, " %02x", unsigned(key >> (8 * i)) & 0xFFu);
        out += hex;
    }
    return out;
}

// A reference record: class key, collection key, cache word and padding.
std::string ReferenceBytes(const char* cls, const char* coll) {
    return "bytes" + KeyBytes(StringToKey(cls)) + KeyBytes(StringToKey(coll)) + " 00 00 00 00 00 00 00 00";
}

std::string Zeros(int n) {
    std::string out = "bytes";
    for (int i = 0; i < n; ++i) out += " 00";
    return out;
}

// One field of each type the scripts know, plus one they do not: its type, its size, the value in
// the source and what a script reads ("lightuserdata" and "reference" are checked by kind).
struct TypeCase {
    std::string type;
    uint32_t size;
    std::string value;
    std::string read;
};

std::vector<TypeCase> TypeCases() {
    const std::string volume = "bytes 00 00 00 00 00 00 00 00" + KeyBytes(16777217ull);  // 2^24 + 1
    std::vector<TypeCase> cases = {
        {"Qe::Reflection::Float", 4, "2.5", "number 2.5"},
        {"Qe::Reflection::Double", 8, "1.25", "number 1.25"},
        {"Qe::Reflection::Int64", 8, "-5", "number -5"},
        {"Qe::Reflection::Int32", 4, "-100000", "number -100000"},
        {"Qe::Reflection::Int16", 2, "-300", "number -300"},
        {"Qe::Reflection::Int8", 1, "-7", "number -7"},
        {"Qe::Reflection::UInt64", 8, "16777217", "number 16777216"},
        {"Qe::Reflection::UInt32", 4, "4000000000", "number 4000000000"},
        {"Qe::Reflection::UInt16", 2, "65535", "number 65535"},
        {"Qe::Reflection::UInt8", 1, "200", "number 200"},
        {"Qe::Reflection::Char", 1, "65", "string A"},
        {"Qe::Reflection::Bool", 1, "true", "boolean true"},
        {"Qe::Reflection::Text", 4, "\"hello\"", "string hello"},
        {"Attrib::RefSpec", 24, "ref luatarget target", "reference"},
        {"Vyk::Challenge::tTriggerVolumeInstanceID", 16, volume, "number 16777216"},
        {"Vyk::Challenge::tLocationID", 4, Zeros(4), "lightuserdata"},
        {"Vyk::Challenge::tVisualEditorData", 32, Zeros(32), "lightuserdata"},
        {"BE::tOwnTheLotRequirements", 16, Zeros(16), "lightuserdata"},
        {"BE::tHallOfMeatRequirements", 16, Zeros(16), "lightuserdata"},
        {"Vyk::Challenge::tCompetitorInfo", 8, Zeros(8), "lightuserdata"},
        {"Vyk::Challenge::tUnscriptedRecord", 4, Zeros(4), "nil"},
    };
    const char* references[] = {"tContestRoundDefinition", "tRaceHeatDefinition", "tRaceLegDefinition",
                                "tRaceBranchDefinition",   "tRaceGroupDefinition", "tRaceGateDefinition",
                                "tRaceMusicPaceDefinition", "tCompetitorDefinition"};
    for (const char* r : references)
        cases.push_back({std::string("Vyk::Challenge::") + r, 24, ReferenceBytes("luatarget", "target"), "reference"});
    const char* enums[] = {"Vyk::Challenge::eContestType",        "Vyk::Challenge::eRaceType",
                           "Vyk::Challenge::eRaceGateAudio",      "Vyk::Challenge::eRaceMusicProgress",
                           "BE::eStatistic",                      "BE::eHOMStatistic",
                           "Vyk::Challenge::eObjectiveFlow",      "Vyk::Challenge::eVykChallengeIndicators",
                           "Vyk::BE::eCharacter",                 "Vyk::Audio::eVykCharacters",
                           "Vyk::Challenge::eChallengePhotoCoverType", "Vyk::Challenge::eChallengeTypes",
                           "Vyk::HUD::eHUDComponent",             "Vyk::Challenge::eChallengeFlow"};
    int value = -3;
    for (const char* e : enums) {
        cases.push_back({e, 4, std::to_string(value), "number " + std::to_string(value)});
        value += 5;
    }
    return cases;
}

std::string FieldName(size_t i) { return "v" + std::to_string(i); }

// Laid-out 8-byte values at offsets of 4 mod 8, and what a script reads of them.
struct WideCase {
    const char* field;
    const char* type;
    uint32_t offset;
    const char* value;
    const char* read;
};
const WideCase kWideCases[] = {
    {"wideDouble", "Qe::Reflection::Double", 4, "-3.5", "number -3.5"},
    {"wideInt64", "Qe::Reflection::Int64", 12, "-4096", "number -4096"},
    {"wideUInt64", "Qe::Reflection::UInt64", 20, "16777217", "number 16777216"},
};

// The schema: the class "luatypes" with one field per case, arrays and a laid-out value; the
// class "luatarget" that references name; "luaother", the first data provider.
std::string Schema(const std::vector<TypeCase>& cases) {
    std::string out;
    std::vector<std::string> declared;
    auto declare = [&](const std::string& name, uint32_t size) {
        for (const std::string& d : declared)
            if (d == name) return;
        declared.push_back(name);
        out += "type " + name + " " + std::to_string(size) + "\n";
    };
    for (const TypeCase& c : cases) declare(c.type, c.size);
    out += "class luatypes layout 32\n";
    for (size_t i = 0; i < cases.size(); ++i) {
        const bool wide = cases[i].size >= 8;
        out += "  field " + FieldName(i) + " " + cases[i].type + (wide ? " align 8" : "") + "\n";
    }
    out += "  field ints Qe::Reflection::Int32 array 4\n";
    out += "  field texts Qe::Reflection::Text array 2\n";
    out += "  field refs Attrib::RefSpec array 2 align 8\n";
    out += "  field volumes Vyk::Challenge::tTriggerVolumeInstanceID array 2 align 8\n";
    out += "  field laid Qe::Reflection::Int32 offset 0\n";
    // Plain 8-byte values need only a 4-byte step in a layout: these lie 4 bytes off 8.
    for (const WideCase& w : kWideCases)
        out += std::string("  field ") + w.field + " " + w.type + " offset " + std::to_string(w.offset) + "\n";
    out += "  field unset Qe::Reflection::Int32\n";
    out += "end\n";
    out += "class luatarget\n  field name Qe::Reflection::Text\n  field speed Qe::Reflection::Float\n"
           "  field marks Qe::Reflection::Int32 array 3\nend\n";
    out += "class luaother\n  field extra Qe::Reflection::Int32\n  field v0 Qe::Reflection::Float\nend\n";
    return out;
}

std::string Sources(const std::vector<TypeCase>& cases) {
    std::string out = "collection luatypes all\n";
    for (size_t i = 0; i < cases.size(); ++i) out += "  " + FieldName(i) + " = " + cases[i].value + "\n";
    out += "  ints = [10, 20, 30]\n";
    out += "  texts = [\"first\", \"second\"]\n";
    out += "  refs = [ref luatarget target, ref luatarget other]\n";
    out += "  volumes = [bytes 00 00 00 00 00 00 00 00" + KeyBytes(3) + ", bytes 00 00 00 00 00 00 00 00" +
           KeyBytes(0x100000001ull) + "]\n";
    out += "  laid = 99\n";
    for (const WideCase& w : kWideCases) out += std::string("  ") + w.field + " = " + w.value + "\n";
    out += "end\n";
    out += "collection luatarget target\n  name = \"target-name\"\n  speed = 4.5\n  marks = [7, 8, 9]\nend\n";
    out += "collection luatarget other\n  name = \"other-name\"\nend\n";
    // A provider whose class does not define the typed fields (except v0, which it shadows).
    out += "collection luaother first\n  extra = 5\n  v0 = 8.5\nend\n";
    return out;
}

class LuaAttributes : public ::testing::Test {
protected:
    void SetUp() override {
        mCases = TypeCases();
        Mount("luaattr", Schema(mCases), Sources(mCases), {{"luaother", "first"}, {"luatypes", "all"}});
    }

    // Writes the vault to the disc folder `folder`, loads it and binds "data" to the providers.
    void Mount(const std::string& folder, const std::string& schemaText, const std::string& sourcesText,
               const std::vector<std::pair<const char*, const char*>>& providers) {
        dizov::XAllocator::Instance();
        corvalo::test::MountVaultDisc();
        vault::Schema schema;
        std::string error;
        ASSERT_TRUE(vault::ParseSchema(schemaText, schema, error)) << error;
        std::vector<vault::SourceCollection> sources;
        ASSERT_TRUE(vault::ParseSources(sourcesText, sources, error)) << error;
        vault::VaultFiles files;
        ASSERT_TRUE(vault::WriteVault(schema, sources, {}, files, error)) << error;
        corvalo::test::PutOnVaultDisc(folder + "/data/db/", files);
        Vyk::AttribSys system;
        mVault = system.LoadAttributeSystemVault((folder + "/data\\db/skater.vlt").c_str());
        ASSERT_NE(mVault, nullptr);
        for (const auto& [cls, coll] : providers) {
            mProviders.emplace_back(Attrib::FindCollection(StringToKey(cls), StringToKey(coll)), 0);
            ASSERT_NE(mProviders.back().GetCollectionPtr(), nullptr) << cls << " " << coll;
        }
        mManager = std::make_unique<Vyk::cLuaStateManager>(Vyk::kChallengeLuaPoolSize, &mUtility);
        ASSERT_TRUE(mManager->Init(&mUtility));
        lua_State* L = mManager->GetLuaState();
        auto* u = static_cast<Vyk::tProviderUserdata*>(lua_newuserdata(L, sizeof(Vyk::tProviderUserdata)));
        *u = {this, &mProviders, 0};
        luaL_getmetatable(L, Vyk::kMultiDataProviderMetaTable);
        lua_setmetatable(L, -2);
        lua_setglobal(L, "data");
    }
    void TearDown() override {
        mManager.reset();
        mProviders.clear();
        if (mVault) {
            mVault->Deinitialize(false);
            EXPECT_TRUE(mVault->Release());
        }
    }

    // Runs `chunk` ("return ...") and describes its one result as "type value".
    std::string Read(const std::string& chunk) {
        lua_State* L = mManager->GetLuaState();
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return "error " + error;
        }
        // Lua names light and full userdata alike.
        std::string out = lua_type(L, -1) == LUA_TLIGHTUSERDATA ? "lightuserdata" : luaL_typename(L, -1);
        char number[32];
        switch (lua_type(L, -1)) {
        case LUA_TNUMBER:
            std::snprintf(number, sizeof number, " %.10g", double(lua_tonumber(L, -1)));
            out += number;
            break;
        case LUA_TSTRING: out += std::string(" ") + lua_tostring(L, -1); break;
        case LUA_TBOOLEAN: out += lua_toboolean(L, -1) ? " true" : " false"; break;
        default: break;
        }
        lua_pop(L, 1);
        return out;
    }

    Lua::Manager mUtility;
    std::vector<TypeCase> mCases;
    Attrib::Vault* mVault = nullptr;
    Vyk::tDataProviders mProviders;
    std::unique_ptr<Vyk::cLuaStateManager> mManager;
};

TEST_F(LuaAttributes, EveryTypeReadsAsItsLuaValue) {
    for (size_t i = 1; i < mCases.size(); ++i) {
        const TypeCase& c = mCases[i];
        const std::string field = "data." + FieldName(i);
        if (c.read == "reference") {
            EXPECT_EQ(Read("return " + field), "userdata") << c.type;
            EXPECT_EQ(Read("return " + field + ".name"), "string target-name") << c.type;
            EXPECT_EQ(Read("return " + field + ".speed"), "number 4.5") << c.type;
        } else {
            EXPECT_EQ(Read("return " + field), c.read) << c.type;
        }
    }
}

TEST_F(LuaAttributes, WideValuesOffTheirAlignmentReadAsTheirLuaValue) {
    for (const WideCase& w : kWideCases) {
        SCOPED_TRACE(w.field);
        const void* at = mProviders[1].GetAttributePointer(StringToKey(w.field), 0);
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % 8, 4u) << "the fixture lays the value off 8";
        EXPECT_EQ(Read(std::string("return data.") + w.field), w.read);
    }
}

// Types the vault gives fewer bytes than a script's read of them takes: each such value reads nil
// (its read would take the bytes after it: past a layout's end, past an array's last element).
class NarrowLuaAttributes : public LuaAttributes {
protected:
    void SetUp() override {
        Mount("luanarrow",
              "type Qe::Reflection::Float 4\n"
              "type Qe::Reflection::Double 4\n"
              "type Qe::Reflection::Int64 4\n"
              "type Vyk::Challenge::tTriggerVolumeInstanceID 8\n"
              "type Vyk::Challenge::tVisualEditorData 16\n"
              "class luanarrow layout 8\n"
              "  field speed Qe::Reflection::Float offset 0\n"
              "  field last Qe::Reflection::Double offset 4\n"
              "  field d Qe::Reflection::Double\n"
              "  field i Qe::Reflection::Int64\n"
              "  field ds Qe::Reflection::Double array 2\n"
              "  field volume Vyk::Challenge::tTriggerVolumeInstanceID\n"
              "  field editor Vyk::Challenge::tVisualEditorData\n"
              "end\n",
              "collection luanarrow all\n"
              "  speed = 2.5\n"
              "  last = 1.25\n"
              "  d = 1.25\n"
              "  i = 5\n"
              "  ds = [1.25, 2]\n"
              "  volume = bytes 00 00 00 00 00 00 00 03\n"
              "  editor = bytes 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
              "end\n",
              {{"luanarrow", "all"}});
    }
};

TEST_F(NarrowLuaAttributes, ValuesStoredInFewerBytesThanTheirReadReadNil) {
    const struct {
        const char* chunk;
        const char* read;
    } cases[] = {
        {"return data.speed", "number 2.5"},  // a type of its own size beside them reads
        {"return data.last", "nil"},
        {"return data.d", "nil"},
        {"return data.i", "nil"},
        {"return data.ds.Count", "number 2"},
        {"return data.ds[1]", "nil"},
        {"return data.ds[2]", "nil"},
        {"return data.volume", "nil"},
        {"return data.editor", "nil"},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(c.chunk), c.read) << c.chunk;
}

TEST_F(LuaAttributes, RecordsReadInPlaceGiveThePointerAtTheirValue) {
    lua_State* L = mManager->GetLuaState();
    for (size_t i = 0; i < mCases.size(); ++i) {
        if (mCases[i].read != "lightuserdata") continue;
        ASSERT_EQ(luaL_loadstring(L, ("return data." + FieldName(i)).c_str()), 0);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
        EXPECT_EQ(lua_touserdata(L, -1), mProviders[1].GetAttributePointer(StringToKey(FieldName(i).c_str()), 0))
            << mCases[i].type;
        lua_pop(L, 1);
    }
}

TEST_F(LuaAttributes, TheFirstProviderDefiningAFieldIsRead) {
    EXPECT_EQ(Read("return data.v0"), "number 8.5") << "the first provider shadows the later one";
    EXPECT_EQ(Read("return data.extra"), "number 5");
    EXPECT_EQ(Read("return data.laid"), "number 99") << "a laid-out field of a later provider";
    EXPECT_EQ(Read("return data.nosuchfield"), "nil");
    EXPECT_EQ(Read("return data.unset"), "nil") << "defined by the class, absent from the collection";
}

TEST_F(LuaAttributes, ArraysCountFromOneAndReadZeroOutside) {
    const struct {
        const char* chunk;
        const char* read;
    } cases[] = {
        {"return data.ints", "userdata"},
        {"return data.ints.Count", "number 3"},
        {"return data.ints[1]", "number 10"},
        {"return data.ints[3]", "number 30"},
        {"return data.ints[0]", "number 0"},
        {"return data.ints[4]", "number 0"},
        {"return data.ints[-100000]", "number 0"},
        {"return data.ints[1e30]", "number 0"},
        {"return data.ints.other", "string other"},
        {"return data.texts[2]", "string second"},
        {"return data.refs.Count", "number 2"},
        {"return data.refs[2].name", "string other-name"},
        {"return data.volumes[1]", "number 3"},
        {"return data.volumes[2]", "number 4294967296"},
        // An array reached through a reference: its instance was a temporary of the lookup.
        {"local marks = data.v13.marks; local s = string.rep('x', 1000); return marks[2] + marks.Count", "number 11"},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(c.chunk), c.read) << c.chunk;
}

TEST_F(LuaAttributes, AMissingReferenceReadsNil) {
    // "target" exists; a reference to a collection that is not loaded reads nothing.
    Attrib::RefSpec missing(StringToKey("luatarget"), StringToKey("absent"));
    lua_State* L = mManager->GetLuaState();
    Vyk::LuaBindUtil::AttachRefSpecLookup(L, missing);
    lua_setglobal(L, "absent");
    EXPECT_EQ(Read("return absent.name"), "nil");
}

TEST_F(LuaAttributes, DefinitionsAndProvidersAreFoundByClass) {
    const uint64_t extra = StringToKey("extra"), ints = StringToKey("ints");
    EXPECT_NE(Vyk::cLuaAttributes::GetDefinitionFromFieldProvider(mProviders[0], extra), nullptr);
    EXPECT_EQ(Vyk::cLuaAttributes::GetDefinitionFromFieldProvider(mProviders[0], ints), nullptr);
    EXPECT_EQ(Vyk::cLuaAttributes::GetDefinitionFromFieldProvider(Vyk::cLuaAttributes::kInvalidInstance, extra), nullptr);
    EXPECT_EQ(&Vyk::cLuaAttributes::GetFieldProviderFromDataProviders(mProviders, ints), &mProviders[1]);
    EXPECT_EQ(&Vyk::cLuaAttributes::GetFieldProviderFromDataProviders(mProviders, StringToKey("none")),
              &Vyk::cLuaAttributes::kInvalidInstance);
}

TEST_F(LuaAttributes, TheTypeTableHoldsEveryIndexedTypeAndTheGameTableWins) {
    Vyk::cLuaAttributes& attributes = mManager->GetLuaAttributes();
    // Every type of the database has an entry (the null type excepted), with or without accessors.
    EXPECT_EQ(attributes.GetNumTypes(), Attrib::Database::sThis->GetNumIndexedTypes() - 1);
    EXPECT_EQ(attributes.FindAccessors(StringToKey("Vyk::Challenge::tUnscriptedRecord")).PushAttrib, nullptr);
    Vyk::tLuaAccessorBinding* game = nullptr;
    ASSERT_EQ(mUtility.GetLuaAccessorBindingTable(&game), 28);
    EXPECT_EQ(attributes.FindAccessors(StringToKey("Vyk::Challenge::eRaceType")).PushAttrib, game[5].PushAttrib);
    // Without the game's table its types have no push function.
    Vyk::cNoLuaBinding none;
    Vyk::cLuaAttributes builtInOnly(&none);
    EXPECT_EQ(builtInOnly.FindAccessors(StringToKey("Vyk::Challenge::eRaceType")).PushAttrib, nullptr);
    EXPECT_NE(builtInOnly.FindAccessors(StringToKey("Qe::Reflection::Float")).PushAttrib, nullptr);
}

}  // namespace
