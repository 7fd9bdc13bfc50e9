// The player component, the current sample-player factory and the standard players: one engine
// voice per player, a software chain into the dry sub-mix or a hardware voice for GC ADPCM.

#include <new>

#include "MivoState.h"
#include "rod9/Mivo.h"
#include "zt/audio/core/Decoder.h"
#include "zt/audio/core/PlugInRegistry.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/Voice.h"
#include "zt/audio/core/decoders/XasDecoders.h"
#include "zt/audio/core/plugins/ChannelRatePlugIns.h"
#include "zt/audio/core/plugins/GainPlugIns.h"
#include "zt/audio/core/plugins/HwPlayer.h"
#include "zt/audio/core/plugins/Iir2PlugIns.h"
#include "zt/audio/core/plugins/PanPlugIns.h"
#include "zt/audio/core/plugins/RoutingPlugIns.h"
#include "zt/audio/core/plugins/SndPlayer1.h"
#include "ztcore/ConsoleAddress.h"

namespace Rod9 {

using namespace state;
namespace core = zt::audio::core;

int32_t gLegacyAzimuths[36];

void FillLegacyAzimuths() {
    static const uint8_t gAzimuthSpacingsLut[36] = {0,   1, 1,  1,   1,  1, 224, 32, 1,  1,   1,  1, 1, 1, 1,  1, 1, 1,
                                                    224, 32, 160, 96, 1,  1, 1,   1,  1, 1,   1,  1, 224, 0, 32, 160, 96, 0};
    for (int i = 0; i < 36; ++i) gLegacyAzimuths[i] = int32_t(gAzimuthSpacingsLut[i]) * 256;
}

namespace {

IMivoSamplePlayerFactory* gMivoSamplePlayerFactory = nullptr;
core::PlugIn* gpMasteringSubMix = nullptr;
IMivoSamplePlayer* gPlayers[kMaxPlayers] = {};

bool gMivoPlugInsRegistered = false;
core::PlugInDescRunTime *gGainHandle, *gHighPassIir2Handle, *gLowPassIir2Handle, *gPan2DHandle, *gSendHandle,
    *gSndPlayer1Handle, *gRechannelHandle, *gResampleHandle, *gHwPlayerHandle, *gHwPan2DHandle;

constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint8_t(d);
}

void ZeroTimeOutputs(uint8_t* s) {
    if (!s[15]) return;
    const uint32_t at = MivoDef::kPlayerFixedSize + 12 * uint32_t(s[14]);
    PutS(s, at, 0), PutS(s, at + 4, 0);
}

void SendInput(IMivoSamplePlayer* player, int32_t selector, int32_t value) {
    switch (selector) {
    case PLAYER_INPUT_PITCHMULT: case PLAYER_INPUT_LOWPASS: case PLAYER_INPUT_HIGHPASS:
        player->SetInput(InputSelector(selector), SNDI_clipint32(value, 0, 65535));
        break;
    case PLAYER_INPUT_VOL: case PLAYER_INPUT_FXWET0: case PLAYER_INPUT_DRYLEVEL:
        player->SetInput(InputSelector(selector), SNDI_clipint32(value, 0, 32767));
        break;
    case PLAYER_INPUT_AZIMUTH: player->SetAzimuth(value, gLegacyAzimuths); break;
    default:
        if (selector >= 0 && selector <= PLAYER_INPUT_USER_LAST) player->SetInput(InputSelector(selector), value);
        break;
    }
}

void Start(uint8_t* s) {
    auto* p = reinterpret_cast<MivoDef::PlayerState*>(s);
    MivoDef::SampleGroup* group = p->psamplegroup.get();
    const int32_t n = group->numentries;
    const MivoDef::Snd10SampleEntry& e = group->entries[SNDI_clipint32(p->sampleselect, 0, n - 1)];
    const int32_t sampleNum = e.sampleNum;
    if (sampleNum < 0 || !gMivoSamplePlayerFactory) return ZeroTimeOutputs(s);
    MivoDef::ModuleBank* bank = p->pModuleBank.get();
    const void* sample = nullptr;
    GetSampleInfoFromBank(static_cast<const MivoDef::Snd10SampleBankHeader*>(bank->pSnd10SampleBankHeader.get()), sampleNum,
                          &sample);
    // Six bytes from the entry's azimuths on: the sixth is the stream offset's top byte.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&e);
    int32_t azimuths[6];
    for (int i = 0; i < 6; ++i) azimuths[i] = int32_t(bytes[3 + i]) * 256;
    const uint32_t inputs = p->numinputs;
    const MivoPlayerInputAccessor accessor(inputs, p->inputs);
    IMivoSamplePlayer* player =
        gMivoSamplePlayerFactory->CreateInstance(sample, e.priority, azimuths, bank->streamfilepath.get(),
                                                 int32_t(uint32_t(bank->streamfileoffset) + uint32_t(e.streamFileOffset)), accessor);
    if (!player) return ZeroTimeOutputs(s);
    const uint32_t slot = AddPlayer(player);
    if (!slot) {
        player->Release();
        return ZeroTimeOutputs(s);
    }
    p->pSamplePlayer = slot;
    for (uint32_t i = 0; i < inputs; ++i) {
        SendInput(player, p->inputs[i].type, p->inputs[i].value);
        p->inputs[i].prevvalue = int32_t(p->inputs[i].value);
    }
}

void Stop(uint8_t* s) {
    auto* p = reinterpret_cast<MivoDef::PlayerState*>(s);
    if (IMivoSamplePlayer* player = PlayerOfSlot(p->pSamplePlayer)) player->Release();
    RemovePlayer(p->pSamplePlayer);
    p->pSamplePlayer = 0;
    ZeroTimeOutputs(s);
}

}  // namespace

