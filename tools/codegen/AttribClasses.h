#pragma once
// The attribute-class part of the code generator: reads the schema of attribute classes, checks
// it, and writes the Attrib::Gen accessor classes (AttribClasses.h/.cpp).

#include <string>
#include <vector>

#include "tools/codegen/Table.h"
#include "tools/vault/VaultSchema.h"

namespace corvalo::codegen {

inline constexpr uint32_t kLargestLayout = 2976;  // aud_general's, the size of the default data area

// Every fault of the schema, one message each; empty when the classes can be generated.
std::vector<std::string> CheckAttribSchema(const tools::vault::Schema& schema);

// The generated files; call only on a schema that passed the checks.
std::vector<GeneratedFile> GenerateAttribClasses(const tools::vault::Schema& schema);

// `corvalo-codegen attribs SCHEMA OUTPUT-FOLDER`
int RunAttribClasses(int argc, const char* const* argv);

}  // namespace corvalo::codegen
