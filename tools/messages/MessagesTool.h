#pragma once
// corvalo-tool messages: the message catalogue for people who work on data and scripts.

#include <cstdio>

namespace corvalo::tools {

// "messages": one class a line in name order: its name, its id (0x%08X), its home queue and its
// size in bytes on this host. Exit 2 on extra arguments.
int RunMessages(int argc, const char* const* argv);

void PrintMessages(std::FILE* out);

}  // namespace corvalo::tools
