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
#include "code/main/vykattribsys/AttribSys.h"
#include "code/pres/FlashPresentation.h"
#include "code/pres/particle/ParticleControllers.h"
#include "code/pres/splines/SplineManager.h"
#include "code/pres/sprites/SpriteManager.h"
#include "dizov/SingletonHolder.h"
#include "eventsys/Postrel.h"

class cMsgEndgameFadeCompleteMsg;

namespace Vyk {

// The post effects' settings a cinematic may override: while mVAZPostfxActive is set (a playing
// scene holds the post effects) mVAZPostfxData is what the take asks for, otherwise the defaults.
// The frame's post-effect packet itself is filled from the level's tuning alone.
class PostFXPresentation {
public:
    struct VAZPostFX_t {
        float bloomThreshold = 0.0f;
        float bloomIntensity = 0.0f;
        float fBlurredOverlayIntensity = 0.0f;
    };
    using VAZPostfxData = VAZPostFX_t;
    PostFXPresentation() {
        SetDefaults();
        mVAZPostfxData = mDefaultVAZPostfxData;
    }
    void SetDefaults() { mDefaultVAZPostfxData = {0.4f, 1.0f, 0.0f}; }
    VAZPostFX_t mDefaultVAZPostfxData;
    VAZPostFX_t mVAZPostfxData;
    bool mVAZPostfxActive = false;
};

// An effect's texture "NAME.Texture" with "NAME.Palette" when it is palettised; a texture that
// is not there gives the texture manager's missing texture (or the render utilities' default).
ParticleSystem::tParticleTexture EffectTextureOrMissing(const char* name);

// Particles and camera flashes: updated in the presentation's first stage and drawn from inside
// the renderer. Their systems come with the effects; until then the calls are counted.
class EffectCalls {
public:
    uint32_t GetUpdates() const { return mUpdates; }
    uint32_t GetDraws() const { return mDraws; }

protected:
    uint32_t mUpdates = 0, mDraws = 0;
};

// Owns the particle manager and its controllers; steps them by the recorded-frame clock. From Init
// to Purge it listens for changes of the particleeffects class and re-reads the descriptions
// before the next update.
class ParticlePresentation : public EffectCalls, public IAttributeChangedNotifiable {
public:
    ParticlePresentation();
    ~ParticlePresentation() override;
    void Init();
    void Purge();
    void Update(float frame, float delta);  // the current time controller's frame and fraction
    void Draw();
    void SetView(const float view[4][4]);  // rows right, up, forward, position
    void SetSkater(const Particle::SkaterSoundInput* skater) { mSkater = skater; }
    // The presentation's particle colours (dark in shadow, light out of it) and whether the
    // presented skater's hips are in shadow.
    void SetLighting(const float dark[4], const float light[4], bool inShadow);
    // Re-read the particle descriptions before the next update.
    void OnAttributeChangedNotify(uint64_t) override { mAttributeChanged = true; }
    // The descriptions the last reading made.
    uint32_t GetDescriptionCount() const { return mDescriptions; }
    // The board glint drawn by the last Draw, if any.
    bool IsListening() const { return mListening; }
    bool GetLastGlint(Particle::BoardGlint& out) const {
        out = mGlint;
        return mGlintDrawn;
    }
    float GetLastStep() const { return mLastStep; }
    ParticleSystem::cParticleManager* GetManager() { return mParticleManager.get(); }
    Particle::cSkaterParticleController* GetSkaterController() { return mSkaterPSController.get(); }

private:
    void Listen(bool on);
    std::unique_ptr<ParticleSystem::cParticleManager> mParticleManager;
    std::unique_ptr<Particle::cSkaterParticleController> mSkaterPSController;
    std::unique_ptr<Particle::cWorldParticleController> mWorldPSController;
    Particle::ParticleClock mClock;
    const Particle::SkaterSoundInput* mSkater = nullptr;
    float mView[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    float mLastStep = 0;
    float mDark[4] = {0.5f, 0.5f, 0.5f, 1}, mLight[4] = {1, 1, 1, 1};
    bool mInShadow = false;
    Particle::BoardGlint mGlint{};
    bool mGlintDrawn = false;
    bool mReportedParticlesDrawn = false;
    ParticleSystem::tParticleTexture mTrix;
    bool mUpdated = false;
    bool mAttributeChanged = false;
    bool mListening = false;  // registered with the attribute system's monitor
    uint32_t mDescriptions = 0;
};

// The closing sequence of the career, one step a presented frame: after the final call it waits
// for speech to end, fades to black, plays the skater-of-the-year movie, loads the challenge before
// the final one; after it fades again, plays the reconstruction movie, loads the final challenge;
// once that is won it closes it, shows the end-game photo and opens the credits. Main thread.
class EndgameManager {
public:
    enum eEndgameState : int32_t {
        ENDGAME_STATE_NONE = 0,
        ENDGAME_STATE_WAIT_FINAL_SPEECH_END = 1,
        ENDGAME_STATE_WAIT_FOR_FADE_TO_BLACK_BEFORE_SKATER_OF_THE_YEAR_FMV = 2,
        ENDGAME_STATE_WAIT_FOR_SKATER_OF_THE_YEAR_FMV_END = 3,
        ENDGAME_STATE_CHALLENGE_BEFORE_FINAL_CHALLENGE = 4,
        ENDGAME_STATE_CHALLENGE_BEFORE_FINAL_CHALLENGE_COMPLETE = 5,
        ENDGAME_STATE_WAIT_FOR_FADE_TO_BLACK_BEFORE_RECONSTRUCT_FMV = 6,
        ENDGAME_STATE_RECONSTRUCT_FMV_PLAYING = 7,
        ENDGAME_STATE_FINAL_CHALLENGE = 8,
        ENDGAME_STATE_CREDITS_START_ROLL = 9,
        ENDGAME_STATE_CREDITS_ROLLING = 10,
    };
    static constexpr int32_t kFramesBeforeFade = 15;
    static constexpr const char* kChallengeBeforeFinal = "matrix_spotphoto02";
    static constexpr int32_t kChallengeBeforeFinalLevel = 11;
    static constexpr const char* kFinalChallenge = "ferro_spotfilm01";
    static constexpr int32_t kFinalChallengeLevel = 14;
    // The game movie player's two protected story movies.
    static constexpr const char* kSkaterOfTheYearMovie = "Vyk_Credits";
    static constexpr const char* kReconstructMovie = "Vyk_Ending";
    static constexpr const char* kCreditsScreen = "fe/main/G10_Credits";

