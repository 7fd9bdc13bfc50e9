#include "audiocore/VykSamplePlayerFactory.h"

#include <new>

#include "audiocore/AudioCore.h"
#include "audiocore/VoiceBuilder/VoicePatches.h"
#include "audiocore/ZtPatchManager.h"
#include "audiocore/ztaudiocontroller/System.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "rod9/Mivo.h"
#include "zt/audio/core/Param.h"
#include "zt/audio/core/PlugIn.h"
#include "zt/audio/core/PlugInRegistry.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/Voice.h"
#include "zt/audio/core/plugins/PanPlugIns.h"
#include "zt/audio/core/plugins/SndPlayer1.h"

namespace Vyk::Audio {

namespace core = zt::audio::core;
namespace vb = VoiceBuilder;

VykSamplePlayerFactory gVykSamplePlayerFactory;

namespace {

constexpr float kK = 1.0f / 32767.0f;

constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint8_t(d);
}

// The player plug-ins' registry handles, looked up by id once per engine.
core::PlugInDescRunTime* gSndPlayer1Handle = nullptr;
core::PlugInDescRunTime* gHwPlayerHandle = nullptr;
uint32_t gClassesReported = 0;  // one log line for the first player of each class

core::PlugInDescRunTime* PlayerHandle(core::System* engine, core::PlugInDescRunTime*& cached, uint32_t id) {
    if (!cached && engine && engine->GetPlugInRegistry()) cached = engine->GetPlugInRegistry()->GetPlugInHandle(id);
    return cached;
}

// Azimuth steps (65536 to a turn) as the panners' degrees.
float Degrees(int64_t azimuth) { return float(double(azimuth) * 360.0 / 65536.0); }

void Set(core::PlugIn* plugIn, int32_t attribute, float value) {
    if (plugIn) plugIn->SetAttribute(attribute, value);
}

// The patch created, initialised and constructed by the patch manager; null (and nothing left)
// when it cannot be made or gives no voice.
template <class PatchT, class Before>
PatchT* MakePatch(Before before) {
    ZtPatchManager* manager = AudioCore::GetPatchMan();
    if (!manager) return nullptr;
    auto* patch = new (dizov::kMemCategory_Audio, "Patch", 0) PatchT();
    if (!patch) return nullptr;
    manager->InitializePatch(patch);
    if (patch->getZtPatch()) before(patch);
    if (!manager->ConstructPatch(patch) || !patch->GetVoice(0)->getZtVoice()) {
        patch->Release();
        return nullptr;
    }
    return patch;
}
template <class PatchT>
PatchT* MakePatch() {
    return MakePatch<PatchT>([](PatchT*) {});
}

// A software player on its patch's voice: the sample player and resampler every player patch
// has, then the class's own plug-ins, and the sends at the levels the members hold.
template <class PatchT, class Wire>
void Build(SwSamplePlayer* player, Wire wire) {
    PatchT* patch = MakePatch<PatchT>();
    if (!patch) return;
    auto* voice = patch->GetVoice(0);
    player->mpPatch = patch, player->mpVoice = voice->getZtVoice();
    player->mpSndPlayer = voice->GetSndPlayer1Plugin(), player->mpResample = voice->GetResamplePlugin();
    wire(voice);
    player->StartSends();
}

template <class Player>
Rod9::IMivoSamplePlayer* Make(core::System* engine, ePlayerType type, double length, float priority, const int32_t* azimuth,
                              const void* sample, const char* text, int32_t offset) {
    void* memory = engine->Alloc(sizeof(Player), "Mivo Player", 16, nullptr, 1);
    if (!memory) return nullptr;
    auto* player = new (memory) Player();
    if (!player->IsBuilt()) {
        player->Release();
        return nullptr;
    }
    player->Initialize(type, length, priority, azimuth);
    player->Play(sample, text, offset, engine);
    const uint32_t bit = 1u << uint32_t(player->GetPlayerClass());
    if (!(gClassesReported & bit)) {
        gClassesReported |= bit;
        OSReport("SamplePlayers: first %s player (class %d, type %d)\n", PlayerPatchName(player->GetPlayerClass()),
                 int(player->GetPlayerClass()), int(type));
    }
    return player;
}

}  // namespace

