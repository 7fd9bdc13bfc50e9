#pragma once
// The presentation's singletons the application creates: sprites, splines, particles, the UI
// overlay's presentation, post effects and the end-of-game manager. Sprites and splines live in
// sprites/ and splines/; the others come with the presentation, and until then they only exist
// and the calls the application makes on them are reported on the call trace.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assman/AssetID.h"
#include "code/pres/FlashPresentation.h"
#include "code/pres/particle/ParticleControllers.h"
#include "code/pres/splines/SplineManager.h"
#include "code/pres/sprites/SpriteManager.h"
#include "dizov/SingletonHolder.h"

namespace Vyk {

// The post effects' settings as the cutscene camera drives them: while mVAZPostfxActive is set
// (a playing scene holds the post effects) mVAZPostfxData is what the take asks for, otherwise
// the defaults. Nothing draws them yet.
class PostFXPresentation {
public:
    struct VAZPostfxData {
        float fBlurredOverlayIntensity = 0.0f;
    };
    bool mVAZPostfxActive = false;
    VAZPostfxData mVAZPostfxData;
    VAZPostfxData mDefaultVAZPostfxData;
};

// Particles and camera flashes: updated in the presentation's first stage and drawn from inside
// the renderer. Their systems come with the effects; until then the calls are counted.
class EffectCalls {
public:
    uint32_t GetUpdates() const { return mUpdates; }
    uint32_t GetDraws() const { return mDraws; }

protected:
    uint32_t mUpdates = 0, mDraws = 0;
};

// Owns the particle manager and its controllers; steps them by the recorded-frame clock.
class ParticlePresentation : public EffectCalls {
public:
    ParticlePresentation();
    ~ParticlePresentation();
    void Init();
    void Purge();
    void Update(float frame, float delta);  // the current time controller's frame and fraction
    void Draw();
    void SetView(const float view[4][4]);  // rows right, up, forward, position
    void SetSkater(const Particle::SkaterSoundInput* skater) { mSkater = skater; }
    float GetLastStep() const { return mLastStep; }
    ParticleSystem::cParticleManager* GetManager() { return mParticleManager.get(); }
    Particle::cSkaterParticleController* GetSkaterController() { return mSkaterPSController.get(); }

private:
    std::unique_ptr<ParticleSystem::cParticleManager> mParticleManager;
    std::unique_ptr<Particle::cSkaterParticleController> mSkaterPSController;
    std::unique_ptr<Particle::cWorldParticleController> mWorldPSController;
    Particle::ParticleClock mClock;
    const Particle::SkaterSoundInput* mSkater = nullptr;
    float mView[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    float mLastStep = 0;
    bool mUpdated = false;
};

// The end-of-career sequence. Its screens and credits come with the presentation; until then the
// manager keeps the state it was moved to.
class EndgameManager {
public:
    static constexpr int32_t ENDGAME_STATE_NONE = 0;
    static constexpr int32_t ENDGAME_STATE_CREDITS_START_ROLL = 9;
    void InitHandlers();
    bool IsMenuAllowed() const { return true; }
    void SetEndgameState(int32_t state);  // named on the call trace
    int32_t GetEndgameState() const { return mState; }
    void Update();  // once a presentation frame; counted
    uint32_t GetUpdates() const { return mUpdates; }

private:
    int32_t mState = ENDGAME_STATE_NONE;
    uint32_t mUpdates = 0;
};

}  // namespace Vyk

template <> const char* dizov::SingletonHolder<Vyk::cSpriteManager>::sName;
template <> const char* dizov::SingletonHolder<Vyk::cSplineManager>::sName;
template <> const char* dizov::SingletonHolder<Vyk::PostFXPresentation>::sName;
template <> const char* dizov::SingletonHolder<Vyk::ParticlePresentation>::sName;
template <> const char* dizov::SingletonHolder<Vyk::FlashPresentation>::sName;
template <> const char* dizov::SingletonHolder<Vyk::EndgameManager>::sName;
