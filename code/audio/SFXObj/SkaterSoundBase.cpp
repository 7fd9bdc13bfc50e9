#include "code/audio/SFXObj/SkaterSoundBase.h"

#include <cstring>

#include "audiocore/AudioUtils.h"
#include "audiocore/VoiceBuilder/BasePatch.h"
#include "audiocore/ztaudiocontroller/System.h"
#include "code/audio/States/SoundStates.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Audio {

void SFXObj_SkaterBase::AttachController(SndBase* controller) {
    if (!controller) return;
    const int32_t type = SoundTypeId::ObjectNumber(controller->objectID);
    if (type == 0) mpPhysicsCtrl = static_cast<SFXCTL_PlayerPhysics*>(controller);
    else if (type == 1) mpSFXCTLPlayerPosition = static_cast<SFXCTL_3DObjPos*>(controller);
}

void SFXObj_SkaterBase::SetupSFX(CSTATE_Base* state) {
    SFXObjBase::SetupSFX(state);
    mpPlayerState = static_cast<CSTATE_Player*>(state);
}

int32_t SFXObj_SkaterBase::GetAzimuthFromMixer(int32_t slot) const {
    return mpPlayerState ? GetDMixOutput(slot, Kestrin::DMX_PRESET_AZIMUTH) : 0;
}

int32_t SFXObj_SkaterBase::GetPitchFromMixer(int32_t slot) const {
    if (!mpPlayerState) return 0;
    return mpPlayerState->UseMixerValues() ? GetDMixOutput(slot, Kestrin::DMX_PRESET_PITCH) : 4096;
}

int32_t SFXObj_SkaterBase::SfxMap(int32_t material, eSfxMapField field) {
    if (material < 0) return 0;
    const GlobalAttributeCollection* tuning = dizov::SingletonHolder<GlobalAttributeCollection>::Get();
    const Attrib::Gen::aud_general* mapping = tuning ? tuning->aud_general_mapping : nullptr;
    if (!mapping) return 0;
    const uint8_t* b = mapping->sfx_map(uint32_t(material)).mBytes + field;
    return int32_t(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
}

float SFXObj_SkaterBase::SpeedFraction(float metresPerSecond, float maxKmh) {
    return Utils::SafeFraction(3.6f * metresPerSecond, maxKmh);
}

int32_t SFXObj_SkaterBase::PerMille(float value, float max) {
    if (max == 0.0f) return 0;
    return Utils::SaturatingInt(1000.0f * value / max);
}

float SFXObj_SkaterBase::BoardSpeed() const { return mpPhysicsCtrl ? mpPhysicsCtrl->mBoardSpeed : 0.0f; }

float SFXObj_SkaterBase::FrameSeconds() const { return m_pStateBase ? m_pStateBase->t_DeltaTime : 0.0f; }

void SetPatchFloat(VoiceBuilder::PatchInterface* patch, const void* handle, float value) {
    if (!patch || !patch->getZtPatch() || !handle) return;
    patch->getZtPatch()->SetFloat(*static_cast<const zt::audio::controller::ParameterHandle*>(handle), value);
}

namespace {
struct SkaterSoundJournal {
    SkaterSoundPlay plays[kKeptSkaterSoundPlays];
    uint32_t count = 0;
};
SkaterSoundJournal sSkaterSounds;
}  // namespace

void NoteSkaterSound(const char* name, int32_t a, int32_t b, int32_t c, int32_t d) {
    SkaterSoundJournal& j = sSkaterSounds;
    j.plays[j.count % kKeptSkaterSoundPlays] = {name, {a, b, c, d}};
    ++j.count;
}
uint32_t GetSkaterSoundCount() { return sSkaterSounds.count; }
const SkaterSoundPlay* GetSkaterSound(uint32_t i) {
    const SkaterSoundJournal& j = sSkaterSounds;
    if (i >= j.count || j.count - i > kKeptSkaterSoundPlays) return nullptr;
    return &j.plays[i % kKeptSkaterSoundPlays];
}
void ClearSkaterSounds() { sSkaterSounds.count = 0; }

bool IsPlainSoundFileName(const char* name) {
    if (!name || !name[0]) return false;
    const size_t n = std::strlen(name);
    if (n > 63) return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == '/' || c == '\\' || c == ':') return false;
    }
    return std::strstr(name, "..") == nullptr;
}

}  // namespace Vyk::Audio