const char* PlayerPatchName(ePlayerClass playerClass) {
    static const char* const kNames[] = {"HwMivoPlayer", "MivoPlayer1_Pan", "MivoPlayer1_Low_Pan", "MivoPlayer1_DrySend",
                                         "MivoPlayer2",  "MivoPlayer4",     "MivoPlayer4_Pan"};
    return playerClass >= 0 && playerClass <= ePlayerClass_Sw_4Ch_Pan ? kNames[playerClass] : nullptr;
}

// --- VykSamplePlayer -----------------------------------------------------------------------------

void VykSamplePlayer::Release() {
    core::System* engine = core::System::spInstance;
    if (mpPatch) mpPatch->Release();
    mpPatch = nullptr;
    mpVoice = nullptr;
    this->~VykSamplePlayer();
    if (engine) engine->Free(this);
}

void VykSamplePlayer::Initialize(ePlayerType type, double sampleLength, float priority, const int32_t*) {
    mType = type;
    mSampleLength = sampleLength;
    auto* patch = static_cast<vb::PatchInterface*>(mpPatch);
    if (!patch || !patch->getZtPatch()) return;
    // The first parameter of every player patch is its "Priority".
    const vb::BoundParameter* parameters = nullptr;
    for (uint32_t i = 0; i < vb::kNumVoicePatchClasses; ++i)
        if (vb::GetVoicePatchClasses()[i].registry() == patch->getRegistry()) parameters = vb::GetVoicePatchClasses()[i].parameters();
    if (parameters && parameters[0].handle) patch->getZtPatch()->SetFloat(parameters[0].handle(patch), priority);
    mpPatch->Update();
}

void VykSamplePlayer::Outputs(int32_t count, int32_t* out, core::PlugIn* player, int32_t requestAttribute) const {
    if (!out || count <= 0) return;
    for (int32_t i = 0; i < count; ++i) out[i] = 0;
    if (!mpVoice || !player || mpVoice->mState == 2) return;
    out[0] = 1;
    if (count < 3) return;
    float current = 0.0f;
    player->GetAttribute(requestAttribute, &current);
    if (current < mRequestHandle) {  // this player's sample has not started yet
        out[2] = 0;
        out[1] = int32_t(1000.0 * mSampleLength);
        return;
    }
    double position = 0.0, unused = 0.0;
    player->GetAttribute(requestAttribute + 1, &position);
    player->GetAttribute(requestAttribute + 2, &unused);
    out[2] = int32_t(1000.0 * position);
    out[1] = int32_t(1000.0 * (mSampleLength - position));
}

// --- SwSamplePlayer ------------------------------------------------------------------------------

void SwSamplePlayer::Release() {
    if (mpSndPlayer) mpSndPlayer->Event1(1, nullptr);  // stop
    VykSamplePlayer::Release();
}

void SwSamplePlayer::StartSends() { SendLevels(); }

void SwSamplePlayer::SendLevels() {
    Set(mpSendDry, 0, mVol * mDryLevel);
    Set(mpSendWet, 0, mVol * mWetLevel);
}

void SwSamplePlayer::Pause() {
    Set(mpSendDry, 0, 0.0f);
    Set(mpSendWet, 0, 0.0f);
    Set(mpResample, 0, 0.0f);
    mPauseState = PAUSESTATE_PAUSED;
}

void SwSamplePlayer::Unpause() {
    SendLevels();
    Set(mpResample, 0, mPitch);
    mPauseState = PAUSESTATE_UNPAUSED;
}

