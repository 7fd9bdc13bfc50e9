#pragma once
// The scripted minute on the demo graphs: 3600 steps of 1/60 s, each beat what the physics
// reports (its filtered state, the grind, the ragdoll's lean and twist) and the action-graph
// intents the input makes. The end-to-end test rides it through the skater manager and the state
// graph benchmark on harness skaters.
#include <utility>
#include <vector>

#include "physout/PhysOut.h"

namespace demo_minute {

struct Beat {
    int first, last;
    Vyk::Physics::eFilteredPhysicsState physics;
    std::vector<std::pair<const char*, float>> input;
    const char* grind = nullptr;  // the grind name the physics reports, or null off a rail
    float lean = 0.0f, twist = 0.0f;  // the ragdoll's pose, radians
};

constexpr int kSteps = 3600;
constexpr float kStep = 1.0f / 60.0f;

// Push, turn, power slide, ollie with a body spin, held kickflip, landing, 50-50, nose manual, a
// gesture, bail and get-up, then rolling to the minute's end.
inline std::vector<Beat> Script() {
    using enum Vyk::Physics::eFilteredPhysicsState;
    return {
        {0, 59, FILTERED_PHYSICS_STATE_GROUND, {}},
        {60, 60, FILTERED_PHYSICS_STATE_GROUND, {{"NewPush", 1.0f}, {"Pushing", 1.0f}, {"LeftPush", 1.0f}}},
        {61, 67, FILTERED_PHYSICS_STATE_GROUND, {{"Pushing", 1.0f}, {"LeftPush", 1.0f}}},
        {68, 239, FILTERED_PHYSICS_STATE_GROUND, {}},
        {240, 479, FILTERED_PHYSICS_STATE_GROUND, {{"Turn", 0.5f}}},
        {480, 599, FILTERED_PHYSICS_STATE_GROUND, {}},
        {600, 600, FILTERED_PHYSICS_STATE_GROUND, {{"RightSlideStart", 1.0f}, {"RightSlide", 0.6f}, {"Slide", 0.6f}}},
        {601, 719, FILTERED_PHYSICS_STATE_GROUND, {{"RightSlide", 0.8f}, {"Slide", 0.8f}}},
        {720, 899, FILTERED_PHYSICS_STATE_GROUND, {}},
        {900, 900, FILTERED_PHYSICS_STATE_GROUND, {{"Ollie", 1.0f}}},
        {901, 901, FILTERED_PHYSICS_STATE_GROUND, {}},
        {902, 909, FILTERED_PHYSICS_STATE_AIR, {}},
        {910, 925, FILTERED_PHYSICS_STATE_AIR, {{"BodySpin", 0.8f}}},
        {926, 939, FILTERED_PHYSICS_STATE_AIR, {}},
        {940, 955, FILTERED_PHYSICS_STATE_AIR, {{"Kickflip", 1.0f}}},
        {956, 965, FILTERED_PHYSICS_STATE_AIR, {}},
        {966, 1199, FILTERED_PHYSICS_STATE_GROUND, {}},
        {1200, 1439, FILTERED_PHYSICS_STATE_GRIND, {}, "FS_50_50"},
        {1440, 1679, FILTERED_PHYSICS_STATE_GROUND, {}},
        {1680, 1979, FILTERED_PHYSICS_STATE_GROUND, {{"Manual", -0.8f}}},
        {1980, 2099, FILTERED_PHYSICS_STATE_GROUND, {}},
        {2100, 2100, FILTERED_PHYSICS_STATE_GROUND, {{"GestureUp", 1.0f}}},
        {2101, 2279, FILTERED_PHYSICS_STATE_GROUND, {}},
        // Thrown onto the right side: the get-up is the one from that side.
        {2280, 2519, FILTERED_PHYSICS_STATE_WIPEOUT, {}, nullptr, 0.1f, -1.5f},
        {2520, kSteps - 1, FILTERED_PHYSICS_STATE_GROUND, {}},
    };
}

// What the physics reports before the step: its state and the grind, rolling forward at 4 m/s,
// falling at 3 m/s in the air; in a bail the ragdoll's pose, which the record keeps once the
// ragdoll lets go.
inline void ScriptPhysics(const Beat& b, Vyk::Physics::PhysOut& physics) {
    physics.mFiltered->mFilteredPhysicsState = b.physics;
    physics.mFiltered->mIsGrinding = b.grind != nullptr;
    physics.mFiltered->mSkatingGrindName = Vyk::Physics::SkatingGrindName(b.grind ? b.grind : "");
    physics.mSkateboardMotion->mSkateboardZSpeed = physics.mSkateboardMotion->mSkateboardSurfaceSpeed = 4.0f;
    if (b.physics == Vyk::Physics::FILTERED_PHYSICS_STATE_WIPEOUT) {
        physics.mSkeleton->mSkeletonLean = b.lean;
        physics.mSkeleton->mSkeletonTwist = b.twist;
    }
    physics.mSystemReckoning->mUpVector = {0.0f, 1.0f, 0.0f};
    physics.mSystemReckoning->mCentreOfMassVelocity = {
        0.0f, b.physics == Vyk::Physics::FILTERED_PHYSICS_STATE_AIR ? -3.0f : 0.0f, 0.0f};
}

}  // namespace demo_minute
