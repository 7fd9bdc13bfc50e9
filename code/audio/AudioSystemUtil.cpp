#include "code/audio/AudioSystemUtil.h"

#include "AttribSys/runtime/Key.h"
#include "audiocore/AudioCore.h"
#include "code/audio/Reverb.h"
#include "code/pres/PresentationSingletons.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/StatsBackEnd.h"
#include "activitymanager/ActivityManager.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk::Audio {

namespace {
constexpr int32_t kEndgameCreditsRolling = 10;
constexpr int32_t kChallengeContestStreet = 11;
constexpr int32_t kChallengeContestVert = 12;
constexpr int32_t kNumStatistics = 13;
constexpr int32_t kActionDoneMissionSpeech = 6;
constexpr const char* kSurfacePatternNames[16] = {
    "", "spidercrack", "square_2_x_2", "square_4_x_4", "square_8_x_8", "square_12_x_12", "square_24_x_24", "irregular_small",
    "irregular_medium", "irregular_large", "slats", "sidewalk", "brick_tile_random_size", "mini_tile", "special_1", "special_2"};
}  // namespace

AudioSystemUtil::AudioSystemUtil() {
    mPlayMissionSpeechMsgHandle.Set(AudioEventBroadcaster.AddHandler<cMsgPlayMissionSpeech, AudioSystemUtil, AudioSystemUtil>(
        this, &AudioSystemUtil::PlayMissionSpeechMsg, 0));
}

AudioSystemUtil::~AudioSystemUtil() {
    mPlayMissionSpeechMsgHandle.Release();
    Shutdown();
}

void AudioSystemUtil::Initialize() {
    if (!mpReverb) mpReverb = new (dizov::kMemCategory_Audio, "Reverb", 0) Reverb(AudioCore::GetMasterPatch());
    LoadSoundMaps();
}

void AudioSystemUtil::LoadSoundMaps() {
    if (mSoundMapsLoaded) return;
    mSoundMapsLoaded = true;
    mFeSingleSoundMap.load(kFeSingleMapPath);
    mFePersistentSoundMap.load(kFePersistentMapPath);
    OSReport("AudioSystemUtil: front end sound maps: %d one-shot and %d looping sounds\n", int(mFeSingleSoundMap.GetNumSounds()),
             int(mFePersistentSoundMap.GetNumSounds()));
}

void AudioSystemUtil::Shutdown() {
    mFePersistentSoundMap.StopAll();
    dizov::Delete(mpReverb);
    mpReverb = nullptr;
}

void AudioSystemUtil::PlayMissionSpeech(eVykCharacters character, int32_t id, int32_t additionalParameter) {
    if (additionalParameter == -2)
        if (SimThreadBroadcaster* sim = dizov::SingletonHolder<SimThreadBroadcaster>::Get()) {
            cMsgProgressActionDone done(kActionDoneMissionSpeech);
            sim->Post(done);
        }
    cMsgPlayMissionSpeech speech(character, id, additionalParameter);
    AudioEventBroadcaster.Post(speech);
}

void AudioSystemUtil::PlayMissionSpeechMsg(const cMsgPlayMissionSpeech&) { ++mMissionSpeechRequests; }

uint32_t AudioSystemUtil::GetAudioMaterial(Physics::tAudioSurfaceType surface) {
    if (surface == Physics::eAudioSurfaceType_Undefined) return eAudioMaterialType_Max;
    const int64_t material = int64_t(surface) - 1;
    return material >= 0 && material <= int64_t(eAudioMaterialType_Max) ? uint32_t(material) : eAudioMaterialType_Max;
}

uint64_t AudioSystemUtil::SurfacePatternToKey(Physics::tSurfacePatternType pattern) {
    if (pattern <= Physics::eSurfacePatternType_None || pattern > Physics::eSurfacePatternType_Special2) return 0;
    return Attrib::StringToKey(kSurfacePatternNames[pattern]);
}

bool AudioSystemUtil::IsPersonalBest() {
    const BE::StatsBackEnd* stats = BE::BackEndManager::Get<BE::StatsBackEnd>();
    if (!stats) return false;
    for (int32_t i = 0; i < kNumStatistics; ++i)
        if (stats->HasPersonalBestBeenTaggedForUI(i)) return true;
    return false;
}

bool AudioSystemUtil::IsLevelWithCrowds() {
    const int32_t level = BE::GameBackEnd::sGameInfo.gameLevel;
    return level == BE::eLevel_Ferro || level == BE::eLevel_Tellon || level == BE::eLevel_Vuz;
}

eCrowdType AudioSystemUtil::GetCrowdType() {
    if (BE::GameBackEnd::sGameInfo.gameLevel == BE::eLevel_Ferro) {
        const EndgameManager* endgame = dizov::SingletonHolder<EndgameManager>::Get();
        if (!endgame || endgame->GetEndgameState() != kEndgameCreditsRolling) return eCrowdType_Film;
    }
    if (ActivityManager::GetMainChallenge()) {
        const int32_t type = ActivityManager::GetMainChallengeType();
        if (type == kChallengeContestVert) return eCrowdType_Ramp;
        if (type == kChallengeContestStreet) return eCrowdType_Street;
    }
    return eCrowdType_None;
}

}  // namespace Vyk::Audio
