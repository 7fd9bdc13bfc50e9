#include "code/audio/AudioNIS.h"

#include "code/audio/VykSpeechSystem.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "AttribSys/runtime/Class.h"
#include "AttribSys/runtime/Collection.h"
#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Key.h"
#include "code/audio/AudioSystem.h"
#include "code/scene/sys/SceneTypes.h"
#include "dizov/SingletonHolder.h"
#include "platform/ax/AXHost.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Audio {

namespace {

// The sound types of the pro cutscenes, in the order of their sorted ids.
constexpr int32_t kProTypes[AudioNIS::kNumProNIS] = {14, 1, 2, 3, 4, 15, 16, 5, 6, 7, 8, 9, 10, 11, 12, 13};

const std::array<uint32_t, AudioNIS::kNumProNIS>& SortedProIds() {
    static const std::array<uint32_t, AudioNIS::kNumProNIS> ids = [] {
        std::array<uint32_t, AudioNIS::kNumProNIS> out{};
        for (int32_t i = 0; i < AudioNIS::kNumProNIS; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "pro_nis_%02d", int(i + 1));
            out[size_t(i)] = Scene::SceneNameHash(name);
        }
        std::sort(out.begin(), out.end());
        return out;
    }();
    return ids;
}

// Whether the collection lies below `ancestor` and no collection of the class lies below it.
bool IsLeafBelow(const Attrib::Class& c, const Attrib::Collection& collection, const Attrib::Collection* ancestor) {
    bool below = false;
    for (const Attrib::Collection* p = collection.GetParentPtr(); p && !below; p = p->GetParentPtr()) below = p == ancestor;
    if (!below) return false;
    for (uint64_t k = c.GetFirstCollection(); k; k = c.GetNextCollection(k))
        if (const Attrib::Collection* other = c.GetCollection(k); other && other->GetParentPtr() == &collection) return false;
    return true;
}

}  // namespace

AudioNIS::AudioNIS() = default;

AudioNIS::~AudioNIS() {
    StopProNISSfx();
    StopNISSfx();
}

uint32_t AudioNIS::ProNISId(int32_t index) { return index >= 0 && index < kNumProNIS ? SortedProIds()[size_t(index)] : 0; }

int32_t AudioNIS::ProNISType(uint32_t id) {
    const auto& ids = SortedProIds();
    const auto at = std::lower_bound(ids.begin(), ids.end(), id);
    return at != ids.end() && *at == id ? kProTypes[at - ids.begin()] : -1;
}

void AudioNIS::NotifyNISLoadStart(uint32_t id) {
    mProNIS_SFXID = ProNISType(id);
    if (mProNIS_SFXID != -1) QueueProNISSfx(mProNIS_SFXID);
}

void AudioNIS::NotifyNISPlaybackStart(uint32_t) {
    if (mProNIS_SFXID != -1) PlayProNISSfx();
}

void AudioNIS::NotifyNISPlaybackStartPlusDelay(uint32_t, bool intro) {
    AudioSystem* audio = dizov::SingletonHolder<AudioSystem>::Get();
    if (!audio) return;
    audio->SetContestState(intro ? eContestState_StartContest : eContestState_OutroContest, -1);
    OSReport("AudioNIS: contest state %d (%s) after the cutscene's start\n", int(intro ? eContestState_StartContest : eContestState_OutroContest),
             intro ? "the contest starts" : "its outro");
}

void AudioNIS::NotifyNISPlaybackFinish() {
    ++mSpeechFinishes;
    if (VykSpeechSystem* speech = dizov::SingletonHolder<VykSpeechSystem>::Get()) speech->FinishNIS();
    StopNISSfx();
    StopProNISSfx();
    mCurrentSceneType = SCENE_TYPE_NONE;
}

void AudioNIS::PlayNISSpeech(int32_t line) {
    ++mSpeechLines;
    char text[48];
    std::snprintf(text, sizeof text, "AudioNIS::PlayNISSpeech %d", int(line));
    CallTrace(text);
    if (VykSpeechSystem* speech = dizov::SingletonHolder<VykSpeechSystem>::Get()) speech->PlayNISSpeech(line);
}

bool AudioNIS::IsSpeechQueued(int32_t, int32_t) const { return false; }

void AudioNIS::SetKestrinOutputNisVol(int32_t level) {
    mKestrinOutputNisVol = level;
    if (!mpNIS) return;
    mpNIS->SetVolume(level);
    if (mpNIS->mpClass) Dulk::Class::SetMemberData(mpNIS->mpClass, mpNIS->Data());
}

void AudioNIS::SetKestrinOutputProNisVol(int32_t level) {
    mKestrinOutputProNisVol = level;
    if (!mpNISPro) return;
    mpNISPro->SetVolume_main(level);
    if (mpNISPro->mpClass) Dulk::Class::SetMemberData(mpNISPro->mpClass, mpNISPro->Data());
}

void AudioNIS::QueueProNISSfx(int32_t type) {
    const Attrib::Class* c = Attrib::Database::sThis ? Attrib::Database::sThis->GetClass(Attrib::Gen::aud_nis::kClassKey) : nullptr;
    const Attrib::Collection* root = c ? c->GetCollection(Attrib::StringToKey("pro_nis")) : nullptr;
    if (!root) {
        OSReport("AudioNIS: no \"pro_nis\" sounds for the pro cutscene sound type %d\n", int(type));
        return;
    }
    uint64_t found = 0;
    for (uint64_t k = c->GetFirstCollection(); k && !found; k = c->GetNextCollection(k)) {
        const Attrib::Collection* leaf = c->GetCollection(k);
        if (leaf && IsLeafBelow(*c, *leaf, root) && int16_t(Attrib::Gen::aud_nis(k, 0).Type()) == type) found = k;
    }
    if (!found) {
        OSReport("AudioNIS: no pro cutscene sound of type %d\n", int(type));
        return;
    }
    if (mpNISPro) StopProNISSfx();
    mNisKey = found;
    const Attrib::Gen::aud_nis nis(found, 0);
    mAttribProNisVol = int16_t(nis.Volume());
    mpNISPro = new Dulk::NIS_pro(0, int16_t(nis.Type()), 0, int16_t(nis.Whoosh_Volume()));
    OSReport("AudioNIS: pro cutscene sound type %d prepared, volume %d, whoosh %d%s\n", int(type), int(mAttribProNisVol),
             int(int16_t(nis.Whoosh_Volume())), mpNISPro && mpNISPro->mpClass ? "" : " (no instance: no module plays it)");
}

void AudioNIS::PlayProNISSfx() {
    if (!mpNISPro) return;
    mpNISPro->SetPlay(1);
    if (mpNISPro->mpClass) Dulk::Class::SetMemberData(mpNISPro->mpClass, mpNISPro->Data());
    mbProNisPlaying = true;
    OSReport("AudioNIS: pro cutscene sound plays at output sample %llu\n", static_cast<unsigned long long>(platform::ax::SamplesPlayed()));
}

void AudioNIS::StopProNISSfx() {
    ++mProStops;
    if (!mpNISPro) return;
    OSReport("AudioNIS: pro cutscene sound stopped at output sample %llu\n", static_cast<unsigned long long>(platform::ax::SamplesPlayed()));
    delete mpNISPro;
    mpNISPro = nullptr;
    mbProNisPlaying = false;
    mAttribProNisVol = 0;
}

void AudioNIS::StopNISSfx() {
    ++mStops;
    if (!mpNIS) return;
    delete mpNIS;
    mpNIS = nullptr;
    mAttribNisVol = 0;
}

}  // namespace Vyk::Audio
