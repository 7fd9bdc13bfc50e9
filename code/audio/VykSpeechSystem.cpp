#include "code/audio/VykSpeechSystem.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Instance.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "audiocore/AudioCore.h"
#include "audiocore/VoiceBuilder/VoicePatches.h"
#include "audiocore/ZtPatchManager.h"
#include "audiocore/ztaudiocontroller/System.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/LanguageManager.h"
#include "code/sim/NISManager.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/StatsBackEnd.h"
#include "code/wii/be/TricksBackEnd.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/Host.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSTime.h"
#include "scaffold/CallTrace.h"
#include "scaffold/GameModule.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykscore/ScorableID.h"
#include "zt/audio/core/PlugIn.h"
#include "zt/audio/core/PlugInRegistry.h"
#include "zt/audio/core/System.h"

template <> const char* dizov::SingletonHolder<Vyk::Audio::VykSpeechSystem>::sName = "Vyk::Audio::TheSpeechSystem";

namespace Vyk::Audio {

namespace core = zt::audio::core;
namespace vb = VoiceBuilder;

namespace {

VykSpeechSystem* sDirector = nullptr;  // the director whose world gives the library its tick
uint32_t sFixedGameNumber = 0;
bool sGameNumberFixed = false;

constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint8_t(d);
}

// Challenge types (eChallengeTypes) the gates name.
enum : int32_t {
    kTutorial = 2, kLinePhoto = 3, kLineFilm = 4, kAnywherePhoto = 5, kAnywhereFilm = 6, kSpotPhoto = 7, kSpotFilm = 8,
    kLotFilm = 9, kProChallenge = 10, kContestStreet = 11, kContestVert = 12, kRaceTime = 13, kRaceTrick = 14,
    kHallOfMeatMP = 45, kBestTrickMP = 48, kBestLineMP = 49, kRaceTimeMP = 50, kCount = 51,
};

// Tuning keys of the aud_speech "default" collection.
namespace key {
constexpr uint64_t kWipeoutDelay = 0x6572754E32F5AE94ull;
constexpr uint64_t kRepeatCount = 0xF3BAC6F12CD8C814ull;
constexpr uint64_t kLongPause = 0x26D7A42231D0A040ull;
constexpr uint64_t kIdleHigh = 0x2970043140AC162Bull, kIdleMedium = 0xC668A986523B03D8ull, kIdleLow = 0x942D1964C83BE300ull;
constexpr uint64_t kIdleHighChance = 0x6F90E3EB62DE7D74ull, kIdleMediumChance = 0x09DC2FD79A3D92E5ull, kIdleLowChance = 0x2D94949DEDB9786Eull;
constexpr uint64_t kIdlePeriod = 0xCA700BCE1FA24231ull;
constexpr uint64_t kFlipWindowMs = 0x5F192CC4E5262B23ull;
}  // namespace key

// The boolean attribute of the challenge's data that keeps the mentor quiet about slams.
bool ChallengeBlocksSlamKey(const ChallengeRuntime::cActivity* activity) {
    constexpr uint64_t kNoSlamLines = 0xB3906386D1EF02D8ull;
    const Attrib::Instance* data = activity ? activity->GetChallengeData() : nullptr;
    const Attrib::Attribute a = data ? data->Get(kNoSlamLines) : Attrib::Attribute{};
    return a.IsValid() && a.Get<uint8_t>() != 0;
}

// Every post on the report: "Speech: event 13 (2, 17) posted at tick 412", or "refused".
void LogPost(EventSpec evt, const uint32_t* parms, int32_t count, int32_t queued) {
    char text[160];
    int used = std::snprintf(text, sizeof text, "Speech: event %u (", unsigned(SPCH_SpecEventID(evt)));
    for (int32_t i = 0; i < count && used > 0 && used < int(sizeof text) - 40; ++i)
        used += std::snprintf(text + used, sizeof text - size_t(used), i ? ", %u" : "%u", unsigned(parms[i]));
    OSReport("%s) %s at tick %u\n", text, queued ? "posted" : "refused", unsigned(VykSpeechSystem::GetTick()));
}

}  // namespace

// --- the world the director reads ----------------------------------------------------------------

uint32_t SpeechWorld::GameTick() const {
    const Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    return sim ? sim->GetGameTick() : 0u;
}

int32_t SpeechWorld::ChallengeType() const {
    const Challenge::VykChallengeSystem* c = Simulation::GetChallengeSystem();
    const ChallengeRuntime::cActivity* a = c && c->ActivityManager ? c->ActivityManager->GetMainChallenge() : nullptr;
    return a ? a->GetChallengeType() : -1;
}

bool SpeechWorld::ChallengeBlocksSlamLines() const {
    const Challenge::VykChallengeSystem* c = Simulation::GetChallengeSystem();
    return ChallengeBlocksSlamKey(c && c->ActivityManager ? c->ActivityManager->GetMainChallenge() : nullptr);
}

int32_t SpeechWorld::GameMode() const { return int32_t(BE::GameBackEnd::sGameInfo.gameMode); }

int32_t SpeechWorld::HeroRank() const {
    const BE::ProfileBackEnd* p = BE::BackEndManager::Get<BE::ProfileBackEnd>();
    return p ? int32_t(p->GetHeroRank()) : 0;
}

float SpeechWorld::PersonalBestToBreak(int32_t statistic) const {
    const BE::StatsBackEnd* s = BE::BackEndManager::Get<BE::StatsBackEnd>();
    return s ? s->GetPersonalBestsValueToBreak(statistic) : 0.0f;
}

