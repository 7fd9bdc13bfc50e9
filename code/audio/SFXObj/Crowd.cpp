#include "code/audio/SFXObj/Crowd.h"

#include <algorithm>
#include <new>

#include "AttribSys/runtime/Key.h"
#include "code/audio/AudioSingletons.h"
#include "code/audio/AudioSystem.h"
#include "code/audio/SFXObj/SoundGlobals.h"
#include "code/wii/be/GameBackEnd.h"
#include "dizov/SingletonHolder.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Audio {

namespace {

template <class T> SndBase* MakeCrowdSound(int32_t) { return new T; }
AudioSystem* CrowdAudio() { return dizov::SingletonHolder<AudioSystem>::Get(); }
constexpr int32_t kCrowdAssetGroup = 6;

using Crowds = Attrib::Gen::aud_crowds;
// The twelve tuning values in their list's order.
int16_t CrowdTuning(const Crowds& c, int32_t item) {
    switch (item) {
    case 0: return c.Cheers_Large_Intensity();
    case 1: return c.Cheers_Large_Reaction();
    case 2: return c.Cheers_Large_Attack();
    case 3: return c.Cheers_Large_Release();
    case 4: return c.Cheers_Large_Sustain();
    case 5: return c.Scale_Crowd_Intensity();
    case 6: return c.Scale_Crowd_Ramp_Rate();
    case 7: return c.Oh_Large_Intensity();
    case 8: return c.Oh_Large_Reaction();
    case 9: return c.Oh_Large_Attack();
    case 10: return c.Oh_Large_Release();
    default: return c.Oh_Large_Sustain();
    }
}

}  // namespace

template <class Value, int32_t N> template <class Get> void MivoUpdateList<Value, N>::Update(Get get) {
    for (int32_t i = 0; i < mItemsCount; ++i) {
        VarUpdateRec& item = mItems[i];
        const Value value = get(item.source);
        if (!mPrevValueSet || value != item.prevVal) {
            SetSoundGlobal(item.name, int32_t(value), item.setFunc);
            ++mSets;
        }
        item.prevVal = value;
    }
    mPrevValueSet = 1;
}

// ---- the logics ----

CrowdLogic::CrowdLogic(const SndBase* sfxObj) : mCrowdAttrib(Attrib::StringToKey("default")), mpSfxObj(sfxObj) {
    const auto tuning = [this](int32_t item) { return CrowdTuning(Crowds(mCrowdAttrib, 0), item); };
    mAttribUpdateList.AddUpdateVar("Cheers_large_intensity", &Dulk::SetCheers_large_intensity, 0);
    mAttribUpdateList.AddUpdateVar("Cheers_large_reaction", &Dulk::SetCheers_large_reaction, 1);
    mAttribUpdateList.AddUpdateVar("Cheers_large_attack", &Dulk::SetCheers_large_attack, 2);
    mAttribUpdateList.AddUpdateVar("Cheers_large_release", &Dulk::SetCheers_large_release, 3);
    mAttribUpdateList.AddUpdateVar("Cheers_large_sustain", &Dulk::SetCheers_large_sustain, 4);
    mAttribUpdateList.AddUpdateVar("Scale_Crowd_intensity", &Dulk::SetScale_Crowd_intensity, 5);
    mAttribUpdateList.AddUpdateVar("Scale_crowd_ramp_rate", &Dulk::SetScale_crowd_ramp_rate, 6);
    mAttribUpdateList.AddUpdateVar("Oh_large_intensity", &Dulk::SetOh_large_intensity, 7);
    mAttribUpdateList.AddUpdateVar("Oh_large_reaction", &Dulk::SetOh_large_reaction, 8);
    mAttribUpdateList.AddUpdateVar("On_large_attack", &Dulk::SetOn_large_attack, 9);
    mAttribUpdateList.AddUpdateVar("Oh_large_release", &Dulk::SetOh_large_release, 10);
    mAttribUpdateList.AddUpdateVar("Oh_large_sustain", &Dulk::SetOh_large_sustain, 11);
    mAttribUpdateList.Update(tuning);
    mKestrinUpdateList.AddUpdateVar("Grains_crowd_volume", &Dulk::SetGrains_crowd_volume, 0);
    mKestrinUpdateList.AddUpdateVar("Cheer_Volume", &Dulk::SetCheer_Volume, 1);
    mKestrinUpdateList.AddUpdateVar("Crowds_master_volume", &Dulk::SetCrowds_master_volume, 2);
    mKestrinUpdateList.AddUpdateVar("Oh_Volume", &Dulk::SetOh_Volume, 3);
    mKestrinUpdateList.AddUpdateVar("Crowds_fx_send", &Dulk::SetCrowds_fx_send, 4);
    mKestrinUpdateList.AddUpdateVar("Dry_level_crowds", &Dulk::SetDry_level_crowds, 5);
    mKestrinUpdateList.AddUpdateVar("Applause_volume", &Dulk::SetApplause_volume, 6);
    mKestrinUpdateList.AddUpdateVar("Strm_crowd_volume", &Dulk::SetStrm_crowd_volume, 7);
    mKestrinUpdateList.AddUpdateVar("Antipation_vol", &Dulk::SetAntipation_vol, 8);
    mKestrinUpdateList.AddUpdateVar("Crowds_high_volume", &Dulk::SetCrowds_high_volume, 9);
    UpdateOutputs();
}

