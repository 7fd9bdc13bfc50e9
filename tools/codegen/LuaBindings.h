#pragma once
// The script part of the code generator: from the checked message catalogue, the table builders,
// the "Challenge" port handlers and the post functions of the message classes.

#include <vector>

#include "tools/codegen/MessageCatalogue.h"

namespace corvalo::codegen {

// "LuaBindings.h" and "LuaBindings.cpp".
std::vector<GeneratedFile> GenerateLuaBindings(const MessageCatalogue& catalogue);

}  // namespace corvalo::codegen
