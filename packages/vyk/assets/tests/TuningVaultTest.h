#pragma once
// A test with the asset layer up and a vault our writer builds from sources loaded on a test disc,
// the global tuning collection made over it: for tests of readers that take their tuning from the
// vault. The test target defines CORVALO_ATTRIB_SCHEMA and compiles VaultDisc.cpp and
// GameAssetTestSupport.cpp.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "dizov/SingletonHolder.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "scaffold/GlobalAttributeCollection.h"

namespace assets::test {

class TuningVaultTest : public GameAssetTest {
public:
    // A whole text file; empty when it cannot be read.
    static std::string ReadText(const char* path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // "collection NAME default" with nothing in it for every class of the schema: a vault whose
    // every value reads 0.
    static std::string EmptyCollections() {
        std::istringstream schema(ReadText(CORVALO_ATTRIB_SCHEMA));
        std::string line, sources;
        while (std::getline(schema, line)) {
            std::istringstream words(line);
            std::string word, name;
            if (words >> word >> name && word == "class") sources += "collection " + name + " default\nend\n";
        }
        return sources;
    }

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
