#include "code/sim/SkaterTrace.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "code/entity/ActionGraphInputListener.h"
#include "code/entity/Actor.h"
#include "code/entity/SkaterManager.h"
#include "code/sim/Simulation.h"
#include "code/sim/provideables/SkaterProvideable.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "entitytypes/SkaterMotionGraph.h"
#include "physout/PhysOut.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykstatecore/HierarchicalController.h"
#include "vykstatecore/Nodes.h"

namespace Vyk {

namespace {
// Set by the host before a game; read on the main thread.
SkaterTrace::Sink sSink = nullptr;
void* sSinkCtx = nullptr;

const char* MotionStateName(const Actor& actor) {
    const Skater::SkaterMotionGraph* graph = actor.GetMotionGraph();
    const StateGraph::HierarchicalController* controller = graph ? graph->GetController() : nullptr;
    const StateGraph::State* state = controller ? controller->GetCurrentState() : nullptr;
    return state ? state->GetName() : nullptr;
}
}  // namespace

void SkaterTrace::SetSink(Sink sink, void* ctx) {
    sSink = sink;
    sSinkCtx = ctx;
}

bool SkaterTrace::IsOn() { return sSink != nullptr; }

bool SkaterTrace::Begin(Simulation& sim) {
    End();
    Challenge::VykChallengeSystem* challenges = sim.GetChallenges();
    if (!sSink || !challenges) return false;
    Challenge::cChallengeEventBroadcaster& port = challenges->EventBroadcaster;
    using T = SkaterTrace;
    mHandles[0].Set(port.AddHandler<cMsgTrickComplete, T, T>(this, &T::OnTrickComplete, 0));
    mHandles[1].Set(port.AddHandler<cMsgPointsAwarded, T, T>(this, &T::OnPointsAwarded, 0));
    mHandles[2].Set(port.AddHandler<cMsgSequenceBegin, T, T>(this, &T::OnSequenceBegin, 0));
    mHandles[3].Set(port.AddHandler<cMsgSequenceComplete, T, T>(this, &T::OnSequenceComplete, 0));
    mHandles[4].Set(port.AddHandler<cMsgAirCompleted, T, T>(this, &T::OnAirCompleted, 0));
    mHandles[5].Set(port.AddHandler<cMsgGrinding, T, T>(this, &T::OnGrinding, 0));
    mHandles[6].Set(port.AddHandler<cMsgGrindCompleted, T, T>(this, &T::OnGrindCompleted, 0));
    mHandles[7].Set(port.AddHandler<cMsgWipeout, T, T>(this, &T::OnWipeout, 0));
    mHandles[8].Set(port.AddHandler<cMsgWipeoutOver, T, T>(this, &T::OnWipeoutOver, 0));
    mHandles[9].Set(port.AddHandler<cMsgSkaterTeleportComplete, T, T>(this, &T::OnTeleportComplete, 0));
    mSim = &sim;
    mNoteCount = 0;
    mLastTick = sim.GetGameTick();
    return true;
}

void SkaterTrace::End() {
    for (Postrel::SmartHandle& h : mHandles) h.Release();
    mSim = nullptr;
    mNoteCount = 0;
    for (uint32_t& d : mDropped) d = 0;
    for (auto& taken : mInputTaken) taken[0] = taken[1] = taken[2] = 0;
}

void SkaterTrace::AddInputTaken(const Actor& actor) {
    const int32_t player = actor.GetPlayerID();
    const Skater::ActionGraphInputListener* listener = actor.GetOwnInputListener();
    if (!listener || player < 0 || player >= 4) return;
    uint32_t* seen = mInputTaken[player];
    const uint32_t now[3] = {listener->GetInputEventsTaken(), listener->GetPatternsTaken(),
                             listener->GetHeldPatternsTaken()};
    if (now[0] != seen[0]) Add(player, "cMsgInputEvent");
    if (now[1] != seen[1]) {
        const char* name = listener->GetLastPatternName();
        Add(player, "cMsgInputPattern(%s)", name && name[0] ? name : "-");
    }
    if (now[2] != seen[2]) Add(player, "cMsgInputPatternHeld");
    for (int k = 0; k < 3; ++k) seen[k] = now[k];
}

void SkaterTrace::Add(int32_t player, const char* format, ...) {
    if (mNoteCount == kMaxNotes) {
        if (player >= 0 && player < 4) ++mDropped[player];
        return;
    }
    Note& note = mNotes[mNoteCount++];
    note.player = player;
    va_list args;
    va_start(args, format);
    std::vsnprintf(note.text, sizeof note.text, format, args);
    va_end(args);
}

void SkaterTrace::OnTrickComplete(const cMsgTrickComplete& m) {
    char name[Util::FastString<36>::kCapacity + 1] = {};
    m.fTrickName.ToUpperString(name);
    Add(m.fPlayerID, "cMsgTrickComplete(%s)", name[0] ? name : "-");
}
void SkaterTrace::OnPointsAwarded(const cMsgPointsAwarded& m) {
    Add(m.fPlayerID, "cMsgPointsAwarded(%d%s)", int(m.fScore), m.fSequenceCompleted ? ",completed" : "");
}
void SkaterTrace::OnSequenceBegin(const cMsgSequenceBegin& m) { Add(m.fPlayerID, "cMsgSequenceBegin"); }
void SkaterTrace::OnSequenceComplete(const cMsgSequenceComplete& m) {
    Add(m.fPlayerID, "cMsgSequenceComplete(%d)", int(m.fSequenceScore));
}
void SkaterTrace::OnAirCompleted(const cMsgAirCompleted& m) {
    Add(m.fPlayerID, "cMsgAirCompleted(%s)", m.fWipedout ? "wipedout" : "landed");
}
void SkaterTrace::OnGrinding(const cMsgGrinding& m) { Add(m.fPlayerID, "cMsgGrinding"); }
void SkaterTrace::OnGrindCompleted(const cMsgGrindCompleted& m) {
    Add(m.fPlayerID, "cMsgGrindCompleted(%.2f%s)", double(m.fGrindLength), m.fWipedout ? ",wipedout" : "");
}
void SkaterTrace::OnWipeout(const cMsgWipeout& m) { Add(m.fPlayerID, "cMsgWipeout"); }
void SkaterTrace::OnWipeoutOver(const cMsgWipeoutOver& m) { Add(m.fPlayerID, "cMsgWipeoutOver"); }
void SkaterTrace::OnTeleportComplete(const cMsgSkaterTeleportComplete& m) {
    Add(m.fPlayerID, "cMsgSkaterTeleportComplete");
}

namespace {
// A value that prints as zero prints without a sign: "-0.000" in one run and "0.000" in another
// would read as a difference where there is none.
double Shown(float value) { return std::fabs(value) < 0.0005f ? 0.0 : double(value); }
}  // namespace

void SkaterTrace::Format(const Values& v, const char* const* notes, uint32_t noteCount, uint32_t dropped, char* out,
                         uint32_t size) {
    if (!out || size == 0) return;
    const char* motion = v.motionState && v.motionState[0] ? v.motionState : "-";
    int n = std::snprintf(out, size, "step %u player %d state %d pos %.3f %.3f %.3f speed %.3f wheels %d mg %s",
                          unsigned(v.step), int(v.player), int(v.state), Shown(v.position[0]), Shown(v.position[1]),
                          Shown(v.position[2]), Shown(v.speed), int(v.wheels), motion);
    if (v.recorded && n >= 0 && uint32_t(n) < size)
        n += std::snprintf(out + n, size - uint32_t(n),
                           " rec hips %.3f %.3f %.3f bones %u %u crc %08x hands %u %u at %u %u %u root %.3f %.3f %.3f",
                           Shown(v.hips[0]), Shown(v.hips[1]), Shown(v.hips[2]), unsigned(v.rotated),
                           unsigned(v.translated), unsigned(v.poseCrc), unsigned(v.leftTokens), unsigned(v.rightTokens),
                           unsigned(v.offsets[0]), unsigned(v.offsets[1]), unsigned(v.offsets[2]), Shown(v.root[0]),
                           Shown(v.root[1]), Shown(v.root[2]));
    for (uint32_t i = 0; i < noteCount && n >= 0 && uint32_t(n) < size; ++i)
        n += std::snprintf(out + n, size - uint32_t(n), " %s", notes[i]);
    if (dropped && n >= 0 && uint32_t(n) < size) std::snprintf(out + n, size - uint32_t(n), " +%u more", unsigned(dropped));
}

void SkaterTrace::Step() {
    SkaterManager* skaters = mSim ? mSim->GetSkaterManager() : nullptr;
    if (!sSink || !skaters) {
        mNoteCount = 0;
        return;
    }
    // A paused step moves nothing: its messages go with the next step that runs.
    if (mSim->GetGameTick() == mLastTick) return;
    mLastTick = mSim->GetGameTick();
    for (uint32_t i = 0; i < skaters->GetCount(); ++i) {
        const Actor* actor = skaters->GetActor(i);
        if (!actor) continue;
        Values v;
        v.step = mSim->GetGameTick();
        v.player = actor->GetPlayerID();
        const Actor::Vector3 at = actor->GetPosition();
        v.position[0] = at.x, v.position[1] = at.y, v.position[2] = at.z;
        if (const Physics::PhysOut* out = actor->GetPhysOut()) {
            if (out->mState) v.state = int32_t(out->mState->mPhysicsState);
            if (out->mSkateboardMotion) v.speed = out->mSkateboardMotion->mDeckSpeed;
            if (out->mCollision) v.wheels = out->mCollision->mNumWheelsInContact;
        }
        v.motionState = MotionStateName(*actor);
        const SkaterProvideable* provider = i == 0 ? mSim->GetSkaterProvideable() : nullptr;
        if (provider && provider->GetLastRecord().recorded) {
            const SkaterProvideable::Summary& rec = provider->GetLastRecord();
            v.recorded = true;
            v.hips[0] = rec.hipsT.x, v.hips[1] = rec.hipsT.y, v.hips[2] = rec.hipsT.z;
            v.root[0] = rec.root.x, v.root[1] = rec.root.y, v.root[2] = rec.root.z;
            v.rotated = rec.rotated, v.translated = rec.translated, v.poseCrc = rec.poseCrc;
            v.leftTokens = rec.leftTokens, v.rightTokens = rec.rightTokens;
            v.offsets[0] = rec.leftOffset, v.offsets[1] = rec.rightOffset, v.offsets[2] = rec.poseOffset;
        }
        AddInputTaken(*actor);
        const char* notes[kMaxNotes];
        uint32_t count = 0;
        for (uint32_t k = 0; k < mNoteCount; ++k)
            if (mNotes[k].player == v.player) notes[count++] = mNotes[k].text;
        char line[320 + kMaxNotes * (kNoteLength + 1)];
        Format(v, notes, count, v.player >= 0 && v.player < 4 ? mDropped[v.player] : 0, line, sizeof line);
        sSink(sSinkCtx, line);
    }
    mNoteCount = 0;
    for (uint32_t& d : mDropped) d = 0;
}

}  // namespace Vyk
