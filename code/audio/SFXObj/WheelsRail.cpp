#include "code/audio/SFXObj/WheelsRail.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "audioassetmanager/AudioAssetManager.h"
#include "audiocore/AudioCore.h"
#include "audiocore/AudioUtils.h"
#include "audiocore/SoundInterfaces.h"
#include "audiocore/VoiceBuilder/VoicePatches.h"
#include "audiocore/ZtPatchManager.h"
#include "audiocore/ztaudiocontroller/System.h"
#include "TwMalloc/ICoreAllocator.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "phystypes/PhysicsStates.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "zt/audio/core/Param.h"
#include "zt/audio/core/PlugIn.h"
#include "zt/audio/core/PlugInRegistry.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/Voice.h"

namespace Vyk::Audio {

namespace core = zt::audio::core;

namespace {

SndBase* MakeWheels(int32_t) { return new SFXObj_Wheels(); }
SndBase* MakeRail(int32_t) { return new SFXObj_Rail(); }

const Attrib::Gen::aud_general* WheelsTuning() {
    const GlobalAttributeCollection* tuning = dizov::SingletonHolder<GlobalAttributeCollection>::Get();
    return tuning ? tuning->aud_general_wheels : nullptr;
}

template <class PatchT> bool BuildPatch(PatchT* patch) {
    ZtPatchManager* manager = AudioCore::GetPatchMan();
    if (!manager || !patch) return false;
    manager->InitializePatch(patch);
    if (manager->ConstructPatch(patch) && patch->GetVoice(0)->getZtVoice()) return true;
    patch->Shutdown();
    return false;
}

}  // namespace

const SndBase::TypeInfo SFXObj_Wheels::s_TypeInfo = {SoundTypeId::Make(2, eMM_PLAYER), "SFXObj_Wheels", &SndBase::s_TypeInfo, &MakeWheels};
const SndBase::TypeInfo SFXObj_Rail::s_TypeInfo = {SoundTypeId::Make(3, eMM_PLAYER), "SFXObj_Rail", &SndBase::s_TypeInfo, &MakeRail};

// ---- spin-down ----

SFXObj_Wheels::SFXObj_Wheels() {
    for (auto*& p : mpWheelsPatch) p = new (dizov::kMemCategory_Audio, "Patch", 0) VoiceBuilder::WheelsSpindown_Patch();
    const Attrib::Gen::aud_general* t = WheelsTuning();
    AudioAssetManager* assets = dizov::SingletonHolder<AudioAssetManager>::Get();
    dizov::FileLoader* loader = assets ? assets->mFileLoader : nullptr;
    if (t) {
        ptr32<const char> files[2], seeks[2];
        t->Wheels_File_0(files[0]), t->Wheels_File_1(files[1]), t->Seek_File_0(seeks[0]), t->Seek_File_1(seeks[1]);
        be<float> lengths[2] = {0.0f, 0.0f}, max = 0.0f;
        t->Wheels_Length_0(lengths[0]), t->Wheels_Length_1(lengths[1]), t->Wheels_Max_Speed(max);
        mMaxSpeed = max;
        for (int32_t i = 0; i < 2; ++i) {
            mSampleLength[i] = lengths[i];
            char path[96];
            if (assets && IsPlainSoundFileName(files[i].get())) {
                std::snprintf(path, sizeof path, kFolder, files[i].get());
                mpWheelsData[i] = assets->SyncLoad(path, kAssetGroup, i, eAssetType_Data, 0, 1);
            }
            if (loader && IsPlainSoundFileName(seeks[i].get())) {
                std::snprintf(path, sizeof path, kFolder, seeks[i].get());
                uint32_t size = 0;
                mpSeekTable[i] = static_cast<uint8_t*>(loader->SyncLoad(path, &size, 1, 16, AudioCore::GetAudioAllocator()));
                mSeekTableSize[i] = mpSeekTable[i] ? size : 0;
            }
        }
    }
    mWheelsSubmix = new (dizov::kMemCategory_Audio, "Patch", 0) VoiceBuilder::WheelsSubmix_Patch();
    mSubmixBuilt = BuildPatch(mWheelsSubmix);
}

SFXObj_Wheels::~SFXObj_Wheels() {
    Destroy();
    if (mWheelsSubmix) mWheelsSubmix->Release();
    mWheelsSubmix = nullptr;
    if (AudioAssetManager* assets = dizov::SingletonHolder<AudioAssetManager>::Get())
        for (int32_t i = 0; i < 2; ++i)
            if (mpWheelsData[i]) assets->UnLoad(kAssetGroup, i);
    for (int32_t i = 0; i < 2; ++i) {
        if (mpSeekTable[i]) {
            Qe::Allocator::ICoreAllocator* a = AudioCore::GetAudioAllocator();
            (a ? a : Qe::Allocator::ICoreAllocator::GetDefaultAllocator())->Free(mpSeekTable[i], 0);
        }
        mpSeekTable[i] = nullptr;
    }
    for (auto*& p : mpWheelsPatch) {
        if (p) p->Release();
        p = nullptr;
    }
}

void SFXObj_Wheels::InitSFX() {
    SFXObj_SkaterBase::InitSFX();
    mbPlayData1 = 1;
}

void SFXObj_Wheels::Destroy() {
    for (int32_t t = 0; t < eWheelsType_Max; ++t) FreeWheelVoice(eWheelsType(t));
    mbPlayingAirWheels = mbPlayingManualWheels = 0;
}

float SFXObj_Wheels::StartPosition(float length) const {
    const float f = SpeedFraction(BoardSpeed(), mMaxSpeed);
    return length * (1.0f - f);
}

void SFXObj_Wheels::StartWheelsSound(eWheelsType type) {
    const int32_t recording = mbPlayData1 ? 0 : 1;
    mbPlayData1 = mbPlayData1 ? 0 : 1;
    StartWheelVoice(type, recording, StartPosition(mSampleLength[recording]));
}

void SFXObj_Wheels::StartWheelVoice(eWheelsType type, int32_t recording, float start) {
    if (mVoiceBuilt[type]) return;
    mLastRecording[type] = recording;
    NoteSkaterSound(type == eWheelsType_InAir ? "spin-down in the air" : "spin-down in a manual", recording, SoundTruncToInt(1000.0f * start));
    VoiceBuilder::WheelsSpindown_Patch* patch = mpWheelsPatch[type];
    if (!mpWheelsData[recording] || !BuildPatch(patch)) return;
    mVoiceBuilt[type] = true;
    core::System* engine = core::System::spInstance;
    core::PlugIn* player = patch->GetVoice(0)->GetSndPlayer1Plugin();
    if (engine && player) {
        engine->Lock();
        core::Param p[10];
        if (core::PlugInRegistry* registry = engine->GetPlugInRegistry())
            if (core::PlugInDescRunTime* handle = registry->GetPlugInHandle(uint32_t('S') << 24 | uint32_t('n') << 16 | uint32_t('P') << 8 | '1'))
                core::InitEventParams(engine, handle, 5, p);
        p[0].SetDouble(0.0);
        p[1].SetDouble(0.0);
        p[2].SetDouble(double(start));
        p[3].SetPString(nullptr);
        p[4].SetPointer(mpWheelsData[recording]);
        p[5].SetPointer(mpSeekTable[recording]);
        p[6].SetGuid(mSeekTableSize[recording]);
        p[7].SetGuid(0);
        p[8].SetFloat(1.0f);
        player->Event1(5, p);
        engine->Unlock();
    }
    UpdateWheelsVoice(type, 0.0f, 1.0f);
}

void SFXObj_Wheels::UpdateWheelsSound(eWheelsType type) {
    if (!mVoiceBuilt[type]) return;
    core::Voice* voice = mpWheelsPatch[type]->GetVoice(0)->getZtVoice();
    if (!voice || voice->mState == 2) {
        FreeWheelVoice(type);
        return;
    }
    const float gain = float(GetVolumeFromMixer(mpPhysicsCtrl->mbIsManual ? 5 : 1)) / 32767.0f;
    UpdateWheelsVoice(type, gain, float(GetPitchFromMixer(2)) / 4096.0f);
}

void SFXObj_Wheels::UpdateWheelsVoice(eWheelsType type, float gain, float pitch) {
    if (!mVoiceBuilt[type]) return;
    VoiceBuilder::WheelsSpindown_Patch* patch = mpWheelsPatch[type];
    SetPatchFloat(patch, &patch->Gain_E16163F5_Handle, gain);
    SetPatchFloat(patch, &patch->Pitch_D6C731AA_Handle, pitch);
    patch->Update();
}

void SFXObj_Wheels::FreeWheelVoice(eWheelsType type) {
    if (mVoiceBuilt[type] && mpWheelsPatch[type]) mpWheelsPatch[type]->Shutdown();
    mVoiceBuilt[type] = false;
}

void SFXObj_Wheels::ProcessWheels(eWheelsType type, bool active, uint8_t& playing) {
    if (playing && active) UpdateWheelsSound(type);
    else if (playing && !active) FreeWheelVoice(type), playing = 0;
    else if (!playing && active) StartWheelsSound(type), playing = 1;
}

void SFXObj_Wheels::UpdateSubmix() {
    if (!mSubmixBuilt || !(mVoiceBuilt[0] || mVoiceBuilt[1])) return;
    SetPatchFloat(mWheelsSubmix, &mWheelsSubmix->Pan_angle_548018E5_Handle, 360.0f * float(GetAzimuthFromMixer(0)) / 65535.0f);
    mWheelsSubmix->Update();
}

void SFXObj_Wheels::ProcessUpdate() {
    if (!mpPlayerState || !mpPhysicsCtrl) return;
    ProcessWheels(eWheelsType_InAir, mpPhysicsCtrl->mInAir != 0, mbPlayingAirWheels);
    ProcessWheels(eWheelsType_InManual, mpPhysicsCtrl->mbIsManual != 0, mbPlayingManualWheels);
    UpdateSubmix();
}

// ---- grinds ----

void SFXObj_Rail::Destroy() {
    delete mpRailSound;
    mpRailSound = nullptr;
}

int32_t SFXObj_Rail::CalcPartsFromType(int32_t type) {
    return type == Physics::GRIND_TYPE_BOARDSLIDE || type == Physics::GRIND_TYPE_TIPSLIDE || type == Physics::GRIND_TYPE_BACKSLASH ? 0 : 2;
}

float SFXObj_Rail::RailArray(const char* name, int32_t surface, int32_t parts) {
    const Attrib::Gen::aud_rails rails(Attrib::StringToKey("default"), 0);
    char key[32];
    std::snprintf(key, sizeof key, "%s0", name);
    const uint32_t n0 = std::strcmp(name, "RailVol") == 0         ? rails.Num_RailVol0()
                        : std::strcmp(name, "SweetenerVol") == 0 ? rails.Num_SweetenerVol0()
                        : std::strcmp(name, "EnterVol") == 0     ? rails.Num_EnterVol0()
                                                                 : rails.Num_ExitVol0();
    // Past the digit-0 array's length: its last entry; an empty array has no entry (reads 0).
    if (n0 == 0) return 0.0f;
    const uint32_t i = surface < 0 ? 0 : uint32_t(surface) >= n0 ? n0 - 1 : uint32_t(surface);
    be<float> v = 0.0f;
    auto pick = [&](bool (Attrib::Gen::aud_rails::*a0)(be<float>&, uint32_t) const, bool (Attrib::Gen::aud_rails::*a1)(be<float>&, uint32_t) const,
                    bool (Attrib::Gen::aud_rails::*a2)(be<float>&, uint32_t) const) {
        (rails.*(parts == 0 ? a0 : parts == 1 ? a1 : a2))(v, i);
    };
    using R = Attrib::Gen::aud_rails;
    if (std::strcmp(name, "RailVol") == 0) pick(&R::RailVol0, &R::RailVol1, &R::RailVol2);
    else if (std::strcmp(name, "SweetenerVol") == 0) pick(&R::SweetenerVol0, &R::SweetenerVol1, &R::SweetenerVol2);
    else if (std::strcmp(name, "EnterVol") == 0) pick(&R::EnterVol0, &R::EnterVol1, &R::EnterVol2);
    else pick(&R::ExitVol0, &R::ExitVol1, &R::ExitVol2);
    return v;
}

float SFXObj_Rail::GetRailVolumeMultiplier(int32_t surface, int32_t parts) {
    return parts >= 0 && parts <= 2 ? RailArray("RailVol", surface, parts) : 1.0f;
}

int32_t SFXObj_Rail::GetLevel(const char* prefix, int32_t surface, int32_t parts) {
    if (parts < 0 || parts > 2) return 32767;
    return Utils::IntClamp(SoundTruncToInt(32767.0f * RailArray(prefix, surface, parts)), 0, 32767);
}

void SFXObj_Rail::GetGrindParams(int32_t* speed, int32_t* parts, int32_t* surface) const {
    const Attrib::Gen::aud_rails rails(Attrib::StringToKey("default"), 0);
    be<float> max = 0.0f;
    rails.Grind_Max_Speed(max, 0);
    *speed = SoundTruncToInt(10000.0f * Utils::SafeFraction(3.6f * (BoardSpeed() - 0.5f), max));
    const int32_t m = mpPhysicsCtrl->mGrindMaterial;
    *surface = m == kMaterialNone || m < 0 || m > kMaterialNone ? 4 : SfxMap(m, kSfxGrindSurface);
    *parts = CalcPartsFromType(mpPhysicsCtrl->mGrindType);
}

void SFXObj_Rail::UpdateParams(float) {
    if (!mpPlayerState || !mpPhysicsCtrl) return;
    const SFXCTL_PlayerPhysics* p = mpPhysicsCtrl;
    SetDMIX_Input(0, p->mbIsRailGrind ? 32767 : 0);
    SetDMIX_Input(1, p->mbWasRailGrind && !p->mbIsRailGrind ? 32767 : 0);
    if (mpRailSound && !p->mbIsRailGrind) Destroy();
    if (mpRailSound || !p->mbIsRailGrind) return;
    int32_t speed = 0, parts = 0, surface = 0;
    GetGrindParams(&speed, &parts, &surface);
    NoteSkaterSound("Class_grind", surface, parts);
    if (surface == 14) return;  // a silent grind surface
    mpRailSound = new Dulk::Class_grind(0, 32767, 0, 0, 0, 25000, 0, speed, 1024, surface, parts, GetLevel("SweetenerVol", surface, parts),
                                        GetLevel("EnterVol", surface, parts), GetLevel("ExitVol", surface, parts));
}

void SFXObj_Rail::ProcessUpdate() {
    if (!mpPlayerState || !mpPhysicsCtrl || !mpRailSound || !mpPhysicsCtrl->mbIsRailGrind) return;
    int32_t speed = 0, parts = 0, surface = 0;
    GetGrindParams(&speed, &parts, &surface);
    Dulk::Class_grind* g = mpRailSound;
    g->SetSpeed(speed);
    g->SetVolume(32767);
    g->SetDry(SoundTruncToInt(float(GetVolumeFromMixer(1)) * GetRailVolumeMultiplier(surface, parts)));
    g->SetWet(GetVolumeFromMixer(5));
    g->SetLowPass(GetDMixOutput(3, Kestrin::DMX_PRESET_LOWPASS));
    g->SetHighPass(GetDMixOutput(4, Kestrin::DMX_PRESET_LOWPASS));
    g->SetAzimuth(GetAzimuthFromMixer(0));
    g->SetPitch(GetPitchFromMixer(2));
    g->SetParts(parts);
    if (g->mpClass) Dulk::Class::SetMemberData(g->mpClass, g->Data());
}

}  // namespace Vyk::Audio
