#pragma once
// An emitter system whose every key is an ambience: no bank is ever loaded and each volume entered
// plays at once with a stand-in state. The emitter data fuzz target and the emitter bench run the
// base's frame over it; distances outside 0..1 abort.

#include <cstdint>
#include <cstdlib>

#include "emittersystem/EmitterSystem.h"

namespace corvalo::fuzz {

class AmbienceEmitters : public Vyk::Audio::EmitterSystem {
public:
    using EmitterSystem::EmitterSystem;
    using Status = Vyk::Audio::tEmitterVolumeStatus;
    ~AmbienceEmitters() override {
        if (IsInGamePlay()) ExitGamePlay();
    }
    Vyk::Audio::eVolumeType GetVolumeType(uint64_t) override { return Vyk::Audio::eVolumeType_Ambiance; }
    int32_t GetNumEmitters(uint64_t) override { return 0; }
    uint64_t GetRandomEmitterKey(uint64_t, int32_t) override { return 0; }
    int32_t GetEmitterWeight(uint64_t, int32_t) override { return 10; }
    bool GetEmitterFilename(uint64_t, char*, uint32_t) override { return false; }
    float ChooseTimeForNextRandomEmitter(uint64_t) override { return 1.0f; }
    void PlayEmitter(Vyk::Audio::tEmitterStatus&) override {}
    bool EmitterIsValid(uint64_t) override { return true; }
    void PlayVolume(Status& status) override {
        Check(status);
        status.pState = reinterpret_cast<Vyk::Audio::CSTATE_Base*>(uintptr_t(16));
    }
    void UpdateVolume(Status& status) override { Check(status); }
    uint64_t GetEmitterKey() override { return 0; }
    bool IsStateAttached(const Vyk::Audio::CSTATE_Base* state) override { return state != nullptr; }
    void DetachState(Vyk::Audio::CSTATE_Base*) override {}

private:
    static void Check(const Status& status) {
        if (!(status.distance >= 0.0f && status.distance <= 1.0f)) std::abort();
    }
};

}  // namespace corvalo::fuzz
