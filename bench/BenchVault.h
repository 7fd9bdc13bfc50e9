#pragma once
// Vaults for benchmarks: one our writer made, loaded from copies in attribute memory as the
// loader reads files, with the attribute runtime brought up first.

#include <string>

namespace corvalo::tools::vault {
struct VaultFiles;
}

namespace corvalo::bench {

// A file's whole text; empty when it cannot be read.
std::string ReadText(const std::string& path);

// The vault initialised and kept for the process; false when it does not load.
bool LoadVaultFromMemory(const corvalo::tools::vault::VaultFiles& files, const char* tag);

// The demo disc's skater vault with its trick tables, written from the disc's sources
// (`discSources`/db) under the schema, loaded, with the global tuning collection and the trick
// database made from it. Once per process; false when any of it fails.
bool LoadDemoScoringVault(const char* schemaPath, const char* discSources, const char* tag);

}  // namespace corvalo::bench