IMivoSamplePlayer* PlayerOfSlot(uint32_t word) { return word >= 1 && word <= kMaxPlayers ? gPlayers[word - 1] : nullptr; }

uint32_t AddPlayer(IMivoSamplePlayer* player) {
    for (uint32_t i = 0; i < kMaxPlayers; ++i)
        if (!gPlayers[i]) {
            gPlayers[i] = player;
            return i + 1;
        }
    return 0;
}

void RemovePlayer(uint32_t word) {
    if (word >= 1 && word <= kMaxPlayers) gPlayers[word - 1] = nullptr;
}

int32_t UpdatePlayerOp(uint8_t* s) {
    auto* p = reinterpret_cast<MivoDef::PlayerState*>(s);
    const int32_t pc = SNDI_clipint32(p->playcontrol, 0, 2);
    if (pc != p->prevplaycontrol[0]) {
        IMivoSamplePlayer* player = PlayerOfSlot(p->pSamplePlayer);
        if (pc == 0) {
            Stop(s);
        } else if (pc == 1) {
            if (player) player->Unpause();
            // Resuming a sound that had already ended does not start it again.
            else if (!(p->prevplaycontrol[0] == 2 && p->prevplaycontrol[1] == 1)) Start(s);
        } else if (player) {
            player->Pause();
        }
        p->prevplaycontrol[1] = p->prevplaycontrol[0];
        p->prevplaycontrol[0] = int8_t(pc);
    }
    IMivoSamplePlayer* player = PlayerOfSlot(p->pSamplePlayer);
    if (pc != 1) return pc;
    if (!player) return 0;
    for (uint32_t i = 0; i < p->numinputs; ++i) {
        MivoDef::PlayerInputState& in = p->inputs[i];
        if (int32_t(in.value) != int32_t(in.prevvalue)) {
            SendInput(player, in.type, in.value);
            in.prevvalue = int32_t(in.value);
        }
    }
    int32_t out[kPlayerOutputWords] = {};
    player->GetOutputs(kPlayerOutputWords, out);
    if (out[0] == 0) {
        Stop(s);
        return 0;
    }
    const uint32_t after = MivoDef::kPlayerFixedSize + 12 * uint32_t(p->numinputs);
    if (p->updateoutputs) PutS(s, after, out[1]), PutS(s, after + 4, out[2]);
    if (p->numuseroutputs)
        for (int i = 0; i < 8; ++i) PutS(s, after + (p->updateoutputs ? 8 : 0) + 4 * uint32_t(i), out[3 + i]);
    return 1;
}

void Mivo::SetSamplePlayerFactory(IMivoSamplePlayerFactory* factory) { gMivoSamplePlayerFactory = factory; }
IMivoSamplePlayerFactory* Mivo::GetSamplePlayerFactory() { return gMivoSamplePlayerFactory; }
void Mivo::SetDrySubMix(core::PlugIn* subMix) { gpMasteringSubMix = subMix; }
core::PlugIn* Mivo::GetDrySubMix() { return gpMasteringSubMix; }

namespace {

// What both standard players share.
class StandardPlayerBase : public IMivoSamplePlayer {
public:
    core::Voice* mpVoice = nullptr;
    float mPitch = 1.0f, mVol = 1.0f, mDryLevel = 1.0f, mWetLevel = 0.0f, mRequestHandle = -1.0f;
    double mSampleLength = 0.0;
    uint8_t mPauseState = 0;
    uint8_t mNumChannels = 0;
    uint8_t mStaticAzimuth = 1;