void CrowdLogic::UpdateOutputs() {
    mKestrinUpdateList.Update([this](int32_t output) { return mpSfxObj ? mpSfxObj->GetDMixOutput(output, Kestrin::DMX_PRESET_VOLUME) : 0; });
}

void CrowdLogic::StartCrowd() {
    if (mpCrowd) return;
    // The loop lives in the logic's own storage: starting it never fails for memory.
    mpCrowd = ::new (static_cast<void*>(mCrowdStorage)) Dulk::Crowd_start();
    ++mLoopStarts;
}

void CrowdLogic::StopCrowd() {
    if (!mpCrowd) return;
    mpCrowd->~Crowd_start();
    mpCrowd = nullptr;
}

// One-shots: the class's module plays the reaction; the handle goes at once.
void CrowdLogic::Jump() {
    Dulk::Crowd_Jump jump;
    ++mJumps;
}
void CrowdLogic::Oh() {
    Dulk::Crowd_Oh oh;
    ++mOhs;
}
void CrowdLogic::Cheer() {
    Dulk::Crowd_Cheer cheer;
    ++mCheers;
}
void CrowdLogic::SetIntensity(int32_t value) {
    mIntensity = value;
    SetSoundGlobal("Crowd_intesity", value, &Dulk::SetCrowd_intesity);
}
void CrowdLogic::SetUpLoud(int32_t value) {
    mUpLoud = value;
    SetSoundGlobal("Crowds_up_lowd", value, &Dulk::SetCrowds_up_lowd);
}

void RampCrowdLogic::Update(const CSTATE_Crowd& state, const SFXCTL_Crowd& ctl) {
    AudioSystem* audio = CrowdAudio();
    auto s = eContestState(state.GetCrowdState());
    const int32_t stage = state.GetStateStage();
    if (s != mPrevState || (s == eContestState_Descend && stage != mPrevStateStage)) StateChange(s, stage);
    const auto move = [&](eContestState to) {
        if (audio) audio->SetContestState(to, -1);
        s = to;
        StateChange(to, stage);
    };
    if (ctl.mInAir && s == eContestState_Descend && stage == 4) move(eContestState_Jump);
    const float minimum = Crowds(mCrowdAttrib, 0).Min_Speed();
    if (s == eContestState_Descend && mPrevBoardSpeed > ctl.mBoardSpeed && ctl.mBoardSpeed < minimum) move(eContestState_OutOfCompetition);
    if (s == eContestState_Jump && !ctl.mInAir) move(eContestState_Land);
    if (ctl.mbIsWipingOut && s != eContestState_Wipeout) move(eContestState_Wipeout);
    mPrevState = s;
    mPrevStateStage = stage;
    mPrevBoardSpeed = ctl.mBoardSpeed;
}

void RampCrowdLogic::StateChange(eContestState state, int32_t stage) {
    switch (state) {
    case eContestState_StartRound: mPrevBoardSpeed = 0.0f, SetIntensity(0), SetUpLoud(0); break;
    case eContestState_FinishRound: mPrevState = eContestState_Undefined, mPrevStateStage = -1; break;
    case eContestState_Descend: SetUpLoud(0), SetIntensity(std::clamp(200 * (stage + 1), 0, 1000)); break;
    case eContestState_Jump: SetUpLoud(1), SetIntensity(100), Jump(); break;
    case eContestState_OutOfCompetition: SetUpLoud(1), SetIntensity(0); break;
    case eContestState_Wipeout: SetUpLoud(1), SetIntensity(0), Oh(); break;
    case eContestState_Land: Cheer(), SetUpLoud(1), SetIntensity(0); break;
    case eContestState_StartContest: mPrevBoardSpeed = 0.0f, SetIntensity(0), SetUpLoud(0), StartCrowd(); break;
    case eContestState_OutroContest: SetIntensity(1000); break;
    default: break;
    }
}

