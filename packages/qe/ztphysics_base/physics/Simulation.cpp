#include "ztphysics_base/physics/Simulation.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/os/OSTime.h"
#include "qestasissolver/StasisSolver.h"

namespace zt::physics {

namespace solver = Qe::StasisSolver;
using math::fpu::Cross;
using math::fpu::Dot;

void SimulationMetrics::clear() { std::memset(this, 0, sizeof(*this)); }

void SimulationMetricsStopwatch::start() {
    m_frequency = float(OSGetBusClock() / 4);
    m_countStart = m_countLast = uint64_t(OSGetTime());
}

float SimulationMetricsStopwatch::timeSinceLastCheck() {
    const uint64_t now = uint64_t(OSGetTime());
    const int32_t ticks = int32_t(uint32_t(now) - uint32_t(m_countLast));
    m_countLast = now;
    return 1000.0f * float(ticks) / m_frequency;
}

namespace {

uint32_t Round16(uint32_t n) { return SizeAlign(n, 16); }

// Blocks of the scheduled streams: room for every constraint in a block of its own (no pairing
// makes more blocks than constraints), and never less than 1.2 times the pairs' blocks.
uint32_t ScheduledBlocks(uint32_t blocks, uint32_t constraints) {
    return std::max(uint32_t(1.20000005f * float(blocks)), constraints);
}

// Where everything of the workspace lives. Regions follow one another; users listed for one
// region share it because their lifetimes within a step do not overlap.
struct WorkspacePlan {
    uint32_t nB, nJ, nD, nC, kc, kj, kd, kb, sc, sj, sd;
    // Region offsets.
    uint32_t r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, total;
    // Inside regions.
    uint32_t coefficientOffset, contactImpulseOffset, contactScheduleOffset, jointScheduleOffset, driveScheduleOffset;
    uint32_t body[6];
    uint32_t tables[10];

