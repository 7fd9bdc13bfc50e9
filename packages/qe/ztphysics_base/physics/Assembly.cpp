#include "ztphysics_base/physics/Assembly.h"

#include <new>

#include "ztphysics_base/physics/Simulation.h"

namespace zt::physics {

namespace {

// Offsets of a definition block's arrays, each at its element's alignment.
struct DefinitionLayout {
    uint32_t partDefs, jointParts, jointLimits, jointFrames, driveParts, driveDynamics, driveFrames, names, total;
    DefinitionLayout(uint32_t nP, uint32_t nJ, uint32_t nD) {
        uint32_t at = SizeAlign(sizeof(AssemblyDefinition), alignof(PartDefinition));
        auto place = [&at](uint32_t alignment, uint32_t bytes) {
            const uint32_t start = SizeAlign(at, alignment);
            at = start + bytes;
            return start;
        };
        partDefs = place(alignof(PartDefinition), nP * sizeof(PartDefinition));
        jointParts = place(1, nJ * sizeof(PartPair));
        jointLimits = place(alignof(JointLimits), nJ * sizeof(JointLimits));
        jointFrames = place(alignof(JointFrames), nJ * sizeof(JointFrames));
        driveParts = place(1, nD * sizeof(PartPair));
        driveDynamics = place(alignof(DriveDynamics), nD * sizeof(DriveDynamics));
        driveFrames = place(alignof(DriveFrames), nD * sizeof(DriveFrames));
        names = place(1, nP * 4);
        total = at;
    }
};

struct AssemblyLayout {
    uint32_t parts, joints, drives, total;
    AssemblyLayout(uint32_t header, uint32_t nP, uint32_t nJ, uint32_t nD) {
        parts = SizeAlign(header, alignof(Part));
        joints = SizeAlign(parts + nP * sizeof(Part), 4);
        drives = SizeAlign(joints + nJ * sizeof(JointedPair), alignof(DrivenPair));
        total = drives + nD * sizeof(DrivenPair);
    }
};

bool PairInRange(const PartPair& p, uint32_t numParts) {
    return p.m_parentIndex >= 0 && p.m_childIndex >= 0 && uint32_t(p.m_parentIndex) < numParts &&
           uint32_t(p.m_childIndex) < numParts;
}

}  // namespace

ResourceDescriptor AssemblyDefinition::GetResourceDescriptor(uint32_t numParts, uint32_t numJoints, uint32_t numDrives) {
    return {DefinitionLayout(numParts, numJoints, numDrives).total, 16};
}

void AssemblyDefinition::InitializeMemoryLayout() {
    const DefinitionLayout l(m_numParts, m_numJoints, m_numDrives);
    uint8_t* base = reinterpret_cast<uint8_t*>(this);
    m_partDef = reinterpret_cast<PartDefinition*>(base + l.partDefs);
    m_jointParts = reinterpret_cast<PartPair*>(base + l.jointParts);
    m_jointLimits = reinterpret_cast<JointLimits*>(base + l.jointLimits);
    m_jointFrames = reinterpret_cast<JointFrames*>(base + l.jointFrames);
    m_driveParts = reinterpret_cast<PartPair*>(base + l.driveParts);
    m_driveDynamics = reinterpret_cast<DriveDynamics*>(base + l.driveDynamics);
    m_driveFrames = reinterpret_cast<DriveFrames*>(base + l.driveFrames);
    m_hashedPartNames = reinterpret_cast<uint32_t*>(base + l.names);
}

AssemblyDefinition* AssemblyDefinition::Initialize(void* memory, uint32_t numParts, uint32_t numJoints,
                                                   uint32_t numDrives) {
    AssemblyDefinition* d = static_cast<AssemblyDefinition*>(memory);
    d->m_numParts = numParts, d->m_numJoints = numJoints, d->m_numDrives = numDrives;
    d->InitializeMemoryLayout();
    for (uint32_t i = 0; i < numParts; ++i) {
        PartDefinition::Initialize(&d->m_partDef[i], nullptr);
        d->m_hashedPartNames[i] = 0;
    }
    for (uint32_t i = 0; i < numJoints; ++i) new (&d->m_jointParts[i]) PartPair();
    for (uint32_t i = 0; i < numDrives; ++i) new (&d->m_driveParts[i]) PartPair();
    d->m_cullingTable = nullptr;
    return d;
}

// ---- Pairs

JointedPair* JointedPair::Initialize(void* memory, Part* parent, Part* child, JointLimits* limits, JointFrames* frames) {
    JointedPair* p = new (memory) JointedPair();
    p->m_parent = parent, p->m_child = child, p->m_limits = limits, p->m_frames = frames;
    return p;
}

bool JointedPair::AddToSimulation(Simulation& simulation) {
    m_joint = simulation.AddJoint(m_parent->m_body, m_child->m_body, m_frames, m_limits);
    return m_joint != nullptr;
}

void JointedPair::RemoveFromSimulation(Simulation& simulation) {
    if (m_joint) simulation.RemoveJoint(m_joint);
    m_joint = nullptr;
}

DrivenPair* DrivenPair::Initialize(void* memory, Part* parent, Part* child, const DriveDynamics& dynamics,
                                   const DriveFrames& frames) {
    DrivenPair* p = new (memory) DrivenPair();
    p->m_parent = parent, p->m_child = child, p->m_dynamics = dynamics, p->m_frames = frames;
    return p;
}

bool DrivenPair::AddToSimulation(Simulation& simulation) {
    m_drive = simulation.AddDrive(m_parent->m_body, m_child->m_body, &m_frames, &m_dynamics);
    return m_drive != nullptr;
}

void DrivenPair::RemoveFromSimulation(Simulation& simulation) {
    if (m_drive) simulation.RemoveDrive(m_drive);
    m_drive = nullptr;
}

// ---- Assembly

ResourceDescriptor Assembly::GetResourceDescriptor(uint32_t numParts, uint32_t numJoints, uint32_t numDrives) {
    return {AssemblyLayout(sizeof(Assembly), numParts, numJoints, numDrives).total, 16};
}

ResourceDescriptor Assembly::GetResourceDescriptor(const AssemblyDefinition& d) {
    return GetResourceDescriptor(d.m_numParts, d.m_numJoints, d.m_numDrives);
}

Assembly* Assembly::Initialize(void* memory, uint32_t& offset, uint32_t numParts, uint32_t numJoints,
                               uint32_t numDrives) {
    const AssemblyLayout l(offset, numParts, numJoints, numDrives);
    uint8_t* base = static_cast<uint8_t*>(memory);
    Assembly* a = static_cast<Assembly*>(memory);
    a->m_cullingTable = nullptr;
    a->m_definition = nullptr;
    a->m_partList = reinterpret_cast<Part*>(base + l.parts);
    a->m_jointList = reinterpret_cast<JointedPair*>(base + l.joints);
    a->m_driveList = reinterpret_cast<DrivenPair*>(base + l.drives);
    a->m_worldIndex = 0xffff;
    a->m_groupID = 0;
    a->m_numParts = numParts, a->m_numJoints = numJoints, a->m_numDrives = numDrives;
    a->m_userData = nullptr;
    a->m_flags = a->m_userFlags = 0;
    offset = l.total;
    return a;
}

Assembly* Assembly::Initialize(void* memory, const AssemblyDefinition& d) {
    for (uint32_t j = 0; j < d.m_numJoints; ++j)
        if (!PairInRange(d.m_jointParts[j], d.m_numParts)) return nullptr;
    for (uint32_t k = 0; k < d.m_numDrives; ++k)
        if (!PairInRange(d.m_driveParts[k], d.m_numParts)) return nullptr;
    uint32_t offset = sizeof(Assembly);
    Assembly* a = Initialize(memory, offset, d.m_numParts, d.m_numJoints, d.m_numDrives);
    a->m_definition = &d;
    a->InitializeComponentsFromDefinition();
    return a;
}

bool Assembly::InitializeComponentsFromDefinition() {
    const AssemblyDefinition& d = *m_definition;
    for (uint32_t i = 0; i < m_numParts; ++i) Part::Initialize(&m_partList[i], d.m_partDef[i]);
    for (uint32_t j = 0; j < m_numJoints; ++j) {
        const PartPair& p = d.m_jointParts[j];
        JointedPair::Initialize(&m_jointList[j], &m_partList[p.m_parentIndex], &m_partList[p.m_childIndex],
                                &d.m_jointLimits[j], &d.m_jointFrames[j]);
    }
    for (uint32_t k = 0; k < m_numDrives; ++k) {
        const PartPair& p = d.m_driveParts[k];
        DrivenPair::Initialize(&m_driveList[k], &m_partList[p.m_parentIndex], &m_partList[p.m_childIndex],
                               d.m_driveDynamics[k], d.m_driveFrames[k]);
    }
    m_cullingTable = d.m_cullingTable;
    return true;
}

bool Assembly::AddToSimulation(Simulation& simulation, BodyState state) {
    auto removeParts = [&](uint32_t count) {
        for (uint32_t i = count; i-- > 0;) m_partList[i].RemoveFromSimulation(simulation);
    };
    auto removeJoints = [&](uint32_t count) {
        for (uint32_t j = count; j-- > 0;) m_jointList[j].RemoveFromSimulation(simulation);
    };
    for (uint32_t i = 0; i < m_numParts; ++i) {
        if (!m_partList[i].AddToSimulation(simulation, state)) {
            removeParts(i);
            return false;
        }
    }
    for (uint32_t j = 0; j < m_numJoints; ++j) {
        if (!m_jointList[j].AddToSimulation(simulation)) {
            removeJoints(j);
            removeParts(m_numParts);
            return false;
        }
    }
    for (uint32_t k = 0; k < m_numDrives; ++k) {
        if (!m_driveList[k].AddToSimulation(simulation)) {
            for (uint32_t i = k; i-- > 0;) m_driveList[i].RemoveFromSimulation(simulation);
            removeParts(m_numParts);
            removeJoints(m_numJoints);
            return false;
        }
    }
    return true;
}

void Assembly::RemoveFromSimulation(Simulation& simulation) {
    for (uint32_t i = 0; i < m_numParts; ++i) m_partList[i].RemoveFromSimulation(simulation);
    for (uint32_t j = 0; j < m_numJoints; ++j) m_jointList[j].RemoveFromSimulation(simulation);
    for (uint32_t k = 0; k < m_numDrives; ++k) m_driveList[k].RemoveFromSimulation(simulation);
}

void Assembly::Activate() {
    for (uint32_t i = 0; i < m_numParts; ++i) m_partList[i].Activate();
}

}  // namespace zt::physics
