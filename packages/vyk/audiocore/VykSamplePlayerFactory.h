#pragma once
// The game's sample players: the module banks' runtime asks this factory for a player for every
// sample a module plays. Each player is one engine voice built from a voice patch (its plug-in
// chain fixed by the patch), chosen by the sample's codec, its channel count and the kind of sound
// the designer gave the request; the player turns the runtime's inputs into plug-in attributes
// and reports whether its sample still plays, how long it has played and how long it has left.

#include <cstdint>
#include <list>

#include "rod9/MivoSamplePlayer.h"
#include "zt/audio/core/Param.h"

namespace zt::audio::core {
class PlugIn;
class System;
class Voice;
}  // namespace zt::audio::core

namespace Vyk::Audio {

namespace VoiceBuilder {
class BasePatch;
}

// What kind of sound a request is: the first user input of the request, set by the designer.
enum ePlayerType : int32_t {
    ePlayerType_Undefined = 0,
    ePlayerType_Amb_Main = 1,
    ePlayerType_Amb_Emitter = 2,
    ePlayerType_Amb_Random = 3,
    ePlayerType_Flip = 4,
    ePlayerType_Collision = 5,
    ePlayerType_Foley = 6,
    ePlayerType_Grind = 7,
    ePlayerType_Grab = 8,
    ePlayerType_Landing = 9,
    ePlayerType_Ollies = 10,
    ePlayerType_Rolling_Rattles = 11,
    ePlayerType_Rolling = 12,
    ePlayerType_Seams = 13,
    ePlayerType_Wheels_Skids = 14,
    ePlayerType_Treatments = 15,
    ePlayerType_Amb_Emitter_Object = 16,
    ePlayerType_Fe_Menu = 17,
    ePlayerType_Fe_Ingame_Hrd = 18,
    ePlayerType_Fe_Ingame_Sft = 19,
    ePlayerType_Fe_Common = 20,
    ePlayerType_Fe_Persistent = 21,
    ePlayerType_NIS_Pro = 22,
    ePlayerType_NIS_Woosh = 23,
    ePlayerType_Crowds_4ch = 24,
    ePlayerType_Crowds = 25,
    ePlayerType_Max = 26,
};

enum ePlayerClass : int32_t {
    ePlayerClass_Hw = 0,
    ePlayerClass_Sw_1Ch_Pan = 1,
    ePlayerClass_Sw_1Ch_Pan_Low = 2,
    ePlayerClass_Sw_1Ch_Dry_Send = 3,
    ePlayerClass_Sw_2Ch = 4,
    ePlayerClass_Sw_4Ch = 5,
    ePlayerClass_Sw_4Ch_Pan = 6,
};

const char* PlayerPatchName(ePlayerClass playerClass);  // "MivoPlayer1_Pan" ...; null outside the table

class VykSamplePlayer : public Rod9::IMivoSamplePlayer {
public:
    enum PauseState : int32_t { PAUSESTATE_UNPAUSED = 0, PAUSESTATE_PAUSED = 1 };

    void Release() override;  // the patch shut down and released, the player's memory freed
    ~VykSamplePlayer() override = default;
    virtual void Initialize(ePlayerType type, double sampleLength, float priority, const int32_t* azimuth);
    virtual ePlayerClass GetPlayerClass() const = 0;
    // Sends the play request; `text` and `offset` are what the runtime gave with the sample (the
    // hardware player has no use for them).
    virtual void Play(const void* sample, const char* text, int32_t offset, zt::audio::core::System* engine) = 0;
    bool IsBuilt() const { return mpVoice != nullptr; }  // its patch gave a voice

    PauseState mPauseState = PAUSESTATE_UNPAUSED;
    double mSampleLength = 0.0;
    VoiceBuilder::BasePatch* mpPatch = nullptr;
    zt::audio::core::Voice* mpVoice = nullptr;
    float mRequestHandle = -1.0f;
    ePlayerType mType = ePlayerType_Undefined;

protected:
    // out[0] playing, out[1] milliseconds left, out[2] milliseconds played, from the player
    // plug-in's current request (attribute `requestAttribute`) and position (the next one).
    void Outputs(int32_t count, int32_t* out, zt::audio::core::PlugIn* player, int32_t requestAttribute) const;
};

// Software voices: sample player, resampler, optional filters, sends and panner.
class SwSamplePlayer : public VykSamplePlayer {
public:
    void Release() override;
    void Pause() override;
    void Unpause() override;
    void SetInput(Rod9::InputSelector selector, int32_t value) override;
    void SetAzimuth(int32_t, const int32_t*) override {}
    void GetOutputs(int32_t count, int32_t* out) override;
    void Play(const void* sample, const char* text, int32_t offset, zt::audio::core::System* engine) override;
    // The play-with-seek request's parameters after the engine's defaults: start 0, the offset
    // (0 when negative), the text, the sample, the "MIVO" pool id and expel mode 1.
    static constexpr int32_t kPlayParams = 10;
    static constexpr int32_t kPlayRequestOut = 9;  // the returned request id
    static void FillPlayRequest(zt::audio::core::Param (&params)[kPlayParams], const void* sample, const char* text, int32_t offset);