    WorkspacePlan(uint32_t bodies, uint32_t joints, uint32_t drives, uint32_t contacts)
        : nB(bodies), nJ(joints), nD(drives), nC(contacts) {
        kc = nC / 2 + 1, kj = nJ / 2 + 1, kd = nD / 2 + 1, kb = (nB + 1) / 2 + 1;
        sc = ScheduledBlocks(kc, nC), sj = ScheduledBlocks(kj, nJ), sd = ScheduledBlocks(kd, nD);
        uint32_t at = 0;
        auto region = [&at](uint32_t size) {
            const uint32_t start = at;
            at += Round16(size);
            return start;
        };
        const uint32_t contactStreams = Round16(kc * ContactIterator::kBlockBytes);
        coefficientOffset = contactStreams;
        r1 = region(std::max(sc * ContactSpyIterator::kBlockBytes,
                             contactStreams + kc * ContactCoefficientIterator::kBlockBytes));
        contactImpulseOffset = Round16(sc * SchedulingIterator::kBlockBytes);
        r2 = region(contactImpulseOffset + sc * Deprecated_ContactImpulseIterator::kBlockBytes);
        contactScheduleOffset = Round16(nC * sizeof(Contact));
        r3 = region(std::max({sc * Deprecated_ContactConstraintTwoBodyIterator::kBlockBytes,
                              contactScheduleOffset + ((nB + 1) + nC + (2 * nC + nB + 1)) * 16,
                              uint32_t(nC * sizeof(ContactSpy))}));
        r4 = region(sj * std::max(SchedulingIterator::kBlockBytes, JointSpyIterator::kBlockBytes));
        r5 = region(std::max(sj * JointConstraintTwoBodyIterator::kBlockBytes, (3 * nJ + 2 * (nB + 1)) * 16));
        r6 = region(std::max(kj * JointIterator::kBlockBytes, uint32_t(nJ * sizeof(JointSpy))));
        r7 = region(sj * JointImpulseIterator::kBlockBytes);
        r8 = region(sd * std::max(SchedulingIterator::kBlockBytes, DriveSpyIterator::kBlockBytes));
        r9 = region(std::max(sd * DriveConstraintTwoBodyIterator::kBlockBytes, (3 * nD + 2 * (nB + 1)) * 16));
        r10 = region(std::max(kd * DriveIterator::kBlockBytes, uint32_t(nD * sizeof(DriveSpy))));
        r11 = region(sd * DriveImpulseIterator::kBlockBytes);
        jointScheduleOffset = driveScheduleOffset = 0;
        const uint32_t bodyBlocks[6] = {BodyIterator::kBlockBytes, BodyInertiaIterator::kBlockBytes,
                                        BodyLimitsIterator::kBlockBytes, BodyAccelerationIterator::kBlockBytes,
                                        DisplacementIterator::kBlockBytes, Deprecated_CorrectionIterator::kBlockBytes};
        uint32_t inside = 0;
        for (int i = 0; i < 6; ++i) body[i] = inside, inside += Round16(kb * bodyBlocks[i]);
        r12 = region(inside);
        const uint32_t tableSizes[10] = {uint32_t(nB * 4), uint32_t(nB * 4), uint32_t(nC * sizeof(BodyPair)),
                                        uint32_t(nC * 4), uint32_t(nJ * sizeof(Joint*)),
                                        uint32_t(2 * sj * sizeof(Joint*)), uint32_t(nD * sizeof(Drive*)),
                                        uint32_t(2 * sd * sizeof(Drive*)), uint32_t(nC * 4), uint32_t(nC * 4)};
        inside = 0;
        for (int i = 0; i < 10; ++i) tables[i] = inside, inside += Round16(tableSizes[i]);
        r13 = region(inside);
        total = at;
    }
};

template <typename S> void BuildStream(S& s, uint8_t* base, uint32_t offset, uint32_t blocks) {
    s.Build(base + offset, blocks * S::kBlockBytes);
}

void SetupSchedule(ScheduleInputs& in, uint8_t* memory, uint32_t bodies, uint32_t pairs) {
    in.bodies = reinterpret_cast<ScheduleBody*>(memory);
    in.pairs = reinterpret_cast<SchedulePair*>(memory + bodies * 16);
    in.usages = reinterpret_cast<ScheduleUsage*>(memory + (bodies + pairs) * 16);
}

template <typename W, size_t N> void PushV(W (&w)[N], uint32_t k, const Vector3& v) {
    w[k] = Bits(v.x), w[k + 1] = Bits(v.y), w[k + 2] = Bits(v.z);
}
template <typename W, size_t N> void PushQ(W (&w)[N], uint32_t k, const Quaternion& q) {  // w, x, y, z
    w[k] = Bits(q.w), w[k + 1] = Bits(q.x), w[k + 2] = Bits(q.y), w[k + 3] = Bits(q.z);
}
template <typename S> Vector3 LaneV(const S& s, uint32_t lane, uint32_t k) {
    return {s.F(lane, k), s.F(lane, k + 1), s.F(lane, k + 2)};
}
template <typename S> void SetLaneV(const S& s, uint32_t lane, uint32_t k, const Vector3& v) {
    s.F(lane, k) = v.x, s.F(lane, k + 1) = v.y, s.F(lane, k + 2) = v.z;
}

Vector3 Normalized(const Vector3& v) { return v * solver::GuardedRSqrt(Dot(v, v)); }

solver::ContactLines LinesOf(const Simulation& s) {
    return {s.m_stasisContactIndexToLinePartnerTable, s.m_stasisContactIndexToLaneTable, s.m_CT_Count};
}

// Runs f over the scheduled slots that were written (an overflowed stream wrote no more).
uint32_t WrittenSlots(const SchedulingIterator& s) { return std::min(s.Lanes(), s.CapacityBlocks() * 2); }

}  // namespace

// ---- Memory

ResourceDescriptor SimulationWorkspace::GetResourceDescriptor(uint32_t maxBodies, uint32_t maxJoints,
                                                              uint32_t maxDrives, uint32_t maxContacts) {
    return {WorkspacePlan(maxBodies, maxJoints, maxDrives, maxContacts).total, 16};
}

SimulationWorkspace* SimulationWorkspace::Initialize(void* memory, uint32_t, uint32_t, uint32_t, uint32_t) {
    return static_cast<SimulationWorkspace*>(memory);
}

namespace {
struct SimulationLayout {
    uint32_t bodies, joints, drives, total;
    SimulationLayout(uint32_t nB, uint32_t nJ, uint32_t nD) {
        bodies = SizeAlign(sizeof(Simulation), alignof(RigidBody));
        joints = SizeAlign(bodies + (nB + 4) * sizeof(RigidBody), alignof(Joint));
        drives = SizeAlign(joints + (nJ + 2) * sizeof(Joint), alignof(Drive));
        total = drives + (nD + 2) * sizeof(Drive);
    }
};
}  // namespace

ResourceDescriptor Simulation::GetResourceDescriptor(uint32_t maxBodies, uint32_t maxJoints, uint32_t maxDrives) {
    return {SimulationLayout(maxBodies, maxJoints, maxDrives).total, alignof(RigidBody)};
}

Simulation* Simulation::Initialize(void* memory, uint32_t maxBodies, uint32_t maxJoints, uint32_t maxDrives) {
    const SimulationLayout layout(maxBodies, maxJoints, maxDrives);
    uint8_t* base = static_cast<uint8_t*>(memory);
    Simulation* s = new (memory) Simulation();
    RigidBody* bodies = reinterpret_cast<RigidBody*>(base + layout.bodies);
    Joint* joints = reinterpret_cast<Joint*>(base + layout.joints);
    Drive* drives = reinterpret_cast<Drive*>(base + layout.drives);
    std::memset(static_cast<void*>(bodies), 0, (maxBodies + 4) * sizeof(RigidBody));
    std::memset(static_cast<void*>(joints), 0, (maxJoints + 2) * sizeof(Joint));
    std::memset(static_cast<void*>(drives), 0, (maxDrives + 2) * sizeof(Drive));
    RigidBody* anchors[4] = {&bodies[0], &bodies[1], &bodies[2], &bodies[3]};
    for (RigidBody* a : anchors) a->mRight = a->mLeft = a, a->mStasis = s, a->mQuat = Quaternion(0, 0, 0, 1);
    s->m_FreeRB_Anchor = anchors[0], s->m_StaticRB_Anchor = anchors[1];
    s->m_FrozenRB_Anchor = anchors[2], s->m_ActiveRB_Anchor = anchors[3];
    s->m_RB_Stack = bodies + 4;
    for (uint32_t i = 0; i < maxBodies; ++i) {
        RigidBody& b = s->m_RB_Stack[i];
        b.mId = i;
        b.mState = FREE_BODY;
        b.mStasis = s;
        b.mQuat = Quaternion(0, 0, 0, 1);
        b.mRight = b.mLeft = &b;
        b.Move(s->m_FreeRB_Anchor);
    }
    auto rings = [](auto* records, uint32_t n, auto*& freeAnchor, auto*& activeAnchor, auto*& stack) {
        freeAnchor = &records[0], activeAnchor = &records[1];
        for (int i = 0; i < 2; ++i) records[i].m_right = records[i].m_left = &records[i];
        stack = records + 2;
        for (uint32_t i = 0; i < n; ++i) {
            stack[i].m_right = stack[i].m_left = &stack[i];
            stack[i].Move(freeAnchor);
        }
    };
    rings(joints, maxJoints, s->m_FreeJT_Anchor, s->m_ActiveJT_Anchor, s->m_JT_Stack);
    rings(drives, maxDrives, s->m_FreeDR_Anchor, s->m_ActiveDR_Anchor, s->m_DR_Stack);
    s->m_FreeRB_Count = maxBodies, s->m_StaticRB_Count = s->m_FrozenRB_Count = s->m_ActiveRB_Count = 0;
    s->m_FreeJT_Count = maxJoints, s->m_ActiveJT_Count = 0;
    s->m_FreeDR_Count = maxDrives, s->m_ActiveDR_Count = 0;
    s->m_poolBodies = maxBodies, s->m_poolJoints = maxJoints, s->m_poolDrives = maxDrives;
    s->m_CT_Count = s->m_CS_Count = s->m_JS_Count = s->m_DS_Count = s->m_JT_Count = s->m_DR_Count = 0;
    s->m_CT_Max = s->m_JT_Max = s->m_DR_Max = s->m_RF_Max = 0;
    s->m_CT_Stack = nullptr, s->m_CS_Stack = nullptr, s->m_JS_Stack = nullptr, s->m_DS_Stack = nullptr;
    s->m_workspace = nullptr;
    s->m_workspaceSize = 0;
    s->m_TimeStep = 0.0f, s->m_Frequency = 0.0f;
    s->m_stasisSolverSchedulerAlgorithm = SOLVER_SCHEDULER_NORMAL;
    s->m_simulationMetrics.clear();
    s->ResetParameters();
    s->m_simulationSize = layout.total;
    return s;
}

bool Simulation::SetWorkspace(SimulationWorkspace* workspace, uint32_t maxBodies, uint32_t maxJoints,
                              uint32_t maxDrives, uint32_t maxContacts) {
    const WorkspacePlan p(maxBodies, maxJoints, maxDrives, maxContacts);
    uint8_t* w = reinterpret_cast<uint8_t*>(workspace);
    m_workspace = workspace;
    BuildStream(m_stasisContactSpyIterator, w, p.r1, p.sc);
    BuildStream(m_stasisContactIterator, w, p.r1, p.kc);
    BuildStream(m_stasisContactCoefficientIterator, w, p.r1 + p.coefficientOffset, p.kc);
    BuildStream(m_stasisContactSchedulingIterator, w, p.r2, p.sc);
    BuildStream(m_stasisContactImpulseIterator, w, p.r2 + p.contactImpulseOffset, p.sc);
    BuildStream(m_stasisContactConstraintIterator, w, p.r3, p.sc);
    m_CT_Stack = reinterpret_cast<Contact*>(w + p.r3);
    SetupSchedule(m_stasisContactSchedule, w + p.r3 + p.contactScheduleOffset, p.nB + 1, p.nC);
    m_CS_Stack = reinterpret_cast<ContactSpy*>(w + p.r3);

    BuildStream(m_stasisJointSchedulingIterator, w, p.r4, p.sj);
    BuildStream(m_stasisJointSpyIterator, w, p.r4, p.sj);
    BuildStream(m_stasisJointConstraintIterator, w, p.r5, p.sj);
    SetupSchedule(m_stasisJointSchedule, w + p.r5, p.nB + 1, p.nJ);
    BuildStream(m_stasisJointIterator, w, p.r6, p.kj);
    m_JS_Stack = reinterpret_cast<JointSpy*>(w + p.r6);
    BuildStream(m_stasisJointImpulseIterator, w, p.r7, p.sj);

    BuildStream(m_stasisDriveSchedulingIterator, w, p.r8, p.sd);
    BuildStream(m_stasisDriveSpyIterator, w, p.r8, p.sd);
    BuildStream(m_stasisDriveConstraintIterator, w, p.r9, p.sd);
    SetupSchedule(m_stasisDriveSchedule, w + p.r9, p.nB + 1, p.nD);
    BuildStream(m_stasisDriveIterator, w, p.r10, p.kd);
    m_DS_Stack = reinterpret_cast<DriveSpy*>(w + p.r10);
    BuildStream(m_stasisDriveImpulseIterator, w, p.r11, p.sd);

    BuildStream(m_stasisBodyIterator, w, p.r12 + p.body[0], p.kb);
    BuildStream(m_stasisBodyInertiaIterator, w, p.r12 + p.body[1], p.kb);
    BuildStream(m_stasisBodyLimitsIterator, w, p.r12 + p.body[2], p.kb);
    BuildStream(m_stasisBodyAccelerationIterator, w, p.r12 + p.body[3], p.kb);
    BuildStream(m_stasisDisplacementIterator, w, p.r12 + p.body[4], p.kb);
    BuildStream(m_stasisCorrectionIterator, w, p.r12 + p.body[5], p.kb);

    uint8_t* t = w + p.r13;
    m_stasisBodyIndexToActiveBodyIndexTable = reinterpret_cast<uint32_t*>(t + p.tables[0]);
    m_stasisActiveBodyIndexToBodyIndexTable = reinterpret_cast<uint32_t*>(t + p.tables[1]);
    m_stasisContactIndexToBodyPairTable = reinterpret_cast<BodyPair*>(t + p.tables[2]);
    m_stasisContactIndexToTagTable = reinterpret_cast<uint32_t*>(t + p.tables[3]);
    m_stasisActiveJointIndexToJointTable = reinterpret_cast<Joint**>(t + p.tables[4]);
    m_stasisScheduledJointIndexToJointTable = reinterpret_cast<Joint**>(t + p.tables[5]);
    m_stasisActiveDriveIndexToDriveTable = reinterpret_cast<Drive**>(t + p.tables[6]);
    m_stasisScheduledDriveIndexToDriveTable = reinterpret_cast<Drive**>(t + p.tables[7]);
    m_stasisContactIndexToLinePartnerTable = reinterpret_cast<uint32_t*>(t + p.tables[8]);
    m_stasisContactIndexToLaneTable = reinterpret_cast<uint32_t*>(t + p.tables[9]);

    m_stasisSolverSchedulerAlgorithm = SOLVER_SCHEDULER_NORMAL;
    m_RF_Max = maxBodies, m_JT_Max = maxJoints, m_DR_Max = maxDrives, m_CT_Max = maxContacts;
    m_CT_Count = m_CS_Count = m_JS_Count = m_DS_Count = m_JT_Count = m_DR_Count = 0;
    m_workspaceSize = p.total;
    return true;
}

void Simulation::ResetParameters() {
    m_Gravity = Vector3(0.0f, -600.0f, 0.0f);
    m_CoolDown = 30;
    m_MinEnergy = 1.0f;
    m_RelaxationFactor = 1.0f;
    m_MaxIteration = 50;
    m_MaxPenetrationIteration = 0;
    m_SpyFlag = SPY_NOTHING;
}

// ---- Pools

RigidBody* Simulation::AddRigidBody(const Matrix44Affine& transform, const Inertia* inertia, BodyState state) {
    if (m_FreeRB_Count == 0) return nullptr;
    const BodyState s = BodyState(state & STATE_FILTER);
    if (s != STATIC_BODY && !inertia) return nullptr;  // a moving body needs its mass data
    RigidBody* b = m_FreeRB_Anchor->mRight;
    if (s == STATIC_BODY) {
        b->mCool = m_CoolDown;
        b->Move(m_StaticRB_Anchor);
        b->SetStatic(transform);
        ++m_StaticRB_Count;
    } else if (s == FROZEN_BODY) {
        b->mState = FROZEN_BODY;
        b->mCool = m_CoolDown;
        b->Move(m_FrozenRB_Anchor);
        b->SetDynamic(transform, inertia);
        ++m_FrozenRB_Count;
    } else {
        b->mState = ACTIVE_BODY;
        b->mCool = 0;
        b->Move(m_ActiveRB_Anchor);
        b->SetDynamic(transform, inertia);
        ++m_ActiveRB_Count;
    }
    --m_FreeRB_Count;
    return b;
}

void Simulation::RemoveRigidBody(RigidBody* body) {
    const BodyState s = body->GetState();
    if (s == FREE_BODY) return;
    body->Move(m_FreeRB_Anchor);
    if (s == STATIC_BODY) --m_StaticRB_Count;
    else if (s == FROZEN_BODY) --m_FrozenRB_Count;
    else --m_ActiveRB_Count;
    ++m_FreeRB_Count;
    body->mState = FREE_BODY;
}

void Simulation::ActivateRigidBody(RigidBody* body) {
    if (body->GetState() != FROZEN_BODY) return;
    body->Move(m_ActiveRB_Anchor);
    body->mState = BodyState(ACTIVE_BODY | (body->mState & SPY_BODY));
    body->mCool = m_CoolDown - 1;
    --m_FrozenRB_Count;
    ++m_ActiveRB_Count;
}

Joint* Simulation::AddJoint(RigidBody* parent, RigidBody* child, JointFrames* frames, JointLimits* limits) {
    if (m_FreeJT_Count == 0) return nullptr;
    Joint* j = m_FreeJT_Anchor->m_right;
    j->Initialize(parent, child, frames, limits);
    j->Move(m_ActiveJT_Anchor);
    --m_FreeJT_Count, ++m_ActiveJT_Count;
    return j;
}

void Simulation::RemoveJoint(Joint* joint) {
    joint->Move(m_FreeJT_Anchor);
    ++m_FreeJT_Count, --m_ActiveJT_Count;
}

Drive* Simulation::AddDrive(RigidBody* parent, RigidBody* child, DriveFrames* frames, DriveDynamics* dynamics) {
    if (m_FreeDR_Count == 0) return nullptr;
    Drive* d = m_FreeDR_Anchor->m_right;
    d->Initialize(parent, child, frames, dynamics);
    d->Move(m_ActiveDR_Anchor);
    --m_FreeDR_Count, ++m_ActiveDR_Count;
    return d;
}

void Simulation::RemoveDrive(Drive* drive) {
    drive->Move(m_FreeDR_Anchor);
    ++m_FreeDR_Count, --m_ActiveDR_Count;
}

Contact* Simulation::GetFreeContactBatch(uint32_t n) {
    if (!m_CT_Stack || uint64_t(m_CT_Count) + n > m_CT_Max) return nullptr;
    Contact* c = m_CT_Stack + m_CT_Count;
    m_CT_Count += n;
    return c;
}

const ContactSpy* Simulation::GetContactSpy(uint32_t i) const { return i < m_CS_Count ? &m_CS_Stack[i] : nullptr; }
const JointSpy* Simulation::GetJointSpy(uint32_t i) const { return i < m_JS_Count ? &m_JS_Stack[i] : nullptr; }
const DriveSpy* Simulation::GetDriveSpy(uint32_t i) const { return i < m_DS_Count ? &m_DS_Stack[i] : nullptr; }

uint32_t Simulation::StreamIndex(const RigidBody* body) const {
    return body && body->GetState() == ACTIVE_BODY ? m_stasisBodyIndexToActiveBodyIndexTable[body->mId] + 1 : 0;
}

// ---- Populate

void Simulation::PopulateBodyIterators() {
    m_stasisBodyIterator.Clear(), m_stasisBodyAccelerationIterator.Clear(), m_stasisBodyLimitsIterator.Clear();
    m_stasisBodyInertiaIterator.Clear(), m_stasisDisplacementIterator.Clear(), m_stasisCorrectionIterator.Clear();
    const uint32_t zero6[6] = {};
    auto push = [&](const uint32_t (&body)[lane::kBodyWords], const uint32_t (&accel)[lane::kAccelWords],
                    const uint32_t (&limits)[lane::kLimitsWords], const uint32_t (&inertia)[lane::kInertiaWords]) {
        m_stasisBodyIterator.Push(body);
        m_stasisBodyAccelerationIterator.Push(accel);
        m_stasisBodyLimitsIterator.Push(limits);
        m_stasisBodyInertiaIterator.Push(inertia);
        m_stasisDisplacementIterator.Push(zero6);
        m_stasisCorrectionIterator.Push(zero6);
    };
    {
        uint32_t body[lane::kBodyWords] = {Bits(1.0f)};
        const uint32_t limits[lane::kLimitsWords] = {Bits(1.0f), Bits(1.0f), 0, 0};
        const uint32_t inertia[lane::kInertiaWords] = {};
        push(body, zero6, limits, inertia);
    }
    uint32_t i = 0;
    for (RigidBody* b = m_ActiveRB_Anchor->mRight; b != m_ActiveRB_Anchor; b = b->mRight, ++i) {
        m_stasisBodyIndexToActiveBodyIndexTable[b->mId] = i;
        m_stasisActiveBodyIndexToBodyIndexTable[i] = b->mId;
        uint32_t body[lane::kBodyWords] = {};
        PushQ(body, lane::kQw, b->mQuat);
        PushV(body, lane::kPos, b->mCom);
        PushV(body, lane::kOmega, b->mOmega);
        PushV(body, lane::kVel, b->mVel);
        uint32_t accel[lane::kAccelWords];
        PushV(accel, lane::kAlpha, b->mTorque);
        PushV(accel, lane::kAcc, b->mForce);
        const Inertia& in = *b->mInertia;
        const uint32_t limits[lane::kLimitsWords] = {Bits(in.mMaxOmega), Bits(in.mMaxVelocity), Bits(in.mAngularDrag),
                                                     Bits(in.mLinearDrag)};
        const uint32_t inertia[lane::kInertiaWords] = {Bits(b->mInvm),    Bits(b->mIfull.x), Bits(b->mIfull.y),
                                                       Bits(b->mIfull.z), Bits(b->mIsplt.y), Bits(b->mIsplt.z),
                                                       Bits(b->mIsplt.x), 0};
        push(body, accel, limits, inertia);
    }
    m_stasisBodyIterator.Flush(), m_stasisBodyAccelerationIterator.Flush(), m_stasisBodyLimitsIterator.Flush();
    m_stasisBodyInertiaIterator.Flush(), m_stasisDisplacementIterator.Flush(), m_stasisCorrectionIterator.Flush();
}

void Simulation::PopulateContactIterators() {
    ScheduleInputs& in = m_stasisContactSchedule;
    in.Begin(m_ActiveRB_Count + 1);
    m_stasisContactIterator.Clear();
    m_stasisContactCoefficientIterator.Clear();
    for (uint32_t i = 0; i < m_CT_Count; ++i) {
        const Contact& c = m_CT_Stack[i];
        m_stasisContactIndexToBodyPairTable[i] = {c.mBodyA, c.mBodyB};
        m_stasisContactIndexToTagTable[i] = c.mTag;
        in.AddPair(StreamIndex(c.mBodyA), StreamIndex(c.mBodyB));
        const uint32_t coefficient[lane::kCoefficientWords] = {Bits(c.mMus), Bits(c.mMud), Bits(c.mRes), 0};
        m_stasisContactCoefficientIterator.Push(coefficient);
        uint32_t record[lane::kContactWords];
        PushV(record, lane::kNormal, c.mRi);
        PushV(record, lane::kPointA, c.mPosA);
        PushV(record, lane::kPointB, c.mPosB);
        record[lane::kContactIndex] = i;
        m_stasisContactIterator.Push(record);
    }
    m_stasisContactIterator.Flush();
    m_stasisContactCoefficientIterator.Flush();
    // The two ends of a line of contact, given one after the other between the same bodies.
    for (uint32_t i = 0; i < m_CT_Count; ++i) m_stasisContactIndexToLinePartnerTable[i] = solver::kNoContact;
    for (uint32_t i = 0; i + 1 < m_CT_Count; ++i) {
        const Contact& a = m_CT_Stack[i];
        const Contact& b = m_CT_Stack[i + 1];
        if (a.mLine != 1 || a.mBodyA != b.mBodyA || a.mBodyB != b.mBodyB) continue;
        m_stasisContactIndexToLinePartnerTable[i] = i + 1;
        m_stasisContactIndexToLinePartnerTable[i + 1] = i;
        ++i;
    }
    in.End();
}

namespace {
// A non-active side acts as the world: its frame is folded into world space.
struct FoldedFrame {
    Quaternion q;
    Vector3 p;
    bool world;
};
FoldedFrame Fold(const RigidBody* body, const Quaternion& q, const Vector3& p) {
    if (body->GetState() == ACTIVE_BODY) return {q, p, false};
    return {math::fpu::Mult(body->mQuat, q), math::fpu::TransformPoint(p, body->GetTransform()), true};
}
}  // namespace

void Simulation::PopulateJointIterators() {
    ScheduleInputs& in = m_stasisJointSchedule;
    in.Begin(m_ActiveRB_Count + 1);
    m_stasisJointIterator.Clear();
    uint32_t count = 0;
    for (Joint* j = m_ActiveJT_Anchor->m_right; j != m_ActiveJT_Anchor; j = j->m_right) {
        if (j->m_bodyA->GetState() != ACTIVE_BODY && j->m_bodyB->GetState() != ACTIVE_BODY) continue;
        const JointFrames& f = *j->m_skel;
        const JointLimits& l = *j->m_limit;
        const FoldedFrame a = Fold(j->m_bodyA, f.mQuatA, f.mPosA), b = Fold(j->m_bodyB, f.mQuatB, f.mPosB);
        const Quaternion qL = b.world ? math::fpu::Mult(j->m_bodyB->mQuat, f.mQuatL) : f.mQuatL;
        uint32_t r[lane::kJointWords] = {uint32_t(l.mSwingf), uint32_t(l.mTwistf)};
        PushQ(r, lane::kJQA, a.q);
        PushQ(r, lane::kJQB, b.q);
        PushQ(r, lane::kJQL, qL);
        PushV(r, lane::kJPA, a.p);
        PushV(r, lane::kJPB, b.p);
        r[lane::kCosSwing] = Bits(l.mSwingc), r[lane::kCosTwist] = Bits(l.mTwistc);
        PushV(r, lane::kPprism, l.mPprism);
        r[lane::kVtwist] = Bits(l.mVtwist), r[lane::kVswing] = r[lane::kVswing + 1] = Bits(l.mVswing);
        PushV(r, lane::kVprism, l.mVprism);
        m_stasisJointIterator.Push(r);
        in.AddPair(StreamIndex(j->m_bodyA), StreamIndex(j->m_bodyB));
        m_stasisActiveJointIndexToJointTable[count++] = j;
    }
    m_JT_Count = count;
    m_stasisJointIterator.Flush();
    in.End();
}

void Simulation::PopulateDriveIterators() {
    ScheduleInputs& in = m_stasisDriveSchedule;
    in.Begin(m_ActiveRB_Count + 1);
    m_stasisDriveIterator.Clear();
    uint32_t count = 0;
    for (Drive* d = m_ActiveDR_Anchor->m_right; d != m_ActiveDR_Anchor; d = d->m_right) {
        if (d->m_bodyA->GetState() != ACTIVE_BODY && d->m_bodyB->GetState() != ACTIVE_BODY) continue;
        const DriveFrames& f = *d->m_skel;
        const DriveDynamics& dyn = *d->m_limit;
        const FoldedFrame a = Fold(d->m_bodyA, f.mQuatA, f.mPosA), b = Fold(d->m_bodyB, f.mQuatB, f.mPosB);
        auto flag = [](const DriveDynamics::Params& p) { return Bits(p.mType == HARD_DRIVE ? 1.0f : -1.0f); };
        auto spring = [](const DriveDynamics::Params& p, DriveType t) { return Bits(p.mType == t ? p.mSpring : 0.0f); };
        uint32_t r[lane::kDriveWords] = {flag(dyn.mAngular), flag(dyn.mLinear)};
        PushQ(r, lane::kDQA, a.q);
        PushQ(r, lane::kDQB, b.q);
        PushV(r, lane::kDPA, a.p);
        PushV(r, lane::kDPB, b.p);
        r[lane::kAngSoft] = spring(dyn.mAngular, SOFT_DRIVE), r[lane::kLinSoft] = spring(dyn.mLinear, SOFT_DRIVE);
        r[lane::kAngDamp] = Bits(dyn.mAngular.mDamping), r[lane::kLinDamp] = Bits(dyn.mLinear.mDamping);
        r[lane::kAngStrength] = Bits(dyn.mAngular.mStrength), r[lane::kLinStrength] = Bits(dyn.mLinear.mStrength);
        r[lane::kAngHard] = spring(dyn.mAngular, HARD_DRIVE), r[lane::kLinHard] = spring(dyn.mLinear, HARD_DRIVE);
        m_stasisDriveIterator.Push(r);
        in.AddPair(StreamIndex(d->m_bodyA), StreamIndex(d->m_bodyB));
        m_stasisActiveDriveIndexToDriveTable[count++] = d;
    }
    m_DR_Count = count;
    m_stasisDriveIterator.Flush();
    in.End();
}

// ---- Schedule and compile

namespace {
bool RunScheduler(SolverSchedulerAlgorithm algorithm, SchedulingIterator& out, ScheduleInputs& in) {
    bool accepted;
    switch (algorithm) {
    case SOLVER_SCHEDULER_LINEAR: accepted = ScheduleTwoBodyLinearSearch(out, in); break;
    case SOLVER_SCHEDULER_WORST: accepted = ScheduleTwoBodyWorstCase(out, in); break;
    default: accepted = ScheduleTwoBody(out, in); break;
    }
    return accepted && !out.Overflowed();
}
template <typename R>
void MapSlots(const SchedulingIterator& s, R** active, R** scheduled) {
    const uint32_t slots = WrittenSlots(s);
    for (uint32_t i = 0; i < slots; ++i) {
        const bool padding = s.U(i, lane::kBodyA) == 0 && s.U(i, lane::kBodyB) == 0;
        scheduled[i] = padding ? nullptr : active[s.U(i, lane::kConstraint)];
    }
}
}  // namespace

bool Simulation::ScheduleContacts() {
    return RunScheduler(m_stasisSolverSchedulerAlgorithm, m_stasisContactSchedulingIterator, m_stasisContactSchedule);
}
bool Simulation::ScheduleJoints() {
    const bool ok = RunScheduler(m_stasisSolverSchedulerAlgorithm, m_stasisJointSchedulingIterator, m_stasisJointSchedule);
    MapSlots(m_stasisJointSchedulingIterator, m_stasisActiveJointIndexToJointTable,
             m_stasisScheduledJointIndexToJointTable);
    return ok;
}
bool Simulation::ScheduleDrives() {
    const bool ok = RunScheduler(m_stasisSolverSchedulerAlgorithm, m_stasisDriveSchedulingIterator, m_stasisDriveSchedule);
    MapSlots(m_stasisDriveSchedulingIterator, m_stasisActiveDriveIndexToDriveTable,
             m_stasisScheduledDriveIndexToDriveTable);
    return ok;
}

void Simulation::ContactBatchBuild() {
    const solver::ContactLines lines = LinesOf(*this);
    m_stasisContactConstraintIterator.Clear();
    m_stasisContactImpulseIterator.Clear();
    solver::Deprecated_CompileContactTwoBodyMacro(
        m_stasisContactConstraintIterator, m_stasisContactImpulseIterator, m_stasisContactIterator,
        m_stasisContactCoefficientIterator, m_stasisBodyIterator, m_stasisBodyAccelerationIterator,
        m_stasisBodyInertiaIterator, m_stasisContactSchedulingIterator, m_TimeStep, &lines);
}
void Simulation::JointBatchBuild() {
    m_stasisJointConstraintIterator.Clear();
    m_stasisJointImpulseIterator.Clear();
    solver::CompileJointTwoBodyMacro(m_stasisJointConstraintIterator, m_stasisJointImpulseIterator,
                                     m_stasisJointIterator, m_stasisBodyIterator, m_stasisBodyAccelerationIterator,
                                     m_stasisBodyInertiaIterator, m_stasisJointSchedulingIterator, m_TimeStep);
}
void Simulation::DriveBatchBuild() {
    m_stasisDriveConstraintIterator.Clear();
    m_stasisDriveImpulseIterator.Clear();
    solver::CompileDriveTwoBodyMacro(m_stasisDriveConstraintIterator, m_stasisDriveImpulseIterator,
                                     m_stasisDriveIterator, m_stasisBodyIterator, m_stasisBodyAccelerationIterator,
                                     m_stasisBodyInertiaIterator, m_stasisDriveSchedulingIterator, m_TimeStep);
}

// ---- Solve, integrate, extract

void Simulation::Anubis_Pipeline() {
    const solver::ContactLines lines = LinesOf(*this);
    for (uint32_t i = 0; i < m_MaxIteration; ++i)
        solver::Deprecated_SolveContactTwoBodyMacro(m_stasisContactConstraintIterator, m_stasisContactImpulseIterator,
                                                    m_stasisDisplacementIterator, m_stasisCorrectionIterator,
                                                    m_RelaxationFactor, &lines);
}

void Simulation::Horus_Pipeline() {
    const solver::ContactLines lines = LinesOf(*this);
    for (uint32_t i = 0; i < m_MaxIteration; ++i) {
        solver::Deprecated_SolveContactTwoBodyMacro(m_stasisContactConstraintIterator, m_stasisContactImpulseIterator,
                                                    m_stasisDisplacementIterator, m_stasisCorrectionIterator,
                                                    m_RelaxationFactor, &lines);
        solver::SolveJointTwoBodyMacro(m_stasisJointConstraintIterator, m_stasisJointImpulseIterator,
                                       m_stasisDisplacementIterator, m_RelaxationFactor);
        solver::SolveDriveTwoBodyMacro(m_stasisDriveConstraintIterator, m_stasisDriveImpulseIterator,
                                       m_stasisDisplacementIterator, m_RelaxationFactor);
    }
}

namespace {
// One body lane: free motion plus the solver's displacement, the correction on top (position
// only), velocities back from the displacement with drag and speed caps.
void Deprecated_DynamicUpdate(const BodyIterator& bodies, const BodyAccelerationIterator& acc,
                              const BodyLimitsIterator& limits, const DisplacementIterator& disp,
                              const Deprecated_CorrectionIterator& corr, uint32_t l, float dt) {
    const Vector3 w1 = LaneV(bodies, l, lane::kOmega) + LaneV(acc, l, lane::kAlpha) * dt;
    const Vector3 theta = w1 * dt + LaneV(disp, l, lane::kTheta);
    const Vector3 v1 = LaneV(bodies, l, lane::kVel) + LaneV(acc, l, lane::kAcc) * dt;
    const Vector3 dx = v1 * dt + LaneV(disp, l, lane::kX);

    const Vector3 h = (theta + LaneV(corr, l, lane::kTheta)) * 0.5f;
    const Quaternion q(bodies.F(l, lane::kQx), bodies.F(l, lane::kQy), bodies.F(l, lane::kQz), bodies.F(l, lane::kQw));
    Quaternion next = q + math::fpu::Mult(Quaternion(h.x, h.y, h.z, 0.0f), q);
    next = next * solver::GuardedRSqrt(math::fpu::Dot(next, next));
    bodies.F(l, lane::kQw) = next.w, bodies.F(l, lane::kQx) = next.x;
    bodies.F(l, lane::kQy) = next.y, bodies.F(l, lane::kQz) = next.z;
    SetLaneV(bodies, l, lane::kPos, LaneV(bodies, l, lane::kPos) + dx + LaneV(corr, l, lane::kX));

    const float invDt = solver::GuardedReciprocal(dt);
    auto rate = [invDt](const Vector3& d, float drag, float cap) {
        return math::fpu::Min(math::fpu::Max(invDt - drag, 0.0f), cap * solver::GuardedRSqrt(Dot(d, d)));
    };
    SetLaneV(bodies, l, lane::kOmega,
             theta * rate(theta, limits.F(l, lane::kAngDrag), limits.F(l, lane::kMaxOmega)));
    SetLaneV(bodies, l, lane::kVel, dx * rate(dx, limits.F(l, lane::kLinDrag), limits.F(l, lane::kMaxVel)));
}
}  // namespace

void Simulation::BatchIntegrator() {
    const uint32_t lanes = m_stasisBodyIterator.Lanes();
    for (uint32_t l = 0; l < lanes; ++l)
        Deprecated_DynamicUpdate(m_stasisBodyIterator, m_stasisBodyAccelerationIterator, m_stasisBodyLimitsIterator,
                                 m_stasisDisplacementIterator, m_stasisCorrectionIterator, l, m_TimeStep);
}

void Simulation::ExtractBodyChanges() {
    const BodyIterator& s = m_stasisBodyIterator;
    uint32_t l = 1;  // lane 0 is the world
    for (RigidBody* b = m_ActiveRB_Anchor->mRight; b != m_ActiveRB_Anchor; b = b->mRight, ++l) {
        b->SetTransform(Quaternion(s.F(l, lane::kQx), s.F(l, lane::kQy), s.F(l, lane::kQz), s.F(l, lane::kQw)),
                        LaneV(s, l, lane::kPos));
        b->mOmega = LaneV(s, l, lane::kOmega);
        b->mVel = LaneV(s, l, lane::kVel);
        const float e = Dot(b->mVel, b->mVel) + Dot(b->mOmega, b->mOmega) * b->mInertia->mSpherical * b->mInertia->mInvMass;
        if (e < m_MinEnergy) {
            if (e <= b->mKine) b->mCool = std::min(b->mCool + 1, m_CoolDown);
        } else {
            b->mCool = 0;
        }
        b->mKine = e;
        b->ResetForces();
    }
}

void Simulation::ExtractContactSpies() {
    const ContactSpyIterator& s = m_stasisContactSpyIterator;
    const uint32_t lanes = std::min(s.Blocks(), s.CapacityBlocks()) * 2;
    m_CS_Count = 0;
    for (uint32_t l = 0; l < lanes; ++l) {
        const Vector3 nimp = LaneV(s, l, lane::kSNimp);
        if (Dot(nimp, nimp) < 1.52587891e-05f) continue;
        const uint32_t index = s.U(l, lane::kSIndex);
        const BodyPair pair = m_stasisContactIndexToBodyPairTable[index];
        const Vector3 x = Normalized(LaneV(s, l, lane::kSN));
        const Vector3 r = math::fpu::Abs(x.z) < 1.52587891e-05f ? Vector3(0, 0, 1) : Vector3(1, 0, 0);
        const Vector3 z = Normalized(Cross(x, r));
        const Vector3 y = Normalized(Cross(z, x));
        Vector3 pos = LaneV(s, l, lane::kSRA);
        if (pair.a->GetState() == ACTIVE_BODY) pos += pair.a->mCom;
        ContactSpy& spy = m_CS_Stack[m_CS_Count++];
        const Vector3* columns[4] = {&x, &y, &z, &pos};
        for (int c = 0; c < 4; ++c) {
            spy.mFrame.row[0][c] = columns[c]->x;
            spy.mFrame.row[1][c] = columns[c]->y;
            spy.mFrame.row[2][c] = columns[c]->z;
        }
        spy.mNimp = nimp;
        spy.mFric = LaneV(s, l, lane::kSFric);
        spy.mBodyA = pair.a->mId, spy.mBodyB = pair.b->mId;
        spy.mTag = m_stasisContactIndexToTagTable[index];
        spy.mPadding = 0;
    }
}

void Simulation::ExtractJointSpies() {
    const uint32_t slots = WrittenSlots(m_stasisJointSchedulingIterator);
    m_JS_Count = 0;
    for (uint32_t i = 0; i < slots; ++i) {
        const Joint* j = m_stasisScheduledJointIndexToJointTable[i];
        if (!j || j->m_spy == 0) continue;
        JointSpy& spy = m_JS_Stack[m_JS_Count++];
        spy.mAstress = LaneV(m_stasisJointSpyIterator, i, lane::kSAng);
        spy.mLstress = LaneV(m_stasisJointSpyIterator, i, lane::kSLin);
        spy.mJoint = JointIndex(j);
        spy.mTag = j->m_tag;
    }
}

void Simulation::ExtractDriveSpies() {
    const uint32_t slots = WrittenSlots(m_stasisDriveSchedulingIterator);
    m_DS_Count = 0;
    for (uint32_t i = 0; i < slots; ++i) {
        const Drive* d = m_stasisScheduledDriveIndexToDriveTable[i];
        if (!d || d->m_spy == 0) continue;
        DriveSpy& spy = m_DS_Stack[m_DS_Count++];
        spy.mAstress = LaneV(m_stasisDriveSpyIterator, i, lane::kSAng);
        spy.mLstress = LaneV(m_stasisDriveSpyIterator, i, lane::kSLin);
        const DriveFrames& f = *d->m_skel;
        const Vector3 pa = math::fpu::TransformPoint(f.mPosA, d->m_bodyA->GetTransform());
        const Vector3 pb = math::fpu::TransformPoint(f.mPosB, d->m_bodyB->GetTransform());
        spy.mLindst = math::fpu::Magnitude(pb - pa);
        spy.mAngdst = math::fpu::Dot(math::fpu::Mult(d->m_bodyA->mQuat, f.mQuatA), math::fpu::Mult(d->m_bodyB->mQuat, f.mQuatB));
        spy.mDrive = DriveIndex(d);
        spy.mTag = d->m_tag;
    }
}

// ---- The step

bool Simulation::SimulationUpdate(float dt) {
    SimulationMetrics& m = m_simulationMetrics;
    m.clear();
    m.numRigidBodies = m_ActiveRB_Count;
    m.workspaceSize = m_workspaceSize;
    m_TimeStep = dt;
    m_Frequency = 1.0f / dt;
    m_CS_Count = m_JS_Count = m_DS_Count = 0;
    if (m_ActiveRB_Count == 0) return false;
    // More than the workspace was planned for: the streams cannot hold the step.
    if (!m_workspace || m_ActiveRB_Count > m_RF_Max || m_ActiveJT_Count > m_JT_Max || m_ActiveDR_Count > m_DR_Max) {
        m.scheduleFailures = 7;
        return true;
    }

    SimulationMetricsStopwatch watch;
    watch.start();
    auto lap = [&](float& metric) {
        const float t = watch.timeSinceLastCheck();
        metric += t;
        m.timeTotal += t;
    };
    PopulateBodyIterators();
    lap(m.timePopulateBodyIterators);
    // One constraint kind: populate, schedule (a schedule that does not fit ends the update with
    // nothing moved), compile.
    struct Kind {
        void (Simulation::*populate)();
        bool (Simulation::*schedule)();
        void (Simulation::*compile)();
        float *timePopulate, *timeSchedule, *timeCompile;
        const SchedulingIterator* stream;
        uint32_t *count, *blocks;
        const uint32_t* compiled;
    };
    const Kind kinds[3] = {
        {&Simulation::PopulateContactIterators, &Simulation::ScheduleContacts, &Simulation::ContactBatchBuild,
         &m.timePopulateContactIterators, &m.timeScheduleContacts, &m.timeCompileContacts,
         &m_stasisContactSchedulingIterator, &m.numContacts, &m.numStasisContactSchedulerBlocks, &m_CT_Count},
        {&Simulation::PopulateJointIterators, &Simulation::ScheduleJoints, &Simulation::JointBatchBuild,
         &m.timePopulateJointIterators, &m.timeScheduleJoints, &m.timeCompileJoints, &m_stasisJointSchedulingIterator,
         &m.numJoints, &m.numStasisJointSchedulerBlocks, &m_JT_Count},
        {&Simulation::PopulateDriveIterators, &Simulation::ScheduleDrives, &Simulation::DriveBatchBuild,
         &m.timePopulateDriveIterators, &m.timeScheduleDrives, &m.timeCompileDrives, &m_stasisDriveSchedulingIterator,
         &m.numDrives, &m.numStasisDriveSchedulerBlocks, &m_DR_Count},
    };
    for (uint32_t k = 0; k < 3; ++k) {
        const Kind& kind = kinds[k];
        (this->*kind.populate)();
        lap(*kind.timePopulate);
        const bool fits = (this->*kind.schedule)();
        lap(*kind.timeSchedule);
        if (!fits) {
            m.scheduleFailures |= 1u << k;
            return true;
        }
        (this->*kind.compile)();
        lap(*kind.timeCompile);
        if (k == 0) m.numPenetrationIterations = m_MaxPenetrationIteration;
        *kind.count = *kind.compiled;
        *kind.blocks = kind.stream->Blocks();
    }

    const uint32_t present = (m_CT_Count ? 1u : 0u) | (m_JT_Count ? 2u : 0u) | (m_DR_Count ? 4u : 0u);
    if (present == 1) Anubis_Pipeline();
    else if (present != 0) Horus_Pipeline();
    m.numIterations = m_MaxIteration;
    lap(m.timeSolver);

    BatchIntegrator();
    lap(m.timeUpdateRigidBodies);
    ExtractBodyChanges();
    lap(m.timeExtractBodyChanges);

    if (m_SpyFlag != SPY_NOTHING) {
        if (m_JT_Count && (m_SpyFlag & SPY_JOINTS)) {
            solver::SpyJointTwoBody(m_stasisJointSpyIterator, m_stasisJointConstraintIterator,
                                    m_stasisJointImpulseIterator, m_TimeStep);
            lap(m.timeGenerateJointSpies);
            ExtractJointSpies();
            lap(m.timeExtractJointSpies);
            m.numJointSpies = m_JS_Count;
        }
        if (m_DR_Count && (m_SpyFlag & SPY_DRIVES)) {
            solver::SpyDriveTwoBody(m_stasisDriveSpyIterator, m_stasisDriveConstraintIterator,
                                    m_stasisDriveImpulseIterator, m_TimeStep);
            lap(m.timeGenerateDriveSpies);
            ExtractDriveSpies();
            lap(m.timeExtractDriveSpies);
            m.numDriveSpies = m_DS_Count;
        }
        if (m_CT_Count && (m_SpyFlag & SPY_CONTACTS)) {
            solver::Deprecated_SpyContactTwoBody(m_stasisContactSpyIterator, m_stasisContactConstraintIterator,
                                                 m_stasisContactImpulseIterator, m_TimeStep);
            lap(m.timeGenerateContactSpies);
            ExtractContactSpies();
            lap(m.timeExtractContactSpies);
            m.numContactSpies = m_CS_Count;
        }
    }
    return true;
}

}  // namespace zt::physics
