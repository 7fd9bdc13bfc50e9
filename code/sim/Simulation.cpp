#include "code/sim/Simulation.h"

#include <atomic>

#include "assman/AssetRequestCallback.h"
#include "dataman/DataMan.h"
#include "scaffold/CallTrace.h"
#include "ztcore/Stdc.h"

template <> const char* dizov::SingletonHolder<Vyk::Simulation>::sName = "Vyk::TheSimulation";

namespace Vyk {

namespace {
std::atomic<int32_t> sLiveSessionMarkers{0};
}

namespace Challenge {

void VykChallengeSystem::GameLoad() {
    CallTrace("VykChallengeSystem::GameLoad");
    mGameLoaded = true;
}

void VykChallengeSystem::GameUnload() {
    CallTrace("VykChallengeSystem::GameUnload");
    mGameLoaded = false;
}

void VykChallengeSystem::MarkHOMChallengeComplete() {
    CallTrace("HallOfMeatManager::MarkHOMChallengeComplete");
    ++mHOMCompletions;
}

}  // namespace Challenge

void NISManager::RunBasicNIS(const char* name, int32_t, bool, int32_t, int32_t, bool, int32_t, bool) {
    CallTrace("NISManager::RunBasicNIS");
    zt::core::stdc::Snprintf(sLast, sizeof(sLast), "%s", name ? name : "");
    sRunning = true;
}

SessionMarker::SessionMarker() { ++sLiveSessionMarkers; }
SessionMarker::~SessionMarker() { --sLiveSessionMarkers; }
int32_t SessionMarker::GetLiveCount() { return sLiveSessionMarkers.load(); }

void Simulation::OnAssetRegCollection(const cMsgAssetSimRegCollection&) { CallTrace("Simulation::RegCollection"); }
void Simulation::OnAssetDRegCollection(const cMsgAssetSimDRegCollection&) { CallTrace("Simulation::DRegCollection"); }
void Simulation::OnAssetCallback(const cMsgAssetSimCallback& m) {
    if (m.fCallback) m.fCallback->OnComplete(m.fAssetID);
}

Challenge::VykChallengeSystem* Simulation::GetChallengeSystem() {
    Simulation* simulation = dizov::SingletonHolder<Simulation>::Get();
    return simulation ? &simulation->mChallengeSystem : nullptr;
}

void Simulation::Init(DataSystem::DataMan* dataMan, Zadivo::PlaybackDataManager* playback, float stepSeconds,
                      ::Events::Queues::ThreadSafeSinglePortBroadcaster* sim, ::Events::Queues::ThreadSafeSinglePortBroadcaster*) {
    CallTrace("Simulation::Init");
    if (sim && !mAssetHandlers[0]) {
        mAssetHandlers[0] = sim->AddHandler<cMsgAssetSimRegCollection, Simulation, Simulation>(this, &Simulation::OnAssetRegCollection, 0);
        mAssetHandlers[1] = sim->AddHandler<cMsgAssetSimDRegCollection, Simulation, Simulation>(this, &Simulation::OnAssetDRegCollection, 0);
        mAssetHandlers[2] = sim->AddHandler<cMsgAssetSimCallback, Simulation, Simulation>(this, &Simulation::OnAssetCallback, 0);
    }
    mDataMan = dataMan;
    mPlayback = playback;
    mStepSeconds = stepSeconds;
    mInitialised = true;
}

void Simulation::Purge() {
    CallTrace("Simulation::Purge");
    for (HHANDLER& h : mAssetHandlers) {
        if (h) Postrel::Handler::Destroy(h);
        h = nullptr;
    }
    mInitialised = false;
    mDataMan = nullptr;
    mPlayback = nullptr;
}

void Simulation::Simulate(float seconds) {
    CallTrace("Simulation::Simulate");
    ++mSteps;
    mLastStep = seconds;
    // Every step ends with the frame the presentation restores.
    if (mDataMan) mDataMan->GatherAllData();
    mSimulatedSeconds += seconds;
}

}  // namespace Vyk
