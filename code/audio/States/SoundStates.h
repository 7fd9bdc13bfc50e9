#pragma once
// The game's five sound states: the main state (master volumes, pause, music), the local skater's,
// the two environments (ambience, music), an emitter's and the contest crowd's.

#include <cstdint>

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
    int32_t mType;
};
struct MusicInfo : EnvironmentInfo {
    MusicInfo() : EnvironmentInfo(eEnvironmentInfoType_Music) {}
    float dryVolume = 0.0f, wetVolume = 0.0f;
};
// The ambience's own settings come with the emitter system; until then only its type.
struct AmbianceInfo : EnvironmentInfo {
    AmbianceInfo() : EnvironmentInfo(eEnvironmentInfoType_Ambiance) {}
};

// One emitter's record; its fields come with the game emitter system.
struct tEmitterInfo {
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
