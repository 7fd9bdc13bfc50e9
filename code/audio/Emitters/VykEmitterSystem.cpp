#include "code/audio/Emitters/VykEmitterSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "AttribSys/runtime/Key.h"
#include "code/audio/AudioSystem.h"
#include "code/audio/States/SoundStates.h"
#include "code/camera/CameraManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "dizov/XAllocator.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "ztmath/Random.h"

namespace Vyk::Audio {

char VykEmitterSystem::sDataFileName[96] = {};

// The reverb presets' collections, by name.
const uint64_t VykEmitterSystem::verbHash[kNumReverbPresets] = {
    Attrib::StringToKey("verb_room"),      Attrib::StringToKey("verb_hall"),       Attrib::StringToKey("verb_cave"),
    Attrib::StringToKey("verb_arena"),     Attrib::StringToKey("verb_alley"),      Attrib::StringToKey("verb_tunnel"),
    Attrib::StringToKey("verb_street"),    Attrib::StringToKey("verb_plaza"),      Attrib::StringToKey("verb_park"),
    Attrib::StringToKey("verb_pool"),      Attrib::StringToKey("verb_garage"),     Attrib::StringToKey("verb_warehouse"),
    Attrib::StringToKey("verb_stadium"),   Attrib::StringToKey("verb_courtyard"),  Attrib::StringToKey("verb_bridge"),
    Attrib::StringToKey("verb_underpass"), Attrib::StringToKey("verb_stairwell"),  Attrib::StringToKey("verb_canyon"),
    Attrib::StringToKey("verb_forest"),    Attrib::StringToKey("verb_mall"),       Attrib::StringToKey("verb_church"),
    Attrib::StringToKey("verb_sewer"),     Attrib::StringToKey("verb_rooftop"),    Attrib::StringToKey("verb_open")};

namespace {

using Emitter = Attrib::Gen::aud_emitter;
using WorldPainter = Attrib::Gen::aud_wp_emitters;

bool Exists(const Attrib::Instance& i) { return i.GetCollectionPtr() != nullptr; }
float FirstFloat(bool (Emitter::*get)(be<float>&, uint32_t) const, const Emitter& e) {
    be<float> v = 0.0f;
    return (e.*get)(v, 0) ? float(v) : 0.0f;
}

AudioSystem* EmitterSystemAudio() { return dizov::SingletonHolder<AudioSystem>::Get(); }
CSTATEMGR_Base* EmitterStateManager(int32_t slot) {
    AudioSystem* audio = EmitterSystemAudio();
    return audio ? audio->GetStateManager(slot) : nullptr;
}

// Hands the record to a free state of the manager in `slot`; the record is deleted when none takes it.
template <class Info> CSTATE_Base* Attach(int32_t slot, Info* info) {
    CSTATEMGR_Base* manager = EmitterStateManager(slot);
    CSTATE_Base* state = manager ? manager->GetFreeState(info) : nullptr;
    if (!state) {
        delete info;
        return nullptr;
    }
    state->Attach(info);
    return state;
}

}  // namespace

void VykEmitterSystem::EnterGamePlay(const float boxMin[3], const float boxMax[3]) {
    EnableEmitterSwap(true);
    const int n = std::snprintf(sDataFileName, sizeof sDataFileName, kDataFilePattern, BE::GameBackEnd::GetStringLevelToLoad());
    const char* files[1] = {sDataFileName};
    EmitterSystem::EnterGamePlay(boxMin, boxMax, files, n > 0 && size_t(n) < sizeof sDataFileName ? 1 : 0);
}

void VykEmitterSystem::Update(float seconds, const float listener[3]) {
    const float* from = listener;
    float debug[3];
    const Vyk::CameraManager* cameras = dizov::SingletonHolder<Vyk::CameraManager>::Get();
    Vyk::Camera::CameraManager* game = cameras ? cameras->GetGameCameras() : nullptr;
    if (game && cameras->GetDebugCameraMode() != 0) {
        const Vyk::Camera::DebugCamera::Vector3& at = game->GetDebugCamera()->mMatrix.wAxis;
        debug[0] = at.x, debug[1] = at.y, debug[2] = at.z;
        from = debug;
    }
    if (from) std::memcpy(mListenerUsed, from, sizeof mListenerUsed);
    EmitterSystem::Update(seconds, from);
}

eVolumeType VykEmitterSystem::GetVolumeType(uint64_t key) {
    const Emitter e(key, 0);
    return eVolumeType(int32_t(e.Volume_Type()));
}

int32_t VykEmitterSystem::GetNumEmitters(uint64_t set) { return int32_t(WorldPainter(set, 0).Num_emitters()); }

uint64_t VykEmitterSystem::GetRandomEmitterKey(uint64_t set, int32_t index) {
    Attrib::RefSpec ref;
    return index >= 0 && WorldPainter(set, 0).emitters(ref, uint32_t(index)) ? ref.GetCollectionKey() : 0;
}

int32_t VykEmitterSystem::GetEmitterWeight(uint64_t set, int32_t index) {
    const WorldPainter wp(set, 0);
    be<float> w = 0.0f;
    if (index < 0 || uint32_t(index) >= wp.Num_weight() || !wp.weight(w, uint32_t(index))) return 10;
    return SoundTruncToInt(float(w));
}

bool VykEmitterSystem::GetEmitterFilename(uint64_t key, char* buffer, uint32_t size) {
    const Emitter e(key, 0);
    const char* bank = e.Bank_File().get();
    // The bank is a name in the audio folder: nothing that leaves it.
    if (!bank || !bank[0] || std::strchr(bank, '/') || std::strchr(bank, '\\') || std::strstr(bank, "..") || std::strchr(bank, ':'))
        return false;
    const int n = std::snprintf(buffer, size, "%s%s", kBankFolder, bank);
    return n > 0 && uint32_t(n) < size;
}

float VykEmitterSystem::ChooseTimeForNextRandomEmitter(uint64_t set) {
    const WorldPainter wp(set, 0);
    const float t = float(zt::math::Random() % 1000) / 1000.0f;
    const float lo = wp.Min_Time(), hi = wp.Max_Time();
    return lo + t * (hi - lo);
}

bool VykEmitterSystem::EmitterIsValid(uint64_t key) { return Exists(Emitter(key, 0)); }

int32_t VykEmitterSystem::GetNotifyValue(uint64_t key) { return Emitter(key, 0).Notify_Value(); }

bool VykEmitterSystem::VerifyReverbKey(uint64_t key) {
    const uint64_t reverb = Emitter(key, 0).Reverb().GetCollectionKey();
    return std::find(std::begin(verbHash), std::end(verbHash), reverb) != std::end(verbHash);
}

uint64_t VykEmitterSystem::GetKeyFromVolume(const tEmitterVolume& volume) {
    const uint64_t own = volume.Key();
    const Emitter e(own, 0);
    const uint32_t n = e.Num_variations();
    if (n == 0) return own;
    const uint32_t r = zt::math::Random() % (n + 1);
    Attrib::RefSpec ref;
    if (r > 0 && e.variations(ref, r - 1) && ref.GetCollectionKey() != 0) return ref.GetCollectionKey();
    return own;
}

bool VykEmitterSystem::IsStateAttached(const CSTATE_Base* state) { return state && state->bIsAttached; }

void VykEmitterSystem::DetachState(CSTATE_Base* state) {
    if (state && state->bIsAttached) state->Detach();
}

// ---- random emitters ----

void VykEmitterSystem::PlayEmitter(tEmitterStatus& status) {
    auto* info = new tEmitterInfo;  // the state deletes it
    if (!info) return;
    info->Init();
    const Emitter e(status.key, 0);
    info->mivoID = e.Mivo_ID();
    info->vol = float(zt::math::Random() % 750 + 250) / 1000.0f * float(e.Volume_Scale());
    info->azimuth = int32_t(zt::math::Random() & 0xFFFF);
    info->timeout = e.Time_Out();
    status.pState = Attach(eMM_EMITTER, info);
    mRandomPlays += status.pState != nullptr;
}

// ---- volumes ----

void VykEmitterSystem::PlayVolume(tEmitterVolumeStatus& status) {
    switch (GetVolumeType(status.key)) {
    case eVolumeType_MIVO: PlayEmitterVolume(status); break;
    case eVolumeType_Music: PlayMusicVolume(status); break;
    case eVolumeType_Ambiance: PlayAmbianceVolume(status); break;
    default: break;
    }
}

void VykEmitterSystem::UpdateVolume(tEmitterVolumeStatus& status) {
    switch (GetVolumeType(status.key)) {
    case eVolumeType_MIVO: UpdateEmitterVolume(status); break;
    case eVolumeType_Music: UpdateMusicVolume(status); break;
    case eVolumeType_Ambiance: UpdateAmbianceVolume(status); break;
    default: break;
    }
}

void VykEmitterSystem::PlayEmitterVolume(tEmitterVolumeStatus& status) {
    auto* info = new tEmitterInfo;  // the state deletes it
    if (!info) return;
    info->Init();
    const Emitter e(status.key, 0);
    info->mivoID = e.Mivo_ID();
    info->volState = eVolState_Volume;
    info->vol = ConvertDistanceToVolume(status.distance, e.Falloff_Type()) * float(e.Volume_Scale());
    info->azimState = eAzimState_Kestrin;
    info->expire = false;
    for (int i = 0; i < 3; ++i) info->position[i] = status.pVolume->pos[i];
    status.pState = Attach(eMM_EMITTER, info);
    mVolumePlays += status.pState != nullptr;
}

void VykEmitterSystem::UpdateEmitterVolume(tEmitterVolumeStatus& status) {
    auto* state = static_cast<CSTATE_Emitter*>(status.pState);
    if (!state || !state->mpEmitterInfo) return;
    const Emitter e(status.key, 0);
    state->mpEmitterInfo->vol = ConvertDistanceToVolume(status.distance, e.Falloff_Type()) * float(e.Volume_Scale());
}

void VykEmitterSystem::PlayAmbianceVolume(tEmitterVolumeStatus& status) {
    auto* info = new AmbianceInfo;  // the state deletes it
    if (!info) return;
    info->Reset();
    const Emitter e(status.key, 0);
    info->mivoId = e.Mivo_ID();
    info->proximity = ConvertDistanceToVolume(status.distance, e.Falloff_Type());
    info->volume = e.Volume_Scale();
    info->enclosed = e.Enclosed();
    info->reverbInfo.isOn = true;
    info->reverbInfo.time = FirstFloat(&Emitter::Reverb_Time, e);
    info->reverbInfo.spaceSize = FirstFloat(&Emitter::Reverb_Space_Size, e);
    info->reverbInfo.brightness = FirstFloat(&Emitter::Reverb_Brightness, e);
    info->reverbInfo.inVolume = FirstFloat(&Emitter::Reverb_In_Volume, e);
    info->reverbInfo.outVolume = FirstFloat(&Emitter::Reverb_Out_Volume, e);
    info->reverbInfluence = ConvertDistanceToVolume(status.distance, e.Reverb_Falloff_Type());
    status.pState = Attach(eMM_ENVIRONMENT, info);
    mVolumePlays += status.pState != nullptr;
}

void VykEmitterSystem::UpdateAmbianceVolume(tEmitterVolumeStatus& status) {
    auto* state = static_cast<CSTATE_Environment*>(status.pState);
    if (!state || !state->mpEnvironmentInfo || state->mpEnvironmentInfo->mType != eEnvironmentInfoType_Ambiance) return;
    auto* info = static_cast<AmbianceInfo*>(state->mpEnvironmentInfo);
    const Emitter e(status.key, 0);
    info->proximity = ConvertDistanceToVolume(status.distance, e.Falloff_Type());
    info->reverbInfluence = ConvertDistanceToVolume(status.distance, e.Reverb_Falloff_Type());
}

uint64_t VykEmitterSystem::DefaultMusicEmitterKey() { return Attrib::StringToKey("default_music"); }

float VykEmitterSystem::ClampMusicVolume(float a, float b, float c, float distance, int32_t falloffType) {
    float low = a, high = b;
    if (falloffType >= 0 && falloffType <= 4) low = c;
    else high = c;
    if (low > high) low = high;
    return std::clamp(ConvertDistanceToVolume(distance, falloffType), low, high);
}

void VykEmitterSystem::GetMusicVolumes(float distance, uint64_t key, float* dry, float* wet) {
    const Emitter e(key, 0), d(DefaultMusicEmitterKey(), 0);
    *dry = ClampMusicVolume(e.Dry_Bound_A(), e.Dry_Bound_B(), d.Dry_Bound_A(), distance, e.Dry_Falloff_Type());
    *wet = ClampMusicVolume(e.Wet_Bound_A(), e.Wet_Bound_B(), d.Wet_Bound_A(), distance, e.Wet_Falloff_Type());
}

void VykEmitterSystem::PlayMusicVolume(tEmitterVolumeStatus& status) {
    auto* info = new MusicInfo;  // the state deletes it
    if (!info) return;
    info->Reset();
    GetMusicVolumes(status.distance, status.key, &info->dryVolume, &info->wetVolume);
    status.pState = Attach(eMM_ENVIRONMENT, info);
    mVolumePlays += status.pState != nullptr;
}

void VykEmitterSystem::UpdateMusicVolume(tEmitterVolumeStatus& status) {
    auto* state = static_cast<CSTATE_Environment*>(status.pState);
    if (!state || !state->mpEnvironmentInfo || state->mpEnvironmentInfo->mType != eEnvironmentInfoType_Music) return;
    auto* info = static_cast<MusicInfo*>(state->mpEnvironmentInfo);
    GetMusicVolumes(status.distance, status.key, &info->dryVolume, &info->wetVolume);
}

}  // namespace Vyk::Audio
