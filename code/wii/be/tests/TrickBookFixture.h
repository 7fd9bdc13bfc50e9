#pragma once
// The back end over a small trick vault (five tricks of the vault writer's trick table) with a
// trick database built from it, recording allowed, and a challenge system whose "Challenge"
// queue delivers to the tricks and wipeout modules.

#include <memory>
#include <string>

#include "code/wii/be/StatsBackEnd.h"
#include "code/wii/be/TricksBackEnd.h"
#include "code/wii/be/WipeoutBackEnd.h"
#include "code/wii/be/tests/BackEndFixture.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "vykscore/TrickDatabase.h"

namespace Attrib {
class Vault;
}
namespace Vyk::Physics {
struct TricksDataContainer;
}

namespace betest {

class TrickBookTest : public BackEndTest {
protected:
    static void SetUpTestSuite();
    // The trick vault with further collections in the writer's source form.
    static void LoadVault(const std::string& extraSources);
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    Vyk::BE::TricksBackEnd& Tricks() { return M<Vyk::BE::TricksBackEnd>(); }
    Vyk::BE::StatsBackEnd& Stats() { return M<Vyk::BE::StatsBackEnd>(); }
    Vyk::BE::WipeoutBackEnd& Wipeout() { return M<Vyk::BE::WipeoutBackEnd>(); }
    int32_t TrickIndex(const char* name) const;
    // Posts the step's container on "Challenge" and delivers the queue, as a step does.
    void Deliver(const Vyk::Physics::TricksDataContainer& container);

    static Attrib::Vault* sVault;
    std::unique_ptr<Vyk::Score::TrickDatabase> mDatabase;
    std::unique_ptr<Vyk::Challenge::VykChallengeSystem> mChallenges;
};

}  // namespace betest
