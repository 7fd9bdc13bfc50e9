#include "code/main/AudioTrace.h"

#include <cinttypes>
#include <cstring>
#include <mutex>
#include <string>

#include "code/audio/SFXObj/Treatments.h"
#include "code/audio/AudioSingletons.h"
#include "code/audio/AudioSystem.h"
#include "code/audio/Emitters/VykEmitterSystem.h"
#include "code/audio/Reverb.h"
#include "code/audio/SFXObj/DozozBoard.h"
#include "code/audio/SFXObj/SkaterSoundBase.h"
#include "code/audio/SFXObj/SoundGlobals.h"
#include "code/audio/States/SoundStates.h"
#include "dulk/System.h"
#include "platform/ax/AXHost.h"

namespace Vyk::AudioTrace {

namespace {

using Audio::AudioSystem;

// The named fields of the skater sound record the trace compares frame to frame.
struct TraceField {
    uint32_t offset;
    const char* name;
    char kind;  // 'v' three floats, 'f' a float, 'i' an int, 'w' a flag word in hex
};
constexpr TraceField kTraceFields[] = {
    {0, "skaterPos", 'v'},   {12, "skaterLook", 'v'},     {24, "skaterVel", 'v'},       {60, "boardPos", 'v'},
    {72, "boardLook", 'v'},  {84, "boardVel", 'v'},       {96, "grindType", 'i'},       {100, "numWheelsOnGround", 'i'},
    {104, "turn", 'f'},      {108, "boardSpeed", 'f'},    {112, "playerSpeed", 'f'},    {124, "timeInAir", 'f'},
    {132, "jumpHeight", 'f'}, {148, "flags148", 'w'},     {152, "flags152", 'w'},       {156, "flags156", 'w'},
    {344, "trickType", 'i'},
    {348, "wheelMaterial0", 'i'}, {352, "wheelMaterial1", 'i'}, {356, "wheelMaterial2", 'i'}, {360, "wheelMaterial3", 'i'},
};

struct AudioTraceState {
    std::FILE* file = nullptr;
    uint8_t lastRecord[Audio::PresentedAudioFrame::kSkaterRecordBytes] = {};
    bool haveRecord = false;
    uint32_t attached[Audio::eMM_MAX_MAIN_MIXSTATES] = {};  // a bit per state instance
    int32_t physicsInputs[16] = {};
    bool havePhysics = false;
    uint32_t frames = 0;
    int32_t speechEvent = -1;  // the event whose sample plays, -1 when none
    int32_t outOfBounds = -1;  // the out-of-bounds warning's proximity as last written, -1 none
    // Broker instances made (+Name) and released (-Name) since the last line; the broker may
    // report from the output thread, so under a lock of its own.
    std::mutex brokerLock;
    std::string brokerEvents;
    uint32_t brokerEventsDropped = 0;
    std::string board;  // the board's rolling slots as last written
    std::string reverb;  // the reverbs' input gains and the local influence as last written
    uint32_t skaterSoundsSeen = 0;  // the skater sound journal's plays already looked at
};
AudioTraceState sAudioTrace;

void AppendTraceField(std::string& line, const uint8_t* record, const TraceField& f) {
    char text[96];
    switch (f.kind) {
        case 'v': {
            float v[3];
            Audio::SkaterRecord::V3(record, f.offset, v);
            std::snprintf(text, sizeof text, " %s=(%.3f %.3f %.3f)", f.name, double(v[0]), double(v[1]), double(v[2]));
            break;
        }
        case 'f': std::snprintf(text, sizeof text, " %s=%.4f", f.name, double(Audio::SkaterRecord::F32(record, f.offset))); break;
        case 'i': std::snprintf(text, sizeof text, " %s=%d", f.name, int(Audio::SkaterRecord::I32(record, f.offset))); break;
        default: std::snprintf(text, sizeof text, " %s=%08x", f.name, unsigned(Audio::SkaterRecord::U32(record, f.offset))); break;
    }
    line += text;
}

void NoteBrokerInstance(const Dulk::Class* instance, bool created, void*) {
    AudioTraceState& t = sAudioTrace;
    std::lock_guard<std::mutex> lock(t.brokerLock);
    if (t.brokerEvents.size() > 4096) {  // a runaway frame is cut, with the count of what was left out
        ++t.brokerEventsDropped;
        return;
    }
    t.brokerEvents += created ? " +" : " -";
    t.brokerEvents += Dulk::InstanceClassName(instance);
}

void WriteAudioTraceFrame(const AudioSystem& audio, void*) {
    AudioTraceState& t = sAudioTrace;
    if (!t.file) return;
    char text[160];
    std::snprintf(text, sizeof text, "frame %u sample %" PRIu64, unsigned(t.frames++), uint64_t(platform::ax::SamplesPlayed()));
    std::string line = text;
    std::string listener;
    if (const Audio::MicrophoneMan* microphones = dizov::SingletonHolder<Audio::MicrophoneMan>::Get()) {
        const float* p = microphones->GetMicrophone(Audio::MicrophoneMan::kCamera).v3CurPosition;
        std::snprintf(text, sizeof text, "(%.3f %.3f %.3f)", double(p[0]), double(p[1]), double(p[2]));
        listener = text;
        line += " listener=" + listener;
    }
    // Where the emitters are heard from, when that is not the listener (the debug camera).
    if (const Audio::VykEmitterSystem* emitters = audio.GetEmitterSystem(); emitters && emitters->IsInGamePlay()) {
        const float* p = emitters->GetListenerUsed();
        std::snprintf(text, sizeof text, "(%.3f %.3f %.3f)", double(p[0]), double(p[1]), double(p[2]));
        if (listener != text) line += std::string(" emitters=") + text;
    }

    const Audio::PresentedAudioFrame& frame = Audio::GetPresentedAudioFrame();
    if (const uint8_t* record = frame.localSkater) {
        std::string fields;
        for (const TraceField& f : kTraceFields) {
            const uint32_t bytes = f.kind == 'v' ? 12u : 4u;
            if (t.haveRecord && std::memcmp(record + f.offset, t.lastRecord + f.offset, bytes) == 0) continue;
            AppendTraceField(fields, record, f);
        }
        if (!fields.empty()) line += " skater:" + fields;
        std::memcpy(t.lastRecord, record, sizeof t.lastRecord);
        t.haveRecord = true;
    }

    // States attached and detached since the last line.
    const Audio::SFXCTL* physics = nullptr;
    for (int32_t kind = 0; kind < Audio::eMM_MAX_MAIN_MIXSTATES; ++kind) {
        uint32_t now = 0;
        if (const Audio::CSTATEMGR_Base* manager = audio.GetStateManager(kind))
            for (const Audio::CSTATE_Base* s = manager->m_pHeadStateObj; s; s = s->m_pNextState) {
                if (s->bIsAttached && s->m_InstNum >= 0 && s->m_InstNum < 32) now |= 1u << s->m_InstNum;
                if (kind == Audio::eMM_PLAYER && s->bIsAttached && !physics)
                    physics = static_cast<const Audio::SFXCTL*>(s->GetSFXCTLObject(0));
            }
        for (int32_t i = 0; i < 32; ++i) {
            const uint32_t bit = 1u << i;
            if ((now & bit) == (t.attached[kind] & bit)) continue;
            std::snprintf(text, sizeof text, " %s=%d/%d", now & bit ? "attach" : "detach", int(kind), int(i));
            line += text;
        }
        t.attached[kind] = now;
    }

    if (physics) {
        std::string inputs;
        for (int32_t i = 0; i < 15; ++i) {
            const int32_t v = physics->GetDMIX_InputValue(i);
            if (t.havePhysics && v == t.physicsInputs[i]) continue;
            std::snprintf(text, sizeof text, " %d=%d", int(i), int(v));
            inputs += text;
            t.physicsInputs[i] = v;
        }
        t.havePhysics = true;
        if (!inputs.empty()) line += " physics:" + inputs;
    } else {
        t.havePhysics = false;
    }

    // The board's rolling slots when they change: each slot's surface, whether it rolls and on
    // which kind of sound (g grains running, m the Mivo rolling object), and the leading slot.
    if (const Audio::SFXObj_DozozBoard* b = audio.mpSkateboardSfx) {
        std::snprintf(text, sizeof text, " surfaces=%d,%d rolling=%s,%s lead=%d", int(b->mSurfaceType[0]), int(b->mSurfaceType[1]),
                      !b->mbIsRolling[0] ? "-" : b->mCurrentRollingType[0] == Audio::eRollingType_Mivo ? "m" : b->mbGrainsInitialized[0] ? "g" : "0",
                      !b->mbIsRolling[1] ? "-" : b->mCurrentRollingType[1] == Audio::eRollingType_Mivo ? "m" : b->mbGrainsInitialized[1] ? "g" : "0",
                      int(b->mFrontLeft));
        if (t.board != text) line += std::string(" board:") + text, t.board = text;
    } else {
        t.board.clear();
    }

    // The gains into the global and the local reverb and the local reverb's influence, when they change.
    if (const Audio::Reverb* reverb = audio.GetReverb()) {
        std::snprintf(text, sizeof text, " reverb=%.3f,%.3f,%.3f", double(reverb->GetGlobalInGain()), double(reverb->GetLocalInGain()),
                      double(reverb->GetLocalInfluence()));
        if (t.reverb != text) line += text, t.reverb = text;
    } else {
        t.reverb.clear();
    }

    // The body's impacts since the last line: the part (0 head ... 7 right foot) and its level.
    {
        const uint32_t plays = Audio::GetSkaterSoundCount();
        if (plays < t.skaterSoundsSeen) t.skaterSoundsSeen = 0;
        for (uint32_t i = t.skaterSoundsSeen; i < plays; ++i) {
            const Audio::SkaterSoundPlay* play = Audio::GetSkaterSound(i);
            if (!play || std::strcmp(play->name, "body") != 0) continue;
            std::snprintf(text, sizeof text, " body:%d=%d", int(play->values[0]), int(play->values[1]));
            line += text;
        }
        t.skaterSoundsSeen = plays;
    }

    // The out-of-bounds warning's proximity (0 as its clock starts, 10000 as it runs out) when it
    // changes, and its end ("oob=-").
    if (const int32_t oob = Audio::SFXObj_Treatments::LastOutOfBoundsProximity(); oob != t.outOfBounds) {
        t.outOfBounds = oob;
        line += oob < 0 ? std::string(" oob=-") : " oob=" + std::to_string(oob);
    }

    // The speech: the event whose sample starts playing ("speech=13"), and its end ("speech=-").
    const Audio::VykSpeechSystem* speech = dizov::SingletonHolder<Audio::VykSpeechSystem>::Get();
    const Audio::SpeechInstance* voice = speech ? speech->GetInstance(0) : nullptr;
    const int32_t speaking = voice && voice->mIsPlaying ? int32_t(voice->mCurrentEventId) : -1;
    if (speaking != t.speechEvent) {
        t.speechEvent = speaking;
        line += speaking < 0 ? std::string(" speech=-") : " speech=" + std::to_string(speaking);
    }

    {
        std::lock_guard<std::mutex> lock(t.brokerLock);
        if (!t.brokerEvents.empty()) {
            line += " broker:" + t.brokerEvents;
            if (t.brokerEventsDropped) {
                std::snprintf(text, sizeof text, " (%u more)", unsigned(t.brokerEventsDropped));
                line += text;
            }
        }
        t.brokerEvents.clear();
        t.brokerEventsDropped = 0;
    }

    const uint32_t sets = Audio::GetSoundGlobalSetCount();
    if (sets) {
        line += " globals:";
        for (uint32_t i = 0; i < sets; ++i) {
            const Audio::SoundGlobalSet* g = Audio::GetSoundGlobalSet(i);
            if (!g) {
                std::snprintf(text, sizeof text, " (%u more)", unsigned(sets - i));
                line += text;
                break;
            }
            std::snprintf(text, sizeof text, " %s=%d", g->name, int(g->value));
            line += text;
        }
        Audio::ClearSoundGlobalSets();
    }
    line += '\n';
    std::fputs(line.c_str(), t.file);
}

}  // namespace

void Start(std::FILE* file) {
    Dulk::System::SetInstanceObserver(nullptr, nullptr);
    {
        AudioTraceState& t = sAudioTrace;
        std::lock_guard<std::mutex> lock(t.brokerLock);
        t.file = file;
        t.haveRecord = t.havePhysics = false;
        std::memset(t.attached, 0, sizeof t.attached);
        t.frames = 0;
        t.board.clear();
        t.reverb.clear();
        t.skaterSoundsSeen = Audio::GetSkaterSoundCount();
        t.brokerEvents.clear();
        t.brokerEventsDropped = 0;
    }
    if (file) Dulk::System::SetInstanceObserver(&NoteBrokerInstance, nullptr);
    AudioSystem::SetFrameSink(file ? &WriteAudioTraceFrame : nullptr, nullptr);
}

}  // namespace Vyk::AudioTrace
