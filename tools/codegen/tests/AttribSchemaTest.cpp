#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "AttribSys/runtime/Key.h"
#include "tools/codegen/AttribClasses.h"
#include "tools/vault/VaultSchema.h"

namespace {

using corvalo::codegen::CheckAttribSchema;
using corvalo::codegen::GenerateAttribClasses;
namespace vault = corvalo::tools::vault;

const char* const kTypes = R"(
type Qe::Reflection::Float 4
type Qe::Reflection::Int32 4
type Attrib::RefSpec 24 handled
type Attrib::Gen::ClassRefSpec_presentation_sprites 16 handled
type Attrib::Gen::ClassRefSpec_physics_jump 16 handled
type Vyk::Made::tUp 8 handled
type Some::Unmapped 4
class aud_general layout 2976
end
)";

// Every message of parsing and checking, joined; empty when the schema is sound.
std::string Faults(const std::string& classes) {
    vault::Schema schema;
    std::string error;
    if (!vault::ParseSchema(std::string(kTypes) + classes, schema, error)) return error;
    std::string out;
    for (const std::string& e : CheckAttribSchema(schema)) out += e + "\n";
    return out;
}

TEST(AttribSchema, InconsistentSchemasAreRefusedWithTheirFault) {
    struct Case {
        const char* classes;
        const char* fault;  // a part of the message
    };
    const Case kCases[] = {
        {"class big layout 2977\nend\n", "layout above 2976"},
        {"class a layout 8\n  field x Qe::Reflection::Float offset 0\n  field y Qe::Reflection::Int32 offset 2\nend\n",
         "overlaps another field"},
        {"class a layout 8\n  field x Qe::Reflection::Float offset 6\nend\n", "does not fit the layout"},
        {"class a layout 16\n  field x Qe::Reflection::Int32 offset 0 array 3\nend\n", "does not fit the layout"},
        {"class a\n  field x Qe::Reflection::Vector9\nend\n", "unknown type"},
        {"class a\n  field x Some::Unmapped\nend\n", "has no C++ form"},
        {"class a\n  field x Attrib::Gen::ClassRefSpec_physics_jump\nend\n", "other than the three"},
        {"class a\n  field x Vyk::Made::tUp\nend\n", "has no handler"},
        {"class a\n  field x Qe::Reflection::Float\n  field x Qe::Reflection::Int32\nend\n", "twice"},
        {"class a\n  field 0x1234 Qe::Reflection::Float\nend\n", "needs a C++ name"},
        {"class a\nend\nclass a\nend\n", "duplicate class key"},
    };
    for (const Case& c : kCases) {
        const std::string faults = Faults(c.classes);
        EXPECT_NE(faults.find(c.fault), std::string::npos) << c.classes << "gave: " << faults;
    }
    // a field named by us whose given key is another field's
    char keyed[160];
    std::snprintf(keyed, sizeof keyed, "class a\n  field x Qe::Reflection::Float\n  field y Qe::Reflection::Int32 key 0x%llx\nend\n",
                  static_cast<unsigned long long>(Attrib::StringToKey("x")));
    EXPECT_NE(Faults(keyed).find("field y twice"), std::string::npos) << Faults(keyed);
}

TEST(AttribSchema, TheLargestLayoutMustBeTheSoundMapsClass) {
    vault::Schema schema;
    std::string error;
    ASSERT_TRUE(vault::ParseSchema("type Qe::Reflection::Float 4\nclass aud_general layout 2000\nend\n", schema, error));
    ASSERT_EQ(CheckAttribSchema(schema).size(), 1u);
    EXPECT_NE(CheckAttribSchema(schema)[0].find("aud_general"), std::string::npos);
    ASSERT_TRUE(vault::ParseSchema(
        "type Qe::Reflection::Float 4\nclass aud_general layout 16\nend\nclass other layout 2976\nend\n", schema, error));
    EXPECT_EQ(CheckAttribSchema(schema).size(), 1u);
    EXPECT_EQ(Faults(""), "");
}

TEST(AttribSchema, TheGameSchemaPassesAndGivesEveryForm) {
    std::ifstream in(CORVALO_ATTRIB_SCHEMA);
    std::ostringstream text;
    text << in.rdbuf();
    vault::Schema schema;
    std::string error;
    ASSERT_TRUE(vault::ParseSchema(text.str(), schema, error)) << error;
    EXPECT_EQ(CheckAttribSchema(schema), std::vector<std::string>{});
    EXPECT_EQ(schema.mClasses.size(), 103u);
    const auto files = GenerateAttribClasses(schema);
    ASSERT_EQ(files.size(), 2u);
    const std::string& h = files[0].text;
    const std::string& cpp = files[1].text;
    // out of line: declared in the header, defined in the source
    EXPECT_NE(h.find("    uint32_t Num_Objectives() const;"), std::string::npos);
    EXPECT_NE(cpp.find("uint32_t challenges::Num_Objectives() const"), std::string::npos);
    EXPECT_NE(cpp.find("challenge_global_data::challenge_global_data(const RefSpec& reference"), std::string::npos);
    EXPECT_NE(h.find("rendering_lighting(const Collection* collection, uint32_t msgPort);"), std::string::npos);
    EXPECT_NE(h.find("animation_drives() { SetDefaultLayout(kLayoutSize); }"), std::string::npos);
    // every read names the type the vault must store, by key and size
    const auto typeKey = [](const char* name) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%016llxull", static_cast<unsigned long long>(Attrib::StringToTypeID(name)));
        return std::string(hex);
    };
    EXPECT_NE(cpp.find("return LayoutElement<Attrib::Gen::RawBytes<40>>(0, 74, index, Keys::sfx_map, " +
                       typeKey("Attrib::Gen::SfxMapEntry") + ", 40);"),
              std::string::npos);
    EXPECT_NE(cpp.find("return CopyClassRef(Keys::spriteflock, 0, out, " +
                       typeKey("Attrib::Gen::ClassRefSpec_presentation_spriteflocks") + ", 16);"),
              std::string::npos);
    EXPECT_NE(cpp.find("return Layout<ptr32<const char>>(0, Keys::ProfileName, " + typeKey("Qe::Reflection::Text") + ", 4);"),
              std::string::npos);
}

}  // namespace
