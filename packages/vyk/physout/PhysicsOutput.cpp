#include "physout/PhysicsOutput.h"

#include <new>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "physout/PhysOutConditioner_Animation.h"
#include "physout/PhysOutConditioner_Audio.h"
#include "physout/PhysOutConditioner_GameCam.h"
#include "physout/PhysOutConditioner_Grinds.h"
#include "physout/PhysOutConditioner_Physics.h"
#include "physout/PhysOutConditioner_Scoring.h"
#include "physout/PhysOutModules.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"

namespace Vyk::Physics {

namespace {

// Running out of physics memory for these is fatal, as for the record they serve.
template <typename T, typename... Args> T* NewPhysics(const char* name, Args&&... args) {
    T* object = new (dizov::kMemCategory_Physics, name, 0) T(static_cast<Args&&>(args)...);
    if (!object) OSPanic(__FILE__, __LINE__, "physics output: no memory for %s", name);
    return object;
}

}  // namespace

PhysOutConditioners::PhysOutConditioners(PhysOut* physOut)
    : mPhysOutConditioner_Audio(NewPhysics<PhysOutConditioner_Audio>("PhysOutConditioner_Audio", physOut)),
      mPhysOutConditioner_Intents(NewPhysics<PhysOutConditioner_Intents>("PhysOutConditioner_Intents", physOut)),
      mPhysOutConditioner_Grinds(NewPhysics<PhysOutConditioner_Grinds>("PhysOutConditioner_Grinds", physOut)),
      mPhysOutConditioner_MissionSystem(
          NewPhysics<PhysOutConditioner_MissionSystem>("PhysOutConditioner_MissionSystem", physOut)),
      mPhysOutConditioner_Camera(NewPhysics<PhysOutConditioner_Camera>("PhysOutConditioner_Camera", physOut)),
      mPhysOutConditioner_Physics(NewPhysics<PhysOutConditioner_Physics>("PhysOutConditioner_Physics", physOut)),
      mPhysOutConditioner_Animation(NewPhysics<PhysOutConditioner_Animation>("PhysOutConditioner_Animation", physOut)),
      mPhysOutConditioner_Scoring(NewPhysics<PhysOutConditioner_Scoring>("PhysOutConditioner_Scoring", physOut)),
      mPhysOutConditioner_Stats(NewPhysics<PhysOutConditioner_Stats>("PhysOutConditioner_Stats", physOut)),
      mPhysOutConditioner_GameCam(NewPhysics<PhysOutConditioner_GameCam>("PhysOutConditioner_GameCam", physOut)) {}

PhysOutConditioners::~PhysOutConditioners() {
    dizov::Delete(mPhysOutConditioner_Audio);
    dizov::Delete(mPhysOutConditioner_Intents);
    dizov::Delete(mPhysOutConditioner_Grinds);
    dizov::Delete(mPhysOutConditioner_MissionSystem);
    dizov::Delete(mPhysOutConditioner_Camera);
    dizov::Delete(mPhysOutConditioner_Physics);
    dizov::Delete(mPhysOutConditioner_Animation);
    dizov::Delete(mPhysOutConditioner_Scoring);
    dizov::Delete(mPhysOutConditioner_Stats);
    dizov::Delete(mPhysOutConditioner_GameCam);
}

IPhysOutConditioner* PhysOutConditioners::At(int i) const {
    IPhysOutConditioner* const chain[kNumConditioners] = {
        mPhysOutConditioner_Audio,   mPhysOutConditioner_Intents,   mPhysOutConditioner_Grinds,
        mPhysOutConditioner_MissionSystem, mPhysOutConditioner_Camera, mPhysOutConditioner_Physics,
        mPhysOutConditioner_Animation, mPhysOutConditioner_Scoring, mPhysOutConditioner_Stats,
        mPhysOutConditioner_GameCam};
    return chain[i];
}

void PhysOutConditioners::UpdateAll(const PhysOutConditionerExternalInput& input) {
    for (int i = 0; i < kNumConditioners; ++i) At(i)->Update(input);
}

void PhysOutConditioners::ResetAll() {
    for (int i = 0; i < kNumConditioners; ++i) At(i)->Reset();
}

PhysicsOutput::PhysicsOutput()
    : mPhysOutModule_StatsKeeper(NewPhysics<PhysOutModule_StatsKeeper>("PhysOutModule_StatsKeeper")),
      mPhysOutModule_MissionSystem(NewPhysics<PhysOutModule_MissionSystem>("PhysOutModule_MissionSystem")),
      mPhysOutModule_Hud(NewPhysics<PhysOutModule_Hud>("PhysOutModule_Hud")),
      mPhysOutModule_Camera(NewPhysics<PhysOutModule_Camera>("PhysOutModule_Camera")) {}

PhysicsOutput::~PhysicsOutput() {
    dizov::Delete(mPhysOutModule_StatsKeeper);
    dizov::Delete(mPhysOutModule_MissionSystem);
    dizov::Delete(mPhysOutModule_Hud);
    dizov::Delete(mPhysOutModule_Camera);
}

void PhysicsOutput::Init(Challenge::cChallengeEventBroadcaster* challengeBroadcaster, IPhysOutSkaters* skaters) {
    CallTrace("PhysicsOutput::Init");
    mPhysOutModule_MissionSystem->Init(challengeBroadcaster, skaters);
    mPhysOutModule_Hud->Init(challengeBroadcaster, skaters);
}

void PhysicsOutput::UpdateAll(uint32_t flags) {
    CallTrace("PhysicsOutput::UpdateAll");
    ++mUpdates;
    mPhysOutModule_StatsKeeper->Update(flags);
    mPhysOutModule_MissionSystem->Update(flags);
    mPhysOutModule_Hud->Update(flags);
    mPhysOutModule_Camera->Update(flags);
}

}  // namespace Vyk::Physics