bool SpeechWorld::OutOfBounds() const {
    const BE::GameBackEnd* g = BE::BackEndManager::Get<BE::GameBackEnd>();
    return g && g->mOutOfBound;
}

bool SpeechWorld::FrontEndActive() const {
    const FE::FrontEndManager* fe = dizov::SingletonHolder<FE::FrontEndManager>::Get();
    return fe && (fe->mScreenActive || fe->mPopupActive);
}

bool SpeechWorld::PauseMenuOrMap() const {
    const GameModule* game = GameModule::sRunning;
    return game && (game->mPauseMenuActive || game->mMapActive);
}

bool SpeechWorld::ControllerIdle() const {
    const BE::TricksBackEnd* t = BE::BackEndManager::Get<BE::TricksBackEnd>();
    return t && t->mControlerIsIdle;
}

bool SpeechWorld::CutscenePlaying() const {
    const Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    const NISManager* nis = sim ? sim->GetNISManager() : nullptr;
    return nis && nis->IsInNIS();
}

bool SpeechWorld::EndGameStarted() const { return false; }

float SpeechWorld::DialogueVolume() const {
    const BE::ProfileBackEnd* p = BE::BackEndManager::Get<BE::ProfileBackEnd>();
    const float v = p ? float(p->mSettingsData.mDialogueVolume) : 1.0f;
    return v >= 0.0f && v <= 1.0f ? v : 1.0f;
}

bool SpeechWorld::CurrentChallenge(uint64_t* uniqueID) const {
    const Challenge::VykChallengeSystem* c = Simulation::GetChallengeSystem();
    const ChallengeRuntime::cActivity* a = c && c->ActivityManager ? c->ActivityManager->GetMainChallenge() : nullptr;
    if (a && uniqueID) *uniqueID = a->GetUniqueID();
    return a != nullptr;
}

bool SpeechWorld::ChallengeRunClean() const {
    const BE::GameBackEnd* g = BE::BackEndManager::Get<BE::GameBackEnd>();
    return !g || (!g->mChallengeWasRestarted && !g->mBailedOrTeleportedInChallenge && !g->mFailedAChallengeObjective);
}

int32_t SpeechWorld::GameLevel() const { return BE::GameBackEnd::sGameInfo.gameLevel; }

int32_t SpeechWorld::BoardSponsor() const {
    const ::cProgressionManager* p = dizov::SingletonHolder<::cProgressionManager>::Get();
    return p ? p->GetBoardSponsor() : -1;
}

uint32_t SpeechWorld::GeneralRandom() { return zt::math::Random(); }

void SpeechWorld::EvaluateWipeoutNow() {
    if (Challenge::VykChallengeSystem* c = Simulation::GetChallengeSystem()) {
        cMsgEvaluateWipeoutNow m;
        c->EventBroadcaster.Post(m);
    }
}

// --- the voice -----------------------------------------------------------------------------------

bool VykSpeechVoice::Initialize() {
    ZtPatchManager* manager = AudioCore::GetPatchMan();
    if (!mpAudioSys || !manager) return false;
    {
        EngineLock lock(mpAudioSys);
        if (core::PlugInRegistry* r = mpAudioSys->GetPlugInRegistry()) mSndPlayerHandle = r->GetPlugInHandle(FourCC('S', 'n', 'P', '1'));
    }
    auto* patch = new (dizov::kMemCategory_Audio, "Patch", 0) vb::Speech_Patch();
    if (!patch) return false;
    manager->InitializePatch(patch);
    if (!manager->ConstructPatch(patch) || !patch->GetVoice(0)->getZtVoice()) {
        patch->Release();
        return false;
    }
    mpPatch = patch;
    EngineLock lock(mpAudioSys);
    mpPatch->Update();
    return true;
}

core::PlugIn* VykSpeechVoice::Player() const { return mpPatch ? mpPatch->GetVoice(0)->GetSndPlayer1Plugin() : nullptr; }

void VykSpeechVoice::Event(uint32_t index, core::Param* params) {
    core::PlugIn* player = Player();
    if (!player) return;
    EngineLock lock(mpAudioSys);
    if (mSndPlayerHandle) core::InitEventParams(mpAudioSys, mSndPlayerHandle, index, params);
    player->Event1(index, params);
}

void VykSpeechVoice::Release() {
    if (mSpeechSys) mSpeechSys->RemoveVoice(this);
    if (mpPatch) {
        EngineLock lock(mpAudioSys);
        mpPatch->Release();
    }
    mpPatch = nullptr;
    this->~VykSpeechVoice();
    dizov::Free(this);
}

float VykSpeechVoice::GetCurrentRequest() {
    if (!mpPatch) return 0.0f;
    EngineLock lock(mpAudioSys);
    mpPatch->Update();
    return float(mpPatch->Get_Speech_SndPlayer1_Current_request());
}

bool VykSpeechVoice::IsRequestDone(float handle) {
    if (!Player()) return true;
    core::Param p[4] = {};
    Event(2, p);  // the handle goes in after the defaults
    p[0].SetFloat(handle);
    {
        EngineLock lock(mpAudioSys);
        Player()->Event1(2, p);
    }
    return p[1].GetFloat() == 1.0f;
}

bool VykSpeechVoice::IsBuffered(float handle) {
    if (!Player()) return false;
    core::Param p[4] = {};
    p[0].SetFloat(handle);
    EngineLock lock(mpAudioSys);
    Player()->Event1(3, p);
    return p[2].GetFloat() == 1.0f;
}

