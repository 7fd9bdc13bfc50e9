#pragma once
// corvalo-tool coilpack compress [--level N] IN OUT
// corvalo-tool coilpack decompress IN OUT

namespace corvalo::tools::coilpack {

// argv[0] is "coilpack". Exit code 0 on success, 1 when a file cannot be read or written or a
// stream is corrupt, 2 for bad arguments; each failure is one line on stderr.
int RunCoilpack(int argc, const char* const* argv);

}  // namespace corvalo::tools::coilpack
