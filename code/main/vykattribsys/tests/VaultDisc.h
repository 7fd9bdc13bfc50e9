#pragma once
// The test disc of this binary: made and mounted once per process, with the file loader, the type
// handlers and the garbage collector the loaded vaults need.

#include <string>

#include "tools/vault/VaultFile.h"

namespace Attrib {
class Vault;
}

namespace corvalo::test {

void MountVaultDisc();
// Writes a vault and its dependency files under `folder` of the test disc and rebuilds its file table.
void PutOnVaultDisc(const std::string& folder, const corvalo::tools::vault::VaultFiles& files);
// Builds "skater.vlt" from a schema file and collection sources, puts it under `folder` of the test
// disc (mounted first) and loads it; null with `error` set when any step fails.
Attrib::Vault* LoadVaultFromSources(const char* schemaPath, const std::string& sources, const std::string& folder,
                                    std::string& error);
// Deinitialises and releases a vault LoadVaultFromSources gave, and clears the pointer (null: nothing).
void UnloadVault(Attrib::Vault*& vault);

}  // namespace corvalo::test
