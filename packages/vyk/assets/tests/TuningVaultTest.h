#pragma once
// A test with the asset layer up and a vault our writer builds from sources loaded on a test disc,
// the global tuning collection made over it: for tests of readers that take their tuning from the
// vault. The test target defines CORVALO_ATTRIB_SCHEMA and compiles VaultDisc.cpp and
// GameAssetTestSupport.cpp.

#include <gtest/gtest.h>

#include <string>

#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "dizov/SingletonHolder.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "scaffold/GlobalAttributeCollection.h"

namespace assets::test {

class TuningVaultTest : public GameAssetTest {
protected:
    // `folder` must end in "/data/db/", where the game looks for its collections.
    void Load(const std::string& sources, const char* folder) {
        StartOnce();
        std::string error;
        mVault = corvalo::test::LoadVaultFromSources(CORVALO_ATTRIB_SCHEMA, sources, folder, error);
        ASSERT_NE(mVault, nullptr) << error;
        dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Instance();
    }
    void TearDown() override {
        dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Destroy();
        corvalo::test::UnloadVault(mVault);
        GameAssetTest::TearDown();
    }

    Attrib::Vault* mVault = nullptr;
};

}  // namespace assets::test