float VykSpeechVoice::Play(double startOffset, const void* sampleHeader, const char* fileName, uint32_t streamPoolTag, float startTime) {
    core::PlugIn* player = Player();
    if (!player) return 0.0f;
    EngineLock lock(mpAudioSys);
    core::Param p[10] = {};
    if (mSndPlayerHandle) core::InitEventParams(mpAudioSys, mSndPlayerHandle, 5, p);
    p[0].SetDouble(double(startTime));
    p[1].SetDouble(startOffset);
    p[2].SetDouble(0.0);
    p[3].SetPString(fileName);
    p[4].SetPointer(sampleHeader);
    p[5].SetPointer(nullptr);
    p[6].SetGuid(0);
    p[7].SetGuid(streamPoolTag);
    p[8].SetFloat(0.0f);
    player->Event1(5, p);
    return p[9].GetFloat();
}

void VykSpeechVoice::Stop() {
    core::Param p[2] = {};
    if (!Player()) return;
    EngineLock lock(mpAudioSys);
    Player()->Event1(1, p);
}

void VykSpeechVoice::StartQueued(float time) {
    core::Param p[2] = {};
    p[0].SetDouble(double(time));
    if (!Player()) return;
    EngineLock lock(mpAudioSys);
    Player()->Event1(4, p);
}

void VykSpeechVoice::SetVolume(float volume) {
    mVolume = volume;
    if (!mpPatch || !mpPatch->getZtPatch()) return;
    EngineLock lock(mpAudioSys);
    mpPatch->getZtPatch()->SetFloat(mpPatch->Gain_195A7AE2_Handle, volume);
    mpPatch->Update();
}

void VykSpeechVoice::Pause(bool pause) {
    mPaused = pause;
    if (!mpPatch || !mpPatch->getZtPatch()) return;
    EngineLock lock(mpAudioSys);
    mpPatch->getZtPatch()->SetFloat(mpPatch->Pitch_E0D5414C_Handle, pause ? 0.0f : 1.0f);
    mpPatch->Update();
}

// --- the director --------------------------------------------------------------------------------

VykSpeechSystem::VykSpeechSystem() {
    sDirector = this;
    mGetTicksFunc = &GetTick;
    mpFileLoader = dizov::FileLoaderHolder::Get();
    ResetDefaultValues();
    if (dizov::BigFile::msHandler) {
        mpMainCastBigFile = new (dizov::kMemCategory_Audio, "BigFile_Speech_MainCast", 0) dizov::BigFile();
        if (mpMainCastBigFile && !mpMainCastBigFile->Mount("data\\audio\\speech.big", 0))
            OSReport("Speech: data\\audio\\speech.big is not mounted\n");
    }
    rg.Seed(uint32_t(OSGetTick()));
}

VykSpeechSystem::~VykSpeechSystem() {
    Shutdown();
    while (!mSpeechVoices.empty()) mSpeechVoices.front()->Release();
    if (mpMainCastBigFile) dizov::Delete(mpMainCastBigFile);
    mpMainCastBigFile = nullptr;
    if (mReportsPosts) SPCH_SetPostObserver(nullptr);
    if (sDirector == this) sDirector = nullptr;
}

void VykSpeechSystem::SetGameNumber(uint32_t gameNumber) {
    sFixedGameNumber = gameNumber;
    sGameNumberFixed = true;
}

uint32_t VykSpeechSystem::GetTick() { return sDirector ? sDirector->mpWorld->GameTick() : 0u; }

bool VykSpeechSystem::Initialize() {
    uint32_t gameNumber = sFixedGameNumber;
    if (!sGameNumberFixed && platform::os::GetClockMode() == platform::os::ClockMode::Real) gameNumber = uint32_t(std::time(nullptr));
    if (!mpFileLoader) mpFileLoader = dizov::FileLoaderHolder::Get();
    mMasterSpeechVolume = mpWorld->DialogueVolume();
    if (!SpeechSystem::Initialize(gameNumber)) return false;
    SPCH_SetPostObserver(&LogPost);  // the run's report names every post
    mReportsPosts = true;
    return true;
}

void VykSpeechSystem::FolderPrefix(long language, const char* project, char* out, size_t size) {
    using FE::LanguageManager;
    // English, French and German have their own folders; every other language speaks language 0's.
    const char* name = language >= 0 && language <= 2 ? LanguageManager::GetLanguageName(LanguageManager::eLanguages(language))
                                                      : LanguageManager::GetLanguageName(LanguageManager::eLanguages(0));
    if (!name || !*name) name = "ENGLISH";
    std::snprintf(out, size, "%s/%s/", name, project ? project : "");
}

bool VykSpeechSystem::LoadSpeech(int32_t instance, int32_t channel, const char* project) {
    char prefix[64];
    FolderPrefix(FE::LanguageManager::GetCurrentLanguage(), project, prefix, sizeof prefix);
    char line[kMaxLine];
    std::snprintf(line, sizeof line, "LoadSpeech %s", project ? project : "");
    Say(line, instance, channel);
    return SpeechSystem::LoadSpeech(instance, channel, prefix, project ? project : "");
}

void VykSpeechSystem::InitHandlers() {
    if (Challenge::VykChallengeSystem* c = Simulation::GetChallengeSystem()) {
        using S = VykSpeechSystem;
        WipeoutHandler.Set(c->EventBroadcaster.AddHandler<cMsgWipeout, S, S>(this, &S::OnWipeout, 0));
        WipeoutOverHandler.Set(c->EventBroadcaster.AddHandler<cMsgWipeoutOver, S, S>(this, &S::OnWipeoutOver, 0));
    }
    ResetDefaultValues();
}