    EndgameManager() = default;
    ~EndgameManager() { mEndgameFadeCompleteHandler.Release(); }
    EndgameManager(const EndgameManager&) = delete;
    EndgameManager& operator=(const EndgameManager&) = delete;

    // Listens for the presentation's end-game fade completion (the game module's load).
    void InitHandlers();
    void ReceiveEndgameFadeCompleteMsg(const cMsgEndgameFadeCompleteMsg&) { mFadeComplete = true; }
    // The pause menu and map may open: always before the sequence starts.
    bool IsMenuAllowed() const { return mEndgameSequenceStarted ? mMenuAllowed : true; }
    void SetEndgameState(int32_t state);
    int32_t GetEndgameState() const { return mEndgameState; }
    void ShutdownMenus();
    void Update();
    uint32_t GetUpdates() const { return mUpdates; }
    bool IsFadeComplete() const { return mFadeComplete; }
    int32_t GetWaitedFrames() const { return mWaitAFewFrames; }
    bool IsSequenceStarted() const { return mEndgameSequenceStarted; }

private:
    // Asks the presentation for the next end-game fade (to black, or white to black).
    static void RequestFade();
    // Names the next level and challenge and makes a loading screen the module to switch to.
    static void LoadLevel(int32_t level, const char* challenge);

    Postrel::SmartHandle mEndgameFadeCompleteHandler;
    int32_t mEndgameState = ENDGAME_STATE_NONE;
    bool mFadeComplete = false;
    int32_t mWaitAFewFrames = 0;
    bool mEndgameSequenceStarted = false;
    bool mMenuAllowed = true;
    uint32_t mUpdates = 0;
    bool mReportedLoadFailure = false;
    bool mLoadPending = false;  // the last loading screen could not be made: tried again next update
};

}  // namespace Vyk

template <> const char* dizov::SingletonHolder<Vyk::cSpriteManager>::sName;
template <> const char* dizov::SingletonHolder<Vyk::cSplineManager>::sName;
template <> const char* dizov::SingletonHolder<Vyk::PostFXPresentation>::sName;
template <> const char* dizov::SingletonHolder<Vyk::ParticlePresentation>::sName;
template <> const char* dizov::SingletonHolder<Vyk::FlashPresentation>::sName;
template <> const char* dizov::SingletonHolder<Vyk::EndgameManager>::sName;
