#include "code/audio/SFXObj/Cracks.h"

#include <cmath>

#include "AttribSys/runtime/Key.h"
#include "audiocore/AudioUtils.h"
#include "audiocore/SoundInterfaces.h"
#include "code/audio/AudioSystemUtil.h"
#include "physout/PhysOutTypes.h"
#include "scaffold/GlobalAttributeCollection.h"

namespace Vyk::Audio {

namespace {

SndBase* MakeCracks(int32_t) { return new SFXObj_Cracks(); }

const Attrib::Gen::aud_cracks* DefaultCracks() {
    const GlobalAttributeCollection* tuning = dizov::SingletonHolder<GlobalAttributeCollection>::Get();
    return tuning ? tuning->aud_cracks_default : nullptr;
}

constexpr float kPi = 3.14159265358979f;

}  // namespace

const SndBase::TypeInfo SFXObj_Cracks::s_TypeInfo = {SoundTypeId::Make(4, eMM_PLAYER), "SFXObj_Cracks", &SndBase::s_TypeInfo, &MakeCracks};

SFXObj_Cracks::SFXObj_Cracks() : mCracksAttrib(Attrib::StringToKey("default"), 0), mCracksKey(Attrib::StringToKey("default")) {
    for (auto& direction : mLastCrackInDirection)
        for (int32_t& cell : direction) cell = kNoCell;
}

void SFXObj_Cracks::InitSFX() {
    SFXObj_SkaterBase::InitSFX();
    for (SeamData& s : mSeams) s = SeamData{};
}

bool SFXObj_Cracks::IsManual() const { return mpPhysicsCtrl->mbIsManual || mpPhysicsCtrl->mbIsManualBraking; }

int32_t SFXObj_Cracks::GetCrackSurface(int32_t wheel, bool transition) const {
    const int32_t m = mpPhysicsCtrl->mWheelMaterial[wheel];
    if (m < 0 || m >= kMaterialNone) return 0;
    return transition ? SfxMap(m, kSfxCrackSurfaceSlats) + 4 : SfxMap(m, kSfxCrackSurface);
}

void SFXObj_Cracks::PlaySeam(int32_t wheel, bool transition) {
    SeamData& s = mSeams[wheel];
    s.surface = GetCrackSurface(wheel, transition);
    s.wheelType = mpPhysicsCtrl->mWheelHardness;
    s.triggerSound = 1;
    SetDMIX_Input(0, 32767);
}

bool SFXObj_Cracks::CheckForSurfaceChanges() {
    const SFXCTL_PlayerPhysics* p = mpPhysicsCtrl;
    // In the air the wheels' last materials say nothing about where they land: each wheel starts
    // afresh with the first material it touches.
    if (p->mInAir) {
        mbValidPreviousData = 0;
        for (int32_t& m : mPreviousWheelMaterial) m = kMaterialNone;
        return false;
    }
    bool played = false;
    for (int32_t w = 0; w < 4; ++w) {
        // A wheel on no material keeps the one it last rolled on.
        const int32_t m = p->mWheelMaterial[w];
        if (m < 0 || m >= kMaterialNone) continue;
        if (mbValidPreviousData && mPreviousWheelMaterial[w] != kMaterialNone && m != mPreviousWheelMaterial[w]) {
            PlaySeam(w, true);
            played = true;
        }
        mPreviousWheelMaterial[w] = m;
    }
    mbValidPreviousData = 1;
    return played;
}

int32_t SFXObj_Cracks::CellOf(int32_t wheel, int32_t direction) const {
    const SoundVector3& at = mpPhysicsCtrl->mWheelPos[wheel];
    const float angle = float(int32_t(mCracksAttrib.Grid_Angle())) * kPi / 180.0f;
    const float c = std::cos(angle), s = std::sin(angle);
    const float along = direction == 0 ? at.x * c - at.z * s : at.x * s + at.z * c;
    float scale = 1.0f;
    if (GetCrackSurface(wheel, false) == 3 && int32_t(mCracksAttrib.Pattern_Id()) == kSlatPatternId)
        if (const Attrib::Gen::aud_cracks* d = DefaultCracks()) scale = d->Slat_Scale();
    const float size = (direction == 0 ? float(mCracksAttrib.Grid_Size_X()) : float(mCracksAttrib.Grid_Size_Z())) * scale;
    if (!(size != 0.0f)) return kNoCell;
    const float cell = std::floor(along / size);
    // A cell beyond the int's range (or not a number) is no cell at all.
    if (!(cell > -2.0e9f && cell < 2.0e9f)) return kNoCell;
    return int32_t(cell);
}

bool SFXObj_Cracks::InContactWithCrack(int32_t wheel, int32_t direction) {
    if (mpPhysicsCtrl->mInAir || mpPhysicsCtrl->mbIsRailGrind) return false;
    const int32_t cell = CellOf(wheel, direction);
    if (cell == kNoCell) return false;
    int32_t& last = mLastCrackInDirection[direction][wheel];
    if (cell == last) return false;
    last = cell;
    return true;
}

void SFXObj_Cracks::ProcessWheels(int32_t direction) {
    const SFXCTL_PlayerPhysics* p = mpPhysicsCtrl;
    int32_t pattern = -1;
    if (const Attrib::Gen::aud_cracks* d = DefaultCracks()) {
        be<int32_t> v = -1;
        if (d->Pattern_Override(v)) pattern = v;
    }
    if (pattern == -1) pattern = IsManual() && !p->mLanded[0] ? p->mSurfacePattern[3] : p->mSurfacePattern[0];
    const uint64_t key = AudioSystemUtil::SurfacePatternToKey(Physics::tSurfacePatternType(pattern));
    if (key == 0) {  // none, or no pattern of ours
        for (SeamData& s : mSeams) s.patterns = 0;
        return;
    }
    if (mCracksKey != key) mCracksAttrib = Attrib::Gen::aud_cracks(key, 0), mCracksKey = key;
    const int32_t mode = mCracksAttrib.Seam_Mode();
    if (mode == 0) {
        for (SeamData& s : mSeams) s.patterns = 0;
        return;
    }
    if (++mCurrentTick >= kTickWrap) {
        mCurrentTick = 0;
        for (int32_t& t : mSeamTick) t = 0;
    }
    const int32_t minTicks = mCracksAttrib.Seam_Min_Ticks();
    if (mode == 1) {
        // Both wheels of a pair are looked at, so the one not played keeps its cell: a joint under
        // both gives one click, not a late second one.
        const bool manual = IsManual();
        for (int32_t pair = 0; pair < (manual ? 1 : 2); ++pair) {
            const int32_t a = 2 * pair, b = a + 1;
            const bool crossA = InContactWithCrack(a, direction), crossB = InContactWithCrack(b, direction);
            if (crossA && mCurrentTick - mSeamTick[b] > minTicks) {
                PlaySeam(a, false);
                mSeamTick[a] = mCurrentTick;
            } else if (crossB && mCurrentTick - mSeamTick[a] > minTicks) {
                PlaySeam(b, false);
                mSeamTick[b] = mCurrentTick;
            }
        }
    } else if (mode == 2 && direction == 0 && !p->mInAir) {
        const float gameSpeed = p->mGameSpeed < 2.0f ? p->mGameSpeed : 2.0f;
        const float distance = p->mBoardSpeed * 100.0f * gameSpeed * FrameSeconds();
        if (!(distance == distance)) return;
        // The front counter is the distance since the front pair's last slat; the back one counts
        // down to the back pair's next slat. The back pair follows the front by the wheelbase's
        // 50 cm and then by the spacing: restarted on every front click it would never reach 0
        // on slats closer than 50 cm.
        const float spacing = mCracksAttrib.Slat_Spacing();
        float& front = mDistanceSinceLastSlat[0];
        float& back = mDistanceSinceLastSlat[1];
        front += distance;
        if (back < kBackIdle) back -= distance;
        if (front > spacing) {
            PlaySeam(0, false), PlaySeam(1, false);
            front = 0.0f;
            if (back >= kBackIdle) back = kBackWheelLag;
        }
        if (back <= 0.0f) {
            PlaySeam(2, false), PlaySeam(3, false);
            back = spacing > 0.0f ? back + spacing : kBackIdle;
            if (back <= 0.0f) back = kBackIdle;  // a spacing shorter than a frame's roll
        }
    }
}

void SFXObj_Cracks::UpdateParams(float) {
    if (!mpPlayerState || !mpPhysicsCtrl) return;
    SetDMIX_Input(0, 0);
    if (CheckForSurfaceChanges()) return;
    if (mpPhysicsCtrl->mBoardSpeed > float(mCracksAttrib.Min_Speed())) {
        ProcessWheels(0);
        ProcessWheels(1);
    }
}

void SFXObj_Cracks::ProcessUpdate() {
    if (!mpPlayerState || !mpPhysicsCtrl) return;
    const SFXCTL_PlayerPhysics* p = mpPhysicsCtrl;
    const float boardSpeed = p->mBoardSpeed;
    const int32_t target = SoundTruncToInt(1000.0f * p->mTurn);
    for (int32_t w = 0; w < 4; ++w) {
        SeamData& s = mSeams[w];
        s.dry_Level = GetVolumeFromMixer(p->mWheelHardness == eWheelType_Soft ? 6 : 1);
        s.azimuth = GetAzimuthFromMixer(0);
        s.pitch = GetPitchFromMixer(2);
        s.wet_Level = GetVolumeFromMixer(5);
        s.lowPass = GetDMixOutput(3, Kestrin::DMX_PRESET_LOWPASS);
        s.highPass = GetDMixOutput(4, Kestrin::DMX_PRESET_LOWPASS);
        s.speed = SoundTruncToInt(10000.0f * Utils::SafeFraction(3.6f * (boardSpeed - 0.5f), 45.0f));
        if (mCracksAttrib.Scale_By_Speed()) {
            const int32_t scaled = SoundTruncToInt(float(s.dry_Level) * boardSpeed / 10.0f);
            s.dry_Level = scaled < 32767 ? scaled : 32767;
        }
        if (mLastTurn < target) mLastTurn = target - mLastTurn > 100 ? mLastTurn + 100 : target;
        else if (mLastTurn > target) mLastTurn = mLastTurn - target > 100 ? mLastTurn - 100 : target;
        s.turning = mLastTurn < 0 ? -mLastTurn : mLastTurn;
        s.rattleVol = SoundTruncToInt(32767.0f * mCracksAttrib.Rattle_Volume());
        s.manual = IsManual() ? 1 : 0;
        s.transitionVol = SoundTruncToInt(32767.0f * mCracksAttrib.Transition_Volume());
        s.pushing = p->mbIsPushing;
        s.patterns = mCracksAttrib.Pattern_Id();
    }
    TriggerSounds();
}

void SFXObj_Cracks::TriggerSounds() {
    for (int32_t w = 0; w < 4; ++w) {
        SeamData& s = mSeams[w];
        if (!s.triggerSound) continue;
        s.triggerSound = 0;
        NoteSkaterSound("Class_Seams", w, s.surface, s.transitionVol);
        delete new Dulk::Class_Seams(32767, s.dry_Level, s.wet_Level, s.azimuth, s.pitch, s.speed, s.surface, s.wheelType, s.pushing,
                                     s.patterns, w, s.turning, s.rattleVol, s.manual, s.transitionVol);
    }
}

}  // namespace Vyk::Audio
