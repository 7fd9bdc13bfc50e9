#include "code/audio/SFXObj/DozozBoard.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "audioassetmanager/AudioAssetManager.h"
#include "audiocore/AudioCore.h"
#include "audiocore/SoundInterfaces.h"
#include "audiocore/VoiceBuilder/VoicePatches.h"
#include "audiocore/ZtPatchManager.h"
#include "audiocore/ztaudiocontroller/System.h"
#include "code/audio/AudioSingletons.h"
#include "code/audio/AudioSystem.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "physout/PhysOutTypes.h"
#include "scaffold/GlobalAttributeCollection.h"

namespace Vyk::Audio {

namespace {

SndBase* MakeBoard(int32_t) { return new SFXObj_DozozBoard(); }

constexpr const char* kSurfaceNames[7] = {"plywood", "roughasphalt", "roughconcrete", "smoothasphalt",
                                         "smoothconcrete", "woodramp", "aggregate"};

const GlobalAttributeCollection* Tuning() { return dizov::SingletonHolder<GlobalAttributeCollection>::Get(); }

template <typename T> void Commit(T* object) {
    if (object && object->mpClass) Dulk::Class::SetMemberData(object->mpClass, object->Data());
}
template <typename T> void Delete(T*& object) {
    delete object;
    object = nullptr;
}

float Be32Float(const uint8_t* b) {
    const uint32_t bits = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

AudBoard::GrainParams GrainParamsOf(const Attrib::Gen::aud_skateboard& c, uint32_t index) {
    Attrib::Gen::RawBytes<20> raw{};
    AudBoard::GrainParams p{0, 0, 0, 0, 0};  // a missing entry reads as zeros
    if (!c.Grain_Params(raw, index)) return p;
    p.FadeInTime = Be32Float(raw.mBytes), p.SustainTime = Be32Float(raw.mBytes + 4);
    p.FadeOutTime = Be32Float(raw.mBytes + 8), p.WindowSize = Be32Float(raw.mBytes + 12);
    p.PercentageDrift = Be32Float(raw.mBytes + 16);
    return p;
}

float Clamp01(float v) { return !(v > 0.0f) ? 0.0f : v > 1.0f ? 1.0f : v; }

}  // namespace

const SndBase::TypeInfo SFXObj_DozozBoard::s_TypeInfo = {SoundTypeId::Make(0, eMM_PLAYER), "SFXObj_DozozBoard",
                                                         &SndBase::s_TypeInfo, &MakeBoard};

// ---- tuning and data ----

uint64_t SFXObj_DozozBoard::NoSurfaceKey() { return Attrib::StringToKey("none"); }

uint64_t SFXObj_DozozBoard::GetSurfaceKey(int32_t surface, eWheelType wheels, int32_t* load, int32_t* noload) {
    if (surface < 0 || surface > 6) return NoSurfaceKey();
    const bool soft = wheels == eWheelType_Soft;
    if (load) *load = (soft ? 14 : 0) + 2 * surface;
    if (noload) *noload = (soft ? 15 : 1) + 2 * surface;
    char name[40];
    std::snprintf(name, sizeof name, "%s_%s", kSurfaceNames[surface], soft ? "soft" : "hard");
    return Attrib::StringToKey(name);
}

void SFXObj_DozozBoard::LoadDataForSurface(uint64_t key, int32_t load, int32_t noload) {
    mSkateboardAttrib[mFrontLeft] = Attrib::Gen::aud_skateboard(key, 0);
    const char* file = mSkateboardAttrib[mFrontLeft].Grain_File().get();
    AudioAssetManager* assets = dizov::SingletonHolder<AudioAssetManager>::Get();
    if (!assets || !IsPlainSoundFileName(file)) return;
    char path[96];
    std::snprintf(path, sizeof path, kGrainFolder, file);
    void* data = assets->SyncLoad(path, kGrainAssetGroup, load, eAssetType_Data, 0, 1);
    const tAudioAssetInfo* info = assets->GetAssetInfo(kGrainAssetGroup, load);
    pBoardData[load] = pBoardData[noload] = data;
    mBoardDataSize[load] = mBoardDataSize[noload] = data && info ? info->dataSize : 0;
}

const void* SFXObj_DozozBoard::GrainDataFor(int32_t index, uint32_t* size) const {
    int32_t i = index;
    if (i >= 0 && i < eDozozBoard_Plywood_Soft_Load * 2 && !pBoardData[i] && i >= eDozozBoard_Plywood_Soft_Load) i -= 14;
    if (i < 0 || i >= eDozozBoard_Max || !pBoardData[i]) {
        if (size) *size = 0;
        return nullptr;
    }
    if (size) *size = mBoardDataSize[i];
    return pBoardData[i];
}

// ---- life cycle ----

SFXObj_DozozBoard::SFXObj_DozozBoard() {
    mBoardVoicePatch = new (dizov::kMemCategory_Audio, "Patch", 0) VoiceBuilder::BoardSubmix_Patch();
    // The six hard-wheel grain surfaces; plywood and soft wheels are not loaded.
    for (int32_t surface = eSurfaceType_RoughAsphalt; surface <= eSurfaceType_Aggregate; ++surface) {
        int32_t load = 0, noload = 0;
        const uint64_t key = GetSurfaceKey(surface, eWheelType_Hard, &load, &noload);
        LoadDataForSurface(key, load, noload);
    }
    mSkateboardAttrib[0] = mSkateboardAttrib[1] = Attrib::Gen::aud_skateboard(NoSurfaceKey(), 0);
}

SFXObj_DozozBoard::~SFXObj_DozozBoard() {
    Destroy();
    if (AudioAssetManager* assets = dizov::SingletonHolder<AudioAssetManager>::Get())
        for (int32_t i = 0; i < eDozozBoard_Max; ++i)
            if (assets->GetAssetInfo(kGrainAssetGroup, i) && assets->GetAssetInfo(kGrainAssetGroup, i)->pData)
                assets->UnLoad(kGrainAssetGroup, i);
    if (mBoardVoicePatch) mBoardVoicePatch->Release();
    mBoardVoicePatch = nullptr;
}

void SFXObj_DozozBoard::InitSFX() {
    SFXObj_SkaterBase::InitSFX();
    if (AudioSystem* audio = dizov::SingletonHolder<AudioSystem>::Get()) audio->mpSkateboardSfx = this;
    for (auto& slot : mBoardGrainPlayer)
        for (AudBoard*& p : slot)
            if (!p) p = new AudBoard();
    for (int32_t i = 0; i < 2; ++i) mSurfaceType[i] = eSurfaceType_Max, mCurrentRollingType[i] = eRollingType_Grain;
    mfTurnIntensity = mfLastTurnIntensity = mfBreakingIntensity = 0.0f;
    mSurfaceKey = NoSurfaceKey();
    mPushScale.ClearStages();
    mPushFrequency.ClearStages();
    mPatternScale.ClearStages();
    mCurrentSurfacePattern = Physics::eSurfacePatternType_None;
    mbDuckingForSurfacePattern = 0;
}

void SFXObj_DozozBoard::Destroy() {
    if (AudioSystem* audio = dizov::SingletonHolder<AudioSystem>::Get())
        if (audio->mpSkateboardSfx == this) audio->mpSkateboardSfx = nullptr;
    for (int32_t i = 0; i < 2; ++i) StopSlot(i);
    FreeDozozBoardVoice();
    for (auto& slot : mBoardGrainPlayer)
        for (AudBoard*& p : slot) Delete(p);
    Delete(mpSqueaks);
    Delete(mpWheelSkid);
    Delete(mpRattle);
}

bool SFXObj_DozozBoard::CreateDozozBoardVoice() {
    if (mBoardVoiceBuilt) return true;
    ZtPatchManager* manager = AudioCore::GetPatchMan();
    if (!manager || !mBoardVoicePatch) return false;
    manager->InitializePatch(mBoardVoicePatch);
    mBoardVoiceBuilt = manager->ConstructPatch(mBoardVoicePatch) && mBoardVoicePatch->GetVoice(0)->getZtVoice();
    if (!mBoardVoiceBuilt) mBoardVoicePatch->Shutdown();
    return mBoardVoiceBuilt;
}

void SFXObj_DozozBoard::FreeDozozBoardVoice() {
    if (mBoardVoicePatch && mBoardVoiceBuilt) mBoardVoicePatch->Shutdown();
    mBoardVoiceBuilt = false;
}

void SFXObj_DozozBoard::PauseGrains() {
    if (!mBoardVoiceBuilt) return;
    SetPatchFloat(mBoardVoicePatch, &mBoardVoicePatch->Gain_A91F8C9A_Handle, 0.0f);
    mBoardVoicePatch->Update();
}

void SFXObj_DozozBoard::ResumeGrains() {
    if (!mBoardVoiceBuilt) return;
    SetPatchFloat(mBoardVoicePatch, &mBoardVoicePatch->Gain_A91F8C9A_Handle, 1.0f);
    mBoardVoicePatch->Update();
}

// ---- analysis ----

uint32_t SFXObj_DozozBoard::NextRandom() {
    mRandomState ^= mRandomState << 13, mRandomState ^= mRandomState >> 17, mRandomState ^= mRandomState << 5;
    return mRandomState;
}

int32_t SFXObj_DozozBoard::RollingSurfaceToMivoIndex(int32_t surface) {
    switch (surface) {
    case eSurfaceType_Grass: return 1;
    case eSurfaceType_Dirt: return 2;
    case eSurfaceType_Metal: return 4;
    case eSurfaceType_Manhole: return 10;
    case eSurfaceType_Drain: return 12;
    case eSurfaceType_Grate: return 11;
    case eSurfaceType_Vehicle: return 9;
    default: return -1;
    }
}

float SFXObj_DozozBoard::GetValueFromSpline(const Attrib::Gen::RawBytes<64>& m, float x) {
    const float u = 1.0f - x;
    float p[4];
    for (int i = 0; i < 4; ++i) p[i] = Be32Float(m.mBytes + 16 * i + 4);  // row i, column 1
    const float v = 1.0f - u;
    return v * v * v * p[0] + 3.0f * u * v * v * p[1] + 3.0f * u * u * v * p[2] + u * u * u * p[3];
}

float SFXObj_DozozBoard::SmoothData(float current, float target, float step) {
    if (target - current > step) return current + step;
    if (current - target > step) return current - step;
    return target;
}

int32_t SFXObj_DozozBoard::GetAngularValue(int32_t threshold, float value, float max) {
    const int32_t v = SoundTruncToInt(1000.0f * Utils::SafeFraction(std::fabs(value), max));
    const int32_t r = v < 1000 ? v : 1000;
    return r < threshold ? 0 : r;
}

bool SFXObj_DozozBoard::IsInManual() {
    const SFXCTL_PlayerPhysics* p = mpPhysicsCtrl;
    if (!p) return false;
    if (p->mbIsManual) mbWasInManual = 1;
    else if (mbWasInManual && (p->mNumwheelsOnGround == 0 || p->mNumwheelsOnGround == 4)) mbWasInManual = 0;
    return mbWasInManual != 0;
}

eWheelType SFXObj_DozozBoard::GetWheelType() const {
    const GlobalAttributeCollection* tuning = Tuning();
    const int32_t t = tuning && tuning->aud_skateboard_default ? int32_t(tuning->aud_skateboard_default->Wheel_Type()) : -1;
    if (t == 0 || t == 1) return eWheelType(t);
    return mpPhysicsCtrl ? mpPhysicsCtrl->mWheelHardness : eWheelType_Hard;
}

int32_t SFXObj_DozozBoard::GetSurfaceType(int32_t slot) {
    const SFXCTL_PlayerPhysics* p = mpPhysicsCtrl;
    if (!p) return eSurfaceType_Max;
    const bool leading = slot == mFrontLeft;
    if (IsInManual() && !p->mLanded[leading ? 0 : 3]) return eSurfaceType_Max;
    if (p->mbIsRailGrind) return eSurfaceType_Max;
    const int32_t override = Leading().Surface_Override();
    if (override == eSurfaceType_Max) return eSurfaceType_Max;
    if (override != -1) return eSurfaceType_Aggregate;
    const int32_t material = p->mWheelMaterial[leading ? 0 : 3];
    if (material < 0 || material >= kMaterialNone) return eSurfaceType_SmoothAsphalt;
    const int32_t s = SfxMap(material, kSfxRollingSurface);
    return s >= 0 && s <= eSurfaceType_Max ? s : eSurfaceType_Max;
}

void SFXObj_DozozBoard::StopSlot(int32_t a) {
    if (mCurrentRollingType[a] == eRollingType_Mivo) {
        Delete(mpRolling[a]);
    } else if (mbGrainsInitialized[a]) {
        for (AudBoard* g : mBoardGrainPlayer[a])
            if (g) g->Destroy();
        mbGrainsInitialized[a] = 0;
    }
    Delete(mpRolling[a]);
    mbIsRolling[a] = 0;
}

void SFXObj_DozozBoard::StartSlot(int32_t a, int32_t b) {
    const eRollingType type = GetRollingType(b);
    if (type == eRollingType_Grain) {
        int32_t load = -1, noload = -1;
        GetSurfaceKey(b, GetWheelType(), &load, &noload);
        bool any = false;
        if (CreateDozozBoardVoice()) {
            zt::audio::core::PlugIn* subMix = mBoardVoicePatch->GetVoice(0)->GetSubMixPlugin();
            const int32_t which[2] = {load, noload};
            for (int32_t k = 0; k < 2; ++k) {
                AudBoard* g = mBoardGrainPlayer[a][k];
                uint32_t size = 0;
                const void* data = GrainDataFor(which[k], &size);
                if (!g || !data || g->Initialize(subMix, data, size) != AudBoard::eGrainData::kOk) continue;
                g->mGrainParams = GrainParamsOf(mSkateboardAttrib[a], uint32_t(k));
                g->Start();
                any = true;
            }
        }
        mbGrainsInitialized[a] = any ? 1 : 0;
        NoteSkaterSound("rolling grains", a, b, any ? 1 : 0);
    } else {
        mMivoRollingID[a] = RollingSurfaceToMivoIndex(b);
        mpRolling[a] = new Dulk::Class_rolling(0, 0, 4096, 0, mMivoRollingID[a] < 0 ? 0 : mMivoRollingID[a], 0, 0, 25000, 0, 32767);
        NoteSkaterSound("Class_rolling", a, b);
    }
    mbIsRolling[a] = 1;
    if (a == mFrontLeft) {
        const Attrib::Gen::Vector4Value& v = mSkateboardAttrib[a].Foot_Brake_Slope();
        mSlopeFootBreak.Initialize({v.x, v.y, v.z, v.w});
    }
    mCurrentRollingType[a] = type;
}

void SFXObj_DozozBoard::UpdateSurfaceType() {
    SetDMIX_Input(0, 0);
    const int32_t order[2] = {mFrontLeft, 1 - mFrontLeft};
    for (int32_t a : order) {
        const int32_t b = GetSurfaceType(a);
        if (b == mSurfaceType[a]) continue;
        int32_t slot = a;
        if (mSurfaceType[a] != eSurfaceType_Max) {
            // Onto no surface (a grind, a manual's raised wheel) this slot falls silent; between two
            // real surfaces input 0 pulses, and the old sound plays on in the idle slot.
            if (b != eSurfaceType_Max) SetDMIX_Input(0, 32767);
            if (mbIsRolling[1 - a] || b == eSurfaceType_Max) {
                StopSlot(a);
            } else {
                // The old sound keeps playing here; the new surface goes to the idle slot.
                mFrontLeft = 1 - mFrontLeft;
                slot = 1 - a;
            }
        }
        mSurfaceType[slot] = b;
        if (b == eSurfaceType_Max) continue;
        int32_t load = 0, noload = 0;
        mSurfaceKey = GetSurfaceKey(b, GetWheelType(), &load, &noload);
        mSkateboardAttrib[slot] = Attrib::Gen::aud_skateboard(mSurfaceKey, 0);
        if (b != mSurfaceType[1 - slot] && !mbIsRolling[slot]) StartSlot(slot, b);
    }
    if (!mbGrainsInitialized[0] && !mbGrainsInitialized[1]) FreeDozozBoardVoice();
}

int32_t SFXObj_DozozBoard::GetMivoSpeed(int32_t n) const {
    float s = BoardSpeed();
    if (!mPushScale.bComplete) s *= mPushScale.CurValue;
    float max = 45.0f;
    if (n != -1) {
        const GlobalAttributeCollection* tuning = Tuning();
        be<float> value = 0.0f;
        if (tuning && tuning->aud_general_mivo_rolling && n >= 0) tuning->aud_general_mivo_rolling->Max_Rolling_Speed(value, uint32_t(n));
        max = value;
    }
    return SoundTruncToInt(10000.0f * SpeedFraction(s, max));
}

int32_t SFXObj_DozozBoard::GetRattleSurface() const {
    auto key = [](int32_t surface) { return GetSurfaceKey(surface, eWheelType_Hard, nullptr, nullptr); };
    if (mSurfaceKey == key(eSurfaceType_SmoothAsphalt)) return 1;
    if (mSurfaceKey == key(eSurfaceType_RoughConcrete)) return 2;
    if (mSurfaceKey == key(eSurfaceType_SmoothConcrete)) return 3;
    if (mSurfaceKey == key(eSurfaceType_Plywood) || mSurfaceKey == key(eSurfaceType_WoodRamp)) return 4;
    if (mSurfaceKey == key(eSurfaceType_Aggregate)) return 5;
    return 0;
}

float SFXObj_DozozBoard::GetTurnIntensity() {
    const SFXCTL_PlayerPhysics* p = mpPhysicsCtrl;
    const Attrib::Gen::aud_skateboard& L = Leading();
    const float turnMax = L.Turn_Max();
    const SoundVector3& v = p->mvVelocity;
    float t = p->mTurn * SpeedFraction(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 15.0f);
    if (!(t == t)) t = 0.0f;
    t = t > turnMax ? turnMax : t < -turnMax ? -turnMax : t;
    if (IsInManual()) t = 0.0f;
    mfLastTurnIntensity = t > mfLastTurnIntensity ? SmoothData(mfLastTurnIntensity, t, L.Turn_Rise_Step())
                                                  : SmoothData(mfLastTurnIntensity, t, L.Turn_Fall_Step());
    return std::fabs(mfLastTurnIntensity);
}

void SFXObj_DozozBoard::UpdateRolling(float seconds) {
    const SFXCTL_PlayerPhysics* p = mpPhysicsCtrl;
    SetDMIX_Input(4, p->mbIsPushing ? 32767 : 0);
    const Attrib::Gen::aud_skateboard& L = Leading();
    if (p->mbPushStarted) {
        const float s = SpeedFraction(BoardSpeed() - 1.0f, L.Push_Max_Speed());
        const float volume = float(L.Push_Scale_Slow()) + s * (float(L.Push_Scale_Fast()) - float(L.Push_Scale_Slow()));
        const float from = mPushScale.bComplete ? 1.0f : mPushScale.CurValue;
        mPushScale.ClearStages();
        mPushScale.AddStage(from, volume, L.Push_Scale_Attack(), Utils::LINEAR);
        mPushScale.AddStage(volume, volume, L.Push_Scale_Hold(), Utils::LINEAR);
        mPushScale.AddStage(volume, 1.0f, L.Push_Scale_Release(), Utils::LINEAR);
        const float shift = float(L.Push_Frequency_Slow()) + s * (float(L.Push_Frequency_Fast()) - float(L.Push_Frequency_Slow()));
        mPushFrequency.ClearStages();
        mPushFrequency.AddStage(0.0f, shift, L.Push_Frequency_Attack(), Utils::LINEAR);
        mPushFrequency.AddStage(shift, shift, L.Push_Frequency_Hold(), Utils::LINEAR);
        mPushFrequency.AddStage(shift, 0.0f, L.Push_Frequency_Release(), Utils::LINEAR);
        Delete(mpRattle);
        if (mbIsRolling[mFrontLeft] && mCurrentRollingType[mFrontLeft] == eRollingType_Grain) {
            const int32_t speed = SoundTruncToInt(10000.0f * SpeedFraction(BoardSpeed() - 1.0f, L.Rattle_Max_Speed()));
            mpRattle = new Dulk::Rolling_Rattle_Class(0, 0, 4096, speed, GetRattleSurface(), 0, 1, 0, 25000, 0, 32767);
            NoteSkaterSound("Rolling_Rattle_Class", speed, GetRattleSurface());
        }
    }
    if (!mPushScale.bComplete) mPushScale.Update(seconds);
    if (!mPushFrequency.bComplete) mPushFrequency.Update(seconds);
    mfTurnIntensity = GetTurnIntensity();
    float target = 0.0f;
    if (p->mbIsFootBraking) {
        const SoundVector3& a = p->mvAcceleration;
        const SoundVector3& v = p->mvVelocity;
        const float la = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z), lv = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        const float d = la > 0.0f && lv > 0.0f ? (a.x * v.x + a.y * v.y + a.z * v.z) / (la * lv) : 0.0f;
        if (d < 0.0f) target = mSlopeFootBreak.GetValue(la * std::fabs(d));
    }
    if (!(target == target)) target = 0.0f;
    mfBreakingIntensity = SmoothData(mfBreakingIntensity, target, 0.05f);
}

void SFXObj_DozozBoard::UpdateGForce() {
    mGForceBowl = mGForceHill = 0.0f;
    if (mCurrentRollingType[mFrontLeft] == eRollingType_Grain && mpPhysicsCtrl) {
        const float c = mpPhysicsCtrl->mCompression;
        const Attrib::Gen::aud_skateboard& L = Leading();
        if (c < 0.0f) mGForceBowl = Utils::SafeFraction(c, L.GForce_Bowl_Max());
        else if (c > 0.0f) mGForceHill = Utils::SafeFraction(c, L.GForce_Hill_Max());
    }
    SetDMIX_Input(2, SoundTruncToInt(32767.0f * mGForceBowl));
    SetDMIX_Input(3, SoundTruncToInt(32767.0f * mGForceHill));
}

bool SFXObj_DozozBoard::IsWheelSlide() const {
    const SFXCTL_PlayerPhysics* p = mpPhysicsCtrl;
    if (!p) return false;
    if (p->mWheelSlide > 0.0f) {
        if (!p->mbIsRailGrind) return true;
        const Attrib::Gen::aud_rails rails(Attrib::StringToKey("default"), 0);
        be<int32_t> v = -1;
        const int32_t type = rails.Slide_Grind_Type(v) ? int32_t(v) : -1;
        return (type == -1 ? p->mGrindType : type + 1) == 4;
    }
    return p->mbIsReverting || mAddToAngle >= 1;
}

int32_t SFXObj_DozozBoard::GetPowerSlideSurface() const {
    const GlobalAttributeCollection* tuning = Tuning();
    if (tuning && tuning->aud_general_wheelslide) {
        be<int32_t> v = -1;
        if (tuning->aud_general_wheelslide->Skid_Surface_Override(v) && int32_t(v) != -1) return v;
    }
    const int32_t m = mpPhysicsCtrl ? mpPhysicsCtrl->mWheelMaterial[0] : kMaterialNone;
    return m >= 0 && m < kMaterialNone ? SfxMap(m, kSfxSkidSurface) : 0;
}

void SFXObj_DozozBoard::CheckForSkids() {
    const bool sliding = IsWheelSlide();
    SetDMIX_Input(1, sliding ? 32767 : 0);
    if (!sliding || mpWheelSkid) return;
    const int32_t surface = GetPowerSlideSurface();
    if (surface >= 3) return;
    const GlobalAttributeCollection* tuning = Tuning();
    be<int32_t> enter = 0, exit = 0, wheel = -1;
    if (tuning && tuning->aud_general_wheelslide) {
        tuning->aud_general_wheelslide->Skid_Enter_Volume(enter);
        tuning->aud_general_wheelslide->Skid_Exit_Volume(exit);
        tuning->aud_general_wheelslide->Skid_Wheel_Type(wheel);
    }
    const int32_t wheelType = int32_t(wheel) == -1 ? int32_t(mpPhysicsCtrl->mWheelHardness) : int32_t(wheel);
    const int32_t angle = Utils::IntClamp(SoundTruncToInt(90.0f * mpPhysicsCtrl->mWheelSlide), 0, 90);
    mpWheelSkid = new Dulk::Class_wheels_skid(0, 32767, 0, 0, 0, 25000, 0, SoundTruncToInt(10000.0f * SpeedFraction(BoardSpeed(), 45.0f)),
                                              wheelType, surface, angle, enter, exit);
    NoteSkaterSound("Class_wheels_skid", surface, angle);
}

void SFXObj_DozozBoard::UpdateSkids() {
    if (!mpWheelSkid) return;
    if (!IsWheelSlide()) {
        Delete(mpWheelSkid);
        return;
    }
    if (mpPhysicsCtrl->mbIsReverting) mAddToAngle = mAddToAngle + 5 > 45 ? 45 : mAddToAngle + 5;
    else if (mAddToAngle > 0) mAddToAngle = mAddToAngle - 15 < 0 ? 0 : mAddToAngle - 15;
    mpWheelSkid->SetSpeed(SoundTruncToInt(10000.0f * SpeedFraction(BoardSpeed(), 45.0f)));
    mpWheelSkid->SetPitch(GetPitchFromMixer(3));
    mpWheelSkid->SetVolume(32767);
    mpWheelSkid->SetDry(GetVolumeFromMixer(4));
    mpWheelSkid->SetAzimuth(GetAzimuthFromMixer(0));
    mpWheelSkid->SetWet(GetVolumeFromMixer(13));
    mpWheelSkid->SetLowPass(GetDMixOutput(11, Kestrin::DMX_PRESET_LOWPASS));
    mpWheelSkid->SetHighPass(GetDMixOutput(12, Kestrin::DMX_PRESET_LOWPASS));
    const int32_t angle = Utils::IntClamp(SoundTruncToInt(90.0f * mpPhysicsCtrl->mWheelSlide), 0, 90) + mAddToAngle;
    mpWheelSkid->SetSlide_angle(angle > 90 ? 90 : angle);
    mpWheelSkid->SetSurface(GetPowerSlideSurface());
    Commit(mpWheelSkid);
}

void SFXObj_DozozBoard::CheckForSqueaks() {
    const GlobalAttributeCollection* tuning = Tuning();
    const Attrib::Gen::aud_skateboard* d = tuning ? tuning->aud_skateboard_default : nullptr;
    if (!d || !d->Squeaks_Enabled()) return;
    const SFXCTL_PlayerPhysics* p = mpPhysicsCtrl;
    if (!(p->mLeftFootOnDeck && p->mRightFootOnDeck && p->mNumwheelsOnGround >= 2)) {
        Delete(mpSqueaks);
        return;
    }
    const int32_t tilt = SoundTruncToInt(std::fabs(p->mDeckTilt) * 114.59155f);
    if (tilt < int32_t(d->Squeak_Tilt_Threshold())) return;
    const uint8_t side = p->mDeckTilt >= 0.0f ? 1 : 0;
    if (side != mPrevSign) Delete(mpSqueaks);
    mPrevSign = side;
    if (mpSqueaks) return;
    mpSqueaks = new Dulk::Class_Squeaks(0, 32767, 0, 0, 4096, 25000, 0, SoundTruncToInt(1000.0f * SpeedFraction(BoardSpeed(), 45.0f)), 15,
                                        GetAngularValue(50, p->mDeckLocalXYZAngularSpeed.z, d->Squeak_Max_Angular_Speed()));
    NoteSkaterSound("Class_Squeaks", side);
}

void SFXObj_DozozBoard::UpdateSqueaks() {
    if (!mpSqueaks) return;
    const GlobalAttributeCollection* tuning = Tuning();
    const Attrib::Gen::aud_skateboard* d = tuning ? tuning->aud_skateboard_default : nullptr;
    mpSqueaks->SetSpeed(SoundTruncToInt(1000.0f * SpeedFraction(BoardSpeed(), 45.0f)));
    mpSqueaks->SetVelocity(GetAngularValue(50, mpPhysicsCtrl->mDeckLocalXYZAngularSpeed.z, d ? float(d->Squeak_Max_Angular_Speed()) : 0.0f));
    mpSqueaks->SetPitch(GetPitchFromMixer(3));
    mpSqueaks->SetVolume(32767);
    mpSqueaks->SetDry(GetVolumeFromMixer(5));
    mpSqueaks->SetWet(0);
    mpSqueaks->SetLowPass(GetDMixOutput(11, Kestrin::DMX_PRESET_LOWPASS));
    mpSqueaks->SetHighPass(GetDMixOutput(12, Kestrin::DMX_PRESET_LOWPASS));
    mpSqueaks->SetAzimuth(GetAzimuthFromMixer(0));
    Commit(mpSqueaks);
}

void SFXObj_DozozBoard::UpdateRattle() {
    if (!mpRattle) return;
    mpRattle->SetVolume(32767);
    mpRattle->SetDryLevel(GetVolumeFromMixer(6));
    mpRattle->SetAzimuth(GetAzimuthFromMixer(0));
    mpRattle->SetPitch(GetPitchFromMixer(3));
    mpRattle->SetWetLevel(GetVolumeFromMixer(16));
    mpRattle->SetLoPass(GetDMixOutput(14, Kestrin::DMX_PRESET_LOWPASS));
    mpRattle->SetHiPass(GetDMixOutput(15, Kestrin::DMX_PRESET_LOWPASS));
    Commit(mpRattle);
}

void SFXObj_DozozBoard::CalcDuckerValues(float* level, int32_t* milliseconds) const {
    auto* self = const_cast<SFXObj_DozozBoard*>(this);
    float l = mVolumeDuckerMin;
    if (mVolumeDuckerMax != mVolumeDuckerMin) {
        const int32_t c = SoundTruncToInt(100.0f * (mVolumeDuckerMax - mVolumeDuckerMin));
        const int32_t range = c < 0 ? -c : c;
        const int32_t offset = range ? int32_t(self->NextRandom() % uint32_t(range)) : 0;
        l = mVolumeDuckerMin + float(c < 1 ? -offset : offset) / 100.0f;
    }
    int32_t t = mVolumeDuckerMinTime;
    if (mVolumeDuckerMaxTime != mVolumeDuckerMinTime) {
        const int64_t span = int64_t(mVolumeDuckerMaxTime) - int64_t(mVolumeDuckerMinTime);
        t = mVolumeDuckerMinTime + int32_t(self->NextRandom() % uint64_t(span < 0 ? -span : span));
    }
    *level = l;
    *milliseconds = t;
}

void SFXObj_DozozBoard::CheckForPatternScaling(float seconds) {
    const GlobalAttributeCollection* tuning = Tuning();
    int32_t pattern = -1;
    if (tuning && tuning->aud_cracks_default) {
        be<int32_t> v = -1;
        if (tuning->aud_cracks_default->Pattern_Override(v)) pattern = v;
    }
    if (pattern == -1) pattern = mpPhysicsCtrl->mSurfacePattern[0];
    if (pattern != mCurrentSurfacePattern) {
        mCurrentSurfacePattern = pattern;
        mPatternScale.ClearStages();
        mbDuckingForSurfacePattern = 0;
        const uint64_t key = AudioSystemUtil::SurfacePatternToKey(Physics::tSurfacePatternType(pattern));
        if (pattern == Physics::eSurfacePatternType_None || key == 0) return;
        const Attrib::Gen::aud_cracks cracks(key, 0);
        mVolumeDuckerMin = cracks.Duck_Min(), mVolumeDuckerMax = cracks.Duck_Max();
        mVolumeDuckerMinTime = cracks.Duck_Min_Time(), mVolumeDuckerMaxTime = cracks.Duck_Max_Time();
        if (mVolumeDuckerMin == 1.0f && mVolumeDuckerMax == 1.0f) return;
        float level;
        int32_t ms;
        CalcDuckerValues(&level, &ms);
        mPatternScale.AddStage(1.0f, level, ms, Utils::LINEAR);
        mDuckingTarget = level;
        mbDuckingForSurfacePattern = 1;
    } else if (!mPatternScale.bComplete) {
        mPatternScale.Update(seconds);
    }
}

void SFXObj_DozozBoard::UpdatePatternScaling() {
    if (!mbDuckingForSurfacePattern || !mPatternScale.bComplete) return;
    float level;
    int32_t ms;
    CalcDuckerValues(&level, &ms);
    mPatternScale.ClearStages();
    if (mDuckingTarget < 1.0f) mPatternScale.AddStage(mDuckingTarget, 1.0f, ms, Utils::LINEAR), mDuckingTarget = 1.0f;
    else mPatternScale.AddStage(1.0f, level, ms, Utils::LINEAR), mDuckingTarget = level;
}

void SFXObj_DozozBoard::UpdateParams(float seconds) {
    if (!mpPlayerState || !mpPhysicsCtrl) return;
    UpdateSurfaceType();
    UpdateRolling(seconds);
    UpdateGForce();
    CheckForSkids();
    CheckForSqueaks();
    CheckForPatternScaling(seconds);
}

// ---- output ----

void SFXObj_DozozBoard::UpdateVoices() {
    if (!mBoardVoiceBuilt) return;
    float shift = 0.0f;
    if (IsInManual()) {
        const int32_t slot = mCurrentRollingType[0] == eRollingType_Grain ? 0 : mCurrentRollingType[1] == eRollingType_Grain ? 1 : 0;
        shift = mSkateboardAttrib[slot].Manual_Frequency_Shift();
    }
    if (!mPushFrequency.bComplete) shift += mPushFrequency.CurValue;
    if (mGForceBowl > 0.0f) shift += mGForceBowl * float(Leading().Bowl_Frequency_Shift());
    VoiceBuilder::BoardSubmix_Patch* patch = mBoardVoicePatch;
    SetPatchFloat(patch, &patch->Frequency_69191FAE_Handle, float(GetDMixOutput(12, Kestrin::DMX_PRESET_LOWPASS)));
    SetPatchFloat(patch, &patch->Frequency_0EB4DA9A_Handle, float(GetDMixOutput(11, Kestrin::DMX_PRESET_LOWPASS)));
    SetPatchFloat(patch, &patch->Frequency_69AFDC9B_Handle, shift);
    patch->Update();
    SetPatchFloat(patch, &patch->Pan_angle_648E6FC4_Handle, 360.0f * float(GetAzimuthFromMixer(0)) / 65535.0f);
    patch->Update();
}

void SFXObj_DozozBoard::ProcessUpdate() {
    if (!mpPlayerState || !mpPhysicsCtrl) return;
    UpdateVoices();
    const float dt = FrameSeconds();
    for (int32_t i = 0; i < 2; ++i) {
        if (!mbIsRolling[i]) continue;
        float s = BoardSpeed();
        if (!mPushScale.bComplete) s *= mPushScale.CurValue;
        if (mCurrentRollingType[i] == eRollingType_Mivo) {
            Dulk::Class_rolling* r = mpRolling[i];
            if (!r) continue;
            r->SetVolume(32767);
            r->SetDryLevel(GetVolumeFromMixer(1));
            r->SetAzimuth(GetAzimuthFromMixer(0));
            r->SetPitch(GetPitchFromMixer(3));
            r->SetSpeed(GetMivoSpeed(mMivoRollingID[i]));
            r->SetWetLevel(mMivoRollingID[i] == 1 ? 0 : GetVolumeFromMixer(13));
            r->SetLoPass(GetDMixOutput(11, Kestrin::DMX_PRESET_LOWPASS));
            r->SetHiPass(GetDMixOutput(12, Kestrin::DMX_PRESET_LOWPASS));
            r->SetManual(mpPhysicsCtrl->mbIsManual || mpPhysicsCtrl->mbIsManualBraking ? 1 : 0);
            Commit(r);
            continue;
        }
        if (!mbGrainsInitialized[i]) continue;
        const Attrib::Gen::aud_skateboard& L = mSkateboardAttrib[i];
        const float x = GetValueFromSpline(L.Intensity_Curve(), SpeedFraction(s, L.Intensity_Max_Speed()));
        const bool ducking = mbDuckingForSurfacePattern != 0;
        AudBoard::UpdateParams load;
        load.Intensity = Clamp01(x);
        float v = float(GetVolumeFromMixer(1)) / 32767.0f * (1.0f - std::max(mfTurnIntensity, mfBreakingIntensity));
        if (IsInManual()) v *= float(L.Manual_Volume_Scale());
        if (ducking) v *= mPatternScale.CurValue;
        load.Volume = v;
        load.Pitch = float(GetPitchFromMixer(3)) / 4096.0f;
        AudBoard::UpdateParams noload = load;
        noload.Intensity = Clamp01(x - 0.1f);
        float w = float(GetVolumeFromMixer(2)) / 32767.0f * mfTurnIntensity;
        if (ducking) w *= mPatternScale.CurValue;
        if (mGForceBowl > 0.0f) {
            const Attrib::Gen::aud_skateboard& F = Leading();
            const float c = float(F.Bowl_Boost_Max_Speed()) > 0.0f ? SpeedFraction(s, F.Bowl_Boost_Max_Speed()) : 1.0f;
            w += c * float(F.Bowl_Boost_Scale()) * mGForceBowl * v;
            w = w > 1.0f ? 1.0f : w;
        }
        noload.Volume = w;
        if (mBoardGrainPlayer[i][0]) mBoardGrainPlayer[i][0]->Update(load);
        if (mBoardGrainPlayer[i][1]) mBoardGrainPlayer[i][1]->Update(noload);
    }
    (void)dt;
    UpdateSkids();
    UpdateSqueaks();
    UpdateRattle();
    UpdatePatternScaling();
}

}  // namespace Vyk::Audio