void SwSamplePlayer::SetInput(Rod9::InputSelector selector, int32_t value) {
    switch (selector) {
    case Rod9::PLAYER_INPUT_PITCHMULT:
        mPitch = float(value) / 4096.0f;
        Set(mpResample, 0, mPitch);
        break;
    case Rod9::PLAYER_INPUT_VOL:
        mVol = float(value) * kK;
        SendLevels();
        break;
    case Rod9::PLAYER_INPUT_FXWET0:
        mWetLevel = float(value) * kK;
        Set(mpSendWet, 0, mVol * mWetLevel);
        break;
    case Rod9::PLAYER_INPUT_LOWPASS: Set(mpLowPass, 0, float(value)); break;
    case Rod9::PLAYER_INPUT_HIGHPASS: Set(mpHighPass, 0, float(value)); break;
    case Rod9::PLAYER_INPUT_DRYLEVEL:
        mDryLevel = float(value) * kK;
        Set(mpSendDry, 0, mVol * mDryLevel);
        break;
    default: break;  // time, azimuth, elevation and the designer's own inputs
    }
}

void SwSamplePlayer::GetOutputs(int32_t count, int32_t* out) { Outputs(count, out, mpSndPlayer, 0); }

void SwSamplePlayer::Play(const void* sample, const char* text, int32_t offset, core::System* engine) {
    if (!mpSndPlayer) return;
    // Play with seek. Our engine's event carries the seek table's size after the table, so the
    // pool id, expel mode and the returned request id sit one slot later than the table's
    // position alone would put them.
    core::Param params[kPlayParams];
    if (core::PlugInDescRunTime* handle = PlayerHandle(engine, gSndPlayer1Handle, FourCC('S', 'n', 'P', '1')))
        core::InitEventParams(engine, handle, 5, params);
    FillPlayRequest(params, sample, text, offset);
    mpSndPlayer->Event1(5, params);
    mRequestHandle = params[kPlayRequestOut].GetFloat();
}

void SwSamplePlayer::FillPlayRequest(core::Param (&params)[kPlayParams], const void* sample, const char* text, int32_t offset) {
    params[0].SetDouble(0.0);
    params[1].SetDouble(offset < 0 ? 0.0 : double(offset));
    params[3].SetPString(text);
    params[4].SetPointer(sample);
    params[7].SetGuid(FourCC('M', 'I', 'V', 'O'));
    params[8].SetFloat(1.0f);
}

// --- one-channel players -------------------------------------------------------------------------

void VykSamplePlayer1::Initialize(ePlayerType type, double sampleLength, float priority, const int32_t* azimuth) {
    VykSamplePlayer::Initialize(type, sampleLength, priority, azimuth);
    if (mpPan && azimuth) Set(mpPan, core::Pan2D1::kAngle, Degrees(*azimuth));
}

void VykSamplePlayer1::SetAzimuth(int32_t azimuth, const int32_t* offset) {
    if (!mpPan) return;
    const int64_t turned = int64_t(azimuth) + (offset ? int64_t(*offset) : 0);
    Set(mpPan, core::Pan2D1::kAngle, Degrees(((turned % 65536) + 65536) % 65536));
}

VykSamplePlayer1Pan::VykSamplePlayer1Pan() {
    Build<vb::MivoPlayer1_Pan_Patch>(this, [this](vb::MivoPlayer1_PanVoiceWrapper* voice) {
        mpSendWet = voice->GetSendPlugin00(), mpSendDry = voice->GetSendPlugin01(), mpPan = voice->GetPan2D1Plugin();
    });
}

VykSamplePlayer1PanLow::VykSamplePlayer1PanLow() {
    Build<vb::MivoPlayer1_Low_Pan_Patch>(this, [this](vb::MivoPlayer1_Low_PanVoiceWrapper* voice) {
        mpLowPass = voice->GetLowPassIir2Plugin();
        mpSendDry = voice->GetSendPlugin00(), mpSendWet = voice->GetSendPlugin01(), mpPan = voice->GetPan2D1Plugin();
    });
}

VykSamplePlayer1DrySend::VykSamplePlayer1DrySend() {
    Build<vb::MivoPlayer1_DrySend_Patch>(this, [this](vb::MivoPlayer1_DrySendVoiceWrapper* voice) {
        mpSendDry = voice->GetSendPlugin(), mpPan = voice->GetPan2D1Plugin();
    });
}

// --- two- and four-channel players ---------------------------------------------------------------

VykSamplePlayer2::VykSamplePlayer2() {
    Build<vb::MivoPlayer2_Patch>(this, [this](vb::MivoPlayer2VoiceWrapper* voice) {
        mpSendDry = voice->GetSendPlugin(), mpPan = voice->GetPan2D1Plugin();
    });
}

