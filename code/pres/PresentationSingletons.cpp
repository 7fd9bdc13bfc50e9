#include "code/pres/PresentationSingletons.h"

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
void FlashPresentation::Init() { CallTrace("FlashPresentation::Init"); }
void FlashPresentation::Purge() { CallTrace("FlashPresentation::Purge"); }
void EndgameManager::InitHandlers() { CallTrace("EndgameManager::InitHandlers"); }

}  // namespace Vyk