void VykSpeechSystem::ResetDefaultValues() {
    mLastFlipPoints = mLastFlipTick = 0;
    mMaxSequenceAirTime = mMaxGrindLength = 0.0f;
    mNumSameTrick = 0;
    mLastTrickID = -1;
    mElapsedTimeInPause = mElapsedTimeBeingIdle = mPeriodicalIdleCheckTime = 0.0f;
    mGameInLongPause = mPlayedIdleStoryIntroduction = mIdleStoryMustPlay = mYolnIdleSpeaking = 0;
    mTestIdleCounter = mTestIdleCounter2 = 0.0f;
    mNbRecordedTricks = 0;
    mHasSteppedOOB = 0;
    mSlamSpeechCounterEnabled = false;
    mSlamSpeechTriggerCounter = 0.0f;
    mSlamHasFinished = false;
}

SpeechVoice* VykSpeechSystem::CreateVoice() {
    auto* voice = new (dizov::kMemCategory_Audio, "SpeechVoice", 0) VykSpeechVoice(this, AudioCore::GetSystem());
    if (!voice) return nullptr;
    voice->Initialize();
    voice->SetVolume(mMasterSpeechVolume);
    mSpeechVoices.push_back(voice);
    return voice;
}

void VykSpeechSystem::SetSpeechVolume(float volume) {
    mMasterSpeechVolume = volume > 1.0f ? 1.0f : volume >= 0.0f ? volume : 0.0f;  // NaN is silence
    ++mVolumeSets;
    for (VykSpeechVoice* v : mSpeechVoices) v->SetVolume(mMasterSpeechVolume);
}

void VykSpeechSystem::Pause(bool pause) {
    mPaused = pause;
    for (VykSpeechVoice* v : mSpeechVoices) v->Pause(pause);
}

int32_t SpeechTuning::Int(uint64_t k) const {
    Attrib::Collection* c = Attrib::FindCollection(kClass, mCollection);
    if (!c) return 0;
    const Attrib::Instance instance(c, 0);
    const Attrib::Attribute a = instance.Get(k);
    return a.IsValid() ? int32_t(a.Get<zt::core::be<int32_t>>()) : 0;
}

float SpeechTuning::Float(uint64_t k) const {
    Attrib::Collection* c = Attrib::FindCollection(kClass, mCollection);
    if (!c) return 0.0f;
    const Attrib::Instance instance(c, 0);
    const Attrib::Attribute a = instance.Get(k);
    return a.IsValid() ? float(a.Get<zt::core::be<float>>()) : 0.0f;
}

void VykSpeechSystem::ScriptDraws(std::initializer_list<uint32_t> draws) {
    mScriptedCount = mScriptedNext = 0;
    for (uint32_t d : draws)
        if (mScriptedCount < kScriptedDraws) mScripted[mScriptedCount++] = d;
}

uint32_t VykSpeechSystem::Draw() {
    if (mScriptedNext < mScriptedCount) return mScripted[mScriptedNext++];
    return rg.Random();
}

void VykSpeechSystem::Post(uint32_t event, int32_t count, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f) {
    if (gSPCH_AddEvent) gSPCH_AddEvent(SPCH_MakeEventSpec(0, 0, event), count, a, b, c, d, e, f);
}

void VykSpeechSystem::Update(float seconds) {
    ++mUpdates;
    SpeechSystem::Update(seconds);
    if (IsYolnAllowedToSpeak() && NotSpeaking()) CheckForClothChange(seconds);
    if (IsYolnAllowedToSpeak()) CheckForLongPauses(seconds);
    if (mSlamSpeechCounterEnabled) {
        if (mSlamSpeechTriggerCounter >= TuningFloat(key::kWipeoutDelay) || mSlamHasFinished) {
            mSlamSpeechCounterEnabled = false;
            mpWorld->EvaluateWipeoutNow();
        } else {
            mSlamSpeechTriggerCounter += seconds;
        }
    }
}

void VykSpeechSystem::OnWipeout(const cMsgWipeout&) {
    mSlamSpeechCounterEnabled = true;
    mSlamSpeechTriggerCounter = 0.0f;
    mSlamHasFinished = false;
}

void VykSpeechSystem::OnWipeoutOver(const cMsgWipeoutOver&) { mSlamHasFinished = true; }

void VykSpeechSystem::PlayNISSpeech(int32_t id) {
    auto bit = [](int32_t k) { return k >= 0 && k < 32 ? 1u << k : 0u; };
    if (id < 10) return;
    if (id <= 22) return Post(5, 1, bit(id - 10));
    if (id == 23) return Post(5, 1, 0x4000);
    if (id <= 29) return Post(5, 1, 0);
    if (id <= 50) return Post(15, 3, bit(id - 30), 0, 0);
    if (id <= 75) return Post(15, 3, 0, bit(id - 51), 0);
    if (id == 76) return Post(15, 3, 0, 0x1000000, 0);
    if (id <= 79) {
        static constexpr uint32_t k[3] = {0x400000, 0x200000, 0x800000};
        return Post(15, 3, k[id - 77], 0, 0);
    }
    if (id <= 85) {
        static constexpr uint32_t k[6] = {0x8000000, 0x2000000, 0x40000000, 0x4000000, 0x10000000, 0x20000000};
        return Post(15, 3, 0, k[id - 80], 0);
    }
    if (id <= 89) return Post(15, 3, bit(id - 62), 0, 0);
    if (id <= 99) return Post(15, 3, 0, 0, 0);
    if (id <= 103) {
        static constexpr uint32_t k[4] = {8, 1, 2, 4};
        return Post(15, 3, 0, 0, k[id - 100]);
    }
    if (id <= 199) return Post(15, 3, 0, 0, 0);
    if (id <= 207) return Post(35, 1, bit(id - 200));
    if (id == 208) return Post(35, 1, 0);
    if (id <= 216) return Post(35, 1, bit(id - 200));
    Post(35, 1, 0);
}

