#pragma once
// The constraint solver: compile steps turn one step's scheduled contacts, joints and drives into
// constraint records with zero impulses; solve steps, run once per iteration, accumulate impulses
// (force * dt^2) and move the bodies' displacement and correction streams; spy steps report what
// each constraint did. Blocks hold two independent lanes, computed one lane after the other with
// the same single-precision arithmetic a paired unit gives: reciprocals and inverse square roots
// come from the estimates of ztmath's PairedSingle.h with one Newton step, through simd.

#include "ztphysics_base/physics/SolverStreams.h"

namespace Qe::StasisSolver {

using namespace zt::physics;

// The two ends of a line of contact (a capsule's segment or a box edge on a face) by contact
// index: `partner[c]` is the other end of contact c, or kNoContact. The compile step fills
// `lane[c]`, the lane that contact c was compiled into (kNoContact when it was not scheduled).
constexpr uint32_t kNoContact = 0xFFFFFFFFu;
struct ContactLines {
    const uint32_t* partner;
    uint32_t* lane;
    uint32_t count;  // entries of both tables
};

void Deprecated_CompileContactTwoBodyMacro(Deprecated_ContactConstraintTwoBodyIterator& constraints,
                                           Deprecated_ContactImpulseIterator& impulses, const ContactIterator& contacts,
                                           const ContactCoefficientIterator& coefficients, const BodyIterator& bodies,
                                           const BodyAccelerationIterator& accelerations,
                                           const BodyInertiaIterator& inertias, const SchedulingIterator& schedule,
                                           float timeStep, const ContactLines* lines = nullptr);
// Lanes are solved one after another, each from the displacements its predecessors left, except
// the two ends of a line of contact: solved one after the other, the first end's impulse turns
// the body before the second is seen, and since the second end always follows the first in the
// same direction along the line, that turn adds up step after step into a twist of the body.
// Such a pair is solved in both orders from the same start and the mean of the two results is
// kept, so it no longer matters which end of the line comes first.
void Deprecated_SolveContactTwoBodyMacro(const Deprecated_ContactConstraintTwoBodyIterator& constraints,
                                         Deprecated_ContactImpulseIterator& impulses, DisplacementIterator& displacements,
                                         Deprecated_CorrectionIterator& corrections, float relaxation,
                                         const ContactLines* lines = nullptr);
void CompileJointTwoBodyMacro(JointConstraintTwoBodyIterator& constraints, JointImpulseIterator& impulses,
                              const JointIterator& joints, const BodyIterator& bodies,
                              const BodyAccelerationIterator& accelerations, const BodyInertiaIterator& inertias,
                              const SchedulingIterator& schedule, float timeStep);
void SolveJointTwoBodyMacro(const JointConstraintTwoBodyIterator& constraints, JointImpulseIterator& impulses,
                            DisplacementIterator& displacements, float relaxation);
void CompileDriveTwoBodyMacro(DriveConstraintTwoBodyIterator& constraints, DriveImpulseIterator& impulses,
                              const DriveIterator& drives, const BodyIterator& bodies,
                              const BodyAccelerationIterator& accelerations, const BodyInertiaIterator& inertias,
                              const SchedulingIterator& schedule, float timeStep);
void SolveDriveTwoBodyMacro(const DriveConstraintTwoBodyIterator& constraints, DriveImpulseIterator& impulses,
                            DisplacementIterator& displacements, float relaxation);

// Spy passes read the constraint and impulse streams from the start. Contact lanes whose normal
// impulse is negative are not pushed; the last half block is flushed with a zero lane.
void Deprecated_SpyContactTwoBody(ContactSpyIterator& spies, const Deprecated_ContactConstraintTwoBodyIterator& constraints,
                                  const Deprecated_ContactImpulseIterator& impulses, float timeStep);
void SpyJointTwoBody(JointSpyIterator& spies, const JointConstraintTwoBodyIterator& constraints,
                     const JointImpulseIterator& impulses, float timeStep);
void SpyDriveTwoBody(DriveSpyIterator& spies, const DriveConstraintTwoBodyIterator& constraints,
                     const DriveImpulseIterator& impulses, float timeStep);

// The guarded forms: 1/x with one Newton step and 0 for x = 0; 1/sqrt(x) with one step and x
// itself for x <= 0.
float GuardedReciprocal(float x);
float GuardedRSqrt(float x);

}  // namespace Qe::StasisSolver