    void Release() override {
        core::System* system = core::System::spInstance;
        if (mpVoice) mpVoice->Release();
        mpVoice = nullptr;
        this->~StandardPlayerBase();
        if (system) system->Free(this);
    }

protected:
    // Word 1 time left, word 2 time played, from the player's current request and position.
    void Outputs(int32_t count, int32_t* out, core::PlugIn* player, int32_t handleAttr, int32_t positionAttr) const {
        for (int32_t i = 0; i < count; ++i) out[i] = 0;
        if (!mpVoice || mpVoice->mState == 2 || count < 3) return;
        out[0] = 1;
        float handle;
        player->GetAttribute(handleAttr, &handle);
        if (handle < mRequestHandle) {
            out[2] = 0;
            out[1] = int32_t(1000.0 * mSampleLength);
            return;
        }
        double position;
        player->GetAttribute(positionAttr, &position);
        out[2] = int32_t(1000.0 * position);
        out[1] = int32_t(1000.0 * (mSampleLength - position));
    }
};

class MivoStandardSamplePlayer : public StandardPlayerBase {
public:
    core::PlugIn *mpSndPlayer = nullptr, *mpResample = nullptr, *mpHighPass = nullptr, *mpLowPass = nullptr,
                 *mpSendWet = nullptr, *mpGain = nullptr, *mpPan2D = nullptr;

    void Pause() override {
        mpGain->SetAttribute(0, 0.0f);
        mpResample->SetAttribute(0, 0.0f);
        mPauseState = 1;
    }
    void Unpause() override {
        mpGain->SetAttribute(0, mVol * mDryLevel);
        mpResample->SetAttribute(0, mPitch);
        mPauseState = 0;
    }
    void SetInput(InputSelector selector, int32_t value) override {
        switch (selector) {
        case PLAYER_INPUT_PITCHMULT: mPitch = float(value) / 4096.0f, mpResample->SetAttribute(0, mPitch); break;
        case PLAYER_INPUT_VOL: mVol = float(value) / 32767.0f, mpGain->SetAttribute(0, mVol * mDryLevel); break;
        case PLAYER_INPUT_FXWET0: mWetLevel = float(value) / 32767.0f; break;
        case PLAYER_INPUT_LOWPASS: mpLowPass->SetAttribute(0, float(value)); break;
        case PLAYER_INPUT_HIGHPASS: mpHighPass->SetAttribute(0, float(value)); break;
        case PLAYER_INPUT_DRYLEVEL: mDryLevel = float(value) / 32767.0f, mpGain->SetAttribute(0, mVol * mDryLevel); break;
        default: break;
        }
    }
    void SetAzimuth(int32_t azimuth, const int32_t*) override {
        if (mStaticAzimuth) {
            mpPan2D->SetAttribute(core::Pan2D1::kSrcFrontAngle, 45.0f);
            mpPan2D->SetAttribute(core::Pan2D1::kSrcRearAngle, 135.0f);
            mStaticAzimuth = 0;
        }
        mpPan2D->SetAttribute(core::Pan2D1::kAngle, float(azimuth) * kDegreesPerAzimuthStep);
    }
    void GetOutputs(int32_t count, int32_t* out) override { Outputs(count, out, mpSndPlayer, 0, 1); }
};

class MivoStandardHwSamplePlayer : public StandardPlayerBase {
public:
    core::PlugIn *mpHwPlayer = nullptr, *mpPan2D = nullptr;

