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

// Placeholder tuning: the landing tests, the body-flip windows, the air, jump, bump and grind
// behaviours; the side tilt (factor 1 up to a spin speed of 1, 0.5 from 2; at most 0.1 and 0.02 of
// change on the ground, 0.2 and 0.05 in the air), the manual angle (0.4 x the manual up to 1; at
// most 0.05 and 0.01) and the bump response (full at 3, a smallest share of 0.2).
const char kTuning[] =
    "collection physics_feet default\n  flat_landing_normal_y = 0.9\nend\n"
    "collection anim_motion body_tilt\n  preland_tilt_limit = 0.3\n  preland_rise_speed = 1.0\n"
    "  tilt_factor_curve = floats 0 1 2 3 1 1 0.5 0.5\n  tilt_ground_speed_limit = 0.1\n  tilt_ground_change_limit = 0.02\n"
    "  tilt_air_speed_limit = 0.2\n  tilt_air_change_limit = 0.05\nend\n"
    "collection anim_motion manual\n  manual_angle_curve = floats 0 0.25 0.5 0.75 1 2 3 4 0 0.1 0.2 0.3 0.4 0.4 0.4 0.4\n"
    "  manual_angle_speed_limit = 0.05\n  manual_angle_change_limit = 0.01\nend\n"
    "collection anim_motion jumping\n  jump_gesture_speed = true\n  jump_gesture_clamp = true\nend\n"
    "collection anim_motion bumps\n  bump_x_factor = 2\n  bump_threshold = 1\n  bump_full_magnitude = 3\n"
    "  bump_smallest_share = 0.2\nend\n"
    "collection anim_motion grind_height\n  grind_lowest_distance = 0.6\n  grind_highest_distance = 1\n"
    "  grind_crouch_rate = 0.6\nend\n"
    "collection anim_motion grind_twist\n  grind_twist_blend = 0.5\n  grind_twist_gain = 0.1\n"
    "  grind_twist_acc_limit = 0.05\n  grind_twist_vel_limit = 0.2\nend\n"
    "collection anim_motion body_flip\n  body_flip_air_window = 0.3\n  body_flip_gesture_window = 0.2\nend\n"
    "collection animation default\n  preland_normal_curve = floats 0 0 0 0 0 0.2 0.4 0.6 0.8 0.9 0.95 1 1 1 1 1 1 1 1 0.5\nend\n";

// The legs in the air, and their degenerate twin: no extension rate before landing, no graph.
const char kAirTuning[] =
    "collection anim_motion inair_disttocog\n  preland_cog_distance = 2.0\n  preland_cog_speed = 1.0\n"
    "  air_extension_curve = floats 0 0.5 1 2 0 0.5 1 1\n  air_full_extension = 1\n  air_preland_extension_rate = 2\n"
    "  air_min_leg_distance = 0.5\n  air_rising_retraction_rate = 1.2\n  air_falling_retraction_rate = 3\nend\n";
const char kDegenerateAirTuning[] =
    "collection anim_motion inair_disttocog\n  preland_cog_distance = 2.0\n  preland_cog_speed = 1.0\n"
    "  air_full_extension = 1\n  air_preland_extension_rate = 0\nend\n";

// Locomotion tuning of round numbers the tests work out by hand: a gain of 1 + the normalised hold
// time, a hold of at most 0.5 s, ramps of 6 and 12 frames, flat or linear graphs elsewhere.
const char kLocomotionTuning[] =
    "collection anim_motion pushing\n"
    "  pushing_slope_limit = 30\n"
    "  push_gain_curve = floats 0 0.25 0.5 0.75 1 1 1 1 1 1.25 1.5 1.75 2 2 2 2\n"
    "  push_max_hold_curve = floats 0 1 2 3 4 5 6 7 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5\n"
    "  push_speed_ramp_curve = floats 0 1 2 3 4 5 6 7 6 6 6 6 6 6 6 6\n"
    "  push_strength_ramp_curve = floats 0 1 2 3 4 5 6 7 12 12 12 12 12 12 12 12\n"
    "  push_teleport_window = 0.5\n  push_held_max_gain = 1.6\n  push_max_out_factor = 0.8\n  push_out_speed_weight = 0.5\n"
    "end\n"
    "collection anim_motion power_slide\n"
    "  slide_decel_curve = floats 0 1 2 3 4 5 6 7 0 0.1 0.2 0.3 0.4 0.5 0.6 0.7\n"
    "  slide_spin_curve = floats -1 -0.5 0 0.25 0.5 0.75 1 1 1 0.75 0.5 0.375 0.25 0.125 0 0\n"
    "  slide_factor_curve = floats 0 1 2 3 1 1 1 1\n"
    "  slide_no_slide_time_curve = floats 0 1 2 3 0.1 0.1 0.1 0.1\n"
    "  slide_threshold_curve = floats 0 1 2 3 0.2 0.2 0.2 0.2\n"
    "  slide_under_way_time = 0.25\n  slide_turn = 0.7\n  slide_start_speed = 1\n  slide_decel_smoothing = 0.5\n"
    "  slide_entry_minimum = 0.3\n"
    "end\n"
    "collection anim_motion kickturn\n"
    "  kickturn_balance_curve = floats 0 0.5 1 1 1 1 1 1 0 1 0 0 0 0 0 0\n"
    "  kickturn_spin_curve = floats 0 1 1 1 1 1 1 1 0 1 1 1 1 1 1 1\n"
    "end\n"
    "collection anim_motion crouching\n"
    "  crouch_highest_curve = floats 0 1 2 3 4 5 6 7 1 1 1 1 1 1 1 1\n"
    "  crouch_spring_curve = floats 0 1 2 3 4 5 6 7 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1\n"
    "  crouch_limit_share_curve = floats 0 1 2 3 4 5 6 7 1 1 1 1 1 1 1 1\n"
    "  crouch_lowest_distance = 0.5\n  crouch_to_distance = 1\n  crouch_absorption_divisor = 2\n"
    "  crouch_ground_divisor = 2\n  crouch_yspeed_decay = 0.5\n  crouch_input_smoothing = 0.5\n"
    "  crouch_absorption_factor = 0.1\n  crouch_max_decrease = 0.05\n  crouch_speed_limit = 0.05\n"
    "  crouch_change_limit = 0.03\n  crouch_deck_angle_factor = 1\n"
    "end\n"
    "collection anim_motion auto_pump\n"
    "  auto_pump_angle_region = 0.5\n  auto_pump_mag_threshold = 0.5\n  auto_pump_potential_smoothing = 1\n"
    "  auto_pump_potential_threshold = 0.3\n  auto_pump_crouch_time = 0.1\n  auto_pump_crouch_needed = 0.4\n"
    "  auto_pump_standing_margin = 0.05\n  auto_pump_max_crouch = 0.8\n  auto_pump_rise = 0.2\n"
    "  auto_pump_standing_fall = 0.1\n  auto_pump_pumping_fall = 0.1\n"
    "end\n"
    "collection anim_motion anim_pump\n"
    "  anim_pump_influence_curve = floats 0 1 1 1 1 1 1 1 0 1 1 1 1 1 1 1\n"
    "  anim_pump_divisor = 2\n  anim_pump_smoothing = 1\n  anim_pump_threshold = 0.25\n"
    "  anim_pump_blend_in = 0.1\n  anim_pump_blend_out = 0.2\n"
    "end\n"
    "collection anim_carving default\n"
    "  carve_tuck_curve = floats 0 1 2 3 4 5 6 7 0 0.1 0.2 0.3 0.4 0.5 0.6 0.7\n"
    "  carve_lean_blend_curve = floats 0 1 2 3 4 5 6 7 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5\n"
    "  carve_tuck_start_speed = 2\n  carve_lean_step = 0.1\n"
    "end\n";

