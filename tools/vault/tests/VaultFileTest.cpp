#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "tests/support/TestPlatform.h"
#include "tools/cli/tests/ToolRun.h"
#include "tools/vault/VaultFile.h"

namespace {

namespace vault = corvalo::tools::vault;

const char* const kSchema = R"(# two classes
type Qe::Reflection::Float 4
type Qe::Reflection::Double 8
type Qe::Reflection::Int16 2
type Qe::Reflection::UInt8 1
type Qe::Reflection::Bool 1
type Qe::Reflection::Text 4
type Attrib::RefSpec 24
type Vyk::Blob 3
type Attrib::Gen::ClassRefSpec_boards 16
type Vyk::Challenge::tVisualEditorData 32
type Vyk::Challenge::tCompiledLua 12
type Vyk::Challenge::tObjectiveDefinition 20
type Vyk::Challenge::tHighlightDefinition 20
type Vyk::BE::tGenericUnlockItem 48
class boards layout 16
  field width Qe::Reflection::Float offset 0
  field maker Qe::Reflection::Text
end
class skater layout 40 reserve 8
  field speed Qe::Reflection::Double offset 0
  field levels Qe::Reflection::Int16 offset 8 array 4
  field hidden Qe::Reflection::UInt8 offset 24 hidden
  field name Qe::Reflection::Text
  field boards Attrib::RefSpec array 2
  field blob Vyk::Blob
  field pro Qe::Reflection::Bool
  field favourite Attrib::Gen::ClassRefSpec_boards
  field 0x0123456789abcdef Qe::Reflection::Int16
  field markers Vyk::Challenge::tVisualEditorData array 2
  field script Vyk::Challenge::tCompiledLua
  field conditions Vyk::Challenge::tObjectiveDefinition array 2
  field highlight Vyk::Challenge::tHighlightDefinition
  field items Vyk::BE::tGenericUnlockItem array 3
end
)";

const char* const kSources = R"(
collection boards street
  width = 8.25
  maker = "Fizz \"Co\""
end
collection skater base
  speed = 1.5
  levels = [-3, 7]
  hidden = 200
  name = "Base"
  boards = [ref boards street, ref boards park]
  blob = bytes 01 02 03
  pro = true
  favourite = ref street
  0x0123456789abcdef = -2
end
collection skater kid parent base
  name = "Kid"
end
collection skater 0x00000000000000ab parent kid
  name = "Known by its key"
end
)";

vault::Schema ParsedSchema() {
    vault::Schema schema;
    std::string error;
    EXPECT_TRUE(vault::ParseSchema(kSchema, schema, error)) << error;
    return schema;
}

std::string Dumped(const std::string& sources) {
    std::vector<vault::SourceCollection> parsed;
    std::string error, text;
    EXPECT_TRUE(vault::ParseSources(sources, parsed, error)) << error;
    vault::VaultFiles files;
    EXPECT_TRUE(vault::WriteVault(ParsedSchema(), parsed, {}, files, error)) << error;
    EXPECT_TRUE(vault::DumpVault(files, text, error)) << error;
    return text;
}