    void Pause() override {
        mpHwPlayer->SetAttribute(0, 1.0f);
        mPauseState = 1;
    }
    void Unpause() override {
        mpHwPlayer->SetAttribute(0, 0.0f);
        mPauseState = 0;
    }
    void SetInput(InputSelector selector, int32_t value) override {
        switch (selector) {
        case PLAYER_INPUT_PITCHMULT: mpHwPlayer->SetAttribute(1, float(value) / 4096.0f); break;
        case PLAYER_INPUT_VOL: mVol = float(value) / 32767.0f, mpHwPlayer->SetAttribute(2, mVol); break;
        case PLAYER_INPUT_FXWET0: mWetLevel = float(value) / 32767.0f, mpHwPlayer->SetAttribute(4, mWetLevel); break;
        case PLAYER_INPUT_LOWPASS: mpHwPlayer->SetAttribute(12, 1.0f), mpHwPlayer->SetAttribute(13, float(value)); break;
        case PLAYER_INPUT_HIGHPASS: mpHwPlayer->SetAttribute(12, 2.0f), mpHwPlayer->SetAttribute(13, float(value)); break;
        case PLAYER_INPUT_DRYLEVEL: mDryLevel = float(value) / 32767.0f, mpHwPlayer->SetAttribute(3, mDryLevel); break;
        default: break;
        }
    }
    void SetAzimuth(int32_t azimuth, const int32_t*) override {
        if (mStaticAzimuth) {
            mpPan2D->SetAttribute(core::HwPan2D::kSrcFrontAngle, 45.0f);
            mpPan2D->SetAttribute(core::HwPan2D::kSrcRearAngle, 135.0f);
            mStaticAzimuth = 0;
        }
        mpPan2D->SetAttribute(core::HwPan2D::kAngle, float(azimuth) * kDegreesPerAzimuthStep);
    }
    void GetOutputs(int32_t count, int32_t* out) override { Outputs(count, out, mpHwPlayer, 15, 16); }
};

// Front and rear azimuth indices into the six by channel count.
void StaticIndices(uint32_t channels, int* front, int* rear) {
    switch (channels) {
    case 1: *front = 0, *rear = -1; break;
    case 2: *front = 1, *rear = -1; break;
    case 4: *front = 1, *rear = 3; break;
    default: *front = 2, *rear = 4; break;
    }
}

template <class P>
void StaticPan(P* player, core::PlugIn* pan, uint32_t channels, const int32_t* azimuths, int32_t frontAttr, int32_t rearAttr) {
    int front, rear;
    StaticIndices(channels, &front, &rear);
    if (channels > 1) {
        pan->SetAttribute(1, 0.0f);
        pan->SetAttribute(frontAttr, float(azimuths[front]) * kDegreesPerAzimuthStep);
        if (channels > 2) pan->SetAttribute(rearAttr, float(azimuths[rear]) * kDegreesPerAzimuthStep);
    } else {
        pan->SetAttribute(0, float(azimuths[front]) * kDegreesPerAzimuthStep);
        player->mStaticAzimuth = 0;
    }
}

core::Voice* MakeVoice(core::System* system, uint8_t n, const core::PlugInConfig1* configs) {
    return core::Voice::CreateInstanceBody(system, 0, n, configs);
}

MivoStandardSamplePlayerFactory gStandardFactory;

}  // namespace

MivoStandardSamplePlayerFactory* MivoStandardSamplePlayerFactory::Get() { return &gStandardFactory; }

bool MivoStandardSamplePlayerFactory::RegisterMivoPlugIns() {
    core::System* system = core::System::spInstance;
    if (!system) return false;
    core::PlugInRegistry* registry = system->GetPlugInRegistry();
    if (!registry) return false;
    if (!gpMasteringSubMix) gpMasteringSubMix = system->GetMasteringSubMix();
    gGainHandle = registry->RegisterPlugInRunTime(core::Gain::GetPlugInDescRunTime());
    gHighPassIir2Handle = registry->RegisterPlugInRunTime(core::HighPassIir2::GetPlugInDescRunTime());
    gLowPassIir2Handle = registry->RegisterPlugInRunTime(core::LowPassIir2::GetPlugInDescRunTime());
    gPan2DHandle = registry->RegisterPlugInRunTime(core::Pan2D1::GetPlugInDescRunTime());
    gSndPlayer1Handle = registry->RegisterPlugInRunTime(core::SndPlayer1::GetPlugInDescRunTime());
    gRechannelHandle = registry->RegisterPlugInRunTime(core::Rechannel::GetPlugInDescRunTime());
    gResampleHandle = registry->RegisterPlugInRunTime(core::Resample::GetPlugInDescRunTime());
    gSendHandle = registry->GetPlugInHandle(FourCC('S', 'e', 'n', '0'));
    if (core::DecoderRegistry* decoders = system->GetDecoderRegistry()) decoders->RegisterDecoder(core::Xas1Dec::GetDecoderDesc());
    gHwPlayerHandle = registry->RegisterPlugInRunTime(core::HwPlayer::GetPlugInDescRunTime());
    gHwPan2DHandle = registry->RegisterPlugInRunTime(core::HwPan2D::GetPlugInDescRunTime());
    gMivoPlugInsRegistered = true;
    return true;
}

void MivoStandardSamplePlayerFactory::Release() { gMivoPlugInsRegistered = false; }

