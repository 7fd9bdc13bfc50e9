#include "code/pres/PresentationSingletons.h"

#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"

template <> const char* dizov::SingletonHolder<Vyk::cSpriteManager>::sName = "Vyk::TheSpriteManager";
template <> const char* dizov::SingletonHolder<Vyk::cSplineManager>::sName = "Vyk::TheSplineManager";
template <> const char* dizov::SingletonHolder<Vyk::PostFXPresentation>::sName = "Vyk::ThePostFXPresentation";
template <> const char* dizov::SingletonHolder<Vyk::ParticlePresentation>::sName = "Vyk::TheParticlePresentation";
template <> const char* dizov::SingletonHolder<Vyk::FlashPresentation>::sName = "Vyk::TheFlashPresentation";
template <> const char* dizov::SingletonHolder<Vyk::EndgameManager>::sName = "Vyk::TheEndgameManager";

namespace Vyk {

void ParticlePresentation::Init() { CallTrace("ParticlePresentation::Init"); }
void ParticlePresentation::Purge() { CallTrace("ParticlePresentation::Purge"); }
void ParticlePresentation::Update(float) {
    CallTrace("ParticlePresentation::Update");
    if (++mUpdates == 1) OSReport("Particles: first update\n");
}
void ParticlePresentation::Draw() {
    CallTrace("ParticlePresentation::Draw");
    if (++mDraws == 1) OSReport("Particles: first draw from the renderer\n");
}
void FlashPresentation::Init() { CallTrace("FlashPresentation::Init"); }
void FlashPresentation::Purge() { CallTrace("FlashPresentation::Purge"); }
void FlashPresentation::Update(float) {
    CallTrace("FlashPresentation::Update");
    ++mUpdates;
}
void FlashPresentation::Draw() {
    CallTrace("FlashPresentation::Draw");
    ++mDraws;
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
