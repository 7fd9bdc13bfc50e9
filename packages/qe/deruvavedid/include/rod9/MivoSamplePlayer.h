#pragma once
// Sample players of module banks: the player component asks the current factory for a player,
// sends it its inputs and polls its outputs. The standard factory builds one engine voice per
// player: a hardware voice for GC ADPCM samples, a software chain for every other codec.

#include <cstdint>

#include "rod9/MivoDef.h"

namespace zt::audio::core {
class PlugIn;
class Voice;
}  // namespace zt::audio::core

namespace Rod9 {

enum InputSelector : int32_t {
    PLAYER_INPUT_PITCHMULT = 0,
    PLAYER_INPUT_TIMEMULT = 1,
    PLAYER_INPUT_VOL = 2,
    PLAYER_INPUT_AZIMUTH = 3,
    PLAYER_INPUT_ELEVATION = 4,
    PLAYER_INPUT_FXWET0 = 5,
    PLAYER_INPUT_LOWPASS = 6,
    PLAYER_INPUT_HIGHPASS = 7,
    PLAYER_INPUT_DRYLEVEL = 8,
    PLAYER_INPUT_USER_FIRST = 9,
    PLAYER_INPUT_USER_LAST = 136,
};

inline constexpr int32_t kPlayerOutputWords = 11;

class IMivoSamplePlayer {
public:
    virtual void Release() = 0;
    virtual void Pause() = 0;
    virtual void Unpause() = 0;
    virtual void SetInput(InputSelector selector, int32_t value) = 0;
    virtual void SetAzimuth(int32_t azimuth, const int32_t* legacyAzimuths) = 0;
    virtual void GetOutputs(int32_t count, int32_t* out) = 0;
    virtual ~IMivoSamplePlayer() = default;
};

// The player component's inputs as a game factory reads them.
class MivoPlayerInputAccessor {
public:
    MivoPlayerInputAccessor(uint32_t numInputs, const MivoDef::PlayerInputState* states)
        : mNumInputs(numInputs), mInputStates(states) {}
    int32_t GetType(uint32_t i) const { return i < mNumInputs && mInputStates ? mInputStates[i].type : 0; }
    int32_t GetValue(uint32_t i) const { return i < mNumInputs && mInputStates ? int32_t(mInputStates[i].value) : 0; }

    uint32_t mNumInputs;
    const MivoDef::PlayerInputState* mInputStates;
};

class IMivoSamplePlayerFactory {
public:
    virtual IMivoSamplePlayer* CreateInstance(const void* sample, uint8_t priority, const int32_t* azimuths,
                                              const char* streamPath, int32_t streamOffset,
                                              const MivoPlayerInputAccessor& inputs) = 0;
    virtual void Release() = 0;
    virtual ~IMivoSamplePlayerFactory() = default;
};

// The runtime's own factory: one engine voice per player into the dry sub-mix.
class MivoStandardSamplePlayerFactory : public IMivoSamplePlayerFactory {
public:
    IMivoSamplePlayer* CreateInstance(const void* sample, uint8_t priority, const int32_t* azimuths,
                                      const char* streamPath, int32_t streamOffset,
                                      const MivoPlayerInputAccessor& inputs) override;
    void Release() override;  // the next creation registers the plug-ins again
    static bool RegisterMivoPlugIns();
    static MivoStandardSamplePlayerFactory* Get();
};

// The table of 6 × 6 legacy azimuths (65536 to a turn) the player component passes with every
// azimuth input; filled at the first bank.
extern int32_t gLegacyAzimuths[36];
void FillLegacyAzimuths();

inline constexpr float kDegreesPerAzimuthStep = 0.0054931640625f;  // 360 / 65536

}  // namespace Rod9