VykSamplePlayer4NoPan::VykSamplePlayer4NoPan() {
    Build<vb::MivoPlayer4_Patch>(this, [this](vb::MivoPlayer4VoiceWrapper* voice) { mpSendDry = voice->GetSendPlugin(); });
}

VykSamplePlayer4Pan::VykSamplePlayer4Pan() {
    Build<vb::MivoPlayer4_Pan_Patch>(this, [this](vb::MivoPlayer4_PanVoiceWrapper* voice) {
        mpSendDry = voice->GetSendPlugin(), mpPan = voice->GetPan2D1Plugin();
    });
}

// --- HwSamplePlayer ------------------------------------------------------------------------------

HwSamplePlayer::HwSamplePlayer() {
    auto* patch = MakePatch<vb::HwMivoPlayer_Patch>([](vb::HwMivoPlayer_Patch* p) {
        p->Set_HwMivoPlayer_HwPan2D_Front_angle(core::HwPan2D::mDefaultConstructorFrontAngle);
        p->Set_HwMivoPlayer_HwPan2D_Rear_angle(core::HwPan2D::mDefaultConstructorRearAngle);
        p->Set_HwMivoPlayer_HwPan2D_Normalization_mode(0.0f);
    });
    if (!patch) return;
    vb::HwMivoPlayerVoiceWrapper* voice = patch->GetVoice(0);
    mpPatch = patch, mpVoice = voice->getZtVoice();
    mpHwPlayer = voice->GetHwPlayerPlugin(), mpPan2D = voice->GetHwPan2DPlugin();
}

void HwSamplePlayer::Release() {
    if (mpHwPlayer) mpHwPlayer->Event1(1, nullptr);  // stop
    VykSamplePlayer::Release();
}

void HwSamplePlayer::Initialize(ePlayerType type, double sampleLength, float priority, const int32_t* azimuth) {
    VykSamplePlayer::Initialize(type, sampleLength, priority, azimuth);
    if (azimuth) Set(mpPan2D, core::HwPan2D::kAngle, Degrees(*azimuth));
}

void HwSamplePlayer::Pause() {
    Set(mpHwPlayer, 0, 1.0f);
    mPauseState = PAUSESTATE_PAUSED;
}

void HwSamplePlayer::Unpause() {
    Set(mpHwPlayer, 0, 0.0f);
    mPauseState = PAUSESTATE_UNPAUSED;
}

void HwSamplePlayer::SetInput(Rod9::InputSelector selector, int32_t value) {
    switch (selector) {
    case Rod9::PLAYER_INPUT_PITCHMULT: Set(mpHwPlayer, 1, float(value) / 4096.0f); break;
    case Rod9::PLAYER_INPUT_VOL: Set(mpHwPlayer, 2, float(value) * 0.8f / 32767.0f); break;
    case Rod9::PLAYER_INPUT_FXWET0: Set(mpHwPlayer, 4, float(value) * kK); break;
    // One filter: whichever of low- and high-pass came last sets its mode and cut-off.
    case Rod9::PLAYER_INPUT_LOWPASS:
        Set(mpHwPlayer, 12, 1.0f);
        Set(mpHwPlayer, 13, float(value));
        break;
    case Rod9::PLAYER_INPUT_HIGHPASS:
        Set(mpHwPlayer, 12, 2.0f);
        Set(mpHwPlayer, 13, float(value));
        break;
    case Rod9::PLAYER_INPUT_DRYLEVEL: Set(mpHwPlayer, 3, float(value) * kK); break;
    default: break;
    }
}

void HwSamplePlayer::SetAzimuth(int32_t azimuth, const int32_t*) { Set(mpPan2D, core::HwPan2D::kAngle, Degrees(azimuth)); }

void HwSamplePlayer::GetOutputs(int32_t count, int32_t* out) { Outputs(count, out, mpHwPlayer, 15); }