void VykSpeechSystem::PlayHoMSpeech() {
    if (!IsYolnAllowedToSpeakAboutSlams()) return;
    StopAllSpeech();
    Post(42, 0);
}

// --- gates ---------------------------------------------------------------------------------------

bool VykSpeechSystem::IsYolnAllowedToSpeak() const {
    switch (mpWorld->ChallengeType()) {
    case kTutorial: case kLinePhoto: case kLineFilm: case kAnywherePhoto: case kAnywhereFilm: case kSpotPhoto: case kSpotFilm:
    case kLotFilm: case kProChallenge: case kContestStreet: case kContestVert: case kRaceTime: case kRaceTrick: case kHallOfMeatMP:
    case kBestTrickMP: case kBestLineMP: case kRaceTimeMP: case kCount: return false;
    default: return true;  // -1: no challenge
    }
}

bool VykSpeechSystem::IsYolnAllowedToSpeakAboutSlams() const {
    switch (mpWorld->ChallengeType()) {
    case -1: return true;
    case kProChallenge: case kContestStreet: case kContestVert: case kHallOfMeatMP: case kBestTrickMP: case kBestLineMP:
    case kRaceTimeMP: return false;
    default: return !mpWorld->ChallengeBlocksSlamLines();
    }
}

bool VykSpeechSystem::IsAnnouncerAllowedToSpeak() const {
    const int32_t type = mpWorld->ChallengeType();
    return type == kContestStreet || type == kContestVert;
}

uint32_t VykSpeechSystem::ProgressionBits(bool forSlams) const {
    switch (mpWorld->HeroRank()) {
    case 0: case 1: return 17;
    case 2: return 18;
    case 3: return 20;
    default: return forSlams ? 16 : 0;
    }
}

// --- commentary ----------------------------------------------------------------------------------

void VykSpeechSystem::OnFlipComplete(int32_t points) {
    mLastFlipPoints = points;
    mLastFlipTick = int32_t(mpWorld->GameTick());
}
void VykSpeechSystem::OnAirComplete(float seconds) {
    if (seconds > mMaxSequenceAirTime) mMaxSequenceAirTime = seconds;
}
void VykSpeechSystem::OnGrindComplete(float length) {
    if (length > mMaxGrindLength) mMaxGrindLength = length;
}

void VykSpeechSystem::ResetTrickMarker() {
    Say("ResetTrickMarker");
    mPlayedKickflipSpeech = mPlayedNollieKickflipSpeech = mPlayedHeelflipSpeech = mPlayedNollieHeelflipSpeech = 0;
}

void VykSpeechSystem::OnTrickComplete(int32_t id, uint32_t score) {
    mNumSameTrick = id == mLastTrickID ? mNumSameTrick + 1 : 0;
    mLastTrickID = id;
    if (!IsAnnouncerAllowedToSpeak()) return;
    ++mNbRecordedTricks;
    if (mNumSameTrick == TuningInt(key::kRepeatCount)) {
        if (NotSpeaking()) Post(20, 4, 0x20, 8, 0, 0);
        mNumSameTrick = 0;
        return;
    }
    AnnouncerAnalyzeTrick(id, score);
}

void VykSpeechSystem::AnnouncerAnalyzeTrick(int32_t id, uint32_t score) {
    const float s = float(score);
    int32_t percentage = 0;
    if (s >= float(TuningInt(0xC243CF2A2B4EE2C2ull))) percentage = TuningInt(0x77CC4B56D62F6FA0ull);
    else if (s >= float(TuningInt(0x7C8C0A40225062D6ull))) percentage = TuningInt(0x02C2FA157BC09EEFull);
    else if (s >= float(TuningInt(0x969A0F8A7F72CB3Bull))) percentage = TuningInt(0x7F2D02275B4A986Aull);
    uint32_t tricks = 0, addendum = 0;
    if (!FindTrickSpeech(id, &tricks, &addendum)) return;
    if (!(int64_t(PercentDraw()) < percentage)) return;
    if (tricks == 0x10000) {
        uint8_t* marker = addendum == 32 ? &mPlayedKickflipSpeech
                          : addendum == 0x4000 ? &mPlayedNollieKickflipSpeech
                          : addendum == 64 ? &mPlayedHeelflipSpeech
                          : addendum == 256 ? &mPlayedNollieHeelflipSpeech
                                            : nullptr;
        if (marker) {
            if (*marker) return;
            *marker = 1;
        }
    }
    if (NotSpeaking() && !mpWorld->OutOfBounds()) Post(20, 4, 0x40, 0, tricks, addendum);
}

void VykSpeechSystem::OnSequenceComplete(int32_t points) {
    if (IsAnnouncerAllowedToSpeak()) {
        if (mNbRecordedTricks >= 2) AnnouncerAnalyzeSequence(points);
        mNbRecordedTricks = 0;
    } else if (IsYolnAllowedToSpeak()) {
        if (mNumSameTrick == TuningInt(key::kRepeatCount)) {
            Post(10, 5, 0x20, 0x2000, 8, 2, 0x1000);
            mNumSameTrick = 0;
        } else {
            YolnAnalyzeSequence(points);
        }
    }
    mLastFlipPoints = mLastFlipTick = 0;
    mMaxSequenceAirTime = mMaxGrindLength = 0.0f;
}

