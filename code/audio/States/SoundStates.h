#pragma once
// The game's five sound states: the main state (master volumes, pause, music), the local skater's,
// the two environments (ambience, music), an emitter's and the contest crowd's.

#include <cstdint>

#include "code/audio/Reverb.h"
#include "code/audio/SoundObjects.h"
#include "speechsystem/VykCharacters.h"

namespace Vyk::Audio {

enum eWheelType : int32_t { eWheelType_Hard = 0, eWheelType_Soft = 1 };

struct SkaterAudioStateData {
    int32_t skaterID = 0;
    eVykCharacters characterType = eVykCharacters(0);
};

enum eEnvironmentInfoType : int32_t { eEnvironmentInfoType_Ambiance = 0, eEnvironmentInfoType_Music = 1 };

// What an environment state sounds for; the state owns it from Attach to Detach.
struct EnvironmentInfo {
    explicit EnvironmentInfo(int32_t type) : mType(type) {}
    virtual ~EnvironmentInfo() = default;
    virtual void Reset() {}
    int32_t mType;
};
struct MusicInfo : EnvironmentInfo {
    MusicInfo() : EnvironmentInfo(eEnvironmentInfoType_Music) {}
    void Reset() override { dryVolume = wetVolume = 0.0f; }
    float dryVolume = 0.0f, wetVolume = 0.0f;
};
// The ambience zone the listener is in: its ambience type, how near its centre the listener is,
// its level, whether it is enclosed, and its local reverb with the reverb's influence.
struct AmbianceInfo : EnvironmentInfo {
    AmbianceInfo() : EnvironmentInfo(eEnvironmentInfoType_Ambiance) {}
    void Reset() override {  // leaves the volume
        mivoId = -1;
        proximity = 0.0f;
        enclosed = false;
        reverbInfo.Reset();
        reverbInfluence = 0.0f;
    }
    int32_t mivoId = -1;
    float proximity = 0.0f;
    float volume = 0.0f;
    bool enclosed = false;
    ReverbInfo reverbInfo;
    float reverbInfluence = 0.0f;
};

enum eVolState : int32_t { eVolState_Random = 0, eVolState_Volume = 1 };
enum eAzimState : int32_t { eAzimState_Kestrin = 0, eAzimState_External = 1 };

// One emitter's record, filled by the game emitter system; the emitter state owns it once attached.
struct tEmitterInfo {
    void Init() { *this = tEmitterInfo{}; }
    int32_t mivoID = 0;
    eVolState volState = eVolState_Random;
    float vol = 1.0f;
    eAzimState azimState = eAzimState_External;
    int32_t azimuth = 0;  // 0..65535 a full turn
    bool expire = true;
    float timeout = 10.0f;  // seconds
    float position[3] = {};
};

class CSTATE_Main : public CSTATE_Base {
public:
    static const StateInfo s_StateInfo;
    const StateInfo* GetStateInfo() const override { return &s_StateInfo; }
};

class CSTATE_Player : public CSTATE_Base {
public:
    static const StateInfo s_StateInfo;
    static constexpr float kRange = 30.0f;
    const StateInfo* GetStateInfo() const override { return &s_StateInfo; }

    // The base's set-up; the physics controller (and its position controllers) also when no
    // sound object asked for it (the skater's sound objects do).
    void Setup(int32_t flags) override;
    // Copies the record the attachment points to; the pointer is not kept past the call.
    void Attach(void* attachment) override;
    void UpdateParams(float seconds) override;
    bool Detach() override;
    bool UseMixerValues() const { return true; }
    // Strictly below kRange from the camera listener (microphone 0).
    static bool IsInRange(const float position[3]);

    SkaterAudioStateData mStateData;
    eWheelType mWheelType = eWheelType_Hard;
};

class CSTATE_Environment : public CSTATE_Base {
public:
    static const StateInfo s_StateInfo;
    ~CSTATE_Environment() override;
    const StateInfo* GetStateInfo() const override { return &s_StateInfo; }
    void Attach(void* attachment) override;  // takes the EnvironmentInfo over
    bool Detach() override;                  // and frees it
    EnvironmentInfo* mpEnvironmentInfo = nullptr;
};

class CSTATE_Emitter : public CSTATE_Base {
public:
    static const StateInfo s_StateInfo;
    ~CSTATE_Emitter() override;
    const StateInfo* GetStateInfo() const override { return &s_StateInfo; }
    void Attach(void* attachment) override;  // takes the tEmitterInfo over
    bool Detach() override;                  // and frees it
    tEmitterInfo* mpEmitterInfo = nullptr;
};

class CSTATE_Crowd : public CSTATE_Base {
public:
    static const StateInfo s_StateInfo;
    const StateInfo* GetStateInfo() const override { return &s_StateInfo; }
    // The audio system's contest record (zeros without an audio system).
    int32_t GetCrowdState() const;
    int32_t GetStateStage() const;
    int32_t GetScore() const;
};

// Big-endian fields of a restored skater sound record.
namespace SkaterRecord {
float F32(const uint8_t* record, uint32_t offset);
int32_t I32(const uint8_t* record, uint32_t offset);
uint32_t U32(const uint8_t* record, uint32_t offset);
void V3(const uint8_t* record, uint32_t offset, float out[3]);
constexpr uint32_t kPos = 0, kLook = 12, kVel = 24, kBoardPos = 60, kBoardLook = 72, kBoardVel = 84;
}  // namespace SkaterRecord

}  // namespace Vyk::Audio
