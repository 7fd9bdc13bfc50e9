#pragma once
// corvalo-tool big create --kind big4|bigf|c0fb|viv4 [--compress] [--bh] OUT.big FILE...
// corvalo-tool big list ARCHIVE
// corvalo-tool big extract ARCHIVE MEMBER OUT

namespace corvalo::tools::big {

// argv[0] is "big". Exit code 0 on success, 1 when a file cannot be read or written, an archive
// is unsound or a member is missing or corrupt, 2 for bad arguments; each failure is one line on
// stderr.
int RunBig(int argc, const char* const* argv);

}  // namespace corvalo::tools::big