void VykSpeechSystem::AnnouncerAnalyzeSequence(int32_t points) {
    uint32_t intensity = 0;
    int32_t percentage = 0;
    if (points >= TuningInt(0x35F80108EE127ADFull)) intensity = 4, percentage = TuningInt(0xED028B1AEF5E4FDFull);
    else if (points >= TuningInt(0x6D371631D2C8C539ull)) intensity = 2, percentage = TuningInt(0xC017FAE45637E3B3ull);
    else if (points >= TuningInt(0xCEB234A11AC7E747ull)) intensity = 1, percentage = TuningInt(0x10AB06FB639575C6ull);
    else return;
    if (int64_t(PercentDraw()) <= percentage && NotSpeaking() && !mpWorld->OutOfBounds()) Post(20, 4, 0x40, intensity, 0, 0);
}

void VykSpeechSystem::YolnAnalyzeSequence(int32_t points) {
    if (mpWorld->GameMode() != int32_t(BE::GM_QuickPlay) &&
        (mMaxSequenceAirTime > mpWorld->PersonalBestToBreak(6) || mMaxGrindLength > mpWorld->PersonalBestToBreak(9)))
        return;  // a personal best is being set
    const float mp = float(TuningInt(0xC88CC871FE5C1FDAull)) / 100.0f;
    const float ma = float(TuningInt(0xDF9373D5909D93D2ull)) / 100.0f;
    const float mg = float(TuningInt(0x8CF42EFE478F5296ull)) / 100.0f;
    auto level = [](float value, float high, float medium, float low) { return value > high ? 4 : value > medium ? 2 : value > low ? 1 : 0; };
    const int pointsLevel = level(float(points), mp * float(TuningInt(0x9C96A8D4C20F9486ull)), mp * float(TuningInt(0xEA05294FEA60C564ull)),
                                  mp * float(TuningInt(0xC375A668953F1566ull)));
    const int airLevel = level(mMaxSequenceAirTime, ma * TuningFloat(0x53D44160A86608CCull), ma * TuningFloat(0xF8D431821F1C7E24ull),
                               ma * TuningFloat(0x5EEDDFEB607CBD0Eull));
    const int grindLevel = level(mMaxGrindLength, mg * TuningFloat(0xD302DE961879D991ull), mg * TuningFloat(0x371763D2DE6B705Cull),
                                 mg * TuningFloat(0x62AACC6D1DF8C7D1ull));
    const int64_t window = int64_t(TuningInt(key::kFlipWindowMs)) * 6 / 100;
    int flipLevel = 0;
    if (int64_t(mLastFlipTick) > int64_t(mpWorld->GameTick()) - window)
        flipLevel = level(float(mLastFlipPoints), float(TuningInt(0xF9E845971F858F9Cull)), float(TuningInt(0x2DCC0FB0AE4246FCull)),
                          float(TuningInt(0xEDCBD942073BE3E6ull)));
    int top = pointsLevel;
    for (int l : {airLevel, grindLevel, flipLevel})
        if (l > top) top = l;
    uint32_t tricks = 0, intensity = 0;
    if (top) {
        tricks = 0x2000;
        if (airLevel == top) tricks += 0x8000;
        if (grindLevel == top) tricks += 0x100;
        if (flipLevel == top) tricks += 0x10000;
        intensity = uint32_t(top) + 8;
    }
    if (!mpWorld->OutOfBounds()) Post(10, 5, 0x40, tricks, intensity, 16, 0x1000);
}

void VykSpeechSystem::PlaySlamSpeech(bool, bool flag2, int32_t intensity, bool headSlam, bool groinSlam) {
    if (IsYolnAllowedToSpeakAboutSlams()) {
        uint32_t tricks = (headSlam ? 0x3000u : 0x2000u) + (groinSlam ? 0x800u : 0u);
        uint32_t level = uint32_t(intensity), last = 0x1000;
        const int32_t rank = mpWorld->HeroRank();
        if (flag2 && (rank == 2 || rank == 3)) tricks = 0x2000, level = 8, last = 0x800;
        Post(10, 5, 1, tricks, level, ProgressionBits(true), last);
    } else if (IsAnnouncerAllowedToSpeak()) {
        mNbRecordedTricks = 0;
        Post(20, 4, 1, uint32_t(intensity), 0, 0);
    }
}

void VykSpeechSystem::PlayYolnPersonalBestSpeech(int32_t statistic) {
    if (!IsYolnAllowedToSpeak()) return;
    const uint32_t tricks = statistic == 9 ? 0x100u : statistic == 8 ? 8u : 0u;
    if (!tricks) return;
    Post(10, 5, 0x1000, tricks, 8, 16, 0x1000);
}

void VykSpeechSystem::CheckForClothChange(float seconds) {
    if (!mSkaterChangedClothes) return;
    if (mClothSpeechActualTime >= 3.0f) {
        Post(10, 5, 0x100, 0x2000, 8, 16, 0x1000);
        mSkaterChangedClothes = false;
        mClothSpeechActualTime = 0.0f;
    } else {
        mClothSpeechActualTime += seconds;
    }
}

void VykSpeechSystem::CheckForLongPauses(float seconds) {
    if (mpWorld->FrontEndActive()) {
        if (mElapsedTimeInPause > TuningFloat(key::kLongPause)) {
            mGameInLongPause = 1;
            mElapsedTimeInPause = 0.0f;
        } else if (mpWorld->PauseMenuOrMap()) {
            mElapsedTimeInPause += seconds;
        }
        CheckForIdleControler(true, seconds);
        return;
    }
    if (mGameInLongPause) {
        if (NotSpeaking()) Post(10, 5, 0x10, 0, 8, 16, 0x1000);
        mGameInLongPause = 0;
    }
    mElapsedTimeInPause = 0.0f;
    CheckForIdleControler(false, seconds);
}