TEST(VaultFile, TheDumpReadsBackAsTheSameVault) {
    const std::string text = Dumped(kSources);
    EXPECT_NE(text.find("collection skater kid parent base\n  name = \"Kid\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("collection skater 0x00000000000000ab parent kid\n"), std::string::npos)
        << "a collection named by its key keeps the key\n" << text;
    for (const char* line : {"  maker = \"Fizz \\\"Co\\\"\"\n", "  boards = [ref boards street, ref boards park]\n",
                             "  blob = bytes 01 02 03\n", "  pro = true\n", "  favourite = ref street\n", "  0x0123456789abcdef = -2\n",
                             "  levels = [-3, 7]\n", "  hidden = 200\n", "  speed = 1.5\n", "  width = 8.25\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
    }
    EXPECT_EQ(Dumped(text), text) << "dumping what a dump wrote changes nothing";
}

// The step failed with a message that contains `message`.
void ExpectRefused(bool ok, const std::string& error, const char* text, const char* message) {
    EXPECT_FALSE(ok) << text;
    EXPECT_NE(error.find(message), std::string::npos) << text << " gave " << error;
}

TEST(VaultFile, BadSchemasAndSourcesNameTheirLine) {
    const std::pair<const char*, const char*> schemas[] = {
        {"type Qe::Reflection::Float\n", "line 1"},
        {"class a\nfield x Nope::Type\nend\n", "unknown type Nope::Type"},
        {"type T 4\nclass a layout 4\nfield x T offset 2\nend\n", "does not fit the layout"},
        {"type T 4\nclass a\nfield x T\nfield x T\nend\n", "twice"},
        {"type T 4\nclass a\n", "has no end"},
        {"type T 4\nclass a\nfield x T hidden\nend\n", "line 3"},
        {"class a layout 3000\nend\n", "line 1"},
    };
    for (const auto& [text, message] : schemas) {
        vault::Schema schema;
        std::string error;
        const bool ok = vault::ParseSchema(text, schema, error);
        ExpectRefused(ok, error, text, message);
    }
    const std::pair<const char*, const char*> sources[] = {
        {"collection skater\nend\n", "line 1"},
        {"collection skater a\nname = \"open\nend\n", "unterminated"},
        {"collection skater a\n", "has no end"},
        {"name = 1\n", "line 1"},
        {"collection skater a\nlevels = [1, , 2]\nend\n", "line 2"},
    };
    for (const auto& [text, message] : sources) {
        std::vector<vault::SourceCollection> parsed;
        std::string error;
        const bool ok = vault::ParseSources(text, parsed, error);
        ExpectRefused(ok, error, text, message);
    }
    const std::pair<const char*, const char*> unwritable[] = {
        {"collection nobody a\nend\n", "unknown class nobody"},
        {"collection skater a\nnothing = 1\nend\n", "has no field nothing"},
        {"collection skater a\nlevels = [1, 2, 3, 4, 5]\nend\n", "at most 4"},
        {"collection skater a\nspeed = [1]\nend\n", "single value"},
        {"collection skater a\nname = Base\nend\n", "needs quotes"},
        {"collection skater a\nboards = [boards street]\nend\n", "ref CLASS COLLECTION"},
        {"collection skater a\nblob = bytes 01 02\nend\n", "not a value of Vyk::Blob"},
        {"collection skater a\nblob = floats 1\nend\n", "not a value of Vyk::Blob"},  // 4 bytes, not 3
        {"collection skater a\nlevels = [floats x]\nend\n", "not a value"},
        {"collection skater a\nfavourite = street\nend\n", "ref COLLECTION"},
        {"collection skater a\nspeed = fast\nend\n", "not a value"},
        {"collection skater a\nmarkers = [7]\nend\n", "not a value of Vyk::Challenge::tVisualEditorData"},  // a record
        {"collection skater a\nmarkers = [visual place \"x\" 1]\nend\n", "a marker is"},
        {"collection skater a\nmarkers = [visual location \"x\"]\nend\n", "a marker is"},
        {"collection skater a\nmarkers = [visual location x 1]\nend\n", "needs quotes"},
        {"collection skater a\nmarkers = [visual trigger seven 1]\nend\n", "not a volume id"},
        {"collection skater a\nmarkers = [visual trigger 7 high]\nend\n", "a marker is"},
        {"collection skater a\nscript = source \"return 1\"\nend\n", "source is lua"},
        {"collection skater a\nconditions = [objective T \"A\" inline \"x\"]\nend\n", "an objective is"},
        {"collection skater a\nconditions = [objective \"T\"]\nend\n", "an objective is"},
        {"collection skater a\nconditions = [objective \"T\" \"A\" lua]\nend\n", "an objective is"},
        {"collection skater a\nhighlight = highlight soon \"a\" \"b\"\nend\n", "a highlight is"},
        {"collection skater a\nhighlight = highlight 2 \"a\"\nend\n", "a highlight is"},
        {"collection skater a\nitems = [unlock 0 \"tee\" label]\nend\n", "an unlock item is"},
        {"collection skater a\nitems = [unlock 0 \"tee\" label TEE]\nend\n", "an unlock item is"},
        {"collection skater a\nitems = [unlock 0 \"tee\" ref boards street label \"TEE\"]\nend\n", "an unlock item is"},
        {"collection skater a\nitems = [unlock 0 \"tee\" tag \"TEE\"]\nend\n", "an unlock item is"},
    };
    for (const auto& [text, message] : unwritable) {
        std::vector<vault::SourceCollection> parsed;
        std::string error;
        ASSERT_TRUE(vault::ParseSources(text, parsed, error)) << error;
        vault::VaultFiles files;
        const bool ok = vault::WriteVault(ParsedSchema(), parsed, {}, files, error);
        ExpectRefused(ok, error, text, message);
    }
}

// Objective scripts inline and from files, with titles holding blanks and sources holding quotes
// (the objectives' tests read them back from the demo vault and their fixtures).
TEST(VaultFile, ObjectiveScriptsAndHighlights) {
    std::vector<vault::SourceCollection> parsed;
    std::string error;
    ASSERT_TRUE(vault::ParseSources("collection skater a\nscript = source inline \"return x == \\\"y\\\"\"\n"
                                    "conditions = [objective \"Grind far\" \"d:5\" inline \"return true\", "
                                    "objective \"\" \"\" inline \"\"]\nhighlight = highlight 2.5 \"a b\" \"c\"\nend\n",
                                    parsed, error))
        << error;
    vault::VaultFiles files;
    EXPECT_TRUE(vault::WriteVault(ParsedSchema(), parsed, {}, files, error)) << error;
}

// Level requirements (own-the-lot, hall of meat): statistic, threshold and the title's label and
// arguments, dumped in the same form and built back the same; a form short of a part is refused.
TEST(VaultFile, LevelRequirementsDumpInTheirFormAndBadOnesAreRefused) {
    const std::string schemaText = "type Qe::Reflection::Text 4\ntype BE::tOwnTheLotRequirements 16\n"
                                   "type BE::tHallOfMeatRequirements 16\nclass lots\n"
                                   "  field goals BE::tOwnTheLotRequirements array 2\n  field bails BE::tHallOfMeatRequirements array 1\nend\n";
    vault::Schema schema;
    std::string error;
    ASSERT_TRUE(vault::ParseSchema(schemaText, schema, error)) << error;
    const std::string source = "collection lots london\n  goals = [requirement 261 3 \"Push off\" \"d:3\", "
                               "requirement 327 -1 \"P\" \"\"]\n  bails = [requirement 0 1 \"B\" \"d:1\"]\nend\n";
    std::vector<vault::SourceCollection> parsed;
    ASSERT_TRUE(vault::ParseSources(source, parsed, error)) << error;
    vault::VaultFiles files;
    ASSERT_TRUE(vault::WriteVault(schema, parsed, {}, files, error)) << error;
    std::string text;
    ASSERT_TRUE(vault::DumpVault(files, text, error)) << error;
    for (const char* line : {"  goals = [requirement 261 3 \"Push off\" \"d:3\", requirement 327 -1 \"P\" \"\"]\n",
                             "  bails = [requirement 0 1 \"B\" \"d:1\"]\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
    for (const char* bad : {"requirement 261 3 \"Push off\"", "requirement 261 \"A\" \"B\"", "requirement x 3 \"A\" \"B\"",
                            "requirement 261 3 4 \"A\" \"B\"", "requirement 261 9999999999 \"A\" \"B\""}) {
        std::vector<vault::SourceCollection> one;
        ASSERT_TRUE(vault::ParseSources(std::string("collection lots a\n  goals = [") + bad + "]\nend\n", one, error)) << error;
        vault::VaultFiles out;
        const bool ok = vault::WriteVault(schema, one, {}, out, error);
        ExpectRefused(ok, error, bad, "a requirement is");
    }
}

// Markers (their bytes are read back by the challenge modules' tests on the demo vault).
TEST(VaultFile, MarkersNameALocationOrATrigger) {
    std::vector<vault::SourceCollection> parsed;
    std::string error;
    ASSERT_TRUE(vault::ParseSources("collection skater a\nmarkers = [visual location \"the start\" 11, visual trigger 7 4]\nend\n",
                                    parsed, error))
        << error;
    vault::VaultFiles files;
    EXPECT_TRUE(vault::WriteVault(ParsedSchema(), parsed, {}, files, error)) << error;
}

TEST(VaultFile, TheSubcommandBuildsDumpsAndWritesTwins) {
    const auto schema = corvalo::test::WriteDiscFile("vaulttool/schema.txt", kSchema);
    const auto sources = corvalo::test::WriteDiscFile("vaulttool/sources.txt", kSources);
    const std::string out = (schema.parent_path() / "skater.vlt").string();
    corvalo::test::ToolRun r = corvalo::test::Tool({"vault", "build", schema.string(), sources.string(), "-o", out, "--twins"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* file : {"skater_1.dat", "skater_2.dat", "skater.truncated.vlt", "skater.noptrn.vlt"}) {
        EXPECT_FALSE(corvalo::test::ReadHostFile(schema.parent_path() / file).empty()) << file;
    }
    r = corvalo::test::Tool({"vault", "dump", out});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, Dumped(kSources));
    r = corvalo::test::Tool({"vault", "dump", (schema.parent_path() / "skater.truncated.vlt").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("not a vault"), std::string::npos) << r.err;
    EXPECT_EQ(corvalo::test::Tool({"vault", "build", schema.string()}).code, 2);
    EXPECT_EQ(corvalo::test::Tool({"vault", "dump", "/nonexistent/x.vlt"}).code, 1);

    // A dependency name that is a path is not followed, even to a file that would dump.
    const std::string vaultBytes = corvalo::test::ReadHostFile(out);
    const std::string dependency = corvalo::test::ReadHostFile(schema.parent_path() / "skater_1.dat");
    corvalo::test::WriteDiscFile("r_1.dat", dependency);
    corvalo::test::WriteDiscFile("vaulttool/sub/r_1.dat", dependency);
    const std::string name = "skater_1.dat";
    const auto at = std::search(vaultBytes.begin(), vaultBytes.end(), name.begin(), name.end());
    ASSERT_NE(at, vaultBytes.end());
    for (const char* path : {"../r_1.dat", "sub/r_1.dat", "..\\r_1.dat"}) {
        std::string patched = vaultBytes;
        std::string replacement(path);
        replacement.resize(name.size(), '\0');
        std::copy(replacement.begin(), replacement.end(), patched.begin() + (at - vaultBytes.begin()));
        const auto file = corvalo::test::WriteDiscFile("vaulttool/patched.vlt", patched);
        r = corvalo::test::Tool({"vault", "dump", file.string()});
        EXPECT_EQ(r.code, 1) << path;
        EXPECT_NE(r.err.find("not a plain file name"), std::string::npos) << path << ": " << r.err;
    }
}

// Handler chunks: read beside the sources, a bare body wrapped in the collection's function.
TEST(VaultFile, HandlerChunksComeFromLuaFilesBesideTheSources) {
    const char* const schemaText =
        "type ChallengeRuntime::tLuaBlob 8\nclass handlers layout 8\n  field chunk ChallengeRuntime::tLuaBlob offset 0\nend\n";
    char whole[96];
    std::snprintf(whole, sizeof whole, "function h_%016llX(act, msg, vars)\n  vars.x = 2\nend\n",
                  static_cast<unsigned long long>(Attrib::StringToKey("whole")));
    const auto schema = corvalo::test::WriteDiscFile("vaultlua/schema.txt", schemaText);
    corvalo::test::WriteDiscFile("vaultlua/bare.lua", "vars.x = 1\nvars.y = msg.Score");
    corvalo::test::WriteDiscFile("vaultlua/whole.lua", whole);
    const auto sources = corvalo::test::WriteDiscFile(
        "vaultlua/sources.txt",
        "collection handlers bare\n  chunk = lua \"bare.lua\"\nend\ncollection handlers whole\n  chunk = lua \"whole.lua\"\nend\n");
    const std::string out = (schema.parent_path() / "skater.vlt").string();
    corvalo::test::ToolRun r = corvalo::test::Tool({"vault", "build", schema.string(), sources.string(), "-o", out});
    ASSERT_EQ(r.code, 0) << r.err;
    r = corvalo::test::Tool({"vault", "dump", out});
    ASSERT_EQ(r.code, 0) << r.err;
    char wrapped[64];
    std::snprintf(wrapped, sizeof wrapped, "  #| function h_%016llX(act, msg, vars)\n",
                  static_cast<unsigned long long>(Attrib::StringToKey("bare")));
    EXPECT_NE(r.out.find(wrapped), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  #| vars.y = msg.Score\n  #| end\n"), std::string::npos) << r.out;
    const std::string wholeDump = "  #| " + std::string(whole).substr(0, std::string(whole).find('\n') + 1);
    EXPECT_NE(r.out.find(wholeDump), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("(act, msg, vars)\n  #| function"), std::string::npos) << "a whole chunk is not wrapped again";

    // Names that leave the folder, or files that are not there, are refused.
    for (const auto& [name, message] : {std::pair{"../bare.lua", "outside"}, std::pair{"/etc/passwd", "outside"},
                                        std::pair{"missing.lua", "cannot read"}}) {
        std::vector<vault::SourceCollection> parsed;
        std::string error;
        ASSERT_TRUE(vault::ParseSources(std::string("collection handlers h\n  chunk = lua \"") + name + "\"\nend\n", parsed, error));
        ExpectRefused(vault::LoadLuaFiles(parsed, schema.parent_path().string(), error), error, name, message);
    }
}

// `vault dump FILE -o OUT.txt` and `vault build SCHEMA OUT.txt` again: the vault and its two
// dependency files come back byte for byte, handler chunks and objective sources read from the
// files the dump wrote beside its text.
void ExpectDumpBuildsBack(const std::string& schema, const std::string& vaultPath, const std::string& folder) {
    namespace fs = std::filesystem;
    fs::remove_all(fs::path(folder) / "dump");
    fs::create_directories(fs::path(folder) / "dump" / "again");
    const std::string text = folder + "/dump/skater.txt", again = folder + "/dump/again/skater.vlt";
    corvalo::test::ToolRun r = corvalo::test::Tool({"vault", "dump", vaultPath, "-o", text});
    ASSERT_EQ(r.code, 0) << r.err;
    r = corvalo::test::Tool({"vault", "build", schema, text, "-o", again});
    ASSERT_EQ(r.code, 0) << r.err;
    const fs::path from = fs::path(vaultPath).parent_path();
    for (const char* file : {"skater.vlt", "skater_1.dat", "skater_2.dat"}) {
        const std::string before = corvalo::test::ReadHostFile(from / file);
        ASSERT_FALSE(before.empty()) << file;
        EXPECT_TRUE(before == corvalo::test::ReadHostFile(fs::path(folder) / "dump" / "again" / file)) << file << " differs";
    }
}

TEST(VaultFile, TheDemoDiscsVaultDumpsToSourcesThatBuildItBackByteForByte) {
    const auto folder = corvalo::test::DiscPath() / "vaultdemo";
    std::filesystem::create_directories(folder);
    ExpectDumpBuildsBack(CORVALO_ATTRIB_SCHEMA, std::string(CORVALO_DEMO_DISC) + "/data/db/skater.vlt", folder.string());
}

// The record forms of the game's own types, handler chunks named by their ChunkName (or their
// collection), a laid-out text set before a value that follows it.
TEST(VaultFile, RecordFormsAndChunksDumpToSourcesThatBuildBackByteForByte) {
    const std::string schemaText = std::string(kSchema) +
                                   "type ChallengeRuntime::tLuaBlob 8\n"
                                   "class handlers layout 16\n  field label Qe::Reflection::Text offset 4\n"
                                   "  field ChunkName Qe::Reflection::Text\n  field chunk ChallengeRuntime::tLuaBlob\n"
                                   "  field after Attrib::RefSpec\nend\n";
    const auto schema = corvalo::test::WriteDiscFile("vaultforms/schema.txt", schemaText);
    corvalo::test::WriteDiscFile("vaultforms/named.lua", "vars.x = 1\n");
    corvalo::test::WriteDiscFile("vaultforms/plain.lua", "vars.y = \"two\"\n");
    const auto sources = corvalo::test::WriteDiscFile(
        "vaultforms/sources.txt",
        std::string(kSources) +
            "collection skater forms\n  markers = [visual location \"the start\" 11, visual trigger 7 4]\n"
            "  script = source inline \"return x == \\\"y\\\"\"\n"
            "  conditions = [objective \"Grind far\" \"d:5\" inline \"return true\", objective \"\" \"\" inline \"\"]\n"
            "  highlight = highlight 2.5 \"a b\" \"c\"\n"
            "  items = [unlock 0 \"tee\" label \"CAR_UNLOCK_TSHIRT\", unlock 10 \"bench\" label \"BENCH\" ref boards street, unlock 1 \"deck\"]\nend\n"
            "collection handlers one\n  label = \"first\"\n  ChunkName = \"named.lua\"\n  chunk = lua \"named.lua\"\n"
            "  after = ref boards street\nend\n"
            "collection handlers two\n  after = ref boards park\n  chunk = lua \"plain.lua\"\nend\n");
    const std::string out = (schema.parent_path() / "skater.vlt").string();
    corvalo::test::ToolRun r = corvalo::test::Tool({"vault", "build", schema.string(), sources.string(), "-o", out});
    ASSERT_EQ(r.code, 0) << r.err;
    ExpectDumpBuildsBack(schema.string(), out, schema.parent_path().string());
    const std::string dumped = corvalo::test::ReadHostFile(schema.parent_path() / "dump" / "skater.txt");
    for (const char* line : {"  markers = [visual location \"the start\" 11, visual trigger 7 4]\n",
                             "  highlight = highlight 2.5 \"a b\" \"c\"\n",
                             "  items = [unlock 0 \"tee\" label \"CAR_UNLOCK_TSHIRT\", unlock 10 \"bench\" label \"BENCH\" ref boards street, "
                             "unlock 1 \"deck\"]\n",
                             "  chunk = lua \"named.lua\"",
                             "  chunk = lua \"two.lua\""})
        EXPECT_NE(dumped.find(line), std::string::npos) << line << "in\n" << dumped;
    EXPECT_NE(corvalo::test::ReadHostFile(schema.parent_path() / "dump" / "two.lua").find("vars.y = \"two\""), std::string::npos);
}

// A chunk's file name comes from the vault: one that is a path, or two chunks of one name that
// differ, stop the dump naming the collection, and nothing is written.
TEST(VaultFile, ADumpRefusesChunkNamesThatAreNoPlainFileName) {
    namespace fs = std::filesystem;
    const std::string schemaText = "type Qe::Reflection::Text 4\ntype ChallengeRuntime::tLuaBlob 8\n"
                                   "class handlers\n  field ChunkName Qe::Reflection::Text\n"
                                   "  field chunk ChallengeRuntime::tLuaBlob\nend\n";
    const auto schema = corvalo::test::WriteDiscFile("vaultnames/schema.txt", schemaText);
    corvalo::test::WriteDiscFile("vaultnames/a.lua", "vars.a = 1\n");
    corvalo::test::WriteDiscFile("vaultnames/b.lua", "vars.b = 2\n");
    struct Case {
        const char* sources;
        const char* said;
    };
    const Case cases[] = {
        {"collection handlers up\n  ChunkName = \"../a.lua\"\n  chunk = lua \"a.lua\"\nend\n",
         "collection up: the chunk name \"../a.lua\" is not a plain file name"},
        {"collection handlers deep\n  ChunkName = \"sub/a.lua\"\n  chunk = lua \"a.lua\"\nend\n",
         "collection deep: the chunk name \"sub/a.lua\" is not a plain file name"},
        {"collection handlers first\n  ChunkName = \"same.lua\"\n  chunk = lua \"a.lua\"\nend\n"
         "collection handlers second\n  ChunkName = \"same.lua\"\n  chunk = lua \"b.lua\"\nend\n",
         "collection second: the chunk same.lua differs from collection first's"},
    };
    for (const Case& c : cases) {
        const auto sources = corvalo::test::WriteDiscFile("vaultnames/sources.txt", c.sources);
        const fs::path folder = schema.parent_path() / "out";
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string out = (schema.parent_path() / "skater.vlt").string();
        ASSERT_EQ(corvalo::test::Tool({"vault", "build", schema.string(), sources.string(), "-o", out}).code, 0) << c.sources;
        corvalo::test::ToolRun r = corvalo::test::Tool({"vault", "dump", out, "-o", (folder / "skater.txt").string()});
        EXPECT_EQ(r.code, 1) << c.sources;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_empty(folder)) << c.sources;
    }
}

}  // namespace