IMivoSamplePlayer* MivoStandardSamplePlayerFactory::CreateInstance(const void* sample, uint8_t priority, const int32_t* azimuths,
                                                                   const char* streamPath, int32_t streamOffset,
                                                                   const MivoPlayerInputAccessor&) {
    core::System* system = core::System::spInstance;
    if (!system || !sample) return nullptr;
    if (!gMivoPlugInsRegistered && !RegisterMivoPlugIns()) return nullptr;
    core::FileInfo info{};
    core::SndPlayer1::GetFileInfo(sample, &info);
    const uint8_t channels = info.numChannels;
    core::Param pan[3];
    pan[0].SetFloat(45.0f), pan[1].SetFloat(135.0f), pan[2].SetFloat(0.0f);
    if (info.codec == core::SNDPLAYER_CODEC_GCADPCM) {
        void* memory = system->Alloc(sizeof(MivoStandardHwSamplePlayer), "Mivo Player", 16, nullptr, 1);
        if (!memory) return nullptr;
        auto* player = new (memory) MivoStandardHwSamplePlayer();
        player->mNumChannels = channels;
        player->mSampleLength = info.sampleRate ? double(info.numSamples) / double(info.sampleRate) : 0.0;
        const core::PlugInConfig1 configs[2] = {{nullptr, gHwPlayerHandle, channels}, {pan, gHwPan2DHandle, 4}};
        player->mpVoice = MakeVoice(system, 2, configs);
        if (!player->mpVoice) {
            player->Release();
            return nullptr;
        }
        player->mpVoice->mpName = "Mivo Player";
        player->mpHwPlayer = player->mpVoice->GetPlugIn(0);
        player->mpPan2D = player->mpVoice->GetPlugIn(1);
        player->mpVoice->SetPriority(float(priority) * 0.01f);
        core::Param play[3];
        play[0].SetPointer(sample), play[1].SetFloat(1.0f), play[2].SetFloat(0.0f);
        player->mpHwPlayer->Event1(0, play);
        player->mRequestHandle = play[2].GetFloat();
        StaticPan(player, player->mpPan2D, channels, azimuths, core::HwPan2D::kSrcFrontAngle, core::HwPan2D::kSrcRearAngle);
        return player;
    }
    void* memory = system->Alloc(sizeof(MivoStandardSamplePlayer), "Mivo Player", 16, nullptr, 1);
    if (!memory) return nullptr;
    auto* player = new (memory) MivoStandardSamplePlayer();
    player->mNumChannels = channels;
    player->mSampleLength = info.sampleRate ? double(info.numSamples) / double(info.sampleRate) : 0.0;
    core::Param request[1];
    request[0].SetFloat(1.0f);
    const core::PlugInConfig1 configs[8] = {{request, gSndPlayer1Handle, channels}, {nullptr, gRechannelHandle, channels},
                                            {nullptr, gResampleHandle, channels},   {nullptr, gHighPassIir2Handle, channels},
                                            {nullptr, gLowPassIir2Handle, channels}, {nullptr, gGainHandle, channels},
                                            {pan, gPan2DHandle, 6},                 {nullptr, gSendHandle, 6}};
    player->mpVoice = gSendHandle ? MakeVoice(system, 8, configs) : nullptr;
    if (!player->mpVoice) {
        player->Release();
        return nullptr;
    }
    player->mpVoice->mpName = "Mivo Player";
    player->mpSndPlayer = player->mpVoice->GetPlugIn(0);
    player->mpResample = player->mpVoice->GetPlugIn(2);
    player->mpHighPass = player->mpVoice->GetPlugIn(3);
    player->mpLowPass = player->mpVoice->GetPlugIn(4);
    player->mpGain = player->mpVoice->GetPlugIn(5);
    player->mpPan2D = player->mpVoice->GetPlugIn(6);
    player->mpVoice->SetPriority(float(priority) * 0.01f);
    core::Param play[10];
    play[0].SetDouble(0.0);
    play[1].SetDouble(double(streamOffset < 0 ? 0 : streamOffset));
    play[2].SetDouble(0.0);
    play[3].SetPString(streamPath);
    play[4].SetPointer(sample);
    play[5].SetPointer(nullptr);
    play[6].SetGuid(0);
    play[7].SetGuid(FourCC('M', 'I', 'V', 'O'));
    play[8].SetFloat(1.0f);
    play[9].SetFloat(0.0f);
    player->mpSndPlayer->Event1(5, play);
    player->mRequestHandle = play[9].GetFloat();
    StaticPan(player, player->mpPan2D, channels, azimuths, core::Pan2D1::kSrcFrontAngle, core::Pan2D1::kSrcRearAngle);
    core::Param connect[1];
    connect[0].SetPointer(gpMasteringSubMix);
    player->mpVoice->GetPlugIn(7)->Event1(0, connect);
    return player;
}

}  // namespace Rod9