void VykSpeechSystem::CheckForIdleControler(bool paused, float seconds) {
    const bool runs = (mpWorld->ControllerIdle() || paused) && !mpWorld->CutscenePlaying() && !mpWorld->PauseMenuOrMap() &&
                      !mpWorld->EndGameStarted() && mpWorld->GameMode() == int32_t(BE::GM_Career);
    if (runs != mIdleCheckRuns) {
        mIdleCheckRuns = runs;
        if (runs) OSReport("Speech: the idle check runs from tick %u\n", unsigned(mpWorld->GameTick()));
    }
    if (!runs) {
        if (mYolnIdleSpeaking) StopAllSpeech();
        mYolnIdleSpeaking = 0;
        mPlayedIdleStoryIntroduction = mIdleStoryMustPlay = 0;
        mElapsedTimeBeingIdle = mPeriodicalIdleCheckTime = mTestIdleCounter = 0.0f;
        return;
    }
    if (!NotSpeaking()) return;
    mYolnIdleSpeaking = 0;
    const float high = TuningFloat(key::kIdleHigh);
    if (mElapsedTimeBeingIdle < high) mElapsedTimeBeingIdle += seconds;
    mPeriodicalIdleCheckTime += seconds;
    mTestIdleCounter += seconds;
    if (mTestIdleCounter >= 1.0f) mTestIdleCounter = 0.0f;
    int32_t chance;
    if (mElapsedTimeBeingIdle > high) chance = TuningInt(key::kIdleHighChance);
    else if (mElapsedTimeBeingIdle > TuningFloat(key::kIdleMedium)) chance = TuningInt(key::kIdleMediumChance);
    else if (mElapsedTimeBeingIdle > TuningFloat(key::kIdleLow)) chance = TuningInt(key::kIdleLowChance);
    else return;
    if (!(mPeriodicalIdleCheckTime > TuningFloat(key::kIdlePeriod))) return;
    mPeriodicalIdleCheckTime = 0.0f;
    uint32_t kind;
    if (mIdleStoryMustPlay) {
        kind = 4;
        mIdleStoryMustPlay = 0;
    } else if (int64_t(PercentDraw()) < chance) {
        if (!mPlayedIdleStoryIntroduction) {
            kind = 2;
            mPlayedIdleStoryIntroduction = 1;
            mIdleStoryMustPlay = 1;
        } else {
            kind = 4;
        }
    } else {
        kind = 1;
    }
    Post(13, 2, kind, ProgressionBits(false));
    mYolnIdleSpeaking = 1;
}

// --- the kept lines ------------------------------------------------------------------------------

void VykSpeechSystem::Say(const char* line, const int32_t* values, int32_t count) {
    char* out = mKept[mLines % kKept];
    int used = std::snprintf(out, kMaxLine, "%s", line);
    for (int32_t i = 0; i < count && used > 0 && uint32_t(used) < kMaxLine; ++i)
        used += std::snprintf(out + used, kMaxLine - uint32_t(used), " %d", values[i]);
    CallTrace(out);
    ++mLines;
}

const char* VykSpeechSystem::GetKept(uint32_t i) const {
    const uint32_t kept = mLines < kKept ? mLines : kKept;
    if (i >= kept) return "";
    return mKept[(mLines - kept + i) % kKept];
}