void HwSamplePlayer::Play(const void* sample, const char*, int32_t, core::System* engine) {
    if (!mpHwPlayer) return;
    core::Param params[3];
    if (core::PlugInDescRunTime* handle = PlayerHandle(engine, gHwPlayerHandle, FourCC('H', 'P', 'l', '0')))
        core::InitEventParams(engine, handle, 0, params);
    params[0].SetPointer(sample);
    params[1].SetFloat(1.0f);
    mpHwPlayer->Event1(0, params);
    mRequestHandle = params[2].GetFloat();
}

// --- the factory ---------------------------------------------------------------------------------

int32_t VykSamplePlayerFactory::SafeGetType(const Rod9::MivoPlayerInputAccessor& inputs) {
    for (uint32_t i = inputs.mNumInputs; i-- > 0;)
        if (inputs.GetType(i) == Rod9::PLAYER_INPUT_USER_FIRST) return inputs.GetValue(i);
    return 0;
}

bool VykSamplePlayerFactory::ChoosePlayerClass(uint8_t codec, uint8_t channels, int32_t type, ePlayerClass* out) {
    if (codec == core::SNDPLAYER_CODEC_GCADPCM) return *out = ePlayerClass_Hw, true;
    switch (channels) {
    case 1:
        *out = type == ePlayerType_Crowds       ? ePlayerClass_Sw_1Ch_Dry_Send
               : type == ePlayerType_Amb_Random ? ePlayerClass_Sw_1Ch_Pan_Low
                                                : ePlayerClass_Sw_1Ch_Pan;
        return true;
    case 2: return *out = ePlayerClass_Sw_2Ch, true;
    case 4: return *out = type == ePlayerType_Amb_Main ? ePlayerClass_Sw_4Ch : ePlayerClass_Sw_4Ch_Pan, true;
    default: return false;
    }
}

Rod9::IMivoSamplePlayer* VykSamplePlayerFactory::CreateInstance(const void* sample, uint8_t priority, const int32_t* azimuth,
                                                                const char* text, int32_t offset,
                                                                const Rod9::MivoPlayerInputAccessor& inputs) {
    core::System* engine = core::System::spInstance;
    if (!engine || !sample) return nullptr;
    engine->Lock();
    if (!Rod9::Mivo::GetDrySubMix()) Rod9::Mivo::SetDrySubMix(engine->GetMasteringSubMix());
    engine->Unlock();
    core::FileInfo info{};
    core::SndPlayer1::GetFileInfo(sample, &info);
    const int32_t type = SafeGetType(inputs);
    const double length = info.sampleRate > 0 ? double(info.numSamples) / double(info.sampleRate) : 0.0;
    const float level = 0.01f * float(priority);
    const auto t = ePlayerType(type);
    ePlayerClass chosen;
    if (!ChoosePlayerClass(uint8_t(info.codec), info.numChannels, type, &chosen)) return nullptr;
    switch (chosen) {
    case ePlayerClass_Hw: return Make<HwSamplePlayer>(engine, t, length, level, azimuth, sample, text, offset);
    case ePlayerClass_Sw_1Ch_Pan: return Make<VykSamplePlayer1Pan>(engine, t, length, level, azimuth, sample, text, offset);
    case ePlayerClass_Sw_1Ch_Pan_Low: return Make<VykSamplePlayer1PanLow>(engine, t, length, level, azimuth, sample, text, offset);
    case ePlayerClass_Sw_1Ch_Dry_Send: return Make<VykSamplePlayer1DrySend>(engine, t, length, level, azimuth, sample, text, offset);
    case ePlayerClass_Sw_2Ch: return Make<VykSamplePlayer2>(engine, t, length, level, azimuth, sample, text, offset);
    case ePlayerClass_Sw_4Ch: return Make<VykSamplePlayer4NoPan>(engine, t, length, level, azimuth, sample, text, offset);
    case ePlayerClass_Sw_4Ch_Pan: return Make<VykSamplePlayer4Pan>(engine, t, length, level, azimuth, sample, text, offset);
    }
    return nullptr;
}

void VykSamplePlayerFactory::Release() {
    gSndPlayer1Handle = nullptr;
    gHwPlayerHandle = nullptr;
}

}  // namespace Vyk::Audio
