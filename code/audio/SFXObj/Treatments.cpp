#include "code/audio/SFXObj/Treatments.h"

#include "audiocore/SoundInterfaces.h"
#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "code/audio/AudioSystem.h"
#include "code/sim/Simulation.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk::Audio {

namespace {

SndBase* MakeTreatments(int32_t) { return new SFXObj_Treatments(); }

int32_t TreatmentsValue(bool (Attrib::Gen::aud_general::*read)(be<int32_t>&) const) {
    const GlobalAttributeCollection* tuning = dizov::SingletonHolder<GlobalAttributeCollection>::Get();
    be<int32_t> v = 0;
    if (tuning && tuning->aud_general_treatments) (tuning->aud_general_treatments->*read)(v);
    return v;
}

template <typename S> void Commit(S* sound) {
    if (sound && sound->mpClass) Dulk::Class::SetMemberData(sound->mpClass, sound->Data());
}

}  // namespace

const SndBase::TypeInfo SFXObj_Treatments::s_TypeInfo = {SoundTypeId::Make(8, eMM_PLAYER), "SFXObj_Treatments", &SndBase::s_TypeInfo,
                                                         &MakeTreatments};

SFXObj_Treatments::SFXObj_Treatments() : mpAudioUtil(dizov::SingletonHolder<AudioSystem>::Get()) {}

SFXObj_Treatments::~SFXObj_Treatments() {
    mOutOfBoundsListener.Release();
    Destroy();
}

void SFXObj_Treatments::InitSFX() {
    SFXObj_SkaterBase::InitSFX();
    mbIsOutOfBounds = 0;
    mCountDownStartTime = 0.0f;
    Challenge::VykChallengeSystem* challenges = Simulation::GetChallengeSystem();
    Subscribe(challenges ? &challenges->EventBroadcaster : nullptr);
}

void SFXObj_Treatments::Subscribe(Challenge::cChallengeEventBroadcaster* port) {
    mOutOfBoundsListener.Release();
    if (!port) return;
    using T = SFXObj_Treatments;
    mOutOfBoundsListener.Set(port->AddHandler<cMsgOutOfBounds, T, T>(this, &T::OnOutOfBounds, 0));
}

void SFXObj_Treatments::Detach() {
    mOutOfBoundsListener.Release();
    mbIsOutOfBounds = 0;
    mCountDownStartTime = 0.0f;
    Destroy();
}

void SFXObj_Treatments::Destroy() {
    delete mpPreLandWhoosh;
    mpPreLandWhoosh = nullptr;
    delete mpOutOfBounds;
    mpOutOfBounds = nullptr;
}

void SFXObj_Treatments::OnOutOfBounds(const cMsgOutOfBounds& message) { mbIsOutOfBounds = message.fOutOfBounds ? 1 : 0; }

float SFXObj_Treatments::GetCountdownTime() const { return mpAudioUtil ? mpAudioUtil->mOobCountdownTime : 0.0f; }

int32_t SFXObj_Treatments::Proximity(float countdown, float start) {
    if (!(start > 0.0f)) return 0;
    const int32_t p = SoundTruncToInt(10000.0f * (1.0f - countdown / start));
    return p < 0 ? 0 : p;
}

void SFXObj_Treatments::UpdatePrelandWhoosh() {
    const bool inAir = mpPhysicsCtrl->mInAir != 0;
    if (mpPreLandWhoosh && !inAir) {
        delete mpPreLandWhoosh;
        mpPreLandWhoosh = nullptr;
    }
    if (mpPreLandWhoosh || !inAir) return;
    NoteSkaterSound("Class_Pre_landing");
    mpPreLandWhoosh = new Dulk::Class_Pre_landing(0, 32767, 0, 0, 4096, 0, 0, 0, 0, 0, GetPresentedAudioFrame().inReplay ? 0 : 1,
                                                  TreatmentsValue(&Attrib::Gen::aud_general::Pre_Land_Whoosh_Volume));
}

void SFXObj_Treatments::ProcessPreLandWhoosh() {
    Dulk::Class_Pre_landing* w = mpPreLandWhoosh;
    if (!w) return;
    w->SetVolume(GetVolumeFromMixer(2));
    w->SetDry_Level(32767);
    w->SetWet_Level(0);
    w->SetAzimuth(GetAzimuthFromMixer(0));
    w->SetPitch(GetPitchFromMixer(1));
    w->SetPB(AudioSystemUtil::IsPersonalBest() ? 0 : 1);
    w->SetNew_Trick(0);
    w->SetFun_Meter(500);
    w->SetTime_In_Air(SoundTruncToInt(1000.0f * mpPhysicsCtrl->mTimeInAir));
    w->SetTime_in_Air_Remaining(SoundTruncToInt(1000.0f * mpPhysicsCtrl->mTimeToLand));
    w->SetVolume_Pre_Land_Whsh(TreatmentsValue(&Attrib::Gen::aud_general::Pre_Land_Whoosh_Volume));
    w->SetReplay_Forward(GetPresentedAudioFrame().inReplay && mpPhysicsCtrl->mIsRewinding ? 0 : 1);
    Commit(w);
}

void SFXObj_Treatments::UpdateOutOfBounds() {
    const bool out = mbIsOutOfBounds.load() != 0;
    if ((mpOutOfBounds != nullptr) == out) return;
    if (out) {
        mCountDownStartTime = GetCountdownTime();
        NoteSkaterSound("Class_Out_of_Bounds");
        mpOutOfBounds = new Dulk::Class_Out_of_Bounds(0, 32767, 0, 0, 4096, 1, 0, 32767);
    } else {
        delete mpOutOfBounds;
        mpOutOfBounds = nullptr;
        mCountDownStartTime = 0.0f;
        sLastProximity = -1;
    }
}

void SFXObj_Treatments::ProcessOutOfBounds() {
    Dulk::Class_Out_of_Bounds* o = mpOutOfBounds;
    if (!o) return;
    o->SetVolume(TreatmentsValue(&Attrib::Gen::aud_general::Out_Of_Bounds_Volume));
    o->SetDry_Level(32767);
    o->SetWet_Level(0);
    o->SetAzimuth(GetAzimuthFromMixer(0));
    o->SetPitch(GetPitchFromMixer(1));
    o->SetOut_Of_Bound(1);
    o->SetVolume_Out_of_Bound(32767);
    const float c = GetCountdownTime();
    // A countdown restarted longer raises the start, so the proximity never goes below 0.
    if (c > mCountDownStartTime) mCountDownStartTime = c;
    const int32_t proximity = Proximity(c, mCountDownStartTime);
    o->SetOut_Of_Bound_Proximity(proximity);
    sLastProximity = proximity;
    Commit(o);
}

void SFXObj_Treatments::UpdateParams(float) {
    if (!mpPlayerState || !mpPhysicsCtrl) return;
    UpdatePrelandWhoosh();
    UpdateOutOfBounds();
}

void SFXObj_Treatments::ProcessUpdate() {
    if (!mpPlayerState || !mpPhysicsCtrl) return;
    ProcessPreLandWhoosh();
    ProcessOutOfBounds();
}

}  // namespace Vyk::Audio