// The trick vocabulary of the commentary, by scorable ID.
bool VykSpeechSystem::FindTrickSpeech(int32_t id, uint32_t* tricks, uint32_t* addendum) {
    struct Row {
        int32_t id;
        uint32_t tricks, addendum;
    };
    static constexpr Row kRows[] = {
        {Score::eScorableID_nosemanual, 0x4000000, 0x0},
        {Score::eScorableID_bs_5_o, 0x100000, 0x20000},
        {Score::eScorableID_bs_5_o_fsgrab, 0x100000, 0x20000},
        {Score::eScorableID_bs_5_o_nosegrab, 0x100000, 0x20000},
        {Score::eScorableID_bs_50_50, 0x100, 0x10000},
        {Score::eScorableID_fs_50_50, 0x100, 0x10000},
        {Score::eScorableID_fs_50_50_fsgrab, 0x100, 0x10000},
        {Score::eScorableID_fs_50_50_bsgrab, 0x100, 0x10000},
        {Score::eScorableID_bs_50_50_fsgrab, 0x100, 0x10000},
        {Score::eScorableID_bs_50_50_bsgrab, 0x100, 0x10000},
        {Score::eScorableID_bs_blunt, 0x100, 0x200000},
        {Score::eScorableID_fs_blunt, 0x100, 0x200000},
        {Score::eScorableID_slideblunt, 0x100, 0x200000},
        {Score::eScorableID_fs_blunt_tailgrab, 0x100, 0x200000},
        {Score::eScorableID_bs_blunt_tailgrab, 0x100, 0x200000},
        {Score::eScorableID_bs_crook, 0x100, 0x4000000},
        {Score::eScorableID_fs_crook, 0x100, 0x4000000},
        {Score::eScorableID_grindcrooks, 0x100, 0x4000000},
        {Score::eScorableID_bs_lip, 0x100000, 0x800000},
        {Score::eScorableID_bs_noseblunt, 0x100, 0x20000000},
        {Score::eScorableID_fs_noseblunt, 0x100, 0x20000000},
        {Score::eScorableID_slidenblunt, 0x100, 0x20000000},
        {Score::eScorableID_fs_noseblunt_tailgrab, 0x100, 0x20000000},
        {Score::eScorableID_bs_noseblunt_tailgrab, 0x100, 0x20000000},
        {Score::eScorableID_bs_nosegrind, 0x100100, 0x40000},
        {Score::eScorableID_bs_nosegrind_tailgrab, 0x100100, 0x40000},
        {Score::eScorableID_bs_nosegrind_bsgrab, 0x100100, 0x40000},
        {Score::eScorableID_bs_salad, 0x100000, 0x80000},
        {Score::eScorableID_bs_salad_fsgrab, 0x100000, 0x80000},
        {Score::eScorableID_bs_salad_nosegrab, 0x100000, 0x80000},
        {Score::eScorableID_bs_smith, 0x100, 0x8000000},
        {Score::eScorableID_fs_smith, 0x100, 0x8000000},
        {Score::eScorableID_grindsmith, 0x100, 0x8000000},
        {Score::eScorableID_bs_tailslide, 0x100000, 0x100000},
        {Score::eScorableID_fs_5_o, 0x100, 0x20000},
        {Score::eScorableID_grind5_o, 0x100, 0x20000},
        {Score::eScorableID_fs_5_o_fsgrab, 0x100, 0x20000},
        {Score::eScorableID_fs_5_o_nosegrab, 0x100, 0x20000},
        {Score::eScorableID_fs_lip, 0x800000, 0x800000},
        {Score::eScorableID_fs_nosegrind, 0x800100, 0x40000},
        {Score::eScorableID_fs_nosegrind_tailgrab, 0x800100, 0x40000},
        {Score::eScorableID_fs_nosegrind_bsgrab, 0x800100, 0x40000},
        {Score::eScorableID_fs_salad, 0x800000, 0x80000},
        {Score::eScorableID_fs_salad_fsgrab, 0x800000, 0x80000},
        {Score::eScorableID_fs_salad_nosegrab, 0x800000, 0x80000},
        {Score::eScorableID_fs_tailslide, 0x800000, 0x100000},
        {Score::eScorableID_grindsalad, 0x100, 0x80000},
        {Score::eScorableID_slidelip, 0x100, 0x800000},
        {Score::eScorableID_bsgrab_right, 0x200, 0x2},
        {Score::eScorableID_christ_air, 0x200, 0x10},
        {Score::eScorableID_coffin, 0x200, 0x8000},
        {Score::eScorableID_mutegrab, 0x200, 0x4},
        {Score::eScorableID_mutegrab_down, 0x200, 0x4},
        {Score::eScorableID_mutegrab_left, 0x200, 0x4},
        {Score::eScorableID_mutegrab_up, 0x200, 0x4},
        {Score::eScorableID_360hardflip, 0x10000, 0x1000},
        {Score::eScorableID_n_360hardflip, 0x10000, 0x1000},
        {Score::eScorableID_360popshuvit, 0x10000, 0x2000},
        {Score::eScorableID_fs360popshuvit, 0x10000, 0x2000},
        {Score::eScorableID_fspopshuvit, 0x10000, 0x1},
        {Score::eScorableID_hardflip, 0x10000, 0x800},
        {Score::eScorableID_n_hardflip, 0x10000, 0x800},
        {Score::eScorableID_heelflip, 0x10000, 0x40},
        {Score::eScorableID_heelflip3, 0x10000, 0x40},
        {Score::eScorableID_heelflip4, 0x10000, 0x40},
        {Score::eScorableID_heelflip2, 0x200000, 0x40},
        {Score::eScorableID_n_heelflip2, 0x200000, 0x40},
        {Score::eScorableID_kickflip, 0x10000, 0x20},
        {Score::eScorableID_kickflip2, 0x200000, 0x20},
        {Score::eScorableID_n_kickflip2, 0x200000, 0x20},
        {Score::eScorableID_kickflip3, 0x10000000, 0x20},
        {Score::eScorableID_n_kickflip3, 0x10000000, 0x20},
        {Score::eScorableID_laserflip, 0x10000, 0x200},
        {Score::eScorableID_n_laserflip, 0x10000, 0x200},
        {Score::eScorableID_latebackfootheelflip, 0x2000000, 0x40},
        {Score::eScorableID_lateheelflip, 0x2000000, 0x40},
        {Score::eScorableID_latebsshuv, 0x2000000, 0x1},
        {Score::eScorableID_latefsshuv, 0x2000000, 0x1},
        {Score::eScorableID_n_360flip, 0x10000, 0x8},
        {Score::eScorableID_n_360popshuvit, 0x2, 0x2000},
        {Score::eScorableID_n_fs360popshuvit, 0x2, 0x2000},
        {Score::eScorableID_n_fspopshuvit, 0x2, 0x1},
        {Score::eScorableID_n_popshuvit, 0x2, 0x1},
        {Score::eScorableID_n_heelflip, 0x10000, 0x100},
        {Score::eScorableID_n_heelflip3, 0x10000, 0x100},
        {Score::eScorableID_n_heelflip4, 0x10000, 0x100},
        {Score::eScorableID_n_inwardheelflip, 0x10000, 0x400},
        {Score::eScorableID_n_kickflip, 0x10000, 0x4000},
        {Score::eScorableID_n_varialheelflip, 0x10000, 0x10000000},
        {Score::eScorableID_varialheelflip, 0x10000, 0x10000000},
        {Score::eScorableID_n_varialkickflip, 0x10000, 0x80},
        {Score::eScorableID_varialkickflip, 0x10000, 0x80},
        {Score::eScorableID_kickflip4, 0x8000000, 0x20},
        {Score::eScorableID_n_kickflip4, 0x8000000, 0x20},
    };
    for (const Row& r : kRows) {
        if (r.id != id) continue;
        if (tricks) *tricks = r.tricks;
        if (addendum) *addendum = r.addendum;
        return true;
    }
    return false;
}

}  // namespace Vyk::Audio
