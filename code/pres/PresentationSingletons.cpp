#include "code/pres/PresentationSingletons.h"

#include <cstring>

#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"

template <> const char* dizov::SingletonHolder<Vyk::cSpriteManager>::sName = "Vyk::TheSpriteManager";
template <> const char* dizov::SingletonHolder<Vyk::cSplineManager>::sName = "Vyk::TheSplineManager";
template <> const char* dizov::SingletonHolder<Vyk::PostFXPresentation>::sName = "Vyk::ThePostFXPresentation";
template <> const char* dizov::SingletonHolder<Vyk::ParticlePresentation>::sName = "Vyk::TheParticlePresentation";
template <> const char* dizov::SingletonHolder<Vyk::FlashPresentation>::sName = "Vyk::TheFlashPresentation";
template <> const char* dizov::SingletonHolder<Vyk::EndgameManager>::sName = "Vyk::TheEndgameManager";

namespace Vyk {

ParticlePresentation::ParticlePresentation()
    : mParticleManager(std::make_unique<ParticleSystem::cParticleManager>()),
      mSkaterPSController(std::make_unique<Particle::cSkaterParticleController>(mParticleManager.get())),
      mWorldPSController(std::make_unique<Particle::cWorldParticleController>(mParticleManager.get())) {}
ParticlePresentation::~ParticlePresentation() = default;
void ParticlePresentation::Init() {
    CallTrace("ParticlePresentation::Init");
    mClock.Reset();
    mSkaterPSController->Init(0);
    mWorldPSController->Init(-1);
    mUpdated = false;
}
void ParticlePresentation::Purge() {
    CallTrace("ParticlePresentation::Purge");
    mSkaterPSController->Purge();
    mWorldPSController->Purge();
    mParticleManager->Purge();
    mUpdated = false;
}
void ParticlePresentation::SetView(const float view[4][4]) { std::memcpy(mView, view, sizeof mView); }
void ParticlePresentation::Update(float frame, float delta) {
    CallTrace("ParticlePresentation::Update");
    if (++mUpdates == 1) OSReport("Particles: first update\n");
    mLastStep = mClock.Step(frame, delta);
    mWorldPSController->Update(mLastStep);
    mSkaterPSController->Update(mLastStep, mSkater);
    mParticleManager->Update(mView, mLastStep);
    mUpdated = true;
}
void ParticlePresentation::Draw() {
    CallTrace("ParticlePresentation::Draw");
    if (++mDraws == 1) OSReport("Particles: first draw from the renderer\n");
    mUpdated = false;
}
void EndgameManager::InitHandlers() { CallTrace("EndgameManager::InitHandlers"); }
void EndgameManager::Update() {
    CallTrace("EndgameManager::Update");
    ++mUpdates;
}
void EndgameManager::SetEndgameState(int32_t state) {
    CallTrace("EndgameManager::SetEndgameState");
    mState = state;
}

}  // namespace Vyk
