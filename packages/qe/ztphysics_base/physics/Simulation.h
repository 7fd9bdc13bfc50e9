#pragma once
// The rigid-body simulation: fixed pools of bodies, joints and drives in the caller's block, the
// contacts of one step, and one step of the constraint solver over streams that live in a second
// caller block, the workspace. Nothing allocates after construction.

#include <cstdint>

#include "ztphysics_base/physics/Constraint.h"
#include "ztphysics_base/physics/Contact.h"
#include "ztphysics_base/physics/RigidBody.h"
#include "ztphysics_base/physics/SolverStreams.h"

namespace zt::physics {

enum SpyingFlag : uint32_t {
    SPY_NOTHING = 0,
    SPY_JOINTS = 1,
    SPY_DRIVES = 2,
    SPY_CONTACTS = 4,
    SPYING_FLAG_FORCE_32BIT = 2147483647,
};

enum SolverSchedulerAlgorithm : uint32_t {
    SOLVER_SCHEDULER_NORMAL = 0,
    SOLVER_SCHEDULER_LINEAR = 1,
    SOLVER_SCHEDULER_WORST = 2,
    SOLVER_SCHEDULER_FORCE_32BIT = 2147483647,
};

struct SimulationMetrics {  // times in milliseconds
    float timeTotal, timeTotalJacobians, timeTotalSolveAndUpdate, timeTotalSpies;
    float timeCompileJoints, timeCompileDrives, timeCompileContacts, timeSolver, timeUpdateRigidBodies;
    float timeGenerateJointSpies, timeGenerateDriveSpies, timeGenerateContactSpies;
    float timePopulateBodyIterators, timePopulateContactIterators, timePopulateJointIterators,
        timePopulateDriveIterators;
    float timeScheduleContacts, timeScheduleJoints, timeScheduleDrives;
    float timeExtractBodyChanges, timeExtractContactSpies, timeExtractJointSpies, timeExtractDriveSpies;
    float timeCompilePenetrations, timeSolvePenetrations;
    uint32_t numStasisContactSchedulerBlocks, numStasisJointSchedulerBlocks, numStasisDriveSchedulerBlocks;
    uint32_t numRigidBodies, numContacts, numJoints, numDrives;
    uint32_t numContactSpies, numJointSpies, numDriveSpies;
    uint32_t numIterations, numPenetrationIterations, workspaceSize;
    // Host addition: a schedule that did not fit its stream or was refused ended the update
    // (bits 0, 1, 2: contacts, joints, drives).
    uint32_t scheduleFailures;

    void clear();
};

// Milliseconds between checks on the console's time base, on 32-bit tick differences.
struct SimulationMetricsStopwatch {
    float m_frequency;  // ticks per second
    uint64_t m_countStart, m_countLast;

    void start();
    float timeSinceLastCheck();
};

struct SimulationWorkspace {
    static ResourceDescriptor GetResourceDescriptor(uint32_t maxBodies, uint32_t maxJoints, uint32_t maxDrives,
                                                    uint32_t maxContacts);
    static SimulationWorkspace* Initialize(void* memory, uint32_t maxBodies, uint32_t maxJoints, uint32_t maxDrives,
                                           uint32_t maxContacts);
};

struct BodyPair {
    RigidBody* a;
    RigidBody* b;
};

class Simulation {
public:
    static ResourceDescriptor GetResourceDescriptor(uint32_t maxBodies, uint32_t maxJoints, uint32_t maxDrives);
    static Simulation* Initialize(void* memory, uint32_t maxBodies, uint32_t maxJoints, uint32_t maxDrives);
    bool SetWorkspace(SimulationWorkspace* workspace, uint32_t maxBodies, uint32_t maxJoints, uint32_t maxDrives,
                      uint32_t maxContacts);
    void ResetParameters();

    RigidBody* AddRigidBody(const Matrix44Affine& transform, const Inertia* inertia, BodyState state);  // null: none
    void RemoveRigidBody(RigidBody* body);
    void ActivateRigidBody(RigidBody* body);  // frozen to active
    Joint* AddJoint(RigidBody* parent, RigidBody* child, JointFrames* frames, JointLimits* limits);
    void RemoveJoint(Joint* joint);
    Drive* AddDrive(RigidBody* parent, RigidBody* child, DriveFrames* frames, DriveDynamics* dynamics);
    void RemoveDrive(Drive* drive);

    Contact* GetFreeContactBatch(uint32_t n);      // null when the contacts would pass m_CT_Max
    const ContactSpy* GetContactSpy(uint32_t i) const;  // null at or past the count
    const JointSpy* GetJointSpy(uint32_t i) const;
    const DriveSpy* GetDriveSpy(uint32_t i) const;
    uint32_t JointIndex(const Joint* joint) const { return uint32_t(joint - m_JT_Stack); }
    uint32_t DriveIndex(const Drive* drive) const { return uint32_t(drive - m_DR_Stack); }

    bool SimulationUpdate(float dt);  // false only without an active body

