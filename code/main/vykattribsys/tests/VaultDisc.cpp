#include "code/main/vykattribsys/tests/VaultDisc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Vault.h"
#include "TwMalloc/ICoreAllocator.h"
#include "code/main/vykattribsys/AttribSys.h"
#include "dizov/FileLoader.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "tests/support/TestPlatform.h"
#include "vykgenerated/attribsys/TypeHandlers.h"
#include "ztfilesystem/FileSystem.h"

namespace {
class DiscEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        dizov::FileLoaderHolder::Destroy();
        zt::core::filesys::Manager::DestroyInstance();
    }
};
[[maybe_unused]] ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new DiscEnvironment);
}  // namespace

namespace corvalo::test {

void MountVaultDisc() {
    static bool mounted = [] {
        std::filesystem::create_directories(corvalo::test::DiscPath() / "vaultdisc");
        platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "vaultdisc").string());
        DVDInit();
        zt::core::filesys::Options options;
        options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        zt::core::filesys::Manager::CreateInstance(options);
        dizov::FileLoaderHolder::Instance();
        Attrib::InstallTypeHandlers();
        Attrib::Database::GetExportPolicies();  // made once, kept: not a leak of a case
        dizov::SingletonHolder<Vyk::Internal::GarbageCollector>::Instance();
        return true;
    }();
    (void)mounted;
}

void PutOnVaultDisc(const std::string& folder, const corvalo::tools::vault::VaultFiles& files) {
    corvalo::test::WriteDiscFile("vaultdisc/" + folder + "skater.vlt", files.mVault);
    for (size_t i = 0; i < files.mDependencies.size(); ++i) {
        if (files.mDependencyNames[i].size() < 100) {
            corvalo::test::WriteDiscFile("vaultdisc/" + folder + files.mDependencyNames[i], files.mDependencies[i]);
        }
    }
    platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "vaultdisc").string());  // the file table is built here
}


Attrib::Vault* LoadVaultFromSources(const char* schemaPath, const std::string& sources, const std::string& folder,
                                    std::string& error) {
    MountVaultDisc();
    std::ifstream file(schemaPath);
    std::stringstream text;
    text << file.rdbuf();
    corvalo::tools::vault::Schema schema;
    std::vector<corvalo::tools::vault::SourceCollection> parsed;
    corvalo::tools::vault::VaultFiles files;
    if (!corvalo::tools::vault::ParseSchema(text.str(), schema, error) ||
        !corvalo::tools::vault::ParseSources(sources, parsed, error) ||
        !corvalo::tools::vault::WriteVault(schema, parsed, {}, files, error))
        return nullptr;
    PutOnVaultDisc(folder, files);
    Vyk::AttribSys system;
    Attrib::Vault* vault = system.LoadAttributeSystemVault((folder + "skater.vlt").c_str());
    if (!vault) error = "the vault did not load";
    return vault;
}

void UnloadVault(Attrib::Vault*& vault) {
    if (!vault) return;
    vault->Deinitialize(false);
    vault->Release();
    vault = nullptr;
}

}  // namespace corvalo::test
