#pragma once
// corvalo-tool ovo: build a UI movie from source, or print a movie or geometry file as source.

namespace corvalo::tools::ovo {

// ovo build SOURCE OUTDIR, or ovo dump FILE.ovo|FILE.geo. Exit codes: 0 done, 1 a file that
// cannot be read or written, 2 a bad source or bad arguments.
int RunOvo(int argc, const char* const* argv);

}  // namespace corvalo::tools::ovo
