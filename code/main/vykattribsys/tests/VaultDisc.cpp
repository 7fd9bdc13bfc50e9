#include "code/main/vykattribsys/tests/VaultDisc.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "AttribSys/runtime/Database.h"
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


}  // namespace corvalo::test