// The degenerate twin: every ramp time, divisor and graph 0, so every range is empty.
const char kDegenerateLocomotionTuning[] =
    "collection anim_motion pushing\n  pushing_slope_limit = 30\n  push_held_max_gain = 0\n  push_max_out_factor = 0\nend\n"
    "collection anim_motion power_slide\n  slide_under_way_time = 0\n  slide_start_speed = 0\nend\n"
    "collection anim_motion kickturn\n  kickturn_spin_curve = floats 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nend\n"
    "collection anim_motion crouching\n  crouch_absorption_divisor = 0\n  crouch_ground_divisor = 0\n"
    "  crouch_lowest_distance = 0\nend\n"
    "collection anim_motion auto_pump\n  auto_pump_crouch_time = 0\nend\n"
    "collection anim_motion anim_pump\n  anim_pump_divisor = 0\n  anim_pump_blend_in = 0\n  anim_pump_blend_out = 0\nend\n"
    "collection anim_carving default\n  carve_lean_step = 0\nend\n";

// The wipeout following the ragdoll (twist blend 1 within 0.5 a step, changing by at most 0.1 a
// step; lean halfway within 0.05; gestures taken whole, controlled above 0.9) and the body spin
// (influence target |spin| up to 1, rates 0.5 and 0.25, limits 0.1 and 0.2); and their degenerate
// twin: nothing follows but the gesture's y axis, every threshold and limit 0.
const char kWipeoutSpinTuning[] =
    "collection anim_wipeout default\n  controlled_threshold = 0.9\n  twist_vel_limit = 0.5\n  twist_acc_limit = 0.1\n"
    "  lean_vel_limit = 0.05\n  twist_blend = 1\n  lean_blend = 0.5\n  gesture_y_blend = 1\n  gesture_x_blend = 1\nend\n"
    "collection anim_motion body_spin\n  body_spin_curve = floats 0 0.5 1 2 3 4 5 6 0 0.5 1 1 1 1 1 1\n"
    "  body_spin_blend_a = 0.5\n  body_spin_blend_b = 0.25\n  body_spin_acc_limit = 0.1\n  body_spin_step_limit = 0.2\nend\n";
const char kDegenerateWipeoutSpinTuning[] =
    "collection anim_wipeout default\n  gesture_y_blend = 1\nend\n"
    "collection anim_motion body_spin\nend\n";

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
        gVault = corvalo::test::LoadVaultFromSources(CORVALO_ATTRIB_SCHEMA, std::string(kTuning) + kAirTuning + kLocomotionTuning + kWipeoutSpinTuning,
                                                     "harness/db/", gError);
        if (gVault) dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Instance();
    }
    EXPECT_NE(gVault, nullptr) << gError;
    return gVault && dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Get();
}

bool UseDegenerateTuning(bool degenerate) {
    if (!TuningLoaded()) return false;
    dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Destroy();
    corvalo::test::UnloadVault(gVault);
    const std::string sources = std::string(kTuning) + (degenerate ? kDegenerateAirTuning : kAirTuning) +
                                (degenerate ? kDegenerateLocomotionTuning : kLocomotionTuning) +
                                (degenerate ? kDegenerateWipeoutSpinTuning : kWipeoutSpinTuning);
    gVault = corvalo::test::LoadVaultFromSources(CORVALO_ATTRIB_SCHEMA, sources,
                                                 degenerate ? "degenerate/db/" : "harness/db/", gError);
    if (gVault) dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Instance();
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
        w.Add(Clip("B_PUMP", 0.5f, {}));
    });
    return f;
}

}  // namespace skater_test
