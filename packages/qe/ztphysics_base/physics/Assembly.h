#pragma once
// Assemblies: parts held together by joints and moved by drives, added to and removed from a
// simulation as a whole. The definition is the authored description; an assembly made from it
// points at the definition's joint data but keeps its own copy of the drive data.

#include <cstdint>

#include "ztphysics_base/physics/Constraint.h"
#include "ztphysics_base/physics/Part.h"

namespace zt::core::arena {
struct BitTable;
}

namespace zt::physics {

struct PartPair {
    int32_t m_parentIndex = -1;
    int32_t m_childIndex = -1;
};
static_assert(sizeof(PartPair) == 8);

struct alignas(16) AssemblyDefinition {
    PartDefinition* m_partDef;
    uint32_t m_numParts;
    uint32_t m_numJoints;
    JointLimits* m_jointLimits;
    JointFrames* m_jointFrames;
    PartPair* m_jointParts;
    uint32_t m_numDrives;
    DriveDynamics* m_driveDynamics;
    DriveFrames* m_driveFrames;
    PartPair* m_driveParts;
    core::arena::BitTable* m_cullingTable;  // pairs that must not collide; null when absent
    uint32_t* m_hashedPartNames;            // one per part, 0 when unnamed

    static ResourceDescriptor GetResourceDescriptor(uint32_t numParts, uint32_t numJoints, uint32_t numDrives);
    // Part definitions get their defaults, names 0 and pairs (-1, -1); limits, frames and
    // dynamics are left for the builder to fill.
    static AssemblyDefinition* Initialize(void* memory, uint32_t numParts, uint32_t numJoints, uint32_t numDrives);
    void InitializeMemoryLayout();
};

struct JointedPair {
    Part* m_parent = nullptr;
    Part* m_child = nullptr;
    JointFrames* m_frames = nullptr;
    JointLimits* m_limits = nullptr;
    Joint* m_joint = nullptr;  // while in a simulation

    static ResourceDescriptor GetResourceDescriptor() { return {sizeof(JointedPair), 4}; }
    static JointedPair* Initialize(void* memory, Part* parent, Part* child, JointLimits* limits, JointFrames* frames);
    bool AddToSimulation(Simulation& simulation);
    void RemoveFromSimulation(Simulation& simulation);
};

struct alignas(16) DrivenPair {
    Part* m_parent = nullptr;
    Part* m_child = nullptr;
    DriveFrames m_frames;
    DriveDynamics m_dynamics;
    Drive* m_drive = nullptr;  // while in a simulation

    static ResourceDescriptor GetResourceDescriptor() { return {sizeof(DrivenPair), alignof(DrivenPair)}; }
    static DrivenPair* Initialize(void* memory, Part* parent, Part* child, const DriveDynamics& dynamics,
                                  const DriveFrames& frames);
    bool AddToSimulation(Simulation& simulation);
    void RemoveFromSimulation(Simulation& simulation);
};

struct alignas(16) Assembly {
    const core::arena::BitTable* m_cullingTable;
    const AssemblyDefinition* m_definition;  // null when made from counts only
    Part* m_partList;
    JointedPair* m_jointList;
    DrivenPair* m_driveList;
    uint32_t m_worldIndex;  // 0xffff after initialisation
    uint32_t m_groupID;
    uint32_t m_numParts, m_numJoints, m_numDrives;
    void* m_userData;
    uint16_t m_flags, m_userFlags;

    static ResourceDescriptor GetResourceDescriptor(uint32_t numParts, uint32_t numJoints, uint32_t numDrives);
    static ResourceDescriptor GetResourceDescriptor(const AssemblyDefinition& definition);
    // Null when a joint or drive names a part index outside the definition (unset pairs included).
    static Assembly* Initialize(void* memory, const AssemblyDefinition& definition);
    // Counts only: `offset` is the header size on entry, the bytes used on return; elements are
    // left uninitialised.
    static Assembly* Initialize(void* memory, uint32_t& offset, uint32_t numParts, uint32_t numJoints,
                                uint32_t numDrives);
    bool InitializeComponentsFromDefinition();

    bool AddToSimulation(Simulation& simulation, BodyState state);  // all or nothing
    void RemoveFromSimulation(Simulation& simulation);
    void Activate();
};

}  // namespace zt::physics
