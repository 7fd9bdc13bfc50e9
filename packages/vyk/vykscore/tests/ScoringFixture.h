#pragma once
// Vaults for the scoring tests: collection sources written with the game's schema onto the test
// disc and loaded, released again by the holder.

#include <string>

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

}  // namespace scoring_test
