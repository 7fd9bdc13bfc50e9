#pragma once
// What the challenge system's tests share: the demo disc's challenges written by our vault writer
// and loaded, and the real simulation (the singleton, as the script modules find it) with the
// back end, sound, front end and endgame manager it reaches.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/sim/Simulation.h"
#include "eventsys/Postrel.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"

class cMsgAssetPresRegArena;
class cMsgAssetPresDRegArena;
class cMsgAssetPresCallback;
namespace Attrib {
class Vault;
}
namespace ChallengeRuntime {
class cActivity;
}
namespace DataSystem {
class DataMan;
}
namespace Vyk::Challenge {
class VykChallengeSystem;
}

namespace challenge_test {

// A file's whole contents; "" for one that cannot be read.
std::string ReadFile(const std::string& path);

// With `extra` sources (the vault writer's text) in the same vault; null, with a failure added,
// when it cannot be written or loaded.
Attrib::Vault* LoadDemoChallenges(const std::string& extra = "");
void ReleaseVault(Attrib::Vault* loaded);

// Runs `code` in the challenge scripts' state as a handler acting for `current` would (the
// closure data is set around the call); what the chunk returns as text: "nil", "true"/"false",
// a number "%g", a string, another type's name, or "error: ..." when the script failed.
std::string RunAs(Vyk::Challenge::VykChallengeSystem& challenges, const std::string& code, void* current);

// The presentation side of the arena announcements, answered as the presentation thread does;
// the test dispatches the presentation queue itself.
class PresentationAnswers {
public:
    void Attach(Vyk::PresThreadBroadcaster& pres);
    void Detach();
    void OnReg(const cMsgAssetPresRegArena&) { ++registered; }
    void OnDReg(const cMsgAssetPresDRegArena&) { --registered; }
    void OnCallback(const cMsgAssetPresCallback& m);
    int registered = 0;  // arenas announced and not withdrawn

private:
    std::vector<HHANDLER> mHandles;
};

class ChallengeSimTest : public assets::test::GameAssetTest {
public:
    void SetUp() override;
    void TearDown() override;
    virtual std::string ExtraSources() { return ""; }  // written into the demo vault too
    // The HUD's three standing groups, made as the front end makes them in game; their screens
    // stay loading (no UI runs).
    void MakeStandingHUDGroups();

    Vyk::Challenge::VykChallengeSystem& Challenges() { return *simulation->GetChallenges(); }
    void Step(uint32_t n = 1) {
        for (uint32_t i = 0; i < n; ++i) simulation->Simulate(1.0f / 60.0f);
    }
    // Puts the local skater's deck, head and centre of mass over a point, as its physics would.
    void RideTo(float x, float z);
    // Loads the fixture level: a floor, the free-skate spawn, "demo_contest_start" at (10, 0, 10)
    // and the demo sign-up race's spot and gates.
    void LoadLevel();
    ChallengeRuntime::cActivity* Contest();
    std::string ContestState();

    Attrib::Vault* mVault = nullptr;
    DataSystem::DataMan* dataMan = nullptr;
    Vyk::Simulation* simulation = nullptr;
};

}  // namespace challenge_test
