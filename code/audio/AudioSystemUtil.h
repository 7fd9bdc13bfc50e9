#pragma once
// What the sound objects, the crowd, the rumble mapper and the challenge scripts ask of the audio
// system besides its phases: the "Audio" message port, the reverb, the game and contest state,
// and a few pure queries. The audio system derives from it; everyone reaches it through the audio
// system singleton.

#include <cstdint>

#include "code/audio/SoundMap.h"
#include "event/Broadcaster.h"
#include "eventsys/Postrel.h"
#include "physout/PhysOutTypes.h"
#include "speechsystem/VykCharacters.h"

class cMsgPlayMissionSpeech;

namespace Vyk::Audio {

class Reverb;
class MusicVoice;
class SFXObj_DozozBoard;

enum eGameState : int32_t { eGameState_None = 0, eGameState_Fe = 1, eGameState_InGame = 2 };

// The contest states the crowd sound follows.
enum eContestState : int32_t {
    eContestState_Undefined = 0,
    eContestState_StartRound = 1,
    eContestState_FinishRound = 2,
    eContestState_Descend = 3,
    eContestState_Jump = 4,
    eContestState_OutOfCompetition = 5,
    eContestState_Wipeout = 6,
    eContestState_Land = 7,
    eContestState_StartContest = 8,
    eContestState_OutroContest = 9,
};

enum eCrowdType : int32_t { eCrowdType_Ramp = 0, eCrowdType_Street = 1, eCrowdType_Film = 2, eCrowdType_None = 3 };

inline constexpr uint32_t eAudioMaterialType_Max = 83;

// The audio system's message port: thread safe, delivered when the audio update dispatches it.
class cAudioEventBroadcaster : public ::Events::Queues::ThreadSafeSinglePortBroadcaster {
public:
    cAudioEventBroadcaster() : ThreadSafeSinglePortBroadcaster("Audio", Events::Queues::eEQAudio) {}
};

class AudioSystemUtil {
public:
    AudioSystemUtil();
    virtual ~AudioSystemUtil();
    AudioSystemUtil(const AudioSystemUtil&) = delete;
    AudioSystemUtil& operator=(const AudioSystemUtil&) = delete;

    // Posts the speech request on the "Audio" port (any thread); an additional parameter of -2
    // first tells the progression on the simulation port that the action is done.
    virtual void PlayMissionSpeech(eVykCharacters character, int32_t id, int32_t additionalParameter);

    void Initialize();  // the reverb over the audio core's global patch, the front end's sound maps
    // The front end's two sound maps from the disc; each loads once, a missing file is reported.
    void LoadSoundMaps();
    static constexpr const char* kFeSingleMapPath = "data\\audio/fe/fe_single_map.txt";
    static constexpr const char* kFePersistentMapPath = "data\\audio/fe/fe_persistent_map.txt";
    cFeSingleSoundMap* GetFESingleSoundMap() { return &mFeSingleSoundMap; }
    cPersistentSoundMap* GetFEPersistentSoundMap() { return &mFePersistentSoundMap; }
    void Shutdown();    // deletes the reverb; harmless twice

    // Surface 0 and anything past the materials give eAudioMaterialType_Max; else surface - 1.
    static uint32_t GetAudioMaterial(Physics::tAudioSurfaceType surface);
    static uint64_t SurfacePatternToKey(Physics::tSurfacePatternType pattern);  // 0 for none and above 15
    static bool IsPersonalBest();
    static eCrowdType GetCrowdType();
    bool IsInContest() const { return mGameState == eGameState_InGame && GetCrowdType() != eCrowdType_None; }
    static bool IsLevelWithCrowds();
    Reverb* GetReverb() const { return mpReverb; }

    void SetContestState(eContestState state, int32_t stage) {
        mContestState = state;
        mContestStateStage = stage;
    }
    void SetContestScore(int32_t score) { mContestScore = score; }
    AudioSystemUtil* GetUtil() { return this; }
    cAudioEventBroadcaster* GetBroadcaster() { return &AudioEventBroadcaster; }
    uint32_t GetMissionSpeechRequests() const { return mMissionSpeechRequests; }

    cAudioEventBroadcaster AudioEventBroadcaster;
    Postrel::SmartHandle mPlayMissionSpeechMsgHandle;
    Reverb* mpReverb = nullptr;
    MusicVoice* mpMusicVoice = nullptr;
    eGameState mGameState = eGameState_None;
    float mOobCountdownTime = 0.0f;
    bool mbIsGameOver = false;
    eContestState mContestState = eContestState_Undefined;
    int32_t mContestStateStage = 0;
    int32_t mContestScore = 0;
    SFXObj_DozozBoard* mpSkateboardSfx = nullptr;
    cFeSingleSoundMap mFeSingleSoundMap;
    cPersistentSoundMap mFePersistentSoundMap;

private:
    // The speech director takes the request once its mission lines exist; until then the
    // delivered requests are counted.
    void PlayMissionSpeechMsg(const cMsgPlayMissionSpeech& message);
    uint32_t mMissionSpeechRequests = 0;
    bool mSoundMapsLoaded = false;
};

}  // namespace Vyk::Audio
