#pragma once
// Vaults for the scoring tests: collection sources written with the game's schema onto the test
// disc and loaded, released again by the holder.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "physout/PhysOut.h"
#include "vykscore/GlobalMetrics.h"
#include "vykscore/ScoreHolder.h"
#include "vykscore/TrickDatabase.h"

namespace Attrib { class Vault; }

namespace scoring_test {

class FixtureVault {
public:
    // Sources in the vault writer's text form, written under `folder` of the test disc.
    FixtureVault(const std::string& sources, const std::string& folder);
    ~FixtureVault();
    FixtureVault(const FixtureVault&) = delete;
    FixtureVault& operator=(const FixtureVault&) = delete;
    bool Loaded() const { return mVault != nullptr; }

private:
    Attrib::Vault* mVault = nullptr;
};

// The tests' ten tricks (tools/scoring FixtureTricks) as vault sources.
std::string FixtureTrickSources();

// The demo disc's skater vault as sources: its tuning (tools/disc/db/skater.txt) and its tricks
// (tools/disc/db/scoring/tricks.table), so figures worked from them hold on the demo disc.
std::string DemoScoringSources();

// A suite over the ten tricks' vault, with a database built from it for each case.
class TrickFixtureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sVault = new FixtureVault(FixtureTrickSources(), "tricks"); }
    static void TearDownTestSuite() {
        delete sVault;
        sVault = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(sVault->Loaded());
        mDatabase = std::make_unique<Vyk::Score::TrickDatabase>();
        mDatabase->ConstructFromAttribSys();
    }

    static FixtureVault* sVault;
    std::unique_ptr<Vyk::Score::TrickDatabase> mDatabase;
};

// A suite over one vault of tricks and tuning, bound through the global tuning collection as the
// game binds it; each case gets a built database, a record, global metrics and a score holder.
class ScorerFixtureTest : public ::testing::Test {
protected:
    static void OpenVault(const std::string& sources, const std::string& folder);  // from SetUpTestSuite
    static void TearDownTestSuite();
    void SetUp() override;

    static FixtureVault* sVault;
    std::unique_ptr<Vyk::Score::TrickDatabase> mDatabase;
    std::unique_ptr<Vyk::Physics::PhysOut> mPhysOut;
    std::unique_ptr<Vyk::Score::GlobalMetrics> mMetrics;
    std::unique_ptr<Vyk::Score::ScoreHolder> mHolder;
};

}  // namespace scoring_test
