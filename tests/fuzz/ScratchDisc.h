#pragma once
// A disc of a target's own for the readers that load through the file loader.
#include <filesystem>

namespace corvalo::fuzz {

// Once per process: a fresh temporary folder "corvalo-fuzz-<name>-XXXXXX" with `folder` made
// below it, the allocator, the disc and the file system on it and the file loader; all of it goes
// at exit. Later calls give the first call's folder. Aborts when any part cannot start; the
// platform is the caller's to bring up.
const std::filesystem::path& ScratchDisc(const char* name, const char* folder);

}  // namespace corvalo::fuzz
