#include "code/audio/SFXObj/ClothingTricks.h"

#include <cmath>

#include "AttribSys/runtime/Key.h"
#include "audiocore/AudioUtils.h"
#include "audiocore/SoundInterfaces.h"
#include "code/audio/AudioSystemUtil.h"
#include "physout/PhysOutTypes.h"
#include "scaffold/GlobalAttributeCollection.h"

namespace Vyk::Audio {

namespace {

SndBase* MakeClothing(int32_t) { return new SFXObj_Clothing(); }
SndBase* MakeTricks(int32_t) { return new SFXObj_Tricks(); }

const Attrib::Gen::aud_general* Tuning(Attrib::Gen::aud_general* GlobalAttributeCollection::*which) {
    const GlobalAttributeCollection* tuning = dizov::SingletonHolder<GlobalAttributeCollection>::Get();
    return tuning ? tuning->*which : nullptr;
}

// A looked-up value of the collection; 0 when it or the value is missing.
template <typename V> V Value(const Attrib::Gen::aud_general* t, bool (Attrib::Gen::aud_general::*read)(V&) const) {
    V v{};
    if (t) (t->*read)(v);
    return v;
}

template <typename S> void Commit(S* sound) {
    if (sound && sound->mpClass) Dulk::Class::SetMemberData(sound->mpClass, sound->Data());
}

}  // namespace

const SndBase::TypeInfo SFXObj_Clothing::s_TypeInfo = {SoundTypeId::Make(6, eMM_PLAYER), "SFXObj_Clothing", &SndBase::s_TypeInfo, &MakeClothing};
const SndBase::TypeInfo SFXObj_Tricks::s_TypeInfo = {SoundTypeId::Make(5, eMM_PLAYER), "SFXObj_Tricks", &SndBase::s_TypeInfo, &MakeTricks};

// ---- clothing and body slides ----

void tBodySlide::SafeDestroy() {
    delete mpBodySlide;
    mpBodySlide = nullptr;
    duration = 0;
}

SFXObj_Clothing::SFXObj_Clothing() : mCollisionsAttrib(Attrib::StringToKey("default"), 0) {}

void SFXObj_Clothing::Destroy() {
    delete mpFlapping;
    mpFlapping = nullptr;
    mTheBodySlide.SafeDestroy();
}

int32_t SFXObj_Clothing::FlapSpeed() const {
    const Attrib::Gen::aud_general* t = Tuning(&GlobalAttributeCollection::aud_general_clothing);
    return PerMille(mpPhysicsCtrl->mPlayerSpeed, Value(t, &Attrib::Gen::aud_general::Flap_Max_Speed));
}

void SFXObj_Clothing::HandleFlapping() {
    const Attrib::Gen::aud_general* t = Tuning(&GlobalAttributeCollection::aud_general_clothing);
    const int32_t speed = FlapSpeed();
    if (!Value(t, &Attrib::Gen::aud_general::Flapping_Enabled) || speed < Value(t, &Attrib::Gen::aud_general::Flap_Min_Speed)) {
        delete mpFlapping;
        mpFlapping = nullptr;
        return;
    }
    if (mpFlapping) return;
    NoteSkaterSound("C_cloth_flapping", speed);
    mpFlapping = new Dulk::C_cloth_flapping(0, 0, 0, speed, 25000, 0, 0, 0, 0, 0);
}

void SFXObj_Clothing::UpdateFlapping() {
    Dulk::C_cloth_flapping* f = mpFlapping;
    if (!f) return;
    const Attrib::Gen::aud_general* t = Tuning(&GlobalAttributeCollection::aud_general_clothing);
    f->SetCommon_parms_Volume(SoundTruncToInt(32767.0f * Value(t, &Attrib::Gen::aud_general::Flap_Volume)));
    f->SetCommon_parms_Azimuth(GetAzimuthFromMixer(0));
    f->SetCommon_parms_Pitch(GetPitchFromMixer(1));
    f->SetCommon_parms_Speed(FlapSpeed());
    f->SetCommon_parms_DryFX(GetVolumeFromMixer(2));
    f->SetCloth_flap_volume(SoundTruncToInt(Value(t, &Attrib::Gen::aud_general::Cloth_Flap_Volume) * float(GetVolumeFromMixer(3))));
    f->SetWind_volume(SoundTruncToInt(Value(t, &Attrib::Gen::aud_general::Wind_Volume) * float(GetVolumeFromMixer(4))));
    Commit(f);
}

void SFXObj_Clothing::GetBodySlideInfo(int32_t* surface, int32_t* speed, bool* sliding) const {
    const Physics::SkeletonCollisionInfoAudio& body = mpPhysicsCtrl->mSkeletonCollisionInfo;
    *sliding = false;
    Physics::tAudioSurfaceType torso = Physics::eAudioSurfaceType_Undefined, first = Physics::eAudioSurfaceType_Undefined;
    for (int32_t i = 0; i < Physics::SkeletonCollisionInfoAudio::kNumCollisionParts; ++i) {
        if (body.mSlideSpeed[i] == 0.0f) continue;
        *sliding = true;
        const Physics::tAudioSurfaceType type = body.mAudioSurfaceType[i];
        if (type == Physics::eAudioSurfaceType_Undefined) continue;
        if (i == kTorso) torso = type;
        else if (first == Physics::eAudioSurfaceType_Undefined) first = type;
    }
    const Physics::tAudioSurfaceType chosen = torso != Physics::eAudioSurfaceType_Undefined ? torso : first;
    *speed = PerMille(mpPhysicsCtrl->mPlayerSpeed, mCollisionsAttrib.Slide_Max_Speed());
    *surface = eFootStepSurface_RoughConcrete;
    const uint32_t material = AudioSystemUtil::GetAudioMaterial(chosen);
    if (material < uint32_t(kMaterialNone)) *surface = SfxMap(int32_t(material), kSfxBodySlideSurface);
}

void SFXObj_Clothing::CheckForBodySlides() {
    if (!mCollisionsAttrib.Body_Slides_Enabled()) return;
    int32_t surface = 0, speed = 0;
    bool sliding = false;
    GetBodySlideInfo(&surface, &speed, &sliding);
    if (mTheBodySlide.mpBodySlide) {
        if (!(speed > mCollisionsAttrib.Slide_Stop_Speed() && sliding)) mTheBodySlide.SafeDestroy();
        return;
    }
    if (!sliding || !(speed > mCollisionsAttrib.Slide_Start_Speed())) return;
    NoteSkaterSound("C_body_slide", surface, speed);
    mTheBodySlide.mpBodySlide = new Dulk::C_body_slide(0, 0, 0, speed, 25000, 0, 0, 0, surface, mpPhysicsCtrl->mbIsWipingOut, 0, 0);
}

void SFXObj_Clothing::UpdateBodySlides() {
    Dulk::C_body_slide* b = mTheBodySlide.mpBodySlide;
    if (!b) return;
    int32_t surface = 0, speed = 0;
    bool sliding = false;
    GetBodySlideInfo(&surface, &speed, &sliding);
    b->SetCommon_parms_Volume(32767);
    b->SetCommon_parms_Azimuth(GetAzimuthFromMixer(0));
    b->SetCommon_parms_Pitch(GetPitchFromMixer(10));
    b->SetCommon_parms_Speed(speed);
    b->SetSurface_type(surface);
    b->SetCommon_parms_DryFX(GetVolumeFromMixer(9));
    b->SetTumble_speed(PerMille(mpPhysicsCtrl->mTorsoAngVel, mCollisionsAttrib.Tumble_Max()));
    b->SetGround_slide(mpPhysicsCtrl->mbIsWipingOut);
    mTheBodySlide.duration = Utils::SaturatingInt(float(mTheBodySlide.duration) + float(int32_t(mCollisionsAttrib.Slide_Duration_Step())));
    b->SetSlide_duration(mTheBodySlide.duration);
    Commit(b);
}

void SFXObj_Clothing::UpdateParams(float) {
    if (!mpPlayerState || !mpPhysicsCtrl) return;
    HandleFlapping();
    CheckForBodySlides();
}

void SFXObj_Clothing::ProcessUpdate() {
    if (!mpPlayerState || !mpPhysicsCtrl) return;
    UpdateBodySlides();
    UpdateFlapping();
}

// ---- board flips ----

void SFXObj_Tricks::Destroy() {
    delete mpBoardFlip;
    mpBoardFlip = nullptr;
}

int32_t SFXObj_Tricks::GetAngularValue(int32_t threshold, float value, float max) {
    const int32_t v = PerMille(std::fabs(value), max);
    if (v < threshold) return 0;
    return v < 1000 ? v : 1000;
}

void SFXObj_Tricks::AxisSpeeds(int32_t* x, int32_t* y, int32_t* z) const {
    const Attrib::Gen::aud_general* t = Tuning(&GlobalAttributeCollection::aud_general_tricks);
    using G = Attrib::Gen::aud_general;
    const SoundVector3& w = mpPhysicsCtrl->mDeckLocalXYZAngularSpeed;
    *x = GetAngularValue(Value(t, &G::X_Threshold), w.x, Value(t, &G::X_Max_Speed));
    *y = GetAngularValue(Value(t, &G::Y_Threshold), w.y, Value(t, &G::Y_Max_Speed));
    *z = GetAngularValue(Value(t, &G::Z_Threshold), w.z, Value(t, &G::Z_Max_Speed));
}

int32_t SFXObj_Tricks::GameSpeed() const { return SoundTruncToInt(500.0f * mpPhysicsCtrl->mGameSpeed); }

void SFXObj_Tricks::CheckForBoardFlips() {
    if (!mpPlayerState || !mpPhysicsCtrl) return;
    const Attrib::Gen::aud_general* t = Tuning(&GlobalAttributeCollection::aud_general_tricks);
    using G = Attrib::Gen::aud_general;
    const SFXCTL_PlayerPhysics* p = mpPhysicsCtrl;
    if (!Value(t, &G::Flips_Enabled) || !p->mInAir || !p->mbIsPerformingTrick || mpBoardFlip) return;
    mCurTrick = p->mTrickType;
    if (mCurTrick == -1) return;
    int32_t x = 0, y = 0, z = 0;
    AxisSpeeds(&x, &y, &z);
    NoteSkaterSound("Class_Flips", mCurTrick, x, y, z);
    mpBoardFlip = new Dulk::Class_Flips(0, 32767, 0, 0, 25000, 0, z, y, x, GameSpeed(), mCurTrick, 500, AudioSystemUtil::IsPersonalBest() ? 0 : 1,
                                        0, p->mIsRewinding ? 0 : 1, Value(t, &G::Z_Axis_Volume), Value(t, &G::Y_Axis_Volume),
                                        Value(t, &G::X_Axis_Volume), Value(t, &G::Trick_Volume), 0);
}

void SFXObj_Tricks::UpdateBoardFlips() {
    if (!mpPlayerState || !mpPhysicsCtrl) return;
    const Attrib::Gen::aud_general* t = Tuning(&GlobalAttributeCollection::aud_general_tricks);
    if (!Value(t, &Attrib::Gen::aud_general::Flips_Enabled)) return;
    const SFXCTL_PlayerPhysics* p = mpPhysicsCtrl;
    if (!p->mInAir || p->mTrickType != mCurTrick) return Destroy();
    Dulk::Class_Flips* f = mpBoardFlip;
    if (!f) return;
    int32_t x = 0, y = 0, z = 0;
    AxisSpeeds(&x, &y, &z);
    f->SetX_axis_speed(x), f->SetY_axis_speed(y), f->SetZ_axis_speed(z);
    f->SetGame_Speed(GameSpeed());
    f->SetVolume(GetVolumeFromMixer(1));
    f->SetAzimuth(GetAzimuthFromMixer(0));
    f->SetDry_Level(32767);
    f->SetWet_Level(0);
    f->SetLowPass(GetDMixOutput(3, Kestrin::DMX_PRESET_LOWPASS));
    f->SetHiPass(0);
    f->SetForward_Replay(p->mIsRewinding ? 0 : 1);
    f->SetTrick_OTT_Volume(GetVolumeFromMixer(7));
    Commit(f);
}

}  // namespace Vyk::Audio
