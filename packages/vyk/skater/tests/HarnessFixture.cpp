#include "skater/tests/HarnessFixture.h"

#include "AttribSys/runtime/Vault.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "dizov/SingletonHolder.h"
#include "dizov/XAllocator.h"
#include "platform/dvd/DiscHost.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "tests/support/TestPlatform.h"

namespace skater_test {

namespace {

// Placeholder tuning: the landing test's and the steepest slope one still pushes on.
const char kTuning[] =
    "collection physics_feet default\n  flat_landing_normal_y = 0.9\nend\n"
    "collection anim_motion body_tilt\n  preland_tilt_limit = 0.3\n  preland_rise_speed = 1.0\nend\n"
    "collection anim_motion inair_disttocog\n  preland_cog_distance = 2.0\n  preland_cog_speed = 1.0\nend\n"
    "collection anim_motion pushing\n  pushing_slope_limit = 30\nend\n"
    "collection anim_motion body_flip\n  body_flip_air_window = 0.3\n  body_flip_gesture_window = 0.2\nend\n"
    "collection animation default\n  preland_normal_curve = floats 0 0 0 0 0 0.2 0.4 0.6 0.8 0.9 0.95 1 1 1 1 1 1 1 1 0.5\nend\n";

Attrib::Vault* gVault = nullptr;
std::string gError;

bool gTried = false;

// Unloads at the end of the binary what the first harness test loaded. Loading waits for that
// test: console memory goes to the memory categories then, which the other tests do not expect.
class TuningEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        if (gVault) dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Destroy();
        corvalo::test::UnloadVault(gVault);
    }
};

[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new TuningEnvironment);

}  // namespace

bool TuningLoaded() {
    if (!gTried) {
        gTried = true;
        dizov::XAllocator::Instance();
        gVault = corvalo::test::LoadVaultFromSources(CORVALO_ATTRIB_SCHEMA, kTuning, "harness/db/", gError);
        if (gVault) dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Instance();
    }
    EXPECT_NE(gVault, nullptr) << gError;
    return gVault && dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Get();
}

void WriteGraph(const std::string& name, const std::string& xml) {
    corvalo::test::MountVaultDisc();
    corvalo::test::WriteDiscFile("vaultdisc/data/" + name, xml);
    platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "vaultdisc").string());
}

Fixture& Clips() {
    static Fixture f([](abin::AbinWriter& w) {
        w.Add(abin::Pose{"rig_Tpose", {}});
        abin::Attribute direction;
        direction.name = "Dir", direction.type = 1, direction.value = {1.0f, 0.0f, 0.0f, 0.0f};
        w.Add(Clip("RIDE", 1.0f, {Float("Lean", 0.5f), direction}));
        w.Add(Clip("ARMS", 0.5f, {}));
        w.Add(Clip("RIDE_SWITCH", 1.0f, {}));
        w.Add(Clip("RIDE_MIRROR", 1.0f, {}));
        w.Add(Clip("KeepDefaultAnim", 1.0f, {}));
    });
    return f;
}

}  // namespace skater_test
