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

assman::cAssetID cSpriteManager::LoadTexture(const char* fileName) {
    CallTrace("cSpriteManager::LoadTexture");
    ++mLoadedTextures;
    return assman::cAssetID(assman::HashName64(fileName));
}

void cSpriteManager::UnloadTexture(assman::cAssetID) {
    CallTrace("cSpriteManager::UnloadTexture");
    if (mLoadedTextures > 0) --mLoadedTextures;
}

void cSpriteManager::AddLevelSprites(int32_t) { CallTrace("cSpriteManager::AddLevelSprites"); }
void cSpriteManager::Clear() { CallTrace("cSpriteManager::Clear"); }

void cSpriteManager::LoadSpriteTexture(const char* fileName) { mChallengeCalls.push_back(std::string("load ") + fileName); }
void cSpriteManager::UnloadSpriteTexture(const char* fileName) { mChallengeCalls.push_back(std::string("unload ") + fileName); }
void cSpriteManager::AddCollectionSprites(uint64_t collectionKey, int32_t category) {
    mChallengeCalls.push_back("add " + std::to_string(collectionKey) + " " + std::to_string(category));
}
void cSpriteManager::Clear(int32_t category) { mChallengeCalls.push_back("clear " + std::to_string(category)); }

void cSpriteManager::Update(const float cameraPosition[3], float) {
    CallTrace("cSpriteManager::Update");
    for (int k = 0; k < 3; ++k) mCamera[k] = cameraPosition[k];
    if (++mUpdates == 1)
        OSReport("Sprites: first update, camera at (%.2f %.2f %.2f)\n", mCamera[0], mCamera[1], mCamera[2]);
}

void cSpriteManager::RenderSprites(const float[4][4]) {
    CallTrace("cSpriteManager::RenderSprites");
    if (++mRenders == 1) OSReport("Sprites: first draw from the renderer\n");
}

void cSplineManager::AddSpriteFlock(uint64_t flockKey) { mSpriteFlocks.push_back(flockKey); }
void cSplineManager::Update(float) {
    CallTrace("cSplineManager::Update");
    ++mUpdates;
}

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
