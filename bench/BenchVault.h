#pragma once
// Vaults for benchmarks: one our writer made, loaded from copies in attribute memory as the
// loader reads files, with the attribute runtime brought up first.

namespace corvalo::tools::vault {
struct VaultFiles;
}

namespace corvalo::bench {

// The vault initialised and kept for the process; false when it does not load.
bool LoadVaultFromMemory(const corvalo::tools::vault::VaultFiles& files, const char* tag);

}  // namespace corvalo::bench