void StreetCrowdLogic::Update(const CSTATE_Crowd& state, const SFXCTL_Crowd& ctl) {
    const auto s = eContestState(state.GetCrowdState());
    if (s == eContestState_Undefined) return;
    if (s != mPrevState) {
        switch (s) {
        case eContestState_StartRound:
        case eContestState_StartContest: SetIntensity(0), StartCrowd(); break;
        case eContestState_FinishRound: mPrevWipeout = 0, mPrevScore = 0; break;
        case eContestState_OutroContest: SetIntensity(1000); break;
        default: break;
        }
        mPrevState = s;
    }
    if (s != eContestState_StartRound && s != eContestState_StartContest) return;
    if (ctl.mbIsWipingOut != mPrevWipeout) {
        if (ctl.mbIsWipingOut) Oh();
        mPrevWipeout = ctl.mbIsWipingOut;
    }
    if (ctl.mbIsWipingOut) return;
    const int32_t score = state.GetScore();
    const int32_t step = int16_t(Crowds(mCrowdAttrib, 0).Crowd_Cheer_Step());
    // A step below 1 (a missing tuning reads 0) cheers never.
    if (step >= 1 && mPrevScore < score && mPrevScore / step < score / step) Cheer();
    mPrevScore = score;
}

// ---- the crowd object ----

const SndBase::TypeInfo SFXObj_Crowd::s_TypeInfo = {SoundTypeId::Make(0, eMM_CROWD), "SFXObj_Crowd", &SndBase::s_TypeInfo,
                                                    &MakeCrowdSound<SFXObj_Crowd>};

const char* SFXObj_Crowd::CrowdBank(int32_t level) {
    switch (level) {
    case BE::eLevel_Ferro: return "data\\audio\\MIVO\\Crowds_B.abk";
    case BE::eLevel_Tellon: return "data\\audio\\MIVO\\Crowds_sf.abk";
    case BE::eLevel_Vuz: return "data\\audio\\MIVO\\Crowds_R.abk";
    default: return nullptr;
    }
}

SFXObj_Crowd::SFXObj_Crowd() {
    const char* bank = AudioSystemUtil::IsLevelWithCrowds() ? CrowdBank(BE::GameBackEnd::sGameInfo.gameLevel) : nullptr;
    if (AudioAssetManager* assets = dizov::SingletonHolder<AudioAssetManager>::Get(); assets && bank)
        mbDataLoaded = assets->SyncLoad(bank, kCrowdAssetGroup, 0, eAssetType_MIVOStream, 0, 1) != nullptr;
}

SFXObj_Crowd::~SFXObj_Crowd() {
    Destroy();
    // The bank goes once the runtime lets it go (the asset manager's later updates).
    if (AudioAssetManager* assets = dizov::SingletonHolder<AudioAssetManager>::Get(); assets && mbDataLoaded)
        assets->UnLoad(kCrowdAssetGroup, 0);
}

void SFXObj_Crowd::AttachController(SndBase* controller) {
    if (controller && SoundTypeId::Number(controller->GetTypeInfo()->ObjectID) == 0) mpCrowdCtl = static_cast<SFXCTL_Crowd*>(controller);
}

void SFXObj_Crowd::SetupSFX(CSTATE_Base* state) {
    SFXObjBase::SetupSFX(state);
    mpCrowdState = static_cast<CSTATE_Crowd*>(state);
}

void SFXObj_Crowd::InitSFX() {
    SFXObjBase::InitSFX();
    AudioSystem* audio = CrowdAudio();
    if (audio) audio->SetContestState(eContestState_Undefined, 0);
    delete mpLogic;
    mpLogic = nullptr;
    switch (AudioSystemUtil::GetCrowdType()) {
    case eCrowdType_Ramp: mpLogic = new RampCrowdLogic(this); break;
    case eCrowdType_Street: mpLogic = new StreetCrowdLogic(this); break;
    case eCrowdType_Film:
        mpLogic = new StreetCrowdLogic(this);
        if (audio) audio->SetContestState(eContestState_StartRound, -1);
        break;
    default: break;
    }
}

void SFXObj_Crowd::Destroy() {
    delete mpLogic;
    mpLogic = nullptr;
}

void SFXObj_Crowd::ProcessUpdate() {
    if (!mpCrowdState || !mpCrowdState->bIsAttached || !mpLogic || !mpCrowdCtl) return;
    mpLogic->UpdateOutputs();
    mpLogic->Update(*mpCrowdState, *mpCrowdCtl);
}

}  // namespace Vyk::Audio
