#include "ScoringFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "AttribSys/runtime/Vault.h"
#include "code/main/vykattribsys/AttribSys.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "tools/scoring/TrickTable.h"
#include "tools/vault/VaultFile.h"

namespace scoring_test {

namespace vault = corvalo::tools::vault;

FixtureVault::FixtureVault(const std::string& sources, const std::string& folder) {
    dizov::XAllocator::Instance();
    corvalo::test::MountVaultDisc();
    std::ifstream file(CORVALO_ATTRIB_SCHEMA);
    std::stringstream schemaText;
    schemaText << file.rdbuf();
    vault::Schema schema;
    std::vector<vault::SourceCollection> parsed;
    vault::VaultFiles files;
    std::string error;
    if (!vault::ParseSchema(schemaText.str(), schema, error) || !vault::ParseSources(sources, parsed, error) ||
        !vault::WriteVault(schema, parsed, {}, files, error)) {
        ADD_FAILURE() << error;
        return;
    }
    corvalo::test::PutOnVaultDisc(folder + "/data/db/", files);
    Vyk::AttribSys system;
    mVault = system.LoadAttributeSystemVault((folder + "/data/db/skater.vlt").c_str());
    EXPECT_NE(mVault, nullptr);
}

FixtureVault::~FixtureVault() {
    if (!mVault) return;
    mVault->Deinitialize(false);
    mVault->Release();
}

FixtureVault* TrickFixtureTest::sVault = nullptr;
FixtureVault* ScorerFixtureTest::sVault = nullptr;

void ScorerFixtureTest::OpenVault(const std::string& sources, const std::string& folder) {
    sVault = new FixtureVault(sources, folder);
    dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Create(dizov::kMemCategory_System);
}

void ScorerFixtureTest::TearDownTestSuite() {
    dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Destroy();
    delete sVault;
    sVault = nullptr;
}

void ScorerFixtureTest::SetUp() {
    ASSERT_NE(sVault, nullptr);
    ASSERT_TRUE(sVault->Loaded());
    mDatabase = std::make_unique<Vyk::Score::TrickDatabase>();
    mDatabase->ConstructFromAttribSys();
    mPhysOut = std::make_unique<Vyk::Physics::PhysOut>();
    ASSERT_NE(mPhysOut->mScoring2, nullptr);
    mMetrics = std::make_unique<Vyk::Score::GlobalMetrics>(mPhysOut.get());
    mHolder = std::make_unique<Vyk::Score::ScoreHolder>(mPhysOut.get(), mMetrics.get());
    ASSERT_NE(mHolder->mSequence, nullptr);
}

namespace {

std::string ReadSourceFile(const std::string& path) {
    std::ifstream file(std::string(CORVALO_SOURCE_DIR) + "/" + path);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_FALSE(text.str().empty()) << path;
    return text.str();
}

}  // namespace

std::string DemoScoringSources() {
    std::vector<corvalo::tools::scoring::TrickRow> rows;
    std::string error;
    EXPECT_TRUE(corvalo::tools::scoring::ParseTrickTable(ReadSourceFile("tools/disc/db/scoring/tricks.table"), rows, error))
        << error;
    return ReadSourceFile("tools/disc/db/skater.txt") + corvalo::tools::scoring::TrickSources(rows);
}

std::string FixtureTrickSources() { return corvalo::tools::scoring::TrickSources(corvalo::tools::scoring::FixtureTricks()); }

}  // namespace scoring_test
