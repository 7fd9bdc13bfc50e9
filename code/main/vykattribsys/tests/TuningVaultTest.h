#pragma once
// A game-asset test over a vault built from tuning sources: the suite loads the vault once
// (LoadSuiteVault in its SetUpTestSuite) and each test gets the global tuning collection over it.

#include <gtest/gtest.h>

#include <string>

#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "dizov/SingletonHolder.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "scaffold/GlobalAttributeCollection.h"

namespace corvalo::test {

class TuningVaultTest : public assets::test::GameAssetTest {
public:
    // `sources` in the vault writer's collection format, put under `folder` of the test disc.
    static void LoadSuiteVault(const char* schemaPath, const std::string& sources, const std::string& folder) {
        assets::test::StartOnce();
        std::string error;
        sVault = LoadVaultFromSources(schemaPath, sources, folder, error);
        ASSERT_NE(sVault, nullptr) << error;
    }
    static void TearDownTestSuite() { UnloadVault(sVault); }

protected:
    void SetUp() override {
        GameAssetTest::SetUp();
        ASSERT_NE(sVault, nullptr);
        dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Instance();
    }
    void TearDown() override {
        dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Destroy();
        GameAssetTest::TearDown();
    }

    static inline Attrib::Vault* sVault = nullptr;
};

}  // namespace corvalo::test
