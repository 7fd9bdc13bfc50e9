#include "code/audio/SFXObj/Contacts.h"

#include <cmath>

#include "audiocore/AudioUtils.h"
#include "audiocore/SoundInterfaces.h"
#include "physout/PhysOutTypes.h"
#include "phystypes/PhysicsStates.h"

namespace Vyk::Audio {

namespace {

SndBase* MakeContacts(int32_t) { return new SFXObj_Contacts(); }

// Collision sound types, numbered in the order the table names them.
enum MIVO_TYPE : int32_t {
    MIVO_TYPE_UNKNOWN = -1,
    kConcrete = 0, kWood1, kWood1Up, kWood2, kWood3, kWood3Up, kWood4, kGrass, kRailSolidRound1, kRailSolidRound2,
    kRailSolidSquare1, kRailHollowRound1, kRailHollowRound2, kRailHollowRound3, kRailHollowRound4, kMetalHollowSquare1,
    kMetalHollowSquare2, kMetalHollowSquare3, kMetalHollowSquare4, kHollowMetal1, kHollowMetal2, kMetalSheet, kComplexMetal1,
    kPlasticBig = kComplexMetal1 + 8, kPlasticSmall, kPlasticSmallShaky, kGlassLarge, kGlassSmall, kFoliageLeaves, kBush,
    kPottery, kCardboardBox, kPaper, kGarbage, kGarbageSpill, kBoard, kTruck, kBodyHead, kBodyTorso, kBodyLeg, kBodyArm,
    kBodyFoot, kClothSkin, kClothDenim, kClothCotton, kBoneCrack, kBoneSnap,
};

struct MappingTable {
    tAudioSurfaceMapping rows[84];
    constexpr MappingTable() : rows{} {
        for (auto& r : rows) r = {MIVO_TYPE_UNKNOWN, 0, 0};
        auto set = [&](int from, int to, int32_t type, uint8_t soft, uint8_t land) {
            for (int m = from; m <= to; ++m) rows[m] = {type, soft, land};
        };
        set(0, 4, kConcrete, 0, 0), set(52, 53, kConcrete, 0, 0), set(62, 65, kConcrete, 0, 0);
        set(5, 6, kWood1, 0, 0), set(40, 40, kWood1, 0, 0), set(41, 41, kWood1Up, 0, 0), set(42, 42, kWood2, 0, 0);
        set(43, 43, kWood3, 0, 0), set(44, 44, kWood3Up, 0, 0), set(45, 45, kWood4, 0, 0);
        set(7, 7, kGrass, 1, 1), set(9, 9, kGrass, 1, 1), set(8, 8, MIVO_TYPE_UNKNOWN, 0, 1);
        set(10, 11, kRailSolidRound1, 0, 1), set(66, 66, kRailSolidRound1, 0, 1), set(12, 12, kRailSolidRound2, 0, 1);
        set(13, 14, kRailSolidSquare1, 0, 1), set(67, 67, kRailSolidSquare1, 0, 1);
        set(15, 17, kRailHollowRound1, 0, 1), set(18, 20, kRailHollowRound2, 0, 1), set(21, 21, kRailHollowRound3, 0, 1);
        set(22, 22, kRailHollowRound4, 0, 1), set(23, 23, kMetalHollowSquare1, 0, 1), set(68, 68, kMetalHollowSquare1, 0, 1);
        set(24, 24, kMetalHollowSquare2, 0, 1), set(25, 26, kMetalHollowSquare3, 0, 1), set(27, 27, kMetalHollowSquare4, 0, 1);
        set(28, 28, kHollowMetal1, 0, 1), set(29, 29, kHollowMetal2, 0, 1), set(30, 30, kMetalSheet, 0, 1);
        for (int k = 0; k < 8; ++k) set(31 + k, 31 + k, kComplexMetal1 + k, 0, 1);
        set(39, 39, kComplexMetal1 + 7, 0, 1);
        set(46, 46, kPlasticBig, 0, 1), set(49, 49, kPlasticBig, 0, 1), set(47, 47, kPlasticSmall, 0, 1);
        set(48, 48, kPlasticSmallShaky, 0, 1);
        set(50, 50, kGlassLarge, 0, 0), set(61, 61, kGlassLarge, 0, 0), set(51, 51, kGlassSmall, 0, 0);
        set(54, 54, kFoliageLeaves, 1, 1), set(55, 55, kBush, 1, 1);
        set(56, 56, kPottery, 0, 0), set(58, 58, kCardboardBox, 0, 0), set(57, 57, kPaper, 1, 0), set(59, 59, kGarbage, 1, 0);
        set(60, 60, kGarbageSpill, 1, 0);
        set(69, 69, kBoard, 0, 0), set(70, 70, kTruck, 0, 0);
        const int32_t body[10] = {kBodyHead, kBodyTorso, kBodyLeg, kBodyArm, kBodyFoot, kClothSkin, kClothDenim, kClothCotton, kBoneCrack, kBoneSnap};
        for (int k = 0; k < 10; ++k) set(71 + k, 71 + k, body[k], 1, 0);
        set(81, 82, MIVO_TYPE_UNKNOWN, 1, 0);
    }
};
constexpr MappingTable kMapping;

// A one-shot: made with its members (which plays it), released at once.
template <typename T, typename... Args> void PlayOnce(const char* name, int32_t a, int32_t b, Args... args) {
    NoteSkaterSound(name, a, b);
    delete new T(args...);
}

}  // namespace

const tAudioSurfaceMapping& AudioSurfaceMapping(int32_t material) {
    return kMapping.rows[material >= 0 && material < SFXObj_SkaterBase::kMaterialNone ? material : 83];
}

const SndBase::TypeInfo SFXObj_Contacts::s_TypeInfo = {SoundTypeId::Make(1, eMM_PLAYER), "SFXObj_Contacts", &SndBase::s_TypeInfo,
                                                       &MakeContacts};

SFXObj_Contacts::SFXObj_Contacts()
    : mCollisionsAttrib(Attrib::StringToKey("default"), 0), mContactsAttrib(Attrib::StringToKey("default"), 0) {
    mOllie.Init();
    for (tFootInfo& f : mFeet) f.Init();
    mOutOfManual.Reset();
    for (tWheelHitInfo& h : mLand) h.Reset();
    UpdateTunableValues();
}

SFXObj_Contacts::~SFXObj_Contacts() { Destroy(); }

void SFXObj_Contacts::Destroy() {
    delete mpFootDrag;
    mpFootDrag = nullptr;
}

void SFXObj_Contacts::UpdateTunableValues() {
    const Attrib::Gen::aud_collisions& c = mCollisionsAttrib;
    mOlliesReverbVol = c.Ollies_Reverb_Volume(), mOlliesPreOllieVol = c.Ollies_Pre_Ollie_Volume();
    mOlliesDecay2Vol = c.Ollies_Decay2_Volume(), mOlliesDecay1Vol = c.Ollies_Decay1_Volume();
    mOlliesAttackVol = c.Ollies_Attack_Volume(), mLandingTicVol = c.Landing_Tic_Volume();
    mLandingSwtVol = c.Landing_Sweetener_Volume(), mLandingReverbVol = c.Landing_Reverb_Volume();
    mLandingImpactVol = c.Landing_Impact_Volume(), mLandingDecayVol = c.Landing_Decay_Volume();
    mCollisionSwtVol = c.Collision_Sweetener_Volume(), mCollisionImpactVol = c.Collision_Impact_Volume();
}

// ---- materials ----

int32_t SFXObj_Contacts::GetOllieLandType(int32_t* wheelType) const {
    if (wheelType) *wheelType = mpPhysicsCtrl ? int32_t(mpPhysicsCtrl->mWheelHardness) : 0;
    const int32_t override = mContactsAttrib.OllieLand_Material_Override();
    if (override != -1) return override;
    const int32_t m = mpPhysicsCtrl ? mpPhysicsCtrl->mWheelMaterial[0] : kMaterialNone;
    if (m < 0 || m >= kMaterialNone) return eOLMaterial_Concrete;
    return SfxMap(m, kSfxOllieLandMaterial);
}

int32_t SFXObj_Contacts::GetPushSurface() const {
    const int32_t override = mContactsAttrib.Push_Surface_Override();
    if (override != -1) return override;
    const int32_t m = mpPhysicsCtrl ? mpPhysicsCtrl->mWheelMaterial[0] : kMaterialNone;
    return m >= 0 && m < kMaterialNone ? SfxMap(m, kSfxFootSurface) : 0;
}

int32_t SFXObj_Contacts::GetFootDragSurface(bool manualBraking) const {
    const int32_t override = mContactsAttrib.Drag_Surface_Override();
    if (override != -1) return override;
    const int32_t m = mpPhysicsCtrl ? mpPhysicsCtrl->mWheelMaterial[manualBraking ? 2 : 0] : kMaterialNone;
    int32_t s = m >= 0 && m < kMaterialNone ? SfxMap(m, kSfxFootSurface) : 0;
    if (manualBraking && s == 1) s = 0;
    return s;
}

int32_t SFXObj_Contacts::GetRailMaterial() const {
    const int32_t m = mpPhysicsCtrl ? mpPhysicsCtrl->mGrindMaterial : kMaterialNone;
    return m == kMaterialNone ? 10 : m;
}

int32_t SFXObj_Contacts::GetAdjustedHardness(int32_t m) {
    if (m == 72 || (m >= 76 && m <= 78)) return 0;
    if (m == 70) return 2;
    if (m == 69 || m == 71 || (m >= 73 && m <= 75)) return 1;
    return SfxMap(m, kSfxHardness);
}

int32_t SFXObj_Contacts::FirstLandedMaterial() const {
    for (int32_t w = 0; w < 4; ++w)
        if (mpPhysicsCtrl->mWheelMaterial[w] != kMaterialNone) return mpPhysicsCtrl->mWheelMaterial[w];
    return kMaterialNone;
}

// ---- analysis ----

bool SFXObj_Contacts::CheckForManual() {
    const SFXCTL_PlayerPhysics* p = mpPhysicsCtrl;
    if (p->mbIsManual || !mLastInManual) {
        mLastInManual = p->mbIsManual;
        return false;
    }
    int32_t down = 0;
    for (int32_t w = 0; w < 4; ++w) down += p->mLanded[w] ? 1 : 0;
    if (down >= 3) {
        int32_t wheelType = 0;
        mOutOfManual.material = GetOllieLandType(&wheelType);
        mOutOfManual.wheelType = wheelType;
        mOutOfManual.numWheels = eNumWheels_Tick;
        mOutOfManual.hitLevel = 1000;
        mOutOfManual.volume = 0;
        mOutOfManual.triggerSound = 1;
        for (uint8_t& w : mWheelPlayed) w = 1;
        mLastInManual = 0;
        return true;
    }
    if (down == 0) mLastInManual = 0;
    return false;
}

void SFXObj_Contacts::CheckForWheelHits(bool manualEnded) {
    const SFXCTL_PlayerPhysics* p = mpPhysicsCtrl;
    SetDMIX_Input(3, 0);
    SetDMIX_Input(4, 0);
    int32_t fresh = 0, level = 0;
    bool isNew[4] = {};
    for (int32_t w = 0; w < 4; ++w) {
        if (p->mLanded[w] && !mWheelPlayed[w]) {
            isNew[w] = true;
            ++fresh;
            level = std::max(level, p->mImpactLevel[w]);
        } else if (!p->mLanded[w]) {
            mWheelPlayed[w] = 0;
        }
    }
    int32_t played = 0;
    for (uint8_t w : mWheelPlayed) played += w ? 1 : 0;
    if (fresh == 4 && level > 310) {
        SetDMIX_Input(6, SoundTruncToInt(32767.0f * SpeedFraction(BoardSpeed(), 45.0f)));
        SetDMIX_Input(level <= 500 ? 3 : 4, 32767);
    }
    const bool twoLastSilent = manualEnded || mLastInManual;
    if (fresh >= 3) PlayWheelHit(eNumWheels_Four, level);
    else if (fresh == 2) {
        if (played == 0) PlayWheelHit(eNumWheels_TwoFirst, level);
        else if (played == 2) {
            if (!twoLastSilent) PlayWheelHit(eNumWheels_TwoLast, level);
        } else PlayWheelHit(eNumWheels_Four, level);
    } else if (fresh == 1) {
        if (played == 2) {
            if (!twoLastSilent) PlayWheelHit(eNumWheels_TwoLast, level);
        } else if (played != 3) PlayWheelHit(eNumWheels_One, level);
    }
    for (int32_t w = 0; w < 4; ++w)
        if (isNew[w]) mWheelPlayed[w] = 1;
}

void SFXObj_Contacts::PlayWheelHit(eNumWheels numWheels, int32_t level) {
    for (tWheelHitInfo& h : mLand) {
        if (h.triggerSound) continue;
        int32_t wheelType = 0;
        h.material = GetOllieLandType(&wheelType);
        h.wheelType = wheelType;
        h.numWheels = numWheels;
        h.hitLevel = level;
        h.triggerSound = 1;
        return;
    }
    // Every slot still waits to sound: this hit is dropped.
}

void SFXObj_Contacts::CheckForJumpsAndLands() {
    const SFXCTL_PlayerPhysics* p = mpPhysicsCtrl;
    ++mLandTick;
    for (int32_t i : {0, 1, 10, 7}) SetDMIX_Input(i, 0);
    if (p->mInAir && !mLastInAir && p->mbIsPerformingTrick && p->mTrickType != -1) {
        if (!mLastInGrind) TakeOffGround();  // a take-off from a grind has no sound of its own
    }
    if (!p->mInAir && mLastInAir && !p->mbIsRailGrind) LandGround();
    if (p->mInAir) mTimeInAir = p->mTimeInAir;
    mbWasWipingOut = p->mbIsWipingOut;
    mLastInAir = p->mInAir;
    if (p->mbIsRailGrind && !mLastInGrind) mTriggerLandRail = 1;
    mLastInGrind = p->mbIsRailGrind;
}

void SFXObj_Contacts::TakeOffGround() {
    if (mLandTick < 2) return;
    mOllie.velocity = Utils::IntClamp(GetCollisionLevel(mpPhysicsCtrl->mJumpFraction), 0, 1000);
    mOllie.material = GetOllieLandType(nullptr);
    mOllie.volume = 0;
    mOllie.triggerSound = 1;
    SetDMIX_Input(0, 32767);
}

void SFXObj_Contacts::LandGround() {
    const SFXCTL_PlayerPhysics* p = mpPhysicsCtrl;
    mLandTick = 0;
    SetDMIX_Input(1, 32767);
    if (AudioSurfaceMapping(FirstLandedMaterial()).playLand) {
        mTriggerLandCollision = 1;
        SetDMIX_Input(7, 32767);
    }
    int32_t level = -1;
    for (int32_t w = 0; w < 4; ++w)
        if (p->mLanded[w]) level = std::max(level, p->mImpactLevel[w]);
    SetDMIX_Input(2, level < 311 ? 0 : level < 501 ? 16000 : 32767);
}

bool SFXObj_Contacts::PlayFootDragForPowerSlide() const {
    const SFXCTL_PlayerPhysics* p = mpPhysicsCtrl;
    if (!(p->mWheelSlide > 0.0f) || p->mbIsRailGrind) return false;
    const int32_t m = p->mWheelMaterial[0];
    if (m < 0 || m >= kMaterialNone) return false;
    const int32_t s = SfxMap(m, kSfxSkidSurface);
    return s == 3 || s == 4;
}

void SFXObj_Contacts::CheckForStops() {
    const SFXCTL_PlayerPhysics* p = mpPhysicsCtrl;
    const bool slide = PlayFootDragForPowerSlide();
    if (!(p->mbIsFootBraking || p->mbIsManualBraking || slide) || mpFootDrag) return;
    const Attrib::Gen::aud_contacts& c = mContactsAttrib;
    const int32_t speed = SoundTruncToInt(10000.0f * Utils::SafeFraction((BoardSpeed() - float(c.Drag_Min_Speed())) * 3.6f, c.Drag_Max_Speed()));
    const int32_t surface = GetFootDragSurface(p->mbIsManualBraking);
    const int32_t parts = p->mbIsFootBraking || slide ? 0 : 1;
    NoteSkaterSound("Class_foot_drag", surface, parts);
    mpFootDrag = new Dulk::Class_foot_drag(0, 32767, 0, 0, 0, 25000, 0, speed, surface, c.Drag_Enter_Volume(), c.Drag_Exit_Volume(), parts);
}

// The body's side of the analysis: inputs 8 and 9 cleared, the largest contact force noted, and
// whether a bail runs. Nothing sets mbFirstCollision, so the first-impact input never rises.
void SFXObj_Contacts::CheckForBodyCollisions() {
    SetDMIX_Input(8, 0);
    SetDMIX_Input(9, 0);
    const Physics::SkeletonCollisionInfoAudio& body = mpPhysicsCtrl->mSkeletonCollisionInfo;
    mMaxBodyCollisionForce = 0.0f;
    for (float f : body.mContactForce)
        if (f > mMaxBodyCollisionForce) mMaxBodyCollisionForce = f;  // NaN never compares greater
    if (mbFirstCollision && mMaxBodyCollisionForce > 0.0f) SetDMIX_Input(8, 32767);
    mbInBailLastUpdate = mpPhysicsCtrl->mbIsWipingOut;
}

void SFXObj_Contacts::UpdateParams(float) {
    if (!mpPlayerState || !mpPhysicsCtrl) return;
    CheckForWheelHits(CheckForManual());
    CheckForJumpsAndLands();
    CheckForStops();
    CheckForBodyCollisions();
}

// ---- output ----

void SFXObj_Contacts::UpdateJumpsAndLands() {
    mOllie.volume = GetVolumeFromMixer(2);
    mOllie.pitch = GetPitchFromMixer(1);
    mOllie.azimuth = GetAzimuthFromMixer(0);
    for (tWheelHitInfo* h : {&mLand[0], &mLand[1], &mLand[2], &mLand[3], &mOutOfManual}) {
        if (!h->triggerSound) continue;
        h->volume = GetVolumeFromMixer(3), h->pitch = mOllie.pitch, h->azimuth = mOllie.azimuth;
    }
    LandGroundTrigger();
    LandRailTrigger();
    if (mTimeSinceLandBuffer > 0.0f) mTimeSinceLandBuffer -= FrameSeconds();
}

void SFXObj_Contacts::LandGroundTrigger() {
    if (!mTriggerLandCollision) return;
    mTriggerLandCollision = 0;
    const int32_t material = FirstLandedMaterial();
    if (!AudioSurfaceMapping(material).playLand) return;
    const Attrib::Gen::aud_contacts& c = mContactsAttrib;
    const int32_t level = GetCollisionLevel(Utils::SafeFraction(mTimeInAir, c.Land_Max_Air_Time()));
    const float out = float(GetVolumeFromMixer(25));
    PlayCollisionSound(c.Land_Impactor_Material(), material, level, level, SoundTruncToInt(float(c.Land_Impactor_Volume()) * out),
                       SoundTruncToInt(float(c.Land_Surface_Volume()) * out), eCollisionSource_Board);
}

void SFXObj_Contacts::LandRailTrigger() {
    if (!mTriggerLandRail) return;
    mTriggerLandRail = 0;
    if (mTimeSinceLandBuffer > 0.0f) return;
    const int32_t level = Utils::IntClamp(GetCollisionLevel(mpPhysicsCtrl->mGrindImpact), 0, 1000);
    const int32_t volume = GetVolumeFromMixer(25);
    const int32_t type = mpPhysicsCtrl->mGrindType;
    const int32_t impactor = type == Physics::GRIND_TYPE_BOARDSLIDE || type == Physics::GRIND_TYPE_TIPSLIDE ? 69 : 70;
    PlayCollisionSound(impactor, GetRailMaterial(), level, level, volume, volume, eCollisionSource_Board);
    mTimeSinceLandBuffer = 0.5f;
}

void SFXObj_Contacts::PlayCollisionSound(int32_t impactor, int32_t surface, int32_t impactorVelocity, int32_t surfaceVelocity,
                                         int32_t impactorVolume, int32_t surfaceVolume, eCollisionSource source) {
    const bool board = source == eCollisionSource_Board;
    const int32_t pitch = GetPitchFromMixer(board ? 27 : 23), azimuth = GetAzimuthFromMixer(board ? 26 : 22);
    const tAudioSurfaceMapping& row = AudioSurfaceMapping(impactor);
    if (row.mivo_type == -1) return;
    int32_t hardness = 0;
    if (!row.onlySoft && surface >= 0 && surface < kMaterialNone) hardness = GetAdjustedHardness(surface);
    const int32_t code = hardness == 0 ? 1 : hardness == 1 ? 2 : 3;
    const int32_t onBoard = mpPhysicsCtrl && (mpPhysicsCtrl->mLeftFootOnDeck || mpPhysicsCtrl->mRightFootOnDeck) ? 1 : 0;
    PlayOnce<Dulk::Class_Collision>("Class_Collision", row.mivo_type, impactorVelocity, impactorVolume, azimuth, pitch, 32767, 32767,
                                    row.mivo_type, impactorVelocity, code, 1, mCollisionImpactVol, mCollisionSwtVol, onBoard);
    if (surface < 0 || surface >= kMaterialNone) return;
    const tAudioSurfaceMapping& s = AudioSurfaceMapping(surface);
    if (s.mivo_type == -1) return;
    PlayOnce<Dulk::Class_Collision>("Class_Collision", s.mivo_type, surfaceVelocity, surfaceVolume, azimuth, pitch, 32767, 32767,
                                    s.mivo_type, surfaceVelocity, code, 1, mCollisionImpactVol, mCollisionSwtVol, onBoard);
}

void SFXObj_Contacts::PlayWheelHitSound(const tWheelHitInfo& h) {
    const int32_t order = h.numWheels == eNumWheels_Four       ? 4
                          : h.numWheels == eNumWheels_TwoFirst ? 2
                          : h.numWheels == eNumWheels_TwoLast  ? 3
                          : h.numWheels == eNumWheels_One      ? 1
                                                               : 0;
    PlayOnce<Dulk::Class_Landing>("Class_Landing", order, h.hitLevel, h.volume, h.azimuth, h.pitch, h.dry_Level, h.wet_Level, h.lowPass,
                                  h.hiPass, h.wheelType == eWheelType_Soft ? 1 : 0, h.material == eOLMaterial_Wood ? 1 : 0,
                                  Utils::IntClamp(h.hitLevel, 0, 1000), order, mLandingImpactVol, mLandingDecayVol, mLandingSwtVol,
                                  mLandingReverbVol, mLandingTicVol);
}

void SFXObj_Contacts::TriggerSounds() {
    if (mOllie.triggerSound) {
        PlayOnce<Dulk::Class_Olies>("Class_Olies", mOllie.velocity, mOllie.volume, mOllie.volume, mOllie.azimuth, mOllie.pitch,
                                    mOllie.material, mOllie.velocity, mOlliesPreOllieVol, mOlliesAttackVol, mOlliesDecay1Vol,
                                    mOlliesDecay2Vol, mOlliesReverbVol);
        mOllie.triggerSound = 0;
    }
    for (tWheelHitInfo& h : mLand)
        if (h.triggerSound) PlayWheelHitSound(h), h.triggerSound = 0;
    if (mOutOfManual.triggerSound) PlayWheelHitSound(mOutOfManual), mOutOfManual.triggerSound = 0;
}

void SFXObj_Contacts::PlayFootCatch(eFootCatchType type, int32_t foot, float speed) {
    const Attrib::Gen::aud_contacts& c = mContactsAttrib;
    const float time = type == eFootCatchType_Both_feet ? mBothFeetTimeInAir : mFeet[foot].mTimeInAir;
    if (!(time > float(c.Catch_Min_Air_Time())) || !(speed >= float(c.Catch_Min_Foot_Speed()))) return;
    const int32_t velocity = SoundTruncToInt(1000.0f * Utils::SafeFraction(speed, c.Catch_Max_Foot_Speed()));
    PlayOnce<Dulk::Class_foot_catch>("Class_foot_catch", type, velocity, GetVolumeFromMixer(8), GetAzimuthFromMixer(0), GetPitchFromMixer(1),
                                     32767, 0, 250000, 0, velocity, int32_t(type), 32767, 32767, mpPhysicsCtrl->mInAir ? 1 : 0);
}

void SFXObj_Contacts::PlayFootCatchHelper(float speed, int32_t foot) {
    if (mNumFeetOnBoard == 0) PlayFootCatch(eFootCatchType_Both_feet, foot, speed);
    else if (mNumFeetOnBoard == 1) PlayFootCatch(eFootCatchType_First_foot, foot, speed);
    else if (mNumFeetOnBoard == 2) PlayFootCatch(eFootCatchType_Second_foot, foot, speed), mNumFeetOnBoard = 0;
}

void SFXObj_Contacts::UpdateFootCatches() {
    const SFXCTL_PlayerPhysics* p = mpPhysicsCtrl;
    const uint8_t on[2] = {p->mRightFootOnDeck, p->mLeftFootOnDeck};
    const float speed[2] = {p->mRightFootYSpeed, p->mLeftFootYSpeed};
    const float dt = FrameSeconds();
    for (int32_t f = 0; f < 2; ++f)
        if (!on[f]) mFeet[f].mTimeInAir += dt;
    const bool lands[2] = {on[0] && !mFeet[0].bWasInAir, on[1] && !mFeet[1].bWasInAir};
    if (lands[0] && lands[1]) {
        mNumFeetOnBoard = 0;
        mBothFeetTimeInAir = std::max(mFeet[0].mTimeInAir, mFeet[1].mTimeInAir);
        PlayFootCatchHelper(std::max(speed[0], speed[1]), 0);
        mFeet[0].mTimeInAir = mFeet[1].mTimeInAir = mBothFeetTimeInAir = 0.0f;
    } else {
        for (int32_t f = 0; f < 2; ++f) {
            if (!lands[f]) continue;
            ++mNumFeetOnBoard;
            PlayFootCatchHelper(speed[f], f);
            mFeet[f].mTimeInAir = 0.0f;
        }
    }
    for (int32_t f = 0; f < 2; ++f) mFeet[f].bWasInAir = on[f];
}

void SFXObj_Contacts::UpdateFootScrapes() {
    const SFXCTL_PlayerPhysics* p = mpPhysicsCtrl;
    const Attrib::Gen::aud_contacts& c = mContactsAttrib;
    if (!c.Scrapes_Enabled() || p->mNumwheelsOnGround < 2) return;
    const float threshold = float(c.Scrape_Speed()) / 100.0f;
    if (p->mRightFootOnDeck && p->mRightFootAngularSpeed > threshold)
        PlayOnce<Dulk::Class_foot_scrapes_Right>("Class_foot_scrapes_Right", 0, 0, GetVolumeFromMixer(9), GetAzimuthFromMixer(0),
                                                 GetPitchFromMixer(1), 32767, 0, 25000, 0);
    if (p->mLeftFootOnDeck && p->mLeftFootAngularSpeed > threshold)
        PlayOnce<Dulk::Class_foot_scrapes_Left>("Class_foot_scrapes_Left", 0, 0, GetVolumeFromMixer(9), GetAzimuthFromMixer(0),
                                                GetPitchFromMixer(1), 32767, 0, 25000, 0);
}

void SFXObj_Contacts::UpdateStops() {
    if (!mpFootDrag) return;
    const SFXCTL_PlayerPhysics* p = mpPhysicsCtrl;
    const bool slide = PlayFootDragForPowerSlide();
    if (!(p->mbIsFootBraking || p->mbIsManualBraking || slide)) {
        delete mpFootDrag;
        mpFootDrag = nullptr;
        return;
    }
    const Attrib::Gen::aud_contacts& c = mContactsAttrib;
    mpFootDrag->SetSpeed(SoundTruncToInt(10000.0f * Utils::SafeFraction((BoardSpeed() - 0.5f) * 3.6f, c.Drag_Max_Speed())));
    mpFootDrag->SetVolume(32767);
    mpFootDrag->SetDry(GetVolumeFromMixer(p->mbIsFootBraking || slide ? 4 : 5));
    mpFootDrag->SetWet(GetVolumeFromMixer(18));
    mpFootDrag->SetLowPass(GetDMixOutput(16, Kestrin::DMX_PRESET_LOWPASS));
    mpFootDrag->SetHighPass(GetDMixOutput(17, Kestrin::DMX_PRESET_LOWPASS));
    mpFootDrag->SetAzimuth(GetAzimuthFromMixer(0));
    mpFootDrag->SetPitch(GetPitchFromMixer(1));
    mpFootDrag->SetSurface(GetFootDragSurface(p->mbIsManualBraking));
    if (mpFootDrag->mpClass) Dulk::Class::SetMemberData(mpFootDrag->mpClass, mpFootDrag->Data());
}

void SFXObj_Contacts::UpdatePushes() {
    const SFXCTL_PlayerPhysics* p = mpPhysicsCtrl;
    const bool rising = p->mbIsPushing && !mLastWasPushing, falling = !p->mbIsPushing && mLastWasPushing;
    mLastWasPushing = p->mbIsPushing;
    if (!rising && !falling) return;
    PlayOnce<Dulk::Class_foot_push>("Class_foot_push", rising ? 0 : 1, GetPushSurface(), GetVolumeFromMixer(6), GetAzimuthFromMixer(0),
                                    GetPitchFromMixer(1), 32767, 0, 25000, 0, GetPushSurface(), rising ? 0 : 1);
}

void SFXObj_Contacts::PlayHandGrabSound(eHandGrabType type) {
    be<float> scale = 0.0f;
    mContactsAttrib.Hand_Grab_Volume(scale, type == eHandGrabType_Release ? 1 : 0);
    PlayOnce<Dulk::Class_Hand_grab>("Class_Hand_grab", type, 0, SoundTruncToInt(float(GetVolumeFromMixer(12)) * float(scale)),
                                    GetAzimuthFromMixer(0), GetPitchFromMixer(13), 32767, 0, 25000, 0, int32_t(type));
}

void SFXObj_Contacts::UpdateHandGrabs() {
    const SFXCTL_PlayerPhysics* p = mpPhysicsCtrl;
    const uint8_t grabbing[2] = {p->mbIsGrabbingLeft, p->mbIsGrabbingRight};
    for (int32_t h = 0; h < 2; ++h) {
        if (grabbing[h] && !mHandGrabsOn[h]) PlayHandGrabSound(p->mInAir ? eHandGrabType_In_Air : eHandGrabType_On_Ground);
        else if (!grabbing[h] && mHandGrabsOn[h]) PlayHandGrabSound(eHandGrabType_Release);
        mHandGrabsOff[h] = mHandGrabsOn[h];
        mHandGrabsOn[h] = grabbing[h];
    }
}

void SFXObj_Contacts::UpdateBoardCollisions() {
    const SFXCTL_PlayerPhysics* p = mpPhysicsCtrl;
    const Attrib::Gen::aud_collisions& c = mCollisionsAttrib;
    if (p->mDeckContactForce > float(c.Board_Min_Force()) && mBoardCollisionCounter <= 0.0f) {
        mBoardCollisionCounter = float(int32_t(c.Board_Cooldown()));
        if (c.Play_Board()) {
            const int32_t level = Utils::IntClamp(GetCollisionLevel(p->mDeckContactForce), 0, 1000);
            PlayCollisionSound(69, p->mDeckMaterial, level, level, GetVolumeFromMixer(25), GetVolumeFromMixer(25), eCollisionSource_Board);
        }
    } else if (mBoardCollisionCounter > 0.0f) {
        mBoardCollisionCounter -= std::min(1.0f, p->mGameSpeed);
    }
}

void SFXObj_Contacts::UpdateBodyCollisions() {
    const SFXCTL_PlayerPhysics* p = mpPhysicsCtrl;
    if (p->mbIsWipingOut && p->mbIsWipeOutOver) return;
    const Attrib::Gen::aud_collisions& c = mCollisionsAttrib;
    const Physics::SkeletonCollisionInfoAudio& body = p->mSkeletonCollisionInfo;
    const int32_t volume = GetVolumeFromMixer(21);
    const float step = std::min(1.0f, p->mGameSpeed);
    const float maxForce = float(c.Max_Body_Force());
    // Per part: the body material, the cloth over it and the bone that breaks (83: none).
    struct Materials {
        int32_t body, cloth, brk;
    };
    constexpr int32_t kNone = kMaterialNone;
    const Materials parts[8] = {{71, kNone, body.mIsFaceContact ? 81 : 79},
                                {72, 78, 79},
                                {74, 76, 80},
                                {74, 76, 80},
                                {73, 77, 80},
                                {73, 77, 80},
                                {kNone, kNone, kNone},
                                {kNone, kNone, kNone}};
    for (int32_t i = 0; i < 8; ++i) {
        mNumFramesOfNoCollision = i == 1 ? c.Torso_Cooldown() : c.Body_Cooldown();
        mMinCollisionForce = float(i == 1 ? c.Torso_Min_Force() : c.Body_Min_Force());
        const float force = body.mContactForce[i];
        float& counter = mBodyPartCollisionCounter[i];
        // A force that is no number is no contact (it compares false).
        if (!std::isnan(force) && force > mMinCollisionForce && !(counter > 0.0f)) {
            counter = float(mNumFramesOfNoCollision);
            const float fraction = maxForce > 0.0f ? std::min(1.0f, force / maxForce) : 1.0f;
            const int32_t level = Utils::IntClamp(GetCollisionLevel(fraction), 0, 1000);
            if (parts[i].body == kNone) continue;  // the feet make no sound of their own
            NoteSkaterSound("body", i, level);
            if (c.Play_Body_Part()) PlayCollisionSound(parts[i].body, kNone, level, level, volume, volume, eCollisionSource_Player);
            if (c.Play_Cloth() && parts[i].cloth != kNone)
                PlayCollisionSound(parts[i].cloth, kNone, level, level, volume, volume, eCollisionSource_Player);
            if (c.Play_Break()) PlayCollisionSound(parts[i].brk, kNone, level, 0, volume, volume, eCollisionSource_Player);
        } else if (counter > 0.0f) {
            counter -= step;
        }
    }
}

void SFXObj_Contacts::ProcessUpdate() {
    if (!mpPlayerState || !mpPhysicsCtrl) return;
    UpdateFootCatches();
    UpdateFootScrapes();
    UpdateJumpsAndLands();
    UpdateStops();
    UpdatePushes();
    UpdateHandGrabs();
    UpdateBodyCollisions();
    UpdateBoardCollisions();
    TriggerSounds();
}

}  // namespace Vyk::Audio