    // The phases of an update, in their order.
    void PopulateBodyIterators();
    void PopulateContactIterators();
    void PopulateJointIterators();
    void PopulateDriveIterators();
    bool ScheduleContacts();  // false: the schedule did not fit or was refused
    bool ScheduleJoints();
    bool ScheduleDrives();
    void ContactBatchBuild();
    void JointBatchBuild();
    void DriveBatchBuild();
    void Anubis_Pipeline();
    void Horus_Pipeline();
    void BatchIntegrator();
    void ExtractBodyChanges();
    void ExtractContactSpies();
    void ExtractJointSpies();
    void ExtractDriveSpies();

    RigidBody* m_RB_Stack;
    Joint* m_JT_Stack;
    Drive* m_DR_Stack;
    Contact* m_CT_Stack;
    ContactSpy* m_CS_Stack;
    JointSpy* m_JS_Stack;
    DriveSpy* m_DS_Stack;

    BodyIterator m_stasisBodyIterator;
    BodyAccelerationIterator m_stasisBodyAccelerationIterator;
    BodyLimitsIterator m_stasisBodyLimitsIterator;
    BodyInertiaIterator m_stasisBodyInertiaIterator;
    DisplacementIterator m_stasisDisplacementIterator;
    Deprecated_CorrectionIterator m_stasisCorrectionIterator;
    ContactIterator m_stasisContactIterator;
    SchedulingIterator m_stasisContactSchedulingIterator;
    ContactCoefficientIterator m_stasisContactCoefficientIterator;
    Deprecated_ContactConstraintTwoBodyIterator m_stasisContactConstraintIterator;
    Deprecated_ContactImpulseIterator m_stasisContactImpulseIterator;
    ContactSpyIterator m_stasisContactSpyIterator;
    ScheduleInputs m_stasisContactSchedule;
    JointIterator m_stasisJointIterator;
    SchedulingIterator m_stasisJointSchedulingIterator;
    JointConstraintTwoBodyIterator m_stasisJointConstraintIterator;
    JointImpulseIterator m_stasisJointImpulseIterator;
    JointSpyIterator m_stasisJointSpyIterator;
    ScheduleInputs m_stasisJointSchedule;
    DriveIterator m_stasisDriveIterator;
    SchedulingIterator m_stasisDriveSchedulingIterator;
    DriveConstraintTwoBodyIterator m_stasisDriveConstraintIterator;
    DriveImpulseIterator m_stasisDriveImpulseIterator;
    DriveSpyIterator m_stasisDriveSpyIterator;
    ScheduleInputs m_stasisDriveSchedule;

    uint32_t* m_stasisBodyIndexToActiveBodyIndexTable;
    uint32_t* m_stasisActiveBodyIndexToBodyIndexTable;
    BodyPair* m_stasisContactIndexToBodyPairTable;
    uint32_t* m_stasisContactIndexToTagTable;
    Joint** m_stasisActiveJointIndexToJointTable;
    Joint** m_stasisScheduledJointIndexToJointTable;
    Drive** m_stasisActiveDriveIndexToDriveTable;
    Drive** m_stasisScheduledDriveIndexToDriveTable;
    uint32_t* m_stasisContactIndexToLinePartnerTable;  // the other end of a line of contact, or none
    uint32_t* m_stasisContactIndexToLaneTable;         // the contact's lane in the constraint stream
    SolverSchedulerAlgorithm m_stasisSolverSchedulerAlgorithm;

    RigidBody* m_FreeRB_Anchor;
    RigidBody* m_StaticRB_Anchor;
    RigidBody* m_FrozenRB_Anchor;
    RigidBody* m_ActiveRB_Anchor;
    Joint* m_FreeJT_Anchor;
    Joint* m_ActiveJT_Anchor;
    Drive* m_FreeDR_Anchor;
    Drive* m_ActiveDR_Anchor;
    uint32_t m_FreeRB_Count, m_StaticRB_Count, m_FrozenRB_Count, m_ActiveRB_Count;
    uint32_t m_FreeJT_Count, m_ActiveJT_Count, m_FreeDR_Count, m_ActiveDR_Count;
    uint32_t m_CT_Count;
    uint32_t m_CS_Count, m_JS_Count, m_DS_Count;
    uint32_t m_JT_Count, m_DR_Count;
    uint32_t m_CT_Max, m_JT_Max, m_DR_Max, m_RF_Max;
    Vector3 m_Gravity;
    float m_TimeStep;
    float m_Frequency;
    uint32_t m_CoolDown;
    float m_MinEnergy;
    float m_RelaxationFactor;
    uint32_t m_MaxIteration;
    uint32_t m_MaxPenetrationIteration;
    SpyingFlag m_SpyFlag;
    SimulationMetrics m_simulationMetrics;
    uint32_t m_simulationSize;
    uint32_t m_workspaceSize;
    void* m_workspace;

private:
    uint32_t m_poolBodies = 0;  // body slots of the pool (m_RF_Max is the workspace's figure)
    uint32_t m_poolJoints = 0;
    uint32_t m_poolDrives = 0;
    uint32_t StreamIndex(const RigidBody* body) const;  // active index + 1, or 0 for the world
};

}  // namespace zt::physics