    zt::audio::core::PlugIn* mpSndPlayer = nullptr;
    zt::audio::core::PlugIn* mpResample = nullptr;
    zt::audio::core::PlugIn* mpHighPass = nullptr;  // no player patch has one
    zt::audio::core::PlugIn* mpLowPass = nullptr;
    zt::audio::core::PlugIn* mpSendWet = nullptr;
    zt::audio::core::PlugIn* mpSendDry = nullptr;
    zt::audio::core::PlugIn* mpPan = nullptr;
    float mVol = 1.0f;
    float mDryLevel = 1.0f;
    float mWetLevel = 0.0f;
    float mPitch = 1.0f;
    float mFlangeDepth = 0.0f;

    void StartSends();  // the sends at the levels the members hold

protected:
    void SendLevels();
};

class VykSamplePlayer1 : public SwSamplePlayer {
public:
    void Initialize(ePlayerType type, double sampleLength, float priority, const int32_t* azimuth) override;
    void SetAzimuth(int32_t azimuth, const int32_t* offset) override;
};

class VykSamplePlayer4 : public SwSamplePlayer {};

class VykSamplePlayer1Pan : public VykSamplePlayer1 {
public:
    VykSamplePlayer1Pan();
    ePlayerClass GetPlayerClass() const override { return ePlayerClass_Sw_1Ch_Pan; }
};
class VykSamplePlayer1PanLow : public VykSamplePlayer1 {
public:
    VykSamplePlayer1PanLow();
    ePlayerClass GetPlayerClass() const override { return ePlayerClass_Sw_1Ch_Pan_Low; }
};
class VykSamplePlayer1DrySend : public VykSamplePlayer1 {
public:
    VykSamplePlayer1DrySend();
    ePlayerClass GetPlayerClass() const override { return ePlayerClass_Sw_1Ch_Dry_Send; }
};
class VykSamplePlayer2 : public SwSamplePlayer {
public:
    VykSamplePlayer2();
    ePlayerClass GetPlayerClass() const override { return ePlayerClass_Sw_2Ch; }
};
class VykSamplePlayer4NoPan : public VykSamplePlayer4 {
public:
    VykSamplePlayer4NoPan();
    ePlayerClass GetPlayerClass() const override { return ePlayerClass_Sw_4Ch; }
};
class VykSamplePlayer4Pan : public VykSamplePlayer4 {
public:
    VykSamplePlayer4Pan();
    ePlayerClass GetPlayerClass() const override { return ePlayerClass_Sw_4Ch_Pan; }
};

// A hardware voice: the hardware player and its panner, one filter for low- or high-pass.
class HwSamplePlayer : public VykSamplePlayer {
public:
    HwSamplePlayer();
    void Release() override;
    void Pause() override;
    void Unpause() override;
    void SetInput(Rod9::InputSelector selector, int32_t value) override;
    void SetAzimuth(int32_t azimuth, const int32_t* offset) override;
    void GetOutputs(int32_t count, int32_t* out) override;
    void Initialize(ePlayerType type, double sampleLength, float priority, const int32_t* azimuth) override;
    ePlayerClass GetPlayerClass() const override { return ePlayerClass_Hw; }
    void Play(const void* sample, const char* text, int32_t offset, zt::audio::core::System* engine) override;

    zt::audio::core::PlugIn* mpHwPlayer = nullptr;
    zt::audio::core::PlugIn* mpPan2D = nullptr;
};

class VykSamplePlayerFactory : public Rod9::IMivoSamplePlayerFactory {
public:
    // Null for a sample of another channel count than 1, 2 or 4 (and not of the hardware codec),
    // when the engine has no memory for the player, or when its patch gives no voice.
    Rod9::IMivoSamplePlayer* CreateInstance(const void* sample, uint8_t priority, const int32_t* azimuth, const char* text,
                                            int32_t offset, const Rod9::MivoPlayerInputAccessor& inputs) override;
    // Nothing to give back: the factory lives as long as the program. The plug-in handles the
    // players looked up are forgotten, since they belong to the engine that may be going.
    void Release() override;
    // The value of the last input of the type of the designer's first user input; 0 without one.
    static int32_t SafeGetType(const Rod9::MivoPlayerInputAccessor& inputs);
    // The class a sample gets: codec, channel count and type; false for no player.
    static bool ChoosePlayerClass(uint8_t codec, uint8_t channels, int32_t type, ePlayerClass* out);

    std::list<VykSamplePlayer*> mPlayersPool;  // never filled
};

extern VykSamplePlayerFactory gVykSamplePlayerFactory;

}  // namespace Vyk::Audio
