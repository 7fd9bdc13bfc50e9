#pragma once
// corvalo-tool xml: checks XML documents as the game's reader sees them.

#include <cstdio>
#include <string_view>

namespace corvalo::tools {

// "xml events FILE": prints the reader's events one per line (start NAME, attr NAME=VALUE,
// text ..., end NAME; CDATA prints as text). Exits 1 with the line and column on a malformed
// document or an unreadable file, 2 on bad arguments.
int RunXml(int argc, const char* const* argv);

// The same over a document in memory; `name` labels the error line. Returns the exit code.
int PrintXmlEvents(std::string_view document, const char* name, std::FILE* out, std::FILE* err);

}  // namespace corvalo::tools
